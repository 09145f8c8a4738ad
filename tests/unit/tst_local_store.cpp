// The local transcription store and WAV files on real files: stored form, old and damaged
// entries (however deep), atomic replacement under a kill, writers in several processes at once,
// and paths that must not escape the documents folder.
#include "app_error.h"
#include "await.h"
#include "json_spans.h"
#include "local_transcription_store.h"
#include "transcripts_file.h"
#include "wav_file.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares like an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    // Parent folders are made first so a store file can be seeded before the store has created its
    // folder. A failing QVERIFY returns only from this helper.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An entry with an array nested `depth` levels deep: in a member of its own, as its transcript, or
// as a token's text. Only the first can be a readable entry.
QByteArray nestedEntry(const QString &where, int depth)
{
    // For depth 2 this gives "[[]]".
    const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
    const QByteArray transcript = where == "transcript" ? nested : QByteArray("\"x\"");
    const QByteArray text = where == "token text" ? nested : QByteArray("\"a\"");
    const QByteArray extra = where == "member" ? nested : QByteArray("1");
    // Only one of the three positions holds the nested array; the other two get plain values of
    // the right type.
    return R"({"token":"deep","wavPath":"deep.wav","transcript":)" + transcript +
           R"(,"durationSeconds":1,"created":"2025-01-01T00:00:00.000","extra":)" + extra +
           R"(,"tokens":[{"text":)" + text + R"(,"start_ms":0,"end_ms":1}]})";
}

// A complete entry without isUploaded, tokens or name. It follows the damaged ones to show that a
// bad element does not cost its neighbours.
constexpr char kGoodEntry[] =
    R"({"token":"good","wavPath":"good.wav","transcript":"Fine","durationSeconds":2,)"
    R"("created":"2025-01-02T00:00:00.000"})";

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
        // Fixes the stored key order: token, wavPath, transcript, durationSeconds, created,
        // isUploaded, tokens, name. Absent optionals are written as null and isUploaded as false.
        const QByteArray json = readAll(store.filePath());
        QVERIFY(json.startsWith(
            R"([{"token":"temp:abc","wavPath":"live_1718000000000.wav","transcript":"Hi there","durationSeconds":42,"created":")"));
        QVERIFY(json.endsWith(
            R"(","isUploaded":false,"tokens":[{"text":"Hi","start_ms":0,"end_ms":300,"speaker":null,"language":null},{"text":" there","start_ms":300,"end_ms":640,"speaker":"1","language":"en"}],"name":null}])"));
        // 11 is the length of "created":" and the 23 characters after it are the stamp. The regex
        // then requires exactly three fractional digits.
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
        // This older entry has its keys in another order, a six-digit fraction, an unknown "extra"
        // member, and no isUploaded, tokens or name.
        writeAll(
            store.filePath(),
            R"([{"created":"2025-06-10T14:03:27.512384","transcript":"Old","token":"t1","wavPath":"a.wav","durationSeconds":3,"extra":1}])");
        const auto loaded = await(store.loadAll());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].isUploaded, false);
        QVERIFY(loaded[0].tokens.isEmpty());
        QVERIFY(!loaded[0].name);
        // The six-digit fraction .512384 keeps its sub-millisecond part, 384, in
        // createdMicroseconds.
        QCOMPARE(loaded[0].createdMicroseconds, 384);
        // The append rewrites the readable old entry canonically: defaults are filled in, "extra"
        // is dropped, and the six-digit created is kept.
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
        // wavPath is a number, so loadAll() skips this entry and returns nothing. The next append
        // still writes it back byte for byte as the first element.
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
        // Text that is not a list makes loadAll() throw. After the append has saved, the original
        // bytes sit in exactly one transcripts.json.corrupt-* file beside a fresh list.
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
        // The first loaded entry has token "dup". Removing it deletes both "dup" entries and the
        // dup.wav file; keep.wav was never created.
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
        // rename patches only the name into the stored text. Key order and the unknown "extra"
        // object stay as written, and "name" is added last with its quotes escaped and its
        // non-ASCII text in UTF-8.
        await(store.rename("t1", "Zürich \"stand-up\" ✓"));
        QCOMPARE(readAll(store.filePath()),
                 QByteArray("[{\"wavPath\":\"a.wav\",\"token\":\"t1\",\"extra\":{\"k\":[1,2]},"
                            "\"transcript\":\"x\","
                            "\"durationSeconds\":1,\"created\":\"2025-01-01T10:00:00.000\","
                            "\"name\":\"Zürich \\\"stand-up\\\" ✓\"}]"));
        QCOMPARE(await(store.loadAll())[0].name, std::optional<QString>("Zürich \"stand-up\" ✓"));

        QTemporaryDir empty;
        LocalTranscriptionStore none(empty.path());
        // Renaming in a store with no file is a no-op and does not create the file.
        await(none.rename("t1", "x"));
        QVERIFY(!QFile::exists(none.filePath()));
    }

    void lockFileIsPrivate()
    {
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        await(store.append(1, "t", {}, "x", "a.wav"));
        QFile lock(store.lockFilePath());
        QVERIFY(lock.exists());
        // The lock file must exist after an append and carry no group or other read or write bits.
        QCOMPARE(lock.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void writersInSeveralProcessesKeepEveryEntry()
    {
        QTemporaryDir docs;
        constexpr int kPerWriter = 20;
        // Two other processes and this one append at the same moment: each writer says when it
        // is ready, and all start on one word.
        std::vector<std::unique_ptr<QProcess>> writers;
        // Each child runs this binary's --append-entries mode (see main) with prefix a or b, while
        // this process writes c0 to c19. All 60 tokens must survive, so no writer's save may
        // overwrite another's entries.
        for (const char *name : {"a", "b"}) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writers.back()->start(
                QCoreApplication::applicationFilePath(),
                {"--append-entries", docs.path(), name, QString::number(kPerWriter)});
        }
        for (const auto &writer : writers)
            QVERIFY(writer->waitForReadyRead(30000) && writer->readLine() == "ready\n");
        for (const auto &writer : writers)
            writer->write("go\n");
        LocalTranscriptionStore store(docs.path());
        for (int i = 0; i < kPerWriter; ++i)
            await(store.append(i, QStringLiteral("c%1").arg(i), {}, "x", "w.wav"));
        for (const auto &writer : writers) {
            QTRY_COMPARE_WITH_TIMEOUT(writer->state(), QProcess::NotRunning, 60000);
            // Exit code 0 means the child read "go" and finished all its appends; 1 would mean its
            // stdin closed first.
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer->exitCode(), 0);
        }
        QSet<QString> tokens;
        for (const LocalTranscription &entry : await(store.loadAll()))
            tokens.insert(entry.token);
        QCOMPARE(tokens.size(), 3 * kPerWriter);
        for (const char *name : {"a", "b", "c"})
            for (int i = 0; i < kPerWriter; ++i)
                QVERIFY2(tokens.contains(QStringLiteral("%1%2").arg(name).arg(i)), name);
    }

    void deeplyNestedEntryCostsOnlyItself_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("readable");
        // At depth 600 in an unused member the entry still reads. As transcript or token text the
        // value has the wrong type, so the entry cannot be read. At 2000 and 100000 the depth is
        // past what the parser accepts.
        QTest::newRow("600 deep in a member of its own") << "member" << 600 << true;
        QTest::newRow("600 deep as the transcript") << "transcript" << 600 << false;
        QTest::newRow("600 deep as a token's text") << "token text" << 600 << false;
        QTest::newRow("deeper than the parser takes") << "member" << 2000 << false;
        QTest::newRow("100000 deep") << "member" << 100000 << false;
    }
    void deeplyNestedEntryCostsOnlyItself()
    {
        QFETCH(QString, where);
        QFETCH(int, depth);
        QFETCH(bool, readable);
        QTemporaryDir docs;
        LocalTranscriptionStore store(docs.path());
        const QByteArray deep = nestedEntry(where, depth);
        // The deep entry comes first, then ",\n " and the good entry.
        writeAll(store.filePath(), "[" + deep + ",\n " + kGoodEntry + "]");

        QStringList tokens;
        for (const LocalTranscription &entry : await(store.loadAll()))
            tokens << entry.token;
        const QStringList expected = readable ? QStringList{"deep", "good"} : QStringList{"good"};
        QCOMPARE(tokens, expected);

        // Later saves keep the good one, and an unreadable one byte for byte, beside entries
        // added, renamed and removed.
        await(store.append(3, "new", {}, "Added", "new.wav"));
        await(store.rename("good", "Renamed"));
        // Loaded order follows file order, so last() here is the "Added" entry, and removing it
        // leaves "good" last.
        await(store.remove(await(store.loadAll()).last()));
        // None of these saves may treat the file as corrupt and move it aside.
        QVERIFY(QDir(store.storeDir()).entryList({"transcripts.json.corrupt-*"}).isEmpty());
        const auto after = await(store.loadAll());
        QCOMPARE(after.last().token, QStringLiteral("good"));
        QCOMPARE(after.last().name, std::optional<QString>("Renamed"));
        if (!readable)
            QVERIFY(readAll(store.filePath()).startsWith("[" + deep + ",{"));
    }

    void fileTextIsReadElementByElement_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("elements"); // -1: not a list
        QTest::addColumn<int>("readable");
        QTest::newRow("empty list") << QByteArray(" [ ] ") << 0 << 0;
        QTest::newRow("good") << QByteArray("[") + kGoodEntry + "]" << 1 << 1;
        // Five elements: 1, "s", null, the good entry and the bare word bare. Each counts as an
        // element, but only the good entry is readable.
        QTest::newRow("scalars beside")
            << QByteArray("[1, \"s\", null, ") + kGoodEntry + ", bare]" << 5 << 1;
        QTest::newRow("600 deep beside")
            << "[" + nestedEntry("member", 600) + "," + kGoodEntry + "]" << 2 << 2;
        QTest::newRow("too deep beside")
            << "[" + nestedEntry("member", 2000) + "," + kGoodEntry + "]" << 2 << 1;
        QTest::newRow("object") << QByteArray("{}") << -1 << 0;
        QTest::newRow("truncated") << QByteArray("[") + kGoodEntry + ",{\"token\":" << -1 << 0;
        // 700 unclosed brackets, a mismatched closer, a trailing escape and empty input each fail
        // as a whole list.
        QTest::newRow("unclosed nesting") << QByteArray(700, '[') << -1 << 0;
        QTest::newRow("mismatched closer") << QByteArray("[[1}]") << -1 << 0;
        QTest::newRow("escape at the end") << QByteArray("[\"\\") << -1 << 0;
        QTest::newRow("nothing") << QByteArray() << -1 << 0;
    }
    void fileTextIsReadElementByElement()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, elements);
        QFETCH(int, readable);
        const auto parsed = parseTranscriptsFile(text);
        QCOMPARE(parsed ? int(parsed->size()) : -1, elements);
        if (!parsed)
            return;
        int entries = 0;
        QList<QByteArray> texts;
        for (const StoredTranscript &element : *parsed) {
            entries += element.entry ? 1 : 0;
            // Each element holds either an entry or a problem text, never both and never neither.
            QCOMPARE(element.problem.isEmpty(), element.entry.has_value());
            texts.append(element.text);
        }
        QCOMPARE(entries, readable);
        // Every element's text as written: joined again they read the same.
        QCOMPARE(parseTranscriptsFile(transcriptsFileText(texts))->size(), parsed->size());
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
        // Files named victim.wav sit both above docs and in docs/sub, so the parent and nested
        // rows each point at a real file.
        QDir().mkpath(docs + "/sub");
        writeAll(root.filePath("victim.wav"), "precious");
        writeAll(docs + "/sub/victim.wav", "precious");
        LocalTranscriptionStore store(docs);
        await(store.append(1, "evil", {}, "x", wavPath));
        // A wavPath that leaves the documents folder or enters a subfolder resolves to an empty
        // path. remove() then drops the entry but deletes neither victim file.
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
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                         {"--append-forever", docs.path()});
            QVERIFY(writer.waitForStarted());
            LocalTranscriptionStore store(docs.path());
            // Killed while it writes, however slowly it starts (a sanitizer build is slow).
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store.filePath()), 30000);
            // bounded(150) gives a pause of 0 to 149 ms.
            QTest::qWait(QRandomGenerator::global()->bounded(150));
            ::kill(pid_t(writer.processId()), SIGKILL);
            writer.waitForFinished();
            QVERIFY2(JsonSpans::arrayElements(readAll(store.filePath())).has_value(),
                     "the file is torn");
            // Reading must not throw after any kill; an AppError here fails the test.
            await(store.loadAll());
        }
    }

    void wavFileBytes_data()
    {
        QTest::addColumn<int>("pcmBytes");
        QTest::addColumn<bool>("written");
        // 5000 bytes are saved; 4999 bytes and none produce no file and no result.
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
        // A repeating 0..250 pattern makes any misplaced header or data byte show in the
        // comparison.
        for (int i = 0; i < pcmBytes; ++i)
            pcm[i] = char(i % 251);
        const QString path = dir.filePath("live_1.wav");
        // The arguments are the PCM bytes, the path, 16000 Hz, 1 channel and 16 bits.
        const auto result = wav::_savePcmAsWavFileIsolate({pcm, path, 16000, 1, 16});
        QCOMPARE(result.has_value(), written);
        QCOMPARE(QFile::exists(path), written);
        if (!written)
            return;
        const QByteArray file = readAll(path);
        // A 44-byte header plus 5000 data bytes gives 5044.
        QCOMPARE(file.size(), 5044);
        QByteArray header;
        QDataStream out(&header, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        // The RIFF size is the file size minus 8: 5044 − 8 = 5036.
        out << quint32(5036);
        out.writeRawData("WAVEfmt ", 8);
        // fmt chunk length 16, PCM format 1, 1 channel, 16000 Hz, byte rate 16000 × 1 × 2 = 32000,
        // block align 2, then 16 bits per sample.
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
    // The child mode has no loop exit and ends only when the test kills the process. Each entry
    // carries 200 tokens and a 2000-character transcript, so every save is large.
    if (argc == 3 && QByteArray(argv[1]) == "--append-forever") {
        LocalTranscriptionStore store(QString::fromLocal8Bit(argv[2]));
        const QList<TokenItem> tokens(200, TokenItem{" word", 1, 2, "1", "en"});
        for (int i = 0;; ++i)
            await(
                store.append(i, QStringLiteral("t%1").arg(i), tokens, QString(2000, 'x'), "w.wav"));
    }
    if (argc == 5 && QByteArray(argv[1]) == "--append-entries") {
        LocalTranscriptionStore store(QString::fromLocal8Bit(argv[2]));
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        // Prints and flushes "ready", then blocks on stdin for a line. End of input returns 1,
        // which the parent would see as a failed writer.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 1;
        // The per-writer count comes from the fourth argument.
        for (int i = 0; i < QByteArray(argv[4]).toInt(); ++i)
            await(store.append(i, prefix + QString::number(i), {}, "x", "w.wav"));
        return 0;
    }
    // Without a child-mode argument the binary runs the tests with the full command line.
    TestLocalStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_local_store.moc"
