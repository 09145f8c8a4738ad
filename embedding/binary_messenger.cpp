#include "binary_messenger.h"

#include <QPointer>

namespace embedding {

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

void BinaryMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message, Reply onReply)
{
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, onReply = std::move(onReply)]() {
            QPointer<BinaryMessenger> self(this);
            // Each reply is delivered once, later, and only while the messenger lives.
            auto deliver = [self, onReply, answered = std::make_shared<bool>(false)](const QByteArray &reply) {
                if (*answered || !self || !onReply)
                    return;
                *answered = true;
                QMetaObject::invokeMethod(self, [onReply, reply] { onReply(reply); }, Qt::QueuedConnection);
            };
            const auto handler = m_handlers.value(channel);
            if (handler)
                handler(message, deliver);
            else
                deliver({});
        },
        Qt::QueuedConnection);
}

} // namespace embedding
