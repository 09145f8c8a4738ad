/*
 * Keeps the single toast card's text, error flag and visibility for QML, and hides the card after
 * kDurationMs through a single-shot timer. Its colours are picked from the error flag and the
 * current dark mode.
 */
#include "app_toast.h"

#include "theme_mode.h"

#include <QJSEngine>

AppToast::AppToast()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kDurationMs);
    connect(&m_timer, &QTimer::timeout, this, &AppToast::hide);
    // Theme changes repaint the card without a new toast, since each colour getter reads dark mode
    // on every call.
    connect(ThemeMode::instance(), &ThemeMode::darkChanged, this, &AppToast::colorsChanged);
}

AppToast *AppToast::instance()
{
    static AppToast *theInstance = new AppToast; // process-wide, like the overlay it draws in
    return theInstance;
}

AppToast *AppToast::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting the static instance.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void AppToast::show(const QString &message, bool error)
{
    // Stopped and restarted, so a replacement toast gets the full duration.
    m_timer.stop();
    m_message = message;
    m_error = error;
    m_shown = true;
    ++m_serial;
    emit changed();
    emit colorsChanged(); // the variant may differ from the last toast's
    m_timer.start();
}

void AppToast::hide()
{
    // A timeout after the toast is already hidden emits nothing.
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

QColor AppToast::background() const
{
    const bool dark = ThemeMode::instance()->isDark();
    if (m_error)
        return dark ? QColor(0x3B0D0D) : QColor(0xFFE5E5);
    return dark ? QColor(0x111827) : QColor(0xFFFFFF);
}

QColor AppToast::border() const
{
    const bool dark = ThemeMode::instance()->isDark();
    if (m_error)
        return dark ? QColor(0x7F1D1D) : QColor(0xFFB3B3);
    return dark ? QColor(0x374151) : QColor(0xE5E7EB);
}

QColor AppToast::textColor() const
{
    const bool dark = ThemeMode::instance()->isDark();
    if (m_error)
        return dark ? QColor(0xFFB4B4) : QColor(0x7F1D1D);
    return dark ? QColor(0xFFFFFF) : QColor(0x111827);
}

QColor AppToast::iconColor() const
{
    if (!m_error)
        return {};
    return ThemeMode::instance()->isDark() ? QColor(0xFFB4B4) : QColor(0x7F1D1D);
}

double AppToast::shadowOpacity() const
{
    return ThemeMode::instance()->isDark() ? 0.35 : 0.12;
}
