/*
 * Finishes a stopped recording. The service saves the WAV file, the backend report and the upload
 * start in the background, the local store gets its entry, and the session is cleared. Failures
 * are captured in the result instead of being thrown.
 */
#include "recording_finalizer.h"

#include "local_transcription_store.h"
#include "logging.h"
#include "soniox_realtime_service.h"

namespace {
QCoro::Task<> uploadQuietly(SonioxRealtimeService *service, QString path, qint64 seconds)
{
    try {
        // Catches std::exception so that a failed upload only logs and the report task completes
        // without error.
        co_await service->uploadWavFile(path, seconds);
    } catch (const std::exception &e) {
        qCWarning(lcSoniox) << "Upload failed:" << e.what();
    }
}
} // namespace

QCoro::Task<FinalizedRecording> finalizeRecording(SonioxRealtimeService &service,
                                                  LocalTranscriptionStore &store,
                                                  qint64 sessionSeconds, QString transcript)
{
    FinalizedRecording outcome;
    std::vector<QCoro::Task<>> &reports = outcome.reports;
    try {
        const std::optional<QString> path = co_await service.saveRecordingToWavFile();
        if (path) {
            // Pushed before the store append, so if that append throws, the reports are already
            // running and are still returned with the error.
            reports.push_back(service.notifyBackendSessionComplete(sessionSeconds));
            reports.push_back(uploadQuietly(&service, *path, sessionSeconds));
            // An absent session key is stored as an empty token; the stored name is the part after
            // the last slash, so /docs/live_5.wav gives live_5.wav.
            co_await store.append(sessionSeconds, service.sessionKey().value_or(QString()),
                                  service.tokens(), transcript,
                                  path->mid(path->lastIndexOf(QLatin1Char('/')) + 1));
        }
        // Also reached when no WAV file was written; any throw above skips it.
        service.clearSession();
    } catch (const std::exception &e) {
        qCWarning(lcSoniox) << "Finalize error:" << e.what();
        outcome.error = QString::fromUtf8(e.what());
    }
    co_return outcome;
}
