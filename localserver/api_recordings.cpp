#include "api_recordings.h"

#include "local_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace localserver {

namespace {

// A new key for `recording` (the hash of its first key), or for a recording of its own when
// none is given. Only the key's hash is stored.
QString issueSpeechKey(LocalServer &server, const QString &sub, const QString &kind,
                       const QString &recording, bool isNotSaved)
{
    const QString key = QStringLiteral("temp:") + randomToken(24);
    const QString hash = sha256Hex(key);
    server.db().exec(
        "INSERT INTO speech_keys (api_key, sub, kind, recording, is_not_saved, expires_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {hash, sub, kind, recording.isEmpty() ? hash : recording, isNotSaved ? 1 : 0,
         nowSeconds() + server.options().speechKeyLifetimeSeconds});
    return key;
}

// The recording a report names by its first key (as the hash it is stored under); it must be
// the caller's.
QString ownedRecording(LocalServer &server, const QString &sub, const QString &token)
{
    const Row row = server.db().one("SELECT token FROM recordings WHERE token = ? AND sub = ?",
                                    {sha256Hex(token), sub});
    if (row.isEmpty())
        throw HttpError(404, QStringLiteral("no such recording"));
    return row.value("token").toString();
}

void storeToken(LocalServer &server, const QString &sub, const QString &recording,
                const QString &tokenText, bool isFinal)
{
    QJsonParseError error;
    const QJsonObject token = QJsonDocument::fromJson(tokenText.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError)
        throw HttpError(400, QStringLiteral("tokenText is not a JSON object"));
    server.db().exec("INSERT INTO recording_tokens (token, sub, token_json, text, start_ms, "
                     "is_final) VALUES (?, ?, ?, ?, ?, ?)",
                     {recording, sub, tokenText, token.value("text").toString(),
                      token.value("start_ms").toInteger(), isFinal ? 1 : 0});
}

// Makes (or refreshes) the cloud transcript of a completed recording; `firstKey` becomes its
// liveTokenID, the name the app knows the recording by.
void publishRecording(LocalServer &server, const QString &recording, const QString &firstKey)
{
    const Row rec = server.db().one("SELECT * FROM recordings WHERE token = ?", {recording});
    if (rec.isEmpty() || rec.value("completed").toInt() == 0)
        return;
    QString text;
    for (const Row &token : server.db().query(
             "SELECT text FROM recording_tokens WHERE token = ? ORDER BY start_ms, id",
             {recording}))
        text += token.value("text").toString();
    text = text.trimmed();
    const QVariant audio = rec.value("audio_file");
    server.db().transaction([&] {
        const Row existing = server.db().one(
            "SELECT record_id FROM transcripts WHERE live_token_id = ?", {firstKey});
        if (existing.isEmpty()) {
            server.db().exec(
                "INSERT INTO transcripts (record_id, sub, live_token_id, soniox_id, plain_text, "
                "audio_length, created_at, "
                "audio_file, media_id, transcription_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                {newId(), rec.value("sub"), firstKey, newId(), text, rec.value("duration_seconds"),
                 rec.value("created_at"), audio,
                 audio.isNull() ? QVariant() : QVariant(randomToken(24))});
        } else {
            server.db().exec(
                "UPDATE transcripts SET plain_text = ?, audio_length = ?, audio_file = ?, "
                "media_id = COALESCE(media_id, ?) WHERE live_token_id = ?",
                {text, rec.value("duration_seconds"), audio,
                 audio.isNull() ? QVariant() : QVariant(randomToken(24)), firstKey});
        }
    });
}

} // namespace

bool lookupSpeechKey(LocalServer &server, const QString &key, SpeechKey *out)
{
    const Row row = server.db().one(
        "SELECT sub, kind, recording FROM speech_keys WHERE api_key = ? AND expires_at > ?",
        {sha256Hex(key), nowSeconds()});
    if (row.isEmpty())
        return false;
    *out = SpeechKey{row.value("sub").toString(), row.value("kind").toString(),
                     row.value("kind").toString() == QLatin1String("translate")
                         ? QString()
                         : row.value("recording").toString()};
    return true;
}

void registerRecordingApi(LocalServer &server)
{
    server.api("POST", "/api/auth/desktop-key", Body::Form, [&server](ApiCall &call) {
        const QString key = issueSpeechKey(server, call.sub, QStringLiteral("desktop"), {},
                                           call.value("isNotSaved") == QLatin1String("true"));
        server.db().exec("INSERT INTO recordings (token, sub, created_at) VALUES (?, ?, ?)",
                         {sha256Hex(key), call.sub, nowIso()});
        return Reply::json({{"api_key", key}});
    });

    server.api("POST", "/api/auth/continue-key", Body::Form, [&server](ApiCall &call) {
        SpeechKey previous;
        if (!lookupSpeechKey(server, call.require("previousKey"), &previous) ||
            previous.sub != call.sub || previous.recording.isEmpty())
            throw HttpError(404, QStringLiteral("previousKey is not a recording of this user"));
        return Reply::json({{"api_key", issueSpeechKey(server, call.sub, QStringLiteral("continue"),
                                                       previous.recording, false)}});
    });

    server.api("POST", "/api/auth/translate-key", Body::Form, [&server](ApiCall &call) {
        return Reply::json(
            {{"api_key", issueSpeechKey(server, call.sub, QStringLiteral("translate"), {}, true)}});
    });

    server.api("POST", "/api/audio/token", Body::Form, [&server](ApiCall &call) {
        const QString recording = ownedRecording(server, call.sub, call.require("token"));
        storeToken(server, call.sub, recording, call.require("tokenText"), true);
        return Reply::ok();
    });

    server.api("POST", "/api/audio/TokenList", Body::Form, [&server](ApiCall &call) {
        int stored = 0;
        for (int i = 0;; ++i) {
            const QString prefix = QStringLiteral("tokens[%1].").arg(i);
            const QString token = fieldValue(call.fields, prefix + QStringLiteral("token"));
            if (token.isNull())
                break;
            const QString recording = ownedRecording(server, call.sub, token);
            storeToken(server, call.sub, recording,
                       fieldValue(call.fields, prefix + QStringLiteral("tokenText")), false);
            ++stored;
        }
        return Reply::json({{"success", true}, {"stored", stored}});
    });

    server.api("POST", "/api/audio/saveDuration", Body::Json, [&server](ApiCall &call) {
        const QString recording = ownedRecording(server, call.sub, call.require("token"));
        server.db().exec(
            "UPDATE recordings SET segment_seconds = segment_seconds + ? WHERE token = ?",
            {call.duration("durationSeconds"), recording});
        return Reply::ok();
    });

    server.api("POST", "/api/audio/complete", Body::Json, [&server](ApiCall &call) {
        const QString key = call.require("token");
        const QString recording = ownedRecording(server, call.sub, key);
        server.db().exec(
            "UPDATE recordings SET completed = 1, duration_seconds = ? WHERE token = ?",
            {call.duration("durationSeconds"), recording});
        // The first key is the transcript's liveTokenID from now on, kept as it is: so neither it
        // nor the recording's other keys may open a speech session any more.
        server.db().exec("DELETE FROM speech_keys WHERE recording = ?", {recording});
        publishRecording(server, recording, key);
        return Reply::ok();
    });

    server.api("POST", "/api/audio/upload", Body::Multipart, [&server](ApiCall &call) {
        const QString key = call.require("token");
        const QString recording = ownedRecording(server, call.sub, key);
        call.duration("duration", 0); // not needed, but refused when it is nonsense
        if (call.uploadedFile.isEmpty())
            throw HttpError(400, QStringLiteral("missing file"));
        const QString stored =
            newId() + QStringLiteral(".wav"); // our own name: nothing the client sent
        if (!QFile::rename(call.uploadedFile, server.audioDir() + QLatin1Char('/') + stored))
            throw HttpError(500, QStringLiteral("cannot store the recording"));
        const Row previous =
            server.db().one("SELECT audio_file FROM recordings WHERE token = ?", {recording});
        if (!previous.value("audio_file").toString().isEmpty())
            QFile::remove(server.audioDir() + QLatin1Char('/') +
                          previous.value("audio_file").toString());
        server.db().exec("UPDATE recordings SET audio_file = ? WHERE token = ?",
                         {stored, recording});
        publishRecording(server, recording, key);
        return Reply::ok();
    });

    auto billing = [&server](const char *kind) {
        return [&server, kind](ApiCall &call) {
            SpeechKey key;
            const QString token = call.require("Token");
            if (!lookupSpeechKey(server, token, &key) || key.sub != call.sub)
                throw HttpError(404, QStringLiteral("no such translation session"));
            server.db().exec(
                "INSERT INTO translation_billing (sub, token, kind, at) VALUES (?, ?, ?, ?)",
                {call.sub, sha256Hex(token), QString::fromLatin1(kind), nowSeconds()});
            return Reply::ok();
        };
    };
    server.api("POST", "/api/TranslationBilling/RecordToken", Body::Form, billing("heartbeat"));
    server.api("POST", "/api/TranslationBilling/RecordComplete", Body::Form, billing("complete"));
}

} // namespace localserver
