#pragma once

#include "ordered_json.h"
#include "vellora_app_export.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <qcorotask.h>

using FormFields = QList<QPair<QString, QString>>;

// What the backend answered.
struct VELLORA_APP_EXPORT BackendResponse
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    bool isExactly200() const { return status == 200; }
    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The body as text in its declared charset; Latin-1 when it declares none.
    QString text() const;
    // The body as a JSON object; throws AppError when it is not one.
    QJsonObject jsonObject() const;
};

// One file part of a multipart body, streamed from disk.
struct MultipartFile
{
    QString field;
    QString filePath;
    QString fileName;    // the name the server is told
    QString contentType; // e.g. "audio/wav"
};

// A file name as a multipart header quotes it: backslashes and quotes escaped, control characters
// (which Linux file names may hold) dropped, so no name can end the header early.
VELLORA_APP_EXPORT QString multipartFileName(const QString &name);

// The transport of every call to the backend: the base URL setting, the four request forms, and
// the signed-in user's bearer token on every request. Endpoints are named in BackendApi. No request
// has a time-out of its own and nothing is retried. A request that gets no HTTP answer at all
// raises AppError.
class VELLORA_APP_EXPORT BackendClient : public QObject
{
    Q_OBJECT
public:
    BackendClient(QUrl baseUrl, QObject *parent = nullptr);

    const QUrl &baseUrl() const { return m_baseUrl; }
    void setAccessToken(const QString &token) { m_accessToken = token; }

    // The full address of a backend path such as "/api/audio/upload".
    QUrl url(const QString &pathAndQuery) const;

    QCoro::Task<BackendResponse> get(QString pathAndQuery);
    QCoro::Task<BackendResponse> postForm(QString path, FormFields fields);
    QCoro::Task<BackendResponse> postJson(QString path, OrderedJsonObject body);
    // Text fields first, then the file; onProgress gets 0..1 as the file's bytes are sent.
    QCoro::Task<BackendResponse> postMultipart(QString path, FormFields fields, MultipartFile file,
                                               std::function<void(double)> onProgress = {});

    // application/x-www-form-urlencoded with UTF-8: letters, digits and "*-._" stay, space
    // becomes "+", every other byte is %XX.
    static QByteArray encodeForm(const FormFields &fields);

signals:
    // The backend refused the access token a request carried (401): it expired or was revoked.
    void unauthorized();

private:
    QNetworkRequest request(const QString &pathAndQuery) const;
    QCoro::Task<BackendResponse> finish(QNetworkReply *reply);

    QUrl m_baseUrl;
    QString m_accessToken;
    QNetworkAccessManager m_network;
};
