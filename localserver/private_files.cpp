/*
 * Creates the server's folders and files when they are missing, then forces owner-only permissions
 * on them. Throws std::runtime_error when either step fails.
 */
#include "private_files.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace localserver {

void makePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path) ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner))
        throw std::runtime_error("cannot make the private folder " + path.toStdString());
}

void makePrivateFile(const QString &path)
{
    QFile file(path);
    // An existing file is left as it is; only its permissions are reset below.
    if (!file.exists() && !file.open(QIODevice::WriteOnly, kPrivateFile))
        throw std::runtime_error("cannot create " + path.toStdString());
    if (!QFile::setPermissions(path, kPrivateFile))
        throw std::runtime_error("cannot make " + path.toStdString() + " private");
}

} // namespace localserver
