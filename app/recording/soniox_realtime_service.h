#pragma once

#include "audio_recorder.h"
#include "recording_reporter.h"
#include "transcript_assembler.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>
#include <qcorotask.h>

class BackendApi;
class Preferences;
class SpeechStream;

// One live transcription: a temporary key from the backend, the audio streamed to the speech
// service (SpeechStream), its tokens assembled into one transcript (TranscriptAssembler), and the
// recording reported to the backend (RecordingReporter). Keeps every token and every byte of
// audio for saving, reporting and continuing.
//
// transcriptStream and amplitudeStream are published after the step that produced them, to the
// listeners present then.
class VELLORA_APP_EXPORT SonioxRealtimeService : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        BackendApi *api = nullptr;
        Preferences *preferences = nullptr; // the vocabulary sent as context terms
        std::unique_ptr<AudioRecorder> recorder;
        QUrl speechUrl;
        QString documentsDir;
    };

    explicit SonioxRealtimeService(Dependencies dependencies, QObject *parent = nullptr);
    ~SonioxRealtimeService() override;

    QCoro::Task<> start(QString authID, bool enableLanguageIdentification,
                        bool enableSpeakerDiarization, QStringList languageHints, bool isNotSaved);
    QCoro::Task<> stop(qint64 durationSeconds);
    void clearSession();

    // Every token of the recording: captured by stop (or the first read) as the final tokens
    // followed by the non-final ones.
    QList<TokenItem> tokens();

    // Saving and uploading the recording's audio.
    QCoro::Task<std::optional<QString>> saveRecordingToWavFile();
    QCoro::Task<> uploadWavFile(QString path, qint64 durationSeconds);

    // Reporting to the backend and continuing a stopped recording.
    QCoro::Task<> notifyBackendSessionComplete(qint64 durationSeconds);
    QCoro::Task<> continueRecording(bool enableLanguageIdentification,
                                    bool enableSpeakerDiarization, QStringList languageHints);

    bool isRecording() const;
    const std::optional<QString> &sessionKey() const { return m_reporter.key(); }
    const QString &finalText() const { return m_assembler.finalText(); }
    // Whether the service still holds words it has not made final.
    bool hasNonFinalText() const { return m_assembler.hasNonFinalText(); }
    const QByteArray &pcmBuffer() const;
    // The tokens made final so far, in order.
    const QList<TokenItem> &finalTokens() const { return m_assembler.finalTokens(); }

    // Handles one text frame from the speech service.
    void _handleSonioxMessage(const QString &frame);

signals:
    void transcriptStream(const QString &transcript);
    void amplitudeStream(double level);
    // The audio input stopped on its own while recording; the recording is to be stopped.
    void inputLost(const QString &description);

private:
    QCoro::Task<QStringList> readVocabularyTerms();
    QCoro::Task<> connectSession(bool enableLanguageIdentification, bool enableSpeakerDiarization,
                                 QStringList languageHints, QString apiKey, QStringList terms);
    void publishTranscript(const QString &text);
    void publishAmplitude(double level);
    // Forgets texts, tokens and audio; the key stays.
    void resetRecording(std::optional<QString> authID);

    BackendApi *m_api;
    Preferences *m_preferences;
    QUrl m_speechUrl;
    QString m_documentsDir;
    SpeechStream *m_stream;
    TranscriptAssembler m_assembler;
    RecordingReporter m_reporter;
    std::optional<QList<TokenItem>> m_allTokens;
};
