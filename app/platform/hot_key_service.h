#pragma once

#include "vellora_app_export.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <qcorotask.h>

// A key combination that works while any application has the focus.
struct HotKeyCombination
{
    QKeyCombination keys;
    QString identifier; // names the registration
};

// System-wide key combinations. pressed() arrives on the event loop once per press (holding the
// keys does not repeat it).
class VELLORA_APP_EXPORT HotKeyService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Throws AppError when the combination cannot be registered (another program holds it, or
    // the session has no X11 display).
    virtual QCoro::Task<> registerHotKey(HotKeyCombination combination) = 0;
    virtual QCoro::Task<> unregisterHotKey(QString identifier) = 0;

signals:
    void pressed(const QString &identifier);
};
