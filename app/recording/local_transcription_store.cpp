/*
 * Keeps the locally saved transcriptions in one JSON array file, and performs each append, load,
 * removal and rename as a whole-file read and rewrite. Each operation is a closure handed to
 * exclusively(). That method first waits on a per-file in-process mutex, then runs the closure on
 * a worker thread while an inter-process lock file is held, and rethrows any failure on the
 * caller's side. The file helpers keep elements they cannot parse as their raw text, so a rewrite
 * writes them back; only append rewrites readable elements in canonical form.
 */
#include "local_transcription_store.h"

#include "app_error.h"
#include "async_mutex.h"
#include "atomic_file.h"
#include "inter_process_lock.h"
#include "json_spans.h"
#include "logging.h"
#include "ordered_json.h"
#include "transcripts_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <qcorofuture.h>

namespace {

// One mutex per file, shared by every store object of the process: it keeps the order in which
// operations were asked for, which the lock between processes does not.
AsyncMutex &mutexFor(const QString &path)
{
    static QHash<QString, AsyncMutex *> mutexes;
    // Keyed by the cleaned path, so two stores given the same folder spelled differently still
    // share one mutex.
    auto *&mutex = mutexes[QDir::cleanPath(path)];
    if (!mutex)
        mutex = new AsyncMutex; // lives as long as the process, like the file it guards
    return *mutex;
}

// The file's elements; `exists` is false when there is no file (no elements then), `elements`
// nullopt when the file is not a JSON array.
struct FileContent
{
    bool exists = false;
    std::optional<QList<StoredTranscript>> elements;
};

FileContent readFile(const QString &path)
{
    QFile file(path);
    // A missing file counts as an empty list, but an existing file that cannot be opened throws
    // instead of being treated as empty.
    if (!file.exists())
        return {false, QList<StoredTranscript>()};
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return {true, parseTranscriptsFile(file.readAll())};
}

void writeElements(const QString &path, const QList<QByteArray> &elements)
{
    QString error;
    // The file is replaced atomically and left readable and writable by the owner only.
    if (!writeFileAtomically(path, transcriptsFileText(elements),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

QString tokenOf(QByteArrayView element)
{
    const auto value = JsonSpans::memberValue(element, QStringLiteral("token"));
    // Wrapping the raw value in brackets lets QJsonDocument parse a bare JSON string; a missing or
    // non-string token gives an empty string.
    return value
               ? QJsonDocument::fromJson("[" + value->toByteArray() + "]").array().at(0).toString()
               : QString();
}

void appendEntry(const QString &path, const LocalTranscription &entry)
{
    FileContent content = readFile(path);
    if (!content.elements) {
        // A file that is not a JSON array is renamed with a millisecond timestamp suffix, and a
        // new list is started. If the rename fails, the throw comes before anything is written.
        const QString backup =
            path + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (!QFile::rename(path, backup))
            throw AppError(QStringLiteral("Cannot move the damaged %1 aside").arg(path));
        qCWarning(lcStore).noquote()
            << "⚠️ The transcription file was not a list; kept it as" << backup;
        content.elements.emplace();
    }
    QList<QByteArray> elements;
    for (const StoredTranscript &element : std::as_const(*content.elements))
        // Readable entries are written in the canonical form; the rest exactly as they were.
        elements.append(element.entry ? element.entry->toJsonText() : element.text);
    // The new entry always goes last, which keeps the file oldest first.
    elements.append(entry.toJsonText());
    writeElements(path, elements);
}

QList<LocalTranscription> readEntries(const QString &path)
{
    const FileContent content = readFile(path);
    // Unlike append, loading refuses a non-array file instead of moving it aside; a missing file
    // loads as no entries.
    if (!content.elements)
        throw AppError(QStringLiteral("%1 is not a list of transcriptions").arg(path));
    QList<LocalTranscription> entries;
    for (const StoredTranscript &element : *content.elements) {
        if (element.entry)
            entries.append(*element.entry);
        else
            qCWarning(lcStore).noquote()
                << "⚠️ Skipping a stored transcription that cannot be read:" << element.problem;
    }
    return entries;
}

void removeEntries(const QString &path, const QString &token)
{
    const FileContent content = readFile(path);
    // A missing or non-array file has nothing to remove, and removal does not throw in either
    // case.
    if (!content.exists || !content.elements)
        return;
    QList<QByteArray> kept;
    for (const StoredTranscript &element : *content.elements)
        if (tokenOf(element.text) != token)
            kept.append(element.text);
    writeElements(path, kept);
}

// Every other member stays as written, in its place; "name" is set or added at the end.
QByteArray renamed(QByteArrayView element, const QString &name)
{
    OrderedJsonObject result;
    bool hadName = false;
    // Renaming {"token":"a","name":"x","wavPath":"b"} to y gives token, name y, wavPath, in that
    // order; an element without a name member gets it appended last.
    for (const QString &key : JsonSpans::objectKeys(element).value_or(QStringList())) {
        if (key == QLatin1String("name")) {
            result.add(key, name);
            hadName = true;
        } else {
            result.addRaw(key, JsonSpans::memberValue(element, key)->toByteArray());
        }
    }
    if (!hadName)
        result.add(QStringLiteral("name"), name);
    return result.toJson();
}

void renameEntries(const QString &path, const QString &token, const QString &name)
{
    const FileContent content = readFile(path);
    // A missing file has nothing to rename, while a non-array file throws.
    if (!content.exists)
        return;
    if (!content.elements)
        throw AppError(QStringLiteral("%1 is not a list of transcriptions").arg(path));
    QList<QByteArray> elements;
    for (const StoredTranscript &element : *content.elements)
        elements.append(tokenOf(element.text) == token ? renamed(element.text, name)
                                                       : element.text);
    writeElements(path, elements);
}

} // namespace

LocalTranscriptionStore::LocalTranscriptionStore(QString documentsDir)
    : m_documentsDir(std::move(documentsDir))
{
}

bool LocalTranscriptionStore::isBareFileName(const QString &name)
{
    // Accepts names such as take.wav, and rejects empty, ".", "..", any slash or backslash, and
    // NUL, so wavFilePath only joins names that have no directory part.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString LocalTranscriptionStore::wavFilePath(const LocalTranscription &entry) const
{
    return isBareFileName(entry.wavPath) ? m_documentsDir + QLatin1Char('/') + entry.wavPath
                                         : QString();
}

QCoro::Task<> LocalTranscriptionStore::exclusively(std::function<void()> work) const
{
    AsyncMutex &mutex = mutexFor(filePath());
    // Waiting here, on the caller's thread, fixes the order of requests within the process before
    // any worker blocks on the lock file.
    const auto guard = co_await mutex.lock();
    QFuture<std::exception_ptr> done =
        QtConcurrent::run([dir = storeDir(), lockPath = lockFilePath(),
                           work = std::move(work)]() -> std::exception_ptr {
            try {
                if (!QDir().mkpath(dir))
                    throw AppError(QStringLiteral("Cannot create %1").arg(dir));
                // Held until work returns or throws, since it is released when it leaves the try
                // block.
                const InterProcessLock lock(lockPath);
                work();
                return nullptr;
            } catch (...) {
                // The exception is carried back to this thread as a pointer and rethrown after the
                // await.
                return std::current_exception();
            }
        });
    const std::exception_ptr failure = co_await done;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> LocalTranscriptionStore::append(qint64 durationSeconds, QString token,
                                              QList<TokenItem> tokens, QString transcript,
                                              QString wavPath, QDateTime created)
{
    LocalTranscription entry;
    entry.token = token;
    entry.wavPath = wavPath;
    entry.transcript = transcript;
    entry.durationSeconds = durationSeconds;
    // An invalid created time, the default, means now.
    entry.created = created.isValid() ? created : QDateTime::currentDateTime();
    entry.tokens = tokens;
    const std::function<void()> work = [path = filePath(), entry] { appendEntry(path, entry); };
    co_await exclusively(work);
}

QCoro::Task<QList<LocalTranscription>> LocalTranscriptionStore::loadAll()
{
    // Shared with the worker rather than borrowed from this frame.
    const auto entries = std::make_shared<QList<LocalTranscription>>();
    const std::function<void()> work = [path = filePath(), entries] {
        *entries = readEntries(path);
    };
    co_await exclusively(work);
    // Read only after exclusively() has finished, when the worker has filled it.
    co_return *entries;
}

QCoro::Task<> LocalTranscriptionStore::remove(LocalTranscription entry)
{
    const QString wav = wavFilePath(entry);
    // A wavPath that is not a bare name still lets the entry be removed; only the file deletion is
    // skipped.
    if (wav.isEmpty())
        qCWarning(lcStore).noquote()
            << "⚠️ Not deleting a recording outside the documents folder:" << entry.wavPath;
    const std::function<void()> work = [path = filePath(), token = entry.token, wav] {
        removeEntries(path, token);
        if (!wav.isEmpty())
            QFile::remove(wav);
    };
    // Any std::exception, whether from the lock, the read or the write, is logged and swallowed.
    try {
        co_await exclusively(work);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Local delete failed (ignored):" << e.what();
    }
}

QCoro::Task<> LocalTranscriptionStore::rename(QString token, QString name)
{
    const std::function<void()> work = [path = filePath(), token, name] {
        renameEntries(path, token, name);
    };
    co_await exclusively(work);
}
