#include "notifier.h"

#include "app_context.h"

namespace {
void prepare(QTimer &timer)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(Notifier::kDurationMs);
}
} // namespace

Notifier::Notifier(QObject *parent) : QObject(parent)
{
    prepare(m_toastTimer);
    prepare(m_snackTimer);
    connect(&m_toastTimer, &QTimer::timeout, this, &Notifier::hideToast);
    connect(&m_snackTimer, &QTimer::timeout, this, &Notifier::hideSnack);
}

Notifier *Notifier::create(QQmlEngine *engine, QJSEngine *)
{
    return AppContext::singleton(engine, &AppContext::notifier);
}

void Notifier::toast(const QString &message, bool error)
{
    m_toastTimer.stop();
    m_toastMessage = message;
    m_toastError = error;
    m_toastShown = true;
    emit toastChanged();
    m_toastTimer.start();
}

void Notifier::hideToast()
{
    if (!m_toastShown)
        return;
    m_toastShown = false;
    emit toastChanged();
}

void Notifier::setRootAttached(bool attached)
{
    if (attached == m_rootAttached)
        return;
    m_rootAttached = attached;
    emit rootAttachedChanged();
    if (!attached)
        hideSnack();
}

void Notifier::snack(const QString &message)
{
    if (!m_rootAttached)
        return;
    m_snackMessage = message;
    m_snackShown = true;
    emit snackChanged();
    m_snackTimer.start();
}

void Notifier::hideSnack()
{
    m_snackTimer.stop();
    if (!m_snackShown)
        return;
    m_snackShown = false;
    emit snackChanged();
}
