/*
 * Wraps a QWebSocket so callers can write frames before the handshake finishes. sendText and
 * sendBinary queue each frame in m_pending, and flush sends the queue in order whenever the socket
 * is connected, including when the connected signal fires. close only records the request, so
 * queued frames still go out before the close handshake; closeNow drops them instead. Once the
 * socket disconnects, or fails while not connected, end sets m_ended and every later frame is
 * dropped.
 */
#include "speech_connection.h"

SpeechConnection::SpeechConnection(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QWebSocket::connected, this, &SpeechConnection::flush);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &SpeechConnection::textFrame);
    // An error while still connected leaves the socket usable, so only a socket that is not
    // connected is ended; failed is emitted in both cases.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (m_socket.state() != QAbstractSocket::ConnectedState)
                    end();
                emit failed(m_socket.errorString());
            });
    connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        // Certificate problems are never ignored; they end the connection.
        emit failed(errors.isEmpty() ? QStringLiteral("TLS error") : errors.first().errorString());
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        end();
        emit closed();
    });
}

void SpeechConnection::open(const QUrl &url)
{
    m_socket.open(url);
}

void SpeechConnection::sendText(const QString &text)
{
    enqueue(text);
}

void SpeechConnection::sendBinary(const QByteArray &data)
{
    enqueue(data);
}

void SpeechConnection::enqueue(std::variant<QString, QByteArray> frame)
{
    // After end nothing is queued, so audio that keeps arriving until Stop does not pile up in
    // memory.
    if (m_ended)
        return;
    m_pending.enqueue(std::move(frame));
    flush();
}

void SpeechConnection::end()
{
    m_ended = true;
    m_pending.clear();
}

qsizetype SpeechConnection::queuedBytes() const
{
    qsizetype bytes = 0;
    for (const auto &frame : m_pending) {
        // Text frames are counted as two-byte UTF-16 units, not their UTF-8 size on the wire:
        // "hello" counts 10 bytes.
        if (const auto *text = std::get_if<QString>(&frame))
            bytes += text->size() * qsizetype(sizeof(QChar));
        else
            bytes += std::get<QByteArray>(frame).size();
    }
    return bytes;
}

void SpeechConnection::close()
{
    m_closeRequested = true;
    flush();
}

void SpeechConnection::closeNow()
{
    m_pending.clear();
    m_closeRequested = true;
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.close();
    else
        m_socket.abort();
}

void SpeechConnection::flush()
{
    // Before the handshake, a requested close on a socket that is already unconnected just
    // discards the queue. A socket still connecting with nothing queued is aborted, since there is
    // nothing to send first. Otherwise frames wait for the connected signal to call flush again.
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        // Nothing can be sent on a connection that is gone; a close then needs no handshake.
        if (m_closeRequested && m_socket.state() == QAbstractSocket::UnconnectedState)
            m_pending.clear();
        else if (m_closeRequested && m_socket.state() != QAbstractSocket::UnconnectedState &&
                 m_pending.isEmpty())
            m_socket.abort();
        return;
    }
    while (!m_pending.isEmpty()) {
        const auto frame = m_pending.dequeue();
        if (const auto *text = std::get_if<QString>(&frame))
            m_socket.sendTextMessage(*text);
        else
            m_socket.sendBinaryMessage(std::get<QByteArray>(frame));
    }
    // The close handshake starts only once the queue is empty, so frames queued before close, such
    // as the end-of-audio frame, still reach the service.
    if (m_closeRequested)
        m_socket.close();
}
