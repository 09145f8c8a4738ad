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
    // How much is logged. Debug lines may hold what the user said (tokens, transcripts), so they
    // are only written when asked for. QT_LOGGING_RULES overrides either choice.
    enum class Detail { Info, Debug };

    // A log file that reaches this size moves aside to "<file>.1" (replacing the one there) and
    // a new one starts: at most about twice this size is ever on disk.
    constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // Sends the log lines of `detail` and above to stderr and to `logFile` (appended). Lines are
    // scrubbed of every secret registered with redact() before they leave the process.
    VELLORA_APP_EXPORT void install(const QString &logFile, Detail detail = Detail::Info,
                                    qint64 maxFileBytes = kMaxFileBytes);

    // Registers a secret (a speech key, an access token) that must never appear in the log; any
    // line that would carry it shows "[redacted]" instead.
    VELLORA_APP_EXPORT void redact(const QString &secret);

    // Where the App writes its log by default: the user's state dir.
    VELLORA_APP_EXPORT QString defaultLogFile();
} // namespace DebugLog
