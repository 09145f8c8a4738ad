#pragma once

#include <QtGlobal>

namespace localserver {

// What the server accepts from a client, in one place.

// A duration in seconds: a day covers any recording made in one go.
inline constexpr qint64 kMaxDurationSeconds = 24 * 3600;
// Names and titles (renames, folders, uploaded file names, the sign-in name and e-mail), in
// characters.
inline constexpr qsizetype kMaxNameLength = 256;
// The vocabulary context, in bytes of UTF-8.
inline constexpr qsizetype kMaxContextBytes = 64 * 1024;

} // namespace localserver
