#include "http_support.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

namespace localserver {

Reply Reply::json(const QJsonObject &object, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    return reply;
}

Reply Reply::error(int status, const QString &message)
{
    return json(QJsonObject{{"error", message}}, status);
}

Reply Reply::html(const QString &page, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = page.toStdString();
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

Reply Reply::redirect(const QString &location)
{
    Reply reply;
    reply.status = 302;
    reply.contentType = "text/plain";
    reply.headers.push_back({"Location", location.toStdString()});
    return reply;
}

QString ApiCall::value(const QString &name) const
{
    if (json.contains(name)) {
        const QJsonValue v = json.value(name);
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(v.toInteger(qint64(v.toDouble())));
        if (v.isBool())
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return {};
    }
    return fieldValue(fields, name);
}

QString ApiCall::require(const QString &name) const
{
    const QString v = value(name);
    if (v.trimmed().isEmpty())
        throw HttpError(400, QStringLiteral("missing %1").arg(name));
    return v;
}

qint64 ApiCall::integer(const QString &name, qint64 fallback) const
{
    const QString v = value(name);
    if (v.isNull())
        return fallback;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw HttpError(400, QStringLiteral("%1 is not a whole number").arg(name));
    return n;
}

namespace {
QString decodeComponent(const std::string &raw)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(raw.size()));
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1]))
                || !std::isxdigit(static_cast<unsigned char>(raw[i + 2])))
                throw HttpError(400, QStringLiteral("malformed form body"));
            bytes.append(char(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        throw HttpError(400, QStringLiteral("form body is not UTF-8"));
    return text;
}
} // namespace

Fields parseForm(const std::string &body)
{
    Fields fields;
    size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos)
                throw HttpError(400, QStringLiteral("malformed form body"));
            fields.append({decodeComponent(pair.substr(0, eq)), decodeComponent(pair.substr(eq + 1))});
        }
        start = end + 1;
    }
    return fields;
}

QString fieldValue(const Fields &fields, const QString &name)
{
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return {};
}

QString formEncode(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace localserver
