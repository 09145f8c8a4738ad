/*
 * Tracks who is signed in as a small state machine: it starts in Restoring, and restore() moves it
 * to SignedIn or SignedOut; signIn, signOut and expire pass through SigningIn or SigningOut. Each
 * coroutine holds a QPointer and checks it after every co_await, because the Session may be
 * destroyed while it waits, and then it must not touch its members. setUser is the single place
 * where the user and the backend's access token change together. The backend's unauthorized signal
 * calls expire(), which does nothing unless the state is SignedIn.
 */
#include "session.h"

#include "app_context.h"
#include "app_error.h"
#include "backend_client.h"
#include "logging.h"
#include "preferences.h"
#include "text_helpers.h"
#include "web_auth.h"

#include <QPointer>

namespace {
// Returns a value only when the profile holds a QString under key; a missing key or a value of
// another type gives nullopt, so name and email are left empty rather than set to "".
std::optional<QString> claim(const QVariantMap &profile, const char *key)
{
    const QVariant value = profile.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
}
} // namespace

QString SignedInUser::displayName() const
{
    return name.value_or(QStringLiteral("Vellora User"));
}

QString SignedInUser::initials() const
{
    // With no name, getInitials gets an empty string, not the display-name fallback.
    return getInitials(name.value_or(QString()));
}

Session::Session(Preferences &preferences, BackendClient &backend, WebAuth &webAuth,
                 QString returnScheme, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_backend(backend), m_webAuth(webAuth),
      m_returnScheme(std::move(returnScheme))
{
    // The task expire() returns is discarded here; a late 401 is ignored by expire's own state
    // check.
    connect(&m_backend, &BackendClient::unauthorized, this, [this] { expire(); });
}

Session *Session::create(QQmlEngine *engine, QJSEngine *)
{
    return AppContext::singleton(engine, &AppContext::session);
}

QString Session::expiredMessage()
{
    return QStringLiteral("Your sign-in has expired. Please sign in again.");
}

void Session::setState(State state)
{
    // Notify signals fire only on a real change, so QML bindings are not re-evaluated for repeated
    // values.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void Session::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void Session::setUser(std::optional<SignedInUser> user, const QString &accessToken)
{
    m_user = std::move(user);
    // An empty token means signing out; only a non-empty one goes to DebugLog::redact.
    if (!accessToken.isEmpty())
        DebugLog::redact(accessToken);
    // This is set even when the token is empty, so signing out also clears the backend client's
    // token.
    m_backend.setAccessToken(accessToken);
    emit userChanged();
}

QCoro::Task<> Session::restore()
{
    if (m_restoreStarted)
        co_return;
    m_restoreStarted = true;
    QPointer<Session> self(this);
    std::optional<StoredSignIn> stored;
    try {
        stored = co_await m_preferences.readSignIn();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << "Error checking session: " + QString::fromUtf8(e.what());
    }
    // signIn is allowed during Restoring; if it moved the state on while the read was pending,
    // this result is dropped so it cannot overwrite that sign-in.
    if (!self || m_state != Restoring)
        co_return;
    if (stored)
        setUser(SignedInUser{stored->sub, stored->name, stored->email, {}}, stored->accessToken);
    setState(stored ? SignedIn : SignedOut);
}

QCoro::Task<> Session::signIn()
{
    if (m_state == SigningIn || m_state == SignedIn || m_state == SigningOut)
        co_return;
    QPointer<Session> self(this);
    // Clears an earlier message, such as expiredMessage(), before a new attempt.
    setError(QString());
    setState(SigningIn);
    try {
        const Credentials credentials = co_await m_webAuth.login(m_returnScheme);
        const QString sub = credentials.profile.value(QStringLiteral("sub")).toString();
        SignedInUser user{sub, claim(credentials.profile, "name"),
                          claim(credentials.profile, "email"), credentials.profile};
        const StoredSignIn stored{credentials.accessToken, sub, user.name, user.email};
        // The sign-in is written before the user is set; an AppError here leaves no user and ends
        // in SignedOut with its description.
        co_await m_preferences.writeSignIn(stored);
        if (!self)
            co_return;
        setUser(std::move(user), credentials.accessToken);
        qCInfo(lcAuth) << "✅ Signed in";
        setState(SignedIn);
    } catch (const AppError &e) {
        if (!self)
            co_return;
        setError(e.description());
        setState(SignedOut);
    }
}

void Session::cancelSignIn()
{
    if (m_state == SigningIn)
        m_webAuth.cancel();
}

QCoro::Task<> Session::runSignOutSteps()
{
    // Steps run in registration order, each awaited; a step that throws a std::exception is logged
    // and the remaining steps still run.
    for (const SignOutStep &step : m_signOutSteps) {
        try {
            co_await step();
        } catch (const std::exception &e) {
            qCWarning(lcAuth).noquote() << "Sign-out step failed: " + QString::fromUtf8(e.what());
        }
    }
}

QCoro::Task<> Session::forget()
{
    QPointer<Session> self(this);
    co_await m_preferences.clearSignIn();
    if (!self)
        co_return;
    setUser(std::nullopt, QString());
    qCInfo(lcAuth) << "👋 Signed out";
    setState(SignedOut);
}

QCoro::Task<> Session::signOut()
{
    if (m_state != SignedIn)
        co_return;
    QPointer<Session> self(this);
    setState(SigningOut);
    co_await runSignOutSteps();
    if (!self)
        co_return;
    try {
        // A logout failure is only logged; forget() still clears the local sign-in.
        co_await m_webAuth.logout(m_returnScheme);
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << "Logout error: " + QString::fromUtf8(e.what());
    }
    if (self)
        co_await forget();
}

QCoro::Task<> Session::expire()
{
    if (m_state != SignedIn)
        co_return; // already leaving, or a late answer to a request of an earlier sign-in
    QPointer<Session> self(this);
    qCWarning(lcAuth) << "⚠️ The backend refused the access token; signing out";
    // This follows the same order as signOut, without the web logout, and leaves expiredMessage()
    // as the error.
    setState(SigningOut);
    co_await runSignOutSteps();
    if (!self)
        co_return;
    co_await forget();
    if (self)
        setError(expiredMessage());
}
