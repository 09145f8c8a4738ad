/*
 * Stands in for a microphone by playing a WAV file. start reads and checks the file's samples. A
 * precise 100 ms timer then emits them as fixed-size chunks, and after the end it keeps emitting
 * silence until stop. A separate timer reports the level of the most recent chunk. fileFinished
 * fires once, on the tick that passes the end of the samples.
 */
#include "wav_file_recorder.h"

#include "app_error.h"

#include <QFile>
#include <QtEndian>

namespace {
constexpr qsizetype kChunkBytes = 3200; // 100 ms of 16 kHz mono s16le

// Reads at a byte offset with no bounds check; callers make sure enough bytes remain.
quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
} // namespace

WavFileRecorder::WavFileRecorder(QString path, QObject *parent) : AudioRecorder(parent), m_path(std::move(path))
{
    m_chunkTimer.setInterval(100);
    m_chunkTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_chunkTimer, &QTimer::timeout, this, &WavFileRecorder::tick);
    m_levelTimer.setInterval(100);
    // The level covers only the last chunk emitted, not everything since the last reading.
    connect(&m_levelTimer, &QTimer::timeout, this, [this] { emit amplitude(levelDbfs(m_lastChunk)); });
}

QByteArray WavFileRecorder::readSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open the audio file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        throw AppError(QStringLiteral("%1 is not a WAV file").arg(path));
    // Walks the chunks: "fmt " must say 16 kHz mono 16-bit PCM, "data" holds the samples.
    bool formatOk = false;
    // Each chunk is a four-byte id and a four-byte little-endian size, followed by its body.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            // Offsets in the fmt body: format tag 0 (1 is PCM), channels 2, sample rate 4, bits
            // per sample 14.
            formatOk = u16(bytes, body) == 1 && u16(bytes, body + 2) == 1 && u32(bytes, body + 4) == 16000
                       && u16(bytes, body + 14) == 16;
        } else if (id == "data") {
            if (!formatOk)
                throw AppError(QStringLiteral("%1 must be 16 kHz mono 16-bit PCM").arg(path));
            // A data size larger than the file is cut to the bytes present: a claimed 64000 with
            // 1000 left yields 1000.
            return bytes.mid(body, std::min(size, bytes.size() - body));
        }
        // Chunk bodies are padded to an even length: a 17-byte body puts the next chunk 18 bytes
        // after its start.
        at = body + size + (size & 1);
    }
    throw AppError(QStringLiteral("%1 holds no audio").arg(path));
}

QCoro::Task<bool> WavFileRecorder::hasPermission()
{
    co_return true;
}

// The recording settings are not used: the format is fixed by the checks in readSamples.
QCoro::Task<> WavFileRecorder::start(RecordConfig)
{
    m_samples = readSamples(m_path);
    m_position = 0;
    m_chunkTimer.start();
    m_levelTimer.start();
    co_return;
}

void WavFileRecorder::tick()
{
    // After the file, silence: a speaker who stopped talking.
    m_lastChunk = m_position < m_samples.size() ? m_samples.mid(m_position, kChunkBytes) : QByteArray(kChunkBytes, '\0');
    // A short final chunk is padded with zeros. For 5000 sample bytes, the second tick sends 1800
    // bytes plus 1400 zeros, and fileFinished follows since the position is now 6400.
    if (m_lastChunk.size() < kChunkBytes)
        m_lastChunk.append(QByteArray(kChunkBytes - m_lastChunk.size(), '\0'));
    const bool wasPlaying = m_position < m_samples.size();
    m_position += kChunkBytes;
    emit audioChunk(m_lastChunk);
    if (wasPlaying && m_position >= m_samples.size())
        emit fileFinished();
}

QCoro::Task<> WavFileRecorder::stop()
{
    // Without an active timer there is no stream to end, so streamDone is not emitted.
    const bool running = m_chunkTimer.isActive();
    m_chunkTimer.stop();
    m_levelTimer.stop();
    if (running)
        emit streamDone();
    co_return;
}

void WavFileRecorder::setAmplitudeInterval(int milliseconds)
{
    m_levelTimer.setInterval(milliseconds);
}
