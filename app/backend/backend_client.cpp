/*
 * Carries every request to the backend and turns each reply into a BackendResponse holding status,
 * body and content type. request() builds the address from the base URL and adds the bearer token
 * when one is set; get, postForm, postJson and postMultipart each send one request and pass the
 * reply to finish(). finish() awaits the reply, throws AppError when there is no HTTP status, and
 * emits unauthorized() on a 401 that carried the current token. encodeForm and multipartFileName
 * shape what goes into form and multipart bodies.
 */
#include "backend_client.h"

#include "app_error.h"
#include "logging.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringDecoder>

#include <qcoronetworkreply.h>

QString BackendResponse::text() const
{
    QByteArray charset;
    // Each ';'-separated parameter is checked, and the last "charset=" one wins. For example,
    // "text/plain; charset=\"UTF-8\"" gives UTF-8: mid(8) skips "charset=", and the quotes are
    // removed.
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty())
        return QString::fromLatin1(body);
    QStringDecoder decoder(charset.constData());
    // A charset name that QStringDecoder does not know falls back to Latin-1, as a missing one
    // does.
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

QJsonObject BackendResponse::jsonObject() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Both unparsable bodies and valid JSON that is an array or a scalar throw the same message.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError(QStringLiteral("Invalid response from server"));
    return doc.object();
}

BackendClient::BackendClient(QUrl baseUrl, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl))
{
    // Redirects are followed, except one that would go from https to http.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QUrl BackendClient::url(const QString &pathAndQuery) const
{
    QString base = m_baseUrl.toString(QUrl::StripTrailingSlash);
    return QUrl(base + pathAndQuery, QUrl::TolerantMode);
}

QNetworkRequest BackendClient::request(const QString &pathAndQuery) const
{
    QNetworkRequest req(url(pathAndQuery));
    // With no access token set, the request carries no Authorization header at all.
    if (!m_accessToken.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + m_accessToken.toUtf8());
    return req;
}

QCoro::Task<BackendResponse> BackendClient::finish(QNetworkReply *reply)
{
    // The reply is handed to deleteLater on every exit, including the throw below and any
    // exception while the coroutine awaits.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status means no HTTP answer arrived, for example when the connection was refused.
    // HTTP error statuses such as 500 do not throw here; they are returned for the caller to
    // judge.
    if (!status.isValid()) {
        qCWarning(lcBackend).noquote()
            << "❌ Request failed:" << reply->url().path() << reply->errorString();
        throw AppError(reply->errorString());
    }
    BackendResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Only a refusal of the token in use counts: a late answer to a request that carried an
    // earlier sign-in's token says nothing about the current one.
    if (response.status == 401 && !m_accessToken.isEmpty() &&
        reply->request().rawHeader("Authorization") == "Bearer " + m_accessToken.toUtf8())
        emit unauthorized();
    co_return response;
}

QCoro::Task<BackendResponse> BackendClient::get(QString pathAndQuery)
{
    co_return co_await finish(m_network.get(request(pathAndQuery)));
}

QCoro::Task<BackendResponse> BackendClient::postForm(QString path, FormFields fields)
{
    QNetworkRequest req = request(path);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    co_return co_await finish(m_network.post(req, encodeForm(fields)));
}

QCoro::Task<BackendResponse> BackendClient::postJson(QString path, OrderedJsonObject body)
{
    QNetworkRequest req = request(path);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return co_await finish(m_network.post(req, body.toJson()));
}

// For example, the name a"b\c becomes a\"b\\c, and a tab or newline inside a name is dropped.
QString multipartFileName(const QString &name)
{
    QString quoted;
    quoted.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted;
}

QCoro::Task<BackendResponse> BackendClient::postMultipart(QString path, FormFields fields,
                                                          MultipartFile file,
                                                          std::function<void(double)> onProgress)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : std::as_const(fields)) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }

    auto *device = new QFile(file.filePath, multipart);
    if (!device->open(QIODevice::ReadOnly)) {
        const QString error = device->errorString();
        delete multipart;
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(file.fileName, error));
    }
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(file.field, multipartFileName(file.fileName)));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
    filePart.setBodyDevice(device); // read as the request goes out, never held whole
    multipart->append(filePart);

    QNetworkReply *reply = m_network.post(request(path), multipart);
    // Reparented to the reply so that the body and its file stay alive for the whole transfer and
    // are freed together with the reply.
    multipart->setParent(reply);
    if (onProgress) {
        connect(reply, &QNetworkReply::uploadProgress, reply,
                [onProgress](qint64 sent, qint64 total) {
                    // Qt reports a total of 0 or -1 when the size is unknown; those reports are
                    // skipped so that no division by zero reaches onProgress.
                    if (total > 0)
                        onProgress(double(sent) / double(total));
                });
    }
    co_return co_await finish(reply);
}

// Pairs are joined with '&', and each name is separated from its value by '='. For example, {{"a
// b", "é&"}} gives "a+b=%C3%A9%26": é is the UTF-8 bytes C3 A9, and each byte is encoded on its
// own.
QByteArray BackendClient::encodeForm(const FormFields &fields)
{
    QByteArray out;
    auto encode = [&out](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        for (const char c : utf8) {
            const auto b = static_cast<unsigned char>(c);
            if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                b == '*' || b == '-' || b == '.' || b == '_') {
                out.append(c);
            } else if (b == ' ') {
                out.append('+');
            } else {
                static const char hex[] = "0123456789ABCDEF";
                // The high nibble's digit comes first, then the low one's, in upper case.
                out.append('%').append(hex[b >> 4]).append(hex[b & 0xF]);
            }
        }
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append('&');
        encode(fields[i].first);
        out.append('=');
        encode(fields[i].second);
    }
    return out;
}
