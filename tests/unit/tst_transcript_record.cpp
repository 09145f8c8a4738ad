// What the transcript view reads from a library row: the title rules, the processing state of a
// cloud record, the text it starts with, which transcription a re-check takes, and what plays.
#include "local_transcription_store.h"
#include "transcript_player.h"
#include "transcript_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using library::TranscriptListItem;

namespace {

// 14:03 local time on a fixed day.
QDateTime at1403()
{
    // The expected titles read 14:03, so this instant, stored in UTC, has to turn back into 14:03
    // local time in whatever time zone the tests run.
    return QDateTime(QDate(2024, 3, 7), QTime(14, 3), Qt::LocalTime).toUTC();
}

// The row's source is left at its default and it has no remote record. The name is optional so
// that the title cases can compare a named, a blank-named and an unnamed local row.
TranscriptListItem localRow(const QString &text, std::optional<QString> name = std::nullopt)
{
    LocalTranscription local;
    local.token = "live-1";
    local.transcript = text;
    local.name = std::move(name);
    TranscriptListItem row;
    row.createdAt = at1403();
    row.localTranscription = local;
    return row;
}

// The row is marked as a remote source and carries the given JSON as its record, with no local
// transcription, so only the record can supply a title, text or state.
TranscriptListItem cloudRow(const QJsonObject &record)
{
    TranscriptListItem row;
    row.source = library::TranscriptSource::remote;
    row.createdAt = at1403();
    row.remoteRecord = record;
    return row;
}

// Passing QJsonValue::Undefined leaves the "status" key out entirely, which is how the
// missing-status case is built; any other value, including the string "1", is stored as given.
QJsonObject withTranscription(const QJsonValue &status, const QString &text = "done text")
{
    QJsonObject transcription{{"plainText", text}};
    if (!status.isUndefined())
        transcription.insert("status", status);
    return QJsonObject{{"transcriptions", QJsonArray{transcription}}};
}

} // namespace

class TestTranscriptRecord : public QObject
{
    Q_OBJECT
private slots:
    // A blank name falls back to the time and at most five words of the text, with line breaks and
    // runs of blanks read as single separators. For example, "one two\nthree  four five six" drops
    // "six" and becomes "14:03 — one two three four five". A fileName of only a blank counts as no
    // name, and with no text either the title becomes "Audio file".
    void titles_data()
    {
        QTest::addColumn<TranscriptListItem>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("local name") << localRow("hello world", "Standup") << "Standup";
        QTest::newRow("blank local name")
            << localRow("hello world", "  ") << QStringLiteral("14:03 — hello world");
        QTest::newRow("five words, line breaks as blanks")
            << localRow("one two\nthree  four five six") << "14:03 — one two three four five";
        QTest::newRow("fileName") << cloudRow(QJsonObject{{"fileName", "Board meeting"}})
                                  << "Board meeting";
        QTest::newRow("no text, no name")
            << cloudRow(QJsonObject{{"fileName", " "}}) << QStringLiteral("14:03 — Audio file");
    }
    void titles()
    {
        QFETCH(TranscriptListItem, row);
        QFETCH(QString, title);
        QCOMPARE(transcript_view::displayTitle(row), title);
    }

    // Pending while the first transcription exists and its status is not the number 1; failed
    // when the record says "error", done or not.
    void processingState()
    {
        // Each tuple is a record, whether it is pending, and whether it failed. Only a numeric
        // status of 1 ends pending: 0, the string "1" and a missing status all stay pending. An
        // empty array, or a first element that is not an object, is not pending.
        const QList<std::tuple<QJsonObject, bool, bool>> cases{
            {withTranscription(1), false, false},
            {withTranscription(0), true, false},
            {withTranscription("1"), true, false},
            {withTranscription(QJsonValue::Undefined), true, false},
            {QJsonObject{{"transcriptions", QJsonArray{}}}, false, false},
            {QJsonObject{{"transcriptions", QJsonArray{QJsonValue()}}}, false, false},
            {[] {
                 // The error sits on the record itself, not on its transcription, whose status 1
                 // alone would mean done.
                 QJsonObject failed = withTranscription(1);
                 failed.insert("status", "error");
                 return failed;
             }(),
             false, true}};
        for (const auto &[record, pending, failed] : cases) {
            const TranscriptListItem row = cloudRow(record);
            QCOMPARE(transcript_view::isRemotePending(row), pending);
            QCOMPARE(transcript_view::isRemoteFailed(row), failed);
        }
        // A local row has no remote record, so it does not count as pending.
        QVERIFY(!transcript_view::isRemotePending(localRow("text")));
    }

    void initialText()
    {
        // A pending record starts empty rather than showing the plainText it already holds.
        QCOMPARE(transcript_view::initialText(cloudRow(withTranscription(0))), QString());
        QCOMPARE(transcript_view::initialText(cloudRow(withTranscription(1))), "done text");
        // The done remote record's plainText is empty here, so the local transcript is what the
        // view starts with.
        TranscriptListItem merged = localRow("said here");
        merged.remoteRecord = withTranscription(1, "");
        QCOMPARE(transcript_view::initialText(merged), "said here");
    }

    // A re-check finds the row's transcription by its keys; an upload's row is named by the
    // record itself and takes its first transcription.
    void transcriptionOfARow()
    {
        // The key can be a liveTokenID ("live-2" picks the second transcription), the other ID
        // ("s-1"), or the record's own ID, which takes the first transcription. An unknown key and
        // an empty key both give an empty object; the empty key does not match the first entry's
        // null liveTokenID.
        const QJsonObject record{
            {"recordID", "rec-1"},
            {"transcriptions",
             QJsonArray{QJsonObject{{"sonioxID", "s-1"}, {"liveTokenID", QJsonValue()}},
                        QJsonObject{{"sonioxID", "s-2"}, {"liveTokenID", "live-2"}}}}};
        QCOMPARE(transcript_view::transcriptionOf(record, "live-2").value("sonioxID"), "s-2");
        QCOMPARE(transcript_view::transcriptionOf(record, "s-1").value("sonioxID"), "s-1");
        QCOMPARE(transcript_view::transcriptionOf(record, "rec-1").value("sonioxID"), "s-1");
        QVERIFY(transcript_view::transcriptionOf(record, "other").isEmpty());
        QVERIFY(transcript_view::transcriptionOf(record, "").isEmpty());
    }

    // The local WAV wins (and when it is gone nothing plays); a record plays only http(s).
    void playbackSources()
    {
        // The store is rooted at this temporary folder. An empty live_1.wav is created in it, and
        // only the file's existence matters to playback.
        QTemporaryDir documents;
        const LocalTranscriptionStore store(documents.path());
        QFile wav(documents.filePath("live_1.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.close();
        // Each of these rows also carries a remote fileLocation, so the cases show whether the
        // local WAV or the web address is chosen.
        const auto withWav = [](const QString &wavPath, const QJsonValue &fileLocation) {
            TranscriptListItem row = localRow("text");
            row.localTranscription->wavPath = wavPath;
            row.remoteRecord = QJsonObject{{"fileLocation", fileLocation}};
            return row;
        };
        const auto cloud = [](const QJsonValue &fileLocation) {
            return cloudRow(QJsonObject{{"fileLocation", fileLocation}});
        };
        const QUrl web("https://media.example.com/a.wav");
        // Each case is a name, a row and the expected source. The WAV path must be a bare file
        // name, end in .wav and exist in the store. A missing file gives nothing even when a web
        // address is present, and a record's file URL is not played.
        const QList<std::tuple<const char *, TranscriptListItem, std::optional<QUrl>>> cases{
            {"local file", withWav("live_1.wav", web.toString()),
             QUrl::fromLocalFile(documents.filePath("live_1.wav"))},
            {"local file gone", withWav("live_2.wav", web.toString()), std::nullopt},
            {"not a bare name", withWav("../live_1.wav", QJsonValue()), std::nullopt},
            {"not a WAV", withWav("live_1.mp3", QJsonValue()), std::nullopt},
            {"web address", cloud(web.toString()), web},
            {"plain http", cloud("http://localhost:8080/media/x"),
             QUrl("http://localhost:8080/media/x")},
            {"a local path", cloud("file:///etc/passwd"), std::nullopt},
            {"no address", cloud(QJsonValue()), std::nullopt}};
        for (const auto &[name, row, source] : cases)
            QVERIFY2(playbackSource(row, store) == source, name);
        // hasPlayableAudio does not check the file: live_2.wav is absent yet counts, while an
        // empty wavPath does not.
        QVERIFY(!hasPlayableAudio(cloud(QJsonValue())));
        QVERIFY(hasPlayableAudio(cloud(web.toString())));
        QVERIFY(hasPlayableAudio(withWav("live_2.wav", QJsonValue())));
        QVERIFY(!hasPlayableAudio(withWav("", QJsonValue()))); // a saved translation session
    }
};

QTEST_GUILESS_MAIN(TestTranscriptRecord)
#include "tst_transcript_record.moc"
