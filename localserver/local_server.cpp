#include "local_server.h"

#include "api_account.h"
#include "api_library.h"
#include "api_recordings.h"
#include "api_tools.h"
#include "auth_provider.h"
#include "schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace localserver {

namespace {

// The keys under which requests name their user.
const QStringList kUserKeys = {"authID", "subID", "SubID", "subid", "sub", "userId"};

constexpr size_t kMaxPlainBody = 16 * 1024 * 1024;
// The file part may be 1 GiB; the fields and boundaries around it get a little room.
constexpr size_t kMaxUploadBody = size_t(LocalServer::kMaxUploadBytes) + 1024 * 1024;
constexpr size_t kMaxLoggedRequests = 10000;
constexpr qint64 kMaxTextField = 1024 * 1024;

bool isUploadPath(const std::string &path)
{
    return path == "/api/audio/upload" || path == "/api/audio/UploadSingleFile";
}

QString bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0)
        return {};
    return QString::fromStdString(header.substr(prefix.size())).trimmed();
}

Fields queryFields(const httplib::Request &request)
{
    Fields fields;
    for (const auto &[key, value] : request.params)
        fields.append({QString::fromStdString(key), QString::fromStdString(value)});
    return fields;
}

} // namespace

LocalServer::LocalServer(ServerOptions options) : m_options(std::move(options))
{
    if (m_options.dataDir.isEmpty())
        throw std::runtime_error("no data directory given");
    QDir().mkpath(audioDir());
    QDir().mkpath(m_options.dataDir + QStringLiteral("/tmp"));
    m_db = std::make_unique<Database>(m_options.dataDir + QStringLiteral("/vellora-localserver.sqlite"));
    m_db->script(kSchema);
    m_background.setMaxThreadCount(1); // one transcription at a time leaves a core for live speech

    m_http.set_payload_max_length(kMaxUploadBody);
    m_http.set_read_timeout(60);
    m_http.set_pre_routing_handler([](const httplib::Request &request, httplib::Response &response) {
        // A body over its limit is refused before any of it is read: only uploads may be large.
        const std::string length = request.get_header_value("Content-Length");
        const size_t limit = isUploadPath(request.path) ? kMaxUploadBody : kMaxPlainBody;
        if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > limit) {
            response.status = 413;
            response.set_header("Connection", "close"); // the unread body must not be taken for a request
            response.set_content(R"({"error":"body too large"})", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_http.set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        response.status = 500;
        response.set_content(R"({"error":"internal error"})", "application/json");
    });
    m_http.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            response.set_content(QJsonDocument(QJsonObject{{"error", QString::number(response.status)}})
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
}

LocalServer::~LocalServer()
{
    stop();
}

void LocalServer::start()
{
    m_port = m_options.port == 0 ? m_http.bind_to_any_port("127.0.0.1")
                                 : (m_http.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1);
    if (m_port <= 0)
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(m_options.port));
    m_thread = std::thread([this] { m_http.listen_after_bind(); });
}

void LocalServer::stop()
{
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
        auto file = std::make_shared<QFile>(reply.filePath);
        if (!file->open(QIODevice::ReadOnly)) {
            response.status = 404;
            return;
        }
        response.set_content_provider(
            size_t(file->size()), reply.contentType.c_str(),
            [file](size_t offset, size_t length, httplib::DataSink &sink) {
                if (!file->seek(qint64(offset)))
                    return false;
                const QByteArray chunk = file->read(qint64(std::min<size_t>(length, 256 * 1024)));
                return !chunk.isEmpty() && sink.write(chunk.constData(), size_t(chunk.size()));
            });
        return;
    }
    if (!reply.body.empty() || reply.status != 302)
        response.set_content(reply.body, reply.contentType.c_str());
}

void LocalServer::logRequest(const httplib::Request &request, const QJsonObject &multipartSummary)
{
    QJsonObject headers;
    for (const auto &[name, value] : request.headers) {
        // The log is readable through the control API; a credential is recorded by its form only.
        const bool secret = QString::fromStdString(name).compare("Authorization", Qt::CaseInsensitive) == 0;
        headers.insert(QString::fromStdString(name),
                       secret ? QString::fromStdString(value.substr(0, value.find(' '))) + " [redacted]"
                              : QString::fromStdString(value));
    }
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
        entry.insert("body", QString::fromUtf8(request.body.data(), qsizetype(request.body.size())));

    appendToLog(entry);
}

void LocalServer::appendToLog(const QJsonObject &entry)
{
    std::lock_guard lock(m_stateMutex);
    m_requestLog.push_back(entry);
    if (m_requestLog.size() > kMaxLoggedRequests)
        m_requestLog.pop_front();
}

void LocalServer::logEvent(const QString &path, const QString &body)
{
    appendToLog(QJsonObject{{"method", "WS"}, {"path", path}, {"body", body}, {"at", nowIso()}});
}

bool LocalServer::applyFault(const std::string &path, httplib::Response &response)
{
    Fault fault;
    {
        std::lock_guard lock(m_stateMutex);
        const auto it = m_faults.find(path);
        if (it == m_faults.end())
            return false;
        fault = it->second;
    }
    if (fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    if (fault.status == 0)
        return false; // a delay only
    response.status = fault.status;
    response.set_content(fault.body, fault.contentType.c_str());
    return true;
}

void LocalServer::open(const char *method, const char *path, std::function<Reply(const httplib::Request &)> handler)
{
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
    if (std::string_view(method) == "GET")
        m_http.Get(path, std::move(handler));
    else
        m_http.Post(path, std::move(handler));
}

void LocalServer::api(const char *method, const char *path, Body body, Handler handler, bool namesUser)
{
    // Runs the checks every API route shares, then the handler.
    auto run = [this, handler, namesUser](ApiCall &call, httplib::Response &response) {
        if (applyFault(call.http.path, response))
            return;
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
                    throw HttpError(401, QStringLiteral("the access token does not belong to this user"));
        }
        send(response, handler(call));
    };

    auto authenticate = [this](const httplib::Request &request) {
        const QString sub = userForAccessToken(bearerToken(request));
        if (sub.isEmpty())
            throw HttpError(401, QStringLiteral("missing or invalid access token"));
        return sub;
    };

    if (body == Body::Multipart) {
        m_http.Post(path, [this, run, authenticate](const httplib::Request &request, httplib::Response &response,
                                                    const httplib::ContentReader &reader) {
            QJsonArray parts;
            QString tempPath;
            try {
                const QString sub = authenticate(request);
                ApiCall call{request, sub, {}, {}, {}, {}, 0};
                if (!request.is_multipart_form_data())
                    throw HttpError(400, QStringLiteral("expected multipart/form-data"));
                std::unique_ptr<QFile> file;
                QString currentField;
                QByteArray currentValue;
                bool inFile = false;
                bool tooLarge = false;
                std::optional<HttpError> rejection;
                auto finishField = [&] {
                    if (!inFile && !currentField.isNull())
                        call.fields.append({currentField, QString::fromUtf8(currentValue)});
                };
                const bool complete = reader(
                    [&](const httplib::MultipartFormData &part) {
                        finishField();
                        currentField = QString::fromStdString(part.name);
                        currentValue.clear();
                        inFile = !part.filename.empty();
                        parts.append(QJsonObject{{"name", currentField},
                                                 {"filename", QString::fromStdString(part.filename)},
                                                 {"contentType", QString::fromStdString(part.content_type)}});
                        if (inFile) {
                            if (file) {
                                rejection = HttpError(400, QStringLiteral("only one file part is accepted"));
                                return false;
                            }
                            tempPath = m_options.dataDir + QStringLiteral("/tmp/") + newId();
                            file = std::make_unique<QFile>(tempPath);
                            if (!file->open(QIODevice::WriteOnly)) {
                                rejection = HttpError(500, QStringLiteral("cannot store the upload"));
                                return false;
                            }
                            call.uploadedName = QString::fromStdString(part.filename);
                        }
                        return true;
                    },
                    [&](const char *data, size_t length) {
                        if (inFile) {
                            call.uploadedSize += qint64(length);
                            if (call.uploadedSize > kMaxUploadBytes) {
                                tooLarge = true;
                                return false;
                            }
                            return file->write(data, qint64(length)) == qint64(length);
                        }
                        if (currentValue.size() + qint64(length) > kMaxTextField)
                            return false;
                        currentValue.append(data, qsizetype(length));
                        return true;
                    });
                finishField();
                if (file)
                    file->close();
                if (rejection)
                    throw *rejection;
                if (tooLarge)
                    throw HttpError(413, QStringLiteral("file larger than 1 GiB"));
                if (!complete)
                    throw HttpError(400, QStringLiteral("malformed multipart body"));
                QJsonObject summary{{"parts", parts}, {"fileSize", call.uploadedSize}};
                for (const auto &[name, value] : std::as_const(call.fields))
                    summary.insert(QStringLiteral("field:") + name, value);
                logRequest(request, summary);
                call.uploadedFile = tempPath;
                run(call, response);
            } catch (const HttpError &e) {
                logRequest(request, QJsonObject{{"parts", parts}, {"rejected", e.status}});
                send(response, Reply::error(e.status, e.message));
            }
            if (!tempPath.isEmpty())
                QFile::remove(tempPath); // handlers move what they keep
        });
        return;
    }

    auto wrapped = [this, run, authenticate, body](const httplib::Request &request, httplib::Response &response) {
        logRequest(request);
        try {
            const QString sub = authenticate(request);
            ApiCall call{request, sub, {}, queryFields(request), {}, {}, 0};
            if (body == Body::Form) {
                call.fields = parseForm(request.body);
            } else if (body == Body::Json) {
                QJsonParseError error;
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
                if (error.error != QJsonParseError::NoError || !doc.isObject())
                    throw HttpError(400, QStringLiteral("body is not a JSON object"));
                call.json = doc.object();
            }
            run(call, response);
        } catch (const HttpError &e) {
            send(response, Reply::error(e.status, e.message));
        }
    };
    route(method, path, wrapped);
}

QString LocalServer::userForAccessToken(const QString &token)
{
    if (token.isEmpty())
        return {};
    const Row row = m_db->one("SELECT sub FROM access_tokens WHERE token = ? AND expires_at > ?",
                              {QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex()),
                               nowSeconds()});
    return row.value("sub").toString();
}

QString LocalServer::issueAccessToken(const QString &sub)
{
    const QString token = randomToken(32);
    // Only a hash is kept: the database never holds a usable credential.
    m_db->exec("INSERT INTO access_tokens (token, sub, expires_at) VALUES (?, ?, ?)",
               {QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex()), sub,
                nowSeconds() + 30 * 24 * 3600});
    return token;
}

QString LocalServer::upsertUser(const QString &name, const QString &email)
{
    // One account per e-mail address (per name when there is none).
    const QString identity = email.trimmed().isEmpty() ? name.trimmed() : email.trimmed().toLower();
    const QString sub = QStringLiteral("local|")
                        + QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256)
                                                  .toHex()
                                                  .left(24));
    m_db->exec("INSERT INTO users (sub, name, email, created_at) VALUES (?, ?, ?, ?) "
               "ON CONFLICT(sub) DO UPDATE SET name = excluded.name, email = excluded.email",
               {sub, name, email, nowIso()});
    return sub;
}

void LocalServer::reset()
{
    m_db->script("DELETE FROM users; DELETE FROM auth_codes; DELETE FROM access_tokens; DELETE FROM speech_keys;"
                 "DELETE FROM recordings; DELETE FROM recording_tokens; DELETE FROM transcripts; DELETE FROM folders;"
                 "DELETE FROM ai_tools; DELETE FROM contexts; DELETE FROM billing_tokens;"
                 "DELETE FROM translation_billing; DELETE FROM account_deletions;");
    m_speechScripts.clear();
    std::lock_guard lock(m_stateMutex);
    m_faults.clear();
    m_requestLog.clear();
}

void LocalServer::setFault(const std::string &path, Fault fault)
{
    std::lock_guard lock(m_stateMutex);
    m_faults[path] = std::move(fault);
}

void LocalServer::clearFault(const std::string &path)
{
    std::lock_guard lock(m_stateMutex);
    m_faults.erase(path);
}

void LocalServer::registerControlApi()
{
    m_http.Post("/_control/fault", [this](const httplib::Request &request, httplib::Response &response) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        const std::string path = body.value("path").toString().toStdString();
        if (path.empty())
            return send(response, Reply::error(400, "missing path"));
        if (body.value("clear").toBool()) {
            clearFault(path);
        } else {
            // The body is given as text, or as base64 for bytes in another charset.
            const std::string faultBody =
                body.contains("bodyBase64")
                    ? QByteArray::fromBase64(body.value("bodyBase64").toString().toLatin1()).toStdString()
                    : body.value("body").toString().toStdString();
            setFault(path, Fault{body.value("status").toInt(), faultBody,
                                 body.value("contentType").toString("application/json").toStdString(),
                                 body.value("delayMs").toInt()});
        }
        response.set_content(R"({"success":true})", "application/json");
    });
    m_http.Get("/_control/requests", [this](const httplib::Request &, httplib::Response &response) {
        QJsonArray entries;
        {
            std::lock_guard lock(m_stateMutex);
            for (const QJsonObject &entry : m_requestLog)
                entries.append(entry);
        }
        response.set_content(QJsonDocument(QJsonObject{{"requests", entries}}).toJson(QJsonDocument::Compact).toStdString(),
                             "application/json");
    });
    m_http.Post("/_control/speech-script", [this](const httplib::Request &request, httplib::Response &response) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        if (!m_speechScripts.setFromJson(body))
            return send(response, Reply::error(400, "a script needs a key or a sub, and steps"));
        response.set_content(R"({"success":true})", "application/json");
    });
    m_http.Post("/_control/reset", [this](const httplib::Request &, httplib::Response &response) {
        reset();
        response.set_content(R"({"success":true})", "application/json");
    });
    // A signed-in user without the browser round trip, for tests of everything after sign-in.
    m_http.Post("/_control/users", [this](const httplib::Request &request, httplib::Response &response) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        const QString sub = upsertUser(body.value("name").toString("Test User"),
                                       body.value("email").toString("test@example.com"));
        send(response, Reply::json(QJsonObject{{"sub", sub}, {"access_token", issueAccessToken(sub)}}));
    });
}

} // namespace localserver
