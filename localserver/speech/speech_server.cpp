/*
 * Listens on loopback for speech WebSockets and turns each connection on the expected path into a
 * SpeechSession. Each session gets references to the backend, the scripts, the limits, the user
 * slots and the recogniser threads. Construction throws when the port cannot be bound. Sessions
 * are children of the server, and the destructor deletes them first.
 */
#include "speech_server.h"

#include "speech_session.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace localserver {

SpeechServer::SpeechServer(LocalServer &backend, SpeechScripts &scripts, quint16 port,
                           QObject *parent)
    : SpeechServer(backend, scripts, port, SpeechLimits(), parent)
{
}

SpeechServer::SpeechServer(LocalServer &backend, SpeechScripts &scripts, quint16 port,
                           SpeechLimits limits, QObject *parent)
    : QObject(parent), m_backend(backend), m_scripts(scripts), m_limits(limits),
      m_userSlots(limits.sessionsPerUser),
      m_server(new QWebSocketServer(QStringLiteral("vellora-speech"),
                                    QWebSocketServer::NonSecureMode, this))
{
    // As with any Qt server socket, port 0 lets the system choose, and port() then reports the
    // port that was bound.
    if (!m_server->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("cannot listen for speech on 127.0.0.1:" + std::to_string(port) +
                                 ": " + m_server->errorString().toStdString());
    connect(m_server, &QWebSocketServer::newConnection, this, &SpeechServer::accept);
}

SpeechServer::~SpeechServer()
{
    // The sessions hold user slots and hand their threads over: they go before both.
    qDeleteAll(findChildren<SpeechSession *>(Qt::FindDirectChildrenOnly));
}

quint16 SpeechServer::port() const
{
    return m_server->serverPort();
}

QString SpeechServer::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1/transcribe-websocket").arg(port());
}

void SpeechServer::accept()
{
    // Every field is a reference, so all sessions share the server's own objects, which outlive
    // them.
    const SpeechSessionShared shared{m_backend, m_scripts, m_limits, m_userSlots, m_threads};
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        if (socket->requestUrl().path() != QLatin1String("/transcribe-websocket")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("unknown path"));
            socket->deleteLater();
            continue;
        }
        new SpeechSession(socket, shared, this); // deletes itself when the socket goes
    }
}

} // namespace localserver
