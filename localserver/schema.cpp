/*
 * Creates the server's tables and brings older data up to date. prepareSchema always runs the
 * CREATE TABLE IF NOT EXISTS script, which leaves existing tables alone. It then reads SQLite's
 * user_version: a database below 1 has every plain credential column replaced by its hash inside
 * one db.transaction call. Only after that is the version set to 1. Most tables tie rows to a user
 * through sub; recordings and their tokens are keyed by the hash of the recording's first speech
 * key.
 */
#include "schema.h"

#include "database.h"
#include "http_support.h"

namespace localserver {

namespace {

// Every credential column holds SHA-256 hashes (hex), never a usable credential.
const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users (
    sub TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_codes (
    code TEXT PRIMARY KEY,         -- hashed
    sub TEXT NOT NULL,
    client_id TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS access_tokens (
    token TEXT PRIMARY KEY,        -- hashed
    sub TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS speech_keys (
    api_key TEXT PRIMARY KEY,      -- hashed
    sub TEXT NOT NULL,
    kind TEXT NOT NULL,            -- desktop, continue, translate
    recording TEXT,                -- the recording the key belongs to (its first key, hashed)
    is_not_saved INTEGER NOT NULL DEFAULT 0,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS recordings (
    token TEXT PRIMARY KEY,        -- the first speech key of the recording, hashed
    sub TEXT NOT NULL,
    created_at TEXT NOT NULL,
    segment_seconds INTEGER NOT NULL DEFAULT 0,
    duration_seconds INTEGER,
    completed INTEGER NOT NULL DEFAULT 0,
    audio_file TEXT
);
CREATE TABLE IF NOT EXISTS recording_tokens (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    token TEXT NOT NULL,           -- the recording (hashed first key)
    sub TEXT NOT NULL,
    token_json TEXT NOT NULL,
    text TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    is_final INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS transcripts (
    record_id TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    live_token_id TEXT,            -- the first key of a completed recording: retired, so a name only
    soniox_id TEXT,
    file_name TEXT,
    plain_text TEXT NOT NULL DEFAULT '',
    audio_length INTEGER NOT NULL DEFAULT 0,
    folder_id TEXT,
    created_at TEXT NOT NULL,
    audio_file TEXT,               -- bare file name in the data dir's audio folder
    media_id TEXT,                 -- unguessable name under which /media serves the audio
    status TEXT NOT NULL DEFAULT 'ok',
    transcription_status INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS folders (
    record_id TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    name TEXT NOT NULL,
    color TEXT NOT NULL,
    position INTEGER NOT NULL,
    master_folder_id TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS ai_tools (
    ai_tool_id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    label TEXT NOT NULL,
    type INTEGER NOT NULL,
    icon TEXT NOT NULL,
    is_default INTEGER NOT NULL,
    position INTEGER NOT NULL,
    prompt TEXT,
    target_language TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS contexts (
    sub TEXT PRIMARY KEY,
    context TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS billing_tokens (
    token TEXT PRIMARY KEY,        -- hashed
    sub TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS translation_billing (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sub TEXT NOT NULL,
    token TEXT NOT NULL,           -- the translation key, hashed
    kind TEXT NOT NULL,            -- heartbeat, complete
    at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS browser_sessions (
    id TEXT PRIMARY KEY,           -- the sign-in cookie, hashed
    sub TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account_deletions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sub TEXT NOT NULL,
    at INTEGER NOT NULL
);
)SQL";

// Version 1 keeps credentials hashed; before it, all but access tokens were kept as they are.
void hashCredentials(Database &db)
{
    // One table and column that held credentials in plain form.
    struct Column
    {
        const char *table, *name;
    };
    // access_tokens is absent because its tokens were hashed before version 1.
    // speech_keys.recording and recording_tokens.token go through the same sha256Hex as
    // recordings.token, so rows that point to a recording still match its hashed key.
    const Column columns[] = {{"auth_codes", "code"},        {"speech_keys", "api_key"},
                              {"speech_keys", "recording"},  {"recordings", "token"},
                              {"recording_tokens", "token"}, {"translation_billing", "token"},
                              {"billing_tokens", "token"}};
    // All columns and the deletion of retired keys run inside this one transaction call.
    db.transaction([&] {
        for (const Column &column : columns) {
            const std::string table(column.table), name(column.name);
            // Table and column names come only from the fixed list above, which is why they are
            // pasted into the SQL, while values are bound. Rows are addressed by rowid because the
            // column being rewritten may be the primary key itself. Each non-null value v becomes
            // sha256Hex(v), a 64-character hex digest.
            for (const Row &row : db.query(("SELECT rowid, " + name + " AS v FROM " + table +
                                            " WHERE " + name + " IS NOT NULL")
                                               .c_str()))
                db.exec(("UPDATE " + table + " SET " + name + " = ? WHERE rowid = ?").c_str(),
                        {sha256Hex(row.value("v").toString()), row.value("rowid")});
        }
        // Completed recordings name their transcripts by their first key: it is retired.
        db.exec("DELETE FROM speech_keys WHERE recording IN (SELECT token FROM recordings WHERE "
                "completed = 1)");
    });
    // The old values must not linger in the write-ahead log either.
    db.script("PRAGMA user_version = 1; PRAGMA wal_checkpoint(TRUNCATE);");
}

} // namespace

void prepareSchema(Database &db)
{
    db.script(kSchema);
    // user_version is 0 on a new database, so a fresh one also passes through hashCredentials. Its
    // tables are empty, so in effect only the version is set and the log truncated.
    if (db.one("PRAGMA user_version").value("user_version").toLongLong() < 1)
        hashCredentials(db);
}

} // namespace localserver
