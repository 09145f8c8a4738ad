#pragma once

#include "speech_scripts.h"

#include <QObject>
#include <QPointer>

class QWebSocketServer;

namespace localserver {
class LocalServer;

// The real-time speech WebSocket ("/transcribe-websocket") on 127.0.0.1: recognition of live
// audio, translation, and scripted sessions for tests. Lives on the thread of its event loop.
class SpeechServer : public QObject
{
    Q_OBJECT
public:
    SpeechServer(LocalServer &backend, SpeechScripts &scripts, quint16 port, QObject *parent = nullptr);
    ~SpeechServer() override;

    quint16 port() const;
    QString url() const;

private:
    void accept();

    LocalServer &m_backend;
    SpeechScripts &m_scripts;
    QWebSocketServer *m_server;
};

} // namespace localserver
