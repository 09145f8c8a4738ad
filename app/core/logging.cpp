/*
 * Sends every Qt log message through one handler. The handler removes registered secrets, adds the
 * time, category and level, and writes the line to stderr and to an append-only file. install()
 * must run first: it opens the file, sets the size limit and puts the handler in place. redact()
 * can be called at any time and affects later lines only. The file, its limit and the secrets list
 * are shared state guarded by one mutex, because messages can arrive from any thread.
 */
#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "vellora.app")
Q_LOGGING_CATEGORY(lcAuth, "vellora.auth")
Q_LOGGING_CATEGORY(lcBackend, "vellora.backend")
Q_LOGGING_CATEGORY(lcSettings, "vellora.settings")
Q_LOGGING_CATEGORY(lcSoniox, "vellora.soniox")
Q_LOGGING_CATEGORY(lcDashboard, "vellora.dashboard")
Q_LOGGING_CATEGORY(lcStore, "vellora.store")
Q_LOGGING_CATEGORY(lcAudio, "vellora.audio")

namespace DebugLog {
namespace {

// Log lines may come from worker threads, so the sink is guarded.
QMutex sinkMutex;
// This is null when no file is open or opening failed. The handler then writes to stderr only.
QFile *sinkFile = nullptr;
qint64 sinkLimit = kMaxFileBytes;
QStringList secrets;

void openSink(const QString &path)
{
    // Deleting the old QFile closes it before the new one replaces it. If the new one cannot open,
    // the sink is left null rather than pointing at a closed file.
    delete sinkFile;
    sinkFile = new QFile(path);
    if (!sinkFile->open(QIODevice::Append | QIODevice::Text)) {
        delete sinkFile;
        sinkFile = nullptr;
        return;
    }
    // Only the owner may read or write the file, because lines can carry what the user said.
    sinkFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The full file moves aside (one old file is kept) and a new one starts.
void rotateSink()
{
    const QString path = sinkFile->fileName();
    const QString previous = path + QStringLiteral(".1");
    sinkFile->close();
    // The old ".1" is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(previous);
    QFile::rename(path, previous);
    // If reopening fails, the sink is now null. That is why the handler checks the sink again
    // after rotating.
    openSink(path);
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&sinkMutex);
    QString text = message;
    // Each registered secret is replaced wherever it occurs in the text. A secret registered later
    // is not removed from lines already written.
    for (const QString &secret : std::as_const(secrets))
        text.replace(secret, QStringLiteral("[redacted]"));
    const QByteArray line =
        QStringLiteral("%1 %2 %3: %4\n")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                 QString::fromLatin1(context.category ? context.category : "default"),
                 QString::fromLatin1(levelName(type)), text)
            .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    if (sinkFile) {
        // The size-above-zero check lets a single line longer than the limit go into an empty file
        // without rotating. For example, with a 100-byte limit, an empty file and a 150-byte line,
        // the line is simply written.
        if (sinkFile->size() + line.size() > sinkLimit && sinkFile->size() > 0)
            rotateSink();
        if (sinkFile) {
            sinkFile->write(line);
            sinkFile->flush();
        }
    }
    // A fatal message is written out, under the lock, before the process aborts.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void install(const QString &logFile, Detail detail, qint64 maxFileBytes)
{
    {
        QMutexLocker lock(&sinkMutex);
        // Missing parent directories are created so the file can open on first run.
        QDir().mkpath(QFileInfo(logFile).absolutePath());
        sinkLimit = maxFileBytes;
        openSink(logFile);
    }
    // Qt's default writes every category's debug lines; QT_LOGGING_RULES still comes after these.
    QLoggingCategory::setFilterRules(detail == Detail::Debug
                                         ? QStringLiteral("vellora.*.debug=true")
                                         : QStringLiteral("*.debug=false"));
    // The handler is installed only after the sink is set up.
    qInstallMessageHandler(handler);
}

void redact(const QString &secret)
{
    // Secrets shorter than four characters are ignored.
    if (secret.size() < 4)
        return; // too short to be a key; replacing it would garble ordinary text
    QMutexLocker lock(&sinkMutex);
    if (!secrets.contains(secret))
        secrets.append(secret);
}

QString defaultLogFile()
{
    // When XDG_STATE_HOME is unset, this falls back to ~/.local/state, the default that variable
    // stands for.
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    if (stateHome.isEmpty())
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    return stateHome + QStringLiteral("/vellora/vellora.log");
}

} // namespace DebugLog
