#pragma once

#include "vellora_app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcorotask.h>

class LocalTranscriptionStore;

// A recording that a crash, a kill or a power cut stopped before it was saved, as its journal
// (RecordingJournal) kept it.
struct VELLORA_APP_EXPORT InterruptedRecording
{
    QString folder;
    QDateTime started;
    qint64 durationSeconds = 0; // of the audio kept
    QString transcript;

    // The journals under `recoveryDir` that no running recording holds, oldest first. Journals
    // with neither audio enough for a file nor any words are removed on the way.
    static QList<InterruptedRecording> find(const QString &recoveryDir);

    void discard() const;
};

// Saves it as a stopped recording would be saved: the WAV file in the documents folder (built from
// the journal's audio without loading it whole) and the local entry with the words kept. The
// journal goes once both are written; on failure it stays and AppError is thrown.
VELLORA_APP_EXPORT QCoro::Task<> recoverRecording(InterruptedRecording recording,
                                                  LocalTranscriptionStore &store);
