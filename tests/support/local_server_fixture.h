/*
 * Runs the local server inside the test process and talks to it over real HTTP. Each fixture owns
 * a temporary data directory, a server bound to it with the control API enabled, and one network
 * manager that every helper funnels through send(). The typed helpers (createUser, apiKey,
 * approveSignIn, fault) build a body or query and read the JSON answer, while requests() reads the
 * server's log directly. restart() keeps the data directory, so whatever the first server wrote is
 * still there for the second. Each call blocks the test but turns the event loop meanwhile, so the
 * server in this same process can answer.
 */
#pragma once

#include "local_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// The local server in-process on a free port, with a fresh data directory and the control API on,
// plus a plain HTTP client to drive it the way any peer would.
class LocalServerFixture
{
public:
    // One HTTP reply as the client saw it. status stays 0 when the reply carries no HTTP status
    // code.
    struct Answer
    {
        int status = 0;
        QByteArray body;
        // Header names are stored lower-cased, so the lookup lowers `name` too:
        // header("Content-Type") finds content-type. A missing header gives an empty array.
        QByteArray header(const char *name) const
        {
            return headers.value(QByteArray(name).toLower());
        }
        // An empty object when the body is not a JSON object.
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
        QHash<QByteArray, QByteArray> headers;
    };
    struct User
    {
        QString sub;
        QString token;
    };

    LocalServerFixture() { startServer(); }

    localserver::LocalServer &server() { return *m_server; }
    QString url(const QString &path) const { return m_server->baseUrl() + path; }
    const QString &dataDir() const { return m_dataPath; }

    // Stops the server and starts a new one on the same data directory.
    void restart()
    {
        // The old server is destroyed before the new one starts, so the two never run at once on
        // the same data directory.
        m_server.reset();
        startServer();
    }

    User createUser(const QString &name = QStringLiteral("Ada Lovelace"),
                    const QString &email = QStringLiteral("ada@example.com"))
    {
        const QJsonObject body =
            send("POST", "/_control/users",
                 QJsonDocument(QJsonObject{{"name", name}, {"email", email}}).toJson(),
                 "application/json")
                .json();
        // Both fields come out empty when the control API answers with anything but a JSON object
        // carrying them.
        return {body.value("sub").toString(), body.value("access_token").toString()};
    }

    // What clients sent, as received: read in-process, since /_control/requests redacts the
    // secrets tests compare.
    QJsonArray requests(const QString &path = {})
    {
        QJsonArray all = m_server->requestLog();
        if (path.isEmpty())
            return all;
        QJsonArray matching;
        for (const QJsonValue &entry : all)
            if (entry.toObject().value("path").toString() == path)
                matching.append(entry);
        return matching;
    }

    // The JSON body of the last request to `path`.
    QJsonObject lastJsonBody(const QString &path)
    {
        const QJsonArray sent = requests(path);
        // The logged body is text and is parsed again here. With no request to `path`, or a body
        // that is not a JSON object, the result is an empty object.
        return sent.isEmpty() ? QJsonObject()
                              : QJsonDocument::fromJson(
                                    sent.last().toObject().value("body").toString().toUtf8())
                                    .object();
    }

    // The provider's sign-in page as the app's browser asks for it, approved at once for
    // `profile` (name, email): the local server's shortcut for a browser that a test plays.
    Answer approveSignIn(const QString &codeChallenge,
                         const QList<QPair<QString, QString>> &profile)
    {
        // The fixed items make a PKCE-style request with the S256 method and auto_approve set. The
        // profile pairs are appended after them, so a test can add a name and an email.
        QList<QPair<QString, QString>> items{{"response_type", "code"},
                                             {"client_id", "vellora-desktop"},
                                             {"redirect_uri", "vellora://callback"},
                                             {"state", "s"},
                                             {"code_challenge", codeChallenge},
                                             {"code_challenge_method", "S256"},
                                             {"auto_approve", "1"}};
        items += profile;
        QUrlQuery query;
        for (const auto &[key, value] : items)
            query.addQueryItem(key, QUrl::toPercentEncoding(value));
        return send("GET", "/authorize?" + query.toString(QUrl::FullyEncoded));
    }

    void fault(const QJsonObject &fault)
    {
        // Fails the running test through QCOMPARE unless the control API accepts the fault with
        // 200.
        QCOMPARE(send("POST", "/_control/fault", QJsonDocument(fault).toJson(), "application/json")
                     .status,
                 200);
    }

    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                const QByteArray &contentType = {}, const QString &bearer = {})
    {
        QNetworkRequest request(QUrl(url(path)));
        // Redirects are not followed, so a test sees the 3xx status and its Location header
        // itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        // sendCustomRequest takes any verb, so GET and POST share this one path.
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The reply may already be finished before the spy exists. Otherwise this waits up to 60
        // seconds, turning the event loop so the in-process server can answer. After a timeout the
        // answer is still read, with whatever status and body are there.
        if (!reply->isFinished())
            finished.wait(60000);
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        // Deleted later rather than now, because the reply's own signal delivery may still be in
        // progress.
        reply->deleteLater();
        return answer;
    }

    Answer postJson(const QString &path, const QJsonObject &body, const QString &bearer)
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                    "application/json", bearer);
    }

    // A key as the app asks for one: at `path` (desktop-key, translate-key; continue-key with the
    // key it continues) for `user`. "" when refused.
    QString apiKey(const User &user, const QString &path = QStringLiteral("/api/auth/desktop-key"),
                   const QString &previousKey = {})
    {
        // authID is always sent. previousKey is sent only when given, as for continue-key.
        QList<QPair<QString, QString>> fields{{"authID", user.sub}};
        if (!previousKey.isEmpty())
            fields.append({"previousKey", previousKey});
        // A refusal, or a body without api_key, gives an empty string.
        return postForm(path, fields, user.token).json().value("api_key").toString();
    }

    Answer postForm(const QString &path, const QList<QPair<QString, QString>> &fields,
                    const QString &bearer)
    {
        QByteArray body;
        // Pairs are joined with '&' in the given order, each key and value percent-encoded:
        // {authID, "a b"} becomes authID=a%20b.
        for (const auto &[key, value] : fields) {
            if (!body.isEmpty())
                body.append('&');
            body.append(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
        }
        return send("POST", path, body, "application/x-www-form-urlencoded", bearer);
    }

    Answer get(const QString &path, const QString &bearer)
    {
        return send("GET", path, {}, {}, bearer);
    }

private:
    void startServer()
    {
        localserver::ServerOptions options;
        // The path captured at construction is passed on, so a restart reuses the same directory.
        options.dataDir = m_dataPath;
        options.enableControl = true;
        m_server = std::make_unique<localserver::LocalServer>(options);
        m_server->start();
    }

    // Declared first, so it is destroyed last, after the server that writes into it.
    QTemporaryDir m_dataDir;
    // This works only because m_dataDir is initialised before it, in declaration order.
    QString m_dataPath = m_dataDir.path();
    std::unique_ptr<localserver::LocalServer> m_server;
    QNetworkAccessManager m_network;
};
