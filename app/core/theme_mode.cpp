#include "theme_mode.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

ThemeMode::ThemeMode()
{
    qApp->installEventFilter(this);
    m_dark = isDark();
}

ThemeMode *ThemeMode::instance()
{
    static ThemeMode *theInstance = new ThemeMode; // lives as long as the process
    return theInstance;
}

ThemeMode *ThemeMode::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ThemeMode::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
    refresh();
}

bool ThemeMode::systemIsDark() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false; // no desktop to follow
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

bool ThemeMode::isDark() const
{
    switch (m_mode) {
    case Light:
        return false;
    case Dark:
        return true;
    case System:
        break;
    }
    return systemIsDark();
}

void ThemeMode::refresh()
{
    const bool dark = isDark();
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

bool ThemeMode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

ThemeMode::Mode ThemeMode::fromText(const QString &text)
{
    if (text == QLatin1String("light"))
        return Light;
    if (text == QLatin1String("dark"))
        return Dark;
    return System;
}

QString ThemeMode::toText(Mode mode)
{
    switch (mode) {
    case Light:
        return QStringLiteral("light");
    case Dark:
        return QStringLiteral("dark");
    case System:
        break;
    }
    return QStringLiteral("system");
}
