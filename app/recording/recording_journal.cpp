#include "recording_journal.h"

#include "atomic_file.h"
#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr auto kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool openPrivately(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.setPermissions(kPrivateFile);
    return true;
}
} // namespace

RecordingJournal::RecordingJournal(QString recoveryDir) : m_recoveryDir(std::move(recoveryDir)) {}

QString RecordingJournal::recoveryDirIn(const QString &stateDir)
{
    return stateDir.isEmpty() ? QString() : stateDir + QStringLiteral("/recovery");
}

RecordingJournal::~RecordingJournal()
{
    close();
}

void RecordingJournal::begin()
{
    close(); // a journal still here was neither saved nor discarded: it stays for recovery
    if (m_recoveryDir.isEmpty())
        return;
    m_started = QDateTime::currentMSecsSinceEpoch();
    m_folder = m_recoveryDir + QStringLiteral("/recording-") + QString::number(m_started);
    m_pcmWritten = 0;
    m_tokensWritten = 0;
    m_transcriptWritten.reset();
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_recoveryDir, kPrivateFolder) ||
        !QFile::setPermissions(m_folder, kPrivateFolder))
        return fail(QStringLiteral("cannot create ") + m_folder);
    m_audio.setFileName(m_folder + QLatin1Char('/') + QLatin1String(kAudioFile));
    m_tokens.setFileName(m_folder + QLatin1Char('/') + QLatin1String(kTokensFile));
    if (!openPrivately(m_audio) || ::flock(m_audio.handle(), LOCK_EX | LOCK_NB) != 0 ||
        !openPrivately(m_tokens))
        return fail(m_audio.errorString());
    sync({}, {}, {});
    qCInfo(lcStore).noquote() << "💾 Keeping the recording in progress in" << m_folder;
}

void RecordingJournal::sync(const QByteArray &pcm, const QList<TokenItem> &finalTokens,
                            const QString &transcript)
{
    if (!isOpen())
        return;
    if (pcm.size() > m_pcmWritten) {
        if (!appendDurably(m_audio, QByteArrayView(pcm).sliced(m_pcmWritten).toByteArray()))
            return fail(m_audio.errorString());
        m_pcmWritten = pcm.size();
    }
    if (finalTokens.size() > m_tokensWritten) {
        QByteArray lines;
        for (qsizetype i = m_tokensWritten; i < finalTokens.size(); ++i)
            lines.append(finalTokens[i].toJsonText()).append('\n');
        if (!appendDurably(m_tokens, lines))
            return fail(m_tokens.errorString());
        m_tokensWritten = finalTokens.size();
    }
    if (transcript != m_transcriptWritten) {
        const QJsonObject state{{"started", m_started}, {"transcript", transcript}};
        QString error;
        if (!writeFileAtomically(m_folder + QLatin1Char('/') + QLatin1String(kStateFile),
                                 QJsonDocument(state).toJson(QJsonDocument::Compact), kPrivateFile,
                                 &error))
            return fail(error);
        m_transcriptWritten = transcript;
    }
}

bool RecordingJournal::appendDurably(QFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size() && file.flush() && ::fdatasync(file.handle()) == 0;
}

void RecordingJournal::remove()
{
    close();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
}

void RecordingJournal::fail(const QString &what)
{
    qCWarning(lcStore).noquote() << "⚠️ The recording in progress cannot be kept on disk:"
                                 << what;
    close();
}

void RecordingJournal::close()
{
    m_audio.close(); // releases the lock
    m_tokens.close();
}
