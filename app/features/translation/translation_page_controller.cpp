/*
 * Drives the live translation page. attach() creates the speech service and recorder from the
 * context, starts loading preferences and routes the service's signals into the four texts, the
 * bilingual transcript and the detected language. A session runs through _startRecording
 * (permission, key, service, audio subscription, recorder, heartbeat) and _stopRecording
 * (heartbeat off, recorder, service drain, completion report); m_isStarting and m_isStopping keep
 * these from overlapping. Each coroutine holds a QPointer and returns if the page was destroyed
 * during an await. Clear hides final text already received by offsets instead of restarting the
 * service.
 */
#include "translation_page_controller.h"

#include "app_context.h"
#include "audio_recorder.h"
#include "backend_api.h"
#include "local_transcription_store.h"
#include "notifier.h"
#include "preferences.h"
#include "session.h"
#include "soniox_two_way_service.h"
#include "translation_languages.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>

#include <cmath>

using translation::Side;

namespace {
const QString kAutoDetect = QStringLiteral("any");

// True only for catalogue codes other than "any", so chooseLanguage rejects auto-detect and
// unknown codes alike.
bool isSelectable(const QString &code)
{
    const QList<TranslationLanguage> &languages = translation::catalogue();
    return code != kAutoDetect &&
           std::any_of(languages.begin(), languages.end(),
                       [&](const TranslationLanguage &option) { return option.code == code; });
}
} // namespace

TranslationPageController::TranslationPageController(QObject *parent) : ContextController(parent)
{
    // The three sharing helpers' copied flags are all forwarded as one copiedChanged, read through
    // copiedA, copiedB and copiedAll.
    for (TextSharing *sharing : {&m_shareA, &m_shareB, &m_shareAll})
        connect(sharing, &TextSharing::copiedChanged, this,
                &TranslationPageController::copiedChanged);
}

TranslationPageController::TranslationPageController(std::shared_ptr<AppContext> context,
                                                     TranslationMode mode, QObject *parent)
    : TranslationPageController(parent)
{
    setMode(mode);
    attachTo(std::move(context));
}

TranslationPageController::~TranslationPageController()
{
    // Leaving the page ends a running session where it stands, without a completion report; one
    // the user had already stopped is still reported.
    if (m_isStopping)
        m_billing.sendRecordComplete();
    else
        m_billing.forget();
    // Disconnected before the recorder stops, so no further chunks reach the service while the
    // page goes away.
    disconnect(m_audioSubscription);
    if (m_recorder)
        m_recorder->stop();
}

void TranslationPageController::setMode(TranslationMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Changing the mode resets side A, to "any" for one-way and to English for two-way, discarding
    // any earlier choice.
    m_langA = isOneWay() ? kAutoDetect : QStringLiteral("en");
    emit modeChanged();
    emit languagesChanged();
    emit stateChanged();
}

void TranslationPageController::attach()
{
    for (TextSharing *sharing : {&m_shareA, &m_shareB, &m_shareAll})
        sharing->setContext(m_context);
    m_service = std::make_unique<SonioxTwoWayService>(m_context->config().speechUrl);
    m_recorder = m_context->createRecorder();
    // A microphone lost mid-session ends it as a lost connection does, with its own message.
    connect(m_recorder.get(), &AudioRecorder::streamError, this, [this](const QString &error) {
        // Ignored when no session runs or one is already stopping, so no extra toast appears for a
        // session that is already ending.
        if (!m_isRecording || m_isStopping)
            return;
        _showError(error);
        _stopRecording();
    });
    // Not awaited: the page uses its default languages and font size until the preferences arrive.
    _loadPrefs();
    _attachServiceListeners();
}

QCoro::Task<> TranslationPageController::_loadPrefs()
{
    QPointer<TranslationPageController> self(this);
    std::shared_ptr<AppContext> context = m_context;
    co_await context->preferences().load();
    // The page may be destroyed while the preferences load; the QPointer is then null, and only
    // the copied context was used across the await.
    if (!self)
        co_return;
    const Preferences &preferences = context->preferences();
    const double size = preferences.displayFontSize().value_or(kDefaultFontSize);
    // A stored size that is NaN or infinite falls back to 18; any other is clamped to 10–40, the
    // full-screen maximum, so 55 becomes 40.
    m_fontSize = std::isfinite(size) ? std::clamp(size, kMinFontSize, kMaxFullscreenFontSize)
                                     : kDefaultFontSize;
    m_langB = preferences.translationLanguageB().value_or(QStringLiteral("en"));
    // A one-way page ignores a stored side-A language and stays on auto-detect.
    m_langA = isOneWay() ? kAutoDetect
                         : preferences.translationLanguageA().value_or(QStringLiteral("en"));
    emit fontSizeChanged();
    emit languagesChanged();
    emit stateChanged();
}

void TranslationPageController::_savePrefs()
{
    // Auto-detect is stored as no language A, so a two-way page reading it later falls back to
    // English.
    m_context->preferences().setTranslationChoices(
        m_langA != kAutoDetect ? std::optional(m_langA) : std::nullopt, m_langB, m_fontSize);
}

void TranslationPageController::_attachServiceListeners()
{
    SonioxTwoWayService *service = m_service.get();
    // What the service holds from before a Clear stays hidden.
    connect(service, &SonioxTwoWayService::finalA, this, [this](const QString &whole) {
        // The service sends the side's whole final text; the first m_hiddenA characters were
        // cleared, e.g. "Hello there" with 6 hidden shows "there".
        setTexts(whole.mid(m_hiddenA), std::nullopt, std::nullopt, std::nullopt);
        // The transcript is handed the side's visible final text, labelled with the side's current
        // language name.
        m_transcript.addFinal(Side::A, m_finalA, sideLabel(Side::A));
        emit savableChanged();
    });
    connect(service, &SonioxTwoWayService::finalB, this, [this](const QString &whole) {
        setTexts(std::nullopt, std::nullopt, whole.mid(m_hiddenB), std::nullopt);
        m_transcript.addFinal(Side::B, m_finalB, sideLabel(Side::B));
        emit savableChanged();
    });
    connect(service, &SonioxTwoWayService::partialA, this, [this](const QString &text) {
        setTexts(std::nullopt, text, std::nullopt, std::nullopt);
    });
    connect(service, &SonioxTwoWayService::partialB, this, [this](const QString &text) {
        setTexts(std::nullopt, std::nullopt, std::nullopt, text);
    });
    connect(service, &SonioxTwoWayService::detectedLanguage, this, [this](const QString &code) {
        // Only an auto-detect side A shows a detected language; on a two-way page the signal is
        // dropped.
        if (m_langA != kAutoDetect)
            return;
        m_detectedLanguage = code;
        emit languagesChanged();
    });
    connect(service, &SonioxTwoWayService::errors, this, [this](const QString &message) {
        // Recorded so that onConnectionLost does not add a second toast after the service's own
        // message.
        m_errorShown = true;
        _showError(message);
    });
    connect(service, &SonioxTwoWayService::connectionLost, this,
            &TranslationPageController::onConnectionLost);
}

void TranslationPageController::setTexts(std::optional<QString> finalA,
                                         std::optional<QString> partialA,
                                         std::optional<QString> finalB,
                                         std::optional<QString> partialB)
{
    // A side counts as changed when either of its texts is given; this decides only its scroll
    // request, since textsChanged is always emitted.
    const bool sideA = finalA || partialA;
    const bool sideB = finalB || partialB;
    if (finalA)
        m_finalA = *finalA;
    if (partialA)
        m_partialA = *partialA;
    if (finalB)
        m_finalB = *finalB;
    if (partialB)
        m_partialB = *partialB;
    emit textsChanged();
    // Only a changed side that follows its end scrolls; a side the user scrolled away from stays
    // put.
    if (sideA && m_autoScrollA)
        emit scrollToEnd(SideA);
    if (sideB && m_autoScrollB)
        emit scrollToEnd(SideB);
}

void TranslationPageController::setStarting(bool starting)
{
    m_isStarting = starting;
    emit stateChanged();
}

QString TranslationPageController::sourceTitle() const
{
    if (m_langA != kAutoDetect)
        return getLanguageFlag(m_langA) + QLatin1Char(' ') + getLanguageName(m_langA);
    // Before any detection in an auto-detect session, the title is the generic auto-detect label.
    if (!m_detectedLanguage)
        return QStringLiteral("🌐 Auto-detect");
    return getLanguageFlag(*m_detectedLanguage) + QLatin1Char(' ') +
           getLanguageName(*m_detectedLanguage) + QStringLiteral(" (detected)");
}

QString TranslationPageController::targetTitle() const
{
    return getLanguageFlag(m_langB) + QLatin1Char(' ') + getLanguageName(m_langB);
}

QString TranslationPageController::sourceButtonText() const
{
    return m_langA == kAutoDetect
               ? QStringLiteral("🌐 Auto-detect")
               : getLanguageFlag(m_langA) + QLatin1Char(' ') + getLanguageName(m_langA);
}

QString TranslationPageController::detectionBanner() const
{
    if (m_langA != kAutoDetect || !m_detectedLanguage)
        return QString();
    return getLanguageFlag(*m_detectedLanguage) + QLatin1Char(' ') +
           getLanguageName(*m_detectedLanguage) + QStringLiteral(" detected");
}

bool TranslationPageController::canSwap() const
{
    // A one-way page never swaps, since "any" would move to side B; swapping is also locked while
    // a session is starting, running or stopping.
    return isIdle() && m_langA != kAutoDetect && m_langB != kAutoDetect;
}

QString TranslationPageController::sideLabel(Side side) const
{
    if (side == Side::B)
        return getLanguageName(m_langB);
    if (m_langA != kAutoDetect)
        return getLanguageName(m_langA);
    // Side A is labelled "Original" until a language has been detected.
    return m_detectedLanguage ? getLanguageName(*m_detectedLanguage) : QStringLiteral("Original");
}

void TranslationPageController::_showError(const QString &message)
{
    m_context->notifier().toast(message, true);
}

void TranslationPageController::toggle()
{
    if (m_isRecording)
        _stopRecording();
    else
        _startRecording();
}

QCoro::Task<> TranslationPageController::_startRecording()
{
    // A second call while starting, recording or stopping does nothing.
    if (!m_context || m_isRecording || isBusy())
        co_return;
    QPointer<TranslationPageController> self(this);
    std::shared_ptr<AppContext> context = m_context;
    setStarting(true); // from the first step: a second press must not start a second session
    const bool permitted = co_await m_recorder->hasPermission();
    if (!self)
        co_return;
    if (!permitted) {
        setStarting(false);
        _showError(QStringLiteral("Microphone permission required"));
        co_return;
    }
    // The previous session's texts, hidden offsets, transcript and detection are reset, so an old
    // Clear's offsets do not cut into the new service's texts.
    m_hiddenA = m_hiddenB = 0;
    m_partialA.clear();
    m_partialB.clear();
    m_transcript.clear();
    setTexts(QString(), QString(), QString(), QString());
    m_detectedLanguage.reset();
    m_autoScrollA = m_autoScrollB = true;
    m_lostWhileStarting = false;
    m_errorShown = false;
    emit languagesChanged();
    emit autoScrollChanged();
    emit savableChanged();

    const QString sub = signedInUser().sub;
    try {
        // A speech key is fetched for each session; it configures the service and names the
        // session for billing.
        const QString key = co_await context->api().translateKey(sub);
        if (!self)
            co_return;
        m_token = key;
        // This completes before the connection opens, so the recorder may start first; sendAudio
        // drops chunks until the session is connected and configured.
        co_await m_service->start(key, m_langA, m_langB);
        if (!self)
            co_return;
        // Subscribed before the recorder starts, so its first chunk can already reach the service.
        m_audioSubscription = connect(m_recorder.get(), &AudioRecorder::audioChunk, m_service.get(),
                                      &SonioxTwoWayService::sendAudio);
        const RecordConfig config; // no gain control, echo cancellation or noise suppression
        co_await m_recorder->start(config);
        if (!self)
            co_return;
        // The heartbeat begins only once the audio runs; an exception in any earlier step goes to
        // abandonStart instead.
        m_billing.startHeartbeat(&context->api(), key, sub);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Undoes the steps that may have run, roughly in reverse order of setup, and clears
        // m_isStarting so the button works again.
        abandonStart();
        _showError(QStringLiteral("Failed to start: Exception: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    m_sessionStarted = QDateTime::currentDateTime();
    m_sessionClock.start();
    // Set only after the whole start, so toggle and stop do nothing while a start is still under
    // way.
    m_isRecording = true;
    setStarting(false);
    // A connection lost during the start was only noted by onConnectionLost; now that the session
    // counts as recording, it is stopped like any other.
    if (m_lostWhileStarting)
        co_await _stopRecording();
}

void TranslationPageController::abandonStart()
{
    disconnect(m_audioSubscription);
    m_recorder->stop(); // not waited for: nothing depends on it
    m_service->abort();
    m_billing.forget();
    m_token.reset();
    setStarting(false);
}

QCoro::Task<> TranslationPageController::_stopRecording()
{
    // Nothing to stop unless recording, and a stop already under way is not repeated.
    if (!m_isRecording || m_isStopping)
        co_return;
    QPointer<TranslationPageController> self(this);
    m_isStopping = true;
    emit stateChanged();
    // The heartbeat ends first, so no tick is sent while the session winds down.
    m_billing.stopHeartbeat();
    co_await m_recorder->stop();
    if (!self)
        co_return;
    // Disconnected after the recorder has stopped and before the service is told that the audio is
    // over.
    disconnect(m_audioSubscription);
    co_await m_service->stop(); // the last final words arrive meanwhile
    if (!self)
        co_return;
    // Reported only after the last final text has arrived; the report clears the billing key, so a
    // later report from the destructor sends nothing.
    co_await m_billing.sendRecordComplete();
    if (!self)
        co_return;
    m_token.reset();
    // Whole seconds, truncated: 2500 ms becomes 2; this duration goes into a library entry.
    m_sessionSeconds = m_sessionClock.elapsed() / 1000;
    m_isRecording = false;
    // The page is idle again only now, so saving and choosing languages unlock after the
    // completion report.
    m_isStopping = false;
    emit stateChanged();
    emit savableChanged();
}

void TranslationPageController::onConnectionLost()
{
    // The session is over: it stops as if the user had stopped it, so billing ends with it.
    if (!m_errorShown)
        _showError(QStringLiteral("The connection to the translation service was lost."));
    // During a start, _stopRecording would return at once because m_isRecording is still false, so
    // the stop is left to the end of _startRecording.
    if (m_isStarting)
        m_lostWhileStarting = true;
    else
        _stopRecording();
}

bool TranslationPageController::chooseLanguage(int side, const QString &code)
{
    const bool sourceSide = side == SideA;
    // Rejected for unknown codes and auto-detect, while a session is active, and for side A on
    // one-way pages.
    if (!isSelectable(code) || (sourceSide ? !canChooseSource() : !canChooseTarget()))
        return false;
    const QString &other = sourceSide ? m_langB : m_langA;
    // Both sides may not share a language.
    if (code == other) {
        _showError(getLanguageName(code) +
                   QStringLiteral(" is already the other side's language. Choose another one."));
        return false;
    }
    if (sourceSide) {
        m_langA = code;
        // A detection only means something for auto-detect, so choosing a concrete language for
        // side A drops it.
        m_detectedLanguage.reset();
    } else {
        m_langB = code;
    }
    emit languagesChanged();
    emit stateChanged();
    _savePrefs();
    return true;
}

void TranslationPageController::_swapLanguages()
{
    if (!canSwap())
        return;
    std::swap(m_langA, m_langB);
    // The shown texts belonged to the old sides, so a swap clears them.
    _clearText();
    emit languagesChanged();
    _savePrefs();
}

void TranslationPageController::_clearText()
{
    // Instead of restarting the service, the visible final lengths are added to the hidden
    // offsets, which later final texts skip: 40 characters shown and a Clear move m_hiddenA from 0
    // to 40.
    m_hiddenA += m_finalA.size();
    m_hiddenB += m_finalB.size();
    m_transcript.clear();
    setTexts(QString(), QString(), QString(), QString());
    // A running session announces its language once: it stays known until the session ends.
    if (!m_isRecording)
        m_detectedLanguage.reset();
    emit languagesChanged();
    emit savableChanged();
}

void TranslationPageController::changeFontSize(int steps, bool fullscreen)
{
    // Each step is 2 px, e.g. 18 with 3 steps becomes 24; the cap is 40 in full screen, else 32.
    m_fontSize = std::clamp(m_fontSize + 2 * steps, kMinFontSize,
                            fullscreen ? kMaxFullscreenFontSize : kMaxFontSize);
    emit fontSizeChanged();
}

void TranslationPageController::copySide(int side)
{
    if (side == SideA)
        m_shareA.copy(textA());
    else
        m_shareB.copy(textB());
}

void TranslationPageController::copyAll()
{
    m_shareAll.copy(allText());
}

void TranslationPageController::emailSide(int side)
{
    if (side == SideA)
        m_shareA.email(textA());
    else
        m_shareB.email(textB());
}

void TranslationPageController::emailAll()
{
    m_shareAll.email(allText());
}

void TranslationPageController::setFullscreenSide(int side)
{
    // Any other value means no side is full screen.
    m_fullscreenSide = side == SideA || side == SideB ? side : NoSide;
    emit fullscreenChanged();
}

void TranslationPageController::_handleScroll(int side, double distanceToEnd)
{
    bool &follows = side == SideA ? m_autoScrollA : m_autoScrollB;
    // The follow flag changes only when crossing kFollowDistance: 49 px from the end follows, 50
    // does not; further scrolls on the same side of it emit nothing.
    const bool near = distanceToEnd < kFollowDistance;
    if (follows == near)
        return;
    follows = near;
    emit autoScrollChanged();
}

QString TranslationPageController::bilingualTitle() const
{
    return isOneWay() ? QStringLiteral("Translation into ") + getLanguageName(m_langB)
                      : QStringLiteral("Translation ") + getLanguageName(m_langA) +
                            QStringLiteral(" ↔ ") + getLanguageName(m_langB);
}

QString TranslationPageController::bilingualText() const
{
    // Heading, the start time of the last session, a blank line, then the transcript in spoken
    // order.
    return bilingualTitle() + QLatin1Char('\n') +
           m_sessionStarted.toString(QStringLiteral("d MMMM yyyy, HH:mm")) +
           QStringLiteral("\n\n") + m_transcript.text() + QLatin1Char('\n');
}

QCoro::Task<> TranslationPageController::_saveToFile()
{
    // Only when the page is idle and the transcript holds text.
    if (!canSave())
        co_return;
    const QString text = bilingualText();
    co_await m_shareAll.chooseFileAndSave(text);
}

QCoro::Task<> TranslationPageController::_saveToLibrary()
{
    if (!canSave())
        co_return;
    // Held across the awaits, so the store and notifier stay reachable; nothing on the page is
    // used after them.
    std::shared_ptr<AppContext> context = m_context;
    // An identifier of its own: the session's speech key is a secret and names no recording.
    const QString id =
        QStringLiteral("translation-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString text = bilingualText();
    const QString title = bilingualTitle();
    const qint64 seconds = m_sessionSeconds;
    try {
        const QList<TokenItem> noTokens;
        const QString noRecording;
        // The entry holds only the bilingual text and the duration: no tokens and no recording.
        co_await context->localStore().append(seconds, id, noTokens, text, noRecording);
        // Renamed once appended, so the entry is listed under the bilingual title.
        co_await context->localStore().rename(id, title);
    } catch (const std::exception &e) {
        context->notifier().toast(QStringLiteral("Could not save: ") + QString::fromUtf8(e.what()),
                                  true);
        co_return;
    }
    context->notifier().toast(QStringLiteral("Saved to the library"));
}
