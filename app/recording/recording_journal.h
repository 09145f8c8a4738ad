#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// The recording in progress, kept on disk so that a crash, a kill or a power cut costs at most
// the seconds since the last sync: the audio appended to recording.pcm, the final tokens to
// tokens.jsonl (one per line), the transcript and start time replaced in recording.json. Every
// sync reaches the disk (fdatasync). The lock held on recording.pcm while the journal is open
// tells a recording still being made from an interrupted one.
//
// A journal that cannot be written is logged and the recording goes on without it.
class VELLORA_APP_EXPORT RecordingJournal
{
public:
    static constexpr const char *kAudioFile = "recording.pcm";
    static constexpr const char *kTokensFile = "tokens.jsonl";
    static constexpr const char *kStateFile = "recording.json";

    // Journals go into their own folders under `recoveryDir`; "" keeps no journal.
    explicit RecordingJournal(QString recoveryDir);
    // Where the App keeps journals: "recovery" in its state folder ("" when it has none).
    static QString recoveryDirIn(const QString &stateDir);
    // Closes the files and keeps them: a recording neither saved nor discarded is recovered at
    // the next start.
    ~RecordingJournal();
    RecordingJournal(const RecordingJournal &) = delete;
    RecordingJournal &operator=(const RecordingJournal &) = delete;

    // Starts a new journal.
    void begin();
    // Writes what the recording has gained since the last sync: `pcm` and `finalTokens` are the
    // whole recording so far, of which only the new tail is appended.
    void sync(const QByteArray &pcm, const QList<TokenItem> &finalTokens,
              const QString &transcript);
    // The recording was saved or discarded: its journal goes.
    void remove();
    bool isOpen() const { return m_audio.isOpen(); }

private:
    bool appendDurably(QFile &file, const QByteArray &bytes);
    void fail(const QString &what);
    void close();

    QString m_recoveryDir;
    QString m_folder;
    QFile m_audio;
    QFile m_tokens;
    qint64 m_started = 0;
    qsizetype m_pcmWritten = 0;
    qsizetype m_tokensWritten = 0;
    std::optional<QString> m_transcriptWritten;
};
