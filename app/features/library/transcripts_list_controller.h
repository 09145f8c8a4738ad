#pragma once

#include "context_controller.h"
#include "library_rows.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// One step of the way down to the folder shown: a folder's id and its name when the step was
// taken.
struct FolderBreadcrumb
{
    QString id;
    QString name;
    bool operator==(const FolderBreadcrumb &) const = default;
};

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
public:
    explicit TranscriptsListController(QObject *parent = nullptr);
    explicit TranscriptsListController(std::shared_ptr<AppContext> context,
                                       QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<library::TranscriptListItem> &items() const { return m_items; }
    const QList<library::FolderModel> &folders() const { return m_folders; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    QString currentFolderID() const { return m_currentFolderID; }
    const QList<FolderBreadcrumb> &breadcrumbs() const { return m_breadcrumbs; }

    // Reloads rows and folders. A load that a later one overtakes is dropped when it ends, so
    // an older answer never undoes a newer state.
    QCoro::Task<> _loadEverything();

    // What the page shows: the current folder's rows passing the search (newest first), and its
    // subfolders by position.
    QList<library::TranscriptListItem> _getCurrentTranscripts() const;
    QList<library::FolderModel> _getCurrentFolders() const;
    QString _getFolderNameById(const QString &id) const;
    bool _isAtRoot() const { return m_currentFolderID == library::rootFolderId; }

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
    // Gives a row the title the backend suggests for its text, until the next load; a failure
    // keeps the old title and says so.
    QCoro::Task<> _aiRename(library::TranscriptListItem item);

signals:
    void loadingChanged();
    void itemsChanged();
    void foldersChanged();
    void viewChanged();

private:
    void attach() override;
    QString sub() const;
    void setLoading(bool loading);
    QCoro::Task<QList<library::TranscriptListItem>> _loadRemote();
    QCoro::Task<QList<library::TranscriptListItem>> _loadLocal();
    QCoro::Task<std::optional<QList<library::FolderModel>>> _loadFolders();

    bool m_loading = true;
    quint64 m_loadGeneration = 0;
    QList<library::TranscriptListItem> m_items;
    QList<library::FolderModel> m_folders;
    QString m_searchQuery;
    QString m_foldedQuery;
    QString m_currentFolderID = library::rootFolderId;
    QList<FolderBreadcrumb> m_breadcrumbs;
};
