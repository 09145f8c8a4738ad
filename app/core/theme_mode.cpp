#include "theme_mode.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

#include <algorithm>

ThemeMode::ThemeMode() : m_change(new QVariantAnimation(this))
{
    QCoreApplication::instance()->installEventFilter(this); // also a QCoreApplication, in tests
    m_dark = isDark();
    m_darkness = m_dark ? 1 : 0;
    m_change->setDuration(changeMs());
    connect(m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_darkness = value.toReal();
        emit darknessChanged();
    });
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
    // From wherever a change still running has got to, so switching twice quickly never jumps.
    m_change->stop();
    m_change->setStartValue(m_darkness);
    m_change->setEndValue(dark ? 1.0 : 0.0);
    m_change->start();
}

QColor ThemeMode::blend(const QColor &from, const QColor &to, qreal t)
{
    const qreal share = std::clamp(t, 0.0, 1.0);
    const auto mix = [share](qreal a, qreal b) { return a + (b - a) * share; };
    return QColor::fromRgbF(
        float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
        float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

bool ThemeMode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange)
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

void useAppTypeface()
{
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Inter")});
    QGuiApplication::setFont(font);
}
