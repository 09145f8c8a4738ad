/*
 * Holds one-shot test scripts keyed by API key or by user, with each map accessed only under one
 * mutex. take() removes what it returns, and a script for the key is preferred over one for the
 * user.
 */
#include "speech_scripts.h"

#include <QJsonArray>

namespace localserver {

void SpeechScripts::setForKey(const QString &key, SpeechScript script)
{
    std::lock_guard lock(m_mutex);
    m_byKey.insert(key, std::move(script));
}

void SpeechScripts::setForUser(const QString &sub, SpeechScript script)
{
    std::lock_guard lock(m_mutex);
    m_byUser.insert(sub, std::move(script));
}

std::optional<SpeechScript> SpeechScripts::take(const QString &key, const QString &sub)
{
    std::lock_guard lock(m_mutex);
    // When both match, the key's script is used and the user's script stays for a later session.
    if (m_byKey.contains(key))
        return m_byKey.take(key);
    if (m_byUser.contains(sub))
        return m_byUser.take(sub);
    return std::nullopt;
}

void SpeechScripts::clear()
{
    std::lock_guard lock(m_mutex);
    m_byKey.clear();
    m_byUser.clear();
}

bool SpeechScripts::setFromJson(const QJsonObject &description)
{
    SpeechScript script;
    script.withRecognition = description.value("withRecognition").toBool();
    // Missing fields read as zero, empty or false, so {} is a step that sends nothing and has no
    // wait.
    for (const QJsonValue &value : description.value("steps").toArray()) {
        const QJsonObject step = value.toObject();
        script.steps.append({step.value("delayMs").toInt(),
                             step.value("afterAudioBytes").toInteger(),
                             step.value("message").toObject(), step.value("close").toBool()});
    }
    // Without a string key or sub, the parsed steps are discarded and nothing is registered.
    if (description.value("key").isString())
        setForKey(description.value("key").toString(), std::move(script));
    else if (description.value("sub").isString())
        setForUser(description.value("sub").toString(), std::move(script));
    else
        return false;
    return true;
}

} // namespace localserver
