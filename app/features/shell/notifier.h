#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The App's two kinds of passing message, each on screen for two seconds:
// - the toast, a small card in the window's bottom-right corner that reports success or
//   failure; a new one replaces the current one at once and stays its full time;
// - the snack-bar, a floating bar at the bottom of the window for code without a screen of its
//   own; it shows only while the root message area exists, and a new bar replaces the old one.
// Their colours are the theme's.
class VELLORA_APP_EXPORT Notifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool toastShown READ isToastShown NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(bool toastError READ isToastError NOTIFY toastChanged)
    Q_PROPERTY(bool snackShown READ isSnackShown NOTIFY snackChanged)
    Q_PROPERTY(QString snackMessage READ snackMessage NOTIFY snackChanged)
    // Set by the root message area while it exists.
    Q_PROPERTY(
        bool rootAttached READ isRootAttached WRITE setRootAttached NOTIFY rootAttachedChanged)
public:
    static constexpr int kDurationMs = 2000;

    // No default constructor: QML must take the context's instance through create(), never make
    // one of its own (Qt prefers a default constructor when there is one).
    explicit Notifier(QObject *parent);

    static Notifier *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE void toast(const QString &message, bool error = false);
    Q_INVOKABLE void snack(const QString &message);

    bool isToastShown() const { return m_toastShown; }
    const QString &toastMessage() const { return m_toastMessage; }
    bool isToastError() const { return m_toastError; }
    bool isSnackShown() const { return m_snackShown; }
    const QString &snackMessage() const { return m_snackMessage; }
    bool isRootAttached() const { return m_rootAttached; }
    void setRootAttached(bool attached);

signals:
    void toastChanged();
    void snackChanged();
    void rootAttachedChanged();

private:
    void hideToast();
    void hideSnack();

    QTimer m_toastTimer;
    QTimer m_snackTimer;
    bool m_toastShown = false;
    bool m_toastError = false;
    QString m_toastMessage;
    bool m_rootAttached = false;
    bool m_snackShown = false;
    QString m_snackMessage;
};
