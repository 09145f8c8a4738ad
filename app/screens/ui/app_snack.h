#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The floating message bar at the bottom of the window, for code without a screen of its own. It
// shows through the root message area; before the root exists it shows nothing.
class VELLORA_APP_EXPORT AppSnack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    // Set by the root message area while it exists.
    Q_PROPERTY(bool rootAttached READ isRootAttached WRITE setRootAttached NOTIFY rootAttachedChanged)
public:
    static constexpr int kDurationMs = 2000;

    static AppSnack *instance();
    static AppSnack *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &message);

    bool isShown() const { return m_shown; }
    const QString &message() const { return m_message; }
    int serial() const { return m_serial; }
    bool isRootAttached() const { return m_rootAttached; }
    void setRootAttached(bool attached);

signals:
    void changed();
    void rootAttachedChanged();

private:
    AppSnack();
    void hide();

    QTimer m_timer;
    bool m_rootAttached = false;
    bool m_shown = false;
    QString m_message;
    int m_serial = 0;
};
