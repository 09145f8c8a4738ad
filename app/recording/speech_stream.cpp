/*
 * Owns the audio recorder and one current SpeechConnection. open creates the connection and queues
 * the configuration as its first frame. It then waits for microphone permission and starts the
 * recorder; only after that are the audio and amplitude signals hooked up. Each chunk is appended
 * to m_pcm and, while a connection is current, sent as a binary frame. stop detaches the signals,
 * queues an empty frame as the end of audio and passes the connection to release, which deletes it
 * later.
 */
#include "speech_stream.h"

#include "app_error.h"
#include "logging.h"
#include "speech_connection.h"

#include <QPointer>
#include <QTimer>

SpeechStream::SpeechStream(std::unique_ptr<AudioRecorder> recorder, QObject *parent)
    : QObject(parent), m_recorder(std::move(recorder))
{
    connect(m_recorder.get(), &AudioRecorder::streamDone, this,
            [] { qCInfo(lcSoniox).noquote() << "🎙️ Mic stream done"; });
    connect(m_recorder.get(), &AudioRecorder::streamError, this, [this](const QString &error) {
        qCWarning(lcSoniox).noquote() << "❌ Mic stream error: " + error;
        // Input errors after stop, when no connection is current, are only logged.
        if (isOpen())
            emit inputLost(error);
    });
}

SpeechStream::~SpeechStream()
{
    m_recorder->stop();
}

QCoro::Task<> SpeechStream::open(QUrl url, QByteArray config)
{
    // The coroutine suspends at the permission check and at the recorder start; self tells whether
    // this object was destroyed meanwhile, and it is checked before members are touched again.
    QPointer<SpeechStream> self(this);
    qCInfo(lcSoniox).noquote() << "🎤 Starting Soniox connection...";
    auto *connection = new SpeechConnection(this);
    m_connection = connection;
    // Handlers first: the socket can report a bad address from within open().
    connect(connection, &SpeechConnection::textFrame, this,
            [this, connection](const QString &frame) {
                // Each handler compares its connection with m_connection, so frames and failures
                // from a connection that stop cleared or a later open replaced are not re-emitted.
                if (connection == m_connection)
                    emit textFrame(frame);
            });
    connect(connection, &SpeechConnection::failed, this,
            [this, connection](const QString &description) {
                qCWarning(lcSoniox).noquote() << "❌ WebSocket error: " + description;
                if (connection == m_connection)
                    emit failed(description);
            });
    connect(connection, &SpeechConnection::closed, this,
            [] { qCInfo(lcSoniox).noquote() << "🔌 WebSocket closed"; });

    connection->open(url);
    qCInfo(lcSoniox).noquote() << "🌐 WebSocket connected";
    // Queued before any audio exists: SpeechConnection sends frames in order, so the configuration
    // precedes the first chunk even if the handshake is slow.
    connection->sendText(QString::fromUtf8(config));

    try {
        if (!co_await m_recorder->hasPermission()) {
            qCWarning(lcSoniox).noquote() << "❌ No microphone permission!";
            throw AppError(QStringLiteral("Microphone permission not granted"));
        }
        if (!self)
            co_return;
        qCInfo(lcSoniox).noquote() << "🎙️ Microphone permission OK";
        co_await m_recorder->start(RecordConfig{});
    } catch (...) {
        // Without audio there is no recording: the connection goes, so the next open can run.
        if (self && m_connection == connection) {
            // Cleanup is skipped when stop or another open has already taken the connection over.
            m_connection = nullptr;
            connection->close();
            connection->deleteLater();
        }
        throw;
    }
    if (!self)
        co_return;
    qCInfo(lcSoniox).noquote() << "🎙️ Audio stream started";
    // Levels are sampled every 100 ms; the mapping below is linear, so -60 dBFS gives 0, -30 gives
    // 0.5, and 0 or above gives 1.
    m_recorder->setAmplitudeInterval(100);
    m_levelSubscription =
        connect(m_recorder.get(), &AudioRecorder::amplitude, this,
                [this](double dbfs) { emit level(std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0)); });
    m_audioSubscription =
        connect(m_recorder.get(), &AudioRecorder::audioChunk, this, &SpeechStream::onAudioChunk);
    qCInfo(lcSoniox).noquote() << "✅ All setup complete";
}

void SpeechStream::onAudioChunk(const QByteArray &chunk)
{
    // Empty chunks are skipped because an empty binary frame is what stop sends to mark the end of
    // audio.
    if (chunk.isEmpty())
        return;
    qCDebug(lcSoniox).noquote() << "🎵 Audio chunk: " + QString::number(chunk.size()) + " bytes";
    // m_pcm keeps the audio of every segment; only clearPcm empties it.
    m_pcm.append(chunk);
    if (m_connection)
        m_connection->sendBinary(chunk);
}

void SpeechStream::stop()
{
    // Returns early when already stopped or when open never kept a connection, so a second call
    // does nothing.
    SpeechConnection *connection = m_connection;
    if (!connection)
        return;
    m_recorder->stop(); // not waited for
    disconnect(m_audioSubscription);
    disconnect(m_levelSubscription);
    // The empty frame marks the end of audio; close queues behind it, so the service receives it
    // before the close handshake.
    connection->sendBinary(QByteArray());
    connection->close();
    // Cleared before release so that isOpen turns false and the handlers set in open ignore any
    // late frames from this connection.
    m_connection = nullptr;
    release(connection);
}

void SpeechStream::release(SpeechConnection *connection)
{
    // Deletion happens on whichever comes first, the closed signal or a five-second timer owned by
    // the connection itself, so a close handshake that never completes still frees the object.
    connect(connection, &SpeechConnection::closed, connection, &QObject::deleteLater);
    QTimer::singleShot(5000, connection, &QObject::deleteLater);
}
