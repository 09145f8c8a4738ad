#pragma once

#include "vellora_app_export.h"

#include <QFileDevice>
#include <QString>

// Replaces `path` with `data` so that a reader (or a crash) sees the old file or the new one,
// never a mix: temp file beside it, flush, fsync, rename. Creates missing parent folders.
VELLORA_APP_EXPORT bool writeFileAtomically(const QString &path, const QByteArray &data,
                                            QFileDevice::Permissions permissions, QString *error);
