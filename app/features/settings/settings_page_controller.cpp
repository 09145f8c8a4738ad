#include "settings_page_controller.h"

#include "global_dictation_service.h"

#include "app_context.h"
#include "app_error.h"
#include "backend_api.h"
#include "notifier.h"
#include "preferences.h"
#include "session.h"
#include "url_opener.h"

#include <QPointer>

namespace {
QString orNotSet(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? *value : QStringLiteral("Not set");
}
} // namespace

SettingsPageController::SettingsPageController(QObject *parent) : ContextController(parent) {}

SettingsPageController::SettingsPageController(std::shared_ptr<AppContext> context, QObject *parent)
    : SettingsPageController(parent)
{
    attachTo(std::move(context));
}

void SettingsPageController::attach()
{
    m_selectedThemeMode = ThemeMode::instance()->mode();
    Preferences &preferences = m_context->preferences();
    for (auto changed :
         {&Preferences::showSpeakerMarkersChanged, &Preferences::showLanguageMarkersChanged,
          &Preferences::autoSaveTranscriptChanged})
        connect(&preferences, changed, this, &SettingsPageController::switchesChanged);
    connect(&m_context->session(), &Session::stateChanged, this,
            &SettingsPageController::userChanged);
    connect(&m_context->dictation(), &GlobalDictationService::hotKeyProblemChanged, this,
            &SettingsPageController::dictationChanged);
    emit dictationChanged();
    emit themeChanged();
    emit switchesChanged();
    emit userChanged();
}

QString SettingsPageController::dictationShortcut() const
{
    return GlobalDictationService::shortcutText();
}

QString SettingsPageController::dictationProblem() const
{
    return m_context ? m_context->dictation().hotKeyProblem() : QString();
}

QString SettingsPageController::dictationDescription() const
{
    const QString problem = dictationProblem();
    return problem.isEmpty()
               ? QStringLiteral("Press it in any application to type what you say there")
               : problem;
}

bool SettingsPageController::showSpeakerMarkers() const
{
    return m_context && m_context->preferences().showSpeakerMarkers();
}

bool SettingsPageController::showLanguageMarkers() const
{
    return m_context && m_context->preferences().showLanguageMarkers();
}

bool SettingsPageController::autoSaveTranscriptions() const
{
    return !m_context || m_context->preferences().autoSaveTranscript();
}

QString SettingsPageController::nameText() const
{
    return orNotSet(signedInUser().name);
}

QString SettingsPageController::emailText() const
{
    return orNotSet(signedInUser().email);
}

void SettingsPageController::_setThemeMode(ThemeMode::Mode mode)
{
    m_selectedThemeMode = mode;
    emit themeChanged();
    ThemeMode::instance()->setMode(mode);
    m_context->preferences().setThemeMode(ThemeMode::toText(mode));
}

void SettingsPageController::setSpeakerMarkers(bool on)
{
    m_context->preferences().setShowSpeakerMarkers(on);
}

void SettingsPageController::setLanguageMarkers(bool on)
{
    m_context->preferences().setShowLanguageMarkers(on);
}

void SettingsPageController::setAutoSave(bool on)
{
    m_context->preferences().setAutoSaveTranscript(on);
}

QUrl SettingsPageController::websitePage(const QString &path) const
{
    return QUrl(m_context->config().websiteUrl.toString(QUrl::StripTrailingSlash) + path);
}

void SettingsPageController::openPrivacyPolicy()
{
    m_context->urlOpener().open(websitePage(QStringLiteral("/Privacy")));
}

void SettingsPageController::openTermsOfService()
{
    m_context->urlOpener().open(websitePage(QStringLiteral("/Terms")));
}

QCoro::Task<> SettingsPageController::_resetAppSettings()
{
    const auto context = m_context;
    QPointer<SettingsPageController> self(this);
    try {
        co_await context->preferences().removeAll();
    } catch (const std::exception &e) {
        // Nothing was reset that the user could rely on: say so rather than claim it.
        context->notifier().snack(QStringLiteral("Could not reset the settings: ") +
                                  QString::fromUtf8(e.what()));
        co_return;
    }
    // The three switches are written back with their defaults, as the dashboard stores them;
    // the theme stays unstored, which means "system".
    context->preferences().setShowSpeakerMarkers(false);
    context->preferences().setShowLanguageMarkers(false);
    context->preferences().setAutoSaveTranscript(true);
    ThemeMode::instance()->setMode(ThemeMode::System);
    if (!self)
        co_return;
    m_selectedThemeMode = ThemeMode::System;
    emit themeChanged();
    context->notifier().snack(QStringLiteral("Settings have been reset to defaults"));
}

QCoro::Task<> SettingsPageController::_requestAccountDeletion()
{
    const auto context = m_context;
    QPointer<SettingsPageController> self(this);
    const QString userId = signedInUser().sub;
    if (userId.isEmpty()) {
        context->notifier().snack(QStringLiteral("Cannot delete account: Missing user ID"));
        co_return;
    }
    QString title;
    QString text;
    try {
        const BackendResponse response = co_await context->api().requestAccountDeletion(userId);
        if (response.isSuccess()) {
            title = QStringLiteral("Request Received");
            text = QStringLiteral("Your account deletion request has been submitted.\n\nWe will "
                                  "process it and you will receive an email within 1–3 business "
                                  "days.");
        } else {
            title = QStringLiteral("Request Failed");
            text = QStringLiteral("The server returned an error: %1\nMessage: %2")
                       .arg(response.status)
                       .arg(response.text());
        }
    } catch (const std::exception &e) {
        title = QStringLiteral("Network Error");
        text = QStringLiteral("Failed to send request: ") + QString::fromUtf8(e.what());
    }
    if (self)
        emit deletionAnswered(title, text);
}
