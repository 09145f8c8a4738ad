// Time to apply one transcript event at 100 and at 2,000 paragraphs (about an hour of recording),
// and their ratio: to the transcribe page's lines alone, and to the lines shown in the transcript
// view (an offscreen window that lays out and draws each event), with and without a selection
// across the whole transcript.
#include "transcript_lines_model.h"
#include "transcript_selection.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString meetingOf(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("S%1 [EN]: This is paragraph number %2 of a long meeting, with a "
                               "few sentences in it. "
                               "Another sentence follows here.\n\n")
                    .arg(i % 3 + 1)
                    .arg(i);
    return text;
}

// Nanoseconds per event: each one the whole text, its last paragraph a little longer, as the
// recording publishes it; `afterEach` is what follows an event on screen.
double nanosPerEvent(TranscriptLinesModel &model, QString text, int events,
                     const std::function<void()> &afterEach)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < events; ++i) {
        text += QStringLiteral(" w");
        model.setText(text);
        afterEach();
    }
    return double(timer.nsecsElapsed()) / events;
}

double linesAlone(int paragraphs)
{
    TranscriptLinesModel model;
    const QString text = meetingOf(paragraphs);
    model.setText(text);
    return nanosPerEvent(model, text, 2000, [] {});
}

double inTheView(int paragraphs, bool selected)
{
    TranscriptLinesModel model;
    const QString text = meetingOf(paragraphs);
    model.setText(text);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(900, 600);
    QQmlComponent component(&engine);
    component.setData("import Vellora\nTranscriptView { anchors.fill: parent; speakerMarkers: "
                      "true; languageMarkers: true }",
                      QUrl());
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"lines", QVariant::fromValue(&model)}})));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    view->setParentItem(window.contentItem());
    window.show();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    if (selected)
        view->findChild<TranscriptSelection *>()->selectAll();
    return nanosPerEvent(model, text, 300, [&] {
        QMetaObject::invokeMethod(view.get(), "forceLayout");
        QCoreApplication::processEvents();
    });
}

void report(const char *what, double small, double large)
{
    std::printf("%s: one event at 100 paragraphs %.1f us, at 2,000 %.1f us, ratio %.2fx\n", what,
                small / 1000, large / 1000, large / small);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report("lines alone", linesAlone(100), linesAlone(2000));
    report("in the view", inTheView(100, false), inTheView(2000, false));
    report("in the view, all selected", inTheView(100, true), inTheView(2000, true));
    return 0;
}
