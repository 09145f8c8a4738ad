/*
 * Turns a session's first text frame into a SessionConfig and makes a copy of it that is fit for
 * logging. parseSessionConfig checks the JSON shape and then the audio format, copies the key and
 * flags, and hands the translation block to readTranslation; each refusal is reported through
 * `error`. redactedSessionConfig replaces the api_key values in the raw text, and falls back to
 * re-serialising the parsed object when the text holds backslashes.
 */
#include "session_config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace localserver {

namespace {
std::optional<SessionConfig> refuse(QString *error, const QString &message)
{
    *error = message;
    return std::nullopt;
}

// Fills in the translation a configuration asks for; false with `error` set when it cannot be.
bool readTranslation(const QJsonObject &translation, SessionConfig::Translation &out,
                     QString *error)
{
    // Set before the type is checked; on a false return parseSessionConfig discards the whole
    // config, so this value never reaches a caller.
    out.enabled = true;
    const QString type = translation.value("type").toString();
    if (type == QLatin1String("one_way")) {
        // A missing target_language gives an empty target, which means no translation.
        out.target = translation.value("target_language").toString();
    } else if (type == QLatin1String("two_way")) {
        const QString a = translation.value("language_a").toString();
        const QString b = translation.value("language_b").toString();
        // One side must be the source: en/fr and fr/en both give target fr, while de/fr is
        // refused.
        if (a != out.source && b != out.source) {
            *error = QStringLiteral(
                         "Unsupported language pair %1-%2: only speech in English is recognised")
                         .arg(a, b);
            return false;
        }
        out.target = a == out.source ? b : a;
    } else {
        *error = QStringLiteral("Unknown translation type");
        return false;
    }
    // one_way to en, or two_way en/en, leaves no target, so words pass through untranslated.
    if (out.target == out.source)
        out.target.clear();
    return true;
}
} // namespace

std::optional<SessionConfig> parseSessionConfig(const QByteArray &message, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(message, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(error, QStringLiteral("The configuration is not a JSON object"));
    const QJsonObject config = doc.object();

    const QString format = config.value("audio_format").toString();
    // Missing sample_rate and num_channels default to the accepted values, but audio_format has no
    // default, so a config without it is refused.
    if (config.value("sample_rate").toInt(16000) != 16000 ||
        config.value("num_channels").toInt(1) != 1 ||
        (format != QLatin1String("s16le") && format != QLatin1String("pcm_s16le")))
        return refuse(error, QStringLiteral("Only 16 kHz mono s16le audio is supported"));

    SessionConfig parsed;
    parsed.apiKey = config.value("api_key").toString();
    parsed.speakerDiarization = config.value("enable_speaker_diarization").toBool();
    if (config.contains("translation")) {
        // Translation always says which language each word is in.
        parsed.languageIdentification = true;
        if (!readTranslation(config.value("translation").toObject(), parsed.translation, error))
            return std::nullopt;
    } else {
        parsed.languageIdentification = config.value("enable_language_identification").toBool();
    }
    return parsed;
}

std::optional<QString> redactedSessionConfig(const QByteArray &message)
{
    const QJsonDocument doc = QJsonDocument::fromJson(message);
    if (!doc.isObject())
        return std::nullopt;
    // Every "api_key" member, duplicates and escaped values included, keeping the text as sent.
    static const QRegularExpression apiKeyMember(
        QStringLiteral(R"re(("api_key"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    QString text = QString::fromUtf8(message);
    text.replace(apiKeyMember, QStringLiteral(R"(\1"[redacted]")"));
    // Without backslashes every member name appears as written, so the textual replacement has
    // caught them all and keeps the client's order and spacing.
    if (!text.contains(QLatin1Char('\\')))
        return text;
    // An escaped member name (any escape, "\k" included) would slip past the pattern: the parsed
    // object, redacted, instead.
    QJsonObject config = doc.object();
    // The re-serialised text is compact and follows QJsonObject's own key order, not the order the
    // client sent.
    if (config.contains("api_key"))
        config.insert("api_key", QStringLiteral("[redacted]"));
    return QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
}

} // namespace localserver
