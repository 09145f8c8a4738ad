#pragma once

#include <QFileDevice>
#include <QString>

namespace localserver {

// The server's data (database, audio, uploads on their way in) is the user's alone: folders
// 0700, files 0600, whatever the process umask.
inline constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates `path` (and its parents) when missing and makes it 0700; throws when it cannot.
void makePrivateDirectory(const QString &path);
// Creates `path` empty when missing and makes it 0600; throws when it cannot.
void makePrivateFile(const QString &path);

} // namespace localserver
