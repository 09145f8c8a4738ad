/*
 * Restores a stored sign-in at startup, runs the browser sign-in and signs out, keeping the user,
 * the access token and the loading/error state that QML reads. Each coroutine copies the shared
 * context and holds a QPointer to itself. Stored settings and the backend token are therefore
 * still updated if the controller is destroyed mid-await, while its own fields are touched only if
 * it still exists. The four settings keys tie the flows together: login writes them, the startup
 * check reads them and logout removes them.
 */
#include "home_page_controller.h"

#include "app_context.h"
#include "app_error.h"
#include "logging.h"
#include "platform/settings_store.h"
#include "platform/web_auth.h"
#include "services/backend_client.h"

#include <QPointer>

namespace {
const QString kAccessToken = QStringLiteral("access_token");
const QString kUserSub = QStringLiteral("user_sub");
const QString kUserName = QStringLiteral("user_name");
const QString kUserEmail = QStringLiteral("user_email");

// Returns the claim only when it is a string; a missing claim or one of another type gives
// nullopt.
std::optional<QString> claim(const QVariantMap &profile, const char *key)
{
    const QVariant value = profile.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
}
} // namespace

QVariantMap SignedInUser::toVariant() const
{
    // Starts from the other claims, so the sub, name and email set below overwrite any claim of
    // the same name; an absent name or email becomes a null value.
    QVariantMap map = claims;
    map.insert(QStringLiteral("sub"), sub);
    map.insert(QStringLiteral("name"), name ? QVariant(*name) : QVariant());
    map.insert(QStringLiteral("email"), email ? QVariant(*email) : QVariant());
    return map;
}

HomePageController::HomePageController(QObject *parent) : QObject(parent) {}

// With a context given, the stored sign-in is checked at once; the default constructor waits for
// componentComplete to find the context.
HomePageController::HomePageController(std::shared_ptr<AppContext> context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
    _checkExistingSession();
}

void HomePageController::componentComplete()
{
    m_context = AppContext::of(this);
    if (!m_context)
        return;
    if (!m_context->previewScreen().isEmpty())
        return showPreview(m_context->previewScreen());
    _checkExistingSession();
}

void HomePageController::setState(bool loading, std::optional<QString> error)
{
    _loading = loading;
    _error = std::move(error);
    emit changed();
}

void HomePageController::showPreview(const QString &screen)
{
    if (screen == QLatin1String("signin"))
        setState(false, std::nullopt);
    else if (screen.startsWith(QLatin1String("dashboard"))) {
        // Any screen name starting with "dashboard" gets a made-up user and an empty but present
        // token, so signedIn becomes true.
        _user = SignedInUser{QStringLiteral("preview|ada"), QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"), {}};
        _accessToken = QString();
        setState(false, std::nullopt);
    } else if (screen == QLatin1String("signin-error"))
        setState(false, QStringLiteral("Exception: Sign-in was cancelled"));
    else
        setState(true, std::nullopt);
}

QCoro::Task<> HomePageController::_checkExistingSession()
{
    QPointer<HomePageController> self(this);
    const auto context = m_context;
    try {
        SettingsStore &settings = context->settings();
        const auto token = co_await settings.read(kAccessToken);
        const auto sub = co_await settings.read(kUserSub);
        const auto name = co_await settings.read(kUserName);
        const auto email = co_await settings.read(kUserEmail);
        if (!self)
            co_return;
        // Both token and subject are needed to count as signed in; name and e-mail stay optional.
        if (token && sub) {
            _user = SignedInUser{*sub, name, email, {}};
            _accessToken = *token;
            DebugLog::redact(*token);
            context->backend().setAccessToken(*token);
        }
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << "Error checking session: " + QString::fromUtf8(e.what());
    }
    // Loading ends here after success or after a caught error, and the current error text is kept.
    if (self)
        setState(false, _error);
}

QCoro::Task<> HomePageController::_login()
{
    QPointer<HomePageController> self(this);
    const auto context = m_context;
    // Set before the browser opens, so cancelSignIn can reach the web sign-in while it waits.
    m_signingIn = true;
    setState(true, std::nullopt);
    try {
        const QString scheme = context->env().value(QStringLiteral("AUTH0_CUSTOM_SCHEME"));
        const Credentials credentials = co_await context->webAuth().login(scheme);
        SettingsStore &settings = context->settings();
        const auto name = claim(credentials.profile, "name");
        const auto email = claim(credentials.profile, "email");
        const QString sub = credentials.profile.value(QStringLiteral("sub")).toString();
        // Stored before the fields are set, so a sign-in that finishes after the controller is
        // gone is still restored on the next launch.
        co_await settings.write(kAccessToken, credentials.accessToken);
        co_await settings.write(kUserSub, sub);
        co_await settings.write(kUserName, name.value_or(QString()));
        co_await settings.write(kUserEmail, email.value_or(QString()));
        if (!self)
            co_return;
        _user = SignedInUser{sub, name, email, credentials.profile};
        _accessToken = credentials.accessToken;
        context->backend().setAccessToken(credentials.accessToken);
        qCInfo(lcAuth) << "✅ Signed in";
        m_signingIn = false;
        setState(false, std::nullopt);
    } catch (const AppError &e) {
        // Only AppError is caught here; its description becomes the error shown on the sign-in
        // screen.
        if (!self)
            co_return;
        m_signingIn = false;
        setState(false, e.description());
    }
}

void HomePageController::cancelSignIn()
{
    if (m_context && m_signingIn)
        m_context->webAuth().cancel();
}

QCoro::Task<> HomePageController::_logout()
{
    QPointer<HomePageController> self(this);
    const auto context = m_context;
    setState(true, _error);
    try {
        co_await context->webAuth().logout(context->env().value(QStringLiteral("AUTH0_CUSTOM_SCHEME")));
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << "Logout error: " + QString::fromUtf8(e.what());
    }
    SettingsStore &settings = context->settings();
    // Each key is removed in its own try, so one failed removal does not keep the others.
    for (const QString &key : {kAccessToken, kUserSub, kUserName, kUserEmail}) {
        try {
            co_await settings.remove(key);
        } catch (const std::exception &e) {
            qCWarning(lcAuth).noquote() << "Logout error: " + QString::fromUtf8(e.what());
        }
    }
    // Cleared before the self check, so the backend stops sending the token even when the
    // controller is gone.
    context->backend().setAccessToken(QString());
    if (!self)
        co_return;
    _user.reset();
    _accessToken.reset();
    setState(false, _error);
}
