// Playback's word highlight on a short transcript (100 words) and on an hour's (9,000 words),
// and their ratio: one position update as the player reports it (finding the word and moving
// the highlight when it changed), and one move of the highlight in the transcript view (an
// offscreen window that places the mark and draws a frame per word).
#include "word_highlight.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kWordMs = 400; // about 150 words a minute

struct Transcript
{
    QString text;
    QList<TokenItem> tokens;
};

Transcript transcriptOf(int words)
{
    Transcript transcript;
    for (int i = 0; i < words; ++i) {
        const QString word = QStringLiteral("word%1").arg(i);
        if (i % 40 == 0)
            transcript.text +=
                i == 0 ? QStringLiteral("S1 [EN]: ") : QStringLiteral("\n\nS1 [EN]: ");
        else
            transcript.text += QLatin1Char(' ');
        transcript.text += word;
        TokenItem token;
        token.text = (i == 0 ? QString() : QStringLiteral(" ")) + word;
        token.startMs = i * kWordMs;
        token.endMs = token.startMs + kWordMs - 50;
        transcript.tokens << token;
    }
    return transcript;
}

// Nanoseconds per position update, the player reporting every 50 ms through the middle of the
// recording.
double perPositionUpdate(int words)
{
    const Transcript transcript = transcriptOf(words);
    WordHighlight highlight;
    highlight.setTimedText(transcript.text, transcript.tokens);
    constexpr int updates = 200000;
    const qint64 from = words * kWordMs / 4;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < updates; ++i)
        highlight.follow(from + (i * 50) % (words * kWordMs / 2));
    return double(timer.nsecsElapsed()) / updates;
}

// Nanoseconds per word in the view: the mark moved to the next word, placed and drawn.
double perWordInTheView(int words)
{
    const Transcript transcript = transcriptOf(words);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(900, 600);
    QQmlComponent component(&engine);
    component.setData("import Vellora\nTimedTranscriptText { anchors.fill: parent }", QUrl());
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"text", transcript.text}})));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    view->setParentItem(window.contentItem());
    window.show();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();

    WordHighlight highlight;
    highlight.setTimedText(transcript.text, transcript.tokens);
    constexpr int moves = 300;
    const int first = words / 2;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        highlight.follow((first + i % (words / 2)) * kWordMs + 10);
        view->setProperty("markStart", highlight.start());
        view->setProperty("markEnd", highlight.end());
        QCoreApplication::processEvents();
        window.grabWindow(); // one frame drawn
    }
    return double(timer.nsecsElapsed()) / moves;
}

void report(const char *what, double small, double large)
{
    std::printf("%s: at 100 words %.3f us, at 9,000 %.3f us, ratio %.2fx\n", what, small / 1000,
                large / 1000, large / small);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report("one position update", perPositionUpdate(100), perPositionUpdate(9000));
    report("one word in the view", perWordInTheView(100), perWordInTheView(9000));
    return 0;
}
