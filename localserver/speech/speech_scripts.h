#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace localserver {

// One message a scripted session sends, and when.
struct ScriptStep
{
    int delayMs = 0;            // after the previous step
    qint64 afterAudioBytes = 0; // and not before this much audio has arrived
    QJsonObject message;        // sent as one text frame (unless empty)
    bool close = false;         // the server closes the connection here
};

// What a scripted session sends.
struct SpeechScript
{
    QList<ScriptStep> steps;
    bool withRecognition = false; // the audio is recognised as well, the steps played in between
};

// Token sequences that tests register for the next speech session of a key or of a user. A
// session with a script plays it instead of recognising its audio, or alongside it.
class SpeechScripts
{
public:
    void setForKey(const QString &key, SpeechScript script);
    void setForUser(const QString &sub, SpeechScript script);
    // The script for a session opened with `key` by `sub`, taken (each plays once).
    std::optional<SpeechScript> take(const QString &key, const QString &sub);
    void clear();

    // Reads {"key"|"sub": ..., "steps": [{"delayMs", "afterAudioBytes", "message", "close"}],
    // "withRecognition": bool}.
    // Returns false when the description is unusable.
    bool setFromJson(const QJsonObject &description);

private:
    std::mutex m_mutex;
    QMap<QString, SpeechScript> m_byKey;
    QMap<QString, SpeechScript> m_byUser;
};

} // namespace localserver
