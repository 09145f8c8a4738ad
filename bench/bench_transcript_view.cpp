// Time to apply one transcript event to the transcribe page's lines at 100 and at 2,000
// paragraphs (about an hour of recording), and their ratio.
#include "transcript_lines_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

double nanosPerEventAt(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("S%1 [EN]: This is paragraph number %2 of a long meeting, with a "
                               "few sentences in it. "
                               "Another sentence follows here.\n\n")
                    .arg(i % 3 + 1)
                    .arg(i);
    TranscriptLinesModel model;
    model.setText(text);
    constexpr int kEvents = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i) {
        // As published: the whole text, its last paragraph a little longer each time.
        text += QStringLiteral(" w");
        model.setText(text);
    }
    return double(timer.nsecsElapsed()) / kEvents;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double small = nanosPerEventAt(100);
    const double large = nanosPerEventAt(2000);
    std::printf("one event at 100 paragraphs: %.1f us\n", small / 1000);
    std::printf("one event at 2,000 paragraphs: %.1f us\n", large / 1000);
    std::printf("ratio 2,000 / 100: %.2fx\n", large / small);
    return 0;
}
