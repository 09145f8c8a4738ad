#pragma once

#include "database.h"
#include "guarded_server.h"
#include "http_support.h"
#include "speech/speech_scripts.h"

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace localserver {

struct ServerOptions
{
    int port = 0;    // 0: any free port
    QString dataDir; // SQLite database and stored audio
    bool enableControl = false;
    QString clientId = QStringLiteral("vellora-desktop");
    // The only addresses the client may be sent back to, compared exactly: after sign-in, and
    // after sign-out. The app returns through its custom URL scheme.
    QStringList redirectUris{QStringLiteral("vellora://callback")};
    QStringList logoutReturnUris{QStringLiteral("vellora://logout")};
    int speechKeyLifetimeSeconds = 3600;
};

// How a path's body is read before its handler runs.
enum class Body { None, Form, Json, Multipart };

// The local stand-in for the backend and the sign-in provider, on 127.0.0.1 only.
class LocalServer
{
public:
    // Largest accepted upload (the file part); larger ones get 413.
    static constexpr qint64 kMaxUploadBytes = 1073741824;

    explicit LocalServer(ServerOptions options);
    ~LocalServer();

    // Binds and starts serving on a thread of its own; returns once it listens. Throws when the
    // port cannot be bound.
    void start();
    void stop();
    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    Database &db() { return *m_db; }
    const ServerOptions &options() const { return m_options; }
    QString audioDir() const { return m_options.dataDir + QStringLiteral("/audio"); }

    using Handler = std::function<Reply(ApiCall &)>;
    // An API route: the access token is checked, the body read as `body`, and the user the
    // request names (under any of the usual keys) must be the token's user.
    void api(const char *method, const char *path, Body body, Handler handler,
             bool namesUser = true);
    // A route with no access check (sign-in pages, media, public pages).
    void open(const char *method, const char *path,
              std::function<Reply(const httplib::Request &)> handler);

    // The user an access token belongs to, or empty.
    QString userForAccessToken(const QString &token);
    // Issues an access token for a user (the sign-in provider and the control API use it).
    QString issueAccessToken(const QString &sub);
    // Creates or updates a user; returns its subject identifier.
    QString upsertUser(const QString &name, const QString &email);
    // Everything issued to the user stops working: access tokens, speech keys, billing links,
    // codes not yet exchanged, browser sign-ins.
    void revokeCredentials(const QString &sub);

    // Adds an entry to the request log for traffic that is not HTTP (the speech configuration).
    void logEvent(const QString &path, const QString &body);
    // The request log as received, for tests in the same process, which check what a client sent;
    // only credential headers are left out. The control API serves it with secrets redacted.
    QJsonArray requestLog();

    // Resets every table and the request log (control API).
    void reset();

    SpeechScripts &speechScripts() { return m_speechScripts; }
    // Runs `job` on the server's background pool (transcription of uploaded files).
    void runInBackground(std::function<void()> job);

    // What requests to `path` meet instead of the real handling: a wait of delayMs, then (when
    // status is not 0) a canned reply. The control API sets these too.
    struct Fault
    {
        int status = 0;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
    };
    void setFault(const std::string &path, Fault fault);
    void clearFault(const std::string &path);

private:
    void logRequest(const httplib::Request &request, const QJsonObject &multipartSummary = {});
    void appendToLog(const QJsonObject &entry);
    // A GET route, or a POST route whose body is read (up to kMaxPlainBody) before its handler.
    void route(const char *method, const char *path, httplib::Server::Handler handler);
    bool applyFault(const std::string &path, httplib::Response &response);
    void send(httplib::Response &response, const Reply &reply);
    void registerControlApi();

    ServerOptions m_options;
    std::unique_ptr<Database> m_db;
    GuardedServer m_http;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
    int m_port = 0;

    SpeechScripts m_speechScripts;
    QThreadPool m_background;

    std::mutex m_stateMutex;
    std::map<std::string, Fault> m_faults;
    std::deque<QJsonObject> m_requestLog;
};

} // namespace localserver
