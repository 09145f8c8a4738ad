/*
 * Helpers that route handlers share for building answers, reading request input and making
 * identifiers. Reply's factories fill status, body and content type for LocalServer::send.
 * ApiCall's accessors read a JSON body first and the form, multipart or query fields second,
 * turning bad input into HttpError(400). Form decoding, HTML wrapping, bearer parsing, hashing and
 * random tokens are free functions with no shared state.
 */
#include "http_support.h"

#include "input_limits.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

#include <cmath>

namespace localserver {

Reply Reply::json(const QJsonObject &object, int status)
{
    Reply reply;
    reply.status = status;
    // Compact JSON with the default content type "application/json".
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

// No body is set: LocalServer::send skips set_content for a 302 whose body is empty, so only the
// Location header travels.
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
    // A JSON member wins over a field of the same name; fields are consulted only when the JSON
    // body lacks the key.
    if (json.contains(name)) {
        const QJsonValue v = json.value(name);
        if (v.isString())
            return v.toString();
        if (v.isDouble()) {
            // Whole numbers within qint64 keep their digits; anything else reads as the double
            // it is, which no integer field accepts.
            const double d = v.toDouble();
            // For example 30.0 gives "30", 2.5 gives "2.5" and 1e19 gives "1e+19". Values at or
            // past 9e18 stay in double form so the qint64 cast cannot overflow.
            if (std::trunc(d) == d && std::abs(d) < 9.0e18)
                return QString::number(qint64(d));
            return QString::number(d, 'g', 17);
        }
        if (v.isBool())
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // JSON null, arrays and objects give a null QString, which callers distinguish from ""
        // through isNull.
        return {};
    }
    return fieldValue(fields, name);
}

QString ApiCall::require(const QString &name) const
{
    const QString v = value(name);
    // A value of only whitespace counts as missing, though the untrimmed value is what gets
    // returned.
    if (v.trimmed().isEmpty())
        throw HttpError(400, QStringLiteral("missing %1").arg(name));
    return v;
}

bool ApiCall::has(const QString &name) const
{
    // True even for a JSON null, which value() reports as absent.
    if (json.contains(name))
        return true;
    for (const auto &[key, v] : fields)
        if (key == name)
            return true;
    return false;
}

qint64 ApiCall::duration(const QString &name, std::optional<qint64> whenMissing) const
{
    // The default applies only when the name is wholly absent. A present JSON null reads as a null
    // string, fails toLongLong and is a 400 even when whenMissing is given.
    if (!has(name) && whenMissing)
        return *whenMissing;
    bool ok = false;
    // For example 90.0 arrives as "90" and passes; 1.5 arrives as "1.5", fails toLongLong and is a
    // 400.
    const qint64 seconds = value(name).toLongLong(&ok);
    if (!ok || seconds < 0 || seconds > kMaxDurationSeconds)
        throw HttpError(400, QStringLiteral("%1 must be a whole number of seconds from 0 to %2")
                                 .arg(name)
                                 .arg(kMaxDurationSeconds));
    return seconds;
}

QString withinLength(const QString &what, const QString &value, qsizetype maxLength)
{
    if (value.size() > maxLength)
        throw HttpError(400,
                        QStringLiteral("%1 is longer than %2 characters").arg(what).arg(maxLength));
    return value;
}

namespace {
QString decodeComponent(const std::string &raw)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(raw.size()));
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Form encoding writes a space as '+', so '+' decodes to a space and a literal plus must
        // come as %2B.
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // A '%' needs two hex digits after it: a trailing "%4" or "%zz" is a 400 rather than
            // being kept as text.
            if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(raw[i + 2])))
                throw HttpError(400, QStringLiteral("malformed form body"));
            bytes.append(char(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 is turned into replacement characters by fromUtf8, so re-encoding no longer
    // matches the raw bytes and the input is refused.
    if (text.toUtf8() != bytes)
        throw HttpError(400, QStringLiteral("form body is not UTF-8"));
    return text;
}
} // namespace

Fields parseForm(const std::string &body)
{
    Fields fields;
    size_t start = 0;
    // An empty body yields no fields. Empty pairs from "a=1&&b=2" or a trailing '&' are skipped,
    // because the loop only ends once start passes the end.
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            // Each nonempty pair needs '='; "a=" is an empty value, while a bare "a" is a 400.
            // Repeated names are all kept in order.
            if (eq == std::string::npos)
                throw HttpError(400, QStringLiteral("malformed form body"));
            fields.append(
                {decodeComponent(pair.substr(0, eq)), decodeComponent(pair.substr(eq + 1))});
        }
        start = end + 1;
    }
    return fields;
}

QString fieldValue(const Fields &fields, const QString &name)
{
    // Only the first field with that name is returned.
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return {};
}

QString formEncode(const QString &value)
{
    // Every byte outside the unreserved set is escaped, a space as %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString htmlPage(const QString &title, const QString &bodyHtml)
{
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
               "body{font-family:Inter,sans-serif;max-width:720px;margin:48px "
               "auto;color:#1a1c1e;line-height:1.5}"
               "</style></head><body><h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), bodyHtml);
}

QString bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The prefix must start the header and match case exactly; anything else reads as no token.
    if (header.rfind(prefix, 0) != 0)
        return {};
    return QString::fromStdString(header.substr(prefix.size())).trimmed();
}

QString sha256Hex(const QString &secret)
{
    // 64 lowercase hex characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Base64url without padding makes 24 bytes into 32 characters and 32 bytes into 43.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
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
