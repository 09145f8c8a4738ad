/*
 * Builds the App's start-up settings. Each address or directory is taken from an environment
 * variable when it is non-empty, then from an INI file under the user's config location, then from
 * a built-in default. The state directory is chosen on its own from VELLORA_STATE_DIR or the XDG
 * state home. startUpError then rejects a backend or speech address that would send a secret
 * unencrypted to another machine, and loadStartUpConfiguration joins this check with loading the
 * .env file.
 */
#include "app_config.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString setting(const char *environmentVariable, const QSettings &file, const QString &key,
                const QString &fallback)
{
    const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
    // An environment variable that is set but empty counts as unset, so the file or the fallback
    // is used.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return file.value(key, fallback).toString();
}

bool isLoopback(const QString &host)
{
    // Host names other than "localhost" are not resolved: QHostAddress of a name is null, and a
    // null address is not loopback.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// Why `url` may not carry `secret`: a scheme other than `plain` or `encrypted`, no host, or the
// plain scheme to another machine. "" when it may.
QString secretAddressError(const QUrl &url, const QString &what, const QString &secret,
                           const QString &plain, const QString &encrypted)
{
    // User info is removed so that a password in the address never shows up in the message.
    const QString shown = url.toString(QUrl::RemoveUserInfo);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != plain && scheme != encrypted))
        return QStringLiteral("The %1 address \"%2\" is not a %3:// or %4:// address")
            .arg(what, shown, encrypted, plain);
    if (scheme == plain && !isLoopback(url.host()))
        return QStringLiteral("The %1 address %2 is not %3: %4 would travel in the clear. Use "
                              "%3://, or an address on this machine (127.0.0.1, ::1, localhost)")
            .arg(what, shown, encrypted, secret);
    return QString();
}

} // namespace

AppConfig AppConfig::load()
{
    // A missing file simply yields no keys, so every value comes from the environment or the
    // defaults.
    const QSettings file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/vellora/vellora.conf"),
                         QSettings::IniFormat);
    AppConfig config;
    config.backendUrl = QUrl(setting("VELLORA_BACKEND_URL", file, QStringLiteral("backend_url"),
                                     QStringLiteral("http://127.0.0.1:8470")));
    config.speechUrl = QUrl(setting("VELLORA_SPEECH_URL", file, QStringLiteral("speech_url"),
                                    QStringLiteral("ws://127.0.0.1:8471/transcribe-websocket")));
    config.websiteUrl = QUrl(setting("VELLORA_WEBSITE_URL", file, QStringLiteral("website_url"),
                                     QStringLiteral("http://127.0.0.1:8470")));
    config.documentsDir =
        setting("VELLORA_DOCUMENTS_DIR", file, QStringLiteral("documents_dir"),
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The order is VELLORA_STATE_DIR, then $XDG_STATE_HOME/vellora, then ~/.local/state/vellora.
    config.stateDir = qEnvironmentVariable("VELLORA_STATE_DIR");
    if (config.stateDir.isEmpty()) {
        const QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
        config.stateDir =
            (stateHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : stateHome) +
            QStringLiteral("/vellora");
    }
    return config;
}

QString AppConfig::startUpError() const
{
    // The backend is checked first, and only the first error found is returned.
    const QString backend = secretAddressError(backendUrl, QStringLiteral("backend"),
                                               QStringLiteral("the access token"),
                                               QStringLiteral("http"), QStringLiteral("https"));
    if (!backend.isEmpty())
        return backend;
    return secretAddressError(speechUrl, QStringLiteral("speech service"),
                              QStringLiteral("the speech key"), QStringLiteral("ws"),
                              QStringLiteral("wss"));
}

// Both pointers must be non-null. *config is filled even when the .env file fails to load, and
// *error is then left as DotEnv::load set it.
std::optional<DotEnv> loadStartUpConfiguration(AppConfig *config, QString *error)
{
    std::optional<DotEnv> env = DotEnv::load(error);
    *config = AppConfig::load();
    if (!env)
        return std::nullopt;
    // Then the addresses: one that would carry a secret in the clear stops the start too.
    *error = config->startUpError();
    // The env is returned only when the address check left *error empty; otherwise *error holds
    // the reason the start is stopped.
    return error->isEmpty() ? env : std::nullopt;
}
