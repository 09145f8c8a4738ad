#pragma once

#include "vellora_app_export.h"

#include <QByteArray>
#include <QObject>

#include <qcorotask.h>

// What a recording asks of the audio input.
struct RecordConfig
{
    int sampleRate = 16000;
    int channels = 1;
    int bitRate = 128000;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
};

// A source of 16-bit PCM audio: the microphone, or a file played at real-time pace. Chunks and
// level readings arrive as signals on the event loop while the stream runs.
class VELLORA_APP_EXPORT AudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the system lets this process record. Linux desktops have no such permission, so
    // the implementations here answer true and report a missing device from start() instead.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts the stream; throws AppError when no input can be opened.
    virtual QCoro::Task<> start(RecordConfig config) = 0;
    virtual QCoro::Task<> stop() = 0;
    // How often amplitude() is emitted while recording.
    virtual void setAmplitudeInterval(int milliseconds) = 0;

signals:
    void audioChunk(const QByteArray &pcm);
    // The current level in dBFS (0 is full scale).
    void amplitude(double dbfs);
    void streamDone();
    void streamError(const QString &error);
};

// The level of s16le samples in dBFS (RMS); -160 for silence.
VELLORA_APP_EXPORT double levelDbfs(const QByteArray &pcm);
