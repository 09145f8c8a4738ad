#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <qcorotask.h>

// Runs a coroutine to its end on the event loop and hands back its result, or rethrows its
// failure (QCoro::waitFor never returns when the coroutine throws).
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    auto asValue = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    await(asValue(std::move(task)));
}

