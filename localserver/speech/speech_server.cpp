#include "speech_server.h"

#include "speech_session.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace localserver {

SpeechServer::SpeechServer(LocalServer &backend, SpeechScripts &scripts, quint16 port, QObject *parent)
    : QObject(parent), m_backend(backend), m_scripts(scripts),
      m_server(new QWebSocketServer(QStringLiteral("vellora-speech"), QWebSocketServer::NonSecureMode, this))
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("cannot listen for speech on 127.0.0.1:" + std::to_string(port) + ": "
                                 + m_server->errorString().toStdString());
    connect(m_server, &QWebSocketServer::newConnection, this, &SpeechServer::accept);
}

SpeechServer::~SpeechServer() = default;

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
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        if (socket->requestUrl().path() != QLatin1String("/transcribe-websocket")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            socket->deleteLater();
            continue;
        }
        new SpeechSession(socket, m_backend, m_scripts, this); // deletes itself when the socket goes
    }
}

} // namespace localserver
