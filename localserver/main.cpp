// vellora-localserver: the backend, the speech service and the sign-in provider on loopback.
#include "local_server.h"
#include "speech/speech_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

namespace {
// Runs as the SIGINT and SIGTERM handler and only asks the Qt event loop to end, so app.exec()
// returns and main goes on to stop the server.
void quitOnSignal(int)
{
    QCoreApplication::quit();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellora-localserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Vellora backend, speech service and sign-in."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP port on 127.0.0.1 (0: any free port)."),
                      QStringLiteral("PORT"), QStringLiteral("8470")});
    parser.addOption({QStringLiteral("data-dir"), QStringLiteral("Where the database and audio are kept."),
                      QStringLiteral("DIR"),
                      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vellora-localserver"});
    parser.addOption({QStringLiteral("speech-port"), QStringLiteral("Speech WebSocket port on 127.0.0.1 (0: any free port)."),
                      QStringLiteral("PORT"), QStringLiteral("8471")});
    parser.addOption({QStringLiteral("control"), QStringLiteral("Enable the control API for tests (/_control/...).")});
    parser.process(app);

    // Returns the option as a port, or -1 when the text is not an integer or lies outside
    // 0..65535. For example, "8470" gives 8470, while "70000" and "abc" give -1. Zero passes and
    // means any free port.
    auto portOption = [&parser](const char *name) {
        bool ok = false;
        const int port = parser.value(QString::fromLatin1(name)).toInt(&ok);
        return ok && port >= 0 && port <= 65535 ? port : -1;
    };
    const int port = portOption("port");
    const int speechPort = portOption("speech-port");
    // Exit code 2 marks bad arguments, apart from 1 for a failure while starting.
    if (port < 0 || speechPort < 0) {
        std::fprintf(stderr, "vellora-localserver: ports must be numbers from 0 to 65535\n");
        return 2;
    }

    localserver::ServerOptions options;
    options.port = port;
    // Made absolute here, so a relative --data-dir is resolved once against the current working
    // directory.
    options.dataDir = QDir(parser.value(QStringLiteral("data-dir"))).absolutePath();
    options.enableControl = parser.isSet(QStringLiteral("control"));

    try {
        localserver::LocalServer server(options);
        server.start();
        // Built only after start(), once the HTTP server listens. Being declared later, it is
        // destroyed before the LocalServer it refers to.
        localserver::SpeechServer speech(server, server.speechScripts(), quint16(speechPort));
        std::printf("vellora-localserver listening on %s, speech on %s (data in %s)\n", qPrintable(server.baseUrl()),
                    qPrintable(speech.url()), qPrintable(options.dataDir));
        // Flushed so that a process reading a piped, fully buffered stdout sees the listening line
        // at once.
        std::fflush(stdout);
        // Installed only once both servers are up; a signal before this point ends the process by
        // its default action.
        std::signal(SIGINT, quitOnSignal);
        std::signal(SIGTERM, quitOnSignal);
        const int code = app.exec();
        // Runs after the event loop has ended, whether by signal or otherwise, and before server
        // leaves scope.
        server.stop();
        return code;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora-localserver: %s\n", e.what());
        return 1;
    }
}
