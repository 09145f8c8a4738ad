// Cost of handling one token message as the transcript grows: at 1,000 and at 50,000 characters
// of final text, each as a ratio to parsing the same message alone.

#include "offline_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdio>

namespace {

const QString kMessage = QStringLiteral(
    R"({"tokens":[{"text":" word","start_ms":1000,"end_ms":1200,"is_final":true,"speaker":"1","language":"en","confidence":0.97},)"
    R"({"text":" next","start_ms":1200,"end_ms":1300,"is_final":false,"speaker":"1","language":"en","confidence":0.6},)"
    R"({"text":" one","start_ms":1300,"end_ms":1400,"is_final":false,"speaker":"1","language":"en","confidence":0.5}],)"
    R"("final_audio_proc_ms":1200,"total_audio_proc_ms":1400})");

constexpr int kRounds = 3000;

double nanosPerParse()
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        QJsonDocument::fromJson(kMessage.toUtf8());
    return double(timer.nsecsElapsed()) / kRounds;
}

// Handles messages until the final text reaches `size`, then times kRounds more (each one is
// delivered to a listener that keeps the text, as the dashboard does).
double nanosPerMessageAt(qsizetype size)
{
    OfflineSession offline;
    SonioxRealtimeService &service = offline.service;
    QString shown;
    QObject::connect(&service, &SonioxRealtimeService::transcriptStream,
                     [&shown](const QString &t) { shown = t; });
    while (service.finalText().size() < size) {
        service._handleSonioxMessage(kMessage);
        QCoreApplication::processEvents();
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i) {
        service._handleSonioxMessage(kMessage);
        QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / kRounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("vellora.*=false")); // measure the work, not the log
    const double parse = nanosPerParse();
    const double small = nanosPerMessageAt(1000);
    const double large = nanosPerMessageAt(50000);
    std::printf("parse alone: %.1f us\n", parse / 1000);
    std::printf("one message at 1,000 chars: %.1f us (%.2fx parse)\n", small / 1000, small / parse);
    std::printf("one message at 50,000 chars: %.1f us (%.2fx parse)\n", large / 1000,
                large / parse);
    std::printf("growth from 1,000 to 50,000 chars: %.2fx\n", large / small);
    return 0;
}
