#include "microphone_recorder.h"

#include "app_error.h"
#include "logging.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

MicrophoneRecorder::MicrophoneRecorder(QObject *parent) : AudioRecorder(parent)
{
    m_levelTimer.setInterval(100);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        emit amplitude(levelDbfs(m_levelWindow));
        m_levelWindow.clear();
    });
}

MicrophoneRecorder::~MicrophoneRecorder()
{
    delete m_source;
}

QCoro::Task<bool> MicrophoneRecorder::hasPermission()
{
    co_return true;
}

QCoro::Task<> MicrophoneRecorder::start(RecordConfig config)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AppError(QStringLiteral("No microphone found. Connect one, or choose a WAV file as the audio input."));
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        throw AppError(QStringLiteral("The microphone \"%1\" cannot record 16 kHz mono audio").arg(device.description()));

    delete m_source;
    m_source = new QAudioSource(device, format, this);
    m_device = m_source->start();
    if (!m_device)
        throw AppError(QStringLiteral("The microphone \"%1\" could not be opened").arg(device.description()));
    connect(m_device, &QIODevice::readyRead, this, &MicrophoneRecorder::readAvailable);
    m_levelWindow.clear();
    m_levelTimer.start();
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
    emit audioChunk(chunk);
}

QCoro::Task<> MicrophoneRecorder::stop()
{
    m_levelTimer.stop();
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
