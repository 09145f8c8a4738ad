#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

// Writes a silent 16 kHz mono WAV of `seconds` at `path` (sparse: long ones take no room).
// False when it cannot be written.
inline bool writeSilentWav(const QString &path, double seconds)
{
    const auto samples = quint32(seconds * 16000);
    QByteArray header;
    const auto put = [&header](auto value) {
        const auto little = qToLittleEndian(value);
        header.append(reinterpret_cast<const char *>(&little), sizeof little);
    };
    header += "RIFF";
    put(quint32(36 + samples * 2));
    header += "WAVEfmt ";
    put(quint32(16)); // format chunk: PCM, mono, 16 kHz, 16 bits
    put(quint16(1));
    put(quint16(1));
    put(quint32(16000));
    put(quint32(32000));
    put(quint16(2));
    put(quint16(16));
    header += "data";
    put(quint32(samples * 2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
           file.resize(header.size() + qint64(samples) * 2);
}
