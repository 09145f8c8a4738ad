#include "instance_relay.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int kTimeoutMs = 2000;
constexpr qint64 kMaxMessage = 64 * 1024;
} // namespace

InstanceRelay::InstanceRelay(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // One URL per line.
                while (socket->canReadLine()) {
                    const QUrl url(QString::fromUtf8(socket->readLine()).trimmed(), QUrl::StrictMode);
                    if (url.isValid())
                        emit urlReceived(url);
                }
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
            });
        }
    });
}

QString InstanceRelay::defaultName()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_INSTANCE_NAME");
    return fromEnvironment.isEmpty() ? QStringLiteral("vellora-desktop-%1").arg(::getuid()) : fromEnvironment;
}

bool InstanceRelay::listen()
{
    // Only this user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name))
        return true;
    // A socket left by a crashed instance answers no one: take it over.
    if (m_server.serverError() == QAbstractSocket::AddressInUseError && !forward(m_name, {})) {
        QLocalServer::removeServer(m_name);
        return m_server.listen(m_name);
    }
    return false;
}

bool InstanceRelay::forward(const QString &name, const QList<QUrl> &urls)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    for (const QUrl &url : urls)
        socket.write(url.toString(QUrl::FullyEncoded).toUtf8() + '\n');
    socket.flush();
    const bool written = urls.isEmpty() || socket.waitForBytesWritten(kTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}
