/*
 * Keeps a single process-wide message bar that QML drives through its shown, message and serial
 * properties. A message shows only while the root area is attached, and a single-shot two-second
 * timer hides it.
 */
#include "app_snack.h"

#include <QJSEngine>

AppSnack::AppSnack()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kDurationMs);
    connect(&m_timer, &QTimer::timeout, this, &AppSnack::hide);
}

AppSnack *AppSnack::instance()
{
    static AppSnack *theInstance = new AppSnack;
    return theInstance;
}

AppSnack *AppSnack::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void AppSnack::setRootAttached(bool attached)
{
    if (attached == m_rootAttached)
        return;
    m_rootAttached = attached;
    emit rootAttachedChanged();
    if (!attached)
        hide();
}

void AppSnack::show(const QString &message)
{
    if (!m_rootAttached)
        return;
    // The new bar replaces whatever bar is shown; there is never a queue.
    m_message = message;
    m_shown = true;
    // A new serial lets the view restart its entrance even when the same text is shown twice.
    ++m_serial;
    emit changed();
    m_timer.start();
}

void AppSnack::hide()
{
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}
