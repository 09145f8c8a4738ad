#pragma once

#include "vellora_app_export.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The process-wide theme mode (system, light or dark) and what it resolves to. "System" follows
// the desktop's colour scheme as Qt reports it through the application palette.
class VELLORA_APP_EXPORT ThemeMode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
public:
    enum Mode { System, Light, Dark };
    Q_ENUM(Mode)

    static ThemeMode *instance();
    static ThemeMode *create(QQmlEngine *, QJSEngine *);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isDark() const;

    // The stored text of a mode and back; unknown texts mean system.
    static Mode fromText(const QString &text);
    static QString toText(Mode mode);

signals:
    void modeChanged();
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeMode();
    bool systemIsDark() const;

    Mode m_mode = System;
    bool m_dark = false;
    void refresh();
};
