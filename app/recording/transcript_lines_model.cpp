/*
 * Presents a transcript as a list model with one row per line, each parsed as a gap, plain text,
 * or a styled line with speaker and language. setText diffs the new text against the old one by
 * common prefix and reparses only from the first line that can differ. It emits change, insert and
 * remove signals for just those rows; m_lineStarts holds each row's start offset in m_text and
 * drives that search. Free helpers pick speaker colours, strip markers for sharing and build a
 * mailto link.
 */
#include "transcript_lines_model.h"

#include "languages.h"

#include <QUrl>

#include <cstring>

const QRegularExpression &TranscriptLinesModel::linePattern()
{
    // Only lines with a two-capital-letter language tag match: "S1 [EN]: hi" is styled with text
    // "hi", while "S1: hi" and "S? [EN]: hi" stay plain.
    static const QRegularExpression pattern(
        QStringLiteral("^(S\\d+)\\s*\\[([A-Z]{2})\\]:\\s*(.*)$"));
    return pattern;
}

TranscriptLinesModel::Line TranscriptLinesModel::parse(QStringView raw)
{
    // Lines are trimmed first, so a line of spaces is a gap too.
    const QString line = raw.trimmed().toString();
    if (line.isEmpty())
        return {Gap, {}, {}, {}};
    const QRegularExpressionMatch match = linePattern().match(line);
    if (!match.hasMatch())
        return {Plain, line, {}, {}};
    return {Styled, match.captured(3), match.captured(1), match.captured(2)};
}

namespace {
// How many leading characters two texts share; memcmp over blocks, then the block that differs.
qsizetype commonPrefix(const QString &a, const QString &b)
{
    const qsizetype length = std::min(a.size(), b.size());
    constexpr qsizetype kBlock = 4096;
    qsizetype at = 0;
    while (at + kBlock <= length &&
           std::memcmp(a.constData() + at, b.constData() + at, kBlock * sizeof(QChar)) == 0)
        at += kBlock;
    while (at < length && a[at] == b[at])
        ++at;
    return at;
}
} // namespace

void TranscriptLinesModel::setText(const QString &text)
{
    // The first line that can differ: the one holding the end of the common prefix.
    const qsizetype common = commonPrefix(m_text, text);
    // upper_bound finds the first line that starts after the common prefix ends, and the line
    // before it holds that end. With starts 0, 10 and 25 and a common length of 12, firstChanged
    // is 1; with a common length of 10 it is also 1, so the line starting there is reparsed.
    const auto startOfChange = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), common);
    const qsizetype firstChanged =
        std::max<qsizetype>(0, (startOfChange - m_lineStarts.cbegin()) - 1);

    // With no previous lines, firstChanged is 0 and parsing starts at offset 0.
    qsizetype at = firstChanged < m_lineStarts.size() ? m_lineStarts[firstChanged] : 0;
    m_lineStarts.resize(firstChanged); // the lines before the change stay as they are
    QList<Line> tail;
    // An empty text yields no rows, not a single gap row, while a trailing newline yields a final
    // empty gap row: "a\n" gives a plain row and a gap.
    for (; !text.isEmpty();) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        m_lineStarts.append(at);
        tail.append(parse(QStringView(text).mid(at, (end < 0 ? text.size() : end) - at)));
        if (end < 0)
            break;
        at = end + 1;
    }

    // Rows that stay but changed are updated; the rest are inserted or removed.
    const qsizetype oldCount = m_lines.size();
    const qsizetype newCount = firstChanged + tail.size();
    m_text = text;
    const qsizetype overlap = std::min(oldCount, newCount);
    // With 5 old rows, firstChanged 3 and a 4-line tail there are 7 rows: rows 3 and 4 are updated
    // in place, and rows 5 and 6 are inserted.
    for (qsizetype i = firstChanged; i < overlap; ++i)
        m_lines[i] = tail[i - firstChanged];
    if (overlap > firstChanged)
        emit dataChanged(index(int(firstChanged)), index(int(overlap - 1)));
    if (newCount > oldCount) {
        beginInsertRows({}, int(oldCount), int(newCount - 1));
        for (qsizetype i = oldCount; i < newCount; ++i)
            m_lines.append(tail[i - firstChanged]);
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, int(newCount), int(oldCount - 1));
        m_lines.resize(newCount);
        endRemoveRows();
    }
}

int TranscriptLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TranscriptLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &line = m_lines[index.row()];
    switch (role) {
    case KindRole:
        return int(line.kind);
    case TextRole:
    case Qt::DisplayRole:
        return line.text;
    case SpeakerRole:
        return line.speaker;
    case LanguageRole:
        return line.language;
    case SpeakerColorRole:
        // Rows without a speaker give an invalid QColor.
        return line.speaker.isEmpty() ? QColor() : speakerColor(line.speaker);
    case LanguageLabelRole:
        // Codes are stored upper case, so they are lowered before the lookup.
        return fullLanguageLabel(line.language.toLower());
    }
    return {};
}

QHash<int, QByteArray> TranscriptLinesModel::roleNames() const
{
    return {{KindRole, "kind"},
            {TextRole, "text"},
            {SpeakerRole, "speaker"},
            {LanguageRole, "language"},
            {SpeakerColorRole, "speakerColor"},
            {LanguageLabelRole, "languageLabel"}};
}

QColor speakerColor(const QString &label)
{
    QString digits;
    for (const QChar c : label)
        if (c.isDigit())
            digits += c;
    // Only digits count: "S12" gives 12, and 12 % 5 selects the third colour; a label without
    // digits is treated as 1.
    const qint64 n = digits.isEmpty() ? 1 : digits.toLongLong();
    static const QColor colours[] = {QColor(0x7C3AED), QColor(0x2563EB), QColor(0x16A34A),
                                     QColor(0xA3167B), QColor(0xA31622)};
    return colours[n % 5];
}

QString filteredTranscriptForShare(const QString &transcript, bool speakerMarkers,
                                    bool languageMarkers)
{
    QStringList lines = transcript.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Unlike parse, this does not trim the line first, so a line with leading spaces is kept
        // as it is.
        const QRegularExpressionMatch match = TranscriptLinesModel::linePattern().match(line);
        if (!match.hasMatch())
            continue;
        const QString speaker = speakerMarkers ? match.captured(1) : QString();
        const QString language = languageMarkers ? match.captured(2) : QString();
        QString shared;
        if (!speaker.isEmpty())
            shared += speaker + QLatin1Char(' ');
        if (!language.isEmpty())
            shared += QLatin1Char('[') + language + QStringLiteral("] ");
        // With both flags off, "S1 [EN]: hi" becomes "hi"; with only languageMarkers on, it
        // becomes "[EN] hi".
        line = (shared + match.captured(3)).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

QString emailAddressFor(const QString &body)
{
    // Everything except unreserved characters and !~*'() is percent-encoded, so a newline becomes
    // %0A and spaces become %20.
    return QStringLiteral("mailto:?body=") +
           QString::fromLatin1(QUrl::toPercentEncoding(body, "!~*'()"));
}
