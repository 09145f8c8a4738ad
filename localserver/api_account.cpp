#include "api_account.h"

#include "local_server.h"

#include <QDate>
#include <QDateTime>

namespace localserver {

namespace {

constexpr qint64 kMonthlyAllowanceSeconds = 10 * 3600;
constexpr qint64 kHeartbeatSeconds = 5;

qint64 usageThisMonth(LocalServer &server, const QString &sub)
{
    const QDate today = QDate::currentDate();
    const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0), Qt::UTC);
    const QString since = monthStart.toString(Qt::ISODateWithMs);
    const qint64 recorded = server.db()
                                .one("SELECT COALESCE(SUM(audio_length), 0) AS s FROM transcripts "
                                     "WHERE sub = ? AND created_at >= ?",
                                     {sub, since})
                                .value("s")
                                .toLongLong();
    const qint64 heartbeats =
        server.db()
            .one("SELECT COUNT(*) AS n FROM translation_billing WHERE sub = ? AND kind = "
                 "'heartbeat' AND at >= ?",
                 {sub, monthStart.toSecsSinceEpoch()})
            .value("n")
            .toLongLong();
    return recorded + heartbeats * kHeartbeatSeconds;
}

} // namespace

void registerAccountApi(LocalServer &server)
{
    server.api("POST", "/api/users/userdata", Body::Json, [&server](ApiCall &call) {
        return Reply::json(
            {{"subData", QJsonObject{{"planName", "Local Free"},
                                     {"currentMonthUsageSeconds", usageThisMonth(server, call.sub)},
                                     {"maxAllowedSeconds", kMonthlyAllowanceSeconds}}}});
    });

    server.api("POST", "/api/auth/billing-open-token", Body::Form, [&server](ApiCall &call) {
        const QString token = randomToken(24);
        server.db().exec("INSERT INTO billing_tokens (token, sub, expires_at) VALUES (?, ?, ?)",
                         {sha256Hex(token), call.sub, nowSeconds() + 600});
        return Reply::json({{"error", token}});
    });

    server.api("POST", "/api/users/accdell", Body::Json, [&server](ApiCall &call) {
        server.db().exec("INSERT INTO account_deletions (sub, at) VALUES (?, ?)",
                         {call.sub, nowSeconds()});
        // The account is on its way out: nothing issued to it works any more.
        server.revokeCredentials(call.sub);
        return Reply::ok();
    });

    server.open("GET", "/subscribe", [&server](const httplib::Request &request) {
        const Row row = server.db().one(
            "SELECT sub FROM billing_tokens WHERE token = ? AND expires_at > ?",
            {sha256Hex(QString::fromStdString(request.get_param_value("token"))), nowSeconds()});
        if (row.isEmpty())
            return Reply::html(
                htmlPage("Subscription",
                         "<p>This link has expired. Open it again from the app.</p>"),
                403);
        const qint64 used = usageThisMonth(server, row.value("sub").toString());
        return Reply::html(htmlPage(
            "Subscription",
            QStringLiteral("<p>Plan: <b>Local Free</b></p><p>Used this month: %1 of %2 minutes.</p>"
                           "<p>The local server has no paid plans.</p>")
                .arg(used / 60)
                .arg(kMonthlyAllowanceSeconds / 60)));
    });

    server.open("GET", "/Privacy", [](const httplib::Request &) {
        return Reply::html(htmlPage(
            "Privacy Policy", "<p>The local server keeps everything on this machine, in its data "
                              "directory. Nothing is sent anywhere else.</p>"));
    });
    server.open("GET", "/Terms", [](const httplib::Request &) {
        return Reply::html(htmlPage(
            "Terms of Service", "<p>The local server is a development and demonstration stand-in. "
                                "Use it at your own risk.</p>"));
    });
}

} // namespace localserver
