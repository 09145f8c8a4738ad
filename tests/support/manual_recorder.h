#pragma once

#include "app_error.h"
#include "audio_recorder.h"

// An audio input the test drives by hand: chunks and levels arrive exactly when the test says.
class ManualRecorder : public AudioRecorder
{
public:
    bool permission = true;
    bool running = false;
    int starts = 0;
    // When set, start() fails with it (an input that cannot be opened).
    QString startError;

    QCoro::Task<bool> hasPermission() override { co_return permission; }
    QCoro::Task<> start(RecordConfig) override
    {
        if (!startError.isEmpty())
            throw AppError(startError);
        running = true;
        ++starts;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        running = false;
        co_return;
    }
    void setAmplitudeInterval(int) override {}

    void speak(const QByteArray &pcm) { emit audioChunk(pcm); }
    void level(double dbfs) { emit amplitude(dbfs); }
    // The input goes away on its own, as an unplugged microphone does.
    void lose(const QString &description)
    {
        running = false;
        emit streamError(description);
    }
};
