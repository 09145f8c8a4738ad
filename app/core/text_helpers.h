#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Small text functions shared by several screens.
VELLORA_APP_EXPORT QString getInitials(const QString &name);
VELLORA_APP_EXPORT int countWords(const QString &text);
VELLORA_APP_EXPORT QString formatDurationFromSeconds(qint64 seconds);

// The same helpers for views.
class VELLORA_APP_EXPORT TextHelpers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString initials(const QString &name) const { return getInitials(name); }
    Q_INVOKABLE int words(const QString &text) const { return countWords(text); }
    Q_INVOKABLE QString duration(qint64 seconds) const
    {
        return formatDurationFromSeconds(seconds);
    }
};
