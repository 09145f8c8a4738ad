#pragma once

#include "vellora_app_export.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The small card in the window's bottom-right corner that reports success or failure. At most one
// is on screen: a new one replaces the current one at once, and each stays two seconds.
class VELLORA_APP_EXPORT AppToast : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool error READ isError NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor border READ border NOTIFY colorsChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY colorsChanged)
    // The icon's colour; an invalid colour means the theme's primary colour.
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY colorsChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY colorsChanged)
public:
    static constexpr int kDurationMs = 2000;

    static AppToast *instance();
    static AppToast *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &message, bool error = false);

    bool isShown() const { return m_shown; }
    const QString &message() const { return m_message; }
    bool isError() const { return m_error; }
    // Counts the toasts shown; a new serial means a new card (and a new entrance).
    int serial() const { return m_serial; }

    QColor background() const;
    QColor border() const;
    QColor textColor() const;
    QColor iconColor() const;
    double shadowOpacity() const;

signals:
    void changed();
    void colorsChanged();

private:
    AppToast();
    void hide();

    QTimer m_timer;
    bool m_shown = false;
    bool m_error = false;
    QString m_message;
    int m_serial = 0;
};
