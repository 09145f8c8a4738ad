// The library at 10,000 transcripts: building the rows from one load's JSON (parse, convert,
// merge, fold for search) and one search keystroke over them, each as a ratio to parsing the
// same JSON alone.
#include "library_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <functional>

namespace {

// The number of records in the generated answer.
constexpr int kRows = 10000;

// Each record's text is 40 words chosen by (i*7 + w*3) % 12. For example, record 1's first word is
// words[7], "meeting"; the accented words give the search folding real work. Records are 600 s
// apart.
QByteArray loadAnswer()
{
    const QStringList words{"Café",   "budget",  "review",  "Thursday", "naïve",    "roadmap",
                            "Zürich", "meeting", "numbers", "launch",   "customer", "señor"};
    QJsonArray records;
    for (int i = 0; i < kRows; ++i) {
        QString text;
        for (int w = 0; w < 40; ++w)
            text += words[(i * 7 + w * 3) % words.size()] + QLatin1Char(' ');
        records.append(QJsonObject{{"createdAt", QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
                                                     .addSecs(qint64(i) * 600)
                                                     .toString(Qt::ISODate)},
                                   {"liveTokenID", QStringLiteral("live-%1").arg(i)},
                                   {"recordID", QStringLiteral("record-%1").arg(i)},
                                   {"plainText", text},
                                   {"fileName", QStringLiteral("Meeting %1").arg(i)},
                                   {"audioLength", 600}});
    }
    // The records are compact JSON under "res", the key the build step reads back.
    return QJsonDocument(QJsonObject{{"res", records}}).toJson(QJsonDocument::Compact);
}

// Returns the mean nanoseconds per call: total elapsed over rounds, so first-call costs are spread
// across the rounds.
double nanosOf(const std::function<void()> &work, int rounds)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work();
    return double(timer.nsecsElapsed()) / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray answer = loadAnswer();

    // The parsed document is discarded; this is the baseline the other timings are divided by.
    const double parse = nanosOf([&] { QJsonDocument::fromJson(answer); }, 5);
    QList<library::TranscriptListItem> rows;
    const double build = nanosOf(
        [&] {
            QList<library::TranscriptListItem> remote;
            for (const QJsonValue &record :
                 QJsonDocument::fromJson(answer).object().value("res").toArray())
                remote << library::fromRemoteV3(record.toObject());
            // rows keeps the last build's output for the keystroke timing below.
            rows = library::mergeRows({}, std::move(remote));
        },
        5);
    // The query is folded once, outside the timed loop, so each keystroke round measures only
    // rowsShown.
    const QString query = library::foldForSearch(QStringLiteral("zuri"));
    const double keystroke =
        nanosOf([&] { library::rowsShown(rows, library::rootFolderId, query); }, 50);

    // Nanoseconds / 1e6 gives milliseconds; the ratios to parse make results comparable across
    // machines.
    std::printf("parse alone (10,000 records): %.1f ms\n", parse / 1e6);
    std::printf("build the rows: %.1f ms (%.2fx parse)\n", build / 1e6, build / parse);
    // The 16.7 ms frame is 1000 ms / 60 frames.
    std::printf("one search keystroke: %.2f ms (%.3fx parse; a frame is 16.7 ms)\n",
                keystroke / 1e6, keystroke / parse);
    return 0;
}
