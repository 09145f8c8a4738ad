// How the transcript is shown and shared: lines and chips, speaker colours, the share text, the
// e-mail address, what a selection copies, and the language hints chooser.
#include "language_chooser.h"
#include "languages.h"
#include "transcript_lines_model.h"
#include "transcript_selection.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestTranscriptDisplay : public QObject
{
    Q_OBJECT
private slots:
    // The colour is picked by the speaker number modulo 5. S5 gives remainder 0 and its own
    // colour, S6 gives 1 like S1, and a label without digits is read as speaker 1.
    void speakerColours_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::newRow("S1") << "S1"
                            << "#2563eb";
        QTest::newRow("S2") << "S2"
                            << "#16a34a";
        QTest::newRow("S5 is n mod 5 = 0") << "S5"
                                           << "#7c3aed";
        QTest::newRow("S6 as S1") << "S6"
                                  << "#2563eb";
        QTest::newRow("no digits reads as 1") << "S?"
                                              << "#2563eb";
    }
    void speakerColours()
    {
        QFETCH(QString, label);
        QFETCH(QString, colour);
        // name() gives the lower-case "#rrggbb" form in which the rows are written.
        QCOMPARE(speakerColor(label).name(), colour);
    }

    // The share text drops the colon after each header and the token's extra leading blank, so "S2
    // [DE]:  Hallo." becomes "S2 [DE] Hallo.". The flags keep or remove the speaker and language
    // parts, and lines without a header pass through unchanged.
    void shareText_data()
    {
        QTest::addColumn<bool>("speakers");
        QTest::addColumn<bool>("languages");
        QTest::addColumn<QString>("shared");
        const QString both = "S1 [EN] Hello there.\n\nS2 [DE] Hallo.\nplain line";
        QTest::newRow("both") << true << true << both;
        QTest::newRow("speakers only")
            << true << false << "S1 Hello there.\n\nS2 Hallo.\nplain line";
        QTest::newRow("languages only")
            << false << true << "[EN] Hello there.\n\n[DE] Hallo.\nplain line";
        QTest::newRow("none") << false << false << "Hello there.\n\nHallo.\nplain line";
    }
    void shareText()
    {
        QFETCH(bool, speakers);
        QFETCH(bool, languages);
        QFETCH(QString, shared);
        QCOMPARE(filteredTranscriptForShare("S1 [EN]: Hello there.\n\nS2 [DE]:  Hallo.\nplain line",
                                            speakers, languages),
                 shared);
    }

    void emailEncoding()
    {
        // Blanks, "&", the newline and ":" are percent-encoded, while "(", ")", "~", "*", "!" and
        // "'" stay literal.
        QCOMPARE(emailAddressFor("Tom & Jerry\nsaid: (hi) ~*!'"),
                 QStringLiteral("mailto:?body=Tom%20%26%20Jerry%0Asaid%3A%20(hi)%20~*!'"));
        // Non-ASCII text is encoded as its UTF-8 bytes, so "ü" and "ß" each become two escapes.
        QCOMPARE(emailAddressFor("Grüße"), QStringLiteral("mailto:?body=Gr%C3%BC%C3%9Fe"));
    }

    void linesAndChips()
    {
        TranscriptLinesModel model;
        // The tester checks the model's consistency after every change and fails the test through
        // QtTest when a rule is broken.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // There is one row per line. The empty line between paragraphs is a row of its own, which
        // gives four rows.
        model.setText("S1 [EN]: Hello\n\nS2: no language\nS12 [XX]: unknown");
        QCOMPARE(model.rowCount(), 4);
        auto at = [&](int row, int role) { return model.data(model.index(row), role); };
        // A header with both a speaker and a language makes a styled row whose text has the header
        // stripped. "EN" maps to a flag and the full name.
        QCOMPARE(at(0, TranscriptLinesModel::KindRole).toInt(), int(TranscriptLinesModel::Styled));
        QCOMPARE(at(0, TranscriptLinesModel::TextRole).toString(), QStringLiteral("Hello"));
        QCOMPARE(at(0, TranscriptLinesModel::LanguageLabelRole).toString(),
                 QStringLiteral("🇬🇧 English"));
        QCOMPARE(at(1, TranscriptLinesModel::KindRole).toInt(), int(TranscriptLinesModel::Gap));
        // "S2: no language" has no language part and is expected as a plain row.
        QCOMPARE(at(2, TranscriptLinesModel::KindRole).toInt(), int(TranscriptLinesModel::Plain));
        // S12 takes S2's colour because 12 modulo 5 is 2. The unknown code "XX" gets an empty
        // language label.
        QCOMPARE(at(3, TranscriptLinesModel::SpeakerColorRole).value<QColor>().name(),
                 QStringLiteral("#16a34a"));
        QCOMPARE(at(3, TranscriptLinesModel::LanguageLabelRole).toString(),
                 QString()); // an empty chip
    }

    void onlyTheTailIsUpdated()
    {
        TranscriptLinesModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QString text;
        // Each paragraph adds a text row and a gap row, so these 50 fill rows 0–99 and the growing
        // line is row 100.
        for (int i = 0; i < 50; ++i)
            text += QStringLiteral("S1 [EN]: paragraph %1\n\n").arg(i);
        model.setText(text + "S2 [EN]: grow");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setText(text + "S2 [EN]: growing");
        // Editing only the last line emits a single dataChanged that covers just row 100.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 100);
        QCOMPARE(changed[0][1].toModelIndex().row(), 100);
        // Appending a paragraph adds a gap row and a text row in one insertion, taking the count
        // from 101 to 103.
        model.setText(text + "S2 [EN]: growing\n\nS3 [DE]: new");
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 103);
        // Replacing everything, and clearing, are done with row changes as well; no modelReset is
        // emitted at any step.
        model.setText("Cleared");
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), TranscriptLinesModel::TextRole).toString(),
                 QStringLiteral("Cleared"));
        model.setText("");
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(reset.size(), 0);
    }

    void selectionText_data()
    {
        QTest::addColumn<QPoint>("anchor"); // (line, offset)
        QTest::addColumn<QPoint>("head");
        QTest::addColumn<bool>("speakers");
        QTest::addColumn<bool>("languages");
        QTest::addColumn<QString>("copied");
        // Offsets count within the text after a line's header: (0, 6) in "Hello there." sits just
        // before "there", and (2, 5) just after "Guten".
        const QPoint start(0, 0), midFirst(0, 6), midThird(2, 5);
        QTest::newRow("within a paragraph") << midFirst << QPoint(0, 11) << true << true << "there";
        QTest::newRow("across paragraphs, headers kept")
            << start << midThird << true << true << "S1 [EN]: Hello there.\n\nS2 [DE]: Guten";
        // An anchor placed after the head gives the same text as the forward drag.
        QTest::newRow("dragged backwards")
            << midThird << start << true << true << "S1 [EN]: Hello there.\n\nS2 [DE]: Guten";
        // With language markers off, headers are copied as "S1: ", which keeps the colon, unlike
        // the share text.
        QTest::newRow("speaker markers only")
            << start << midThird << true << false << "S1: Hello there.\n\nS2: Guten";
        QTest::newRow("no markers")
            << start << midThird << false << false << "Hello there.\n\nGuten";
        // The plain line has no header, so offset 5 ends the copy at "plain".
        QTest::newRow("from mid-paragraph to a plain line")
            << midFirst << QPoint(3, 5) << true << true << "there.\n\nS2 [DE]: Guten Tag.\nplain";
        // Ending at offset 0 of a line takes nothing of that line, not even its header, and leaves
        // only the paragraph break.
        QTest::newRow("to the start of a paragraph leaves its chips out")
            << midFirst << QPoint(2, 0) << true << true << "there.\n\n";
        QTest::newRow("offsets past the end stop there")
            << QPoint(3, 99) << QPoint(9, 99) << true << true << "";
    }
    void selectionText()
    {
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, head);
        QFETCH(bool, speakers);
        QFETCH(bool, languages);
        QFETCH(QString, copied);
        TranscriptLinesModel lines;
        lines.setText("S1 [EN]: Hello there.\n\nS2 [DE]: Guten Tag.\nplain line");
        TranscriptSelection selection;
        selection.setLines(&lines);
        // The flags are set by property name through the meta-object, so the names must match the
        // declared properties. An unknown name would only add a dynamic property.
        selection.setProperty("speakerMarkers", speakers);
        selection.setProperty("languageMarkers", languages);
        selection.begin(anchor.x(), anchor.y());
        selection.extendTo(head.x(), head.y());
        QCOMPARE(selection.selectedText(), copied);
        // isEmpty() must agree with whether the copied text is empty.
        QCOMPARE(selection.isEmpty(), copied.isEmpty());
    }

    // A selection follows the transcript as it changes under it, and goes with it when cleared.
    void selectionFollowsTheLines()
    {
        TranscriptLinesModel lines;
        lines.setText("S1 [EN]: Hello there.\n\nS2 [DE]: Guten Tag.");
        TranscriptSelection selection;
        selection.setLines(&lines);
        selection.setProperty("speakerMarkers", true);
        // Language markers are not set here, and the copy carries speaker headers only.
        selection.selectAll();
        QCOMPARE(selection.selectedText(), QStringLiteral("S1: Hello there.\n\nS2: Guten Tag."));
        QVERIFY(selection.coversChips(0));
        QCOMPARE(selection.startIn(1), 0);
        QCOMPARE(selection.endIn(2), 10);

        // When the last line shrinks, the selection's end follows it to the shorter text.
        lines.setText("S1 [EN]: Hello there.\n\nS2 [DE]: Gute");
        QCOMPARE(selection.selectedText(), QStringLiteral("S1: Hello there.\n\nS2: Gute"));
        lines.setText("");
        // Clearing the lines empties the selection, and startIn then returns -1 for a line it no
        // longer covers.
        QVERIFY(selection.isEmpty());
        QCOMPARE(selection.startIn(0), -1);
    }

    void languageNames()
    {
        // An empty list yields the placeholder label.
        QCOMPARE(fullLanguageNames({}), QStringLiteral("Choose languages"));
        // Unknown codes such as "xx" are skipped, and the given order is kept rather than sorted.
        QCOMPARE(fullLanguageNames({"de", "xx", "en"}), QStringLiteral("🇩🇪 German, 🇬🇧 English"));
        // The lookup also accepts an upper-case code.
        QCOMPARE(fullLanguageLabel("EN"), QStringLiteral("🇬🇧 English"));
        QCOMPARE(languageOptions().size(), 60);
    }

    void chooserFilterAndOrder()
    {
        LanguageChooser chooser;
        // The chooser starts with "fr" already chosen.
        chooser.begin({"fr"});
        // The search "en" must list en, fr and sl in that order and leave de out.
        chooser.setSearch("en");
        QStringList codes;
        for (const QVariant &row : chooser.options())
            codes << row.toMap().value("code").toString();
        QVERIFY(codes.contains("en") && codes.contains("fr") && codes.contains("sl"));
        QVERIFY(codes.indexOf("en") < codes.indexOf("fr") &&
                codes.indexOf("fr") < codes.indexOf("sl"));
        QVERIFY(!codes.contains("de"));

        // clearAll() empties the choice. toggle() adds a code at the end and removes it when
        // toggled again, so codes() keeps the order of choosing.
        chooser.clearAll();
        chooser.toggle("en");
        chooser.toggle("de");
        QCOMPARE(chooser.codes(), QStringList({"en", "de"}));
        chooser.toggle("en");
        QCOMPARE(chooser.codes(), QStringList({"de"}));
    }
};

QTEST_GUILESS_MAIN(TestTranscriptDisplay)
#include "tst_transcript_display.moc"
