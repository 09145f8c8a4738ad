#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>

// Serialises coroutines on the event loop: `auto guard = co_await mutex.lock();` holds the mutex
// until `guard` goes out of scope. Waiters get it in the order they asked, each resumed from the
// event loop rather than inside the previous holder's unlock.
class AsyncMutex
{
public:
    class Guard
    {
    public:
        explicit Guard(AsyncMutex *m) : m_mutex(m) {}
        Guard(Guard &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        Guard &operator=(Guard &&) = delete;
        ~Guard()
        {
            if (m_mutex)
                m_mutex->unlock();
        }

    private:
        AsyncMutex *m_mutex;
    };

    auto lock()
    {
        struct Awaiter
        {
            AsyncMutex *mutex;
            bool await_ready() noexcept
            {
                if (mutex->m_locked)
                    return false;
                mutex->m_locked = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> handle)
            {
                mutex->m_waiters.push_back(handle);
            }
            Guard await_resume() noexcept { return Guard(mutex); }
        };
        return Awaiter{this};
    }

private:
    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        // Ownership passes straight to the next waiter; the mutex stays locked.
        const auto next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
