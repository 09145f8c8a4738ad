// One full record as the backend answers a transcript's reload, read the way the transcript page
// reads it: the transcription that belongs to the opened row, its title, text, state and timed
// words. The input is the record's JSON; the opened row's id is the record's "openedAs" member.
// The word timeline must stay inside the text and in order, and a playback position must map to
// a word of it or to none.

#include "transcript_record.h"
#include "fuzz_support.h"
#include "word_timeline.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace transcript_view;

namespace {

void checkTimeline(const QString &text, const QList<TokenItem> &tokens)
{
    const WordTimeline timeline(text, tokens);
    for (int i = 0; i < timeline.size(); ++i) {
        const WordTimeline::Entry &entry = timeline.at(i);
        FUZZ_CHECK(0 <= entry.textStart && entry.textStart < entry.textEnd &&
                   entry.textEnd <= text.size());
        FUZZ_CHECK(entry.startMs <= entry.endMs);
        FUZZ_CHECK(i == 0 || (timeline.at(i - 1).textEnd <= entry.textStart &&
                              timeline.at(i - 1).startMs <= entry.startMs));
        FUZZ_CHECK(timeline.wordAtText(entry.textStart) == i);
    }
    for (const TokenItem &token : tokens) {
        for (const qint64 position : {token.startMs, token.endMs}) {
            const int word = timeline.wordAt(position);
            FUZZ_CHECK(word >= -1 && word < timeline.size());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject record = QJsonDocument::fromJson(fuzz::bytes(data, size)).object();
    library::TranscriptListItem item;
    item.source = library::TranscriptSource::remote;
    item.id = record.value("openedAs").toString();
    item.createdAt = QDateTime::fromString(record.value("createdAt").toString(), Qt::ISODate);

    const QJsonObject transcription = transcriptionOf(record, item.id);
    QJsonObject refreshed = record;
    if (!transcription.isEmpty())
        refreshed.insert(QStringLiteral("transcriptions"), QJsonArray{transcription});
    item.remoteRecord = refreshed;

    isRemotePending(item);
    isRemoteFailed(item);
    FUZZ_CHECK(!displayTitle(item).isEmpty());
    checkTimeline(initialText(item), timedTokens(item));
    return 0;
}
