#pragma once

#include <QString>

namespace localserver {
class LocalServer;

// Temporary speech keys, live-recording reports (tokens, durations, completion, the WAV upload)
// and translation billing.
void registerRecordingApi(LocalServer &server);

// What a speech key stands for, when it is valid and not expired.
struct SpeechKey
{
    QString sub;
    QString kind;      // "desktop", "continue" or "translate"
    QString recording; // the recording, as the hash of its first key ("" for translation keys)
};
bool lookupSpeechKey(LocalServer &server, const QString &key, SpeechKey *out);
} // namespace localserver
