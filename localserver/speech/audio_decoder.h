#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace localserver {
// Decodes an audio file in one of the formats uploads come in (wav, flac, ogg, mp3, m4a/aac,
// webm) into 16 kHz mono s16le samples. nullopt with `error` filled when the file is not usable
// audio; a playlist is not, and none of the files it names is opened.
std::optional<QByteArray> decodeToPcm16kMono(const QString &path, QString *error);
} // namespace localserver
