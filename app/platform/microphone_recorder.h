#pragma once

#include "audio_recorder.h"

#include <QPointer>
#include <QTimer>

class QAudioSource;
class QIODevice;

// The default microphone through Qt Multimedia, 16 kHz mono s16le. Qt applies no gain, echo or
// noise processing of its own.
class VELLORA_APP_EXPORT MicrophoneRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    explicit MicrophoneRecorder(QObject *parent = nullptr);
    ~MicrophoneRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(RecordConfig config) override;
    QCoro::Task<> stop() override;
    void setAmplitudeInterval(int milliseconds) override;

private:
    void readAvailable();

    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_device;
    QTimer m_levelTimer;
    QByteArray m_levelWindow; // audio since the last level reading
};
