// The transcript view in a real window, used with the mouse and keyboard: a selection dragged
// across paragraphs and copied with Ctrl+C, and the paragraphs' line height.
#include "transcript_lines_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

// Each test builds a fresh window and view through show, reads the on-screen paragraphs back
// through paragraphs, and drives them with real mouse and key events. cleanup then drops both,
// while the engine and model are kept for the whole run.
class TestTranscriptView : public QObject
{
    Q_OBJECT
private:
    // One engine for every test, so the import path added in initTestCase applies to each view it
    // creates.
    QQmlEngine m_engine;
    // The view reads this model, so its text must be set before the view is created.
    TranscriptLinesModel m_lines;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_view;

    // The model is filled first so the view starts with the paragraphs already there. The
    // properties are passed at creation, so the view never runs without a model or a font size.
    void show(const QString &transcript, bool speakerMarkers, bool languageMarkers)
    {
        m_lines.setText(transcript);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(640, 480);
        QQmlComponent component(&m_engine);
        component.setData("import Vellora\nTranscriptView { anchors.fill: parent }", QUrl());
        m_view.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"lines", QVariant::fromValue(&m_lines)},
                                                   {"fontSize", 16},
                                                   {"speakerMarkers", speakerMarkers},
                                                   {"languageMarkers", languageMarkers}})));
        QVERIFY2(m_view, qPrintable(component.errorString()));
        // Putting the item under the content item lets anchors.fill size it to the 640×480 window.
        m_view->setParentItem(m_window->contentItem());
        m_window->show();
        // Until the window is exposed, items have no final geometry, so mouse points computed from
        // them would be wrong.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // A depth-first walk that keeps only visible items named "paragraph", but still searches the
    // children of every item.
    static void collect(QQuickItem *item, QList<QQuickItem *> &found)
    {
        if (item->objectName() == QLatin1String("paragraph") && item->isVisible())
            found << item;
        for (QQuickItem *child : item->childItems())
            collect(child, found);
    }

    // The text of each paragraph on screen, top to bottom.
    QList<QQuickItem *> paragraphs() const
    {
        QList<QQuickItem *> found;
        collect(m_view.get(), found);
        // Item-tree order need not match screen order, so the paragraphs are sorted by their top
        // edge in scene coordinates.
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        return found;
    }

    // The window point in the middle of the character at `offset` of a paragraph.
    static QPoint pointAt(QQuickItem *paragraph, int offset)
    {
        QRectF caret;
        // positionToRectangle gives the thin caret at the left edge of the character at `offset`.
        // Its centre plus one pixel falls inside that character rather than on the boundary with
        // the one before it.
        QMetaObject::invokeMethod(paragraph, "positionToRectangle", Q_RETURN_ARG(QRectF, caret),
                                  Q_ARG(int, offset));
        return paragraph->mapToScene(caret.center() + QPointF(1, 0)).toPoint();
    }

private slots:
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    void cleanup()
    {
        m_view.reset();
        m_window.reset();
    }

    void dragAcrossParagraphsThenCopy()
    {
        show("S1 [EN]: Hello there.\n\nS2 [DE]: Guten Tag, alle.\n\nS1 [EN]: Bye.", true, true);
        QTRY_COMPARE(paragraphs().size(), 3);
        const QList<QQuickItem *> text = paragraphs();

        // From the start of the first paragraph's text to just after "Guten".
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, pointAt(text[0], 0) - QPoint(2, 0));
        QTest::mouseMove(m_window.get(), pointAt(text[1], 2));
        // One pixel left of the caret at offset 5, the space after "Guten", so the drag ends right
        // after the 'n'.
        QTest::mouseMove(m_window.get(), pointAt(text[1], 5) - QPoint(2, 0));
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, pointAt(text[1], 5) - QPoint(2, 0));

        // Both paragraphs show their part, the third none.
        QCOMPARE(text[0]->property("selectedText").toString(), QStringLiteral("Hello there."));
        QCOMPARE(text[1]->property("selectedText").toString(), QStringLiteral("Guten"));
        QCOMPARE(text[2]->property("selectedText").toString(), QString());

        // Clearing first means an old clipboard value cannot make the next compare pass.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::ControlModifier);
        // Each paragraph's selectedText holds only the spoken words. The copy also carries the
        // speaker and language markers and the blank lines between paragraphs.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("S1 [EN]: Hello there.\n\nS2 [DE]: Guten"));

        // Ctrl+A takes all of it; a click elsewhere ends the selection.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral("S1 [EN]: Hello there.\n\nS2 [DE]: Guten Tag, alle.\n\nS1 [EN]: Bye."));
        // A plain click inside the third paragraph drops the selection in every paragraph.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, pointAt(text[2], 1));
        QCOMPARE(text[0]->property("selectedText").toString(), QString());
    }

    void linesAreOneAndAHalfTimesTheFontSize()
    {
        // 200 words, about 1000 characters at size 16, cannot fit on one line of a 640-pixel
        // window.
        const QString longParagraph = QStringLiteral("word ").repeated(200).trimmed();
        show(longParagraph, false, false);
        QTRY_COMPARE(paragraphs().size(), 1);
        QQuickItem *text = paragraphs().first();
        const int lines = text->property("lineCount").toInt();
        QVERIFY2(lines > 3, "the paragraph wraps");
        // 24 is 1.5 × the font size 16 set in show. An exact match also means the paragraph adds
        // no padding to its lines.
        QCOMPARE(text->implicitHeight(), 24.0 * lines);
    }
};

// QTEST_MAIN creates a QGuiApplication, which the real window needs.
QTEST_MAIN(TestTranscriptView)
#include "tst_transcript_view.moc"
