#pragma once

#include "embedding_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>

namespace embedding {

// Carries encoded messages between the host and the App by channel name. Every message and every
// reply is delivered later on the event loop, never inside the call that sent it.
class EMBEDDING_EXPORT BinaryMessenger : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const QByteArray &reply)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);

    // Installs (or, with an empty handler, removes) the receiver of a channel.
    void setMessageHandler(const QString &channel, Handler handler);

    // Sends a message; onReply gets the handler's reply, or an empty reply when the channel has
    // no handler. A handler that never answers leaves onReply uncalled.
    void send(const QString &channel, const QByteArray &message, Reply onReply = {});

    // The same as an awaitable.
    auto sendAsync(const QString &channel, const QByteArray &message)
    {
        struct Awaiter
        {
            BinaryMessenger *messenger;
            QString channel;
            QByteArray message;
            QByteArray reply;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                messenger->send(channel, message, [this, handle](const QByteArray &r) {
                    reply = r;
                    handle.resume();
                });
            }
            QByteArray await_resume() { return std::move(reply); }
        };
        return Awaiter{this, channel, message, {}};
    }

private:
    QHash<QString, Handler> m_handlers;
};

} // namespace embedding
