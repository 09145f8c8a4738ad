/*
 * Writes 16-bit PCM audio as WAV files from a worker thread. wavHeader builds the 44-byte header.
 * saveRecordingWav writes a whole in-memory buffer through writeFileAtomically, while
 * saveWavFromPcmFile streams an existing raw sample file into a QSaveFile. Both entry points pick
 * their write function on the calling thread and hand it to writeOnWorker, which runs it on the
 * QtConcurrent pool and carries an AppError back across the co_await. Audio shorter than
 * kMinimumPcmBytes yields nullopt rather than a file.
 */
#include "wav_file.h"

#include "app_error.h"
#include "atomic_file.h"
#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <QtEndian>

#include <functional>
#include <unistd.h>

namespace wav {

namespace {
template <typename T> void little(QByteArray &out, T value)
{
    // The value is converted to little-endian in place and its raw bytes are appended, so the
    // output is the same whatever the host byte order.
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}
} // namespace

QByteArray wavHeader(quint32 dataLength, int sampleRate, int channels, int bitsPerSample)
{
    QByteArray file;
    file.reserve(44);
    file.append("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes, which is 36 more header bytes plus
    // the samples: 32000 bytes of audio give 32036.
    little<quint32>(file, dataLength + 36);
    file.append("WAVE", 4);
    file.append("fmt ", 4);
    little<quint32>(file, 16);
    little<quint16>(file, 1);
    little<quint16>(file, quint16(channels));
    little<quint32>(file, quint32(sampleRate));
    // Byte rate, then block alignment: 16000 Hz mono at 16 bits gives 32000 bytes per second and 2
    // bytes per frame.
    little<quint32>(file, quint32(sampleRate * channels * bitsPerSample / 8));
    little<quint16>(file, quint16(channels * bitsPerSample / 8));
    little<quint16>(file, quint16(bitsPerSample));
    file.append("data", 4);
    little<quint32>(file, dataLength);
    return file;
}

QByteArray _buildWavTopLevel(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample)
{
    return wavHeader(quint32(pcm.size()), sampleRate, channels, bitsPerSample) + pcm;
}

std::optional<QString> _savePcmAsWavFileIsolate(const WavSaveParams &params)
{
    if (params.pcm.size() < kMinimumPcmBytes)
        return std::nullopt;
    QString error;
    if (!writeFileAtomically(
            params.path,
            _buildWavTopLevel(params.pcm, params.sampleRate, params.channels, params.bitsPerSample),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(params.path, error));
    return params.path;
}

namespace {
// A new "live_<ms>.wav" path in the documents folder, which is created when missing.
QString newLivePath(const QString &documentsDir)
{
    if (!QDir().mkpath(documentsDir))
        throw AppError(
            QStringLiteral("The documents folder %1 is not available").arg(documentsDir));
    return documentsDir + QStringLiteral("/live_") +
           QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".wav");
}

// Runs `write` on a worker thread; its AppError is rethrown here.
QCoro::Task<std::optional<QString>> writeOnWorker(std::function<std::optional<QString>()> write)
{
    // The error travels back as a message, so no exception crosses threads. An empty message means
    // the write succeeded or found too little audio.
    struct Outcome
    {
        std::optional<QString> path;
        QString error;
    };
    // The future is held in a local: GCC 12 mishandles temporaries that live across a co_await.
    QFuture<Outcome> written = QtConcurrent::run([write = std::move(write)]() -> Outcome {
        try {
            return {write(), {}};
        } catch (const AppError &e) {
            return {std::nullopt, e.message()};
        }
    });
    const Outcome outcome = co_await written;
    if (!outcome.error.isEmpty())
        throw AppError(outcome.error);
    if (outcome.path)
        qCInfo(lcSoniox).noquote() << "WAV saved: " + *outcome.path;
    else
        qCWarning(lcSoniox).noquote() << "ERROR: pcm too small → audio file invalid";
    co_return outcome.path;
}

std::optional<QString> copyPcmFileAsWav(const QString &pcmPath, const QString &wavPath)
{
    QFile pcm(pcmPath);
    if (!pcm.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(pcmPath, pcm.errorString()));
    // Whole samples only: a crash may have cut the last one in half.
    const qint64 length = std::min<qint64>(pcm.size() & ~qint64(1), 0xFFFFFFFF - 36);
    // The cap of 0xFFFFFFFF - 36 keeps the RIFF size (length + 36) within 32 bits. A 10001-byte
    // file copies 10000 bytes, and fewer than 5000 bytes writes nothing.
    if (length < kMinimumPcmBytes)
        return std::nullopt;
    if (!QDir().mkpath(QFileInfo(wavPath).absolutePath()))
        throw AppError(QStringLiteral("Cannot create the folder of %1").arg(wavPath));
    // QSaveFile writes to a temporary file and replaces wavPath only on commit, so a write
    // abandoned through fail leaves any earlier file in place.
    QSaveFile wav(wavPath);
    auto fail = [&](const QString &reason) {
        wav.cancelWriting();
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(wavPath, reason));
    };
    if (!wav.open(QIODevice::WriteOnly))
        fail(wav.errorString());
    wav.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The format is fixed at 16 kHz, mono, 16-bit whatever the source file holds.
    if (wav.write(wavHeader(quint32(length), 16000, 1, 16)) != 44)
        fail(wav.errorString());
    // Copied in pieces of at most 1 MiB. An empty read means the source ended early or could not
    // be read, and it fails the whole write.
    for (qint64 copied = 0; copied < length;) {
        const QByteArray piece = pcm.read(std::min<qint64>(length - copied, 1 << 20));
        if (piece.isEmpty())
            fail(pcm.errorString());
        if (wav.write(piece) != piece.size())
            fail(wav.errorString());
        copied += piece.size();
    }
    // fsync pushes the data to disk before commit moves the file into place.
    if (!wav.flush() || ::fsync(wav.handle()) != 0 || !wav.commit())
        fail(wav.errorString());
    return wavPath;
}
} // namespace

QCoro::Task<std::optional<QString>> saveRecordingWav(QByteArray pcm, QString documentsDir)
{
    // Empty audio returns before the documents folder is touched. Audio that is merely short still
    // creates the folder and is then rejected on the worker.
    if (pcm.isEmpty())
        co_return std::nullopt;
    WavSaveParams params;
    params.pcm = std::move(pcm);
    params.path = newLivePath(documentsDir);
    QCoro::Task<std::optional<QString>> written =
        writeOnWorker([params = std::move(params)] { return _savePcmAsWavFileIsolate(params); });
    co_return co_await written;
}

QCoro::Task<std::optional<QString>> saveWavFromPcmFile(QString pcmPath, QString wavPath)
{
    QCoro::Task<std::optional<QString>> written =
        writeOnWorker([pcmPath, wavPath] { return copyPcmFileAsWav(pcmPath, wavPath); });
    co_return co_await written;
}

} // namespace wav
