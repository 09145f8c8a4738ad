/*
 * Implements a local OAuth 2.0 sign-in provider where the browser supplies a name and e-mail
 * instead of a password. GET /authorize validates the client's request and serves a form whose
 * hidden fields carry that request into POST /authorize, which validates it again and calls
 * issueCode. issueCode finds or creates the user, stores a hashed one-time code with its PKCE
 * challenge and a hashed browser session, then redirects back with the code and state. The app
 * exchanges the code once at /oauth/token, reads the profile at /userinfo, and /v2/logout revokes
 * credentials found through the session cookie or a bearer token.
 */
#include "auth_provider.h"

#include "input_limits.h"
#include "local_server.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace localserver {

namespace {

// Codes expire 300 seconds after issue; browser sessions and their cookie last 30 days, that is
// 2,592,000 seconds.
constexpr int kCodeLifetimeSeconds = 300;
constexpr int kBrowserSessionSeconds = 30 * 24 * 3600;
// The browser's sign-in: what lets a sign-out in the same browser find whom to sign out.
const std::string kSessionCookie = "vellora_session";

QString param(const httplib::Request &request, const char *name)
{
    return QString::fromStdString(request.get_param_value(name));
}

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

// A refusal shown in the browser, which is where these requests come from: no redirect, since
// the address to return to is what may be wrong.
class PageError : public std::exception
{
public:
    explicit PageError(QString message) : message(std::move(message)) {}
    const char *what() const noexcept override { return "page error"; }
    // The message is HTML-escaped because it can echo request values such as the rejected redirect
    // address.
    Reply reply(const QString &title) const
    {
        return Reply::html(
            htmlPage(title, QStringLiteral("<p>%1</p><p>Start again from the app.</p>")
                                .arg(htmlEscape(message))),
            400);
    }
    QString message;
};

// Answers with `handle`'s reply, or the page of its refusal under `title`.
template <typename Handle> Reply orRefusalPage(const QString &title, Handle &&handle)
{
    // Only PageError becomes a refusal page; any other exception passes through unchanged.
    try {
        return handle();
    } catch (const PageError &e) {
        return e.reply(title);
    }
}

// Scans the Cookie header's semicolon-separated pairs, dropping leading spaces from each, and
// returns the value of the first pair whose name matches exactly. For "a=1; vellora_session=xyz"
// it returns "xyz"; a header without the cookie gives an empty string.
std::string cookieValue(const httplib::Request &request, const std::string &name)
{
    const std::string header = request.get_header_value("Cookie");
    const std::string prefix = name + "=";
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string item = header.substr(start, end - start);
        item.erase(0, item.find_first_not_of(' '));
        if (item.rfind(prefix, 0) == 0)
            return item.substr(prefix.size());
        start = end + 1;
    }
    return {};
}

// Throws PageError, so an over-long name or e-mail shows as a refusal page instead of reaching
// upsertUser.
QString checkedProfileField(const char *what, const QString &value)
{
    if (value.size() > kMaxNameLength)
        throw PageError(QStringLiteral("The %1 is longer than %2 characters.")
                            .arg(QLatin1String(what))
                            .arg(kMaxNameLength));
    return value;
}

// Each value is percent-encoded before it is added, so an & or = inside state or the error text
// cannot split into extra parameters. Query items already in the redirect address are kept.
QString withQuery(const QString &redirect, const QList<QPair<QString, QString>> &items)
{
    QUrl url(redirect);
    QUrlQuery query(url);
    for (const auto &[key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

struct AuthorizeRequest
{
    QString clientId, redirectUri, state, challenge, method;
};

// Only the client's registered addresses, compared exactly: anything else could hand the code
// to someone else.
AuthorizeRequest readAuthorize(const httplib::Request &request, const ServerOptions &options)
{
    // Client and redirect address are checked first. Until the redirect address is known to be
    // registered, no error may be sent there, which is why every failure here is a page.
    AuthorizeRequest a{param(request, "client_id"), param(request, "redirect_uri"),
                       param(request, "state"), param(request, "code_challenge"),
                       param(request, "code_challenge_method")};
    if (a.clientId != options.clientId)
        throw PageError(QStringLiteral("The application asking to sign you in is not known here."));
    if (!options.redirectUris.contains(a.redirectUri))
        throw PageError(
            QStringLiteral("The address to return to (%1) is not registered for this application.")
                .arg(a.redirectUri));
    if (param(request, "response_type") != QLatin1String("code"))
        throw PageError(
            QStringLiteral("The sign-in request is malformed: response_type must be code."));
    // Only S256 is accepted; a missing method or plain is refused, as is a missing challenge.
    if (a.challenge.isEmpty() || a.method != QLatin1String("S256"))
        throw PageError(
            QStringLiteral("The sign-in request is malformed: PKCE with S256 is required."));
    return a;
}

// The form posts back to /authorize, and the hidden inputs repeat the original query parameters,
// HTML-escaped, so the POST handler can run readAuthorize again on the same values.
QString loginPage(const httplib::Request &request)
{
    QString hidden;
    for (const char *name : {"client_id", "redirect_uri", "state", "code_challenge",
                             "code_challenge_method", "response_type", "scope"})
        hidden += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                      .arg(QString::fromLatin1(name), htmlEscape(param(request, name)));
    // The CSS percent signs are written as %% in the template and turned back into single % signs
    // after the hidden fields are inserted.
    return QStringLiteral(
               R"(<!doctype html><html><head><meta charset="utf-8"><title>Sign in · Vellora local</title>
<style>body{font-family:Inter,sans-serif;background:linear-gradient(135deg,#0169FF,#009DFF);height:100vh;margin:0;
display:flex;align-items:center;justify-content:center}form{background:#fff;padding:32px;border-radius:16px;width:320px;
box-shadow:0 8px 24px rgba(0,0,0,.2)}h1{margin:0 0 16px;font-size:22px}label{display:block;margin:12px 0 4px;color:#444}
input[type=text],input[type=email]{width:100%%;box-sizing:border-box;padding:10px;border:1px solid #ccc;border-radius:8px}
button{margin-top:20px;width:100%%;padding:12px;border:0;border-radius:8px;background:#0169FF;color:#fff;font-size:16px}
</style></head><body><form method="post" action="/authorize"><h1>Sign in to Vellora</h1>
<p>Local sign-in: no password, this account lives on this machine only.</p>%1
<label>Name</label><input type="text" name="name" required><label>E-mail</label><input type="email" name="email" required>
<button type="submit">Continue</button></form></body></html>)")
        .arg(hidden)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

void registerAuthProvider(LocalServer &server)
{
    // The code goes back to the app; the browser keeps a cookie naming its sign-in.
    auto issueCode = [&server](const AuthorizeRequest &a, const QString &name,
                               const QString &email) {
        // Both fields are length-checked first. A PageError thrown here reaches the orRefusalPage
        // of whichever /authorize handler called issueCode.
        const QString sub = server.upsertUser(checkedProfileField("name", name),
                                              checkedProfileField("e-mail", email));
        // Only the SHA-256 hex of the code is stored; the raw code travels only in the redirect,
        // and /oauth/token hashes what it receives to find the row.
        const QString code = randomToken(24);
        server.db().exec("INSERT INTO auth_codes (code, sub, client_id, redirect_uri, "
                         "code_challenge, expires_at) "
                         "VALUES (?, ?, ?, ?, ?, ?)",
                         {sha256Hex(code), sub, a.clientId, a.redirectUri, a.challenge,
                          nowSeconds() + kCodeLifetimeSeconds});
        // The session is stored hashed the same way, and its raw value goes only into the HttpOnly
        // cookie that /v2/logout later reads.
        const QString session = randomToken(24);
        server.db().exec("INSERT INTO browser_sessions (id, sub, expires_at) VALUES (?, ?, ?)",
                         {sha256Hex(session), sub, nowSeconds() + kBrowserSessionSeconds});
        Reply reply =
            Reply::redirect(withQuery(a.redirectUri, {{"code", code}, {"state", a.state}}));
        reply.headers.push_back({"Set-Cookie", kSessionCookie + "=" + session.toStdString() +
                                                   "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                                   std::to_string(kBrowserSessionSeconds)});
        return reply;
    };

    server.open("GET", "/authorize", [&server, issueCode](const httplib::Request &request) {
        return orRefusalPage(QStringLiteral("Sign-in refused"), [&] {
            const AuthorizeRequest a = readAuthorize(request, server.options());
            // auto_approve=1 skips the form, using the given name and e-mail or the test defaults
            // when a parameter is absent; the client and redirect checks have already passed by
            // this point.
            if (param(request, "auto_approve") == QLatin1String("1")) {
                const QString name = request.has_param("name") ? param(request, "name")
                                                               : QStringLiteral("Test User");
                const QString email = request.has_param("email")
                                          ? param(request, "email")
                                          : QStringLiteral("test@example.com");
                return issueCode(a, name, email);
            }
            // deny=1 returns to the app with access_denied and the original state, which is done
            // only after readAuthorize has accepted the redirect address.
            if (param(request, "deny") == QLatin1String("1"))
                return Reply::redirect(withQuery(
                    a.redirectUri, {{"error", "access_denied"},
                                    {"error_description", "The user cancelled the sign-in"},
                                    {"state", a.state}}));
            return Reply::html(loginPage(request));
        });
    });

    server.open("POST", "/authorize", [&server, issueCode](const httplib::Request &request) {
        return orRefusalPage(QStringLiteral("Sign-in refused"), [&] {
            // The form fields are merged into a copy's parameters, so readAuthorize and param see
            // the hidden fields and inputs just as they would see a query string.
            httplib::Request withForm = request;
            for (const auto &[key, value] : parseForm(request.body))
                withForm.params.emplace(key.toStdString(), value.toStdString());
            const AuthorizeRequest a = readAuthorize(withForm, server.options());
            const QString name = param(withForm, "name").trimmed();
            const QString email = param(withForm, "email").trimmed();
            // Either field alone is enough; both blank after trimming is refused.
            if (name.isEmpty() && email.isEmpty())
                throw PageError(QStringLiteral("A name or an e-mail is needed."));
            return issueCode(a, name, email);
        });
    });

    server.open("POST", "/oauth/token", [&server](const httplib::Request &request) {
        const Fields form = parseForm(request.body);
        if (fieldValue(form, "grant_type") != QLatin1String("authorization_code"))
            return Reply::json({{"error", "unsupported_grant_type"}}, 400);
        const QString code = fieldValue(form, "code");
        const QString verifier = fieldValue(form, "code_verifier");
        // A code is good for one exchange, whatever its outcome.
        const Row row = server.db().transaction([&] {
            Row found =
                server.db().one("SELECT * FROM auth_codes WHERE code = ?", {sha256Hex(code)});
            server.db().exec("DELETE FROM auth_codes WHERE code = ?", {sha256Hex(code)});
            return found;
        });
        // S256 as PKCE defines it: unpadded base64url of the SHA-256 of the verifier, compared
        // with the challenge stored at /authorize.
        const QString expectedChallenge = QString::fromLatin1(
            QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // Every failure gives the same 403 invalid_grant reply. A code whose expires_at equals the
        // current second is still accepted.
        if (row.isEmpty() || row.value("expires_at").toLongLong() < nowSeconds() ||
            row.value("client_id").toString() != fieldValue(form, "client_id") ||
            row.value("redirect_uri").toString() != fieldValue(form, "redirect_uri") ||
            verifier.isEmpty() || row.value("code_challenge").toString() != expectedChallenge)
            return Reply::json(
                {{"error", "invalid_grant"}, {"error_description", "Invalid authorization code"}},
                403);
        const QString sub = row.value("sub").toString();
        return Reply::json({{"access_token", server.issueAccessToken(sub)},
                            {"token_type", "Bearer"},
                            {"expires_in", 30 * 24 * 3600},
                            {"scope", "openid profile email"}});
    });

    server.open("GET", "/userinfo", [&server](const httplib::Request &request) {
        const QString sub = server.userForAccessToken(bearerToken(request));
        if (sub.isEmpty())
            return Reply::json({{"error", "invalid_token"}}, 401);
        const Row user = server.db().one("SELECT * FROM users WHERE sub = ?", {sub});
        // updated_at reports the user's creation time. email_verified is sent as false whenever an
        // e-mail is present, and empty name or e-mail fields are left out.
        QJsonObject profile{{"sub", sub}, {"updated_at", user.value("created_at").toString()}};
        if (!user.value("name").toString().isEmpty())
            profile.insert("name", user.value("name").toString());
        if (!user.value("email").toString().isEmpty()) {
            profile.insert("email", user.value("email").toString());
            profile.insert("email_verified", false);
        }
        return Reply::json(profile);
    });

    // Signs out the user of this browser's sign-in (or of the access token sent along): every
    // credential they were issued stops working.
    server.open("GET", "/v2/logout", [&server](const httplib::Request &request) {
        return orRefusalPage(QStringLiteral("Sign-out refused"), [&] {
            const QString returnTo = param(request, "returnTo");
            // client_id is optional here but must match if sent; returnTo, when given, must
            // exactly equal one of the registered logout addresses.
            if (request.has_param("client_id") &&
                param(request, "client_id") != server.options().clientId)
                throw PageError(
                    QStringLiteral("The application asking to sign you out is not known here."));
            if (!returnTo.isEmpty() && !server.options().logoutReturnUris.contains(returnTo))
                throw PageError(
                    QStringLiteral(
                        "The address to return to (%1) is not registered for this application.")
                        .arg(returnTo));
            // The cookie's value is hashed to match the stored session id. An unknown or expired
            // session leaves sub empty, and the bearer token is tried instead.
            const QString session =
                sha256Hex(QString::fromStdString(cookieValue(request, kSessionCookie)));
            QString sub =
                server.db()
                    .one("SELECT sub FROM browser_sessions WHERE id = ? AND expires_at > ?",
                         {session, nowSeconds()})
                    .value("sub")
                    .toString();
            if (sub.isEmpty())
                sub = server.userForAccessToken(bearerToken(request));
            // If no user is found, nothing is revoked, but the reply and the cookie-clearing below
            // still go out.
            if (!sub.isEmpty())
                server.revokeCredentials(sub);
            Reply reply = returnTo.isEmpty()
                              ? Reply::html(htmlPage(QStringLiteral("Signed out"),
                                                     QStringLiteral("<p>You are signed out.</p>")))
                              : Reply::redirect(returnTo);
            // Max-Age=0 deletes the session cookie on both the page path and the redirect path.
            reply.headers.push_back(
                {"Set-Cookie", kSessionCookie + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0"});
            return reply;
        });
    });
}

} // namespace localserver
