#include "x11_typist.h"

#include "logging.h"
#include "next_signal.h"
#include "x11_typing_keyboard.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Types the queued texts one after another on a thread of its own, which owns the X connection.
class X11Typist::Worker : public QObject
{
    Q_OBJECT
public:
    Worker() : m_thread([this] { run(); }) {}
    ~Worker() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
        // Texts never typed: their waiters resume, to find the typist gone.
        emit typed();
    }

    // Queues `text`; returns the ticket hasTyped() takes.
    quint64 enqueue(QString text)
    {
        quint64 ticket = 0;
        {
            const std::lock_guard lock(m_mutex);
            ticket = ++m_queued;
            m_queue.emplace_back(ticket, std::move(text));
        }
        m_wake.notify_one();
        return ticket;
    }

    bool hasTyped(quint64 ticket) const
    {
        const std::lock_guard lock(m_mutex);
        return m_typed >= ticket;
    }

signals:
    // A text has been typed (on the thread the worker was made on).
    void typed();

private:
    void run()
    {
        const std::unique_ptr<TypingKeyboard> keyboard = TypingKeyboard::open();
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            auto [ticket, text] = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();

            if (keyboard) {
                typeText(*keyboard, text);
                keyboard->releaseSpareKeys();
            }
            lock.lock();
            m_typed = ticket;
            lock.unlock();
            QMetaObject::invokeMethod(
                this, [this] { emit typed(); }, Qt::QueuedConnection);
        }
    }

    void typeText(TypingKeyboard &keyboard, const QString &text)
    {
        if (text.isEmpty())
            return;
        const auto stopping = [this] {
            const std::lock_guard lock(m_mutex);
            return m_stopping;
        };
        // By user-perceived character, so a text cut short never ends in half a flag or an
        // accent without its letter; within it, one key per code point.
        std::vector<std::u32string> characters;
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype start = 0, end; (end = boundaries.toNextBoundary()) > 0; start = end) {
            const QList<uint> codePoints = QStringView(text).sliced(start, end - start).toUcs4();
            characters.emplace_back(codePoints.begin(), codePoints.end());
        }
        QElapsedTimer timer;
        timer.start();
        keyboard.typeText(characters, stopping);
        qCDebug(lcApp) << "Typed" << characters.size() << "characters in" << timer.elapsed()
                       << "ms";
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<quint64, QString>> m_queue;
    quint64 m_queued = 0;
    quint64 m_typed = 0;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is there
};

X11Typist::X11Typist(QObject *parent) : QObject(parent), m_worker(std::make_unique<Worker>()) {}

X11Typist::~X11Typist() = default;

bool X11Typist::isAvailable()
{
    if (!TypingKeyboard::open())
        return false;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qCInfo(lcApp) << "Wayland session: typing reaches the X11 (XWayland) applications only";
    return true;
}

QCoro::Task<> X11Typist::type(QString text)
{
    QPointer<X11Typist> self(this);
    Worker *worker = m_worker.get();
    const quint64 ticket = worker->enqueue(sanitizedForTyping(text));
    while (self && !worker->hasTyped(ticket)) {
        auto typed = nextSignal(worker, &Worker::typed);
        co_await typed;
    }
}

QString sanitizedForTyping(const QString &text)
{
    QString typed;
    typed.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            typed += u' ';
        else if (c.category() != QChar::Other_Control)
            typed += c;
    }
    return typed;
}

#include "x11_typist.moc"
