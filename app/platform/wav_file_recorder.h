#pragma once

#include "audio_recorder.h"

#include <QTimer>

// Plays a WAV file (16 kHz mono s16le) into a recording at real-time pace, in 100 ms chunks with
// level readings, as if it were spoken into the microphone; then silence until stopped. For
// demos, tests, and transcribing a file live.
class VELLORA_APP_EXPORT WavFileRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    explicit WavFileRecorder(QString path, QObject *parent = nullptr);

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(RecordConfig config) override;
    QCoro::Task<> stop() override;
    void setAmplitudeInterval(int milliseconds) override;

    // Emitted once the whole file has been played.
    Q_SIGNAL void fileFinished();

    // The samples of a 16 kHz mono s16le WAV file; throws AppError for anything else.
    static QByteArray readSamples(const QString &path);

private:
    void tick();

    QString m_path;
    QByteArray m_samples;
    qsizetype m_position = 0;
    QTimer m_chunkTimer;
    QTimer m_levelTimer;
    QByteArray m_lastChunk;
};
