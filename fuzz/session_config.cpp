// The first text frame of a speech session at the local server: any frame gives a configuration
// or a message for the client. The redacted copy that goes to the log is still a JSON object and
// carries no speech key, however the frame spells it. (A frame that is not UTF-8 cannot be logged
// as sent: its copy may no longer read as JSON.)

#include "session_config.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace localserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message = fuzz::bytes(data, size);
    QString error;
    const std::optional<SessionConfig> config = parseSessionConfig(message, &error);
    FUZZ_CHECK(config.has_value() != !error.isEmpty());
    if (config)
        FUZZ_CHECK(config->translation.target != config->translation.source);

    const std::optional<QString> logged = redactedSessionConfig(message);
    const QJsonObject sent = QJsonDocument::fromJson(message).object();
    FUZZ_CHECK(logged.has_value() == QJsonDocument::fromJson(message).isObject());
    if (!logged)
        return 0;
    const QJsonDocument redacted = QJsonDocument::fromJson(logged->toUtf8());
    const bool isUtf8 = QString::fromUtf8(message).toUtf8() == message;
    FUZZ_CHECK(redacted.isObject() || !isUtf8);
    if (redacted.isObject() && sent.value("api_key").isString())
        FUZZ_CHECK(redacted.object().value("api_key") == QStringLiteral("[redacted]"));
    return 0;
}
