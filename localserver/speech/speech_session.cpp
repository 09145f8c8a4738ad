/*
 * Drives one speech WebSocket through its states. It waits in AwaitingConfig for a valid first
 * text frame, then becomes Live (recognising on a worker thread) or Scripted, or Live with a
 * script played in between. The empty audio frame moves it to Ending, and every path ends in
 * Closed. Results become token messages timed by the words or by the bytes of audio received, and
 * any failure sends an error object and closes.
 */
#include "speech_session.h"

#include "api_recordings.h"
#include "local_server.h"
#include "text_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace localserver {

namespace {
// 16000 samples of 2 bytes per second of mono s16le; for example, 48000 bytes received count as
// 1500 ms heard.
constexpr int kBytesPerSecond = 32000;
}

SpeechSession::SpeechSession(QWebSocket *socket, const SpeechSessionShared &shared, QObject *parent)
    : QObject(parent), m_socket(socket), m_shared(shared)
{
    socket->setParent(this);
    // Until the session is configured only a config-sized frame is accepted; configure() raises
    // the limit to the audio size.
    socket->setMaxAllowedIncomingFrameSize(shared.limits.maxConfigBytes);
    socket->setMaxAllowedIncomingMessageSize(shared.limits.maxConfigBytes);
    connect(socket, &QWebSocket::textMessageReceived, this, &SpeechSession::onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &SpeechSession::onBinary);
    connect(socket, &QWebSocket::disconnected, this, [this] {
        release(); // the user's slot is free at once, not when the session is deleted
        deleteLater();
    });
    m_configDeadline.setSingleShot(true);
    connect(&m_configDeadline, &QTimer::timeout, this, [this] {
        const double seconds = double(m_shared.limits.configDeadline.count()) / 1000;
        fail(408, QStringLiteral("No configuration arrived within %1 seconds").arg(seconds));
    });
    m_configDeadline.start(shared.limits.configDeadline);
    m_scriptTimer.setSingleShot(true);
    connect(&m_scriptTimer, &QTimer::timeout, this, &SpeechSession::playNextStep);
}

SpeechSession::~SpeechSession()
{
    stopRecognition();
}

// Nothing goes out once Closed, so late recogniser results or script steps after release() are
// dropped; fail() therefore sends before it closes.
void SpeechSession::send(const QJsonObject &message)
{
    if (m_socket && m_state != State::Closed)
        m_socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void SpeechSession::release()
{
    m_state = State::Closed;
    m_configDeadline.stop();
    stopRecognition();
    m_userSlot.reset();
}

void SpeechSession::closeSocket()
{
    // release() comes first, so the state is Closed and the slot is free before the socket's own
    // disconnected signal arrives.
    release();
    if (m_socket)
        m_socket->close();
}

void SpeechSession::fail(int code, const QString &message)
{
    send({{"error_code", code}, {"error_message", message}});
    closeSocket();
}

void SpeechSession::onText(const QString &text)
{
    if (m_state != State::AwaitingConfig)
        return; // only the first text frame means anything
    // Stopped for any text frame, valid or not, so a bad config fails with 400 rather than timing
    // out.
    m_configDeadline.stop();
    const QByteArray message = text.toUtf8();
    // Logged as sent, member order included, but without the key.
    if (const auto logged = redactedSessionConfig(message))
        m_shared.backend.logEvent(QStringLiteral("/transcribe-websocket"), *logged);
    configure(message);
}

void SpeechSession::configure(const QByteArray &message)
{
    QString error;
    auto config = parseSessionConfig(message, &error);
    if (!config)
        return fail(400, error);
    SpeechKey key;
    // The key is checked before the language pair, and both before a slot is taken, so a refused
    // session never holds one of the user's slots.
    if (!lookupSpeechKey(m_shared.backend, config->apiKey, &key))
        return fail(401, QStringLiteral("Invalid or expired API key"));
    const SessionConfig::Translation &translation = config->translation;
    // Probes the pair by translating a sample word; if the probe fails, the pair is refused.
    if (!translation.target.isEmpty() &&
        !text_tools::translate(QStringLiteral("test"), translation.source, translation.target))
        return fail(400, QStringLiteral("Unsupported language pair %1-%2")
                             .arg(translation.source, translation.target));
    // Yields nothing once the user already has the per-user number of sessions open; m_userSlot
    // keeps the slot until release() resets it.
    auto slot = m_shared.userSlots.take(key.sub);
    if (!slot)
        return fail(429, QStringLiteral("Too many sessions at once: at most %1 per user")
                             .arg(m_shared.userSlots.perUser()));
    m_userSlot.emplace(std::move(*slot));
    m_config = *std::move(config);

    m_socket->setMaxAllowedIncomingFrameSize(m_shared.limits.maxAudioFrameBytes);
    m_socket->setMaxAllowedIncomingMessageSize(m_shared.limits.maxAudioFrameBytes);
    // A script registered for this key or this user replaces recognition, unless withRecognition
    // asks for both.
    if (auto script = m_shared.scripts.take(m_config.apiKey, key.sub)) {
        m_script = std::move(script->steps);
        m_scriptWithRecognition = script->withRecognition;
        if (m_scriptWithRecognition)
            startRecognition();
        else
            m_state = State::Scripted;
        playNextStep();
        return;
    }
    startRecognition();
}

void SpeechSession::onBinary(const QByteArray &data)
{
    if (m_state == State::AwaitingConfig)
        return fail(400, QStringLiteral("Audio arrived before the configuration"));
    if (m_state == State::Closed || m_state == State::Ending)
        return;
    // An empty frame ends the audio. A live recogniser is told to flush, and its finished signal
    // then closes the session; a scripted session plays its remaining steps without waiting.
    if (data.isEmpty()) {
        m_audioEnded = true;
        if (m_state == State::Live) {
            m_state = State::Ending;
            QMetaObject::invokeMethod(m_worker, &RecognizerWorker::finish, Qt::QueuedConnection);
        } else {
            playNextStep(); // the rest of the script is due now
        }
        return;
    }
    // Counted in every active state, because step thresholds and the heard time are both computed
    // from it.
    m_audioBytes += data.size();
    if (m_state == State::Live)
        QMetaObject::invokeMethod(m_worker, "feed", Qt::QueuedConnection, Q_ARG(QByteArray, data));
    // A step that waits on audio resumes here; while a step's delay is running, the timer resumes
    // it instead.
    if (isPlayingScript() && !m_scriptTimer.isActive())
        playNextStep();
}

// The worker lives on another thread, so its signals arrive queued on this one; failed becomes a
// 500 error to the client.
void SpeechSession::startRecognition()
{
    m_state = State::Live;
    m_worker = new RecognizerWorker;
    connect(m_worker, &RecognizerWorker::recognised, this, &SpeechSession::onRecognised);
    connect(m_worker, &RecognizerWorker::finished, this, &SpeechSession::onRecognitionFinished);
    connect(m_worker, &RecognizerWorker::failed, this,
            [this](const QString &error) { fail(500, error); });
    m_thread = m_shared.threads.start(m_worker);
}

void SpeechSession::stopRecognition()
{
    // The thread drops the audio still queued, frees its decoder and deletes itself.
    if (m_thread)
        m_thread->quit();
    m_thread = nullptr;
    m_worker = nullptr;
}

// Adds speaker, language and translation_status only when the config asked for them; speaker is
// always "1" and language is always the source.
QJsonObject SpeechSession::token(const QString &word, qint64 startMs, qint64 endMs,
                                 bool isFinal) const
{
    QJsonObject t{{"text", word},
                  {"start_ms", startMs},
                  {"end_ms", endMs},
                  {"is_final", isFinal},
                  {"confidence", 0.9}};
    if (m_config.speakerDiarization)
        t.insert("speaker", "1");
    if (m_config.languageIdentification)
        t.insert("language", m_config.translation.source);
    if (m_config.translation.enabled)
        t.insert("translation_status", "original");
    return t;
}

void SpeechSession::onRecognised(const QList<StreamingRecognizer::Word> &finals,
                                 const QStringList &partial, bool)
{
    if (m_state == State::Closed)
        return;
    QJsonArray tokens;
    QStringList finalWords;
    // Words are separated by the leading space of every token but the stream's first.
    for (const auto &word : finals) {
        tokens.append(token(m_firstWordSent ? QStringLiteral(" ") + word.text : word.text,
                            word.startMs, word.endMs, true));
        m_firstWordSent = true;
        m_lastEndMs = std::max(m_lastEndMs, word.endMs);
        finalWords << word.text;
    }
    const SessionConfig::Translation &translation = m_config.translation;
    // The batch's finals are translated together into one extra token. For example, finals at
    // 1000–1400 and 1500–2100 give a translation token at 1000–2100.
    if (translation.enabled && !translation.target.isEmpty() && !finalWords.isEmpty()) {
        const auto translated =
            text_tools::translate(finalWords.join(' '), translation.source, translation.target);
        if (translated && !translated->isEmpty())
            tokens.append(QJsonObject{{"text", QStringLiteral(" ") + *translated},
                                      {"start_ms", finals.first().startMs},
                                      {"end_ms", finals.last().endMs},
                                      {"is_final", true},
                                      {"language", translation.target},
                                      {"translation_status", "translation"}});
    }
    // The open utterance's guess has no times yet: it sits at the end of what was heard.
    const qint64 heardMs = m_audioBytes * 1000 / kBytesPerSecond;
    // A partial starts without a space only when no final word has been sent. Every partial word
    // gets the same time: the later of the last final end and the audio heard.
    bool first = !m_firstWordSent;
    for (const QString &word : partial) {
        tokens.append(token(first ? word : QStringLiteral(" ") + word,
                            std::max(m_lastEndMs, heardMs), std::max(m_lastEndMs, heardMs), false));
        first = false;
    }
    send({{"tokens", tokens},
          {"final_audio_proc_ms", m_lastEndMs},
          {"total_audio_proc_ms", heardMs}});
}

void SpeechSession::onRecognitionFinished()
{
    send({{"tokens", QJsonArray()}, {"finished", true}});
    closeSocket();
}

bool SpeechSession::isPlayingScript() const
{
    // Also true for a withRecognition script while Live; once the end frame moves the session to
    // Ending, no further step plays.
    return m_state == State::Scripted || (m_scriptWithRecognition && m_state == State::Live);
}

void SpeechSession::playNextStep()
{
    while (isPlayingScript() && !m_script.isEmpty()) {
        const ScriptStep &step = m_script.first();
        // A step waits for its audio threshold, but once audio has ended, thresholds and delays no
        // longer hold.
        if (!m_audioEnded && m_audioBytes < step.afterAudioBytes)
            return; // resumed by the next audio frame
        // The timer is started once and the delay zeroed, so the timer's callback sends the step
        // instead of waiting again; delayMs 500 sends it 500 ms after it became due.
        if (step.delayMs > 0 && !m_audioEnded && !m_scriptTimer.isActive()) {
            m_scriptTimer.start(step.delayMs);
            m_script.first().delayMs = 0; // the wait is spent
            return;
        }
        const ScriptStep current = m_script.takeFirst();
        if (!current.message.isEmpty())
            send(current.message);
        if (current.close)
            return closeSocket();
    }
    // A purely scripted session ends itself once its steps are used up and audio has ended; with
    // recognition, the worker's finished signal does this instead.
    if (m_state == State::Scripted && m_audioEnded) {
        send({{"tokens", QJsonArray()}, {"finished", true}});
        closeSocket();
    }
}

} // namespace localserver
