/*
 * A loopback HTTP server on GuardedServer that keeps its state in a private data directory and a
 * SQLite database. The constructor prepares the storage, sets body limits and handlers, and
 * registers the route groups, ending with a catch-all that refuses unknown paths. Routes come in
 * through open (unauthenticated), route (raw, with body reading) and api (bearer-token checked,
 * body parsed into an ApiCall). Each wrapper logs the request and may substitute an injected
 * fault. The fault table and the request log are shared between worker threads under m_stateMutex.
 * start must come before serving, and stop joins the listen thread and waits for background jobs.
 */
#include "local_server.h"

#include "api_account.h"
#include "api_library.h"
#include "api_recordings.h"
#include "api_tools.h"
#include "auth_provider.h"
#include "multipart_form.h"
#include "private_files.h"
#include "request_log.h"
#include "schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <chrono>
#include <stdexcept>

namespace localserver {

namespace {

// The keys under which requests name their user.
const QStringList kUserKeys = {"authID", "subID", "SubID", "subid", "sub", "userId"};

// The limit for every body except the two upload paths, enforced both against Content-Length and
// while chunks are read.
constexpr size_t kMaxPlainBody = 16 * 1024 * 1024;
// The file part may be 1 GiB; the fields and boundaries around it get a little room.
constexpr size_t kMaxUploadBody = size_t(LocalServer::kMaxUploadBytes) + 1024 * 1024;
// Past this many entries the oldest one is dropped.
constexpr size_t kMaxLoggedRequests = 10000;
// The log keeps the start of a larger body, and its size.
constexpr size_t kMaxLoggedBody = 256 * 1024;
// 30 days, or 2,592,000 seconds, from issue.
constexpr int kAccessTokenSeconds = 30 * 24 * 3600;

// Slow clients: a pause of more than this between two reads ends the connection, and so does a
// request that falls behind the pace GuardedServer asks for.
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kKeepAliveSeconds = 5;
// After 100 requests on one connection, httplib closes it.
constexpr size_t kRequestsPerConnection = 100;

// Only these paths may declare a body up to kMaxUploadBody in the pre-routing check.
bool isUploadPath(const std::string &path)
{
    return path == "/api/audio/upload" || path == "/api/audio/UploadSingleFile";
}

// Refuses a request whose body (or the rest of it) is left unread: the connection closes after
// the answer, so those bytes cannot be taken for the next request.
void refuseUnread(httplib::Response &response, const HttpError &error)
{
    response.status = error.status;
    response.set_content(QJsonDocument(QJsonObject{{"error", error.message}})
                             .toJson(QJsonDocument::Compact)
                             .toStdString(),
                         "application/json");
    // Without closing, unread body bytes still on the socket would be parsed as the next request
    // on a kept-alive connection.
    GuardedServer::closeAfterResponse(response);
}

// The body as it arrives, chunked or not, counted as it is read: past `limit` bytes the rest is
// refused rather than read.
std::string readBody(const httplib::ContentReader &reader, size_t limit)
{
    std::string body;
    bool tooLarge = false;
    // Returning false from the callback makes the reader stop and report failure.
    const bool complete = reader([&](const char *data, size_t length) {
        if (body.size() + length > limit) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    // Too large is tested before complete, since stopping for size also leaves complete false. A
    // body over the limit is thus a 413 rather than "incomplete".
    if (tooLarge)
        throw HttpError(413, QStringLiteral("body larger than %1 bytes").arg(limit));
    if (!complete)
        throw HttpError(400, QStringLiteral("incomplete body"));
    return body;
}

Fields queryFields(const httplib::Request &request)
{
    Fields fields;
    // Every query parameter is kept, repeats included.
    for (const auto &[key, value] : request.params)
        fields.append({QString::fromStdString(key), QString::fromStdString(value)});
    return fields;
}

} // namespace

LocalServer::LocalServer(ServerOptions options)
    : m_options(std::move(options)), m_http(GuardedServer::Limits{})
{
    if (m_options.dataDir.isEmpty())
        throw std::runtime_error("no data directory given");
    // The tmp directory receives multipart uploads before their handlers run.
    for (const QString &dir :
         {m_options.dataDir, audioDir(), m_options.dataDir + QStringLiteral("/tmp")})
        makePrivateDirectory(dir);
    const QString dbPath = m_options.dataDir + QStringLiteral("/vellora-localserver.sqlite");
    // SQLite gives its journal files the database's own mode.
    makePrivateFile(dbPath);
    // Journal files exist only when an earlier run left them, and they get the same treatment as
    // the database file.
    for (const char *journal : {"-wal", "-shm"})
        if (QFile::exists(dbPath + QLatin1String(journal)))
            makePrivateFile(dbPath + QLatin1String(journal));
    m_db = std::make_unique<Database>(dbPath);
    prepareSchema(*m_db);
    // With a single thread, jobs given to runInBackground run one after another.
    m_background.setMaxThreadCount(1); // one transcription at a time leaves a core for live speech

    // httplib's own cap is set to the largest any route accepts, and the smaller limit for other
    // paths is applied per request below.
    m_http.set_payload_max_length(kMaxUploadBody);
    m_http.set_read_timeout(kReadTimeoutSeconds);
    m_http.set_keep_alive_timeout(kKeepAliveSeconds);
    m_http.set_keep_alive_max_count(kRequestsPerConnection);
    m_http.set_pre_routing_handler([](const httplib::Request &request,
                                      httplib::Response &response) {
        // A body declared over its limit is refused before any of it is read: only uploads
        // may be large. Chunked bodies are counted as they are read (readBody, the
        // multipart collector).
        const std::string length = request.get_header_value("Content-Length");
        const size_t limit = isUploadPath(request.path) ? kMaxUploadBody : kMaxPlainBody;
        // strtoull reads a non-numeric length as 0, which passes here. For example, a POST to a
        // non-upload path declaring 20000000 bytes exceeds 16777216 and is answered 413 before any
        // body byte is read.
        if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > limit) {
            refuseUnread(response,
                         HttpError(413, QStringLiteral("body larger than %1 bytes").arg(limit)));
            return httplib::Server::HandlerResponse::Handled;
        }
        // A body is expected only when Content-Length or Transfer-Encoding is present; otherwise
        // GuardedServer treats the body as empty.
        GuardedServer::headAccepted(!length.empty() || request.has_header("Transfer-Encoding"));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // HttpError is caught inside the wrappers, so only other exceptions reach here, and they
    // answer with a fixed message that reveals nothing of the cause.
    m_http.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
            response.status = 500;
            response.set_content(R"({"error":"internal error"})", "application/json");
        });
    m_http.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        // Only an error with no body of its own is filled, for example a GET with no route, which
        // becomes {"error":"404"}.
        if (response.body.empty())
            response.set_content(
                QJsonDocument(QJsonObject{{"error", QString::number(response.status)}})
                    .toJson(QJsonDocument::Compact)
                    .toStdString(),
                "application/json");
    });
    if (m_options.enableControl)
        registerControlApi();
    registerAuthProvider(*this);
    registerRecordingApi(*this);
    registerLibraryApi(*this);
    registerToolsApi(*this);
    registerAccountApi(*this);
    // Last, so they only meet paths no route took: httplib would otherwise read a chunked body
    // of any size before its 404.
    const auto noSuchEndpoint = [](const httplib::Request &, httplib::Response &response,
                                   const httplib::ContentReader &) {
        refuseUnread(response, HttpError(404, QStringLiteral("no such endpoint")));
    };
    m_http.Post(".*", noSuchEndpoint)
        .Put(".*", noSuchEndpoint)
        .Patch(".*", noSuchEndpoint)
        .Delete(".*", noSuchEndpoint);
}

LocalServer::~LocalServer()
{
    stop();
}

void LocalServer::start()
{
    // Port 0 lets the system choose one, which bind_to_any_port returns. An explicit port that
    // fails to bind becomes -1, so either failure throws below.
    m_port = m_options.port == 0
                 ? m_http.bind_to_any_port("127.0.0.1")
                 : (m_http.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1);
    if (m_port <= 0)
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(m_options.port));
    m_thread = std::thread([this] {
        m_http.listen_after_bind();
        // This is set even when listening fails at once, so start's wait loop cannot spin forever.
        m_listenEnded = true;
    });
    // httplib's stop() does nothing to a server whose loop has not begun yet.
    while (!m_http.is_running() && !m_listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LocalServer::stop()
{
    // Only a started server has a loop to stop. Calling stop again, as the destructor does after
    // an explicit stop, only waits for background jobs.
    if (m_thread.joinable()) {
        m_http.stop();
        m_thread.join();
    }
    m_background.waitForDone();
}

void LocalServer::runInBackground(std::function<void()> job)
{
    m_background.start(std::move(job));
}

void LocalServer::send(httplib::Response &response, const Reply &reply)
{
    response.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name.c_str(), value);
    if (!reply.filePath.isEmpty()) {
        // The shared_ptr keeps the file open for as long as httplib holds the provider, after send
        // has returned.
        auto file = std::make_shared<QFile>(reply.filePath);
        if (!file->open(QIODevice::ReadOnly)) {
            // A file that cannot be opened answers 404 with no body set here.
            response.status = 404;
            return;
        }
        response.set_content_provider(
            size_t(file->size()), reply.contentType.c_str(),
            [file](size_t offset, size_t length, httplib::DataSink &sink) {
                if (!file->seek(qint64(offset)))
                    return false;
                // Each call reads at most 256 KiB from the requested offset. A failed seek or
                // empty read returns false and ends the stream.
                const QByteArray chunk = file->read(qint64(std::min<size_t>(length, 256 * 1024)));
                return !chunk.isEmpty() && sink.write(chunk.constData(), size_t(chunk.size()));
            });
        return;
    }
    // Every reply but an empty 302 gets its body and content type set, even when the body is
    // empty.
    if (!reply.body.empty() || reply.status != 302)
        response.set_content(reply.body, reply.contentType.c_str());
}

void LocalServer::logRequest(const httplib::Request &request, const QJsonObject &multipartSummary)
{
    QJsonObject headers;
    for (const auto &[name, value] : request.headers)
        headers.insert(QString::fromStdString(name), loggedHeaderValue(name, value));
    QJsonObject entry{{"method", QString::fromStdString(request.method)},
                      {"path", QString::fromStdString(request.path)},
                      {"headers", headers},
                      {"at", nowIso()}};
    QJsonObject query;
    for (const auto &[key, value] : request.params)
        query.insert(QString::fromStdString(key), QString::fromStdString(value));
    entry.insert("query", query);
    if (!multipartSummary.isEmpty())
        entry.insert("multipart", multipartSummary);
    else
        entry.insert("body",
                     QString::fromUtf8(request.body.data(),
                                       qsizetype(std::min(request.body.size(), kMaxLoggedBody))));
    if (request.body.size() > kMaxLoggedBody)
        entry.insert("bodySize", qint64(request.body.size()));

    appendToLog(entry);
}

void LocalServer::appendToLog(const QJsonObject &entry)
{
    // Called from worker threads, WebSocket events and the control API alike, so the log only
    // changes under the lock.
    std::lock_guard lock(m_stateMutex);
    m_requestLog.push_back(entry);
    if (m_requestLog.size() > kMaxLoggedRequests)
        m_requestLog.pop_front();
}

void LocalServer::logEvent(const QString &path, const QString &body)
{
    // Marked "WS" so these entries stand apart from HTTP requests in the same log.
    appendToLog(QJsonObject{{"method", "WS"}, {"path", path}, {"body", body}, {"at", nowIso()}});
}

QJsonArray LocalServer::requestLog()
{
    // Entries are copied under the lock so the caller can read them without holding it.
    std::lock_guard lock(m_stateMutex);
    QJsonArray entries;
    for (const QJsonObject &entry : m_requestLog)
        entries.append(entry);
    return entries;
}

bool LocalServer::applyFault(const std::string &path, httplib::Response &response)
{
    Fault fault;
    {
        std::lock_guard lock(m_stateMutex);
        const auto it = m_faults.find(path);
        if (it == m_faults.end())
            return false;
        // The fault is copied out so the sleep below runs without holding m_stateMutex; other
        // requests can log and look up faults meanwhile. Lookup is by the exact path string.
        fault = it->second;
    }
    if (fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    // A status of 0 only delays the request, and normal handling then continues.
    if (fault.status == 0)
        return false; // a delay only
    response.status = fault.status;
    response.set_content(fault.body, fault.contentType.c_str());
    return true;
}

void LocalServer::open(const char *method, const char *path,
                       std::function<Reply(const httplib::Request &)> handler)
{
    // Logging comes before the fault check, so faulted requests still appear in the log. Only
    // HttpError is turned into a JSON error here; other exceptions go to the exception handler.
    auto wrapped = [this, handler](const httplib::Request &request, httplib::Response &response) {
        logRequest(request);
        if (applyFault(request.path, response))
            return;
        try {
            send(response, handler(request));
        } catch (const HttpError &e) {
            send(response, Reply::error(e.status, e.message));
        }
    };
    route(method, path, wrapped);
}

void LocalServer::route(const char *method, const char *path, httplib::Server::Handler handler)
{
    // Every method other than GET is registered with Post.
    if (std::string_view(method) == "GET") {
        m_http.Get(path, std::move(handler));
        return;
    }
    m_http.Post(path, [this, handler](const httplib::Request &request, httplib::Response &response,
                                      const httplib::ContentReader &reader) {
        // The handler receives a copy with the body filled in, because the incoming request is
        // const and its body is not read yet.
        httplib::Request withBody = request;
        try {
            withBody.body = readBody(reader, kMaxPlainBody);
        } catch (const HttpError &e) {
            // A refused body is logged from the request without it, and the connection closes.
            logRequest(request);
            return refuseUnread(response, e);
        }
        handler(withBody, response);
    });
}

void LocalServer::api(const char *method, const char *path, Body body, Handler handler,
                      bool namesUser)
{
    // Runs the checks every API route shares, then the handler.
    auto run = [this, handler, namesUser](ApiCall &call, httplib::Response &response) {
        if (applyFault(call.http.path, response))
            return;
        // Every user key present and non-null, plus any field ending in "].authID" such as
        // "items[0].authID", must equal the token's user. For example, with sub "local|abc", the
        // body {"subID":"local|abc","userId":"x"} is a 401, and a body naming nobody is a 400.
        if (namesUser) {
            QStringList named;
            for (const QString &key : kUserKeys)
                if (!call.value(key).isNull())
                    named << call.value(key);
            for (const auto &[key, value] : call.fields)
                if (key.endsWith(QLatin1String("].authID")))
                    named << value;
            if (named.isEmpty())
                throw HttpError(400, QStringLiteral("the request names no user"));
            for (const QString &user : std::as_const(named))
                if (user != call.sub)
                    throw HttpError(
                        401, QStringLiteral("the access token does not belong to this user"));
        }
        send(response, handler(call));
    };

    auto authenticate = [this](const httplib::Request &request) {
        // A missing header, a non-Bearer header, and an unknown or expired token all end here as
        // an empty sub.
        const QString sub = userForAccessToken(bearerToken(request));
        if (sub.isEmpty())
            throw HttpError(401, QStringLiteral("missing or invalid access token"));
        return sub;
    };

    if (body == Body::Multipart) {
        m_http.Post(path, [this, run, authenticate](const httplib::Request &request,
                                                    httplib::Response &response,
                                                    const httplib::ContentReader &reader) {
            QString tempPath;
            MultipartFormCollector collector(
                kMaxUploadBytes, [this, &tempPath]() -> std::unique_ptr<QIODevice> {
                    tempPath = m_options.dataDir + QStringLiteral("/tmp/") + newId();
                    auto file = std::make_unique<QFile>(tempPath);
                    if (!file->open(QIODevice::WriteOnly, kPrivateFile))
                        return nullptr;
                    return file;
                });
            try {
                // The token is checked before any of the body is read, so an unauthenticated
                // upload is refused without storing anything.
                const QString sub = authenticate(request);
                if (!request.is_multipart_form_data())
                    throw HttpError(400, QStringLiteral("expected multipart/form-data"));
                const bool complete = reader(
                    [&](const httplib::MultipartFormData &part) {
                        return collector.beginPart(part.name, part.filename, part.content_type);
                    },
                    [&](const char *data, size_t length) {
                        return collector.append(data, length);
                    });
                const MultipartForm form = collector.finish(complete);
                // Text fields are logged under a "field:" prefix next to the part count and file
                // size.
                QJsonObject summary{{"parts", form.parts}, {"fileSize", form.fileSize}};
                for (const auto &[name, value] : form.fields)
                    summary.insert(QStringLiteral("field:") + name, value);
                logRequest(request, summary);
                ApiCall call{request,
                             sub,
                             {},
                             form.fields,
                             form.hasFile ? tempPath : QString(),
                             form.fileName,
                             form.fileSize};
                run(call, response);
            } catch (const HttpError &e) {
                logRequest(request,
                           QJsonObject{{"parts", collector.parts()}, {"rejected", e.status}});
                // The connection closes here as well, because an error can interrupt the read with
                // body bytes left on the socket.
                refuseUnread(response, e); // the body may be read only in part
            }
            // Runs after success and failure alike. A handler that keeps the upload must move the
            // file away before returning.
            if (!tempPath.isEmpty())
                QFile::remove(tempPath); // handlers move what they keep
        });
        return;
    }

    auto wrapped = [this, run, authenticate, body](const httplib::Request &request,
                                                   httplib::Response &response) {
        logRequest(request);
        try {
            const QString sub = authenticate(request);
            // Query parameters are the fields by default; a form body replaces them rather than
            // merging with them.
            ApiCall call{request, sub, {}, queryFields(request), {}, {}, 0};
            if (body == Body::Form) {
                call.fields = parseForm(request.body);
            } else if (body == Body::Json) {
                QJsonParseError error;
                const QJsonDocument doc =
                    QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
                // Empty text, invalid JSON and any non-object such as "[1]" are all a 400.
                if (error.error != QJsonParseError::NoError || !doc.isObject())
                    throw HttpError(400, QStringLiteral("body is not a JSON object"));
                call.json = doc.object();
            }
            run(call, response);
        } catch (const HttpError &e) {
            send(response, Reply::error(e.status, e.message));
        }
    };
    // For non-GET methods, route reads the body under kMaxPlainBody before this wrapper runs.
    route(method, path, wrapped);
}

QString LocalServer::userForAccessToken(const QString &token)
{
    if (token.isEmpty())
        return {};
    // Only the hash of the token is stored, so the lookup hashes the presented token. A token
    // whose expires_at equals now no longer matches.
    const Row row = m_db->one("SELECT sub FROM access_tokens WHERE token = ? AND expires_at > ?",
                              {sha256Hex(token), nowSeconds()});
    return row.value("sub").toString();
}

QString LocalServer::issueAccessToken(const QString &sub)
{
    // 32 random bytes, which come out as 43 characters. The plain token is returned only here and
    // is never stored.
    const QString token = randomToken(32);
    m_db->exec("INSERT INTO access_tokens (token, sub, expires_at) VALUES (?, ?, ?)",
               {sha256Hex(token), sub, nowSeconds() + kAccessTokenSeconds});
    return token;
}

void LocalServer::revokeCredentials(const QString &sub)
{
    // The five deletions go through one m_db->transaction call. The users row itself is kept.
    m_db->transaction([&] {
        for (const char *sql :
             {"DELETE FROM access_tokens WHERE sub = ?", "DELETE FROM speech_keys WHERE sub = ?",
              "DELETE FROM billing_tokens WHERE sub = ?", "DELETE FROM auth_codes WHERE sub = ?",
              "DELETE FROM browser_sessions WHERE sub = ?"})
            m_db->exec(sql, {sub});
    });
}

QString LocalServer::upsertUser(const QString &name, const QString &email)
{
    // One account per e-mail address (per name when there is none).
    const QString identity = email.trimmed().isEmpty() ? name.trimmed() : email.trimmed().toLower();
    // The sub is "local|" plus the first 24 hex digits of SHA-256 over the identity, so it is
    // stable across runs and resets.
    const QString sub =
        QStringLiteral("local|") +
        QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256)
                                .toHex()
                                .left(24));
    // A repeat sign-in overwrites name and email with the values as given, untrimmed, and keeps
    // the original created_at.
    m_db->exec("INSERT INTO users (sub, name, email, created_at) VALUES (?, ?, ?, ?) "
               "ON CONFLICT(sub) DO UPDATE SET name = excluded.name, email = excluded.email",
               {sub, name, email, nowIso()});
    return sub;
}

void LocalServer::reset()
{
    m_db->script("DELETE FROM users; DELETE FROM auth_codes; DELETE FROM access_tokens; DELETE "
                 "FROM speech_keys;"
                 "DELETE FROM recordings; DELETE FROM recording_tokens; DELETE FROM transcripts; "
                 "DELETE FROM folders;"
                 "DELETE FROM ai_tools; DELETE FROM contexts; DELETE FROM billing_tokens;"
                 "DELETE FROM translation_billing; DELETE FROM account_deletions;"
                 "DELETE FROM browser_sessions;");
    // Speech scripts are cleared outside m_stateMutex, while the faults and log below are cleared
    // under it.
    m_speechScripts.clear();
    std::lock_guard lock(m_stateMutex);
    m_faults.clear();
    m_requestLog.clear();
}

void LocalServer::setFault(const std::string &path, Fault fault)
{
    std::lock_guard lock(m_stateMutex);
    // A later fault for the same path replaces the earlier one.
    m_faults[path] = std::move(fault);
}

void LocalServer::clearFault(const std::string &path)
{
    std::lock_guard lock(m_stateMutex);
    m_faults.erase(path);
}

void LocalServer::registerControlApi()
{
    route("POST", "/_control/fault",
          [this](const httplib::Request &request, httplib::Response &response) {
              // A body that is not a JSON object reads as empty and ends in "missing path".
              const QJsonObject body =
                  QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
              const std::string path = body.value("path").toString().toStdString();
              if (path.empty())
                  return send(response, Reply::error(400, "missing path"));
              if (body.value("clear").toBool()) {
                  clearFault(path);
              } else {
                  // The body is given as text, or as base64 for bytes in another charset.
                  const std::string faultBody =
                      body.contains("bodyBase64")
                          ? QByteArray::fromBase64(body.value("bodyBase64").toString().toLatin1())
                                .toStdString()
                          : body.value("body").toString().toStdString();
                  // Absent fields default to status 0 (a delay only), delay 0 and
                  // "application/json".
                  setFault(
                      path,
                      Fault{body.value("status").toInt(), faultBody,
                            body.value("contentType").toString("application/json").toStdString(),
                            body.value("delayMs").toInt()});
              }
              response.set_content(R"({"success":true})", "application/json");
          });
    // Readable by anything on this machine: secrets are shown redacted.
    route("GET", "/_control/requests",
          [this](const httplib::Request &, httplib::Response &response) {
              QJsonArray entries;
              // Each entry is redacted as it is copied, so the stored log itself keeps full
              // values.
              for (const QJsonValue &entry : requestLog())
                  entries.append(redactedLogEntry(entry.toObject()));
              response.set_content(QJsonDocument(QJsonObject{{"requests", entries}})
                                       .toJson(QJsonDocument::Compact)
                                       .toStdString(),
                                   "application/json");
          });
    route("POST", "/_control/speech-script",
          [this](const httplib::Request &request, httplib::Response &response) {
              const QJsonObject body =
                  QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
              // Refused unless the script has a key or a sub, and steps.
              if (!m_speechScripts.setFromJson(body))
                  return send(response,
                              Reply::error(400, "a script needs a key or a sub, and steps"));
              response.set_content(R"({"success":true})", "application/json");
          });
    route("POST", "/_control/reset", [this](const httplib::Request &, httplib::Response &response) {
        reset();
        response.set_content(R"({"success":true})", "application/json");
    });
    // A signed-in user without the browser round trip, for tests of everything after sign-in.
    route("POST", "/_control/users",
          [this](const httplib::Request &request, httplib::Response &response) {
              const QJsonObject body =
                  QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
              // An empty or invalid body gives the default name and email, and so the same test
              // user each time.
              const QString sub = upsertUser(body.value("name").toString("Test User"),
                                             body.value("email").toString("test@example.com"));
              send(response,
                   Reply::json(QJsonObject{{"sub", sub}, {"access_token", issueAccessToken(sub)}}));
          });
}

} // namespace localserver
