#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Any JSON value in compact form, by writing it inside an array and taking the brackets off.
QByteArray valueToJson(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(valueToJson(m_members[i].first));
        out.append(':');
        out.append(valueToJson(m_members[i].second));
    }
    out.append('}');
    return out;
}
