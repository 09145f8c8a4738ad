#pragma once

// The real vellora_desktop as a separate process, run to its end while this process keeps its
// event loop turning (the local server the program talks to may live here).
#include "wait_until.h"

#include <QProcess>

struct DesktopRun
{
    int exitCode = -1; // -1: it did not start, crashed or did not end in time
    QByteArray out;
    QByteArray err;
};

inline DesktopRun runDesktop(const QStringList &arguments, const QProcessEnvironment &environment,
                             int timeoutMs = 90000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELLORA_DESKTOP_BINARY), arguments);
    DesktopRun run;
    if (!process.waitForStarted())
        return run;
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}
