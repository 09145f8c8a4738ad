#pragma once

#include "vellora_app_export.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object whose members are written in the order they were added, for bodies whose member
// order is part of the contract (QJsonObject sorts its keys).
class VELLORA_APP_EXPORT OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members) : m_members(members) {}

    OrderedJsonObject &add(const QString &key, const QJsonValue &value)
    {
        m_members.append({key, value});
        return *this;
    }
    const QList<QPair<QString, QJsonValue>> &members() const { return m_members; }

    // Compact UTF-8 JSON text; nested objects and arrays are written by QJsonDocument.
    QByteArray toJson() const;

private:
    QList<QPair<QString, QJsonValue>> m_members;
};
