#include "dashboard_controller.h"

#include "app_context.h"
#include "recording_manager.h"
#include "session.h"

DashboardController::DashboardController(QObject *parent) : ContextController(parent) {}

DashboardController::DashboardController(std::shared_ptr<AppContext> context, QObject *parent)
    : DashboardController(parent)
{
    attachTo(std::move(context));
}

void DashboardController::attach()
{
    connect(&m_context->session(), &Session::userChanged, this, &DashboardController::userChanged);
    emit userChanged();
}

const SignedInUser &DashboardController::user() const
{
    static const SignedInUser nobody;
    if (!m_context || !m_context->session().user())
        return nobody;
    return *m_context->session().user();
}

QString DashboardController::displayName() const
{
    return user().displayName();
}

QString DashboardController::initials() const
{
    return user().initials();
}

QString DashboardController::email() const
{
    return user().emailText();
}

void DashboardController::setSelectedPage(SidebarModel::Page page)
{
    if (page == m_selectedPage)
        return;
    m_selectedPage = page;
    emit selectedPageChanged();
}

bool DashboardController::handleShortcut(int key, int modifiers)
{
    const bool command = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (!command || key != Qt::Key_R)
        return false;
    RecordingManager &recordings = m_context->recordings();
    if (m_selectedPage == SidebarModel::Transcribe && recordings.canToggle())
        recordings.toggle();
    return true;
}

void DashboardController::logout()
{
    m_context->session().signOut();
}
