/*
 * Turns remote JSON records and local transcriptions into list rows, merges them by id, and
 * filters them by folder and search. Parsing throws AppError on a value of the wrong type, so a
 * bad record stops the whole conversion instead of yielding a half-filled row. mergeRows gives
 * each row its key and search text. rowsShown then matches that text against a query folded with
 * foldForSearch. The remaining helpers turn dates, durations, colours and counts into display
 * text.
 */
#include "library_rows.h"

#include "app_error.h"

#include <QHash>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace library {

namespace {

// A value read through its text form: numbers are accepted where text is expected.
std::optional<QString> textOf(const QJsonValue &value)
{
    // Missing and null read as no value, while arrays and objects throw. Numbers keep up to 17
    // significant digits: 42 gives "42".
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    throw AppError(QStringLiteral("a record holds a value that is not text"));
}

QDateTime parseDateTime(const QJsonValue &value, const char *what)
{
    if (!value.isString())
        throw AppError(QStringLiteral("%1 is not a date-time").arg(QLatin1String(what)));
    // A string that fails to parse as ISO date-time with milliseconds throws, just like a
    // non-string.
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw AppError(QStringLiteral("%1 is not a date-time").arg(QLatin1String(what)));
    // Kept as an instant in UTC, shown in local time: converting each of thousands of rows to
    // local time up front costs more than the whole parse.
    return parsed.toUTC();
}

qint64 wholeSeconds(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return 0;
    // 2^63 itself compares equal to the largest qint64 once rounded to double, so the range
    // is checked on the double before converting.
    constexpr double kQint64End = 9223372036854775808.0; // 2^63
    const double number = value.toDouble();
    if (!value.isDouble() || !(number >= -kQint64End && number < kQint64End) ||
        number != std::trunc(number))
        throw AppError(QStringLiteral("audioLength is not an integer"));
    return qint64(number);
}

QString titleFromWords(const QDateTime &createdAt, const QStringList &words)
{
    // E.g. 14:05 local time with the words "so we met" gives "14:05 — so we met"; longer lists are
    // cut to their first five pieces.
    return createdAt.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(" — ") +
           words.mid(0, 5).join(QLatin1Char(' '));
}

} // namespace

bool TranscriptListItem::needsFullLoad() const
{
    // Rows built by fromRemoteV3 set this flag in their remote record. Local rows have no remote
    // record and answer false.
    return remoteRecord && remoteRecord->value(QLatin1String("needsFullLoad")).toBool();
}

void TranscriptListItem::setTitle(const QString &title)
{
    fileName = title;
    prepareSearchText();
}

void TranscriptListItem::prepareSearchText()
{
    // Kept in step with the title: setTitle refreshes it, and mergeRows builds it for every merged
    // row.
    searchText = foldForSearch(fileName) + QLatin1Char('\n') + foldForSearch(plainText);
}

std::optional<QString> TranscriptListItem::recordID() const
{
    if (!remoteRecord)
        return std::nullopt;
    return textOf(remoteRecord->value(QLatin1String("recordID")));
}

FolderModel FolderModel::fromJson(const QJsonObject &json)
{
    const QJsonValue recordID = json.value(QLatin1String("recordID"));
    const QJsonValue name = json.value(QLatin1String("name"));
    if (!recordID.isString() || !name.isString())
        throw AppError(QStringLiteral("a folder has no recordID or name"));
    // Only checked: a folder without a valid createdAt is refused, but the time itself is not
    // kept.
    parseDateTime(json.value(QLatin1String("createdAt")), "a folder's createdAt");
    FolderModel folder;
    folder.recordID = recordID.toString();
    folder.name = name.toString();
    if (const QJsonValue color = json.value(QLatin1String("color")); color.isString())
        folder.color = color.toString();
    // A missing or non-integer position or fileCount reads as 0.
    folder.position = json.value(QLatin1String("position")).toInt(0);
    if (const QJsonValue master = json.value(QLatin1String("masterFolderID")); master.isString())
        folder.masterFolderID = master.toString();
    folder.fileCount = json.value(QLatin1String("fileCount")).toInt(0);
    return folder;
}

QList<FolderModel> subfoldersOf(const QList<FolderModel> &folders, const QString &parentId)
{
    QList<FolderModel> inside;
    for (const FolderModel &folder : folders)
        if (folder.masterFolderID == parentId)
            inside << folder;
    std::stable_sort(inside.begin(), inside.end(),
                     [](const auto &a, const auto &b) { return a.position < b.position; });
    return inside;
}

TranscriptListItem fromRemoteV3(const QJsonObject &record)
{
    TranscriptListItem row;
    row.source = TranscriptSource::remote;
    row.isUploaded = true;
    row.createdAt = parseDateTime(record.value(QLatin1String("createdAt")), "createdAt");
    const std::optional<QString> recordID = textOf(record.value(QLatin1String("recordID")));
    const QString liveTokenID =
        textOf(record.value(QLatin1String("liveTokenID"))).value_or(QString());
    const QString sonioxID = textOf(record.value(QLatin1String("sonioxID"))).value_or(QString());
    // The id prefers liveTokenID, then sonioxID, then recordID. This id is what mergeRows matches
    // local rows against.
    row.id = !liveTokenID.isEmpty() ? liveTokenID
             : !sonioxID.isEmpty()  ? sonioxID
                                    : recordID.value_or(QString());
    row.plainText = textOf(record.value(QLatin1String("plainText"))).value_or(QString());

    const QJsonValue fileName = record.value(QLatin1String("fileName"));
    // A blank or missing title falls back to the time and words. A numeric fileName throws, while
    // other non-text values such as a bool fall back silently.
    const bool hasTitle = fileName.isString() && !fileName.toString().trimmed().isEmpty();
    if (!hasTitle && fileName.isDouble())
        throw AppError(QStringLiteral("fileName is not text"));
    // Pieces are cut at single spaces: empty ones count among the five, line breaks stay in.
    row.fileName = hasTitle ? fileName.toString()
                            : titleFromWords(row.createdAt, row.plainText.split(QLatin1Char(' ')));
    row.audioLength = wholeSeconds(record.value(QLatin1String("audioLength")));
    const std::optional<QString> folderID = textOf(record.value(QLatin1String("folderID")));
    // An empty folder id and the root's id both mean no folder and leave folderID unset.
    if (folderID && !folderID->isEmpty() && *folderID != rootFolderId)
        row.folderID = folderID;
    row.folderName = textOf(record.value(QLatin1String("folderName")));
    // Only the record id and the needsFullLoad flag are kept, so needsFullLoad answers true for
    // every row built here.
    row.remoteRecord =
        QJsonObject{{QStringLiteral("recordID"), recordID ? QJsonValue(*recordID) : QJsonValue()},
                    {QStringLiteral("needsFullLoad"), true}};
    return row;
}

TranscriptListItem fromLocal(const LocalTranscription &transcription)
{
    TranscriptListItem row;
    row.source = TranscriptSource::local;
    row.id = transcription.token;
    row.createdAt = transcription.created;
    // With no name, the title is built from words. Unlike the remote path, line breaks become
    // spaces and empty pieces are dropped, so "a\n\nb" gives the words a and b.
    if (transcription.name && !transcription.name->isEmpty()) {
        row.fileName = *transcription.name;
    } else {
        QString text = transcription.transcript;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStringList words;
        for (const QString &piece : text.split(QLatin1Char(' ')))
            if (!piece.trimmed().isEmpty())
                words << piece;
        row.fileName = titleFromWords(transcription.created, words);
    }
    row.plainText = transcription.transcript;
    row.audioLength = transcription.durationSeconds;
    row.isUploaded = transcription.isUploaded;
    row.localTranscription = transcription;
    return row;
}

QList<TranscriptListItem> mergeRows(QList<TranscriptListItem> local,
                                    QList<TranscriptListItem> remote)
{
    QList<TranscriptListItem> rows;
    rows.reserve(local.size() + remote.size());
    // When the same id arrives again, its row is replaced in place and keeps the slot of its first
    // insertion.
    QHash<QString, qsizetype> at; // id → place in rows, in first-insertion order
    const auto put = [&](TranscriptListItem &&row) {
        if (const auto found = at.constFind(row.id); found != at.constEnd()) {
            rows[*found] = std::move(row);
        } else {
            at.insert(row.id, rows.size());
            rows.append(std::move(row));
        }
    };
    for (TranscriptListItem &row : local)
        put(std::move(row));
    for (TranscriptListItem &row : remote) {
        // A remote row replaces a local row with the same id but carries over its
        // localTranscription, so the local copy stays reachable from the merged row.
        if (const auto found = at.constFind(row.id); found != at.constEnd())
            row.localTranscription = rows[*found].localTranscription;
        row.plainText = row.plainText.trimmed();
        put(std::move(row));
    }
    // Newest first. The sort is stable, so rows with equal times keep their insertion order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.createdAt > b.createdAt; });
    // Keys count from 1 in the sorted order, so they shift whenever a merge adds or reorders rows.
    int key = 0;
    for (TranscriptListItem &row : rows) {
        row.key = ++key;
        row.prepareSearchText();
    }
    return rows;
}

QList<qsizetype> rowsShown(const QList<TranscriptListItem> &rows, const QString &folderID,
                           const QString &foldedQuery)
{
    QList<qsizetype> shown;
    const bool atRoot = folderID == rootFolderId;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TranscriptListItem &row = rows[i];
        // At the root, rows with no folder, an empty folder or the root id are shown; elsewhere
        // only an exact folder match is shown.
        const bool inFolder =
            atRoot ? (!row.folderID || row.folderID->isEmpty() || *row.folderID == rootFolderId)
                   : row.folderID == folderID;
        // The query must already be folded; an empty query shows the whole folder.
        if (inFolder && (foldedQuery.isEmpty() || row.searchText.contains(foldedQuery)))
            shown << i;
    }
    return shown;
}

QString foldForSearch(const QString &text)
{
    // Character by character rather than normalising the whole text: most of it is plain
    // ASCII, and this runs for every row of every load.
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // In ASCII only A–Z are lowered. "Á" goes to the next branch: it decomposes to A plus a
        // combining acute, the accent is dropped, and A is lowered to give "a". Other characters
        // are lowered, and stand-alone combining marks are removed.
        if (code < 0x80) {
            folded += (code >= u'A' && code <= u'Z') ? QChar(code + 32) : c;
        } else if (c.decompositionTag() == QChar::Canonical) {
            for (const QChar part : c.decomposition())
                if (part.category() != QChar::Mark_NonSpacing)
                    folded += part.toLower();
        } else if (c.category() != QChar::Mark_NonSpacing) {
            folded += c.toLower();
        }
    }
    return folded;
}

QString formatDate(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString formatDuration(qint64 seconds)
{
    // E.g. 125 gives "02:05". Minutes are not wrapped into hours, so 3725 gives "62:05".
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QColor> folderColor(const QString &color)
{
    QString text = color;
    // The first '#' becomes "0xFF", so "#3366CC" parses as 0xFF3366CC, an opaque colour. Text with
    // no '#', or anything else around it that toULongLong refuses, gives nullopt. The mask keeps
    // only the low 32 bits.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return std::nullopt;
    text.replace(hash, 1, QStringLiteral("0xFF"));
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 0); // only a leading "0x" makes it hexadecimal
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
}

QString fileCountText(int count)
{
    // Only exactly 1 is singular, so 0 gives "0 files".
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

} // namespace library
