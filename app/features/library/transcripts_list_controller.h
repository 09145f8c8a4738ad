#pragma once

#include "ai_tool.h"
#include "context_controller.h"
#include "folder_trail.h"
#include "library_rows.h"
#include "library_rows_model.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <qcorotask.h>

class AppContext;

// The library page's state and rules: the merged rows of this machine and the backend, the
// folders, the folder shown and the way to it, the search, and what can be done to a row
// (delete, move, AI title) or a folder (create).
class VELLORA_APP_EXPORT TranscriptsListController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY viewChanged)
    Q_PROPERTY(QString currentFolderID READ currentFolderID NOTIFY viewChanged)
    Q_PROPERTY(LibraryRowsModel *rows READ rows CONSTANT)
    // The current folder's subfolders: {recordID, name, color, countText}.
    Q_PROPERTY(QVariantList folderCards READ folderCards NOTIFY viewChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY viewChanged)
    // The way down to the current folder, without the root: {id, name}.
    Q_PROPERTY(QVariantList trail READ trail NOTIFY viewChanged)
    Q_PROPERTY(bool atRoot READ _isAtRoot NOTIFY viewChanged)
    Q_PROPERTY(QString filesTitle READ filesTitle NOTIFY viewChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY viewChanged)
    // A transcript opened from the list (shown in its view in place of the list).
    Q_PROPERTY(bool isOpening READ isOpening NOTIFY openedChanged)
    Q_PROPERTY(bool hasOpened READ hasOpened NOTIFY openedChanged)
    // "Upload Audio": one upload at a time, its file's name and the share sent.
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY uploadChanged)
    Q_PROPERTY(QString uploadFileName READ uploadFileName NOTIFY uploadChanged)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadChanged)
    Q_PROPERTY(QString uploadProgressText READ uploadProgressText NOTIFY uploadChanged)
public:
    explicit TranscriptsListController(QObject *parent = nullptr);
    explicit TranscriptsListController(std::shared_ptr<AppContext> context,
                                       QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<library::TranscriptListItem> &items() const { return m_items; }
    const QList<library::FolderModel> &folders() const { return m_folders; }
    // The user's AI tools in the backend's order, for the transcript view.
    const QList<AiTool> &aiTools() const { return m_aiTools; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    QString currentFolderID() const { return m_trail.current(); }
    const QList<FolderBreadcrumb> &breadcrumbs() const { return m_trail.steps(); }

    LibraryRowsModel *rows() { return &m_rows; }
    QVariantList folderCards() const;
    QString folderName() const { return _getFolderNameById(m_trail.current()); }
    QVariantList trail() const;
    QString filesTitle() const;
    QString emptyText() const;
    bool isOpening() const { return m_opening; }
    bool hasOpened() const { return m_opened.has_value(); }
    const std::optional<library::TranscriptListItem> &opened() const { return m_opened; }
    bool isUploading() const { return m_uploading; }
    QString uploadFileName() const { return m_uploadFileName; }
    double uploadProgress() const { return m_uploadProgress; }
    QString uploadProgressText() const;

    // The page's actions, on shown rows by their place in `rows`.
    Q_INVOKABLE void open(int index) { openRow(index); }
    QCoro::Task<> openRow(int index);
    Q_INVOKABLE void closeOpened();
    // The opened transcript was renamed or deleted in its view: the list follows.
    Q_INVOKABLE void renameOpened(const QString &name);
    Q_INVOKABLE void forgetOpened();
    Q_INVOKABLE void deleteRow(int index);
    Q_INVOKABLE void moveRow(int index, const QString &folderID);
    Q_INVOKABLE void aiTitleRow(int index);
    Q_INVOKABLE QString folderIdOfRow(int index) const;
    Q_INVOKABLE void openFolder(const QString &recordID);
    Q_INVOKABLE void back() { _navigateBack(); }
    Q_INVOKABLE void toBreadcrumb(int index) { _navigateToBreadcrumb(index); }
    Q_INVOKABLE void toRoot() { _navigateToRoot(); }
    Q_INVOKABLE void createFolder(const QString &name) { _createFolder(name); }
    Q_INVOKABLE void uploadAudio() { _pickAndUploadAudio(); }

    // A row with only a summary of its backend record gets the full record first.
    QCoro::Task<std::optional<library::TranscriptListItem>>
    _loadFullTranscript(library::TranscriptListItem item);

    // Reloads rows and folders. A load that a later one overtakes is dropped when it ends, so
    // an older answer never undoes a newer state.
    QCoro::Task<> _loadEverything();

    // What the page shows: the current folder's rows passing the search (newest first), and its
    // subfolders by position.
    QList<library::TranscriptListItem> _getCurrentTranscripts() const;
    QList<library::FolderModel> _getCurrentFolders() const;
    QString _getFolderNameById(const QString &id) const;
    bool _isAtRoot() const { return m_trail.atRoot(); }

    void _navigateToFolder(const library::FolderModel &folder);
    void _navigateBack();
    void _navigateToBreadcrumb(int index);
    void _navigateToRoot();

    // Creates a folder in the one shown and reloads; a blank name does nothing.
    QCoro::Task<> _createFolder(QString name);
    // Files a row with a backend record in `folderID` and reloads; local-only rows stay.
    QCoro::Task<> _moveTranscript(library::TranscriptListItem item, QString folderID);
    // Deletes a row at the backend and here. A refused or failed backend delete keeps the row
    // and its local copy, and says so.
    QCoro::Task<> _deleteTranscript(library::TranscriptListItem item);
    // "Upload Audio": asks for a file, refuses one over the limit, measures it, uploads it with
    // progress, then reloads and opens the new record. Ignored while an upload runs.
    QCoro::Task<> _pickAndUploadAudio();
    // Sends the file; the new record's identifier, or nullopt when the answer names none.
    // Throws AppError when the upload fails or is refused.
    QCoro::Task<std::optional<QString>>
    _uploadAudioWithProgress(QString authID, qint64 durationSeconds, QString filePath,
                             std::function<void(double)> onProgress);
    // Opens the row of backend record `recordID`, fetching the record when no row has it.
    QCoro::Task<> _openRequestedTranscript(QString recordID);

    // Gives a row the title the backend suggests for its text, until the next load; a failure
    // keeps the old title and says so.
    QCoro::Task<> _aiRename(library::TranscriptListItem item);

signals:
    void loadingChanged();
    void itemsChanged();
    void foldersChanged();
    void viewChanged();
    void openedChanged();
    void uploadChanged();

private:
    void attach() override;
    void setLoading(bool loading);
    void setUpload(bool uploading, const QString &fileName, double progress);
    QCoro::Task<> _openItem(library::TranscriptListItem item);
    QCoro::Task<QList<library::TranscriptListItem>> _loadRemote();
    QCoro::Task<QList<library::TranscriptListItem>> _loadLocal();
    QCoro::Task<std::optional<QList<library::FolderModel>>> _loadFolders();

    bool m_loading = true;
    quint64 m_loadGeneration = 0;
    QList<library::TranscriptListItem> m_items;
    QList<library::FolderModel> m_folders;
    QList<AiTool> m_aiTools;
    QString m_searchQuery;
    QString m_foldedQuery;
    FolderTrail m_trail;
    LibraryRowsModel m_rows;
    bool m_opening = false;
    std::optional<library::TranscriptListItem> m_opened;
    bool m_uploading = false;
    QString m_uploadFileName;
    double m_uploadProgress = 0;
};
