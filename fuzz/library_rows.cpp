// The library's loads as the backend and the local store answer them. The input is one JSON
// object: "res" as the list endpoint answers it (each record read as a row, and again as a folder,
// each load taken whole or not at all, as the page does), and "local" as entries of the local store
// (an entry that cannot be read is skipped). The merged rows hold one row per id, newest first,
// each with its own key; every row is found by its own title in its own folder.

#include "library_rows.h"
#include "app_error.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace library;

namespace {

// Reads every element with `read`; a throw refuses the whole load, as the library page does.
template <typename Row, typename Read> QList<Row> loadAll(const QJsonArray &records, Read read)
{
    QList<Row> rows;
    try {
        for (const QJsonValue &record : records)
            rows << read(record.toObject());
    } catch (const AppError &) {
        return {};
    }
    return rows;
}

QList<TranscriptListItem> localRows(const QJsonArray &entries)
{
    QList<TranscriptListItem> rows;
    for (const QJsonValue &entry : entries) {
        try {
            rows << fromLocal(LocalTranscription::fromJson(entry.toObject()));
        } catch (const AppError &) {
        }
    }
    return rows;
}

void checkMerged(const QList<TranscriptListItem> &rows)
{
    QSet<QString> ids;
    QSet<int> keys;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TranscriptListItem &row = rows[i];
        FUZZ_CHECK(!ids.contains(row.id) && !keys.contains(row.key));
        ids.insert(row.id);
        keys.insert(row.key);
        FUZZ_CHECK(i == 0 || !(rows[i - 1].createdAt < row.createdAt));
        const QString folder = row.folderID.value_or(rootFolderId);
        FUZZ_CHECK(rowsShown(rows, folder, foldForSearch(row.fileName)).contains(i));
        formatDate(row.createdAt);
        formatDuration(row.audioLength);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject answer = QJsonDocument::fromJson(fuzz::bytes(data, size)).object();
    const QJsonArray records = answer.value("res").toArray();

    const QList<FolderModel> folders = loadAll<FolderModel>(records, FolderModel::fromJson);
    for (const FolderModel &folder : folders) {
        folderColor(folder.color);
        fileCountText(folder.fileCount);
        for (const FolderModel &inside : subfoldersOf(folders, folder.recordID))
            FUZZ_CHECK(inside.masterFolderID == folder.recordID);
    }

    const QList<TranscriptListItem> remote = loadAll<TranscriptListItem>(records, fromRemoteV3);
    checkMerged(mergeRows(localRows(answer.value("local").toArray()), remote));
    return 0;
}
