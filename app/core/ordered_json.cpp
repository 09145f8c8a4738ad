/*
 * Builds JSON object text member by member. Each value is turned into compact JSON when added and
 * kept as bytes next to its key. toJson() then joins the members in the order they were added. A
 * key added twice is written twice.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

OrderedJsonObject::OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    for (const auto &[key, value] : members)
        add(key, value);
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QJsonValue &value)
{
    m_members.append({key, valueToJson(value)});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::addRaw(const QString &key, const QByteArray &json)
{
    // The bytes are stored exactly as given and not checked. The caller must pass valid JSON.
    m_members.append({key, json});
    return *this;
}

QByteArray OrderedJsonObject::valueToJson(const QJsonValue &value)
{
    // Written inside an array, then the brackets come off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The outer brackets are cut off: "x" is written as ["x"] and becomes "x".
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out.append(',');
        // The key goes through the same writer, so quotes and control characters in it are
        // escaped.
        out.append(valueToJson(m_members[i].first));
        out.append(':');
        out.append(m_members[i].second);
    }
    out.append('}');
    return out;
}
