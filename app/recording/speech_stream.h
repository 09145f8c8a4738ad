#pragma once

#include "audio_recorder.h"
#include "vellora_app_export.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <memory>
#include <qcorotask.h>

class SpeechConnection;

// The live link of a recording: the audio input streamed as binary frames to the speech service's
// WebSocket. Keeps a copy of every byte sent, across segments, until it is cleared. Frames from a
// connection that has been replaced are dropped.
class VELLORA_APP_EXPORT SpeechStream : public QObject
{
    Q_OBJECT
public:
    explicit SpeechStream(std::unique_ptr<AudioRecorder> recorder, QObject *parent = nullptr);
    ~SpeechStream() override;

    // Opens the connection, sends `config` as its first frame, then starts the audio input. Throws
    // AppError when the input cannot record; the connection is closed again then.
    QCoro::Task<> open(QUrl url, QByteArray config);
    // Stops the input (not waited for), sends the end-of-audio frame and closes the connection,
    // which finishes its close handshake on its own.
    void stop();
    bool isOpen() const { return m_connection != nullptr; }

    const QByteArray &pcm() const { return m_pcm; }
    void clearPcm() { m_pcm.clear(); }

signals:
    void textFrame(const QString &frame);
    void failed(const QString &description);
    // The audio input stopped on its own while open (e.g. the microphone went away).
    void inputLost(const QString &description);
    // The input level as 0..1 (-60 dBFS and below is 0), every 100 ms while open.
    void level(double level);

private:
    void onAudioChunk(const QByteArray &chunk);
    void release(SpeechConnection *connection);

    std::unique_ptr<AudioRecorder> m_recorder;
    SpeechConnection *m_connection = nullptr;
    QMetaObject::Connection m_audioSubscription;
    QMetaObject::Connection m_levelSubscription;
    QByteArray m_pcm;
};
