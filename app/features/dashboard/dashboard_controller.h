#pragma once

#include "context_controller.h"
#include "session.h"
#include "sidebar_model.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppContext;

// The signed-in main window: who is signed in, the sidebar and its chosen page, the recording
// shortcut and Logout. The pages' state lives in their own controllers and in the App's
// long-lived parts.
class VELLORA_APP_EXPORT DashboardController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(SidebarModel *pages READ pages CONSTANT)
    Q_PROPERTY(SidebarModel::Page selectedPage READ selectedPage WRITE setSelectedPage NOTIFY
                   selectedPageChanged)
public:
    explicit DashboardController(QObject *parent = nullptr);
    explicit DashboardController(std::shared_ptr<AppContext> context, QObject *parent = nullptr);
    // Leaving the dashboard (signing out) ends dictation and frees its key combination.
    ~DashboardController() override;

    QString displayName() const;
    QString initials() const;
    QString email() const;
    SidebarModel *pages() { return &m_pages; }
    SidebarModel::Page selectedPage() const { return m_selectedPage; }
    void setSelectedPage(SidebarModel::Page page);

    // Ctrl+R (Super+R): toggles recording on the transcribe page when nothing is in progress.
    Q_INVOKABLE bool handleShortcut(int key, int modifiers);
    Q_INVOKABLE void logout();

signals:
    void userChanged();
    void selectedPageChanged();

private:
    void attach() override;
    // Dictation for the signed-in user; its start and stop are logged.
    void _initGlobalDictation();

    SidebarModel m_pages;
    SidebarModel::Page m_selectedPage = SidebarModel::Transcribe;
};
