/*
 * Registers this executable as the desktop's handler for a URL scheme. It first looks for an
 * installed desktop entry that already lists the scheme. Otherwise it writes a hidden per-user
 * desktop entry. It skips the write when the file on disk already matches byte for byte, and after
 * a fresh write it asks xdg-mime to make that entry the default.
 */
#include "url_scheme.h"

#include "atomic_file.h"
#include "logging.h"
#include "web_auth.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// An installed copy's desktop entry names the schemes it opens; the desktop then starts the
// installed executable with the address, which hands it to whichever instance runs.
bool installedEntryOpens(const QString &scheme)
{
    QFile entry(QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                       QStringLiteral("com.vellora.desktop.desktop")));
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // Both sides end in ';', so the last MimeType item matches without a trailing semicolon, while
    // scheme "abc" does not match an entry that lists only "abcd".
    const QByteArray handler = "x-scheme-handler/" + scheme.toLower().toLatin1() + ';';
    for (const QByteArray &line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType=") && (line + ';').contains(handler))
            return true;
    return false;
}

} // namespace

bool registerUrlScheme(const QString &scheme, const QString &executable)
{
    if (!isValidScheme(scheme))
        return false;
    // An installed entry takes precedence: no per-user file is written and xdg-mime is not run.
    if (installedEntryOpens(scheme))
        return true;
    const QString fileName = QStringLiteral("com.vellora.desktop-%1.desktop").arg(scheme.toLower());
    const QString path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
                         QLatin1Char('/') + fileName;
    // Exec quotes the path: the desktop entry format's quoting, with its reserved characters
    // escaped.
    QString quoted = executable;
    // The backslash is escaped first, so the backslashes added for the other characters are not
    // doubled; a path containing "$HOME" becomes "\$HOME".
    for (const char *reserved : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(reserved), QStringLiteral("\\") + QLatin1String(reserved));
    const QByteArray entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Vellora\nNoDisplay=true\n"
                       "Exec=\"%1\" %u\nMimeType=x-scheme-handler/%2;\n")
            .arg(quoted, scheme)
            .toUtf8();
    QFile existing(path);
    // An identical file means an earlier run already registered it, so neither the write nor
    // xdg-mime is repeated.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return true;
    QString error;
    if (!writeFileAtomically(path, entry, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                             &error)) {
        qCWarning(lcAuth).noquote()
            << "⚠️ Could not register the sign-in return address:" << error;
        return false;
    }
    // xdg-mime runs detached and is not waited for, so true means only that the entry was written.
    QProcess::startDetached(
        QStringLiteral("xdg-mime"),
        {QStringLiteral("default"), fileName, QStringLiteral("x-scheme-handler/") + scheme});
    return true;
}
