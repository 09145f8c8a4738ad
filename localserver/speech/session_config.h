#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace localserver {

// What the first text frame of a speech session asks for. Reading it needs no server, so anything
// a client can send is checked here, before a key is looked up or a decoder exists.
struct SessionConfig
{
    struct Translation
    {
        bool enabled = false;
        QString source = QStringLiteral("en"); // the recogniser's language
        QString target;                        // "" when speech in the source needs no translation
    };

    QString apiKey;
    bool speakerDiarization = false;
    bool languageIdentification = false;
    Translation translation;
};

// The configuration in `message` (a JSON object), or nullopt with `error` set to a message for
// the client. Whether the key is valid and the translation pair installed is for the caller.
std::optional<SessionConfig> parseSessionConfig(const QByteArray &message, QString *error);

// `message` as it may be logged: every "api_key" value replaced by "[redacted]", the rest as
// sent. nullopt when it is not a JSON object.
std::optional<QString> redactedSessionConfig(const QByteArray &message);

} // namespace localserver
