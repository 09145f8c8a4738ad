/*
 * Runs one coroutine command on the application's event loop and returns its exit code once the
 * loop has ended.
 */
#include "terminal_command.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>

namespace {

QCoro::Task<> runThenQuit(std::function<QCoro::Task<int>()> command, int *exitCode)
{
    *exitCode = co_await command();
    QCoreApplication::exit(*exitCode);
}

} // namespace

int runTerminalCommand(std::function<QCoro::Task<int>()> command)
{
    // This value is returned if the loop ends before the command finishes.
    int exitCode = 1;
    std::optional<QCoro::Task<>> running;
    // A zero timer starts the command inside exec(), so the command's exit() reaches a running
    // loop. running keeps the task alive until exec() returns.
    QTimer::singleShot(0, [&] { running.emplace(runThenQuit(command, &exitCode)); });
    QCoreApplication::exec();
    return exitCode;
}
