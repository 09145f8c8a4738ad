#include "transcripts_list_controller.h"

#include "ai_catalogue.h"
#include "ai_title.h"
#include "app_context.h"
#include "app_error.h"
#include "audio_duration.h"
#include "audio_upload.h"
#include "backend_api.h"
#include "file_chooser.h"
#include "local_transcription_store.h"
#include "logging.h"
#include "notifier.h"
#include "session.h"
#include "transcript_removal.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

using namespace library;

TranscriptsListController::TranscriptsListController(QObject *parent) : ContextController(parent) {}

TranscriptsListController::TranscriptsListController(std::shared_ptr<AppContext> context,
                                                     QObject *parent)
    : TranscriptsListController(parent)
{
    attachTo(std::move(context));
}

void TranscriptsListController::attach()
{
    connect(this, &TranscriptsListController::viewChanged, this,
            [this] { m_rows.setRows(_getCurrentTranscripts()); });
    _loadEverything();
}

QVariantList TranscriptsListController::folderCards() const
{
    QVariantList cards;
    for (const FolderModel &folder : _getCurrentFolders())
        cards << QVariantMap{{"recordID", folder.recordID},
                             {"name", folder.name},
                             {"color", folderColor(folder.color).value_or(QColor())},
                             {"countText", fileCountText(folder.fileCount)}};
    return cards;
}

QVariantList TranscriptsListController::trail() const
{
    return m_trail.stepsForView();
}

QString TranscriptsListController::filesTitle() const
{
    return _getCurrentFolders().isEmpty() ? QStringLiteral("Files")
                                          : QStringLiteral("Files in this folder");
}

QString TranscriptsListController::emptyText() const
{
    return m_searchQuery.isEmpty() ? QStringLiteral("No files here yet.")
                                   : QStringLiteral("No results found.");
}

QString TranscriptsListController::uploadProgressText() const
{
    return audio_upload::progressText(m_uploadProgress);
}

QCoro::Task<std::optional<TranscriptListItem>>
TranscriptsListController::_loadFullTranscript(TranscriptListItem item)
{
    const std::optional<QString> recordID = item.recordID();
    if (!recordID)
        co_return std::nullopt;
    const auto context = m_context;
    const BackendResponse response =
        co_await context->api().loadTranscript(signedInUser().sub, *recordID);
    if (!response.isExactly200())
        co_return std::nullopt;
    const QJsonValue record = response.jsonObject().value(QLatin1String("res"));
    if (!record.isObject())
        co_return std::nullopt;
    item.source = TranscriptSource::remote;
    item.isUploaded = true;
    item.remoteRecord = record.toObject();
    co_return item;
}

QCoro::Task<> TranscriptsListController::openRow(int index)
{
    if (const TranscriptListItem *shown = m_rows.row(index))
        co_await _openItem(*shown);
}

QCoro::Task<> TranscriptsListController::_openItem(TranscriptListItem item)
{
    if (m_opening)
        co_return;
    if (!item.needsFullLoad()) {
        m_opened = std::move(item);
        emit openedChanged();
        co_return;
    }
    QPointer<TranscriptsListController> self(this);
    m_opening = true;
    emit openedChanged();
    std::optional<TranscriptListItem> full;
    try {
        full = co_await _loadFullTranscript(item);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not open the transcript:" << e.what();
    }
    if (!self)
        co_return;
    m_opening = false;
    m_opened = std::move(full);
    emit openedChanged();
}

QCoro::Task<> TranscriptsListController::_openRequestedTranscript(QString recordID)
{
    for (const TranscriptListItem &item : std::as_const(m_items))
        if (item.recordID() == recordID)
            co_return co_await _openItem(item);
    // Not listed (yet): the record itself still opens.
    TranscriptListItem item;
    item.source = TranscriptSource::remote;
    item.id = recordID;
    item.remoteRecord = QJsonObject{{QStringLiteral("recordID"), recordID},
                                    {QStringLiteral("needsFullLoad"), true}};
    co_await _openItem(item);
}

void TranscriptsListController::closeOpened()
{
    m_opened.reset();
    emit openedChanged();
}

void TranscriptsListController::renameOpened(const QString &name)
{
    if (!m_opened)
        return;
    for (TranscriptListItem &row : m_items)
        if (row.key == m_opened->key)
            row.setTitle(name);
    emit itemsChanged();
    emit viewChanged();
}

void TranscriptsListController::forgetOpened()
{
    if (!m_opened)
        return;
    const int key = m_opened->key;
    m_items.removeIf([key](const TranscriptListItem &row) { return row.key == key; });
    closeOpened();
    emit itemsChanged();
    emit viewChanged();
}

void TranscriptsListController::deleteRow(int index)
{
    if (const TranscriptListItem *item = m_rows.row(index))
        _deleteTranscript(*item);
}

void TranscriptsListController::moveRow(int index, const QString &folderID)
{
    if (const TranscriptListItem *item = m_rows.row(index))
        _moveTranscript(*item, folderID);
}

void TranscriptsListController::aiTitleRow(int index)
{
    if (const TranscriptListItem *item = m_rows.row(index))
        _aiRename(*item);
}

QString TranscriptsListController::folderIdOfRow(int index) const
{
    const TranscriptListItem *item = m_rows.row(index);
    return item ? item->folderID.value_or(QString()) : QString();
}

void TranscriptsListController::openFolder(const QString &recordID)
{
    for (const FolderModel &folder : m_folders)
        if (folder.recordID == recordID)
            return _navigateToFolder(folder);
}

void TranscriptsListController::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void TranscriptsListController::setUpload(bool uploading, const QString &fileName, double progress)
{
    m_uploading = uploading;
    m_uploadFileName = fileName;
    m_uploadProgress = progress;
    emit uploadChanged();
}

void TranscriptsListController::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    m_foldedQuery = foldForSearch(query);
    emit viewChanged();
}

QCoro::Task<QList<TranscriptListItem>> TranscriptsListController::_loadRemote()
{
    const auto context = m_context;
    QList<TranscriptListItem> rows;
    try {
        const BackendResponse response =
            co_await context->api().loadTranscripts(signedInUser().sub);
        if (response.isExactly200())
            for (const QJsonValue &record :
                 response.jsonObject().value(QLatin1String("res")).toArray())
                rows << fromRemoteV3(record.toObject());
    } catch (const std::exception &e) {
        // The rows that did load still show; these come back with the next load.
        qCWarning(lcApp) << "⚠️ Could not load the cloud transcripts:" << e.what();
        rows.clear();
    }
    co_return rows;
}

QCoro::Task<QList<TranscriptListItem>> TranscriptsListController::_loadLocal()
{
    const auto context = m_context;
    QList<TranscriptListItem> rows;
    try {
        const QList<LocalTranscription> entries = co_await context->localStore().loadAll();
        for (const LocalTranscription &entry : entries)
            rows << fromLocal(entry);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not load the local transcripts:" << e.what();
        rows.clear();
    }
    co_return rows;
}

QCoro::Task<std::optional<QList<FolderModel>>> TranscriptsListController::_loadFolders()
{
    const auto context = m_context;
    try {
        const BackendResponse response = co_await context->api().loadFolders(signedInUser().sub);
        if (!response.isExactly200())
            co_return std::nullopt;
        QList<FolderModel> folders;
        for (const QJsonValue &folder : response.jsonObject().value(QLatin1String("res")).toArray())
            folders << FolderModel::fromJson(folder.toObject());
        co_return folders;
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not load the folders:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<> TranscriptsListController::_loadEverything()
{
    QPointer<TranscriptsListController> self(this);
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    // The four loads run side by side; each one's failure costs only its own part.
    auto toolLoad = ai_tools::loadCatalogue(m_context, signedInUser().sub);
    auto folderLoad = _loadFolders();
    auto localLoad = _loadLocal();
    auto remoteLoad = _loadRemote();
    const std::optional<QList<AiTool>> tools = co_await std::move(toolLoad);
    const std::optional<QList<FolderModel>> folders = co_await std::move(folderLoad);
    QList<TranscriptListItem> local = co_await std::move(localLoad);
    QList<TranscriptListItem> remote = co_await std::move(remoteLoad);
    if (!self || generation != m_loadGeneration)
        co_return; // overtaken by a later load
    if (tools)
        m_aiTools = *tools;
    if (folders) {
        m_folders = *folders;
        emit foldersChanged();
    }
    m_items = mergeRows(std::move(local), std::move(remote));
    emit itemsChanged();
    emit viewChanged();
    setLoading(false);
}

QList<TranscriptListItem> TranscriptsListController::_getCurrentTranscripts() const
{
    QList<TranscriptListItem> rows;
    for (const qsizetype at : rowsShown(m_items, m_trail.current(), m_foldedQuery))
        rows << m_items[at];
    return rows;
}

QList<FolderModel> TranscriptsListController::_getCurrentFolders() const
{
    return subfoldersOf(m_folders, m_trail.current());
}

QString TranscriptsListController::_getFolderNameById(const QString &id) const
{
    if (id == rootFolderId)
        return QStringLiteral("All files");
    for (const FolderModel &folder : m_folders)
        if (folder.recordID == id)
            return folder.name;
    return QStringLiteral("Unknown");
}

void TranscriptsListController::_navigateToFolder(const FolderModel &folder)
{
    m_trail.enter(folder.recordID, folderName());
    emit viewChanged();
}

void TranscriptsListController::_navigateBack()
{
    if (m_trail.back())
        emit viewChanged();
}

void TranscriptsListController::_navigateToBreadcrumb(int index)
{
    if (m_trail.toStep(index))
        emit viewChanged();
}

void TranscriptsListController::_navigateToRoot()
{
    m_trail.toRoot();
    emit viewChanged();
}

QCoro::Task<> TranscriptsListController::_createFolder(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const auto context = m_context;
    QPointer<TranscriptsListController> self(this);
    try {
        const BackendResponse response =
            co_await context->api().createFolder(signedInUser().sub, trimmed, m_trail.current());
        if (self && response.isExactly200())
            co_await _loadEverything();
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not create the folder:" << e.what();
    }
}

QCoro::Task<> TranscriptsListController::_moveTranscript(TranscriptListItem item, QString folderID)
{
    const std::optional<QString> recordID = item.recordID();
    if (!recordID)
        co_return; // only here, not at the backend: there is nothing to file
    const auto context = m_context;
    QPointer<TranscriptsListController> self(this);
    try {
        const BackendResponse response =
            co_await context->api().moveTranscript(signedInUser().sub, *recordID, folderID);
        if (self && response.isExactly200())
            co_await _loadEverything();
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "⚠️ Could not move the transcript:" << e.what();
    }
}

QCoro::Task<> TranscriptsListController::_deleteTranscript(TranscriptListItem item)
{
    const auto context = m_context;
    QPointer<TranscriptsListController> self(this);
    const QString sub = signedInUser().sub;
    const std::optional<QString> failure =
        co_await removeTranscript(context, sub, item, item.recordID());
    if (failure) {
        // Nothing is removed: the row and its local copy stay, and the user knows why.
        context->notifier().toast(QStringLiteral("Could not delete the transcription: ") + *failure,
                                  true);
        co_return;
    }
    if (!self)
        co_return;
    m_items.removeIf([&](const TranscriptListItem &row) { return row.key == item.key; });
    emit itemsChanged();
    emit viewChanged();
}

QCoro::Task<> TranscriptsListController::_pickAndUploadAudio()
{
    if (m_uploading)
        co_return;
    const auto context = m_context;
    QPointer<TranscriptsListController> self(this);
    std::optional<QString> path;
    try {
        if (FileChooser *chooser = context->fileChooser()) {
            const OpenFileRequest request{
                QStringLiteral("Upload Audio"),
                QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
                audio_upload::nameFilters()};
            path = co_await chooser->chooseOpenFile(request);
        }
    } catch (const std::exception &e) {
        context->notifier().toast(QString::fromUtf8(e.what()), true);
    }
    if (!path || !self || m_uploading)
        co_return;
    const QFileInfo file(*path);
    if (!audio_upload::isWithinLimit(file.size())) {
        context->notifier().toast(QStringLiteral("File too large (max 1 GB)"), true);
        co_return;
    }
    const qint64 durationSeconds = co_await audioDurationSeconds(*path);
    if (!self || m_uploading)
        co_return;
    setUpload(true, file.fileName(), 0);
    std::optional<QString> recordID;
    try {
        const std::function<void(double)> onProgress = [self](double share) {
            if (self)
                self->setUpload(true, self->m_uploadFileName, share);
        };
        const QString sub = signedInUser().sub;
        recordID = co_await _uploadAudioWithProgress(sub, durationSeconds, *path, onProgress);
    } catch (const std::exception &e) {
        context->notifier().toast(QStringLiteral("Upload failed: ") + QString::fromUtf8(e.what()),
                                  true);
    }
    if (!self)
        co_return; // the page closed: the upload went through, nothing more follows
    setUpload(false, QString(), 0);
    if (!recordID)
        co_return;
    context->notifier().toast(QStringLiteral("Upload complete! Processing..."));
    co_await _loadEverything();
    if (self)
        co_await _openRequestedTranscript(*recordID);
}

QCoro::Task<std::optional<QString>>
TranscriptsListController::_uploadAudioWithProgress(QString authID, qint64 durationSeconds,
                                                    QString filePath,
                                                    std::function<void(double)> onProgress)
{
    const auto context = m_context;
    const BackendResponse response = co_await context->api().uploadAudioFile(
        authID, durationSeconds, filePath, std::move(onProgress));
    co_return audio_upload::recordIdFrom(response.body);
}

QCoro::Task<> TranscriptsListController::_aiRename(TranscriptListItem item)
{
    const auto context = m_context;
    QPointer<TranscriptsListController> self(this);
    const QString sub = signedInUser().sub;
    QString title;
    try {
        title = co_await suggestTitle(context, sub, item.plainText);
    } catch (const std::exception &e) {
        context->notifier().toast(
            QStringLiteral("Could not make a title: ") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!self)
        co_return;
    for (TranscriptListItem &row : m_items)
        if (row.key == item.key)
            row.setTitle(title);
    emit itemsChanged();
    emit viewChanged();
}
