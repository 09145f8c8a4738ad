/*
 * Gives each recogniser worker its own new thread that deletes the worker and itself when it
 * finishes; the destructor quits and waits for any threads still alive.
 */
#include "recognizer_threads.h"

namespace localserver {

RecognizerThreads::~RecognizerThreads()
{
    for (const QPointer<QThread> &thread : std::as_const(m_threads)) {
        if (!thread)
            continue;
        thread->quit();
        // Blocks until that thread's event loop has stopped, so the server's end waits on any
        // decode still running.
        thread->wait();
        delete thread.data();
    }
}

QThread *RecognizerThreads::start(QObject *worker)
{
    m_threads.removeAll(nullptr); // those that have deleted themselves
    auto *thread = new QThread;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    m_threads.append(thread);
    return thread;
}

} // namespace localserver
