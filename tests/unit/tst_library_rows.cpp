// The library's rows and their texts: cloud and local entries made into rows, merged under one
// id, folders read, the search folding, the small texts a row or folder card shows, and the
// rules of uploading a file.
#include "app_error.h"
#include "audio_upload.h"
#include "backend_client.h"
#include "library_rows.h"

#include <QTest>

using namespace library;

namespace {
// A null QString (written {}) leaves that id key out entirely, while "" inserts it with an empty
// value, so rows can tell missing from empty. recordID is a QJsonValue so it can also be a JSON
// null.
QJsonObject cloud(const QString &liveTokenID, const QString &sonioxID, const QJsonValue &recordID,
                  const QString &text = "cloud words", const QString &at = "2024-03-07T09:05:00")
{
    QJsonObject record{{"createdAt", at}, {"plainText", text}, {"recordID", recordID}};
    if (!liveTokenID.isNull())
        record.insert("liveTokenID", liveTokenID);
    if (!sonioxID.isNull())
        record.insert("sonioxID", sonioxID);
    return record;
}

// Every local entry here has a 12-second duration and is created at 08:00 on 6 March 2024 unless
// given otherwise, and is turned into a row through fromLocal().
TranscriptListItem local(const QString &token, const QString &text = "local words",
                         const QDateTime &created = QDateTime(QDate(2024, 3, 6), QTime(8, 0)))
{
    LocalTranscription entry;
    entry.token = token;
    entry.transcript = text;
    entry.created = created;
    entry.durationSeconds = 12;
    return fromLocal(entry);
}
} // namespace

class TestLibraryRows : public QObject
{
    Q_OBJECT
private slots:
    void cloudIdFallsBackInOrder_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("id");
        QTest::newRow("liveTokenID") << cloud("A", "B", "C") << "A";
        // An empty liveTokenID counts as absent, so sonioxID is taken.
        QTest::newRow("empty liveTokenID: sonioxID") << cloud("", "B", "C") << "B";
        // liveTokenID is left out and an empty sonioxID is also passed over, which leaves
        // recordID.
        QTest::newRow("neither: recordID") << cloud({}, "", "C") << "C";
        // A JSON-null recordID with no other ids gives an empty id rather than a throw.
        QTest::newRow("none at all") << cloud({}, {}, QJsonValue()) << "";
    }
    void cloudIdFallsBackInOrder()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, id);
        QCOMPARE(fromRemoteV3(record).id, id);
    }

    void merge()
    {
        const QList<TranscriptListItem> locals{local("A", "here"), local("L", "only here")};
        const QList<TranscriptListItem> clouds{
            fromRemoteV3(cloud("A", "", "R1", "  from the cloud  ")),
            fromRemoteV3(cloud({}, {}, QJsonValue(), "first nameless", "2024-03-08T10:00:00")),
            fromRemoteV3(cloud({}, {}, QJsonValue(), "second nameless", "2024-03-09T10:00:00"))};
        // The local and cloud rows share id "A" and become one row. The two nameless cloud records
        // share the empty id and collapse to one.
        const QList<TranscriptListItem> rows = mergeRows(locals, clouds);
        // Newest first: the later nameless record (the earlier one shares its empty id), the
        // merged one, the local-only one.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].plainText, QStringLiteral("second nameless"));
        QCOMPARE(rows[1].id, QStringLiteral("A"));
        // The merged row counts as remote and shows the cloud text with its surrounding spaces
        // trimmed. The local entry stays attached through localTranscription.
        QCOMPARE(rows[1].source, TranscriptSource::remote);
        QCOMPARE(rows[1].plainText, QStringLiteral("from the cloud"));
        QVERIFY(rows[1].localTranscription && rows[1].localTranscription->transcript == "here");
        QCOMPARE(rows[2].source, TranscriptSource::local);
        // Each row keeps its own key even after merging.
        QVERIFY(rows[0].key != rows[1].key && rows[1].key != rows[2].key);
    }

    void titlesFromWords()
    {
        // Cloud titles keep the empty pieces of doubled spaces; local titles skip them.
        QJsonObject record = cloud("A", "", "R", "one  two three four five six");
        // section(" — ", 1) drops the local-time prefix. The cloud title takes five space-split
        // pieces, "one", "", "two", "three", "four", and rejoins them with single spaces, which
        // gives "one  two three four".
        QCOMPARE(fromRemoteV3(record).fileName.section(" — ", 1),
                 QStringLiteral("one  two three four"));
        // The expected time is built from createdAt converted to local time, so the check holds in
        // any time zone.
        QCOMPARE(fromRemoteV3(cloud("A", "", "R", "one two three four five six")).fileName,
                 QDateTime::fromString("2024-03-07T09:05:00", Qt::ISODate)
                         .toLocalTime()
                         .toString("HH:mm") +
                     " — one two three four five");
        // The local title splits on runs of whitespace, newline included, so "one", "two",
        // "three", "four", "five" remain. The 08:00 is the created time as constructed.
        QCOMPARE(local("L", "one  two\nthree four five six").fileName,
                 "08:00 — one two three four five");
        // A fileName on the record replaces the generated title.
        record.insert("fileName", "Standup");
        QCOMPARE(fromRemoteV3(record).fileName, QStringLiteral("Standup"));
    }

    void cloudRecordsOfTheWrongShapeFail_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QJsonObject noDate = cloud("A", "", "R");
        noDate.remove("createdAt");
        QJsonObject realLength = cloud("A", "", "R");
        realLength.insert("audioLength", 12.5);
        QJsonObject tooLong = cloud("A", "", "R");
        tooLong.insert("audioLength", 9223372036854775808.0); // 2^63: one past qint64
        QTest::newRow("no createdAt") << noDate;
        QTest::newRow("audioLength not whole") << realLength;
        QTest::newRow("audioLength past qint64") << tooLong;
    }
    // Each row must raise AppError: createdAt missing, a fractional audioLength, or an audioLength
    // of 2^63, one past the qint64 maximum of 2^63−1.
    void cloudRecordsOfTheWrongShapeFail()
    {
        QFETCH(QJsonObject, record);
        QVERIFY_THROWS_EXCEPTION(AppError, fromRemoteV3(record));
    }

    void rootFolderIdMeansNoFolder()
    {
        QJsonObject record = cloud("A", "", "R");
        record.insert("folderID", rootFolderId);
        // rootFolderId is read as no folder at all (an empty optional), while any other id is
        // kept.
        QVERIFY(!fromRemoteV3(record).folderID);
        record.insert("folderID", "F1");
        QCOMPARE(fromRemoteV3(record).folderID, std::optional<QString>("F1"));
    }

    void folders()
    {
        // Without color and masterFolderID the model takes "#2D6CF6" and rootFolderId. A missing
        // or unparsable createdAt throws.
        const FolderModel plain = FolderModel::fromJson(
            {{"recordID", "F"}, {"name", "Work"}, {"createdAt", "2024-01-01T00:00:00Z"}});
        QCOMPARE(plain.color, QStringLiteral("#2D6CF6"));
        QCOMPARE(plain.masterFolderID, rootFolderId);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 FolderModel::fromJson({{"recordID", "F"}, {"name", "Work"}}));
        QVERIFY_THROWS_EXCEPTION(
            AppError,
            FolderModel::fromJson({{"recordID", "F"}, {"name", "W"}, {"createdAt", "soon"}}));
    }

    void smallTexts()
    {
        // 125 s is 2 min 5 s, giving "02:05". 3725 s gives "62:05", so minutes are not carried
        // into hours.
        QCOMPARE(formatDuration(125), QStringLiteral("02:05"));
        QCOMPARE(formatDuration(3725), QStringLiteral("62:05"));
        QCOMPARE(formatDate(QDateTime(QDate(2024, 3, 7), QTime(9, 5))),
                 QStringLiteral("2024-03-07 09:05"));
        // Only a count of 1 is singular; zero takes the plural.
        QCOMPARE(fileCountText(0), QStringLiteral("0 files"));
        QCOMPARE(fileCountText(1), QStringLiteral("1 file"));
        QCOMPARE(fileCountText(2), QStringLiteral("2 files"));
        // Six hex digits give an opaque colour. With eight digits the first pair is alpha, so
        // "#80…" gives alpha 0x80. Named colours and non-hex digits give nullopt.
        QCOMPARE(folderColor("#2D6CF6"), std::optional(QColor(0x2D, 0x6C, 0xF6)));
        QCOMPARE(folderColor("#802D6CF6")->alpha(), 0x80);
        QCOMPARE(folderColor("blue"), std::nullopt);
        QCOMPARE(folderColor("#zz0000"), std::nullopt);
        // Search text is lowercased and stripped of accents, so "Café" folds to "cafe".
        QCOMPARE(foldForSearch("Café MEETING"), QStringLiteral("cafe meeting"));
    }

    void uploadRules()
    {
        // The extension match ignores case, and "wav" with no dot is not taken as an extension.
        QVERIFY(audio_upload::isAcceptedName("talk.M4A") && audio_upload::isAcceptedName("a.flac"));
        QVERIFY(!audio_upload::isAcceptedName("notes.txt") && !audio_upload::isAcceptedName("wav"));
        // The size limit is inclusive at 1,073,741,824 bytes (2^30); one byte more is refused.
        QVERIFY(audio_upload::isWithinLimit(1'073'741'824));
        QVERIFY(!audio_upload::isWithinLimit(1'073'741'825));
        // "recordID" wins when present. A null there falls back to "RecordID", and neither key
        // gives nullopt.
        QCOMPARE(audio_upload::recordIdFrom(R"({"recordID":"r1","RecordID":"r2"})"),
                 std::optional<QString>("r1"));
        QCOMPARE(audio_upload::recordIdFrom(R"({"recordID":null,"RecordID":"r2"})"),
                 std::optional<QString>("r2"));
        QCOMPARE(audio_upload::recordIdFrom(R"({"ok":true})"), std::nullopt);
        // The fraction is shown as a percentage with one decimal: 0.4251 becomes 42.51, printed as
        // "42.5%".
        QCOMPARE(audio_upload::progressText(0.4251), QStringLiteral("42.5%"));
        QCOMPARE(audio_upload::progressText(1.0), QStringLiteral("100.0%"));
    }

    void multipartFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        // Double quotes and backslashes get a backslash in front. Control characters, CR, LF, tab
        // and DEL (0x7f) alike, are dropped: "a\r\nb\tc\x7f.wav" becomes "abc.wav".
        QTest::newRow("plain") << "talk.m4a"
                               << "talk.m4a";
        QTest::newRow("quote and backslash") << R"(my "best" \ take.wav)"
                                             << R"(my \"best\" \\ take.wav)";
        QTest::newRow("control characters") << "a\r\nb\tc\x7f.wav"
                                            << "abc.wav";
    }
    void multipartFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(multipartFileName(name), quoted);
    }
};

// The GUI-less main runs these tests with a QCoreApplication only.
QTEST_GUILESS_MAIN(TestLibraryRows)
#include "tst_library_rows.moc"
