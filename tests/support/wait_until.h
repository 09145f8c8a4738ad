#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Spins the event loop until `done` holds or `ms` pass; returns whether it holds. For helpers
// that return a value, where the QTRY_ macros cannot be used.
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QTest::qWait(20);
    return done();
}
