#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <qcorotask.h>

class QJSEngine;
class QQmlEngine;
class SettingsStore;

// The sign-in as kept in the settings store. The token is a secret: the store keeps it out of
// files in the clear.
struct StoredSignIn
{
    QString accessToken;
    QString sub;
    std::optional<QString> name;
    std::optional<QString> email;
};

// The user's preferences, typed, over the settings store: one property and notify signal per
// key. Every settings key of the App is named here and nowhere else. load() reads them all;
// a setter applies its value at once and stores it in the background.
class VELLORA_APP_EXPORT Preferences : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(bool showSpeakerMarkers READ showSpeakerMarkers WRITE setShowSpeakerMarkers NOTIFY
                   showSpeakerMarkersChanged)
    Q_PROPERTY(bool showLanguageMarkers READ showLanguageMarkers WRITE setShowLanguageMarkers NOTIFY
                   showLanguageMarkersChanged)
    Q_PROPERTY(bool autoSaveTranscript READ autoSaveTranscript WRITE setAutoSaveTranscript NOTIFY
                   autoSaveTranscriptChanged)
    Q_PROPERTY(QStringList selectedLanguageCodes READ selectedLanguageCodes WRITE
                   setSelectedLanguageCodes NOTIFY selectedLanguageCodesChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
public:
    explicit Preferences(SettingsStore &store, QObject *parent = nullptr);

    static Preferences *create(QQmlEngine *engine, QJSEngine *);

    // Reads every preference; a key that is absent or unreadable keeps its default. Runs once:
    // later calls wait for the first to finish.
    QCoro::Task<> load();
    bool isLoaded() const { return m_loaded; }

    // "theme_mode": "light", "dark" or "system"; "" when never chosen.
    QString themeMode() const { return m_themeMode; }
    void setThemeMode(const QString &mode);
    // "show_speaker_markers", "show_language_markers": false unless stored as "true".
    bool showSpeakerMarkers() const { return m_showSpeakerMarkers; }
    void setShowSpeakerMarkers(bool on);
    bool showLanguageMarkers() const { return m_showLanguageMarkers; }
    void setShowLanguageMarkers(bool on);
    // "auto_save_transcript": true unless stored as anything but "true".
    bool autoSaveTranscript() const { return m_autoSaveTranscript; }
    void setAutoSaveTranscript(bool on);
    // "display_font_size": nullopt when absent or not a number (each page has its own default).
    std::optional<double> displayFontSize() const { return m_displayFontSize; }
    // "tw_langA", "tw_langB": the translation page's two language codes; nullopt when absent.
    std::optional<QString> translationLanguageA() const { return m_translationLanguageA; }
    std::optional<QString> translationLanguageB() const { return m_translationLanguageB; }
    // Stores the translation page's choices: side A's language unless it is nullopt, side B's,
    // and the display font size (written with a fraction, "18.0").
    void setTranslationChoices(std::optional<QString> languageA, const QString &languageB,
                               double fontSize);
    // "selected_language_codes": a JSON array of codes, without repeats, in the chosen order.
    QStringList selectedLanguageCodes() const { return m_selectedLanguageCodes; }
    void setSelectedLanguageCodes(const QStringList &codes);

    // "user_context": the vocabulary, read fresh from the store (it is sent with every recording).
    QCoro::Task<std::optional<QString>> readUserContext();
    QCoro::Task<> writeUserContext(QString text);

    // Removes every key of the store (the sign-in included) and returns each preference to its
    // default, unstored. Throws when the store cannot be cleared.
    QCoro::Task<> removeAll();

    // "access_token", "user_sub", "user_name", "user_email".
    QCoro::Task<std::optional<StoredSignIn>> readSignIn();
    QCoro::Task<> writeSignIn(StoredSignIn signIn);
    // Removes each key even when another cannot be removed; failures are logged.
    QCoro::Task<> clearSignIn();

signals:
    void themeModeChanged();
    void showSpeakerMarkersChanged();
    void showLanguageMarkersChanged();
    void autoSaveTranscriptChanged();
    void selectedLanguageCodesChanged();
    void loadedChanged();

private:
    QCoro::Task<> readAll();
    void announceAll();
    void store(const QString &key, const QString &value);

    SettingsStore &m_store;
    bool m_loaded = false;
    bool m_loading = false;
    QString m_themeMode;
    bool m_showSpeakerMarkers = false;
    bool m_showLanguageMarkers = false;
    bool m_autoSaveTranscript = true;
    std::optional<double> m_displayFontSize;
    std::optional<QString> m_translationLanguageA;
    std::optional<QString> m_translationLanguageB;
    QStringList m_selectedLanguageCodes;
};
