// The window while recording: frames drawn per second and the main thread's share of a core over
// ten seconds of speech played live into a session, with the real App in a real window signed in
// to the local server (in its own process, so its work is not counted here). Needs an X server:
// `xvfb-run -a -s "-screen 0 1280x800x24" bench_recording_frames`.
#include "app_in_window.h"
#include "logging.h"
#include "local_server_process.h"
#include "recording_manager.h"
#include "silent_wav.h"
#include "wait_until.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kSettleMs = 1000;
constexpr int kMeasuredMs = 10000;

// Every test sentence one after another (about 16 s), so the level moves all through the
// measured window rather than resting at silence.
QString writeSpeech(const QTemporaryDir &home)
{
    QByteArray samples;
    for (int i = 1; i <= 5; ++i) {
        QFile sentence(QStringLiteral(VELLORA_SPEECH_DATA "/sentence%1.wav").arg(i));
        if (!sentence.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(sentence.fileName()));
        samples += sentence.readAll().mid(44);
    }
    const QString path = home.filePath(QStringLiteral("speech.wav"));
    QFile wav(path);
    if (!writeSilentWav(path, double(samples.size() / 2) / 16000) ||
        !wav.open(QIODevice::ReadWrite) || !wav.seek(44) || wav.write(samples) != samples.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QTemporaryDir home;
    DebugLog::install(home.filePath("vellora.log")); // logging as the app does by default
    LocalServerProcess server;
    AppInWindow app({server.baseUrl(), server.speechUrl()}, QDir(home.path()), server.createUser(),
                    writeSpeech(home));
    if (!waitUntil([&] { return app.named("mainButton"); }, 20000)) {
        std::fprintf(stderr, "the transcribe page did not appear\n");
        return 1;
    }
    RecordingManager &recordings = app.context().recordings();
    recordings.toggleRecording();
    if (!waitUntil([&] { return recordings.isRecording() && !recordings.isBusy(); }, 20000)) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }

    std::atomic<int> frames = 0; // swapped on the render thread when there is one
    QObject::connect(
        &app.window, &QQuickWindow::frameSwapped, &app.window, [&] { ++frames; },
        Qt::DirectConnection);
    // What the page is told, for comparison with what it draws.
    int levels = 0;
    int transcripts = 0;
    QObject::connect(&recordings, &RecordingManager::levelChanged, [&] { ++levels; });
    QObject::connect(&recordings, &RecordingManager::transcriptChanged, [&] { ++transcripts; });

    // The event loop as the App runs it, untouched by the bench while it counts.
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(kSettleMs);
    frames = 0;
    levels = 0;
    transcripts = 0;
    const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    runFor(kMeasuredMs);
    const double seconds = kMeasuredMs / 1000.0;
    const double mainShare = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore) / seconds;
    const double processShare = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) / seconds;
    const bool stillRecording = recordings.isRecording();

    std::printf("while recording, over %.0f s (level updates %.1f/s, transcript updates %.1f/s):\n",
                seconds, levels / seconds, transcripts / seconds);
    std::printf("  frames swapped: %.1f/s\n", frames / seconds);
    std::printf("  main thread: %.1f %% of a core\n", mainShare * 100);
    std::printf("  whole process (rendering included): %.1f %% of a core\n", processShare * 100);
    if (!stillRecording)
        std::printf("  (the recording ended early: these figures are not of a recording)\n");

    recordings.toggleRecording();
    waitUntil(
        [&] { return recordings.state() != RecordingManager::Recording && !recordings.isBusy(); },
        30000);
    return stillRecording ? 0 : 1;
}
