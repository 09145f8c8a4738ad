/*
 * Backs the dashboard screen: it holds the transcript, the recording state and the display
 * settings, and drives a SonioxRealtimeService through start, stop, continue, save and discard.
 * While a session runs, the service's transcriptStream and amplitudeStream feed _transcript and
 * _level, and each transcriptChanged is forwarded to the TranscriptLinesModel. _recordingState
 * moves from "idle" to "recording". On stop it goes back to "idle" after saving, or to
 * "pendingSave", from which the user continues, saves or discards. Settings are read once in
 * initialize, and each toggle writes its own key back. Most methods use _soniox and m_context,
 * which are set only once initialize has run.
 */
#include "dashboard_controller.h"

#include "app_context.h"
#include "app_error.h"
#include "logging.h"
#include "platform/settings_store.h"
#include "screens/ui/app_toast.h"
#include "services/local_transcription_store.h"
#include "services/ordered_json.h"
#include "services/recording_finalizer.h"
#include "services/soniox_realtime_service.h"
#include "platform/atomic_file.h"
#include "platform/url_opener.h"
#include "screens/dashboard/languages.h"
#include "screens/dashboard/transcript_lines_model.h"
#include "text_helpers.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

DashboardController::DashboardController(QObject *parent)
    : QObject(parent), m_lines(std::make_unique<TranscriptLinesModel>())
{
    // Every emit of transcriptChanged refreshes the line model, so any code that changes
    // _transcript must emit it for the display to follow.
    connect(this, &DashboardController::transcriptChanged, this, [this] { m_lines->setText(_transcript); });
}

DashboardController::DashboardController(std::shared_ptr<AppContext> context, QVariantMap user, QObject *parent)
    : DashboardController(parent)
{
    m_context = std::move(context);
    m_user = std::move(user);
    initialize();
}

DashboardController::~DashboardController()
{
    // Disconnecting first stops the session's signals from reaching this object while it is being
    // destroyed.
    unsubscribeFromSession();
    m_timer.stop();
    if (_soniox) {
        // The session outlives the dashboard only as long as its stop takes.
        auto *session = _soniox.release();
        // The coroutine takes the released session: it awaits dispose and then schedules deletion,
        // and no other member keeps the pointer.
        auto dispose = [](SonioxRealtimeService *s) -> QCoro::Task<> {
            co_await s->dispose();
            s->deleteLater();
        };
        dispose(session);
    }
}

void DashboardController::componentComplete()
{
    m_context = AppContext::of(this);
    // Without an AppContext nothing is initialized, so _soniox, m_store and the timer connection
    // stay unset.
    if (!m_context)
        return;
    initialize();
    if (m_context->previewScreen().startsWith(QLatin1String("dashboard-")))
        showPreview(m_context->previewScreen());
}

void DashboardController::showPreview(const QString &screen)
{
    // Sample state for screenshots; nothing is recorded or sent.
    _speakerMarkers = _languageMarkers = true;
    _selectedLanguageCodes = {QStringLiteral("en"), QStringLiteral("de")};
    _transcript = QStringLiteral("S1 [EN]: Good morning everyone, thanks for joining the weekly planning call.\n\n"
                                 "S2 [EN]: Morning! Before we start, the budget review moved to Thursday.\n\n"
                                 "S3 [DE]: Danke, ich schicke die Zahlen heute Nachmittag.\n\n"
                                 "S1 [EN]: Great, then let's go through the roadmap");
    // "dashboard-recording" and "dashboard-pending" add their state. Any other "dashboard-" name
    // shows the idle sample.
    if (screen == QLatin1String("dashboard-recording")) {
        _isRecording = true;
        _recordingState = QStringLiteral("recording");
        _elapsed = 83;
        _level = 0.55;
    } else if (screen == QLatin1String("dashboard-pending")) {
        _recordingState = QStringLiteral("pendingSave");
    }
    emit changed();
    emit transcriptChanged();
    emit elapsedChanged();
    emit levelChanged();
}

void DashboardController::initialize()
{
    SonioxRealtimeService::Dependencies deps;
    deps.backend = &m_context->backend();
    deps.settings = &m_context->settings();
    deps.recorder = m_context->createRecorder();
    deps.speechUrl = m_context->config().speechUrl;
    deps.documentsDir = m_context->config().documentsDir;
    _soniox = std::make_unique<SonioxRealtimeService>(std::move(deps));
    m_store = std::make_unique<LocalTranscriptionStore>(m_context->config().documentsDir);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++_elapsed;
        emit elapsedChanged();
    });
    // The settings load is started here but not awaited. It runs until its first read suspends and
    // applies the values later.
    _loadSettings();
}

QStringList DashboardController::sidebarItems()
{
    return {QStringLiteral("profile"), QStringLiteral("transcribe"), QStringLiteral("transcripts"),
            QStringLiteral("context"), QStringLiteral("oneway"), QStringLiteral("twoway"), QStringLiteral("settings")};
}

void DashboardController::setUser(const QVariantMap &user)
{
    m_user = user;
    emit userChanged();
}

QString DashboardController::displayName() const
{
    const QVariant name = m_user.value(QStringLiteral("name"));
    // A missing "name" gives an invalid QVariant, which counts as null, so a user without a name
    // also gets the fallback.
    return name.isNull() ? QStringLiteral("Vellora User") : name.toString();
}

QString DashboardController::initials() const
{
    return getInitials(m_user.value(QStringLiteral("name")).toString());
}

void DashboardController::setSelectedItem(const QString &item)
{
    if (!sidebarItems().contains(item) || item == _selectedItem)
        return;
    _selectedItem = item;
    emit changed();
}

QString DashboardController::elapsedText() const
{
    // Minutes are taken modulo 60 and hours are not shown, so 3725 seconds reads "02:05".
    return QStringLiteral("%1:%2")
        .arg((_elapsed / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(_elapsed % 60, 2, 10, QLatin1Char('0'));
}

QCoro::Task<> DashboardController::_loadSettings()
{
    // All five reads finish before anything is applied. self is checked after them because the
    // controller may be destroyed while they are pending.
    QPointer<DashboardController> self(this);
    SettingsStore &settings = m_context->settings();
    try {
        const auto speakers = co_await settings.read(QStringLiteral("show_speaker_markers"));
        const auto languages = co_await settings.read(QStringLiteral("show_language_markers"));
        const auto autoSave = co_await settings.read(QStringLiteral("auto_save_transcript"));
        const auto fontSize = co_await settings.read(QStringLiteral("display_font_size"));
        const auto codes = co_await settings.read(QStringLiteral("selected_language_codes"));
        if (!self)
            co_return;
        if (speakers)
            _speakerMarkers = *speakers == QLatin1String("true");
        if (languages)
            _languageMarkers = *languages == QLatin1String("true");
        if (autoSave)
            _autoSave = *autoSave == QLatin1String("true");
        if (fontSize) {
            bool ok = false;
            const double size = fontSize->toDouble(&ok);
            _fontSize = ok ? size : 16;
        }
        if (codes) {
            // A malformed list stops the load here; what was read before stays applied.
            const QJsonDocument doc = QJsonDocument::fromJson(codes->toUtf8());
            if (doc.isArray()) {
                _selectedLanguageCodes.clear();
                for (const QJsonValue &code : doc.array()) {
                    // Entries that are not strings are kept as the text
                    // OrderedJsonObject::valueToJson gives for them. Duplicates are dropped in
                    // first-seen order, so ["en","de","en"] becomes en, de.
                    const QString text = code.isString() ? code.toString() : QString::fromUtf8(OrderedJsonObject::valueToJson(code));
                    if (!_selectedLanguageCodes.contains(text))
                        _selectedLanguageCodes.append(text);
                }
            }
        }
    } catch (const std::exception &e) {
        // A failed read leaves every setting as it was; changed is still emitted below.
        qCWarning(lcDashboard) << "⚠️ Could not read the settings:" << e.what();
    }
    if (self)
        emit changed();
}

void DashboardController::subscribeToSession()
{
    // Each connect adds a separate connection, so the old one is dropped first; otherwise every
    // publication would be delivered twice.
    unsubscribeFromSession();
    m_transcriptSubscription = connect(_soniox.get(), &SonioxRealtimeService::transcriptStream, this, [this](const QString &text) {
        _transcript = text;
        emit transcriptChanged();
    });
}

void DashboardController::unsubscribeFromSession()
{
    disconnect(m_transcriptSubscription);
    disconnect(m_levelSubscription);
}

void DashboardController::startTimer()
{
    m_timer.start();
    // The level connection is made here rather than in subscribeToSession, but
    // unsubscribeFromSession drops both.
    m_levelSubscription = connect(_soniox.get(), &SonioxRealtimeService::amplitudeStream, this, [this](double level) {
        _level = level;
        emit levelChanged();
    });
}

QCoro::Task<> DashboardController::_toggleLiveTranscription()
{
    if (_isRecording)
        co_await _stopRecording();
    else
        co_await _startRecording();
}

QCoro::Task<> DashboardController::_startRecording()
{
    QPointer<DashboardController> self(this);
    try {
        // The transcript is cleared and the subscription made before start, so the first
        // publications of the new session are caught.
        _isBusy = true;
        _transcript.clear();
        emit changed();
        emit transcriptChanged();
        subscribeToSession();
        _sessionSeconds = 0;
        co_await _soniox->start(m_user.value(QStringLiteral("sub")).toString(), _languageMarkers, _speakerMarkers,
                                _selectedLanguageCodes, !_autoSave);
        if (!self)
            co_return;
        _elapsed = 0;
        emit elapsedChanged();
        startTimer();
        _isRecording = true;
        _recordingState = QStringLiteral("recording");
        _isBusy = false;
        emit changed();
    } catch (const AppError &e) {
        if (!self)
            co_return;
        // On failure _recordingState is left as it was, the transcript stays cleared and a toast
        // shows the error.
        _isBusy = false;
        emit changed();
        AppToast::instance()->show(QStringLiteral("Could not start recording: ") + e.description(), true);
    }
}

QCoro::Task<> DashboardController::_stopRecording()
{
    QPointer<DashboardController> self(this);
    _level = 0;
    _isRecording = false;
    _isBusy = true;
    emit levelChanged();
    emit changed();
    // segment is the time since the last stop. Stopping at 60 s, continuing and stopping at 83 s
    // sends 60 and then 23, while _sessionSeconds ends at 83, the total that is later saved.
    const qint64 segment = _elapsed - _sessionSeconds;
    _sessionSeconds = _elapsed;
    co_await _soniox->stop(segment);
    if (!self)
        co_return;
    unsubscribeFromSession();
    m_timer.stop();
    // The stop's own publication (the text it made final) is still queued: take it now, so the
    // saved transcript has every word.
    _transcript = _soniox->finalText();
    emit transcriptChanged();
    if (_autoSave) {
        co_await _saveAndComplete();
        if (!self)
            co_return;
        _isBusy = false;
        _recordingState = QStringLiteral("idle");
    } else {
        _isBusy = false;
        _recordingState = QStringLiteral("pendingSave");
    }
    emit changed();
}

QCoro::Task<> DashboardController::_saveAndComplete()
{
    QPointer<DashboardController> self(this);
    AppToast::instance()->show(QStringLiteral("Saving transcription..."));
    // The state becomes idle before the save runs, so the screen no longer shows a pending session
    // while finalizeRecording is still working.
    _recordingState = QStringLiteral("idle");
    emit changed();
    co_await _finalizeSessionInBackground();
    if (self)
        AppToast::instance()->show(QStringLiteral("Saved!"));
}

QCoro::Task<> DashboardController::_finalizeSessionInBackground()
{
    // The saved duration is _sessionSeconds, the elapsed time at the last stop, which covers every
    // continued segment.
    co_await finalizeRecording(*_soniox, *m_store, _sessionSeconds, _transcript);
}

QCoro::Task<> DashboardController::_continueRecording()
{
    // Only a stopped, unsaved session can continue. _elapsed is not reset, so the clock carries on
    // from where it stopped.
    if (_recordingState != QLatin1String("pendingSave"))
        co_return;
    QPointer<DashboardController> self(this);
    try {
        subscribeToSession();
        co_await _soniox->continueRecording(_languageMarkers, _speakerMarkers, _selectedLanguageCodes);
        if (!self)
            co_return;
        startTimer();
        _isRecording = true;
        _recordingState = QStringLiteral("recording");
        emit changed();
    } catch (const AppError &) {
        // On failure the state stays pendingSave, so the user can still save or discard.
        if (self)
            AppToast::instance()->show(QStringLiteral("Could not continue recording"), true);
    }
}

void DashboardController::_discardRecording()
{
    // Unlike _clearTranscript, this also returns the state to idle and clears the busy flag.
    _soniox->clearSession();
    _transcript.clear();
    _recordingState = QStringLiteral("idle");
    _sessionSeconds = 0;
    _elapsed = 0;
    _isBusy = false;
    emit transcriptChanged();
    emit elapsedChanged();
    emit changed();
}

void DashboardController::_clearTranscript()
{
    // Ignored while recording; the recording state is left as it is.
    if (_isRecording)
        return;
    _transcript.clear();
    _soniox->clearSession();
    _sessionSeconds = 0;
    _elapsed = 0;
    emit transcriptChanged();
    emit elapsedChanged();
}

QString DashboardController::shareText() const
{
    return _filteredTranscriptForShare(_transcript, _speakerMarkers, _languageMarkers);
}

void DashboardController::changeFontSize(int steps)
{
    // The size changes by 2 points per step and is clamped to 10–32: 30 with two steps up gives
    // 32. It is not written to settings here.
    _fontSize = std::clamp(_fontSize + 2 * steps, 10.0, 32.0);
    emit changed();
}

void DashboardController::_copyToClipboard()
{
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->clipboard()->setText(shareText());
    _copied = true;
    emit copiedChanged();
    // The flag resets after 2 s. The timer is tied to this object, so it does not fire after
    // destruction.
    QTimer::singleShot(2000, this, [this] {
        _copied = false;
        emit copiedChanged();
    });
}

bool DashboardController::canShareNothing(const QString &what)
{
    if (!shareText().trimmed().isEmpty())
        return false;
    AppToast::instance()->show(QStringLiteral("Nothing to ") + what, true);
    return true;
}

void DashboardController::_emailTranscript()
{
    if (canShareNothing(QStringLiteral("email")))
        return;
    // QUrl parses the address in StrictMode, so a malformed encoding gives an invalid QUrl instead
    // of a corrected one.
    m_context->urlOpener().open(QUrl(emailAddressFor(shareText()), QUrl::StrictMode));
}

QString DashboardController::suggestedFileName() const
{
    return QStringLiteral("transcript_%1.txt").arg(QDateTime::currentMSecsSinceEpoch());
}

void DashboardController::_saveTranscriptToFile(const QUrl &file)
{
    const QString path = file.toLocalFile();
    if (path.isEmpty())
        return; // the dialog was cancelled
    QString error;
    // The file is readable by group and others but writable only by its owner. A failure is only
    // logged, with no toast.
    if (writeFileAtomically(path, shareText().toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, &error))
        AppToast::instance()->show(QStringLiteral("Saved to ") + path);
    else
        qCWarning(lcDashboard).noquote() << "Could not save the transcript:" << error;
}

bool DashboardController::previewChooser() const
{
    return m_context && m_context->previewScreen() == QLatin1String("dashboard-languages");
}

QString DashboardController::languageButtonText() const
{
    return _selectedLanguageCodes.isEmpty() ? QStringLiteral("Select language hints (optional)")
                                            : QStringLiteral("Hints: ") + _getFullLanguageNames(_selectedLanguageCodes);
}

void DashboardController::applyLanguageCodes(const QStringList &codes)
{
    // Duplicates are dropped in first-seen order. The list is stored as a compact JSON array, the
    // form _loadSettings reads back.
    _selectedLanguageCodes.clear();
    for (const QString &code : codes)
        if (!_selectedLanguageCodes.contains(code))
            _selectedLanguageCodes.append(code);
    emit changed();
    m_context->settings().write(QStringLiteral("selected_language_codes"),
                                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(_selectedLanguageCodes)).toJson(QJsonDocument::Compact)));
}

bool DashboardController::handleShortcut(int key, int modifiers)
{
    const bool command = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (!command || key != Qt::Key_R)
        return false;
    // The shortcut is reported as handled even when it does nothing, as on another page or while
    // busy.
    if (_selectedItem == QLatin1String("transcribe") && !_isBusy)
        _toggleLiveTranscription();
    return true;
}

void DashboardController::storeFlag(const QString &key, bool value)
{
    // Flags are stored as "true" or "false", the exact strings _loadSettings compares against.
    emit changed();
    m_context->settings().write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void DashboardController::onSpeakerMarkersChanged(bool value)
{
    _speakerMarkers = value;
    storeFlag(QStringLiteral("show_speaker_markers"), value);
}

void DashboardController::onLanguageMarkersChanged(bool value)
{
    _languageMarkers = value;
    storeFlag(QStringLiteral("show_language_markers"), value);
}

void DashboardController::onAutoSaveChanged(bool value)
{
    _autoSave = value;
    storeFlag(QStringLiteral("auto_save_transcript"), value);
}
