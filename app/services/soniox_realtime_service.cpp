/*
 * Runs one live speech-to-text session at a time. It fetches a temporary key from the backend,
 * opens a speech connection and sends an ordered config frame, then streams microphone PCM while
 * buffering it for a later WAV file. Incoming JSON frames are split into final and non-final
 * tokens: final ones extend the transcript with speaker/language headers and are reported to the
 * backend, and every change is published through queued signals. stop() ends the audio and folds
 * leftover partial text and tokens into the final state; continueRecording() reconnects with a
 * continue key and shifts new token times past the last one. A non-null m_channel marks a live
 * session.
 */
#include "soniox_realtime_service.h"

#include "app_error.h"
#include "logging.h"
#include "platform/settings_store.h"
#include "services/json_spans.h"
#include "services/ordered_json.h"
#include "services/speech_connection.h"
#include "services/wav_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <qcorofuture.h>

namespace {

// Keeps only string values; a null, missing or non-string member gives nullopt.
std::optional<QString> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// JSON numbers arrive as doubles and are truncated; anything else counts as 0 ms.
qint64 integerOr0(const QJsonValue &value)
{
    return value.isDouble() ? qint64(value.toDouble()) : 0;
}

// For example, speaker "2" gives "S2", and a missing or empty speaker gives "S?".
QString speakerLabel(const std::optional<QString> &speaker)
{
    return speaker && !speaker->isEmpty() ? QStringLiteral("S") + *speaker : QStringLiteral("S?");
}

// For example, "en" gives "EN"; with no language the result is empty and the header drops its
// brackets.
QString languageLabel(const std::optional<QString> &language)
{
    return language && !language->isEmpty() ? language->toUpper() : QString();
}

} // namespace

SonioxRealtimeService::SonioxRealtimeService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_backend(dependencies.backend), m_settings(dependencies.settings),
      _recorder(std::move(dependencies.recorder)), m_speechUrl(std::move(dependencies.speechUrl)),
      m_documentsDir(std::move(dependencies.documentsDir))
{
    connect(_recorder.get(), &AudioRecorder::streamDone, this, [] { qCInfo(lcSoniox).noquote() << "🎙️ Mic stream done"; });
    connect(_recorder.get(), &AudioRecorder::streamError, this,
            [](const QString &error) { qCWarning(lcSoniox).noquote() << "❌ Mic stream error: " + error; });
}

// Only the recorder is stopped here; the connection is a child of this object and goes with it.
SonioxRealtimeService::~SonioxRealtimeService()
{
    if (_recorder)
        _recorder->stop();
}

// ----- publishing -------------------------------------------------------------------------

void SonioxRealtimeService::publishTranscript(const QString &text)
{
    if (m_disposed)
        return;
    // Queued, so listeners get the text after the current handler returns, and a call still
    // pending when this object is destroyed is dropped by Qt.
    QMetaObject::invokeMethod(this, [this, text] { emit transcriptStream(text); }, Qt::QueuedConnection);
}

void SonioxRealtimeService::publishAmplitude(double level)
{
    if (m_disposed)
        return;
    QMetaObject::invokeMethod(this, [this, level] { emit amplitudeStream(level); }, Qt::QueuedConnection);
}

// ----- starting and connecting ------------------------------------------------------------

QCoro::Task<QStringList> SonioxRealtimeService::readVocabularyTerms()
{
    std::optional<QString> context;
    try {
        context = co_await m_settings->read(QStringLiteral("user_context"));
    } catch (const std::exception &e) {
        qCWarning(lcSoniox) << "⚠️ Could not read the vocabulary:" << e.what();
    }
    QStringList terms;
    // The vocabulary is split on commas, trimmed and stripped of empty pieces: " alpha, ,beta "
    // gives alpha and beta. A failed read counts as no terms.
    for (const QString &piece : context.value_or(QString()).split(QLatin1Char(','))) {
        const QString term = piece.trimmed();
        if (!term.isEmpty())
            terms << term;
    }
    co_return terms;
}

QCoro::Task<QString> SonioxRealtimeService::requestKey(QString path, FormFields fields, QString missingMessage,
                                                       QString failurePrefix)
{
    // Any status but 200 throws with the backend's text; a 200 whose api_key is missing, not a
    // string or empty throws missingMessage.
    const BackendResponse response = co_await m_backend->postForm(path, fields);
    if (response.status != 200)
        throw AppError(failurePrefix + response.text());
    const QJsonValue key = QJsonDocument::fromJson(response.body).object().value(QLatin1String("api_key"));
    if (!key.isString() || key.toString().isEmpty())
        throw AppError(missingMessage);
    // Registered for redaction before the key can reach any log line.
    DebugLog::redact(key.toString());
    co_return key.toString();
}

QCoro::Task<> SonioxRealtimeService::start(QString authID, bool enableLanguageIdentification,
                                           bool enableSpeakerDiarization, QStringList languageHints, bool isNotSaved)
{
    // A live connection means a session is already running, so a second start does nothing.
    if (m_channel)
        co_return;
    QPointer<SonioxRealtimeService> self(this);
    const QStringList terms = co_await readVocabularyTerms();
    if (!self)
        co_return;

    // Previous text, tokens and audio are cleared before the key is requested, so they are gone
    // even if the request below throws.
    resetRecording(authID);
    allTokens.reset(); // captured again by the next stop or read

    FormFields fields{{QStringLiteral("authID"), authID}};
    if (isNotSaved)
        fields.append({QStringLiteral("isNotSaved"), QStringLiteral("true")});
    const QString key = co_await requestKey(QStringLiteral("/api/auth/desktop-key"), fields,
                                            QStringLiteral("api_key missing in temp-key response"),
                                            QStringLiteral("Failed to get temp key: "));
    if (!self)
        co_return;
    // Stored before connecting; the token reports, the upload and the continue-key request all use
    // this key and return early without it.
    _sessionKey = key;
    co_await connectSession(enableLanguageIdentification, enableSpeakerDiarization, languageHints, key, terms);
}

QCoro::Task<> SonioxRealtimeService::connectSession(bool enableLanguageIdentification, bool enableSpeakerDiarization,
                                                    QStringList languageHints, QString apiKey, QStringList terms)
{
    QPointer<SonioxRealtimeService> self(this);
    qCInfo(lcSoniox).noquote() << "🎤 Starting Soniox connection...";
    // Parented to this object; start, continueRecording and stop all test whether m_channel is
    // set.
    m_channel = new SpeechConnection(this);
    m_channel->open(m_speechUrl);
    qCInfo(lcSoniox).noquote() << "🌐 WebSocket connected";

    auto config = [&](bool withKey) {
        OrderedJsonObject object;
        if (withKey)
            object.add(QStringLiteral("api_key"), apiKey);
        object.add(QStringLiteral("model"), QStringLiteral("stt-rt-preview"))
            .add(QStringLiteral("audio_format"), QStringLiteral("s16le"))
            .add(QStringLiteral("num_channels"), 1)
            .add(QStringLiteral("sample_rate"), 16000)
            .add(QStringLiteral("enable_language_identification"), enableLanguageIdentification)
            .add(QStringLiteral("enable_speaker_diarization"), enableSpeakerDiarization)
            .add(QStringLiteral("language_hints"), QJsonArray::fromStringList(languageHints))
            .add(QStringLiteral("context"), QJsonObject{{"terms", QJsonArray::fromStringList(terms)}});
        return object.toJson();
    };
    // The logged copy is built without the key, so the key never reaches the log; in the sent copy
    // the key is the first member.
    qCInfo(lcSoniox).noquote() << "📤 Sending config: " + QString::fromUtf8(config(false));
    m_channel->sendText(QString::fromUtf8(config(true)));

    SpeechConnection *channel = m_channel;
    // Frames from a connection that has since been stopped or replaced are ignored by comparing it
    // with the current m_channel.
    connect(channel, &SpeechConnection::textFrame, this, [this, channel](const QString &frame) {
        if (channel == m_channel)
            _handleSonioxMessage(frame);
    });
    connect(channel, &SpeechConnection::failed, this, [this](const QString &description) {
        qCWarning(lcSoniox).noquote() << "❌ WebSocket error: " + description;
        // Errors reach the view inside the transcript stream: a failure described as x shows as
        // "[Error: x]".
        publishTranscript(QStringLiteral("[Error: ") + description + QStringLiteral("]"));
    });
    connect(channel, &SpeechConnection::closed, this, [] { qCInfo(lcSoniox).noquote() << "🔌 WebSocket closed"; });

    try {
        if (!co_await _recorder->hasPermission()) {
            qCWarning(lcSoniox).noquote() << "❌ No microphone permission!";
            throw AppError(QStringLiteral("Microphone permission not granted"));
        }
        if (!self)
            co_return;
        qCInfo(lcSoniox).noquote() << "🎙️ Microphone permission OK";
        co_await _recorder->start(RecordConfig{});
    } catch (...) {
        // Without audio there is no recording: the connection goes, so the next start can run.
        if (self && m_channel == channel) {
            m_channel = nullptr;
            channel->close();
            channel->deleteLater();
        }
        throw;
    }
    if (!self)
        co_return;
    qCInfo(lcSoniox).noquote() << "🎙️ Audio stream started";
    _recorder->setAmplitudeInterval(100);
    _amplitudeSubscription = connect(_recorder.get(), &AudioRecorder::amplitude, this, [this](double dbfs) {
        // Maps -60..0 dBFS onto 0..1: -30 dBFS gives 0.5, anything at or below -60 gives 0, and
        // anything above 0 gives 1.
        publishAmplitude(std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0));
    });
    // Both connections are kept so stop can disconnect them; continueRecording runs this function
    // again and makes new ones.
    _audioSubscription = connect(_recorder.get(), &AudioRecorder::audioChunk, this, &SonioxRealtimeService::onAudioChunk);
    qCInfo(lcSoniox).noquote() << "✅ All setup complete";
}

void SonioxRealtimeService::onAudioChunk(const QByteArray &chunk)
{
    // stop sends its own empty binary frame, so empty recorder chunks are never forwarded.
    if (chunk.isEmpty())
        return;
    qCDebug(lcSoniox).noquote() << "🎵 Audio chunk: " + QString::number(chunk.size()) + " bytes";
    // Every chunk is kept for the WAV file, even when no connection is open.
    _pcmBuffer.append(chunk);
    if (m_channel)
        m_channel->sendBinary(chunk);
}

// ----- messages ----------------------------------------------------------------------------

QString SonioxRealtimeService::_maybeInsertHeader(const std::optional<QString> &speaker,
                                                  const std::optional<QString> &language)
{
    // Both last values start as nullopt, so tokens with no speaker and no language add no header
    // at the start.
    if (speaker == _lastSpeaker && language == _lastLanguage)
        return {};
    _lastSpeaker = speaker;
    _lastLanguage = language;
    const QString label = languageLabel(language);
    const QString header = label.isEmpty() ? speakerLabel(speaker) + QStringLiteral(":")
                                           : speakerLabel(speaker) + QStringLiteral(" [") + label + QStringLiteral("]:");
    // For example, speaker "1" with language "en" after earlier text gives a blank line then "S1
    // [EN]: "; the first header of a transcript has no blank line before it.
    return _finalText.isEmpty() ? header + QStringLiteral(" ") : QStringLiteral("\n\n") + header + QStringLiteral(" ");
}

void SonioxRealtimeService::_handleSonioxMessage(const QString &frame)
{
    qCDebug(lcSoniox).noquote() << "📥 Received event: " + frame;
    const QByteArray bytes = frame.toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcSoniox).noquote() << "❌ Not a JSON object:" << error.errorString();
        return;
    }
    const QJsonObject message = doc.object();
    // Frames with a non-null error_code are dropped without publishing anything.
    if (message.contains(QLatin1String("error_code")) && !message.value(QLatin1String("error_code")).isNull())
        return;

    const QJsonArray tokens = message.value(QLatin1String("tokens")).toArray();
    // Non-final tokens from the previous frame are discarded; this frame's tokens rebuild them.
    _partialTokens = {};
    // A finished frame drops the partial text and publishes only the final text.
    if (message.value(QLatin1String("finished")).toBool()) {
        _partialText.clear();
        publishTranscript(_finalText);
        return;
    }

    // The raw token objects, so the copy sent to the backend keeps the service's member order.
    QList<QByteArrayView> rawTokens;
    // These are spans into bytes, matched to tokens by index; if the spans cannot be read, the
    // copy carries only the two times.
    if (const auto tokensSpan = JsonSpans::memberValue(bytes, QStringLiteral("tokens")))
        rawTokens = JsonSpans::arrayElements(*tokensSpan).value_or(QList<QByteArrayView>());

    QString partialBuffer;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QJsonObject token = tokens[i].toObject();
        qCDebug(lcSoniox).noquote() << "   token:" << QString::fromUtf8(QJsonDocument(token).toJson(QJsonDocument::Compact));
        const QString text = token.value(QLatin1String("text")).toString();
        // Times are shifted by the continue offset: with an offset of 12440 and a start_ms of 200,
        // the token starts at 12640.
        const qint64 start = integerOr0(token.value(QLatin1String("start_ms"))) + _timeOffsetMs;
        const qint64 end = integerOr0(token.value(QLatin1String("end_ms"))) + _timeOffsetMs;
        const TokenItem item{text, start, end, optionalText(token.value(QLatin1String("speaker"))),
                             optionalText(token.value(QLatin1String("language")))};

        if (!token.value(QLatin1String("is_final")).toBool()) {
            _partialTokens.append(item);
            partialBuffer += text;
            continue;
        }

        // The copy: every member as sent, times shifted, missing times added at the end.
        OrderedJsonObject copy;
        bool hasStart = false;
        bool hasEnd = false;
        const QByteArrayView raw = i < rawTokens.size() ? rawTokens[i] : QByteArrayView();
        for (const QString &key : JsonSpans::objectKeys(raw).value_or(QStringList())) {
            if (key == QLatin1String("start_ms")) {
                copy.add(key, start);
                hasStart = true;
            } else if (key == QLatin1String("end_ms")) {
                copy.add(key, end);
                hasEnd = true;
            } else {
                copy.addRaw(key, JsonSpans::memberValue(raw, key)->toByteArray());
            }
        }
        if (!hasStart)
            copy.add(QStringLiteral("start_ms"), start);
        if (!hasEnd)
            copy.add(QStringLiteral("end_ms"), end);

        // Non-final tokens seen earlier in this frame are moved to final ahead of this final
        // token, keeping their order.
        _finalTokens.append(_partialTokens);
        _partialTokens.clear();
        _finalTokens.append(item);
        const QString header = _maybeInsertHeader(item.speaker, item.language);
        _finalText += header + text;
        // Not awaited, so the report runs on while the rest of the frame is processed.
        _saveTextChunk(QString::fromUtf8(copy.toJson()));
    }
    _partialText = partialBuffer;
    // Published on every frame: the final text followed by the current non-final text.
    publishTranscript(_finalText + _partialText);
}

QList<TokenItem> SonioxRealtimeService::tokens()
{
    // Computed once and cached: start resets the cache, stop fills it, and clearSession sets it to
    // an empty list so nothing is recomputed.
    if (!allTokens)
        allTokens = _finalTokens + _partialTokens;
    return *allTokens;
}

// ----- stopping ------------------------------------------------------------------------------

void SonioxRealtimeService::moveNonFinalTokensToFinal()
{
    _finalTokens.append(_partialTokens);
    _partialTokens.clear();
}

QCoro::Task<> SonioxRealtimeService::stop(qint64 durationSeconds)
{
    if (!m_channel)
        co_return;
    SpeechConnection *channel = m_channel;
    try {
        // Audio is disconnected before the end frame, so no chunk can follow it on the connection.
        _recorder->stop(); // not waited for
        disconnect(_audioSubscription);
        try {
            channel->sendBinary(QByteArray());
            channel->close();
        } catch (const std::exception &e) {
            qCWarning(lcSoniox) << "WebSocket close error (can be ignored):" << e.what();
        }
        allTokens = _finalTokens + _partialTokens;
        if (!_partialText.isEmpty()) {
            _finalText += _partialText;
            _partialText.clear();
            publishTranscript(_finalText);
        }
        _flushRemainingPartialTokens(); // takes its copy of the tokens before the next line
        moveNonFinalTokensToFinal();
        // dispose passes 0, so no duration is reported from there.
        if (durationSeconds > 0)
            _saveDuration(durationSeconds);
        disconnect(_amplitudeSubscription);
        publishAmplitude(0.0);
    } catch (const std::exception &e) {
        qCWarning(lcSoniox) << "Stop error:" << e.what();
    }
    // Cleared whether or not the steps above threw, so a new start or continue can run.
    m_channel = nullptr;
    // The socket finishes its close handshake on its own, then goes.
    connect(channel, &SpeechConnection::closed, channel, &QObject::deleteLater);
    // Whichever comes first deletes the channel; the single shot is tied to the channel, so it
    // does not fire once the channel is gone.
    QTimer::singleShot(5000, channel, &QObject::deleteLater);
}

void SonioxRealtimeService::resetRecording(std::optional<QString> authID)
{
    // _sessionKey and the cached token snapshot are not touched here.
    _authID = std::move(authID);
    _finalText.clear();
    _partialText.clear();
    _lastSpeaker.reset();
    _lastLanguage.reset();
    _pcmBuffer.clear();
    _finalTokens.clear();
    _partialTokens.clear();
    _timeOffsetMs = 0;
}

void SonioxRealtimeService::clearSession()
{
    // With no authID, the upload and all reports return early until the next start.
    resetRecording(std::nullopt);
    allTokens = QList<TokenItem>();
}

QCoro::Task<> SonioxRealtimeService::dispose()
{
    // stop runs first, so whatever it publishes still goes out before publishing is switched off.
    co_await stop(0);
    m_disposed = true;
}

// ----- WAV files ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SonioxRealtimeService::saveRecordingToWavFile()
{
    // When no audio was recorded, the result is no file rather than an error.
    if (_pcmBuffer.isEmpty())
        co_return std::nullopt;
    if (!QDir().mkpath(m_documentsDir))
        throw AppError(QStringLiteral("The documents folder %1 is not available").arg(m_documentsDir));
    wav::WavSaveParams params;
    params.pcm = QByteArray(_pcmBuffer.constData(), _pcmBuffer.size()); // the worker's own copy
    // The file is named live_ followed by the current milliseconds since the epoch.
    params.path = m_documentsDir + QStringLiteral("/live_") + QString::number(QDateTime::currentMSecsSinceEpoch())
                  + QStringLiteral(".wav");

    struct Outcome
    {
        std::optional<QString> path;
        QString error;
    };
    // The future is held in a local: GCC 12 mishandles temporaries that live across a co_await.
    QFuture<Outcome> written = QtConcurrent::run([params = std::move(params)]() -> Outcome {
        // An AppError thrown on the worker thread comes back as a message and is thrown again on
        // this coroutine's side.
        try {
            return {wav::_savePcmAsWavFileIsolate(params), {}};
        } catch (const AppError &e) {
            return {std::nullopt, e.message()};
        }
    });
    const Outcome outcome = co_await written;
    if (!outcome.error.isEmpty())
        throw AppError(outcome.error);
    // A missing path with no error is logged as too little PCM and returned as nullopt.
    if (outcome.path)
        qCInfo(lcSoniox).noquote() << "WAV saved: " + *outcome.path;
    else
        qCWarning(lcSoniox).noquote() << "ERROR: pcm too small → audio file invalid";
    co_return outcome.path;
}

QCoro::Task<> SonioxRealtimeService::uploadWavFile(QString path, qint64 durationSeconds)
{
    // Without a session from start(), the upload is skipped silently.
    if (!_sessionKey || !_authID)
        co_return;
    // Built before the await: GCC 12 mishandles braced lists inside co_await expressions.
    const FormFields fields{{QStringLiteral("authID"), *_authID},
                            {QStringLiteral("token"), *_sessionKey},
                            {QStringLiteral("duration"), QString::number(durationSeconds)}};
    // The file name is the text after the last '/': "/docs/live_5.wav" gives "live_5.wav", and a
    // path with no '/' is used whole.
    const MultipartFile file{QStringLiteral("file"), path, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1),
                             QStringLiteral("application/octet-stream")};
    const BackendResponse response = co_await m_backend->postMultipart(QStringLiteral("/api/audio/upload"), fields, file);
    if (response.status != 200)
        throw AppError(QStringLiteral("Upload failed: ") + response.text());
}

// ----- reports to the backend ----------------------------------------------------------------

QCoro::Task<> SonioxRealtimeService::_saveTextChunk(QString tokenJson)
{
    if (!_sessionKey || !_authID)
        co_return;
    // The text is read back from the token JSON, and whitespace-only tokens are not reported.
    const QString text = QJsonDocument::fromJson(tokenJson.toUtf8()).object().value(QLatin1String("text")).toString();
    if (text.trimmed().isEmpty())
        co_return;
    qCDebug(lcSoniox).noquote() << "Sending token: " + text;
    const FormFields fields{{QStringLiteral("token"), *_sessionKey},
                            {QStringLiteral("tokenText"), tokenJson},
                            {QStringLiteral("authID"), *_authID}};
    try {
        co_await m_backend->postForm(QStringLiteral("/api/audio/token"), fields);
    } catch (const std::exception &) {
        // Reports are fire-and-forget: a lost one is not retried.
    }
}

QCoro::Task<> SonioxRealtimeService::_flushRemainingPartialTokens()
{
    if (_partialTokens.isEmpty() || !_sessionKey || !_authID)
        co_return;
    FormFields fields;
    for (qsizetype i = 0; i < _partialTokens.size(); ++i) {
        // These are indexed form fields, three per token: two tokens give tokens[0].token,
        // tokens[0].tokenText and tokens[0].authID, then the same for tokens[1].
        const QString prefix = QStringLiteral("tokens[%1].").arg(i);
        fields.append({prefix + QStringLiteral("token"), *_sessionKey});
        fields.append({prefix + QStringLiteral("tokenText"), QString::fromUtf8(_partialTokens[i].toJsonText())});
        fields.append({prefix + QStringLiteral("authID"), *_authID});
    }
    qCInfo(lcSoniox).noquote() << "Sending " + QString::number(_partialTokens.size()) + " remaining tokens";
    try {
        co_await m_backend->postForm(QStringLiteral("/api/audio/TokenList"), fields);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> SonioxRealtimeService::_saveDuration(qint64 seconds)
{
    if (seconds == 0 || !_sessionKey || !_authID)
        co_return;
    const OrderedJsonObject body{{"token", *_sessionKey}, {"authID", *_authID}, {"durationSeconds", seconds}};
    try {
        co_await m_backend->postJson(QStringLiteral("/api/audio/saveDuration"), body);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> SonioxRealtimeService::notifyBackendSessionComplete(qint64 durationSeconds)
{
    // Unlike _saveDuration, this sends a duration of 0 as well.
    if (!_sessionKey || !_authID)
        co_return;
    const OrderedJsonObject body{{"token", *_sessionKey}, {"authID", *_authID}, {"durationSeconds", durationSeconds}};
    try {
        co_await m_backend->postJson(QStringLiteral("/api/audio/complete"), body);
    } catch (const std::exception &) {
    }
}

QCoro::Task<QString> SonioxRealtimeService::_getContinueKey(QString authID, QString previousKey)
{
    // Sends the current key as previousKey; errors are raised the same way as for the start key.
    return requestKey(QStringLiteral("/api/auth/continue-key"),
                      {{QStringLiteral("authID"), authID}, {QStringLiteral("previousKey"), previousKey}},
                      QStringLiteral("api_key missing in continue-key response"),
                      QStringLiteral("Failed to get continue key: "));
}

QCoro::Task<> SonioxRealtimeService::continueRecording(bool enableLanguageIdentification, bool enableSpeakerDiarization,
                                                       QStringList languageHints)
{
    if (m_channel)
        co_return;
    // Continuing needs the key and authID left by start(); clearSession removes the authID.
    if (!_sessionKey || !_authID)
        throw AppError(QStringLiteral("No session to continue. Call start() first."));
    QPointer<SonioxRealtimeService> self(this);
    const QStringList terms = co_await readVocabularyTerms();
    if (!self)
        co_return;
    // Leftover partial text and tokens become final, so nothing from the stopped part is lost.
    if (!_partialText.isEmpty()) {
        _finalText += _partialText;
        _partialText.clear();
    }
    moveNonFinalTokensToFinal();
    if (!_finalTokens.isEmpty()) {
        qint64 lastEnd = 0;
        for (const TokenItem &token : std::as_const(_finalTokens))
            lastEnd = std::max(lastEnd, token.endMs);
        // The new connection's times start 100 ms after the latest end seen: a last end of 12340
        // gives an offset of 12440. With no final tokens, the offset stays as it was.
        _timeOffsetMs = lastEnd + 100;
    }
    const QString key = co_await _getContinueKey(*_authID, *_sessionKey);
    if (!self)
        co_return;
    // The continue key is used only for this connection. _sessionKey keeps the key from start(),
    // which the reports and the next continue request go on sending, while the text, headers and
    // PCM buffer carry on.
    co_await connectSession(enableLanguageIdentification, enableSpeakerDiarization, languageHints, key, terms);
}
