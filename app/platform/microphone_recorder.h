#pragma once

#include "audio_recorder.h"

#include <QPointer>
#include <QTimer>

class QAudioSource;
class QIODevice;

// The default microphone through Qt Multimedia, 16 kHz mono s16le. Qt applies no gain, echo or
// noise processing of its own.
//
// A microphone that goes away while recording (unplugged, its sound server gone) is reported as a
// stream error: when the audio source stops with an error, or when no audio has come for
// kSilentInputMs (kFirstSoundMs at the start; some sound servers just stop sending).
class VELLORA_APP_EXPORT MicrophoneRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    static constexpr int kSilentInputMs = 3000;
    // A device may take a while to deliver its first sound (a headset switching profile).
    static constexpr int kFirstSoundMs = 10000;

    explicit MicrophoneRecorder(QObject *parent = nullptr);
    ~MicrophoneRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(RecordConfig config) override;
    QCoro::Task<> stop() override;
    void setAmplitudeInterval(int milliseconds) override;

private:
    void readAvailable();
    void reportLoss(const QString &reason);

    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_device;
    QTimer m_levelTimer;
    QTimer m_silenceTimer;
    QByteArray m_levelWindow; // audio since the last level reading
};
