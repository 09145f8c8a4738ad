#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The library's records and the rules that make them: one row per recording (a local entry, a
// cloud entry, or both merged under one id), the user's folders, and the texts a row shows.
namespace library {

// The identifier that names the root folder ("All files").
inline const QString rootFolderId = QStringLiteral("00000000-0000-0000-0000-000000000000");

enum class TranscriptSource { local, remote };

struct VELLORA_APP_EXPORT TranscriptListItem
{
    TranscriptSource source = TranscriptSource::local;
    QString id;          // merges a local and a cloud entry of one recording
    QDateTime createdAt; // an instant; shown in local time
    QString fileName;
    QString plainText;
    qint64 audioLength = 0;
    bool isUploaded = false;
    std::optional<QString> folderID;
    std::optional<QString> folderName;
    std::optional<LocalTranscription> localTranscription;
    std::optional<QJsonObject> remoteRecord;

    // Title and text folded for search (lower case, accents removed), made once per row.
    QString searchText;
    // Unique among the rows of one load: rows whose `id` is empty still differ by it.
    int key = 0;

    bool needsFullLoad() const;
    // A new title, which the search then finds.
    void setTitle(const QString &title);
    void prepareSearchText();
    // The backend record's recordID, when the row has one.
    std::optional<QString> recordID() const;
};

struct VELLORA_APP_EXPORT FolderModel
{
    QString recordID;
    QString name;
    QString color = QStringLiteral("#2D6CF6");
    int position = 0;
    QString masterFolderID = rootFolderId;
    int fileCount = 0;

    // Throws AppError when recordID, name or createdAt is missing or createdAt is no date-time.
    static FolderModel fromJson(const QJsonObject &json);
};

// The folders directly inside `parentId`, by position.
VELLORA_APP_EXPORT QList<FolderModel> subfoldersOf(const QList<FolderModel> &folders,
                                                   const QString &parentId);

// A cloud row from one record of the list endpoint; throws AppError on a record that breaks its
// types.
VELLORA_APP_EXPORT TranscriptListItem fromRemoteV3(const QJsonObject &record);
// A local row from one entry of the local store.
VELLORA_APP_EXPORT TranscriptListItem fromLocal(const LocalTranscription &transcription);
// One row per id (a cloud entry takes over the local one and keeps its local copy), newest
// first, each with its search text and a unique key.
VELLORA_APP_EXPORT QList<TranscriptListItem> mergeRows(QList<TranscriptListItem> local,
                                                       QList<TranscriptListItem> remote);

// Where in `rows` the rows of folder `folderID` are (the root holds the rows of no folder) whose
// title or text holds `foldedQuery` (already folded; empty: every row), in their order.
VELLORA_APP_EXPORT QList<qsizetype> rowsShown(const QList<TranscriptListItem> &rows,
                                              const QString &folderID, const QString &foldedQuery);

// Lower case without accents: "Café" → "cafe".
VELLORA_APP_EXPORT QString foldForSearch(const QString &text);

// "2024-03-07 09:05", local time.
VELLORA_APP_EXPORT QString formatDate(const QDateTime &dateTime);
// Whole minutes and seconds: 125 → "02:05", 3725 → "62:05".
VELLORA_APP_EXPORT QString formatDuration(qint64 seconds);
// A folder's colour from "#RRGGBB" (or "#AARRGGBB"); nullopt when it cannot be read.
VELLORA_APP_EXPORT std::optional<QColor> folderColor(const QString &color);
// "1 file", "0 files", "2 files".
VELLORA_APP_EXPORT QString fileCountText(int count);

} // namespace library
