#include "transcript_record.h"

#include "app_error.h"

#include <QJsonArray>

using library::TranscriptListItem;

namespace transcript_view {

namespace {

QJsonValue firstTranscription(const TranscriptListItem &item)
{
    if (!item.remoteRecord)
        return QJsonValue::Undefined;
    const QJsonArray transcriptions =
        item.remoteRecord->value(QLatin1String("transcriptions")).toArray();
    return transcriptions.isEmpty() ? QJsonValue(QJsonValue::Undefined) : transcriptions.first();
}

QString remoteText(const TranscriptListItem &item)
{
    return firstTranscription(item).toObject().value(QLatin1String("plainText")).toString();
}

QString firstWords(const QString &text, int count)
{
    QStringList words;
    for (const QString &word : QString(text)
                                   .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (words.size() == count)
            break;
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

bool isRemotePending(const TranscriptListItem &item)
{
    const QJsonValue first = firstTranscription(item);
    if (!first.isObject())
        return false;
    const QJsonValue status = first.toObject().value(QLatin1String("status"));
    return !(status.isDouble() && status.toDouble() == 1);
}

bool isRemoteFailed(const TranscriptListItem &item)
{
    return item.remoteRecord &&
           item.remoteRecord->value(QLatin1String("status")).toString() == QLatin1String("error");
}

QString initialText(const TranscriptListItem &item)
{
    if (isRemotePending(item))
        return {};
    const QString remote = remoteText(item);
    if (!remote.isEmpty())
        return remote;
    return item.localTranscription ? item.localTranscription->transcript : QString();
}

QString displayTitle(const TranscriptListItem &item)
{
    if (item.localTranscription && item.localTranscription->name &&
        !item.localTranscription->name->trimmed().isEmpty())
        return *item.localTranscription->name;
    if (item.remoteRecord) {
        const QString fileName = item.remoteRecord->value(QLatin1String("fileName")).toString();
        if (!fileName.trimmed().isEmpty())
            return fileName;
    }
    const QString time = item.createdAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    QString source = remoteText(item);
    if (source.isEmpty() && item.localTranscription)
        source = item.localTranscription->transcript;
    const QString words = firstWords(source, 5);
    return time + QStringLiteral(" — ") + (words.isEmpty() ? QStringLiteral("Audio file") : words);
}

QJsonObject transcriptionOf(const QJsonObject &record, const QString &id)
{
    const QJsonArray transcriptions = record.value(QLatin1String("transcriptions")).toArray();
    if (id.isEmpty())
        return {};
    for (const QJsonValue &transcription : transcriptions) {
        const QJsonObject object = transcription.toObject();
        if (object.value(QLatin1String("sonioxID")).toString() == id ||
            object.value(QLatin1String("liveTokenID")).toString() == id)
            return object;
    }
    if (record.value(QLatin1String("recordID")).toString() == id && !transcriptions.isEmpty())
        return transcriptions.first().toObject();
    return {};
}

QList<TokenItem> timedTokens(const TranscriptListItem &item)
{
    if (item.localTranscription && !item.localTranscription->tokens.isEmpty())
        return item.localTranscription->tokens;
    QList<TokenItem> tokens;
    try {
        for (const QJsonValue &token :
             firstTranscription(item).toObject().value(QLatin1String("tokens")).toArray())
            tokens << TokenItem::fromJson(token.toObject());
    } catch (const AppError &) {
        return {}; // timings that cannot all be read are not shown at all
    }
    return tokens;
}

} // namespace transcript_view
