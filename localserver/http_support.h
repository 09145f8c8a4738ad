#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <httplib.h>

#include <exception>
#include <functional>
#include <optional>

namespace localserver {

// What a handler answers.
struct Reply
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    QString filePath; // when set, the body is this file, streamed

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply error(int status, const QString &message);
    static Reply html(const QString &page, int status = 200);
    static Reply redirect(const QString &location);
    static Reply ok() { return json(QJsonObject{{"success", true}}); }
};

// Thrown by handlers to answer with an error status and a JSON {"error": message}.
class HttpError : public std::exception
{
public:
    HttpError(int status, QString message) : status(status), message(std::move(message)) {}
    const char *what() const noexcept override { return "http error"; }
    int status;
    QString message;
};

using Fields = QList<QPair<QString, QString>>;

// One API request after its access token and body have been checked.
struct ApiCall
{
    const httplib::Request &http;
    QString sub;          // the user the access token belongs to
    QJsonObject json;     // JSON body
    Fields fields;        // form body, multipart text fields, or the query
    QString uploadedFile; // multipart: the temp file holding the file part
    QString uploadedName; // multipart: the file name the client gave
    qint64 uploadedSize = 0;

    // A member of the JSON body or a field, in text form; null when absent.
    QString value(const QString &name) const;
    // The same, but a missing or empty value is a 400.
    QString require(const QString &name) const;
    // Whether the body or the fields carry `name` at all (a JSON null included).
    bool has(const QString &name) const;
    // A duration in whole seconds from 0 to kMaxDurationSeconds; anything else (null, an array,
    // a fraction, a negative or larger number) is a 400. A missing one is `whenMissing`, or a
    // 400 without it.
    qint64 duration(const QString &name, std::optional<qint64> whenMissing = std::nullopt) const;
};

// `value` when it has at most `maxLength` characters; a 400 naming `what` otherwise.
QString withinLength(const QString &what, const QString &value, qsizetype maxLength);

// Parses an application/x-www-form-urlencoded body (UTF-8); throws HttpError(400) when malformed.
Fields parseForm(const std::string &body);
QString fieldValue(const Fields &fields, const QString &name);
// Encodes one form value (for redirects).
QString formEncode(const QString &value);

// A plain page of the server's own: `title` is text, `bodyHtml` already markup.
QString htmlPage(const QString &title, const QString &bodyHtml);
// The credential of an "Authorization: Bearer ..." header, or empty.
QString bearerToken(const httplib::Request &request);

// SHA-256 in hex: how every credential is kept in the database, so the file never holds one
// that works.
QString sha256Hex(const QString &secret);

QString newId();                     // a random UUID without braces
QString randomToken(int bytes = 24); // URL-safe random text
qint64 nowSeconds();
QString nowIso(); // UTC, ISO 8601 with milliseconds

} // namespace localserver
