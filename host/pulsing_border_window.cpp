#include "pulsing_border_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
constexpr double kLowest = 0.4;
constexpr double kStepSize = 0.02;
constexpr int kSteps = 30;            // kLowest to 1.0
constexpr double kBandStrength = 0.3; // the band's alpha, relative to the line's
const QColor kRed = QColor::fromRgbF(1.0f, 0.23f, 0.19f);
} // namespace

PulsingBorderWindow::PulsingBorderWindow(QScreen *screen)
{
    // Bypassing the window manager (override-redirect) is what keeps the border out of every
    // window manager's hands: never focused, never placed around panels, never hidden with an
    // inactive application, and stacked above managed windows. The remaining flags say the same
    // to Qt and to a window manager that looks anyway; transparency for input gives the window
    // an empty input shape, so clicks land on whatever is below.
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
             Qt::WindowTransparentForInput);
    QSurfaceFormat translucent = format();
    translucent.setAlphaBufferSize(8);
    setFormat(translucent);

    if (!screen)
        screen = QGuiApplication::primaryScreen();
    setScreen(screen);
    setGeometry(screen->geometry());
    setMask(ring(kBandWidth));

    m_ticks.setInterval(kTickMs);
    connect(&m_ticks, &QTimer::timeout, this, &PulsingBorderWindow::advance);
    m_ticks.start();
}

double PulsingBorderWindow::opacity() const
{
    return kLowest + m_step * kStepSize;
}

void PulsingBorderWindow::advance()
{
    m_step += m_rising ? 1 : -1;
    if (m_step == kSteps) {
        m_rising = false;
    } else if (m_step == 0) {
        m_rising = true;
        // A window raised since the border went up can cover it (the window manager restacks
        // its own windows, not this one); once a pulse brings it back on top.
        raise();
    }
    update(ring(kBandWidth));
}

QRegion PulsingBorderWindow::ring(int width) const
{
    const QRect all(QPoint(0, 0), size());
    return QRegion(all).subtracted(all.adjusted(width, width, -width, -width));
}

void PulsingBorderWindow::paintEvent(QPaintEvent *)
{
    // The backing store hands over the region cleared to transparent (the format has alpha):
    // the band and the line are drawn over nothing.
    QPainter painter(this);
    QColor band = kRed;
    band.setAlphaF(float(opacity() * kBandStrength));
    for (const QRect &rect : ring(kBandWidth))
        painter.fillRect(rect, band);
    QColor line = kRed;
    line.setAlphaF(float(opacity()));
    for (const QRect &rect : ring(kLineWidth))
        painter.fillRect(rect, line);
}
