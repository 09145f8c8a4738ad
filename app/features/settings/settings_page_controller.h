#pragma once

#include "context_controller.h"
#include "theme_mode.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The Settings page: the theme, the transcript display switches (the App's preferences, which
// store themselves), the account as signed in, the legal pages, and the danger zone's two
// actions. The view asks for confirmation before calling either action.
class VELLORA_APP_EXPORT SettingsPageController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThemeMode::Mode selectedThemeMode READ selectedThemeMode NOTIFY themeChanged)
    Q_PROPERTY(bool showSpeakerMarkers READ showSpeakerMarkers NOTIFY switchesChanged)
    Q_PROPERTY(bool showLanguageMarkers READ showLanguageMarkers NOTIFY switchesChanged)
    Q_PROPERTY(bool autoSaveTranscriptions READ autoSaveTranscriptions NOTIFY switchesChanged)
    Q_PROPERTY(QString nameText READ nameText NOTIFY userChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY userChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString dictationShortcut READ dictationShortcut CONSTANT)
    Q_PROPERTY(QString dictationDescription READ dictationDescription NOTIFY dictationChanged)
    Q_PROPERTY(bool dictationAvailable READ dictationAvailable NOTIFY dictationChanged)
public:
    explicit SettingsPageController(QObject *parent = nullptr);
    explicit SettingsPageController(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    ThemeMode::Mode selectedThemeMode() const { return m_selectedThemeMode; }
    bool showSpeakerMarkers() const;
    bool showLanguageMarkers() const;
    bool autoSaveTranscriptions() const;
    // The account's name and e-mail, "Not set" when the user record has none.
    QString nameText() const;
    QString emailText() const;
    QString versionText() const { return QStringLiteral("1.0.0 (Desktop)"); }
    // The dictation combination, and what it does here or why it does not work.
    QString dictationShortcut() const;
    QString dictationDescription() const;
    bool dictationAvailable() const { return m_context && dictationProblem().isEmpty(); }

    // Applies the theme to the whole App at once and stores it.
    Q_INVOKABLE void _setThemeMode(ThemeMode::Mode mode);
    Q_INVOKABLE void setSpeakerMarkers(bool on);
    Q_INVOKABLE void setLanguageMarkers(bool on);
    Q_INVOKABLE void setAutoSave(bool on);
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTermsOfService();

    // After the user confirmed: every key of the settings store goes, the preferences return to
    // their defaults, and the snack-bar says so.
    Q_INVOKABLE void resetAppSettings() { _resetAppSettings(); }
    QCoro::Task<> _resetAppSettings();
    // After the user confirmed: asks the backend to delete the account; the answer comes as
    // deletionAnswered (or a snack-bar when there is no user to name).
    Q_INVOKABLE void deleteAccount() { _requestAccountDeletion(); }
    QCoro::Task<> _requestAccountDeletion();

signals:
    void themeChanged();
    void switchesChanged();
    void userChanged();
    void dictationChanged();
    // The dialog that reports how a deletion request went.
    void deletionAnswered(const QString &title, const QString &text);

private:
    void attach() override;
    QString dictationProblem() const;
    QUrl websitePage(const QString &path) const;

    ThemeMode::Mode m_selectedThemeMode = ThemeMode::System;
};
