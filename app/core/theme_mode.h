#pragma once

#include "vellora_app_export.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The process-wide theme mode (system, light or dark) and what it resolves to. "System" follows
// the desktop's colour scheme as Qt reports it through the application palette.
//
// `darkness` runs from 0 (light) to 1 (dark) over 200 ms whenever the resolved theme changes; the
// App's colours are blends by it, so every screen changes theme together and smoothly.
class VELLORA_APP_EXPORT ThemeMode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(qreal darkness READ darkness NOTIFY darknessChanged)
    Q_PROPERTY(int changeMs READ changeMs CONSTANT)
public:
    enum Mode { System, Light, Dark };
    Q_ENUM(Mode)

    static ThemeMode *instance();
    static ThemeMode *create(QQmlEngine *, QJSEngine *);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isDark() const;
    qreal darkness() const { return m_darkness; }
    static constexpr int changeMs() { return 200; }

    // Two colours mixed channel by channel: all of `from` at 0, all of `to` at 1 (the themes'
    // colours by darkness, the level meter's by level).
    Q_INVOKABLE static QColor blend(const QColor &from, const QColor &to, qreal t);

    // The stored text of a mode and back; unknown texts mean system.
    static Mode fromText(const QString &text);
    static QString toText(Mode mode);

signals:
    void modeChanged();
    void darkChanged();
    void darknessChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeMode();
    bool systemIsDark() const;

    void refresh();

    Mode m_mode = System;
    bool m_dark = false;
    qreal m_darkness = 0;
    QVariantAnimation *m_change;
};

// Makes Inter the application's font, before the first screen is built, so that every text and
// control draws with it without naming it.
VELLORA_APP_EXPORT void useAppTypeface();
