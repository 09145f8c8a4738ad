/*
 * Keeps a copy of the recording in progress in its own owner-only folder under the recovery
 * folder, so it can be offered back after the App dies. begin() builds the folder under a hidden
 * staging name, opens two append-only files, takes an exclusive lock on the audio file and only
 * then renames the folder to its final name. sync() works out, on the caller's thread, what is new
 * since the last call, and queues the disk work on a one-thread pool. That work is done through a
 * shared Files object, which remove() and close() also hand to the queue, so the files close only
 * after the writes queued before them. The first failed write sets a flag that stops every later
 * write to that journal.
 */
#include "recording_journal.h"

#include "atomic_file.h"
#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Owner read, write and search only; applied to both the recovery folder and each journal folder.
constexpr auto kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// O_APPEND puts every write at the end of the file, and new files get mode 0600; on failure this
// returns -1 and leaves errno for begin() to report.
int openForAppending(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                  0600);
}

// Only logs: a journal that cannot be written never stops the recording.
void warn(const QString &what)
{
    qCWarning(lcStore).noquote() << "⚠️ The recording in progress cannot be kept on disk:"
                                 << what;
}
} // namespace

// The open journal's files. Once the journal has begun, only the writer thread touches them.
struct RecordingJournal::Files
{
    // The final, renamed folder, not the staging one; replaceState() and remove() both work inside
    // it.
    QString folder;
    // -1 means not open; closeAll() relies on this.
    int audio = -1;
    int tokens = -1;
    // Set by the first error; append() and replaceState() then do nothing, so a later sync never
    // writes past a gap.
    bool failed = false;

    ~Files() { closeAll(); }

    // Swapping in -1 means that close() followed by the destructor closes each descriptor only
    // once.
    void closeAll()
    {
        for (int *fd : {&audio, &tokens})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1)); // the audio file's lock goes with it
    }

    // Writes the whole buffer, then flushes it with fdatasync before the queued task goes on; an
    // empty buffer writes and syncs nothing.
    void append(int fd, const QByteArray &bytes)
    {
        if (failed || bytes.isEmpty())
            return;
        // A short write moves on by what was written: 10000 bytes with a first write of 4096
        // leaves 5904 bytes, written from offset 4096.
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t n =
                ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(QString::fromLocal8Bit(std::strerror(errno)));
            written += n;
        }
        if (::fdatasync(fd) != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
    }

    // recording.json is written whole through writeFileAtomically rather than appended, so a
    // reader finds the old transcript or the new one.
    void replaceState(const QByteArray &json)
    {
        QString error;
        if (!failed &&
            !writeFileAtomically(folder + QLatin1Char('/') + QLatin1String(kStateFile), json,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
            fail(error);
    }

    void fail(const QString &what)
    {
        failed = true;
        warn(what);
    }
};

RecordingJournal::RecordingJournal(QString recoveryDir) : m_recoveryDir(std::move(recoveryDir))
{
    m_writer.setMaxThreadCount(1); // one writer: the writes land in the order they were made
}

QString RecordingJournal::recoveryDirIn(const QString &stateDir)
{
    // For example "/x/state" gives "/x/state/recovery"; an empty state folder gives "", which
    // makes begin() keep no journal.
    return stateDir.isEmpty() ? QString() : stateDir + QStringLiteral("/recovery");
}

RecordingJournal::~RecordingJournal()
{
    // close() only queues the closing, so the wait lets that task and every write queued before it
    // finish; the folder stays on disk.
    close();
    m_writer.waitForDone();
}

void RecordingJournal::begin()
{
    // A journal still open is closed but its folder stays on disk for recovery.
    close();
    if (m_recoveryDir.isEmpty())
        return;
    // The new journal starts empty, so its first sync writes from offset 0 and from token 0.
    m_pcmWritten = 0;
    m_tokensWritten = 0;
    // With no value, any transcript, even "", counts as new, so the first sync always writes
    // recording.json.
    m_transcriptWritten.reset();

    // Made under a name no one looks for, and renamed once its audio file is locked: a start
    // looking for interrupted recordings never mistakes it for one.
    const QString name =
        QLatin1String(kFolderPrefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The leading dot gives the staging name ".recording-<ms>"; the final name is the same without
    // the dot.
    const QString staging = m_recoveryDir + QStringLiteral("/.") + name;
    auto files = std::make_shared<Files>();
    files->folder = m_recoveryDir + QLatin1Char('/') + name;
    // mkpath also creates the recovery folder if needed, which is why both folders get the
    // owner-only permissions.
    if (!QDir().mkpath(staging) || !QFile::setPermissions(m_recoveryDir, kPrivateFolder) ||
        !QFile::setPermissions(staging, kPrivateFolder))
        return warn(QStringLiteral("cannot create ") + staging);
    files->audio = openForAppending(staging + QLatin1Char('/') + QLatin1String(kAudioFile));
    files->tokens = openForAppending(staging + QLatin1Char('/') + QLatin1String(kTokensFile));
    // LOCK_NB makes flock fail at once instead of waiting when another process holds the lock; the
    // rename comes only after the lock is held.
    if (files->audio < 0 || files->tokens < 0 || ::flock(files->audio, LOCK_EX | LOCK_NB) != 0 ||
        !QDir().rename(staging, files->folder)) {
        warn(QString::fromLocal8Bit(std::strerror(errno)));
        // On any failure the staging folder goes and m_files stays null, so sync() and remove()
        // then do nothing.
        files->closeAll();
        QDir(staging).removeRecursively();
        return;
    }
    m_files = std::move(files);
    // Creates recording.json straight away, with an empty transcript.
    sync({}, {}, {});
    qCInfo(lcStore).noquote() << "💾 Keeping the recording in progress in" << m_files->folder;
}

void RecordingJournal::sync(const QByteArray &pcm, const QList<TokenItem> &finalTokens,
                            const QString &transcript)
{
    if (!m_files)
        return;
    QByteArray audio;
    // Only the tail is copied: with pcm at 64000 bytes and 48000 already written, 16000 bytes are
    // queued. A shorter buffer writes nothing and leaves the count as it is.
    if (pcm.size() > m_pcmWritten) {
        audio = pcm.sliced(m_pcmWritten);
        m_pcmWritten = pcm.size();
    }
    QByteArray tokens;
    // Each new final token becomes one JSON line, and the count moves past it.
    for (; m_tokensWritten < finalTokens.size(); ++m_tokensWritten)
        tokens.append(finalTokens[m_tokensWritten].toJsonText()).append('\n');
    QByteArray state;
    if (transcript != m_transcriptWritten) {
        state =
            QJsonDocument(QJsonObject{{"transcript", transcript}}).toJson(QJsonDocument::Compact);
        m_transcriptWritten = transcript;
    }
    // The captured shared_ptr keeps Files alive until this task has run, even after remove() or
    // close() has let go of m_files.
    m_writer.start([files = m_files, audio, tokens, state] {
        files->append(files->audio, audio);
        files->append(files->tokens, tokens);
        if (!state.isEmpty())
            files->replaceState(state);
    });
}

void RecordingJournal::remove()
{
    if (!m_files)
        return;
    // Moving m_files out makes isOpen() false at once, while the deletion itself waits behind the
    // writes already queued.
    m_writer.start([files = std::move(m_files)] {
        files->closeAll();
        QDir(files->folder).removeRecursively();
    });
}

void RecordingJournal::close()
{
    // The folder is kept: only the descriptors are closed, after the queued writes.
    if (m_files)
        m_writer.start([files = std::move(m_files)] { files->closeAll(); });
}
