#pragma once

#include "models/transcripts.h"
#include "platform/audio_recorder.h"
#include "services/backend_client.h"
#include "vellora_app_export.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>
#include <qcorotask.h>

class SettingsStore;
class SpeechConnection;

// One live transcription: a temporary key from the backend, the speech WebSocket, microphone audio
// streamed to it, and the service's tokens assembled into one transcript with speaker and language
// headers. Keeps every token and every byte of audio for saving, reporting and continuing.
//
// transcriptStream and amplitudeStream are published after the step that produced them, to the
// listeners present then.
class VELLORA_APP_EXPORT SonioxRealtimeService : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        BackendClient *backend = nullptr;
        SettingsStore *settings = nullptr;
        std::unique_ptr<AudioRecorder> recorder;
        QUrl speechUrl;
        QString documentsDir;
    };

    explicit SonioxRealtimeService(Dependencies dependencies, QObject *parent = nullptr);
    ~SonioxRealtimeService() override;

    QCoro::Task<> start(QString authID, bool enableLanguageIdentification, bool enableSpeakerDiarization,
                        QStringList languageHints, bool isNotSaved);
    QCoro::Task<> stop(qint64 durationSeconds);
    void clearSession();
    QCoro::Task<> dispose();

    // Every token of the recording: captured by stop (or the first read) as the final tokens
    // followed by the non-final ones.
    QList<TokenItem> tokens();

    // Saving and uploading the recording's audio.
    QCoro::Task<std::optional<QString>> saveRecordingToWavFile();
    QCoro::Task<> uploadWavFile(QString path, qint64 durationSeconds);

    // Reporting to the backend and continuing a stopped recording.
    QCoro::Task<> notifyBackendSessionComplete(qint64 durationSeconds);
    QCoro::Task<> continueRecording(bool enableLanguageIdentification, bool enableSpeakerDiarization,
                                    QStringList languageHints);

    bool isRecording() const { return m_channel != nullptr; }
    const std::optional<QString> &sessionKey() const { return _sessionKey; }
    const QString &finalText() const { return _finalText; }
    // Whether the service still holds words it has not made final.
    bool hasNonFinalText() const { return !_partialText.isEmpty(); }
    const QByteArray &pcmBuffer() const { return _pcmBuffer; }

    // The header a final token of this speaker and language starts with ("" when unchanged).
    QString _maybeInsertHeader(const std::optional<QString> &speaker, const std::optional<QString> &language);

    // Handles one text frame from the speech service.
    void _handleSonioxMessage(const QString &frame);

signals:
    void transcriptStream(const QString &transcript);
    void amplitudeStream(double level);

private:
    QCoro::Task<QString> requestKey(QString path, FormFields fields, QString missingMessage, QString failurePrefix);
    QCoro::Task<QStringList> readVocabularyTerms();
    QCoro::Task<> connectSession(bool enableLanguageIdentification, bool enableSpeakerDiarization,
                                 QStringList languageHints, QString apiKey, QStringList terms);
    void onAudioChunk(const QByteArray &chunk);
    void publishTranscript(const QString &text);
    void publishAmplitude(double level);
    void moveNonFinalTokensToFinal();
    // Forgets texts, tokens and audio; `_sessionKey` stays.
    void resetRecording(std::optional<QString> authID);

    QCoro::Task<> _saveTextChunk(QString tokenJson);
    QCoro::Task<> _flushRemainingPartialTokens();
    QCoro::Task<> _saveDuration(qint64 seconds);
    QCoro::Task<QString> _getContinueKey(QString authID, QString previousKey);

    BackendClient *m_backend;
    SettingsStore *m_settings;
    std::unique_ptr<AudioRecorder> _recorder;
    QUrl m_speechUrl;
    QString m_documentsDir;

    SpeechConnection *m_channel = nullptr;
    QMetaObject::Connection _audioSubscription;
    QMetaObject::Connection _amplitudeSubscription;
    bool m_disposed = false;

    QString _finalText;
    QString _partialText;
    QList<TokenItem> _finalTokens;
    QList<TokenItem> _partialTokens;
    std::optional<QList<TokenItem>> allTokens;
    std::optional<QString> _lastSpeaker;
    std::optional<QString> _lastLanguage;
    std::optional<QString> _sessionKey;
    std::optional<QString> _authID;
    qint64 _timeOffsetMs = 0;
    QByteArray _pcmBuffer;
};
