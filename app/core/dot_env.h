#pragma once

#include "vellora_app_export.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The configuration file ".env": KEY=value lines. Blank lines and lines starting with "#" are
// skipped; a value may be wrapped in single or double quotes. A file that leaves a required key
// (requiredKeys()) missing or empty is refused, so the App stops at start-up rather than send the
// user to a sign-in address without a host.
class VELLORA_APP_EXPORT DotEnv
{
public:
    // The places looked at, in order: the user's config dir (vellora/.env), then the copy bundled
    // with the App; or only $VELLORA_ENV_FILE when that is set.
    static QStringList searchPath();

    // AUTH0_DOMAIN and AUTH0_CLIENT_ID: nobody can sign in without them.
    static QStringList requiredKeys();

    // Loads the first file of searchPath() that exists. Returns nullopt and fills `error` when
    // none exists, or the one found cannot be read or lacks a required key.
    static std::optional<DotEnv> load(QString *error);
    static std::optional<DotEnv> loadFile(const QString &path, QString *error);

    QString value(const QString &key) const { return m_values.value(key); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    const QString &path() const { return m_path; }

private:
    QHash<QString, QString> m_values;
    QString m_path;
};
