/*
 * Finds and reads the App's ".env" file of KEY=value lines. The first existing path on the search
 * path is loaded, and a file that exists but cannot be read or lacks a required key stops the load
 * with no fallback to the next path. Parsing skips blank lines and lines starting with '#'. It
 * also drops an "export " prefix and strips one pair of matching outer quotes.
 */
#include "dot_env.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QStringList DotEnv::searchPath()
{
    // A file named explicitly is the only one looked at: falling back would hide a typo.
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_ENV_FILE");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    QStringList paths;
    // The user's own file comes before the copy built into the resources, so a local file
    // overrides the bundled one.
    paths << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/vellora/.env");
    paths << QStringLiteral(":/vellora/assets/.env");
    return paths;
}

QStringList DotEnv::requiredKeys()
{
    return {QStringLiteral("AUTH0_DOMAIN"), QStringLiteral("AUTH0_CLIENT_ID")};
}

std::optional<DotEnv> DotEnv::load(QString *error)
{
    const QStringList paths = searchPath();
    for (const QString &path : paths) {
        // Existence alone decides which path is used, so an unreadable or incomplete user file
        // hides the bundled one.
        if (QFile::exists(path))
            return loadFile(path, error);
    }
    *error = QStringLiteral("No .env configuration file found (looked at: %1)")
                 .arg(paths.join(QStringLiteral(", ")));
    return std::nullopt;
}

std::optional<DotEnv> DotEnv::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("Cannot read the .env configuration file %1: %2")
                     .arg(path, file.errorString());
        return std::nullopt;
    }
    DotEnv env;
    env.m_path = path;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=' (-1) or starting with it (0) holds no key and is skipped.
        if (eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        // "export KEY=v" is read like "KEY=v"; a key that is only "export" stays as it is.
        if (key.startsWith(QStringLiteral("export ")))
            key = key.mid(7).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Only a matching pair is stripped: "abc" in double quotes gives abc, while "abc' is kept
        // whole. Text after the value, such as " # note", stays part of it.
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        env.m_values.insert(key, value);
    }
    for (const QString &key : requiredKeys()) {
        // A key set to spaces only counts as missing, like an absent key.
        if (env.value(key).trimmed().isEmpty()) {
            *error =
                QStringLiteral("The .env configuration file %1 does not set %2").arg(path, key);
            return std::nullopt;
        }
    }
    return env;
}
