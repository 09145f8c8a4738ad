#include "instance_relay.h"

#include "app_error.h"
#include "inter_process_lock.h"
#include "logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 2000;
constexpr qint64 kMaxMessage = 64 * 1024;
// A later launch's message: one line per URL, then this line.
constexpr char kActivate[] = "activate";

QString socketPath(const QString &name)
{
    return name.contains(QLatin1Char('/'))
               ? name
               : InstanceRelay::socketFolder() + QLatin1Char('/') + name;
}

// Makes `folder` a folder of this user's alone (0700); false when it cannot be.
bool makePrivateFolder(const QString &folder)
{
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

InstanceRelay::InstanceRelay(const QString &name, QObject *parent)
    : QObject(parent), m_name(socketPath(name)), m_inSocketFolder(!name.contains(QLatin1Char('/')))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket,
                    [this, socket] { readMessages(socket); });
        }
    });
}

InstanceRelay::~InstanceRelay() = default;

void InstanceRelay::readMessages(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        if (line == QLatin1String(kActivate)) {
            emit activationRequested();
            continue;
        }
        const QUrl url(line, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            emit urlReceived(url);
    }
    if (socket->bytesAvailable() > kMaxMessage)
        socket->abort();
}

QString InstanceRelay::defaultName()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_INSTANCE_NAME");
    return fromEnvironment.isEmpty() ? QStringLiteral("instance") : fromEnvironment;
}

QString InstanceRelay::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/vellora");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/vellora/run");
}

bool InstanceRelay::listen()
{
    // A path named in full is the caller's to secure; our own folder we make private.
    if (m_inSocketFolder && !makePrivateFolder(QFileInfo(m_name).path())) {
        qCWarning(lcApp).noquote() << "⚠️ Cannot make a private folder for" << m_name;
        return false;
    }
    // Whoever holds the lock is the instance. Listening alone cannot decide it: a listener with
    // socket options replaces whatever socket is there. The lock goes with its process, so the
    // socket a crashed instance left is simply replaced.
    try {
        m_instanceLock = InterProcessLock::tryToTake(m_name + QStringLiteral(".lock"));
    } catch (const AppError &e) {
        qCWarning(lcApp).noquote() << "⚠️ " + e.message();
        return false;
    }
    if (!m_instanceLock)
        return false;
    // Only this user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name))
        return true;
    qCWarning(lcApp).noquote() << "⚠️ Not listening for other launches:"
                               << m_server.errorString();
    m_instanceLock.reset();
    return false;
}

bool InstanceRelay::forward(const QString &name, const QList<QUrl> &urls, int waitMs)
{
    QLocalSocket socket;
    const QDeadlineTimer deadline(waitMs);
    socket.connectToServer(socketPath(name));
    while (!socket.waitForConnected(kTimeoutMs)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
        socket.connectToServer(socketPath(name));
    }
    for (const QUrl &url : urls)
        socket.write(url.toString(QUrl::FullyEncoded).toUtf8() + '\n');
    socket.write(QByteArray(kActivate) + '\n');
    socket.flush();
    const bool written = socket.waitForBytesWritten(kTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}
