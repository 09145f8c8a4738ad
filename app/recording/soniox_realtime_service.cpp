/*
 * Runs one real-time speech session over a SpeechStream. Frames of text from the stream go through
 * a TranscriptAssembler, which builds the transcript, while a RecordingReporter passes final
 * tokens and the stop's results to the backend. start() reads the vocabulary, resets the
 * recording, fetches a key and opens the stream with a JSON configuration. stop() makes every
 * token final and reports what was left. continueRecording() keeps the assembled text and
 * reconnects with a key derived from the previous one. Transcript and level reach listeners as
 * queued signals.
 */
#include "soniox_realtime_service.h"

#include "app_error.h"
#include "backend_api.h"
#include "logging.h"
#include "ordered_json.h"
#include "preferences.h"
#include "speech_stream.h"
#include "wav_file.h"

#include <QJsonArray>
#include <QPointer>

// m_reporter is built from *m_api, so the dependencies need a non-null api.
SonioxRealtimeService::SonioxRealtimeService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_api(dependencies.api), m_preferences(dependencies.preferences),
      m_speechUrl(std::move(dependencies.speechUrl)),
      m_documentsDir(std::move(dependencies.documentsDir)),
      m_stream(new SpeechStream(std::move(dependencies.recorder), this)), m_reporter(*m_api)
{
    connect(m_stream, &SpeechStream::textFrame, this, &SonioxRealtimeService::_handleSonioxMessage);
    // A stream failure is shown in the transcript itself, as "[Error: ...]".
    connect(m_stream, &SpeechStream::failed, this, [this](const QString &description) {
        publishTranscript(QStringLiteral("[Error: ") + description + QStringLiteral("]"));
    });
    connect(m_stream, &SpeechStream::level, this, &SonioxRealtimeService::publishAmplitude);
    connect(m_stream, &SpeechStream::inputLost, this, &SonioxRealtimeService::inputLost);
}

SonioxRealtimeService::~SonioxRealtimeService() = default;

bool SonioxRealtimeService::isRecording() const
{
    return m_stream->isOpen();
}

const QByteArray &SonioxRealtimeService::pcmBuffer() const
{
    return m_stream->pcm();
}

// Queued, so listeners get the text from the event loop after the current call returns; this is
// why the manager reads the final text directly after a stop.
void SonioxRealtimeService::publishTranscript(const QString &text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { emit transcriptStream(text); }, Qt::QueuedConnection);
}

void SonioxRealtimeService::publishAmplitude(double level)
{
    QMetaObject::invokeMethod(
        this, [this, level] { emit amplitudeStream(level); }, Qt::QueuedConnection);
}

// Splits the stored context on commas and trims each piece: "Qt, QML,, x" gives "Qt", "QML" and
// "x". A failed read is logged and gives an empty list.
QCoro::Task<QStringList> SonioxRealtimeService::readVocabularyTerms()
{
    std::optional<QString> context;
    try {
        context = co_await m_preferences->readUserContext();
    } catch (const std::exception &e) {
        qCWarning(lcSoniox) << "⚠️ Could not read the vocabulary:" << e.what();
    }
    QStringList terms;
    for (const QString &piece : context.value_or(QString()).split(QLatin1Char(','))) {
        const QString term = piece.trimmed();
        if (!term.isEmpty())
            terms << term;
    }
    co_return terms;
}

QCoro::Task<> SonioxRealtimeService::start(QString authID, bool enableLanguageIdentification,
                                           bool enableSpeakerDiarization, QStringList languageHints,
                                           bool isNotSaved)
{
    // Does nothing while the stream is open.
    if (isRecording())
        co_return;
    QPointer<SonioxRealtimeService> self(this);
    const QStringList terms = co_await readVocabularyTerms();
    if (!self)
        co_return;

    // Clears the assembler and the PCM buffer; the reporter keeps the previous key until the new
    // one arrives.
    resetRecording(authID);
    m_allTokens.reset(); // captured again by the next stop or read
    const QString key = co_await m_api->desktopKey(authID, isNotSaved);
    if (!self)
        co_return;
    m_reporter.setRecording(key, authID);
    co_await connectSession(enableLanguageIdentification, enableSpeakerDiarization, languageHints,
                            key, terms);
}

QCoro::Task<> SonioxRealtimeService::connectSession(bool enableLanguageIdentification,
                                                    bool enableSpeakerDiarization,
                                                    QStringList languageHints, QString apiKey,
                                                    QStringList terms)
{
    // Built twice: without the key for the log line and with it for the stream, so the key never
    // reaches the log.
    auto config = [&](bool withKey) {
        OrderedJsonObject object;
        if (withKey)
            object.add(QStringLiteral("api_key"), apiKey);
        // Describes the audio as mono s16le at 16000 Hz, with the language hints and the
        // vocabulary terms, in the insertion order kept by OrderedJsonObject.
        object.add(QStringLiteral("model"), QStringLiteral("stt-rt-preview"))
            .add(QStringLiteral("audio_format"), QStringLiteral("s16le"))
            .add(QStringLiteral("num_channels"), 1)
            .add(QStringLiteral("sample_rate"), 16000)
            .add(QStringLiteral("enable_language_identification"), enableLanguageIdentification)
            .add(QStringLiteral("enable_speaker_diarization"), enableSpeakerDiarization)
            .add(QStringLiteral("language_hints"), QJsonArray::fromStringList(languageHints))
            .add(QStringLiteral("context"),
                 QJsonObject{{"terms", QJsonArray::fromStringList(terms)}});
        return object.toJson();
    };
    qCInfo(lcSoniox).noquote() << "📤 Sending config: " + QString::fromUtf8(config(false));
    const QByteArray withKey = config(true);
    co_await m_stream->open(m_speechUrl, withKey);
}

void SonioxRealtimeService::_handleSonioxMessage(const QString &frame)
{
    // Every final token copy is reported, but the transcript is published only when the text
    // changed.
    const TranscriptAssembler::Update update = m_assembler.apply(frame);
    for (const QByteArray &copy : update.finalTokenCopies)
        m_reporter.reportFinalToken(QString::fromUtf8(copy));
    if (update.changed)
        publishTranscript(m_assembler.text());
}

// Captured on first use and kept until start() or clearSession() replaces it.
QList<TokenItem> SonioxRealtimeService::tokens()
{
    if (!m_allTokens)
        m_allTokens = m_assembler.allTokens();
    return *m_allTokens;
}

QCoro::Task<> SonioxRealtimeService::stop(qint64 durationSeconds)
{
    if (!isRecording())
        co_return;
    m_stream->stop();
    // Captured before makeEverythingFinal(), so the list still holds the tokens as they stood.
    m_allTokens = m_assembler.allTokens();
    bool textChanged = false;
    const QList<TokenItem> nonFinal = m_assembler.makeEverythingFinal(&textChanged);
    if (textChanged)
        publishTranscript(m_assembler.finalText());
    // Neither report is awaited here.
    m_reporter.reportNonFinalTokens(nonFinal);
    if (durationSeconds > 0)
        m_reporter.reportDuration(durationSeconds);
    publishAmplitude(0.0);
}

void SonioxRealtimeService::resetRecording(std::optional<QString> authID)
{
    // Keeps the key and replaces only the user; with no user, isNamed() turns false and
    // continueRecording() throws.
    m_reporter.setRecording(m_reporter.key(), std::move(authID));
    m_assembler.reset();
    m_stream->clearPcm();
}

void SonioxRealtimeService::clearSession()
{
    resetRecording(std::nullopt);
    // An empty list rather than none, so tokens() returns nothing instead of reading the assembler
    // again.
    m_allTokens = QList<TokenItem>();
}

QCoro::Task<std::optional<QString>> SonioxRealtimeService::saveRecordingToWavFile()
{
    return wav::saveRecordingWav(m_stream->pcm(), m_documentsDir);
}

QCoro::Task<> SonioxRealtimeService::uploadWavFile(QString path, qint64 durationSeconds)
{
    return m_reporter.upload(std::move(path), durationSeconds);
}

QCoro::Task<> SonioxRealtimeService::notifyBackendSessionComplete(qint64 durationSeconds)
{
    return m_reporter.reportComplete(durationSeconds);
}

QCoro::Task<> SonioxRealtimeService::continueRecording(bool enableLanguageIdentification,
                                                       bool enableSpeakerDiarization,
                                                       QStringList languageHints)
{
    if (isRecording())
        co_return;
    // The key and user set by start() are required.
    if (!m_reporter.isNamed())
        throw AppError(QStringLiteral("No session to continue. Call start() first."));
    QPointer<SonioxRealtimeService> self(this);
    const QStringList terms = co_await readVocabularyTerms();
    if (!self)
        co_return;
    if (!m_reporter.isNamed()) // cleared while the vocabulary was read
        throw AppError(QStringLiteral("No session to continue. Call start() first."));
    // The assembler is prepared before the new key is requested.
    m_assembler.beginContinuation();
    const QString authID = *m_reporter.authID();
    const QString previousKey = *m_reporter.key();
    // The new key is asked for with the previous one.
    const QString key = co_await m_api->continueKey(authID, previousKey);
    if (!self)
        co_return;
    co_await connectSession(enableLanguageIdentification, enableSpeakerDiarization, languageHints,
                            key, terms);
}
