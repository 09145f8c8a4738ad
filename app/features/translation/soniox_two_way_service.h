#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <qcorotask.h>

class QJsonArray;
class SpeechConnection;

// One live translation session at a time against the speech service: the translation
// configuration, the microphone's audio, and the service's tokens sorted into two running texts.
//
// One-way (side A's language "any"): side A is what was said, in whatever language the service
// detects, side B its translation into side B's language. Two-way: side A is everything in
// language A, side B everything in language B, spoken or translated.
//
// Every value is published on a later turn of the event loop, in the order it was produced: a
// detected language before the texts of its message, then finalA, finalB, partialA, partialB.
// A final signal carries the side's whole final text; a partial one the message's non-final
// text (also when empty). After dispose() nothing more is published.
class VELLORA_APP_EXPORT SonioxTwoWayService : public QObject
{
    Q_OBJECT
public:
    // How long stop() waits for the service to send its last final tokens and end the session.
    static constexpr int kFinalWaitMs = 3000;

    explicit SonioxTwoWayService(QUrl speechUrl, QObject *parent = nullptr);
    ~SonioxTwoWayService() override;

    // Opens a new session (closing the previous one) and hands it the configuration. Completes
    // without waiting for the connection: the configuration and the audio that follows are sent
    // as soon as it opens; a connection that cannot be opened is reported on errors.
    QCoro::Task<> start(QString apiKey, QString languageA, QString languageB);
    // One chunk of 16 kHz mono s16le audio; dropped unless a configured session is connected.
    void sendAudio(const QByteArray &pcm);
    // Ends the audio, waits up to kFinalWaitMs for the last final tokens (published as usual),
    // then closes the connection.
    QCoro::Task<> stop();
    // Closes the connection at once, without waiting for the last words.
    void abort() { closeConnection(); }
    // Closes the connection at once and publishes nothing more; the service is not reused.
    void dispose();

    bool isConnected() const { return m_isConnected; }

    // Handles one text frame from the speech service.
    void _handleMessage(const QString &frame);

signals:
    void finalA(const QString &text);
    void finalB(const QString &text);
    void partialA(const QString &text);
    void partialB(const QString &text);
    void detectedLanguage(const QString &code);
    void errors(const QString &message);
    // The service ended the session (an error or a dropped connection) while it was running,
    // published after everything the session had published before.
    void connectionLost();
    // The connection being drained by stop() has closed, or the wait is over.
    void drained();

private:
    // What one token message brings to one side: new final text (if any) and the text that is
    // not final yet.
    struct SideText
    {
        QString finalText, partialText;
        bool hasFinal = false;
        void add(const QString &text, bool isFinal);
    };
    struct Sorted
    {
        SideText a, b;
    };

    void sortTwoWay(const QJsonArray &tokens, Sorted &sorted);
    void sortOneWay(const QJsonArray &tokens, Sorted &sorted);
    void publishSorted(Sorted &sorted);
    // Queues one emission for the next turn of the event loop.
    template <typename Signal> void publish(Signal signal, const QString &value);
    void closeConnection();
    void onClosed(SpeechConnection *connection);

    QUrl m_speechUrl;
    SpeechConnection *m_connection = nullptr;
    bool m_isConnected = false;
    bool m_isConfigured = false;
    bool m_stopping = false;
    bool m_disposed = false;
    QString m_languageA;
    QString m_languageB;
    bool m_isOneWay = false;
    QString m_finalTextA;
    QString m_finalTextB;
    std::optional<QString> m_lastDetectedLanguage;
};
