#pragma once

#include "binary_messenger.h"
#include "embedding_export.h"
#include "standard_codec.h"

#include <QObject>
#include <QPointer>
#include <QQueue>

#include <qcorotask.h>

namespace embedding {

// A named channel of method calls over a BinaryMessenger. Incoming calls are handled one at a
// time in arrival order: the next call reaches the handler only after the previous one replied.
class EMBEDDING_EXPORT MethodChannel : public QObject
{
    Q_OBJECT
public:
    using Responder = std::function<void(const MethodResult &result)>;
    using CallHandler = std::function<void(const MethodCall &call, Responder respond)>;

    MethodChannel(BinaryMessenger *messenger, QString name, QObject *parent = nullptr);
    ~MethodChannel() override;

    const QString &name() const { return m_name; }

    // Installs the handler; each call must be answered exactly once through `respond`.
    void setMethodCallHandler(CallHandler handler);

    // Calls a method on the other side. Malformed replies come back as error "MALFORMED_REPLY".
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariant arguments = {});

private:
    struct Pending
    {
        QByteArray message;
        BinaryMessenger::Reply reply;
    };
    void enqueue(const QByteArray &message, BinaryMessenger::Reply reply);
    void handleNext();

    QPointer<BinaryMessenger> m_messenger;
    QString m_name;
    CallHandler m_handler;
    QQueue<Pending> m_queue;
    bool m_busy = false;
};

} // namespace embedding
