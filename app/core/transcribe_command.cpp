#include "transcribe_command.h"

#include "app_config.h"
#include "app_error.h"
#include "backend_api.h"
#include "backend_client.h"
#include "engine.h"
#include "local_transcription_store.h"
#include "logging.h"
#include "preferences.h"
#include "recording_finalizer.h"
#include "settings_store.h"
#include "soniox_realtime_service.h"
#include "terminal_command.h"
#include "wav_file_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcorotimer.h>

#include <cstdio>
#include <unistd.h>

namespace {

// After the file, silence lets the last utterance end; the recording stops once the service has
// made every word final (or after the longest wait, on a very busy machine).
constexpr int kTrailingSilenceMs = 1500;
constexpr int kLongestTrailMs = 15000;

// Writes the transcript as it grows: redrawn in place on a terminal, only the final text when
// stdout is a pipe or a file.
class TranscriptPrinter
{
public:
    TranscriptPrinter() : m_terminal(::isatty(STDOUT_FILENO) != 0)
    {
        if (m_terminal)
            std::fputs("\0337", stdout); // remember where the transcript starts
    }

    void show(const QString &whole, const QString &finalText)
    {
        if (m_terminal) {
            std::fputs("\0338\033[J", stdout);
            std::fputs(whole.toUtf8().constData(), stdout);
        } else if (finalText.size() > m_printedText.size() && finalText.startsWith(m_printedText)) {
            std::fputs(finalText.mid(m_printedText.size()).toUtf8().constData(), stdout);
            m_printedText = finalText;
        }
        std::fflush(stdout);
    }

    void finish(const QString &finalText)
    {
        show(finalText, finalText);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }

private:
    bool m_terminal;
    QString m_printedText;
};

QCoro::Task<int> transcribe(embedding::Engine *engine, AppConfig config, QString file,
                            bool speakers, bool languages, QStringList hints)
{
    auto settings = engine->platformServices().get<SettingsStore>();
    Preferences preferences(*settings);
    const std::optional<StoredSignIn> signIn = co_await preferences.readSignIn();
    if (!signIn) {
        std::fprintf(stderr, "vellora: not signed in. Run vellora_desktop --sign-in first.\n");
        co_return 3;
    }
    DebugLog::redact(signIn->accessToken);
    const QString sub = signIn->sub;

    BackendClient backend(config.backendUrl);
    backend.setAccessToken(signIn->accessToken);
    BackendApi api(backend);
    auto recorder = std::make_unique<WavFileRecorder>(file);
    WavFileRecorder *player = recorder.get();

    SonioxRealtimeService::Dependencies deps;
    deps.api = &api;
    deps.preferences = &preferences;
    deps.recorder = std::move(recorder);
    deps.speechUrl = config.speechUrl;
    deps.documentsDir = config.documentsDir;
    SonioxRealtimeService service(std::move(deps));

    TranscriptPrinter printer;
    QString transcript;
    QObject::connect(&service, &SonioxRealtimeService::transcriptStream, &service,
                     [&](const QString &text) {
                         transcript = text;
                         printer.show(text, service.finalText());
                     });

    bool fileDone = false;
    QObject::connect(player, &WavFileRecorder::fileFinished, &service, [&] { fileDone = true; });

    QElapsedTimer elapsed;
    try {
        co_await service.start(sub, languages, speakers, hints, false);
    } catch (const AppError &e) {
        std::fprintf(stderr, "vellora: could not start recording: %s\n",
                     qPrintable(e.description()));
        co_return 4;
    }
    elapsed.start();
    while (!fileDone)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    QElapsedTimer trail;
    trail.start();
    while (trail.elapsed() < kLongestTrailMs &&
           (trail.elapsed() < kTrailingSilenceMs || service.hasNonFinalText()))
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));

    const qint64 seconds = elapsed.elapsed() / 1000;
    co_await service.stop(seconds);
    co_await QCoro::sleepFor(std::chrono::milliseconds(10)); // the last publication lands
    printer.finish(transcript);

    LocalTranscriptionStore store(config.documentsDir);
    FinalizedRecording saved = co_await finalizeRecording(service, store, seconds, transcript);
    for (QCoro::Task<> &report : saved.reports)
        co_await report;
    if (!saved.error.isEmpty()) {
        std::fprintf(stderr, "vellora: could not save the recording: %s\n",
                     qPrintable(saved.error));
        co_return 5;
    }
    std::fprintf(stderr, "vellora: saved a %lld s recording (%s)\n", qlonglong(seconds),
                 qPrintable(store.filePath()));
    co_return 0;
}

} // namespace

int runTranscribeCommand(embedding::Engine &engine, const TranscribeRequest &request)
{
    const QString file = request.file;
    try {
        WavFileRecorder::readSamples(file); // a clear error before anything is sent
    } catch (const AppError &e) {
        std::fprintf(stderr, "vellora: %s\n", qPrintable(e.message()));
        return 2;
    }
    const AppConfig config = AppConfig::load();
    if (const QString error = config.startUpError(); !error.isEmpty()) {
        std::fprintf(stderr, "vellora: %s\n", qPrintable(error));
        return 2;
    }

    return runTerminalCommand([&] {
        return transcribe(&engine, config, file, request.speakers, request.languages,
                          request.hints);
    });
}
