#pragma once

#include "text_injector_channel.h"

#include <QStringList>
#include <QTimer>

#include <qcorotimer.h>

// A desktop that records what it is asked to type and whether the border shows. Each text takes
// a little while to type, so texts sent one after another would interleave if calls overlapped.
class RecordingDesktop : public TextInjectionDesktop
{
public:
    bool trusted = true;
    bool borderShown = false;
    int borderShows = 0;
    QStringList typed;

    bool canType() override { return trusted; }
    QCoro::Task<> typeText(QString text) override
    {
        typed << QString();
        for (const QChar c : text) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            typed.last() += c;
        }
    }
    void showBorder() override
    {
        borderShown = true;
        ++borderShows;
    }
    void hideBorder() override { borderShown = false; }
};
