#include "api_library.h"

#include "input_limits.h"
#include "local_server.h"
#include "speech/audio_decoder.h"
#include "speech/streaming_recognizer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace localserver {

const char *const kRootFolderId = "00000000-0000-0000-0000-000000000000";

namespace {

QJsonValue nullable(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v);
}

QString mediaUrl(LocalServer &server, const Row &row)
{
    const QString media = row.value("media_id").toString();
    return media.isEmpty() ? QString() : server.baseUrl() + QStringLiteral("/media/") + media;
}

QJsonObject summary(const Row &row)
{
    return {{"createdAt", row.value("created_at").toString()},
            {"sonioxID", nullable(row.value("soniox_id"))},
            {"liveTokenID", nullable(row.value("live_token_id"))},
            {"recordID", row.value("record_id").toString()},
            {"plainText", row.value("plain_text").toString()},
            {"folderID", nullable(row.value("folder_id"))},
            {"folderName", nullable(row.value("folder_name"))},
            {"fileName", nullable(row.value("file_name"))},
            {"audioLength", row.value("audio_length").toLongLong()}};
}

QJsonObject fullRecord(LocalServer &server, const Row &row)
{
    QJsonObject record = summary(row);
    record.insert("transcriptions",
                  QJsonArray{QJsonObject{{"plainText", row.value("plain_text").toString()},
                                         {"status", row.value("transcription_status").toInt()},
                                         {"sonioxID", nullable(row.value("soniox_id"))},
                                         {"liveTokenID", nullable(row.value("live_token_id"))}}});
    const QString url = mediaUrl(server, row);
    record.insert("fileLocation", url.isEmpty() ? QJsonValue() : QJsonValue(url));
    record.insert("status", row.value("status").toString());
    return record;
}

const char *const kTranscriptSelect = "SELECT t.*, f.name AS folder_name FROM transcripts t LEFT "
                                      "JOIN folders f ON f.record_id = t.folder_id ";

// A folder of the user, or the root. Anything else is a 404.
void requireFolder(LocalServer &server, const QString &sub, const QString &folderId)
{
    if (folderId == QLatin1String(kRootFolderId))
        return;
    if (server.db()
            .one("SELECT record_id FROM folders WHERE record_id = ? AND sub = ?", {folderId, sub})
            .isEmpty())
        throw HttpError(404, QStringLiteral("no such folder"));
}

// Keeps a client's file name for display, without anything that could act as a path.
QString displayName(const QString &uploaded)
{
    QString name = QFileInfo(uploaded).fileName();
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f/\\\\]")));
    return name.isEmpty() ? QStringLiteral("Audio file")
                          : withinLength(QStringLiteral("the file name"), name, kMaxNameLength);
}

// Recognises an uploaded file and fills in its record: transcription status 1 with the text, or
// the record's status "error" when the file is not usable audio.
void transcribeInBackground(LocalServer &server, const QString &recordId, const QString &path)
{
    server.runInBackground([&server, recordId, path] {
        QString error;
        const auto pcm = decodeToPcm16kMono(path, &error);
        try {
            if (!pcm) {
                server.db().exec("UPDATE transcripts SET status = 'error' WHERE record_id = ?",
                                 {recordId});
                return;
            }
            const QString text = StreamingRecognizer::transcribe(*pcm);
            server.db().exec(
                "UPDATE transcripts SET plain_text = ?, transcription_status = 1, audio_length = "
                "CASE WHEN audio_length > 0 THEN audio_length ELSE ? END WHERE record_id = ?",
                {text, qint64(pcm->size() / 32000), recordId});
        } catch (const std::exception &) {
            server.db().exec("UPDATE transcripts SET status = 'error' WHERE record_id = ?",
                             {recordId});
        }
    });
}

} // namespace

void registerLibraryApi(LocalServer &server)
{
    server.api("GET", "/api/Transcripts/load/v3", Body::None, [&server](ApiCall &call) {
        QJsonArray res;
        for (const Row &row : server.db().query(
                 (std::string(kTranscriptSelect) + "WHERE t.sub = ? ORDER BY t.created_at DESC")
                     .c_str(),
                 {call.sub}))
            res.append(summary(row));
        return Reply::json({{"res", res}});
    });

    server.api("GET", "/api/Transcripts/loadsingle", Body::None, [&server](ApiCall &call) {
        const Row row = server.db().one(
            (std::string(kTranscriptSelect) + "WHERE t.sub = ? AND t.record_id = ?").c_str(),
            {call.sub, call.require("recordID")});
        return Reply::json(
            {{"res", row.isEmpty() ? QJsonValue() : QJsonValue(fullRecord(server, row))}});
    });

    server.api("POST", "/api/transcripts/delete/v2", Body::Json, [&server](ApiCall &call) {
        const QString token = call.require("token");
        // The token is a record's recordID, or the liveTokenID of a live recording.
        const auto rows = server.db().query("SELECT record_id, audio_file FROM transcripts WHERE "
                                            "sub = ? AND (record_id = ? OR live_token_id = ?)",
                                            {call.sub, token, token});
        for (const Row &row : rows) {
            if (!row.value("audio_file").toString().isEmpty())
                QFile::remove(server.audioDir() + QLatin1Char('/') +
                              row.value("audio_file").toString());
            server.db().exec("DELETE FROM transcripts WHERE record_id = ?",
                             {row.value("record_id")});
        }
        return Reply::json({{"success", true}, {"deleted", int(rows.size())}});
    });

    server.api("POST", "/api/audio/rename", Body::Json, [&server](ApiCall &call) {
        const QString token = call.require("token");
        const QString name =
            withinLength(QStringLiteral("name"), call.value("name"), kMaxNameLength);
        server.db().exec("UPDATE transcripts SET file_name = ? WHERE sub = ? AND "
                         "(live_token_id = ? OR soniox_id = ? "
                         "OR record_id = ?)",
                         {name, call.sub, token, token, token});
        return Reply::ok();
    });

    server.api("GET", "/api/Folders/load", Body::None, [&server](ApiCall &call) {
        QJsonArray res;
        for (const Row &row :
             server.db().query("SELECT f.*, (SELECT COUNT(*) FROM transcripts t WHERE t.folder_id "
                               "= f.record_id) AS file_count "
                               "FROM folders f WHERE f.sub = ? ORDER BY f.position",
                               {call.sub}))
            res.append(QJsonObject{{"recordID", row.value("record_id").toString()},
                                   {"name", row.value("name").toString()},
                                   {"color", row.value("color").toString()},
                                   {"position", row.value("position").toLongLong()},
                                   {"masterFolderID", row.value("master_folder_id").toString()},
                                   {"fileCount", row.value("file_count").toLongLong()},
                                   {"createdAt", row.value("created_at").toString()}});
        return Reply::json({{"res", res}});
    });

    server.api("POST", "/api/Folders/create", Body::Json, [&server](ApiCall &call) {
        const QString name =
            withinLength(QStringLiteral("name"), call.require("name").trimmed(), kMaxNameLength);
        QString master = call.value("masterFolderID");
        if (master.isEmpty())
            master = QString::fromLatin1(kRootFolderId);
        requireFolder(server, call.sub, master);
        const QString id = newId();
        const qint64 position =
            server.db()
                .one("SELECT COUNT(*) AS n FROM folders WHERE sub = ? AND master_folder_id = ?",
                     {call.sub, master})
                .value("n")
                .toLongLong();
        server.db().exec("INSERT INTO folders (record_id, sub, name, color, position, "
                         "master_folder_id, created_at) "
                         "VALUES (?, ?, ?, '#2D6CF6', ?, ?, ?)",
                         {id, call.sub, name, position, master, nowIso()});
        return Reply::json({{"success", true}, {"recordID", id}});
    });

    server.api("POST", "/api/Folders/move-transcript", Body::Json, [&server](ApiCall &call) {
        const QString transcript = call.require("transcriptID");
        const QString folder = call.require("folderID");
        requireFolder(server, call.sub, folder);
        if (server.db()
                .one("SELECT record_id FROM transcripts WHERE record_id = ? AND sub = ?",
                     {transcript, call.sub})
                .isEmpty())
            throw HttpError(404, QStringLiteral("no such transcript"));
        server.db().exec(
            "UPDATE transcripts SET folder_id = ? WHERE record_id = ?",
            {folder == QLatin1String(kRootFolderId) ? QVariant() : QVariant(folder), transcript});
        return Reply::ok();
    });

    server.api("POST", "/api/audio/UploadSingleFile", Body::Multipart, [&server](ApiCall &call) {
        if (call.uploadedFile.isEmpty())
            throw HttpError(400, QStringLiteral("missing file"));
        // Without a duration the decoder's measure stands in (see transcribeInBackground).
        const qint64 duration = call.duration("duration", 0);
        const QString name = displayName(call.uploadedName);
        const QString recordId = newId();
        const QString suffix = QFileInfo(call.uploadedName).suffix().toLower();
        static const QRegularExpression safeSuffix(QStringLiteral("^[a-z0-9]{1,5}$"));
        const QString stored =
            recordId + QLatin1Char('.') +
            (safeSuffix.match(suffix).hasMatch() ? suffix : QStringLiteral("bin"));
        if (!QFile::rename(call.uploadedFile, server.audioDir() + QLatin1Char('/') + stored))
            throw HttpError(500, QStringLiteral("cannot store the file"));
        server.db().exec(
            "INSERT INTO transcripts (record_id, sub, soniox_id, file_name, audio_length, "
            "created_at, "
            "audio_file, media_id, transcription_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
            {recordId, call.sub, newId(), name, duration, nowIso(), stored, randomToken(24)});
        transcribeInBackground(server, recordId, server.audioDir() + QLatin1Char('/') + stored);
        return Reply::json({{"recordID", recordId}});
    });

    // The audio of a record, under a name only its owner was told.
    server.open(
        "GET", R"(/media/([A-Za-z0-9_-]{16,64}))", [&server](const httplib::Request &request) {
            const Row row = server.db().one("SELECT audio_file FROM transcripts WHERE media_id = ?",
                                            {QString::fromStdString(request.matches[1].str())});
            const QString path =
                server.audioDir() + QLatin1Char('/') + row.value("audio_file").toString();
            if (row.isEmpty() || !QFileInfo(path).isFile())
                throw HttpError(404, QStringLiteral("no such media"));
            Reply reply;
            reply.filePath = path;
            reply.contentType = row.value("audio_file").toString().endsWith(QLatin1String(".wav"))
                                    ? "audio/wav"
                                    : "application/octet-stream";
            return reply;
        });
}

} // namespace localserver
