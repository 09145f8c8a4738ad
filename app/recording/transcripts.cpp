/*
 * Converts TokenItem and LocalTranscription to and from JSON. Tokens can be written either as a
 * QJsonObject or as byte text through OrderedJsonObject. A LocalTranscription is written only as
 * byte text, with each token's own text spliced into a raw "tokens" array. Reading checks each
 * member's type through the helpers in the anonymous namespace; these throw AppError naming the
 * member, so one bad member rejects the whole object. The creation time is stored as text with up
 * to six fractional digits, split between the QDateTime (milliseconds) and createdMicroseconds.
 */
#include "transcripts.h"

#include "app_error.h"
#include "ordered_json.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// An empty optional becomes JSON null; a present string, even an empty one, is written as that
// string.
QJsonValue nullable(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw AppError(
        QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

// Optional members: absent or null give the default; any other type is an error.
std::optional<QString> optionalString(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        wrongType(key, "a string");
    return v.toString();
}

// Absent or null gives 0. A number passes only when reading it as an integer gives the same value
// back. So 1.5 throws, and so does the string "12", since it is not a number at all.
qint64 optionalInteger(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        wrongType(key, "an integer");
    return v.toInteger();
}

QString requiredString(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString())
        wrongType(key, "a string");
    return v.toString();
}

} // namespace

QJsonObject TokenItem::toJson() const
{
    return {{"text", text},
            {"start_ms", startMs},
            {"end_ms", endMs},
            {"speaker", nullable(speaker)},
            {"language", nullable(language)}};
}

QByteArray TokenItem::toJsonText() const
{
    return OrderedJsonObject{{"text", text},
                             {"start_ms", startMs},
                             {"end_ms", endMs},
                             {"speaker", nullable(speaker)},
                             {"language", nullable(language)}}
        .toJson();
}

// Every member is optional: an empty object yields a token with empty text, zero times and no
// speaker or language. A present member of the wrong type throws through the helpers.
TokenItem TokenItem::fromJson(const QJsonObject &json)
{
    TokenItem token;
    token.text = optionalString(json, "text").value_or(QString());
    token.startMs = optionalInteger(json, "start_ms");
    token.endMs = optionalInteger(json, "end_ms");
    token.speaker = optionalString(json, "speaker");
    token.language = optionalString(json, "language");
    return token;
}

QString LocalTranscription::formatCreated(const QDateTime &created, int microseconds)
{
    QString text = created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The microseconds are padded to three digits and appended after the milliseconds:
    // 14:03:27.512 with 40 gives "14:03:27.512040". Zero appends nothing, so a stored "512000" is
    // written back as "512".
    if (microseconds != 0)
        text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return text;
}

QByteArray LocalTranscription::toJsonText() const
{
    // The array is assembled from each token's own byte text and then added unparsed by addRaw, so
    // the tokens appear exactly as TokenItem::toJsonText writes them.
    QByteArray tokenArray("[");
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            tokenArray.append(',');
        tokenArray.append(tokens[i].toJsonText());
    }
    tokenArray.append(']');

    return OrderedJsonObject{{"token", token},
                             {"wavPath", wavPath},
                             {"transcript", transcript},
                             {"durationSeconds", durationSeconds},
                             {"created", formatCreated(created, createdMicroseconds)},
                             {"isUploaded", isUploaded}}
        .addRaw("tokens", tokenArray)
        .add("name", nullable(name))
        .toJson();
}

// token, wavPath, transcript, durationSeconds and created are required; isUploaded, name and
// tokens may be absent or null. The first member that fails throws AppError, so no partially read
// entry is returned.
LocalTranscription LocalTranscription::fromJson(const QJsonObject &json)
{
    LocalTranscription entry;
    entry.token = requiredString(json, "token");
    entry.wavPath = requiredString(json, "wavPath");
    entry.transcript = requiredString(json, "transcript");
    const QJsonValue duration = json.value(QLatin1String("durationSeconds"));
    // The same integral check as optionalInteger, but an absent or null member fails too because
    // it is not a number.
    if (!duration.isDouble() || duration.toDouble() != double(duration.toInteger()))
        wrongType("durationSeconds", "an integer");
    entry.durationSeconds = duration.toInteger();

    const QString created = requiredString(json, "created");
    // Sub-millisecond digits are kept aside: the date type holds milliseconds only.
    static const QRegularExpression fraction(QStringLiteral("\\.(\\d{3})(\\d{1,3})"));
    const QRegularExpressionMatch match = fraction.match(created);
    QString withMillis = created;
    if (match.hasMatch()) {
        // The extra digits are padded on the right to three: ".5124" keeps "4" and reads it as 400
        // microseconds. Those digits are then cut from the text, so Qt::ISODateWithMs sees ".512".
        entry.createdMicroseconds = match.captured(2).leftJustified(3, QLatin1Char('0')).toInt();
        withMillis.replace(match.capturedStart(2), match.capturedLength(2), QString());
    }
    entry.created = QDateTime::fromString(withMillis, Qt::ISODateWithMs);
    if (!entry.created.isValid())
        wrongType("created", "a date and time");
    // A time stored with an offset or a UTC marker is converted, so a valid created ends up in
    // local time.
    if (entry.created.timeSpec() != Qt::LocalTime)
        entry.created = entry.created.toLocalTime();

    const QJsonValue uploaded = json.value(QLatin1String("isUploaded"));
    if (!uploaded.isUndefined() && !uploaded.isNull() && !uploaded.isBool())
        wrongType("isUploaded", "a boolean");
    entry.isUploaded = uploaded.toBool(false);
    entry.name = optionalString(json, "name");

    const QJsonValue tokens = json.value(QLatin1String("tokens"));
    if (!tokens.isUndefined() && !tokens.isNull()) {
        if (!tokens.isArray())
            wrongType("tokens", "an array");
        // Each element is checked for being an object before TokenItem::fromJson reads it; one bad
        // token rejects the whole entry.
        for (const QJsonValue &t : tokens.toArray()) {
            if (!t.isObject())
                wrongType("tokens", "an array of objects");
            entry.tokens.append(TokenItem::fromJson(t.toObject()));
        }
    }
    return entry;
}
