/*
 * Records the default audio input through a QAudioSource and passes each block of bytes on as
 * audioChunk. Two timers run beside it. One turns the audio gathered since its last tick into an
 * amplitude reading. The other is a silence watchdog, restarted by every block, that reports the
 * microphone as lost when it fires. A loss is also reported when the source stops with an error.
 * Both paths end in reportLoss, which stops the timers and the source and emits streamError.
 */
#include "microphone_recorder.h"

#include "app_error.h"
#include "logging.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

MicrophoneRecorder::MicrophoneRecorder(QObject *parent) : AudioRecorder(parent)
{
    // Each tick reads the level of everything gathered since the previous tick, then empties the
    // window so the next reading covers only new audio.
    m_levelTimer.setInterval(100);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        emit amplitude(levelDbfs(m_levelWindow));
        m_levelWindow.clear();
    });
    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this,
            [this] { reportLoss(QStringLiteral("no sound has come from it for a while")); });
}

MicrophoneRecorder::~MicrophoneRecorder()
{
    delete m_source;
}

QCoro::Task<bool> MicrophoneRecorder::hasPermission()
{
    // No permission is asked for here: the answer is always yes.
    co_return true;
}

QCoro::Task<> MicrophoneRecorder::start(RecordConfig config)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AppError(QStringLiteral(
            "No microphone found. Connect one, or choose a WAV file as the audio input."));
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    // The check uses the sample rate and channel count from `config`, so a device refusing any
    // combination fails here, before a source is made.
    if (!device.isFormatSupported(format))
        throw AppError(QStringLiteral("The microphone \"%1\" cannot record 16 kHz mono audio")
                           .arg(device.description()));

    // A second start replaces the earlier source; its signals are then ignored, because the lambda
    // below compares against m_source.
    delete m_source;
    m_source = new QAudioSource(device, format, this);
    m_device = m_source->start();
    if (!m_device)
        throw AppError(
            QStringLiteral("The microphone \"%1\" could not be opened").arg(device.description()));
    connect(m_device, &QIODevice::readyRead, this, &MicrophoneRecorder::readAvailable);
    // Capturing `source` lets a late stateChanged from a replaced source be told apart from the
    // current one.
    connect(m_source, &QAudioSource::stateChanged, this, [this, source = m_source] {
        if (source == m_source && source->error() != QAudio::NoError &&
            source->state() == QAudio::StoppedState)
            reportLoss(source->error() == QAudio::OpenError
                           ? QStringLiteral("it could not be opened again")
                           : QStringLiteral("it stopped with an input error"));
    });
    m_levelWindow.clear();
    m_levelTimer.start();
    // The first wait is the long one (10 s by default); after the first block, each block resets
    // it to the shorter kSilentInputMs.
    m_silenceTimer.start(kFirstSoundMs);
    qCInfo(lcAudio).noquote() << "🎤 Recording from" << device.description();
    co_return;
}

void MicrophoneRecorder::readAvailable()
{
    if (!m_device)
        return;
    const QByteArray chunk = m_device->readAll();
    if (chunk.isEmpty())
        return;
    m_levelWindow.append(chunk);
    // Any non-empty block counts as sound here, whatever its level.
    m_silenceTimer.start(kSilentInputMs);
    emit audioChunk(chunk);
}

void MicrophoneRecorder::reportLoss(const QString &reason)
{
    m_levelTimer.stop();
    m_silenceTimer.stop();
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr); // its own stop is no second loss
        m_source->stop();
    }
    qCWarning(lcAudio).noquote() << "🎤 The microphone was lost:" << reason;
    emit streamError(QStringLiteral("The microphone stopped working (%1).").arg(reason));
}

// streamDone is emitted only when a source was ever started; the source is kept for a later start.
QCoro::Task<> MicrophoneRecorder::stop()
{
    m_levelTimer.stop();
    m_silenceTimer.stop();
    if (m_source) {
        m_source->stop();
        emit streamDone();
    }
    co_return;
}

void MicrophoneRecorder::setAmplitudeInterval(int milliseconds)
{
    m_levelTimer.setInterval(milliseconds);
}
