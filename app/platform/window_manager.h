#pragma once

#include "vellora_app_export.h"

#include <functional>
#include <qcorotask.h>

class QQuickWindow;

// The main window as the App sees it: the host creates it; the App readies, shows and focuses it
// and places its root in it.
class VELLORA_APP_EXPORT WindowManager
{
public:
    virtual ~WindowManager() = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    // Runs `whenReady` once the window can be shown.
    virtual QCoro::Task<> waitUntilReadyToShow(std::function<QCoro::Task<>()> whenReady) = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;
    // The window the App's root is drawn in.
    virtual QQuickWindow *window() const = 0;
};

// The window manager over a Qt Quick window.
class VELLORA_APP_EXPORT QtWindowManager : public WindowManager
{
public:
    explicit QtWindowManager(QQuickWindow *window) : m_window(window) {}

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow(std::function<QCoro::Task<>()> whenReady) override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QQuickWindow *window() const override { return m_window; }

private:
    QQuickWindow *m_window;
};
