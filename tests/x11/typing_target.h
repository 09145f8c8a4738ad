#pragma once

// Another application to type into: the running executable started again with `--target`. It
// shows a window with a focused TextEdit and reports its text on stdout at each change, so what
// arrives there came through the X server as from the keyboard. The caller's main() hands over to
// runTypingTarget() when it sees the argument.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

inline constexpr char typingTargetArgument[] = "--target";

// The target's main(). It answers "clear" on stdin by emptying the TextEdit, then says "cleared";
// it says "ready" once the TextEdit has the keyboard focus, and "text <UTF-8, percent-encoded>"
// whenever the text changes.
inline int runTypingTarget(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            title: "Vellora typing target"
            width: 640; height: 240; visible: true
            TextEdit { objectName: "edit"; anchors.fill: parent; focus: true
                       textFormat: TextEdit.PlainText }
        })");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    QObject *edit = window ? window->findChild<QObject *>("edit") : nullptr;
    if (!edit)
        return 1;

    const auto say = [](const QByteArray &line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    bool ready = false;
    QByteArray said;
    QTimer watch; // QML's change signals cannot reach a lambda; looking often is as good here
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ready) {
            // No window manager gives it the focus: ask until the server has mapped the window.
            if (!window->isActive()) {
                window->requestActivate();
            } else if (edit->property("activeFocus").toBool()) {
                ready = true;
                say("ready");
            }
            return;
        }
        const QByteArray text = edit->property("text").toString().toUtf8();
        if (text != said) {
            said = text;
            say("text " + text.toPercentEncoding());
        }
    });
    watch.start(2);

    QByteArray commands;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        commands += QByteArray(chunk, got);
        for (qsizetype end; (end = commands.indexOf('\n')) >= 0; commands.remove(0, end + 1)) {
            if (commands.left(end) == "clear") {
                edit->setProperty("text", QString());
                said.clear();
                say("cleared");
            }
        }
    });
    return app.exec();
}

// Runs the event loop until `done` holds or `ms` pass; returns whether it holds.
inline bool spinUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    QTimer tick; // wakes the loop to look again
    tick.start(1);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// The target as its starter sees it.
class TypingTarget
{
public:
    TypingTarget()
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({typingTargetArgument});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { read(); });
        m_process.start();
    }
    ~TypingTarget()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
    }

    bool waitUntilReady()
    {
        return spinUntil([this] { return m_ready; }, 10000);
    }

    // Empties the TextEdit; true once the target has.
    bool clear()
    {
        const int before = m_cleared;
        m_process.write("clear\n");
        return spinUntil([&] { return m_cleared > before; }, 5000);
    }

    // The target's text as UTF-8, as its TextEdit last held it.
    QByteArray text() const { return m_text; }

    bool waitForText(const QByteArray &expected, int ms = 10000)
    {
        return spinUntil([&] { return m_text == expected; }, ms);
    }

private:
    void read()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().chopped(1);
            if (line == "ready") {
                m_ready = true;
            } else if (line == "cleared") {
                ++m_cleared;
                m_text.clear();
            } else if (line.startsWith("text ")) {
                m_text = QByteArray::fromPercentEncoding(line.mid(5));
            }
        }
    }

    QProcess m_process;
    bool m_ready = false;
    int m_cleared = 0;
    QByteArray m_text;
};
