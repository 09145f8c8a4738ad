#include "dashboard_controller.h"

#include "global_dictation_service.h"
#include "logging.h"

#include "app_context.h"
#include "recording_manager.h"
#include "session.h"

DashboardController::DashboardController(QObject *parent) : ContextController(parent) {}

DashboardController::DashboardController(std::shared_ptr<AppContext> context, QObject *parent)
    : DashboardController(parent)
{
    attachTo(std::move(context));
}

DashboardController::~DashboardController()
{
    if (m_context)
        m_context->dictation().dispose();
}

void DashboardController::attach()
{
    connect(&m_context->session(), &Session::userChanged, this, &DashboardController::userChanged);
    emit userChanged();
    _initGlobalDictation();
}

void DashboardController::_initGlobalDictation()
{
    GlobalDictationService &dictation = m_context->dictation();
    dictation.onDictationStarted = [] { qCInfo(lcDashboard).noquote() << "📢 Dictation activated"; };
    dictation.onDictationStopped = [] {
        qCInfo(lcDashboard).noquote() << "📢 Dictation deactivated";
    };
    dictation.initialize(signedInUser().sub);
}

QString DashboardController::displayName() const
{
    return signedInUser().displayName();
}

QString DashboardController::initials() const
{
    return signedInUser().initials();
}

QString DashboardController::email() const
{
    return signedInUser().emailText();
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
