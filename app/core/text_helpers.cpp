/*
 * Small text formatters for display: initials from a name, a word count and a short duration.
 */
#include "text_helpers.h"

#include <QRegularExpression>
#include <QStringList>

QString getInitials(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("V");
    // Only the first two pieces are used, so "ann bee cole" gives "AB" and "ann" gives "A".
    const QStringList pieces = name.split(QLatin1Char(' '));
    // A name with leading or doubled spaces yields empty pieces: they contribute no letter,
    // and a name of spaces alone falls back to the product's initial.
    auto firstLetter = [](const QString &piece) {
        return piece.isEmpty() ? QString() : piece.left(1);
    };
    QString initials = pieces.size() == 1 ? firstLetter(pieces[0])
                                          : firstLetter(pieces[0]) + firstLetter(pieces[1]);
    return initials.isEmpty() ? QStringLiteral("V") : initials.toUpper();
}

int countWords(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // The text is split on runs of any whitespace, so "  a  b\n c " counts 3.
    return int(trimmed.split(whitespace, Qt::SkipEmptyParts).size());
}

QString formatDurationFromSeconds(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("0sec");
    // For example, 3725 gives 1h 2min 5sec, 3600 gives "1h" and 59 gives "59sec". Zero and
    // negative values give "0sec" through the guard above.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    QStringList parts;
    if (hours > 0)
        parts << QString::number(hours) + QStringLiteral("h");
    if (minutes > 0)
        parts << QString::number(minutes) + QStringLiteral("min");
    // Seconds are shown only when they are non-zero or nothing else was shown.
    if (rest > 0 || parts.isEmpty())
        parts << QString::number(rest) + QStringLiteral("sec");
    return parts.join(QLatin1Char(' '));
}
