/*
 * Declares the QML-facing controller behind the signed-in main window. It holds the page
 * selection, the display and recording settings, and the transcript with its recording state. Most
 * of these properties share the single changed signal, while transcript, timer, level and copy
 * state have their own signals. The Q_INVOKABLE entry points hand work to coroutines such as
 * _startRecording and _saveAndComplete. The controller owns the real-time session, the local store
 * and the lines model, and exposes the session by reference through session().
 */
#pragma once

#include "screens/dashboard/transcript_lines_model.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

// SonioxRealtimeService and LocalTranscriptionStore are held by unique_ptr while only declared
// here, so the destructor has to be defined where they are complete, which is why it is declared
// out of line below.
class AppContext;
class LocalTranscriptionStore;
class SonioxRealtimeService;


// The signed-in main window: the sidebar's page, the stored display and recording settings, and
// the transcribe page's recording flow (start, stop, save, continue, discard) over the one
// real-time session the dashboard owns for its whole life.
class VELLORA_APP_EXPORT DashboardController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    Q_PROPERTY(QString selectedItem READ selectedItem WRITE setSelectedItem NOTIFY changed)
    Q_PROPERTY(bool speakerMarkers READ speakerMarkers NOTIFY changed)
    Q_PROPERTY(bool languageMarkers READ languageMarkers NOTIFY changed)
    Q_PROPERTY(bool autoSave READ autoSave NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
    Q_PROPERTY(QStringList selectedLanguageCodes READ selectedLanguageCodes NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString recordingState READ recordingState NOTIFY changed)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY transcriptChanged)
    Q_PROPERTY(TranscriptLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(QString shareText READ shareText NOTIFY transcriptChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString languageButtonText READ languageButtonText NOTIFY changed)
    // Screenshots of the language chooser open it at once.
    Q_PROPERTY(bool previewChooser READ previewChooser CONSTANT)
public:
    // The default constructor is for QML creation, where no context or user is passed; the second
    // one is for C++ callers that already hold both.
    explicit DashboardController(QObject *parent = nullptr);
    DashboardController(std::shared_ptr<AppContext> context, QVariantMap user, QObject *parent = nullptr);
    ~DashboardController() override;

    // The sidebar's entries, in order.
    static QStringList sidebarItems();

    QVariantMap user() const { return m_user; }
    void setUser(const QVariantMap &user);
    QString displayName() const;
    QString initials() const;
    QString selectedItem() const { return _selectedItem; }
    void setSelectedItem(const QString &item);
    bool speakerMarkers() const { return _speakerMarkers; }
    bool languageMarkers() const { return _languageMarkers; }
    bool autoSave() const { return _autoSave; }
    double fontSize() const { return _fontSize; }
    QStringList selectedLanguageCodes() const { return _selectedLanguageCodes; }
    QString transcript() const { return _transcript; }
    bool isRecording() const { return _isRecording; }
    bool isBusy() const { return _isBusy; }
    QString recordingState() const { return _recordingState; }
    int elapsedSeconds() const { return _elapsed; }
    QString elapsedText() const;
    double level() const { return _level; }
    // Derived from the transcript, so it notifies through transcriptChanged; a transcript of only
    // spaces or newlines cannot be saved.
    bool canSave() const { return !_transcript.trimmed().isEmpty(); }

    void classBegin() override {}
    // The QML engine calls this once every property set in QML has been assigned; classBegin does
    // nothing.
    void componentComplete() override;

    QCoro::Task<> _loadSettings();
    QCoro::Task<> _toggleLiveTranscription();
    QCoro::Task<> _startRecording();
    QCoro::Task<> _stopRecording();
    QCoro::Task<> _saveAndComplete();
    QCoro::Task<> _finalizeSessionInBackground();
    QCoro::Task<> _continueRecording();
    void _discardRecording();

    // Each wrapper starts its coroutine and drops the returned task, so the QML call returns at
    // the first suspension and its result is never awaited.
    Q_INVOKABLE void toggleRecording() { _toggleLiveTranscription(); }
    Q_INVOKABLE void save() { _saveAndComplete(); }
    Q_INVOKABLE void continueRecording() { _continueRecording(); }
    Q_INVOKABLE void discard() { _discardRecording(); }
    Q_INVOKABLE void clearTranscript() { _clearTranscript(); }
    void _clearTranscript();

    // The transcript area, its size and the ways to take the text out.
    TranscriptLinesModel *lines() const { return m_lines.get(); }
    QString shareText() const;
    bool copied() const { return _copied; }
    Q_INVOKABLE void changeFontSize(int steps);
    Q_INVOKABLE void _copyToClipboard();
    Q_INVOKABLE void _emailTranscript();
    // The suggested name for "Save transcript".
    Q_INVOKABLE QString suggestedFileName() const;
    Q_INVOKABLE void _saveTranscriptToFile(const QUrl &file);
    Q_INVOKABLE bool canShareNothing(const QString &what);

    // The settings screen's switches: applied at once, then stored.
    Q_INVOKABLE void onSpeakerMarkersChanged(bool value);
    Q_INVOKABLE void onLanguageMarkersChanged(bool value);
    Q_INVOKABLE void onAutoSaveChanged(bool value);

    // Language hints.
    QString languageButtonText() const;
    bool previewChooser() const;
    Q_INVOKABLE void applyLanguageCodes(const QStringList &codes);
    // Ctrl+R (Super+R): toggles recording on the transcribe page when nothing is in progress.
    Q_INVOKABLE bool handleShortcut(int key, int modifiers);

    // Dereferences _soniox without a check, so it may only be called while the session object
    // exists.
    SonioxRealtimeService &session() { return *_soniox; }

signals:
    void userChanged();
    // One signal covers the page, settings and recording-state properties, so each emit makes QML
    // re-read all of them.
    void changed();
    void transcriptChanged();
    void elapsedChanged();
    void levelChanged();
    void copiedChanged();
    void logoutRequested();

private:
    void initialize();
    void showPreview(const QString &screen);
    void storeFlag(const QString &key, bool value);
    void subscribeToSession();
    void unsubscribeFromSession();
    void startTimer();

    std::shared_ptr<AppContext> m_context;
    std::unique_ptr<SonioxRealtimeService> _soniox;
    std::unique_ptr<LocalTranscriptionStore> m_store;
    QVariantMap m_user;
    // These are the defaults before anything is loaded: the transcribe page, auto-save on, both
    // markers off and a font size of 16.
    QString _selectedItem = QStringLiteral("transcribe");
    bool _speakerMarkers = false;
    bool _languageMarkers = false;
    bool _autoSave = true;
    double _fontSize = 16;
    QStringList _selectedLanguageCodes;
    QString _transcript;
    bool _isRecording = false;
    bool _isBusy = false;
    // The state name QML reads starts as "idle"; isRecording and isBusy are separate flags kept
    // beside it.
    QString _recordingState = QStringLiteral("idle");
    int _elapsed = 0;
    qint64 _sessionSeconds = 0;
    double _level = 0;
    QTimer m_timer;
    // Owned here; the lines property hands QML the raw pointer and is CONSTANT, so the model
    // object must not be replaced once QML holds it.
    std::unique_ptr<TranscriptLinesModel> m_lines;
    bool _copied = false;
    // Kept so the session's transcript and level signals can be disconnected again without
    // touching other connections.
    QMetaObject::Connection m_transcriptSubscription;
    QMetaObject::Connection m_levelSubscription;
};
