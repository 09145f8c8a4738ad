#pragma once

#include <QCoreApplication>
#include <QObject>

#include <coroutine>

// co_await nextSignal(object, &Object::signal): resumes after the signal's next emission, once,
// on a later turn of the event loop (never inside the emitter's call).
//
// Unlike waiting on a queued connection, a signal emitted several times in one step resumes the
// waiter once and leaves nothing behind that points into its finished frame. Wait only on objects
// that outlive the signal you wait for: if the object goes away first, the waiter is never
// resumed (its frame stays suspended). Guard your own state with QPointer after resuming.
template <typename Object, typename Signal> auto nextSignal(Object *object, Signal signal)
{
    struct Awaiter
    {
        Object *object;
        Signal signal;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            QObject::connect(
                object, signal, object,
                [waiting](auto &&...) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [waiting] { waiting.resume(); },
                        Qt::QueuedConnection);
                },
                Qt::SingleShotConnection);
        }
        void await_resume() const noexcept {}
    };
    return Awaiter{object, signal};
}
