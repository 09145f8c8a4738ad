#pragma once

#include "vellora_app_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of "Upload Audio": which files are taken, what the answer names, and how the
// progress reads.
namespace audio_upload {

inline constexpr qint64 maxBytes = 1'073'741'824; // 1 GiB, itself accepted

// "wav", "mp3", "m4a", "aac", "ogg", "flac", "webm".
VELLORA_APP_EXPORT const QStringList &extensions();
// The chooser's filter: the extensions in both letter cases ("*.wav *.WAV ...").
VELLORA_APP_EXPORT QStringList nameFilters();
// Whether a file name has one of the extensions, in any letter case.
VELLORA_APP_EXPORT bool isAcceptedName(const QString &fileName);
VELLORA_APP_EXPORT bool isWithinLimit(qint64 bytes);
// The new record's identifier from a successful answer: recordID, else RecordID, in text form.
VELLORA_APP_EXPORT std::optional<QString> recordIdFrom(const QByteArray &answer);
// The panel's percentage with one decimal: 0.4251 → "42.5%".
VELLORA_APP_EXPORT QString progressText(double share);

} // namespace audio_upload
