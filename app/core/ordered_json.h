#pragma once

#include "vellora_app_export.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object whose members are written in the order they were added, for bodies and files
// whose member order is part of the contract (QJsonObject sorts its keys).
class VELLORA_APP_EXPORT OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members);

    OrderedJsonObject &add(const QString &key, const QJsonValue &value);
    // A member whose value is already JSON text (an ordered object or array of them).
    OrderedJsonObject &addRaw(const QString &key, const QByteArray &json);

    // Compact UTF-8 JSON text.
    QByteArray toJson() const;

    // Any JSON value in compact form.
    static QByteArray valueToJson(const QJsonValue &value);

private:
    QList<QPair<QString, QByteArray>> m_members;
};
