/*
 * Signs a user in through the system browser with an OAuth 2.0 authorization-code flow using PKCE,
 * then reads their profile. login() builds the /authorize address, marks a sign-in as pending by
 * storing its scheme, and suspends on the browserReturned signal. handleCallback() and cancel()
 * emit that signal and so resume it. Once a return with the matching state arrives, the code is
 * traded at /oauth/token through jsonReply(), and the access token is used to read /userinfo.
 * m_pendingScheme is the shared state: it is non-empty while login() waits, and each exit from
 * that wait clears it while the object still exists.
 */
#include "web_auth.h"

#include "app_error.h"
#include "logging.h"
#include "url_opener.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <qcoronetworkreply.h>
#include <qcorosignal.h>

namespace {

// Returns `bytes` random bytes as unpadded base64url text. The system generator fills bytes / 4
// words, so 48 bytes are 12 words and give 64 characters, and 24 bytes give 32 characters.
QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString redirectUri(const QString &scheme)
{
    return scheme + QStringLiteral("://callback");
}

QCoro::Task<QJsonObject> jsonReply(QNetworkReply *reply, const QString &what)
{
    // Hands the reply to deleteLater when the coroutine ends, on the normal return and on the
    // throw alike.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    if (status != 200) {
        // The message prefers the provider's error_description, then its error code, then Qt's own
        // error text; a 400 body of {"error":"invalid_grant"} becomes "Signing in failed:
        // invalid_grant".
        const QString reason = body.value("error_description")
                                   .toString(body.value("error").toString(reply->errorString()));
        throw AppError(what + QStringLiteral(" failed: ") + reason);
    }
    co_return body;
}

} // namespace

bool isValidScheme(const QString &scheme)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return valid.match(scheme).hasMatch();
}

WebAuth::WebAuth(QString domain, QString clientId, std::shared_ptr<UrlOpener> opener,
                 QObject *parent)
    : QObject(parent), m_clientId(std::move(clientId)), m_opener(std::move(opener))
{
    m_base =
        QUrl(domain.contains(QStringLiteral("://")) ? domain : QStringLiteral("https://") + domain);
}

QUrl WebAuth::endpoint(const QString &path) const
{
    QUrl url = m_base;
    url.setPath(m_base.path().chopped(m_base.path().endsWith('/') ? 1 : 0) + path);
    return url;
}

bool WebAuth::handleCallback(const QUrl &url)
{
    // Only a pending sign-in with the same scheme accepts the address; login() then checks its
    // state itself.
    if (m_pendingScheme.isEmpty() || url.scheme() != m_pendingScheme)
        return false;
    emit browserReturned(url);
    return true;
}

void WebAuth::cancel()
{
    // The empty URL is the cancellation marker that login() tests for; with nothing pending there
    // is no one to notify.
    if (isWaitingForBrowser())
        emit browserReturned(QUrl());
}

QCoro::Task<Credentials> WebAuth::login(QString scheme)
{
    if (!isValidScheme(scheme))
        throw AppError(QStringLiteral("Sign-in is not configured: AUTH0_CUSTOM_SCHEME is missing"));
    // Tells, after each resumption, whether this object was destroyed while the browser was open,
    // so its members are not touched then.
    QPointer<WebAuth> self(this);
    const QString verifier = randomUrlSafe(48);
    const QString state = randomUrlSafe(24);
    // The PKCE S256 challenge is the SHA-256 of the verifier's text in unpadded base64url, 43
    // characters; the verifier itself is only sent later, to the token endpoint.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    QUrl authorize = endpoint(QStringLiteral("/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), m_clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri(scheme));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid profile email"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    authorize.setQuery(query);

    // Set before opening the browser so that a return arriving quickly is already accepted by
    // handleCallback(); cleared again if the browser cannot be opened, so nothing stays pending.
    m_pendingScheme = scheme;
    if (!m_opener->open(authorize)) {
        m_pendingScheme.clear();
        throw AppError(QStringLiteral("Could not open the browser for signing in"));
    }
    qCInfo(lcAuth).noquote() << "🌐 Waiting for the browser to return from sign-in";

    // Return addresses that are not this sign-in's (a stale or forged state) are ignored.
    QUrlQuery returned;
    for (;;) {
        const QUrl callback = co_await qCoro(this, &WebAuth::browserReturned);
        // An empty address comes from cancel(); clearing the scheme is skipped when the object is
        // gone.
        if (!self || callback.isEmpty()) {
            if (self)
                m_pendingScheme.clear();
            throw AppError(QStringLiteral("Sign-in was cancelled"));
        }
        returned = QUrlQuery(callback);
        // A return whose state differs does not end the wait; the loop suspends again for the next
        // browserReturned.
        if (returned.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state)
            break;
        qCWarning(lcAuth) << "⚠️ Ignored a sign-in return with the wrong state";
    }
    m_pendingScheme.clear();
    // The provider reports a refused or failed sign-in with an error item, and optionally
    // error_description, in the return address.
    if (returned.hasQueryItem(QStringLiteral("error"))) {
        const QString description =
            returned.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        throw AppError(description.isEmpty()
                           ? returned.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded)
                           : description);
    }
    const QString code = returned.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw AppError(QStringLiteral("The sign-in returned no authorization code"));

    // Lives in the coroutine frame, so it stays alive across both awaited replies.
    QNetworkAccessManager network;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("client_id"), m_clientId);
    form.addQueryItem(QStringLiteral("code"), code);
    form.addQueryItem(QStringLiteral("code_verifier"), verifier);
    // The exchange must carry the same redirect_uri as the authorize step and the verifier whose
    // hash was sent there.
    form.addQueryItem(QStringLiteral("redirect_uri"), redirectUri(scheme));
    QNetworkRequest tokenRequest(endpoint(QStringLiteral("/oauth/token")));
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *tokenReply =
        network.post(tokenRequest, form.toString(QUrl::FullyEncoded).toUtf8());
    const QJsonObject tokens = co_await jsonReply(tokenReply, QStringLiteral("Signing in"));
    const QString accessToken = tokens.value("access_token").toString();
    if (accessToken.isEmpty())
        throw AppError(QStringLiteral("The sign-in returned no access token"));
    DebugLog::redact(accessToken);

    QNetworkRequest profileRequest(endpoint(QStringLiteral("/userinfo")));
    profileRequest.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QNetworkReply *profileReply = network.get(profileRequest);
    const QJsonObject profile =
        co_await jsonReply(profileReply, QStringLiteral("Reading the profile"));
    // A profile without a string sub is refused even after a successful reply.
    if (!profile.value("sub").isString())
        throw AppError(QStringLiteral("The profile has no subject identifier"));
    co_return Credentials{accessToken, profile.toVariantMap()};
}

QCoro::Task<> WebAuth::logout(QString scheme)
{
    QUrl url = endpoint(QStringLiteral("/v2/logout"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), m_clientId);
    // Without a valid scheme the sign-out address carries only client_id, so the browser is not
    // sent back to the app.
    if (isValidScheme(scheme))
        query.addQueryItem(QStringLiteral("returnTo"), scheme + QStringLiteral("://logout"));
    url.setQuery(query);
    if (!m_opener->open(url))
        throw AppError(QStringLiteral("Could not open the browser to sign out"));
    co_return;
}
