// The local transcription store and WAV files on real files: stored form, old and damaged
// entries, atomic replacement under a kill, and paths that must not escape the documents folder.
#include "app_error.h"
#include "await.h"
#include "json_spans.h"
#include "local_transcription_store.h"
#include "wav_file.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

class TestLocalStore : public QObject
{
    Q_OBJECT
private slots:
    void firstAppendCreatesTheCanonicalFile()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        await(store.append(
            42, "temp:abc",
            {{"Hi", 0, 300, std::nullopt, std::nullopt}, {" there", 300, 640, "1", "en"}},
            "Hi there", "live_1718000000000.wav"));
        const QByteArray json = readAll(store.filePath());
        QVERIFY(json.startsWith(
            R"([{"token":"temp:abc","wavPath":"live_1718000000000.wav","transcript":"Hi there","durationSeconds":42,"created":")"));
        QVERIFY(json.endsWith(
            R"(","isUploaded":false,"tokens":[{"text":"Hi","start_ms":0,"end_ms":300,"speaker":null,"language":null},{"text":" there","start_ms":300,"end_ms":640,"speaker":"1","language":"en"}],"name":null}])"));
        const QString created =
            QString::fromUtf8(json.mid(json.indexOf("\"created\":\"") + 11, 23));
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                     .match(created)
                     .hasMatch(),
                 qPrintable(created));

        const auto loaded = await(store.loadAll());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].tokens[1].speaker, std::optional<QString>("1"));
        QCOMPARE(loaded[0].durationSeconds, 42);
    }

    void olderEntriesAreReadAndRewrittenCanonically()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        writeAll(
            store.filePath(),
            R"([{"created":"2025-06-10T14:03:27.512384","transcript":"Old","token":"t1","wavPath":"a.wav","durationSeconds":3,"extra":1}])");
        const auto loaded = await(store.loadAll());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].isUploaded, false);
        QVERIFY(loaded[0].tokens.isEmpty());
        QVERIFY(!loaded[0].name);
        QCOMPARE(loaded[0].createdMicroseconds, 384);
        await(store.append(1, "t2", {}, "New", "b.wav"));
        const QByteArray json = readAll(store.filePath());
        QVERIFY2(
            json.startsWith(
                R"([{"token":"t1","wavPath":"a.wav","transcript":"Old","durationSeconds":3,"created":"2025-06-10T14:03:27.512384","isUploaded":false,"tokens":[],"name":null},)"),
            json.constData());
    }

    void unreadableEntriesAreSkippedButKept()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        const QByteArray damaged =
            R"({"token":"bad","wavPath":7,"transcript":"x","durationSeconds":1,"created":"2025-01-01T00:00:00.000"})";
        writeAll(store.filePath(), "[" + damaged + "]");
        QCOMPARE(await(store.loadAll()).size(), 0);
        await(store.append(2, "good", {}, "Fine", "c.wav"));
        const QByteArray json = readAll(store.filePath());
        QVERIFY(json.startsWith("[" + damaged + ","));
        const auto loaded = await(store.loadAll());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].token, QStringLiteral("good"));
    }

    void aFileThatIsNotAListIsMovedAside()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        writeAll(store.filePath(), "{\"oops\": true");
        QVERIFY_THROWS_EXCEPTION(AppError, await(store.loadAll()));
        await(store.append(5, "t", {}, "Saved anyway", "d.wav"));
        QCOMPARE(await(store.loadAll()).size(), 1);
        const QStringList backups =
            QDir(store.storeDir()).entryList({"transcripts.json.corrupt-*"});
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readAll(store.storeDir() + "/" + backups.first()), QByteArray("{\"oops\": true"));
    }

    void deleteRemovesEveryEntryOfTheTokenAndItsWav()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        writeAll(docs.filePath("dup.wav"), "RIFF");
        await(store.append(1, "dup", {}, "one", "dup.wav"));
        await(store.append(1, "keep", {}, "two", "keep.wav"));
        await(store.append(1, "dup", {}, "three", "dup.wav"));
        const auto loaded = await(store.loadAll());
        await(store.remove(loaded[0]));
        const auto left = await(store.loadAll());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].token, QStringLiteral("keep"));
        QVERIFY(!QFile::exists(docs.filePath("dup.wav")));
    }

    void renameKeepsEverythingElseAsWritten()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        writeAll(
            store.filePath(),
            R"([{"wavPath":"a.wav","token":"t1","extra":{"k":[1,2]},"transcript":"x","durationSeconds":1,"created":"2025-01-01T10:00:00.000"}])");
        await(store.rename("t1", "Zürich \"stand-up\" ✓"));
        QCOMPARE(readAll(store.filePath()),
                 QByteArray("[{\"wavPath\":\"a.wav\",\"token\":\"t1\",\"extra\":{\"k\":[1,2]},"
                            "\"transcript\":\"x\","
                            "\"durationSeconds\":1,\"created\":\"2025-01-01T10:00:00.000\","
                            "\"name\":\"Zürich \\\"stand-up\\\" ✓\"}]"));
        QCOMPARE(await(store.loadAll())[0].name, std::optional<QString>("Zürich \"stand-up\" ✓"));

        QTemporaryDir empty;
        LocalTranscriptionStore none(empty.path());
        await(none.rename("t1", "x"));
        QVERIFY(!QFile::exists(none.filePath()));
    }

    void traversalWavPathsAreNeverTouched_data()
    {
        QTest::addColumn<QString>("wavPath");
        QTest::newRow("parent") << "../victim.wav";
        QTest::newRow("absolute") << "/tmp/victim.wav";
        QTest::newRow("nested") << "sub/victim.wav";
        QTest::newRow("dot dot") << "..";
    }
    void traversalWavPathsAreNeverTouched()
    {
        QFETCH(QString, wavPath);
        QTemporaryDir root;
        const QString docs = root.filePath("docs");
        QDir().mkpath(docs + "/sub");
        writeAll(root.filePath("victim.wav"), "precious");
        writeAll(docs + "/sub/victim.wav", "precious");
        LocalTranscriptionStore store(docs);
        await(store.append(1, "evil", {}, "x", wavPath));
        QVERIFY(store.wavFilePath(await(store.loadAll())[0]).isEmpty());
        await(store.remove(await(store.loadAll())[0]));
        QVERIFY(QFile::exists(root.filePath("victim.wav")));
        QVERIFY(QFile::exists(docs + "/sub/victim.wav"));
        QVERIFY(await(store.loadAll()).isEmpty());
    }

    void killedWriterLeavesOldOrNewNeverAMix()
    {
        QTemporaryDir docs;
        // A child process appends as fast as it can; it is killed at a random moment, many times.
        int checked = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                         {"--append-forever", docs.path()});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(150 + QRandomGenerator::global()->bounded(150));
            ::kill(pid_t(writer.processId()), SIGKILL);
            writer.waitForFinished();
            LocalTranscriptionStore store(docs.path());
            if (!QFile::exists(store.filePath()))
                continue; // killed before its first write
            QVERIFY2(JsonSpans::arrayElements(readAll(store.filePath())).has_value(),
                     "the file is torn");
            await(store.loadAll());
            ++checked;
        }
        QVERIFY(checked > 6);
    }

    void wavFileBytes_data()
    {
        QTest::addColumn<int>("pcmBytes");
        QTest::addColumn<bool>("written");
        QTest::newRow("5000 bytes") << 5000 << true;
        QTest::newRow("4999 bytes") << 4999 << false;
        QTest::newRow("none") << 0 << false;
    }
    void wavFileBytes()
    {
        QFETCH(int, pcmBytes);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QByteArray pcm(pcmBytes, '\0');
        for (int i = 0; i < pcmBytes; ++i)
            pcm[i] = char(i % 251);
        const QString path = dir.filePath("live_1.wav");
        const auto result = wav::_savePcmAsWavFileIsolate({pcm, path, 16000, 1, 16});
        QCOMPARE(result.has_value(), written);
        QCOMPARE(QFile::exists(path), written);
        if (!written)
            return;
        const QByteArray file = readAll(path);
        QCOMPARE(file.size(), 5044);
        QByteArray header;
        QDataStream out(&header, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        out << quint32(5036);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000)
            << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << quint32(5000);
        QCOMPARE(file.left(44), header);
        QCOMPARE(file.mid(44), pcm);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--append-forever") {
        LocalTranscriptionStore store(QString::fromLocal8Bit(argv[2]));
        const QList<TokenItem> tokens(200, TokenItem{" word", 1, 2, "1", "en"});
        for (int i = 0;; ++i)
            await(
                store.append(i, QStringLiteral("t%1").arg(i), tokens, QString(2000, 'x'), "w.wav"));
    }
    TestLocalStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_local_store.moc"
