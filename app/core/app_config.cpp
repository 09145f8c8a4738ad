#include "app_config.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
QString setting(const char *environmentVariable, const QSettings &file, const QString &key,
                const QString &fallback)
{
    const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return file.value(key, fallback).toString();
}
} // namespace

AppConfig AppConfig::load()
{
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
    return config;
}
