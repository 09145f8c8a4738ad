#pragma once

#include "recognizer_threads.h"
#include "recognizer_worker.h"
#include "session_config.h"
#include "speech_limits.h"
#include "speech_scripts.h"
#include "user_session_slots.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <optional>

class QWebSocket;

namespace localserver {
class LocalServer;

// What the sessions of one speech server share. Everything here outlives the sessions.
struct SpeechSessionShared
{
    LocalServer &backend;
    SpeechScripts &scripts;
    const SpeechLimits &limits;
    UserSessionSlots &userSlots;
    RecognizerThreads &threads;
};

// One connection to the speech WebSocket. The first text frame configures it (transcription or
// translation); binary frames carry 16 kHz mono s16le audio; an empty binary frame ends it.
class SpeechSession : public QObject
{
    Q_OBJECT
public:
    SpeechSession(QWebSocket *socket, const SpeechSessionShared &shared, QObject *parent);
    ~SpeechSession() override;

private:
    enum class State { AwaitingConfig, Live, Scripted, Ending, Closed };

    void onText(const QString &text);
    void onBinary(const QByteArray &data);
    void configure(const QByteArray &message);
    void fail(int code, const QString &message);
    void send(const QJsonObject &message);
    void closeSocket();
    // Lets go of what the session holds: the deadline, the decoder and the user's slot.
    void release();

    void startRecognition();
    void stopRecognition();
    void onRecognised(const QList<StreamingRecognizer::Word> &finals, const QStringList &partial,
                      bool partialChanged);
    void onRecognitionFinished();
    QJsonObject token(const QString &word, qint64 startMs, qint64 endMs, bool isFinal) const;

    void playNextStep();
    bool isPlayingScript() const;

    QPointer<QWebSocket> m_socket;
    SpeechSessionShared m_shared;
    State m_state = State::AwaitingConfig;
    QTimer m_configDeadline;
    std::optional<UserSessionSlots::Slot> m_userSlot;

    SessionConfig m_config;
    qint64 m_audioBytes = 0;
    bool m_firstWordSent = false;
    qint64 m_lastEndMs = 0;

    QPointer<QThread> m_thread;
    RecognizerWorker *m_worker = nullptr; // lives on m_thread, which deletes it

    QList<ScriptStep> m_script;
    bool m_scriptWithRecognition = false;
    QTimer m_scriptTimer;
    bool m_audioEnded = false;
};

} // namespace localserver
