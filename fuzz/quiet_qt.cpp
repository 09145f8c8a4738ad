// Linked into every fuzz target. The parsers log every input they reject; at thousands of inputs
// a second that would be most of the run's time and all of its output. Fatal messages still
// print, and Qt aborts after them (Q_ASSERT, qFatal), which libFuzzer reports as a crash.

#include <QString>

#include <cstdio>

namespace {

void onlyFatalMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

const bool installed = (qInstallMessageHandler(onlyFatalMessages), true);

} // namespace
