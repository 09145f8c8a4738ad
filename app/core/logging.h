#pragma once

#include "vellora_app_export.h"

#include <QLoggingCategory>
#include <QString>

// One category per area of the App.
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcApp)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcAuth)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcBackend)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcSettings)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcSoniox)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcDashboard)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcStore)
VELLORA_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcAudio)

    namespace DebugLog
{
    // Sends every log line to stderr and to `logFile` (appended). Lines are scrubbed of every
    // secret registered with redact() before they leave the process.
    VELLORA_APP_EXPORT void install(const QString &logFile);

    // Registers a secret (a speech key, an access token) that must never appear in the log; any
    // line that would carry it shows "[redacted]" instead.
    VELLORA_APP_EXPORT void redact(const QString &secret);

    // Where the App writes its log by default: the user's state dir.
    VELLORA_APP_EXPORT QString defaultLogFile();
} // namespace DebugLog
