#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QQueue>
#include <QUrl>
#include <QWebSocket>

#include <variant>

// A WebSocket to the speech service that accepts frames at once: frames written before the
// handshake completes are sent, in order, as soon as it does. Once the connection has closed or
// failed, frames are dropped: nothing would ever send them, and audio keeps coming until Stop.
// wss connections verify the server's certificate (Qt's default).
class VELLORA_APP_EXPORT SpeechConnection : public QObject
{
    Q_OBJECT
public:
    explicit SpeechConnection(QObject *parent = nullptr);

    void open(const QUrl &url);
    void sendText(const QString &text);
    void sendBinary(const QByteArray &data);
    void close();
    // Drops the frames not yet sent and ends the connection at once: one still opening never
    // reaches the service.
    void closeNow();

    // Bytes of the frames waiting for the handshake.
    qsizetype queuedBytes() const;

signals:
    void textFrame(const QString &text);
    void failed(const QString &description);
    void closed();

private:
    void enqueue(std::variant<QString, QByteArray> frame);
    void flush();
    void end();

    QWebSocket m_socket;
    QQueue<std::variant<QString, QByteArray>> m_pending;
    bool m_closeRequested = false;
    bool m_ended = false; // closed or failed: it never sends again
};
