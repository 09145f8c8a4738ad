/*
 * Decides by name which headers, parameters and fields carry credentials, and builds the redacted
 * copy of a log entry. JSON is walked recursively, and a member whose key is secret has its value
 * replaced. Form bodies are re-encoded pair by pair. Credential headers keep only their scheme.
 * redactedLogEntry works on a copy, so the stored entry is left unchanged.
 */
#include "request_log.h"

#include "http_support.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace localserver {

namespace {

const QString kRedacted = QStringLiteral("[redacted]");

QJsonValue redactedJson(const QJsonValue &value);

// A secret key's value is replaced whole, even when it is an object or array. Other values are
// walked further.
QJsonObject redactedMembers(const QJsonObject &object)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(),
                      isSecretName(it.key()) ? QJsonValue(kRedacted) : redactedJson(it.value()));
    return result;
}

QJsonValue redactedJson(const QJsonValue &value)
{
    if (value.isObject())
        return redactedMembers(value.toObject());
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue &item : value.toArray())
            result.append(redactedJson(item));
        return result;
    }
    return value;
}

QString redactedBody(const QString &body)
{
    if (body.isEmpty())
        return body;
    // Text that does not parse as JSON yields a document that is neither object nor array, so it
    // falls through to the form attempt.
    const QJsonDocument json = QJsonDocument::fromJson(body.toUtf8());
    if (json.isObject())
        return QString::fromUtf8(
            QJsonDocument(redactedMembers(json.object())).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(
            QJsonDocument(redactedJson(json.array()).toArray()).toJson(QJsonDocument::Compact));
    // parseForm throws HttpError for text it cannot read as a form; in that case only the byte
    // count is shown.
    try {
        QStringList pairs;
        for (const auto &[name, value] : parseForm(body.toStdString()))
            pairs << formEncode(name) + QLatin1Char('=') +
                         (isSecretName(name) ? kRedacted : formEncode(value));
        return pairs.join(QLatin1Char('&'));
    } catch (const HttpError &) {
        return QStringLiteral("[%1 bytes, neither JSON nor a form]").arg(body.toUtf8().size());
    }
}

} // namespace

bool isSecretName(const QString &name)
{
    // Only the part after the last dot is tested, lower-cased: "tokens[0].token" tests "token",
    // and "Authorization" tests "authorization". With no dot, lastIndexOf gives -1, so the whole
    // name is used. Matching is by suffix, so "refresh_token" and "api_key" count too.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    for (const char *suffix :
         {"token", "key", "password", "secret", "code", "verifier", "authorization", "cookie"})
        if (last.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

QString loggedHeaderValue(const std::string &name, const std::string &value)
{
    if (!isSecretName(QString::fromStdString(name)))
        return QString::fromStdString(value);
    // "Bearer abc" becomes "Bearer [redacted]", while a value with no space is replaced whole.
    const size_t space = value.find(' ');
    return space == std::string::npos
               ? kRedacted
               : QString::fromStdString(value.substr(0, space)) + QLatin1Char(' ') + kRedacted;
}

QJsonObject redactedLogEntry(const QJsonObject &entry)
{
    QJsonObject result = entry;
    if (entry.contains("query"))
        result.insert("query", redactedMembers(entry.value("query").toObject()));
    if (entry.contains("body"))
        result.insert("body", redactedBody(entry.value("body").toString()));
    if (entry.contains("multipart")) {
        QJsonObject summary = entry.value("multipart").toObject();
        for (auto it = summary.begin(); it != summary.end(); ++it)
            if (it.key().startsWith(QLatin1String("field:")) && isSecretName(it.key().mid(6)))
                it.value() = kRedacted;
        result.insert("multipart", summary);
    }
    return result;
}

} // namespace localserver
