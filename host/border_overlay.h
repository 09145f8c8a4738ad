#pragma once

#include <QObject>

#include <memory>

class PulsingBorderWindow;

// The pulsing red border around the screen while dictation runs: a frameless, always-on-top
// window that takes no input and never the focus, on the screen that holds the focused window.
class BorderOverlay : public QObject
{
    Q_OBJECT
public:
    explicit BorderOverlay(QObject *parent = nullptr);
    ~BorderOverlay() override;

    // A second show while shown changes nothing (one window, one animation).
    void show();
    void hide();
    bool isShown() const { return m_window != nullptr; }
    // The window while shown (for tests and screenshots).
    PulsingBorderWindow *window() const { return m_window.get(); }

private:
    std::unique_ptr<PulsingBorderWindow> m_window;
};
