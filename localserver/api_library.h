#pragma once

namespace localserver {
class LocalServer;

// The cloud library: transcripts (list, one, delete, rename), folders (load, create, move), audio
// files uploaded for transcription, and the audio of records under /media.
void registerLibraryApi(LocalServer &server);

extern const char *const kRootFolderId;
} // namespace localserver
