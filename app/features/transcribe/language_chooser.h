#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The "Select Languages" dialog's state: a working copy of the chosen codes (in the order they
// were ticked) and the search that filters the list.
class VELLORA_APP_EXPORT LanguageChooser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList codes READ codes NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    // Rows shown: {code, label, checked}, in table order.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
public:
    using QObject::QObject;

    Q_INVOKABLE void begin(const QStringList &current);
    Q_INVOKABLE void toggle(const QString &code);
    Q_INVOKABLE void clearAll();

    QStringList codes() const { return m_codes; }
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QVariantList options() const;

signals:
    void changed();

private:
    QStringList m_codes;
    QString m_search;
};
