#include "speech_session.h"

#include "api_recordings.h"
#include "local_server.h"
#include "text_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace localserver {

namespace {
constexpr int kBytesPerSecond = 32000;
}

SpeechSession::SpeechSession(QWebSocket *socket, LocalServer &backend, SpeechScripts &scripts,
                             QObject *parent)
    : QObject(parent), m_socket(socket), m_backend(backend), m_scripts(scripts)
{
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, &SpeechSession::onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &SpeechSession::onBinary);
    connect(socket, &QWebSocket::disconnected, this, [this] {
        m_state = State::Closed;
        deleteLater();
    });
    m_scriptTimer.setSingleShot(true);
    connect(&m_scriptTimer, &QTimer::timeout, this, &SpeechSession::playNextStep);
}

SpeechSession::~SpeechSession()
{
    m_thread.quit();
    m_thread.wait();
}

void SpeechSession::send(const QJsonObject &message)
{
    if (m_socket && m_state != State::Closed)
        m_socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void SpeechSession::closeSocket()
{
    m_state = State::Closed;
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
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(400, QStringLiteral("The configuration is not a JSON object"));
    // Logged as sent, member order included, but without the key.
    const QString key = doc.object().value("api_key").toString();
    m_backend.logEvent(QStringLiteral("/transcribe-websocket"),
                       key.isEmpty() ? text
                                     : QString(text).replace(key, QStringLiteral("[redacted]")));
    configure(doc.object());
}

void SpeechSession::configure(const QJsonObject &config)
{
    SpeechKey key;
    if (!lookupSpeechKey(m_backend, config.value("api_key").toString(), &key))
        return fail(401, QStringLiteral("Invalid or expired API key"));

    const QString format = config.value("audio_format").toString();
    if (config.value("sample_rate").toInt(16000) != 16000 ||
        config.value("num_channels").toInt(1) != 1 ||
        (format != QLatin1String("s16le") && format != QLatin1String("pcm_s16le")))
        return fail(400, QStringLiteral("Only 16 kHz mono s16le audio is supported"));

    if (config.contains("translation")) {
        const QJsonObject translation = config.value("translation").toObject();
        const QString type = translation.value("type").toString();
        m_translation.enabled = true;
        m_diarization = config.value("enable_speaker_diarization").toBool();
        m_languageIdentification = true;
        if (type == QLatin1String("one_way")) {
            m_translation.target = translation.value("target_language").toString();
        } else if (type == QLatin1String("two_way")) {
            const QString a = translation.value("language_a").toString();
            const QString b = translation.value("language_b").toString();
            if (a != m_translation.source && b != m_translation.source)
                return fail(
                    400,
                    QStringLiteral(
                        "Unsupported language pair %1-%2: only speech in English is recognised")
                        .arg(a, b));
            m_translation.target = a == m_translation.source ? b : a;
        } else {
            return fail(400, QStringLiteral("Unknown translation type"));
        }
        if (m_translation.target == m_translation.source)
            m_translation.target.clear();
        if (!m_translation.target.isEmpty() &&
            !text_tools::translate(QStringLiteral("test"), m_translation.source,
                                   m_translation.target))
            return fail(400, QStringLiteral("Unsupported language pair %1-%2")
                                 .arg(m_translation.source, m_translation.target));
    } else {
        m_diarization = config.value("enable_speaker_diarization").toBool();
        m_languageIdentification = config.value("enable_language_identification").toBool();
    }

    if (auto script = m_scripts.take(config.value("api_key").toString(), key.sub)) {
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
    m_audioBytes += data.size();
    if (m_state == State::Live)
        QMetaObject::invokeMethod(m_worker, "feed", Qt::QueuedConnection, Q_ARG(QByteArray, data));
    if (isPlayingScript() && !m_scriptTimer.isActive())
        playNextStep();
}

void SpeechSession::startRecognition()
{
    m_state = State::Live;
    m_worker = new RecognizerWorker;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RecognizerWorker::recognised, this, &SpeechSession::onRecognised);
    connect(m_worker, &RecognizerWorker::finished, this, &SpeechSession::onRecognitionFinished);
    connect(m_worker, &RecognizerWorker::failed, this,
            [this](const QString &error) { fail(500, error); });
    m_thread.start();
}

QJsonObject SpeechSession::token(const QString &word, qint64 startMs, qint64 endMs,
                                 bool isFinal) const
{
    QJsonObject t{{"text", word},
                  {"start_ms", startMs},
                  {"end_ms", endMs},
                  {"is_final", isFinal},
                  {"confidence", 0.9}};
    if (m_diarization)
        t.insert("speaker", "1");
    if (m_languageIdentification)
        t.insert("language", m_translation.source);
    if (m_translation.enabled)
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
    if (m_translation.enabled && !m_translation.target.isEmpty() && !finalWords.isEmpty()) {
        const auto translated =
            text_tools::translate(finalWords.join(' '), m_translation.source, m_translation.target);
        if (translated && !translated->isEmpty())
            tokens.append(QJsonObject{{"text", QStringLiteral(" ") + *translated},
                                      {"start_ms", finals.first().startMs},
                                      {"end_ms", finals.last().endMs},
                                      {"is_final", true},
                                      {"language", m_translation.target},
                                      {"translation_status", "translation"}});
    }
    // The open utterance's guess has no times yet: it sits at the end of what was heard.
    const qint64 heardMs = m_audioBytes * 1000 / kBytesPerSecond;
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
    return m_state == State::Scripted || (m_scriptWithRecognition && m_state == State::Live);
}

void SpeechSession::playNextStep()
{
    while (isPlayingScript() && !m_script.isEmpty()) {
        const ScriptStep &step = m_script.first();
        if (!m_audioEnded && m_audioBytes < step.afterAudioBytes)
            return; // resumed by the next audio frame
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
    if (m_state == State::Scripted && m_audioEnded) {
        send({{"tokens", QJsonArray()}, {"finished", true}});
        closeSocket();
    }
}

} // namespace localserver
