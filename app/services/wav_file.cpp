/*
 * Builds a 44-byte-header PCM WAV image in memory and writes it to disk atomically, readable and
 * writable by the owner only. _savePcmAsWavFileIsolate returns nullopt for audio shorter than
 * kMinimumPcmBytes, throws AppError when the write fails, and otherwise returns the path it wrote.
 */
#include "wav_file.h"

#include "app_error.h"
#include "platform/atomic_file.h"

#include <QtEndian>

namespace wav {

namespace {
// Converts the value to little-endian byte order and then appends exactly sizeof(T) raw bytes.
template <typename T> void little(QByteArray &out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}
} // namespace

QByteArray _buildWavTopLevel(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample)
{
    const auto dataLength = quint32(pcm.size());
    QByteArray file;
    file.reserve(44 + pcm.size());
    file.append("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    little<quint32>(file, dataLength + 36);
    file.append("WAVE", 4);
    file.append("fmt ", 4);
    little<quint32>(file, 16);
    // A fmt chunk of 16 bytes with format tag 1, plain integer PCM.
    little<quint16>(file, 1);
    little<quint16>(file, quint16(channels));
    little<quint32>(file, quint32(sampleRate));
    // Byte rate and block align: 16000 Hz mono 16-bit gives 16000*1*16/8 = 32000 bytes per second
    // and a 2-byte block.
    little<quint32>(file, quint32(sampleRate * channels * bitsPerSample / 8));
    little<quint16>(file, quint16(channels * bitsPerSample / 8));
    little<quint16>(file, quint16(bitsPerSample));
    file.append("data", 4);
    little<quint32>(file, dataLength);
    file.append(pcm);
    return file;
}

std::optional<QString> _savePcmAsWavFileIsolate(const WavSaveParams &params)
{
    if (params.pcm.size() < kMinimumPcmBytes)
        return std::nullopt;
    QString error;
    if (!writeFileAtomically(params.path,
                             _buildWavTopLevel(params.pcm, params.sampleRate, params.channels, params.bitsPerSample),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(params.path, error));
    return params.path;
}

} // namespace wav
