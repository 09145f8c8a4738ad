#include "local_transcription_store.h"

#include "app_error.h"
#include "async_mutex.h"
#include "atomic_file.h"
#include "json_spans.h"
#include "logging.h"
#include "ordered_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One mutex per file, shared by every store object of the process.
AsyncMutex &mutexFor(const QString &path)
{
    static QHash<QString, AsyncMutex *> mutexes;
    auto *&mutex = mutexes[QDir::cleanPath(path)];
    if (!mutex)
        mutex = new AsyncMutex; // lives as long as the process, like the file it guards
    return *mutex;
}

// The file's content as raw array elements; `exists` is false when there is no file.
struct FileContent
{
    bool exists = false;
    bool isArray = true;
    QByteArray text;
    QList<QByteArrayView> elements;
};

FileContent readFile(const QString &path)
{
    FileContent content;
    QFile file(path);
    if (!file.exists())
        return content;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    content.exists = true;
    content.text = file.readAll();
    const auto elements = JsonSpans::arrayElements(content.text);
    content.isArray = elements.has_value();
    if (elements)
        content.elements = *elements;
    return content;
}

void writeElements(const QString &path, const QList<QByteArray> &elements)
{
    QByteArray json("[");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            json.append(',');
        json.append(elements[i]);
    }
    json.append(']');
    QString error;
    if (!writeFileAtomically(path, json, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

std::optional<LocalTranscription> parseEntry(QByteArrayView element)
{
    const QJsonDocument doc = QJsonDocument::fromJson(element.toByteArray());
    if (!doc.isObject())
        return std::nullopt;
    try {
        return LocalTranscription::fromJson(doc.object());
    } catch (const AppError &e) {
        qCWarning(lcStore).noquote()
            << "⚠️ Skipping a stored transcription that cannot be read:" << e.message();
        return std::nullopt;
    }
}

QString tokenOf(QByteArrayView element)
{
    const auto value = JsonSpans::memberValue(element, QStringLiteral("token"));
    return value
               ? QJsonDocument::fromJson("[" + value->toByteArray() + "]").array().at(0).toString()
               : QString();
}

} // namespace

LocalTranscriptionStore::LocalTranscriptionStore(QString documentsDir)
    : m_documentsDir(std::move(documentsDir))
{
}

bool LocalTranscriptionStore::isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString LocalTranscriptionStore::wavFilePath(const LocalTranscription &entry) const
{
    return isBareFileName(entry.wavPath) ? m_documentsDir + QLatin1Char('/') + entry.wavPath
                                         : QString();
}

QCoro::Task<> LocalTranscriptionStore::append(qint64 durationSeconds, QString token,
                                              QList<TokenItem> tokens, QString transcript,
                                              QString wavPath)
{
    const auto guard = co_await mutexFor(filePath()).lock();
    if (!QDir().mkpath(storeDir()))
        throw AppError(QStringLiteral("Cannot create %1").arg(storeDir()));

    FileContent content = readFile(filePath());
    if (content.exists && !content.isArray) {
        const QString backup =
            filePath() + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (!QFile::rename(filePath(), backup))
            throw AppError(QStringLiteral("Cannot move the damaged %1 aside").arg(filePath()));
        qCWarning(lcStore).noquote()
            << "⚠️ The transcription file was not a list; kept it as" << backup;
        content = FileContent{};
    }

    QList<QByteArray> elements;
    for (const QByteArrayView element : std::as_const(content.elements)) {
        // Readable entries are written in the canonical form; the rest exactly as they were.
        const auto entry = parseEntry(element);
        elements.append(entry ? entry->toJsonText() : element.toByteArray());
    }

    LocalTranscription entry;
    entry.token = token;
    entry.wavPath = wavPath;
    entry.transcript = transcript;
    entry.durationSeconds = durationSeconds;
    entry.created = QDateTime::currentDateTime();
    entry.tokens = tokens;
    elements.append(entry.toJsonText());
    writeElements(filePath(), elements);
}

QCoro::Task<QList<LocalTranscription>> LocalTranscriptionStore::loadAll()
{
    const auto guard = co_await mutexFor(filePath()).lock();
    QDir().mkpath(storeDir());
    const FileContent content = readFile(filePath());
    if (!content.isArray)
        throw AppError(QStringLiteral("%1 is not a list of transcriptions").arg(filePath()));
    QList<LocalTranscription> entries;
    for (const QByteArrayView element : content.elements)
        if (auto entry = parseEntry(element))
            entries.append(std::move(*entry));
    co_return entries;
}

QCoro::Task<> LocalTranscriptionStore::remove(LocalTranscription entry)
{
    try {
        const auto guard = co_await mutexFor(filePath()).lock();
        const FileContent content = readFile(filePath());
        if (content.exists && content.isArray) {
            QList<QByteArray> kept;
            for (const QByteArrayView element : content.elements)
                if (tokenOf(element) != entry.token)
                    kept.append(element.toByteArray());
            writeElements(filePath(), kept);
        }
        const QString wav = wavFilePath(entry);
        if (wav.isEmpty())
            qCWarning(lcStore).noquote()
                << "⚠️ Not deleting a recording outside the documents folder:" << entry.wavPath;
        else
            QFile::remove(wav);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Local delete failed (ignored):" << e.what();
    }
}

QCoro::Task<> LocalTranscriptionStore::rename(QString token, QString name)
{
    const auto guard = co_await mutexFor(filePath()).lock();
    const FileContent content = readFile(filePath());
    if (!content.exists)
        co_return;
    if (!content.isArray)
        throw AppError(QStringLiteral("%1 is not a list of transcriptions").arg(filePath()));
    QList<QByteArray> elements;
    for (const QByteArrayView element : content.elements) {
        if (tokenOf(element) != token) {
            elements.append(element.toByteArray());
            continue;
        }
        // Every other member stays as written, in its place; "name" is set or added at the end.
        const auto keys = JsonSpans::objectKeys(element);
        OrderedJsonObject renamed;
        bool hadName = false;
        for (const QString &key : keys.value_or(QStringList())) {
            if (key == QLatin1String("name")) {
                renamed.add(key, name);
                hadName = true;
            } else {
                renamed.addRaw(key, JsonSpans::memberValue(element, key)->toByteArray());
            }
        }
        if (!hadName)
            renamed.add(QStringLiteral("name"), name);
        elements.append(renamed.toJson());
    }
    writeElements(filePath(), elements);
}
