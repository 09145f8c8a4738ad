#pragma once

#include "recording_journal.h"
#include "transcript_lines_model.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;
class QJSEngine;
class QQmlEngine;
class SonioxRealtimeService;

// The App's one live recording and its state machine: start, stop, save (at once with auto-save,
// else after "Save"), continue, discard, clear. Owns the real-time session, the transcript and
// its lines, the timer and the level, above every page: a page may go at any moment while a
// recording runs or is being saved.
//
// While a save runs nothing new starts; signing out or quitting first finishes what is in flight
// (a running recording is stopped and saved, a stopped one saved) and waits for the save, and for
// its reports to the backend up to kReportWaitMs.
//
// From its start until it is saved or discarded, the recording is also kept in a journal on disk,
// offered back at the next start if the App never got to save it. A microphone lost while
// recording stops the recording, which keeps what was recorded.
class VELLORA_APP_EXPORT RecordingManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY stateChanged)
    Q_PROPERTY(bool canToggle READ canToggle NOTIFY stateChanged)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY stateChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(bool hasTranscript READ hasTranscript NOTIFY transcriptChanged)
    // Whether the transcript area shows the transcript (rather than the hint to start).
    Q_PROPERTY(bool showsTranscript READ showsTranscript NOTIFY actionsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY actionsChanged)
    Q_PROPERTY(bool canDiscard READ canDiscard NOTIFY actionsChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY actionsChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY actionsChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QString levelText READ levelText NOTIFY levelChanged)
    Q_PROPERTY(TranscriptLinesModel *lines READ lines CONSTANT)
public:
    enum State { Idle, Recording, PendingSave };
    Q_ENUM(State)

    static constexpr int kReportWaitMs = 30000;
    // How often the recording in progress reaches its journal on disk.
    static constexpr int kJournalSyncSeconds = 3;
    // The live transcript and level reach the view together, once per tick: one repaint for both.
    static constexpr int kViewTickMs = 100;

    explicit RecordingManager(AppContext &context, QObject *parent = nullptr);
    ~RecordingManager() override;

    static RecordingManager *create(QQmlEngine *engine, QJSEngine *);

    State state() const { return m_state; }
    bool isRecording() const { return m_state == Recording; }
    bool isBusy() const { return m_busy || m_saving; }
    bool isSaving() const { return m_saving; }
    // Whether the main button may start or stop now: never while busy, while a stopped recording
    // waits for Save, Continue or Discard, or while the App finishes its work to leave.
    bool canToggle() const { return !isBusy() && m_state != PendingSave && !m_leaving; }
    QString toggleText() const;
    const QString &transcript() const { return m_transcript; }
    bool hasTranscript() const { return !m_transcript.trimmed().isEmpty(); }
    bool showsTranscript() const { return !m_transcript.isEmpty() || isRecording(); }
    bool canSave() const { return isPending() && hasTranscript(); }
    bool canDiscard() const { return isPending(); }
    bool canContinue() const { return isPending() && !m_leaving; }
    bool canClear() const { return m_state == Idle && !isBusy() && hasTranscript(); }
    int elapsedSeconds() const { return m_elapsed; }
    QString elapsedText() const;
    double level() const { return m_level; }
    // The level as a whole percentage, "0%" to "100%".
    QString levelText() const;
    TranscriptLinesModel *lines() const { return m_lines.get(); }

    QCoro::Task<> toggle();
    QCoro::Task<> start();
    QCoro::Task<> stop();
    QCoro::Task<> save();
    QCoro::Task<> continueRecording();
    void discard();
    void clear();
    // Stops and saves what is recorded, waits for saves and their reports; then the transcript
    // is cleared. Runs before sign-out and before the window closes.
    QCoro::Task<> finishInFlightWork();
    bool hasWorkInFlight() const { return isBusy() || m_state != Idle || m_pendingReports > 0; }

    Q_INVOKABLE void toggleRecording() { toggle(); }
    Q_INVOKABLE void saveRecording() { save(); }
    Q_INVOKABLE void continueStoppedRecording() { continueRecording(); }
    Q_INVOKABLE void discardRecording() { discard(); }
    Q_INVOKABLE void clearTranscript() { clear(); }

    SonioxRealtimeService &service();

signals:
    void stateChanged();
    void transcriptChanged();
    void elapsedChanged();
    void levelChanged();
    // What the buttons may do changed.
    void actionsChanged();
    void reportsChanged();

private:
    // Sets one field of the state machine, telling the state's and the buttons' listeners.
    template <typename T> void changeState(T &field, T value);
    void setState(State state);
    void setBusy(bool busy);
    void setSaving(bool saving);
    void setTranscript(const QString &text);
    void setLevel(double level);
    void setElapsed(int seconds);
    void subscribeToTranscript();
    void subscribeToLevel();
    void unsubscribe();
    void syncJournal();
    void publishToView();
    void onInputLost(const QString &description);
    bool isPending() const { return m_state == PendingSave && !isBusy(); }
    void resetTranscript();
    // Saves the stopped recording; false (with an error toast) when it could not be stored.
    QCoro::Task<bool> saveNow();
    QCoro::Task<> track(QCoro::Task<> report);
    QCoro::Task<> waitWhileBusy();
    QCoro::Task<> waitForReports();

    AppContext &m_context;
    std::unique_ptr<SonioxRealtimeService> m_service;
    std::unique_ptr<TranscriptLinesModel> m_lines;
    State m_state = Idle;
    bool m_busy = false;
    bool m_saving = false;
    bool m_leaving = false; // finishing what is in flight before sign-out or quit
    QString m_transcript;
    int m_elapsed = 0;
    qint64 m_sessionSeconds = 0; // seconds of the recording already reported as segments
    double m_level = 0;
    QTimer m_timer;
    QTimer m_viewTick;
    QString m_pendingTranscript;
    bool m_transcriptPending = false;
    double m_pendingLevel = 0;
    QMetaObject::Connection m_transcriptSubscription;
    QMetaObject::Connection m_levelSubscription;
    int m_pendingReports = 0;   // completion and upload reports of saves, still running
    RecordingJournal m_journal; // the recording kept on disk until it is saved or discarded
};
