#include "schema.h"

namespace localserver {

const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users (
    sub TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_codes (
    code TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    client_id TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS access_tokens (
    token TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS speech_keys (
    api_key TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    kind TEXT NOT NULL,            -- desktop, continue, translate
    recording TEXT,                -- the recording the key belongs to (its first key)
    is_not_saved INTEGER NOT NULL DEFAULT 0,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS recordings (
    token TEXT PRIMARY KEY,        -- the first speech key of the recording
    sub TEXT NOT NULL,
    created_at TEXT NOT NULL,
    segment_seconds INTEGER NOT NULL DEFAULT 0,
    duration_seconds INTEGER,
    completed INTEGER NOT NULL DEFAULT 0,
    audio_file TEXT
);
CREATE TABLE IF NOT EXISTS recording_tokens (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    token TEXT NOT NULL,
    sub TEXT NOT NULL,
    token_json TEXT NOT NULL,
    text TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    is_final INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS transcripts (
    record_id TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    live_token_id TEXT,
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
    token TEXT PRIMARY KEY,
    sub TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS translation_billing (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sub TEXT NOT NULL,
    token TEXT NOT NULL,
    kind TEXT NOT NULL,            -- heartbeat, complete
    at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account_deletions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sub TEXT NOT NULL,
    at INTEGER NOT NULL
);
)SQL";

} // namespace localserver
