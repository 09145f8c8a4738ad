#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <httplib.h>

#include <exception>
#include <functional>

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
    qint64 integer(const QString &name, qint64 fallback = 0) const;
};

// Parses an application/x-www-form-urlencoded body (UTF-8); throws HttpError(400) when malformed.
Fields parseForm(const std::string &body);
QString fieldValue(const Fields &fields, const QString &name);
// Encodes one form value (for redirects).
QString formEncode(const QString &value);

QString newId();             // a random UUID without braces
QString randomToken(int bytes = 24); // URL-safe random text
qint64 nowSeconds();
QString nowIso();            // UTC, ISO 8601 with milliseconds

} // namespace localserver
