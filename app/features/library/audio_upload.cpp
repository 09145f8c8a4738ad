/*
 * Implements the upload rules as free functions over one fixed extension list, which both the
 * chooser filter and the name check read.
 */
#include "audio_upload.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace audio_upload {

const QStringList &extensions()
{
    static const QStringList list{"wav", "mp3", "m4a", "aac", "ogg", "flac", "webm"};
    return list;
}

QStringList nameFilters()
{
    QStringList patterns;
    for (const QString &extension : extensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return {QStringLiteral("Audio files (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

bool isAcceptedName(const QString &fileName)
{
    // Only the last suffix counts: "take.tar.MP3" is accepted, while a bare "mp3" with no dot has
    // an empty suffix and is not.
    return extensions().contains(QFileInfo(fileName).suffix().toLower());
}

bool isWithinLimit(qint64 bytes)
{
    return bytes <= maxBytes;
}

std::optional<QString> recordIdFrom(const QByteArray &answer)
{
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    // The keys are tried in order. A numeric identifier keeps up to 17 significant digits, so
    // 12345 gives "12345". Invalid JSON or a non-object reads as an empty object and yields
    // nullopt.
    for (const char *key : {"recordID", "RecordID"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
    }
    return std::nullopt;
}

QString progressText(double share)
{
    return QString::number(share * 100, 'f', 1) + QLatin1Char('%');
}

} // namespace audio_upload
