// The recording in progress on disk: what a journal keeps, what survives a crash mid-write, and
// how an interrupted recording comes back as a saved one.
#include "await.h"
#include "interrupted_recording.h"
#include "local_transcription_store.h"
#include "recording_journal.h"
#include "wav_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <sys/stat.h>

namespace {
// A token lasting 300 ms from startMs, with speaker "1" and language "en"; the recovery checks
// only count tokens and read their text.
TokenItem token(const QString &text, qint64 startMs)
{
    return TokenItem{text, startMs, startMs + 300, QStringLiteral("1"), QStringLiteral("en")};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the store's file as a JSON array; a missing or unreadable file gives an empty array.
QJsonArray storedEntries(const LocalTranscriptionStore &store)
{
    return QJsonDocument::fromJson(readAll(store.filePath())).array();
}
} // namespace

class TestRecordingJournal : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // m_dir is replaced in init before every test, so each test starts with no journals in this
    // folder.
    QString recoveryDir() const { return m_dir->filePath("state/recovery"); }
    // Returns the path of the single journal folder, or an empty string when there are none or
    // several.
    QString onlyJournal() const
    {
        const QStringList folders =
            QDir(recoveryDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1 ? QDir(recoveryDir()).filePath(folders.first()) : QString();
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // A recording the App never saved comes back whole: its audio as a WAV file, its words and
    // tokens as a local entry; the journal goes.
    void interruptedRecordingIsRecovered()
    {
        // Three seconds of audio: at 16000 Hz, mono, 16-bit, one second is 16000 × 2 = 32000
        // bytes, so 96000 bytes must give durationSeconds 3.
        QByteArray pcm(3 * 32000, '\x11');
        {
            RecordingJournal journal(recoveryDir());
            journal.begin();
            QVERIFY(journal.isOpen());
            // The first sync writes one second and one token, and the second passes the whole
            // buffer with both tokens. The recovered WAV holding exactly pcm shows the journal
            // ends with the buffer once, not the first second twice.
            journal.sync(pcm.left(32000), {token("Hello", 0)}, "S1 [EN]: Hello");
            QVERIFY2(InterruptedRecording::find(recoveryDir()).isEmpty(),
                     "a recording still being made is not offered");
            journal.sync(pcm, {token("Hello", 0), token(" world", 400)}, "S1 [EN]: Hello world");
        } // the process ends without saving

        const QList<InterruptedRecording> found = InterruptedRecording::find(recoveryDir());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().durationSeconds, 3);
        QCOMPARE(found.first().transcript, QStringLiteral("S1 [EN]: Hello world"));
        // started must lie within a minute of now, in either direction.
        QVERIFY(qAbs(found.first().started.secsTo(QDateTime::currentDateTime())) < 60);

        LocalTranscriptionStore store(m_dir->filePath("Documents"));
        await(recoverRecording(found.first(), store));
        const QJsonArray entries = storedEntries(store);
        QCOMPARE(entries.size(), 1);
        const QJsonObject entry = entries.first().toObject();
        QCOMPARE(entry.value("transcript").toString(), QStringLiteral("S1 [EN]: Hello world"));
        QCOMPARE(entry.value("durationSeconds").toInteger(), 3);
        QCOMPARE(entry.value("tokens").toArray().size(), 2);
        QCOMPARE(entry.value("tokens").toArray().at(1).toObject().value("text").toString(),
                 QStringLiteral(" world"));
        QVERIFY(entry.value("token").toString().startsWith("recovered-"));
        const QByteArray wav =
            readAll(store.documentsDir() + "/" + entry.value("wavPath").toString());
        // The WAV must equal, byte for byte, what the WAV builder makes of the same samples at
        // 16000 Hz, one channel and 16 bits.
        QCOMPARE(wav, wav::_buildWavTopLevel(pcm, 16000, 1, 16));
        // Recovery removes the journal: nothing is offered again and the recovery folder is left
        // empty.
        QVERIFY(InterruptedRecording::find(recoveryDir()).isEmpty());
        QVERIFY(QDir(recoveryDir()).isEmpty());
    }

    // A crash in the middle of a write leaves half a sample and half a token line: both are left
    // out, everything before them is kept.
    void tornWritesAreLeftOut()
    {
        {
            RecordingJournal journal(recoveryDir());
            journal.begin();
            // 32001 bytes is one second plus one byte, half of a 2-byte sample; the line appended
            // below is a token cut off in the middle of its JSON object.
            journal.sync(QByteArray(32001, '\x22'), {token("Kept", 0)}, "Kept");
        }
        QFile tokens(onlyJournal() + "/tokens.jsonl");
        QVERIFY(tokens.open(QIODevice::Append));
        tokens.write(R"({"text":" lost","start_ms":4)");
        tokens.close();

        LocalTranscriptionStore store(m_dir->filePath("Documents"));
        await(recoverRecording(InterruptedRecording::find(recoveryDir()).first(), store));
        const QJsonObject entry = storedEntries(store).first().toObject();
        QCOMPARE(entry.value("tokens").toArray().size(), 1);
        // The recovered WAV keeps 32000 bytes of samples after its 44-byte header, so the odd byte
        // is dropped.
        QCOMPARE(QFileInfo(store.documentsDir() + "/" + entry.value("wavPath").toString()).size(),
                 44 + 32000);
    }

    void savedOrDiscardedOrEmptyLeavesNothing()
    {
        {
            RecordingJournal journal(recoveryDir());
            journal.begin();
            journal.sync(QByteArray(64000, '\1'), {token("Saved", 0)}, "Saved");
            // The removal may finish later, so the empty folder is polled for rather than checked
            // once.
            journal.remove();
            QTRY_VERIFY(QDir(recoveryDir()).isEmpty());

            journal.begin(); // a start with nothing said before the crash
            // 100 bytes of silence, no tokens and an empty transcript: after the crash such a
            // journal must not be offered and must leave no folder.
            journal.sync(QByteArray(100, '\0'), {}, "");
        }
        QVERIFY(InterruptedRecording::find(recoveryDir()).isEmpty());
        QVERIFY(QDir(recoveryDir()).isEmpty());

        // With an empty folder path, begin leaves the journal closed.
        RecordingJournal off(QString{}); // an App without a state folder keeps nothing
        off.begin();
        QVERIFY(!off.isOpen());
    }

    void journalIsPrivate()
    {
        {
            RecordingJournal journal(recoveryDir());
            journal.begin();
            journal.sync(QByteArray(64000, '\1'), {token("Private", 0)}, "Private");
        }
        const auto mode = [](const QString &path) {
            struct stat status;
            // Only the permission bits are compared; a path that cannot be stat'ed gives 0 and
            // fails the comparison.
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777
                                                                             : 0u;
        };
        // Folders must be owner-only (0700) and each of the three files owner read-write (0600).
        QCOMPARE(mode(recoveryDir()), 0700u);
        QCOMPARE(mode(onlyJournal()), 0700u);
        for (const char *name : {"recording.pcm", "tokens.jsonl", "recording.json"})
            QCOMPARE(mode(onlyJournal() + "/" + name), 0600u);
    }

    // A journal that cannot be written costs the recording nothing.
    void unwritableJournalIsSkipped()
    {
        // A plain file named state takes the place of the recovery folder's parent, so the folder
        // cannot be created.
        QFile blocker(m_dir->filePath("state"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingJournal journal(recoveryDir());
        // begin is expected to log a warning matching this pattern; QTest fails the test if it
        // does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be kept on disk"));
        journal.begin();
        QVERIFY(!journal.isOpen());
        // sync and remove are still called on the closed journal, as a recording would call them,
        // and must do nothing that fails the test.
        journal.sync(QByteArray(64000, '\1'), {}, "Words");
        journal.remove();
    }
};

QTEST_GUILESS_MAIN(TestRecordingJournal)
#include "tst_recording_journal.moc"
