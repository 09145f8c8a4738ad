/*
 * Parses each service frame as JSON, splits its tokens into final and non-final ones, and keeps
 * the running text and token lists. Final tokens are kept for good, each preceded by a header when
 * the speaker or language changes; the non-final ones are rebuilt from scratch on every frame.
 * Token times are shifted by m_timeOffsetMs, which beginContinuation sets so that a continued
 * segment follows the earlier one. For each new final token, apply also builds a JSON copy from
 * the raw frame bytes, so the reported copy keeps the service's member order.
 */
#include "transcript_assembler.h"

#include "json_spans.h"
#include "logging.h"
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

std::optional<QString> optionalText(const QJsonValue &value)
{
    // Non-strings, including missing members and null, become nullopt rather than an empty string.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Non-numbers and missing members give 0, and fractions are truncated toward zero.
qint64 integerOr0(const QJsonValue &value)
{
    // Bounded: a wild time from the service must not overflow qint64 once shifted.
    return value.isDouble() ? qint64(std::clamp(value.toDouble(), -1e15, 1e15)) : 0;
}

QString speakerLabel(const std::optional<QString> &speaker)
{
    // An absent or empty speaker gives "S?", and "2" gives "S2".
    return speaker && !speaker->isEmpty() ? QStringLiteral("S") + *speaker : QStringLiteral("S?");
}

QString languageLabel(const std::optional<QString> &language)
{
    return language && !language->isEmpty() ? language->toUpper() : QString();
}

// The token as the service sent it, with its times replaced by the shifted ones.
QByteArray reportedCopy(QByteArrayView raw, qint64 start, qint64 end)
{
    // Keys are copied in raw order with their values kept as raw JSON text, except that start_ms
    // and end_ms take the shifted values. When objectKeys yields nothing, the copy holds only the
    // two times.
    OrderedJsonObject copy;
    bool hasStart = false;
    bool hasEnd = false;
    for (const QString &key : JsonSpans::objectKeys(raw).value_or(QStringList())) {
        if (key == QLatin1String("start_ms")) {
            copy.add(key, start);
            hasStart = true;
        } else if (key == QLatin1String("end_ms")) {
            copy.add(key, end);
            hasEnd = true;
        } else {
            copy.addRaw(key, JsonSpans::memberValue(raw, key)->toByteArray());
        }
    }
    if (!hasStart)
        copy.add(QStringLiteral("start_ms"), start);
    if (!hasEnd)
        copy.add(QStringLiteral("end_ms"), end);
    return copy.toJson();
}

} // namespace

QString TranscriptAssembler::maybeInsertHeader(const std::optional<QString> &speaker,
                                               const std::optional<QString> &language)
{
    // The comparison includes nullopt, so a token with no speaker after one with speaker "1" still
    // opens a new header.
    if (speaker == m_lastSpeaker && language == m_lastLanguage)
        return {};
    m_lastSpeaker = speaker;
    m_lastLanguage = language;
    const QString label = languageLabel(language);
    const QString header = label.isEmpty() ? speakerLabel(speaker) + QStringLiteral(":")
                                           : speakerLabel(speaker) + QStringLiteral(" [") + label +
                                                 QStringLiteral("]:");
    // Every header after the first starts a new paragraph: the first gives "S1 [EN]: ", a later
    // one "\n\nS2: ".
    return m_finalText.isEmpty() ? header + QStringLiteral(" ")
                                 : QStringLiteral("\n\n") + header + QStringLiteral(" ");
}

TranscriptAssembler::Update TranscriptAssembler::apply(const QString &frame)
{
    qCDebug(lcSoniox).noquote() << "📥 Received event: " + frame;
    const QByteArray bytes = frame.toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcSoniox).noquote() << "❌ Not a JSON object:" << error.errorString();
        return {};
    }
    const QJsonObject message = doc.object();
    // A frame with a non-null error_code returns changed false and leaves the text and tokens as
    // they were.
    if (message.contains(QLatin1String("error_code")) &&
        !message.value(QLatin1String("error_code")).isNull())
        return {};

    const QJsonArray tokens = message.value(QLatin1String("tokens")).toArray();
    // Non-final tokens last for one frame only, because each frame resends the current guess; the
    // non-final text is likewise replaced after the loop.
    m_partialTokens = {};
    // A finished frame drops the non-final text and tokens without making them final, and its
    // tokens are not read.
    if (message.value(QLatin1String("finished")).toBool()) {
        m_partialText.clear();
        return {true, {}};
    }

    // The raw token objects, so the reported copy keeps the service's member order.
    QList<QByteArrayView> rawTokens;
    // rawTokens is matched to tokens by index; when the spans cannot be found, the copies are
    // built from an empty view.
    if (const auto tokensSpan = JsonSpans::memberValue(bytes, QStringLiteral("tokens")))
        rawTokens = JsonSpans::arrayElements(*tokensSpan).value_or(QList<QByteArrayView>());

    Update update{true, {}};
    QString partialBuffer;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QJsonObject token = tokens[i].toObject();
        qCDebug(lcSoniox).noquote()
            << "   token:"
            << QString::fromUtf8(QJsonDocument(token).toJson(QJsonDocument::Compact));
        const QString text = token.value(QLatin1String("text")).toString();
        // With an offset of 5100, a token at 200..450 ms is stored as 5300..5550.
        const qint64 start = integerOr0(token.value(QLatin1String("start_ms"))) + m_timeOffsetMs;
        const qint64 end = integerOr0(token.value(QLatin1String("end_ms"))) + m_timeOffsetMs;
        const TokenItem item{text, start, end, optionalText(token.value(QLatin1String("speaker"))),
                             optionalText(token.value(QLatin1String("language")))};

        if (!token.value(QLatin1String("is_final")).toBool()) {
            m_partialTokens.append(item);
            partialBuffer += text;
            continue;
        }
        // Non-final tokens seen earlier in this frame move to the final list ahead of this token,
        // which keeps token order; their text stays in partialBuffer.
        m_finalTokens.append(m_partialTokens);
        m_partialTokens.clear();
        m_finalTokens.append(item);
        m_finalText += maybeInsertHeader(item.speaker, item.language) + text;
        update.finalTokenCopies.append(
            reportedCopy(i < rawTokens.size() ? rawTokens[i] : QByteArrayView(), start, end));
    }
    m_partialText = partialBuffer;
    return update;
}

QList<TokenItem> TranscriptAssembler::makeEverythingFinal(bool *textChanged)
{
    // textChanged is true only when non-final text existed to be appended.
    if (textChanged)
        *textChanged = !m_partialText.isEmpty();
    m_finalText += m_partialText;
    m_partialText.clear();
    // Copied before the list is cleared, so the caller receives exactly the tokens promoted here.
    const QList<TokenItem> nonFinal = m_partialTokens;
    m_finalTokens.append(m_partialTokens);
    m_partialTokens.clear();
    return nonFinal;
}

void TranscriptAssembler::beginContinuation()
{
    makeEverythingFinal();
    // With no final tokens, the offset stays as it was.
    if (m_finalTokens.isEmpty())
        return;
    // The offset comes from the largest end, not the last token's, since ends need not increase:
    // ends of 900, 1200 and 1100 give an offset of 1300. Starting from 0, all-negative ends give
    // 100.
    qint64 lastEnd = 0;
    for (const TokenItem &token : std::as_const(m_finalTokens))
        lastEnd = std::max(lastEnd, token.endMs);
    m_timeOffsetMs = lastEnd + 100;
}

// Assigning a default-constructed object also clears the header state and sets the offset back to
// 0.
void TranscriptAssembler::reset()
{
    *this = TranscriptAssembler();
}
