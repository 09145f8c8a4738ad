#pragma once

#include "recognizer_worker.h"
#include "speech_scripts.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

class QWebSocket;

namespace localserver {
class LocalServer;

// One connection to the speech WebSocket. The first text frame configures it (transcription or
// translation); binary frames carry 16 kHz mono s16le audio; an empty binary frame ends it.
class SpeechSession : public QObject
{
    Q_OBJECT
public:
    SpeechSession(QWebSocket *socket, LocalServer &backend, SpeechScripts &scripts,
                  QObject *parent);
    ~SpeechSession() override;

private:
    enum class State { AwaitingConfig, Live, Scripted, Ending, Closed };
    struct Translation
    {
        bool enabled = false;
        QString source = QStringLiteral("en"); // the recogniser's language
        QString target;                        // "" when speech in the source needs no translation
    };

    void onText(const QString &text);
    void onBinary(const QByteArray &data);
    void configure(const QJsonObject &config);
    void fail(int code, const QString &message);
    void send(const QJsonObject &message);
    void closeSocket();

    void startRecognition();
    void onRecognised(const QList<StreamingRecognizer::Word> &finals, const QStringList &partial,
                      bool partialChanged);
    void onRecognitionFinished();
    QJsonObject token(const QString &word, qint64 startMs, qint64 endMs, bool isFinal) const;

    void playNextStep();
    bool isPlayingScript() const;

    QPointer<QWebSocket> m_socket;
    LocalServer &m_backend;
    SpeechScripts &m_scripts;
    State m_state = State::AwaitingConfig;

    bool m_diarization = false;
    bool m_languageIdentification = false;
    Translation m_translation;
    qint64 m_audioBytes = 0;
    bool m_firstWordSent = false;
    qint64 m_lastEndMs = 0;

    QThread m_thread;
    RecognizerWorker *m_worker = nullptr;

    QList<ScriptStep> m_script;
    bool m_scriptWithRecognition = false;
    QTimer m_scriptTimer;
    bool m_audioEnded = false;
};

} // namespace localserver
