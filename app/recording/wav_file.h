#pragma once

#include "vellora_app_export.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <qcorotask.h>

namespace wav {

// The job handed to the background worker: its own copy of the audio and where to write it.
struct WavSaveParams
{
    QByteArray pcm;
    QString path;
    int sampleRate = 16000;
    int channels = 1;
    int bitsPerSample = 16;
};

// Less audio than this (about 0.16 s) makes no file.
constexpr qsizetype kMinimumPcmBytes = 5000;

// The 44-byte header of a PCM file with `dataLength` bytes of samples.
VELLORA_APP_EXPORT QByteArray wavHeader(quint32 dataLength, int sampleRate, int channels,
                                        int bitsPerSample);

// The whole file: the 44-byte PCM header, then the samples unchanged.
VELLORA_APP_EXPORT QByteArray _buildWavTopLevel(const QByteArray &pcm, int sampleRate, int channels,
                                                int bitsPerSample);

// Writes the file (replacing any there, flushed to disk); the path, or nullopt when the audio is
// too short. Throws AppError when the file cannot be written. Runs on a worker thread.
VELLORA_APP_EXPORT std::optional<QString> _savePcmAsWavFileIsolate(const WavSaveParams &params);

// The recording's audio as "live_<ms>.wav" in `documentsDir`, written by a background worker with
// its own copy of the audio. nullopt when the audio is too short; throws AppError when the
// folder or the file cannot be written.
VELLORA_APP_EXPORT QCoro::Task<std::optional<QString>> saveRecordingWav(QByteArray pcm,
                                                                        QString documentsDir);

// Writes `wavPath` (replacing any file there) from a file of raw 16 kHz mono samples, copied piece
// by piece so that memory stays flat however long the recording is. nullopt when the audio is too
// short; throws AppError when a file cannot be read or written.
VELLORA_APP_EXPORT QCoro::Task<std::optional<QString>> saveWavFromPcmFile(QString pcmPath,
                                                                          QString wavPath);

} // namespace wav
