/*
 * Drives the App's one recording through the Idle, Recording and PendingSave states, with the busy
 * and saving flags marking work under way, and creates the speech service on first use. Transcript
 * text and level from the service are only stored as they arrive; a tick every kViewTickMs passes
 * the latest of each to the view. A one-second timer counts the elapsed time and syncs the journal
 * every kJournalSyncSeconds. start(), stop(), continueRecording() and saveNow() are coroutines
 * that check a QPointer after each await, because the manager may be destroyed while one waits.
 * The journal begins once a recording runs, is synced at stop and goes on a successful save or a
 * discard. finishInFlightWork(), registered as a sign-out step, sets m_leaving and finishes all of
 * this before leaving.
 */
#include "recording_manager.h"

#include "app_context.h"
#include "app_error.h"
#include "logging.h"
#include "next_signal.h"
#include "notifier.h"
#include "preferences.h"
#include "recording_finalizer.h"
#include "session.h"
#include "soniox_realtime_service.h"

#include <QPointer>

// The journal's folder comes from the configured state folder; with none, recoveryDirIn() gives ""
// and no journal is kept.
RecordingManager::RecordingManager(AppContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_lines(std::make_unique<TranscriptLinesModel>()),
      m_journal(RecordingJournal::recoveryDirIn(context.config().stateDir))
{
    m_viewTick.setInterval(kViewTickMs);
    connect(&m_viewTick, &QTimer::timeout, this, &RecordingManager::publishToView);
    m_timer.setInterval(1000);
    // Each tick adds one second; the journal is synced when the count reaches 3, 6, 9 and so on.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        setElapsed(m_elapsed + 1);
        if (m_elapsed % kJournalSyncSeconds == 0)
            syncJournal();
    });
    // Sign-out waits for the coroutine this returns.
    context.session().addSignOutStep([this] { return finishInFlightWork(); });
}

RecordingManager::~RecordingManager() = default;

RecordingManager *RecordingManager::create(QQmlEngine *engine, QJSEngine *)
{
    return AppContext::singleton(engine, &AppContext::recordings);
}

// Built on first use, so the recorder is created only then; inputLost is connected once, together
// with the service.
SonioxRealtimeService &RecordingManager::service()
{
    if (!m_service) {
        SonioxRealtimeService::Dependencies deps;
        deps.api = &m_context.api();
        deps.preferences = &m_context.preferences();
        deps.recorder = m_context.createRecorder();
        deps.speechUrl = m_context.config().speechUrl;
        deps.documentsDir = m_context.config().documentsDir;
        m_service = std::make_unique<SonioxRealtimeService>(std::move(deps));
        connect(m_service.get(), &SonioxRealtimeService::inputLost, this,
                &RecordingManager::onInputLost);
    }
    return *m_service;
}

QString RecordingManager::toggleText() const
{
    // The busy check comes first, so "Processing..." shows even while a recording runs.
    if (isBusy())
        return QStringLiteral("Processing...");
    return isRecording() ? QStringLiteral("Stop Recording") : QStringLiteral("Start Recording");
}

QString RecordingManager::levelText() const
{
    // Out-of-range levels are clamped first: 0.456 gives 45.6, rounded to "46%", and 1.3 gives
    // "100%".
    return QString::number(qRound(std::clamp(m_level, 0.0, 1.0) * 100)) + QLatin1Char('%');
}

// Minutes are taken modulo 60, so hours drop out: 3725 seconds give 62 minutes, shown as "02:05".
QString RecordingManager::elapsedText() const
{
    return QStringLiteral("%1:%2")
        .arg((m_elapsed / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(m_elapsed % 60, 2, 10, QLatin1Char('0'));
}

// Emits nothing when the value is unchanged, so the waits on stateChanged wake only on a real
// change.
template <typename T> void RecordingManager::changeState(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    emit stateChanged();
    emit actionsChanged();
}

void RecordingManager::setState(State state)
{
    changeState(m_state, state);
}

void RecordingManager::setBusy(bool busy)
{
    changeState(m_busy, busy);
}

void RecordingManager::setSaving(bool saving)
{
    changeState(m_saving, saving);
}

// Always emits, even for the same text, and feeds the line model too.
void RecordingManager::setTranscript(const QString &text)
{
    m_transcript = text;
    m_lines->setText(text);
    emit transcriptChanged();
    emit actionsChanged();
}

void RecordingManager::setLevel(double level)
{
    m_level = level;
    emit levelChanged();
}

void RecordingManager::setElapsed(int seconds)
{
    m_elapsed = seconds;
    emit elapsedChanged();
}

// Earlier connections are dropped first, so a repeated call never connects twice. Each text only
// replaces the pending one, so a burst of updates reaches the view once per tick.
void RecordingManager::subscribeToTranscript()
{
    unsubscribe();
    m_transcriptSubscription = connect(&service(), &SonioxRealtimeService::transcriptStream, this,
                                       [this](const QString &text) {
                                           m_pendingTranscript = text;
                                           m_transcriptPending = true;
                                       });
    m_viewTick.start();
}

void RecordingManager::subscribeToLevel()
{
    m_timer.start();
    m_levelSubscription = connect(&service(), &SonioxRealtimeService::amplitudeStream, this,
                                  [this](double level) { m_pendingLevel = level; });
}

// Runs on each view tick: a pending transcript is published once, and the level only when it
// changed.
void RecordingManager::publishToView()
{
    if (m_transcriptPending) {
        m_transcriptPending = false;
        setTranscript(m_pendingTranscript);
    }
    if (m_pendingLevel != m_level)
        setLevel(m_pendingLevel);
}

// A text received but not yet published is dropped.
void RecordingManager::unsubscribe()
{
    disconnect(m_transcriptSubscription);
    disconnect(m_levelSubscription);
    m_viewTick.stop();
    m_transcriptPending = false;
}

// The service hands over the whole buffers; the journal writes only their new tails.
void RecordingManager::syncJournal()
{
    m_journal.sync(service().pcmBuffer(), service().finalTokens(), service().finalText());
}

// Stops only a running recording; the stop coroutine is started here without being awaited.
void RecordingManager::onInputLost(const QString &description)
{
    if (!isRecording())
        return;
    m_context.notifier().toast(
        description + QStringLiteral(" The recording was stopped; what was recorded is kept."),
        true);
    stop();
}

void RecordingManager::resetTranscript()
{
    setTranscript(QString());
    m_sessionSeconds = 0;
    setElapsed(0);
}

QCoro::Task<> RecordingManager::toggle()
{
    if (isRecording())
        co_await stop();
    else
        co_await start();
}

// Starts nothing while busy, pending, leaving or signed out.
QCoro::Task<> RecordingManager::start()
{
    const auto &user = m_context.session().user();
    if (!canToggle() || isRecording() || !user || !m_context.session().isSignedIn())
        co_return;
    QPointer<RecordingManager> self(this);
    // Copied before the first await, since the session's user may change meanwhile.
    const QString sub = user->sub;
    Preferences &preferences = m_context.preferences();
    setBusy(true);
    // The transcript is cleared and subscribed before the service starts, so its first texts are
    // not missed.
    setTranscript(QString());
    subscribeToTranscript();
    m_sessionSeconds = 0;
    try {
        co_await preferences.load();
        co_await service().start(
            sub, preferences.showLanguageMarkers(), preferences.showSpeakerMarkers(),
            preferences.selectedLanguageCodes(), !preferences.autoSaveTranscript());
        if (!self)
            co_return;
        setElapsed(0);
        subscribeToLevel();
        setState(Recording);
        // The journal begins only once the service has started; if the start throws, no journal is
        // made.
        m_journal.begin();
        setBusy(false);
    } catch (const AppError &e) {
        if (!self)
            co_return;
        setBusy(false);
        qCWarning(lcSoniox).noquote() << "❌ Could not start recording:" << e.message();
        m_context.notifier().toast(QStringLiteral("Could not start recording: ") + e.description(),
                                   true);
    }
}

QCoro::Task<> RecordingManager::stop()
{
    if (!isRecording() || m_busy)
        co_return;
    QPointer<RecordingManager> self(this);
    // The pending level is zeroed too, or the next view tick could put back the old level.
    m_pendingLevel = 0;
    setLevel(0);
    setBusy(true);
    setState(Idle);
    // Only the seconds since the last stop are reported: at 95 seconds, after a stop at 60, the
    // segment is 35.
    const qint64 segment = m_elapsed - m_sessionSeconds;
    m_sessionSeconds = m_elapsed;
    co_await service().stop(segment);
    if (!self)
        co_return;
    unsubscribe();
    m_timer.stop();
    // The stop's own publication (the text it made final) is still queued: take it now, so the
    // saved transcript has every word.
    setTranscript(service().finalText());
    // The journal gets the text made final by the stop.
    syncJournal();
    if (m_context.preferences().autoSaveTranscript()) {
        co_await saveNow();
        if (!self)
            co_return;
    } else {
        setState(PendingSave);
    }
    setBusy(false);
}

QCoro::Task<> RecordingManager::save()
{
    if (isPending())
        co_await saveNow();
}

// The state goes to Idle while the save runs; m_saving keeps isBusy() true until it ends.
QCoro::Task<bool> RecordingManager::saveNow()
{
    QPointer<RecordingManager> self(this);
    Notifier &notifier = m_context.notifier();
    notifier.toast(QStringLiteral("Saving transcription..."));
    setState(Idle);
    setSaving(true);
    FinalizedRecording saved = co_await finalizeRecording(service(), m_context.localStore(),
                                                          m_sessionSeconds, m_transcript);
    if (!self)
        co_return false;
    // The save's backend reports are counted, so that leaving can wait for them.
    for (QCoro::Task<> &report : saved.reports)
        track(std::move(report));
    setSaving(false);
    if (!saved.error.isEmpty()) {
        // Nothing is lost: the recording waits for another Save (or Discard).
        setState(PendingSave);
        notifier.toast(QStringLiteral("Could not save the recording: ") + saved.error, true);
        co_return false;
    }
    // The journal is removed only after a successful save; a failed save keeps it.
    m_journal.remove();
    notifier.toast(QStringLiteral("Saved!"));
    co_return true;
}

// m_pendingReports goes up while the report runs; reportsChanged wakes waitForReports() after each
// one ends.
QCoro::Task<> RecordingManager::track(QCoro::Task<> report)
{
    QPointer<RecordingManager> self(this);
    ++m_pendingReports;
    co_await report;
    if (!self)
        co_return;
    --m_pendingReports;
    emit reportsChanged();
}

// Continues the stopped recording; the transcript, the elapsed count and the journal begun by
// start() are all kept.
QCoro::Task<> RecordingManager::continueRecording()
{
    if (!canContinue() || !m_context.session().isSignedIn())
        co_return;
    QPointer<RecordingManager> self(this);
    Preferences &preferences = m_context.preferences();
    const QStringList hints = preferences.selectedLanguageCodes();
    setBusy(true);
    try {
        subscribeToTranscript();
        co_await service().continueRecording(preferences.showLanguageMarkers(),
                                             preferences.showSpeakerMarkers(), hints);
        if (!self)
            co_return;
        subscribeToLevel();
        setState(Recording);
        setBusy(false);
    } catch (const AppError &) {
        if (!self)
            co_return;
        setBusy(false);
        m_context.notifier().toast(QStringLiteral("Could not continue recording"), true);
    }
}

// Clears the service's session and removes the journal.
void RecordingManager::discard()
{
    if (!canDiscard())
        return;
    service().clearSession();
    m_journal.remove();
    resetTranscript();
    setState(Idle);
}

// Only from Idle, with a non-blank transcript; the journal is not touched.
void RecordingManager::clear()
{
    if (!canClear())
        return;
    service().clearSession();
    resetTranscript();
}

// Busy and saving are both set through changeState(), so stateChanged marks every change worth
// checking.
QCoro::Task<> RecordingManager::waitWhileBusy()
{
    QPointer<RecordingManager> self(this);
    while (self && isBusy())
        co_await nextSignal(this, &RecordingManager::stateChanged);
}

// The deadline's timeout emits reportsChanged to wake the loop; after kReportWaitMs (30000 ms) the
// loop ends with reports still running.
QCoro::Task<> RecordingManager::waitForReports()
{
    QPointer<RecordingManager> self(this);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &RecordingManager::reportsChanged);
    deadline.start(kReportWaitMs);
    while (self && m_pendingReports > 0 && deadline.isActive())
        co_await nextSignal(this, &RecordingManager::reportsChanged);
    if (self && m_pendingReports > 0)
        qCWarning(lcSoniox) << "⚠️ Leaving with" << m_pendingReports
                            << "reports to the backend still running";
}

QCoro::Task<> RecordingManager::finishInFlightWork()
{
    QPointer<RecordingManager> self(this);
    if (m_leaving) { // sign-out and close at once: the second waits for the first
        while (self && m_leaving)
            co_await nextSignal(this, &RecordingManager::stateChanged);
        co_return;
    }
    m_leaving = true;
    emit stateChanged(); // nothing new starts from here on
    emit actionsChanged();
    co_await waitWhileBusy(); // a start, stop or continue under way ends first
    // The wait above has ended any stop under way, so this stop begins from a settled state.
    if (self && isRecording()) {
        qCInfo(lcSoniox) << "🛑 Stopping the recording before leaving";
        co_await stop(); // with auto-save off this leaves it pending: saved just below
        if (self)
            co_await waitWhileBusy();
    }
    // Stays true when there is nothing to save, so the transcript is then reset.
    bool saved = true;
    if (self && m_state == PendingSave)
        saved = co_await saveNow();
    if (self)
        co_await waitForReports();
    if (!self)
        co_return;
    // Drops the view updates and stops the timer even when no recording ran.
    unsubscribe();
    m_timer.stop();
    if (saved) // a recording that could not be saved stays, pending, rather than being lost
        resetTranscript();
    m_leaving = false;
    emit stateChanged();
    emit actionsChanged();
}
