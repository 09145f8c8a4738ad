#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <qcorotask.h>

// The recordings kept on this machine: one JSON array in documents/vellora/transcripts.json,
// oldest first. Operations on the file run one at a time, in the order they were asked for,
// across every store of the process and, through a lock file beside it, every process of the user
// (the app and a --transcribe run saving together). Each runs on a worker thread, so waiting for
// another process or the disk never holds up the caller's thread, and replaces the file
// atomically, so a crash leaves the old file or the new one.
//
// The file is read element by element (parseTranscriptsFile): an entry that cannot be read,
// however deep or large, is skipped when loading (and logged) but written back verbatim, so one
// damaged entry never costs the others. A file that is not a JSON array at all is moved aside to a
// timestamped backup before an append starts a fresh one.
class VELLORA_APP_EXPORT LocalTranscriptionStore
{
public:
    explicit LocalTranscriptionStore(QString documentsDir);

    QString documentsDir() const { return m_documentsDir; }
    QString storeDir() const { return m_documentsDir + QStringLiteral("/vellora"); }
    QString filePath() const { return storeDir() + QStringLiteral("/transcripts.json"); }
    QString lockFilePath() const { return filePath() + QStringLiteral(".lock"); }

    // `created` is now unless given.
    QCoro::Task<> append(qint64 durationSeconds, QString token, QList<TokenItem> tokens,
                         QString transcript, QString wavPath, QDateTime created = {});
    QCoro::Task<QList<LocalTranscription>> loadAll();
    // Removes every entry with the entry's token and its WAV file; never fails.
    QCoro::Task<> remove(LocalTranscription entry);
    QCoro::Task<> rename(QString token, QString name);

    // A WAV path from the store may only name a file directly in the documents folder.
    static bool isBareFileName(const QString &name);
    // The WAV file an entry names, or "" when its wavPath is not a bare file name.
    QString wavFilePath(const LocalTranscription &entry) const;

private:
    // Runs `work` on a worker thread once this store's earlier operations are done and the lock
    // file is held; rethrows its failure here.
    QCoro::Task<> exclusively(std::function<void()> work) const;

    QString m_documentsDir;
};
