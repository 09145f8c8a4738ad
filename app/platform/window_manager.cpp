#include "window_manager.h"

#include <QQuickWindow>

QCoro::Task<> QtWindowManager::ensureInitialized()
{
    co_return;
}

QCoro::Task<> QtWindowManager::waitUntilReadyToShow(std::function<QCoro::Task<>()> whenReady)
{
    // A Qt window can be shown as soon as it exists; the host created it before the App ran.
    co_await whenReady();
}

QCoro::Task<> QtWindowManager::show()
{
    m_window->show();
    co_return;
}

QCoro::Task<> QtWindowManager::focus()
{
    m_window->raise();
    m_window->requestActivate();
    co_return;
}
