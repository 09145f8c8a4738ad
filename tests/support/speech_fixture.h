#pragma once

#include "local_server_fixture.h"
#include "speech/speech_server.h"

#include <QWebSocket>

// The local server with its speech WebSocket, in-process on free ports.
class SpeechFixture : public LocalServerFixture
{
public:
    SpeechFixture() : m_speech(server(), server().speechScripts(), 0) {}

    QString speechUrl() const { return m_speech.url(); }

    // Registers a scripted session (see SpeechScripts) through the control API.
    void script(const QJsonObject &description)
    {
        QCOMPARE(send("POST", "/_control/speech-script", QJsonDocument(description).toJson(), "application/json").status, 200);
    }

private:
    localserver::SpeechServer m_speech;
};

// The 16 kHz mono s16le samples of a WAV file of the test data.
inline QByteArray speechSamples(const QString &name)
{
    QFile file(QStringLiteral(VELLORA_SPEECH_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().mid(44);
}

inline QString speechText(const QString &name)
{
    QFile file(QStringLiteral(VELLORA_SPEECH_DATA "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}
