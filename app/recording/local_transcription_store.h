#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QString>

#include <qcorotask.h>

// The recordings kept on this machine: one JSON array in documents/vellora/transcripts.json,
// oldest first. Operations on the file run one at a time (across every store of the process) and
// replace it atomically, so a crash leaves the old file or the new one.
//
// An entry that cannot be read is skipped when loading (and logged) but written back verbatim, so
// one damaged entry never costs the others. A file that is not a JSON array at all is moved
// aside to a timestamped backup before an append starts a fresh one.
class VELLORA_APP_EXPORT LocalTranscriptionStore
{
public:
    explicit LocalTranscriptionStore(QString documentsDir);

    QString documentsDir() const { return m_documentsDir; }
    QString storeDir() const { return m_documentsDir + QStringLiteral("/vellora"); }
    QString filePath() const { return storeDir() + QStringLiteral("/transcripts.json"); }

    QCoro::Task<> append(qint64 durationSeconds, QString token, QList<TokenItem> tokens,
                         QString transcript, QString wavPath);
    QCoro::Task<QList<LocalTranscription>> loadAll();
    // Removes every entry with the entry's token and its WAV file; never fails.
    QCoro::Task<> remove(LocalTranscription entry);
    QCoro::Task<> rename(QString token, QString name);

    // A WAV path from the store may only name a file directly in the documents folder.
    static bool isBareFileName(const QString &name);
    // The WAV file an entry names, or "" when its wavPath is not a bare file name.
    QString wavFilePath(const LocalTranscription &entry) const;

private:
    QString m_documentsDir;
};
