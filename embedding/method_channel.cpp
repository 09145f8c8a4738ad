#include "method_channel.h"

namespace embedding {

MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name, QObject *parent)
    : QObject(parent), m_messenger(messenger), m_name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    if (m_handler && m_messenger)
        m_messenger->setMessageHandler(m_name, {});
}

void MethodChannel::setMethodCallHandler(CallHandler handler)
{
    m_handler = std::move(handler);
    if (!m_messenger)
        return;
    if (!m_handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    QPointer<MethodChannel> self(this);
    m_messenger->setMessageHandler(m_name, [self](const QByteArray &message, BinaryMessenger::Reply reply) {
        if (self)
            self->enqueue(message, std::move(reply));
        else
            reply({});
    });
}

void MethodChannel::enqueue(const QByteArray &message, BinaryMessenger::Reply reply)
{
    m_queue.enqueue({message, std::move(reply)});
    if (!m_busy)
        handleNext();
}

void MethodChannel::handleNext()
{
    if (m_queue.isEmpty() || !m_handler) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Pending pending = m_queue.dequeue();

    MethodCall call;
    try {
        call = StandardCodec::decodeMethodCall(pending.message);
    } catch (const CodecError &e) {
        pending.reply(StandardCodec::encodeResult(
            MethodResult::error(QStringLiteral("MALFORMED_CALL"), QString::fromUtf8(e.what()))));
        QMetaObject::invokeMethod(this, &MethodChannel::handleNext, Qt::QueuedConnection);
        return;
    }

    QPointer<MethodChannel> self(this);
    auto answered = std::make_shared<bool>(false);
    m_handler(call, [self, reply = std::move(pending.reply), answered](const MethodResult &result) {
        if (*answered)
            return;
        *answered = true;
        QByteArray bytes;
        try {
            bytes = StandardCodec::encodeResult(result);
        } catch (const CodecError &e) {
            bytes = StandardCodec::encodeResult(
                MethodResult::error(QStringLiteral("UNENCODABLE_REPLY"), QString::fromUtf8(e.what())));
        }
        reply(bytes);
        if (self)
            QMetaObject::invokeMethod(self, &MethodChannel::handleNext, Qt::QueuedConnection);
    });
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    if (!m_messenger)
        co_return MethodResult::error(QStringLiteral("NO_MESSENGER"), QStringLiteral("The messenger is gone"));
    const QByteArray message = StandardCodec::encodeMethodCall({std::move(method), std::move(arguments)});
    const QByteArray reply = co_await m_messenger->sendAsync(m_name, message);
    try {
        co_return StandardCodec::decodeResult(reply);
    } catch (const CodecError &e) {
        co_return MethodResult::error(QStringLiteral("MALFORMED_REPLY"), QString::fromUtf8(e.what()));
    }
}

} // namespace embedding
