/*
 * Maps the shared session's state onto the three screens of the sign-in gate. It re-emits one
 * changed signal whenever the session or the recording manager moves, so QML re-reads every
 * property at once. Nothing is connected until attachTo hands the controller a context; until then
 * screen reads Loading, and signedIn, signingIn, loadingText and error read false or empty.
 */
#include "home_page_controller.h"

#include "app_context.h"
#include "recording_manager.h"

HomePageController::HomePageController(QObject *parent) : ContextController(parent) {}

HomePageController::HomePageController(std::shared_ptr<AppContext> context, QObject *parent)
    : HomePageController(parent)
{
    attachTo(std::move(context));
}

void HomePageController::attach()
{
    Session &session = m_context->session();
    connect(&session, &Session::stateChanged, this, &HomePageController::changed);
    connect(&session, &Session::errorChanged, this, &HomePageController::changed);
    connect(&m_context->recordings(), &RecordingManager::stateChanged, this,
            &HomePageController::changed);
    // The connections above are made first, so any state change that restore emits reaches this
    // page.
    session.restore();
    emit changed(); // the session may have moved on before this page existed
}

HomePageController::Screen HomePageController::screen() const
{
    if (!m_context)
        return Loading;
    // SigningIn, SigningOut and any other state all show the Loading screen.
    switch (m_context->session().state()) {
    case Session::SignedIn:
        return Dashboard;
    case Session::SignedOut:
        return SignIn;
    default:
        return Loading;
    }
}

bool HomePageController::signedIn() const
{
    return m_context && m_context->session().isSignedIn();
}

bool HomePageController::signingIn() const
{
    return m_context && m_context->session().state() == Session::SigningIn;
}

QString HomePageController::loadingText() const
{
    // The saving text appears only while signing out waits on a save; signing in shows plain
    // "Loading...".
    const bool saving = m_context && m_context->session().state() == Session::SigningOut &&
                        m_context->recordings().isSaving();
    return saving ? QStringLiteral("Saving transcription...") : QStringLiteral("Loading...");
}

QString HomePageController::error() const
{
    return m_context ? m_context->session().error() : QString();
}

const std::optional<SignedInUser> &HomePageController::user() const
{
    // Unlike the readers above, this reads the context without a check, so it needs an attached
    // controller.
    return m_context->session().user();
}

QCoro::Task<> HomePageController::_login()
{
    return m_context->session().signIn();
}

void HomePageController::cancelSignIn()
{
    if (m_context)
        m_context->session().cancelSignIn();
}
