// vellora-localserver: the backend, the speech service and the sign-in provider on loopback.
#include "local_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

namespace {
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
    parser.addOption({QStringLiteral("control"), QStringLiteral("Enable the control API for tests (/_control/...).")});
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "vellora-localserver: --port must be a number from 0 to 65535\n");
        return 2;
    }

    localserver::ServerOptions options;
    options.port = port;
    options.dataDir = QDir(parser.value(QStringLiteral("data-dir"))).absolutePath();
    options.enableControl = parser.isSet(QStringLiteral("control"));

    try {
        localserver::LocalServer server(options);
        server.start();
        std::printf("vellora-localserver listening on %s (data in %s)\n", qPrintable(server.baseUrl()),
                    qPrintable(options.dataDir));
        std::fflush(stdout);
        std::signal(SIGINT, quitOnSignal);
        std::signal(SIGTERM, quitOnSignal);
        const int code = app.exec();
        server.stop();
        return code;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora-localserver: %s\n", e.what());
        return 1;
    }
}
