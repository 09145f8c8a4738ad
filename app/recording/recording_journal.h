#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QByteArray>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

// The recording in progress, kept on disk so that a crash, a kill or a power cut costs at most
// the seconds since the last sync: the audio appended to recording.pcm, the final tokens to
// tokens.jsonl (one per line), the transcript replaced in recording.json; the folder is named
// after the recording's start. Every
// sync reaches the disk (fdatasync) on a writer thread of the journal's own, in order, so a slow
// disk never holds up the window or the audio. The lock held on recording.pcm while the journal
// is open tells a recording still being made from an interrupted one; a journal's folder only
// appears under its final name once that lock is held.
//
// A journal that cannot be written is logged and the recording goes on without it.
class VELLORA_APP_EXPORT RecordingJournal
{
public:
    static constexpr const char *kAudioFile = "recording.pcm";
    static constexpr const char *kTokensFile = "tokens.jsonl";
    static constexpr const char *kStateFile = "recording.json";
    static constexpr const char *kFolderPrefix = "recording-";

    // Journals go into their own folders under `recoveryDir`; "" keeps no journal.
    explicit RecordingJournal(QString recoveryDir);
    // Where the App keeps journals: "recovery" in its state folder ("" when it has none).
    static QString recoveryDirIn(const QString &stateDir);
    // Finishes the writes and keeps the files: a recording neither saved nor discarded is
    // recovered at the next start.
    ~RecordingJournal();
    RecordingJournal(const RecordingJournal &) = delete;
    RecordingJournal &operator=(const RecordingJournal &) = delete;

    // Starts a new journal. One still open is kept as it is, for recovery.
    void begin();
    // Writes what the recording has gained since the last sync: `pcm` and `finalTokens` are the
    // whole recording so far, of which only the new tail is written.
    void sync(const QByteArray &pcm, const QList<TokenItem> &finalTokens,
              const QString &transcript);
    // The recording was saved or discarded: its journal goes.
    void remove();
    bool isOpen() const { return m_files != nullptr; }

private:
    struct Files;
    void close();

    QString m_recoveryDir;
    std::shared_ptr<Files> m_files; // shared with the writes still queued
    QThreadPool m_writer;
    qsizetype m_pcmWritten = 0;
    qsizetype m_tokensWritten = 0;
    std::optional<QString> m_transcriptWritten;
};
