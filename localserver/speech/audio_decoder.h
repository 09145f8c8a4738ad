#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace localserver {
// Decodes any audio file FFmpeg understands (wav, flac, ogg, mp3, m4a/aac, webm, ...) into
// 16 kHz mono s16le samples. nullopt with `error` filled when the file is not usable audio.
std::optional<QByteArray> decodeToPcm16kMono(const QString &path, QString *error);
} // namespace localserver
