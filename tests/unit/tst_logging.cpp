// The persistent log: what an hour of a recording leaves in it. At the default level no word the
// user said reaches it and it stays small; with debug lines it is rotated at its cap, one old
// file kept.
#include "logging.h"
#include "transcript_assembler.h"

#include <QTest>

namespace {

constexpr char kSpokenWord[] = "zebrafish";

// A recording as the log sees it: the session's lines, then token messages ten times a second
// (each carrying what was said), the words made final every minute.
void record(int messages)
{
    qCInfo(lcSoniox).noquote() << "🎙️ Recording started";
    TranscriptAssembler assembler;
    for (int i = 0; i < messages; ++i) {
        assembler.apply(QStringLiteral(R"({"tokens":[{"text":" %1 %2","start_ms":%3,)"
                                       R"("end_ms":%4,"is_final":%5,"speaker":"1"}]})")
                            .arg(QLatin1String(kSpokenWord))
                            .arg(i)
                            .arg(i * 100)
                            .arg(i * 100 + 90)
                            .arg(i % 3 == 0 ? "true" : "false"));
        if (i % 600 == 599)
            assembler.makeEverythingFinal();
    }
    qCInfo(lcSoniox).noquote() << "🔌 WebSocket closed";
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT
private slots:
    void anHourAtTheDefaultLevelHoldsNoWordsAndStaysSmall()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("vellora.log");
        DebugLog::install(path);
        record(10 * 3600);

        const QByteArray log = contents(path);
        QVERIFY(log.contains("Recording started") && log.contains("WebSocket closed"));
        QVERIFY(!log.contains(kSpokenWord));
        QVERIFY(log.size() < DebugLog::kMaxFileBytes);
        QVERIFY(!QFile::exists(path + ".1"));
    }

    void debugLinesAreRotatedAtTheCap()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("vellora.log");
        constexpr qint64 kCap = 64 * 1024;
        DebugLog::install(path, DebugLog::Detail::Debug, kCap);
        record(3000);

        QVERIFY(contents(path).contains(kSpokenWord));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QVERIFY(QFileInfo(path).size() <= kCap);
        QVERIFY(QFileInfo(path + ".1").size() > kCap / 2 && QFileInfo(path + ".1").size() <= kCap);
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
