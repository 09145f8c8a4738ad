#include "wav_file.h"

#include "app_error.h"
#include "atomic_file.h"
#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <QtEndian>

namespace wav {

namespace {
template <typename T> void little(QByteArray &out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}
} // namespace

QByteArray _buildWavTopLevel(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample)
{
    const auto dataLength = quint32(pcm.size());
    QByteArray file;
    file.reserve(44 + pcm.size());
    file.append("RIFF", 4);
    little<quint32>(file, dataLength + 36);
    file.append("WAVE", 4);
    file.append("fmt ", 4);
    little<quint32>(file, 16);
    little<quint16>(file, 1);
    little<quint16>(file, quint16(channels));
    little<quint32>(file, quint32(sampleRate));
    little<quint32>(file, quint32(sampleRate * channels * bitsPerSample / 8));
    little<quint16>(file, quint16(channels * bitsPerSample / 8));
    little<quint16>(file, quint16(bitsPerSample));
    file.append("data", 4);
    little<quint32>(file, dataLength);
    file.append(pcm);
    return file;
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

QCoro::Task<std::optional<QString>> saveRecordingWav(QByteArray pcm, QString documentsDir)
{
    if (pcm.isEmpty())
        co_return std::nullopt;
    if (!QDir().mkpath(documentsDir))
        throw AppError(
            QStringLiteral("The documents folder %1 is not available").arg(documentsDir));
    WavSaveParams params;
    params.pcm = std::move(pcm);
    params.path = documentsDir + QStringLiteral("/live_") +
                  QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".wav");

    struct Outcome
    {
        std::optional<QString> path;
        QString error;
    };
    // The future is held in a local: GCC 12 mishandles temporaries that live across a co_await.
    QFuture<Outcome> written = QtConcurrent::run([params = std::move(params)]() -> Outcome {
        try {
            return {_savePcmAsWavFileIsolate(params), {}};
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

} // namespace wav
