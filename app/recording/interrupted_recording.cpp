/*
 * Finds the recording journals that a crash left in the recovery folder and saves each one as a
 * normal local transcription. find() skips journals whose audio file a running recording has
 * locked. For each remaining journal it reads the start time from the folder name, the transcript
 * from the state file and the duration from the audio size, and deletes journals too small to
 * keep. recoverRecording() turns the raw PCM into a WAV file and appends a store entry with the
 * journal's tokens. It removes the journal only after both have succeeded.
 */
#include "interrupted_recording.h"

#include "app_error.h"
#include "local_transcription_store.h"
#include "logging.h"
#include "recording_journal.h"
#include "wav_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <sys/file.h>

namespace {
// 16 000 samples a second of 2-byte samples, so 96 000 bytes of audio count as 3 seconds; the
// division truncates.
constexpr qint64 kPcmBytesPerSecond = 16000 * 2;

QString pathIn(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// Whether a running recording holds the journal (its audio file is locked).
bool isHeld(const QString &folder)
{
    QFile audio(pathIn(folder, RecordingJournal::kAudioFile));
    if (!audio.open(QIODevice::ReadOnly))
        return false;
    // A non-blocking shared lock fails while a running recording holds an exclusive one, and a
    // lock that succeeds is released at once. A journal with no readable audio file counts as
    // free.
    if (::flock(audio.handle(), LOCK_SH | LOCK_NB) != 0)
        return true;
    ::flock(audio.handle(), LOCK_UN);
    return false;
}

QJsonObject readState(const QString &folder)
{
    QFile file(pathIn(folder, RecordingJournal::kStateFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable state file gives an empty object, and so an empty transcript.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The final tokens kept; a line the crash cut short (or any other unreadable line) is skipped.
QList<TokenItem> readTokens(const QString &folder)
{
    QList<TokenItem> tokens;
    QFile file(pathIn(folder, RecordingJournal::kTokensFile));
    if (!file.open(QIODevice::ReadOnly))
        return tokens;
    while (!file.atEnd()) {
        const QJsonDocument line = QJsonDocument::fromJson(file.readLine());
        if (!line.isObject())
            continue;
        // TokenItem::fromJson rejects a malformed object by throwing AppError; such a line is
        // dropped like an unparsable one.
        try {
            tokens.append(TokenItem::fromJson(line.object()));
        } catch (const AppError &) {
        }
    }
    return tokens;
}
} // namespace

QList<InterruptedRecording> InterruptedRecording::find(const QString &recoveryDir)
{
    QList<InterruptedRecording> found;
    if (recoveryDir.isEmpty())
        return found;
    const QDir dir(recoveryDir);
    const QString prefix = QLatin1String(RecordingJournal::kFolderPrefix);
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Dirs, QDir::Name)) {
        InterruptedRecording recording;
        recording.folder = dir.filePath(name);
        if (isHeld(recording.folder))
            continue;
        // The text after the prefix is read as milliseconds since the epoch, which also gives the
        // order used by the sort below.
        recording.started = QDateTime::fromMSecsSinceEpoch(name.mid(prefix.size()).toLongLong());
        recording.transcript =
            readState(recording.folder).value(QStringLiteral("transcript")).toString();
        const qint64 audioBytes =
            QFileInfo(pathIn(recording.folder, RecordingJournal::kAudioFile)).size();
        recording.durationSeconds = audioBytes / kPcmBytesPerSecond;
        // Discarded only when both conditions hold: audio too short for a WAV file and no words.
        // Either one alone keeps the journal.
        if (audioBytes < wav::kMinimumPcmBytes && recording.transcript.trimmed().isEmpty()) {
            recording.discard();
            continue;
        }
        found.append(recording);
    }
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.started < b.started; });
    return found;
}

QCoro::Task<> recoverRecording(InterruptedRecording recording, LocalTranscriptionStore &store)
{
    // Named after its start, so that a recovery cut short and run again replaces its own file and
    // finds its own entry rather than making twins. The speech key of the interrupted session
    // never reaches the disk, so the entry has an identifier of its own.
    const QString stamp = QString::number(recording.started.toMSecsSinceEpoch());
    const QString id = QStringLiteral("recovered-") + stamp;
    const QList<LocalTranscription> stored = co_await store.loadAll();
    const bool alreadyStored = std::any_of(stored.begin(), stored.end(),
                                           [&](const auto &entry) { return entry.token == id; });
    // An entry with this id means an earlier recovery already appended it, so only the journal
    // removal is left to do.
    if (!alreadyStored) {
        const QString audioPath = pathIn(recording.folder, RecordingJournal::kAudioFile);
        const QString wavPath =
            store.documentsDir() + QStringLiteral("/live_") + stamp + QStringLiteral(".wav");
        const std::optional<QString> written = co_await wav::saveWavFromPcmFile(audioPath, wavPath);
        // Too little audio gives no file; the entry is still stored, with an empty WAV name.
        const QString wavName = written ? QFileInfo(*written).fileName() : QString();
        const QList<TokenItem> tokens = readTokens(recording.folder);
        co_await store.append(recording.durationSeconds, id, tokens, recording.transcript, wavName,
                              recording.started);
    }
    qCInfo(lcStore).noquote() << "♻️ Recovered an interrupted recording of"
                              << recording.durationSeconds << "s";
    // Reached only when every await above succeeded; a throw leaves the journal in place for the
    // next run.
    recording.discard();
}

void InterruptedRecording::discard() const
{
    QDir(folder).removeRecursively();
}
