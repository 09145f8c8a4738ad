/*
 * Drives the speech WebSocket as a client would. The constructor opens the socket and waits up to
 * five seconds for it to connect; every text reply is then parsed and appended to messages.
 * configure() sends the JSON configuration, then stream() and end() send audio. closed flips on
 * disconnect and cuts stream() short, while finished() and allTokens() read back what was
 * collected. transcriptionConfig builds the configuration that is sent first.
 */
#pragma once

#include "wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebSocket>

// A client of the speech WebSocket that collects what the server says.
class SpeechClient
{
public:
    explicit SpeechClient(const QString &url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(url));
        // The spy is created after open(). If the socket has already connected by then, the state
        // check skips the wait.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        if (socket.state() != QAbstractSocket::ConnectedState)
            connected.wait(5000);
    }

    void configure(const QJsonObject &config)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(config).toJson()));
    }

    // Sends the samples in 100 ms chunks, `pace` times faster than real time.
    void stream(const QByteArray &pcm, int pace = 1)
    {
        // 3200 bytes are 1600 samples of 16-bit mono, which is 100 ms at 16 kHz.
        constexpr int kChunk = 3200;
        for (qsizetype at = 0; at < pcm.size() && !closed; at += kChunk) {
            socket.sendBinaryMessage(pcm.mid(at, kChunk));
            // Integer division: with pace 4 each wait is 25 ms, and with a pace above 100 it is 0.
            QTest::qWait(100 / pace);
        }
    }
    void end() { socket.sendBinaryMessage(QByteArray()); }

    bool waitClosed(int ms = 30000)
    {
        return waitUntil([this] { return closed; }, ms);
    }

    bool finished() const
    {
        // Only the last message counts, and only when it carries "finished": true.
        return !messages.isEmpty() && messages.last().value("finished").toBool();
    }

    QJsonArray allTokens() const
    {
        QJsonArray tokens;
        for (const QJsonObject &m : messages)
            for (const QJsonValue &t : m.value("tokens").toArray())
                tokens.append(t);
        return tokens;
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
};

// A transcription configuration as the app sends it.
inline QJsonObject transcriptionConfig(const QString &apiKey, bool speakers = true,
                                       bool languages = true)
{
    return {{"api_key", apiKey},
            {"model", "stt-rt-preview"},
            {"audio_format", "s16le"},
            {"num_channels", 1},
            {"sample_rate", 16000},
            {"enable_language_identification", languages},
            {"enable_speaker_diarization", speakers},
            {"language_hints", QJsonArray{"en"}},
            {"context", QJsonObject{{"terms", QJsonArray{"Vellora", "budget"}}}}};
}
