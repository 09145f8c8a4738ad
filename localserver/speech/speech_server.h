#pragma once

#include "recognizer_threads.h"
#include "speech_limits.h"
#include "speech_scripts.h"
#include "user_session_slots.h"

#include <QObject>

class QWebSocketServer;

namespace localserver {
class LocalServer;
struct SpeechSessionShared;

// The real-time speech WebSocket ("/transcribe-websocket") on 127.0.0.1: recognition of live
// audio, translation, and scripted sessions for tests. Lives on the thread of its event loop.
class SpeechServer : public QObject
{
    Q_OBJECT
public:
    SpeechServer(LocalServer &backend, SpeechScripts &scripts, quint16 port,
                 QObject *parent = nullptr);
    SpeechServer(LocalServer &backend, SpeechScripts &scripts, quint16 port, SpeechLimits limits,
                 QObject *parent = nullptr);
    ~SpeechServer() override;

    quint16 port() const;
    QString url() const;

private:
    void accept();

    LocalServer &m_backend;
    SpeechScripts &m_scripts;
    const SpeechLimits m_limits;
    UserSessionSlots m_userSlots;
    RecognizerThreads m_threads;
    QWebSocketServer *m_server;
};

} // namespace localserver
