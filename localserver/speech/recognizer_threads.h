#pragma once

#include <QList>
#include <QPointer>
#include <QThread>

namespace localserver {

// The threads the sessions' recognisers run on. A session ends by quitting its thread, which
// then finishes on its own and deletes its worker and itself: ending a session never waits for a
// decoder. Only the server's own end waits, for the threads still running.
class RecognizerThreads
{
public:
    RecognizerThreads() = default;
    RecognizerThreads(const RecognizerThreads &) = delete;
    RecognizerThreads &operator=(const RecognizerThreads &) = delete;
    ~RecognizerThreads();

    // Moves `worker` onto a new thread and starts it; quitting the thread deletes both.
    QThread *start(QObject *worker);

private:
    QList<QPointer<QThread>> m_threads;
};

} // namespace localserver
