// The speech service's token messages as a recording takes them in: each line of the input is
// one text frame; "!stop" ends the segment (everything becomes final) and "!continue" starts a
// continued one. The shown transcript's final part only ever grows, and every final token copy
// reported to the backend is a JSON object carrying the times the assembler gave that token.

#include "fuzz_support.h"
#include "transcript_assembler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

void checkReportedCopies(const QList<QByteArray> &copies, const QList<TokenItem> &tokens)
{
    QSet<QPair<qint64, qint64>> times;
    for (const TokenItem &token : tokens)
        times.insert({token.startMs, token.endMs});
    for (const QByteArray &copy : copies) {
        QJsonParseError error;
        const QJsonObject token = QJsonDocument::fromJson(copy, &error).object();
        FUZZ_CHECK(error.error == QJsonParseError::NoError);
        const QJsonValue start = token.value("start_ms");
        const QJsonValue end = token.value("end_ms");
        FUZZ_CHECK(start.isDouble() && end.isDouble());
        FUZZ_CHECK(times.contains({start.toInteger(), end.toInteger()}));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TranscriptAssembler assembler;
    for (const QByteArray &line : fuzz::lines(data, size)) {
        const QString finalBefore = assembler.finalText();
        if (line == "!stop") {
            const QString textBefore = assembler.text();
            assembler.makeEverythingFinal();
            FUZZ_CHECK(!assembler.hasNonFinalText() && assembler.finalText() == textBefore);
        } else if (line == "!continue") {
            assembler.beginContinuation();
            FUZZ_CHECK(!assembler.hasNonFinalText());
        } else {
            const TranscriptAssembler::Update update = assembler.apply(QString::fromUtf8(line));
            checkReportedCopies(update.finalTokenCopies, assembler.allTokens());
        }
        FUZZ_CHECK(assembler.finalText().startsWith(finalBefore));
    }
    return 0;
}
