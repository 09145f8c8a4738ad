#pragma once

#include <QRasterWindow>
#include <QRegion>
#include <QTimer>

// A red border around one screen whose strength pulses: a faint band along the edge with a
// stronger line at its outer rim. It stays above other windows, lets every click through and
// never takes the focus.
//
// The window is shaped to the band: without a compositing manager X ignores the alpha channel
// and the transparent middle would show as black over the screen. With one the shape changes
// nothing visible and spares it blending a screen of transparent pixels.
class PulsingBorderWindow : public QRasterWindow
{
    Q_OBJECT
public:
    static constexpr int kBandWidth = 15;
    static constexpr int kLineWidth = 6;
    static constexpr int kTickMs = 30;

    // Covers `screen` (the primary screen when null) and starts pulsing; show() puts it up.
    explicit PulsingBorderWindow(QScreen *screen = nullptr);

    // 0.4 at first, rising by 0.02 a tick to 1.0 and falling back to 0.4, over and over.
    double opacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advance();
    QRegion ring(int width) const;

    QTimer m_ticks;
    int m_step = 0; // 0..kSteps: opacity is kLowest + m_step * kStepSize
    bool m_rising = true;
};
