// Playback's word lookup: which word is heard at a position, where each word stands in the text
// (headers, missing words and words inside words), and the highlight that follows it.
#include "word_highlight.h"
#include "word_timeline.h"

#include <QSignalSpy>
#include <QTest>

namespace {

TokenItem piece(const QString &text, qint64 startMs, qint64 endMs)
{
    TokenItem token;
    token.text = text;
    token.startMs = startMs;
    token.endMs = endMs;
    return token;
}

// The "S1 [EN]:" header comes before the words and holds none of them.
const QString meetingText = QStringLiteral("S1 [EN]: The meeting moved on.");

// "meeting" in two pieces, and a long pause before "on.".
QList<TokenItem> meetingTokens()
{
    // A token starting without a blank continues the previous word, so " meet" and "ing" form
    // "meeting" from 250 to 600 ms. "moved" ends at 900 ms, 2100 ms before "on." begins.
    return {piece(" The", 0, 200), piece(" meet", 250, 400), piece("ing", 400, 600),
            piece(" moved", 700, 900), piece(" on.", 3000, 3200)};
}

// The index comes from wordAt or wordAtText, and -1 (no word) turns into an empty string.
QString wordText(const QString &text, const WordTimeline &timeline, int index)
{
    if (index < 0)
        return {};
    const WordTimeline::Entry &entry = timeline.at(index);
    return text.mid(entry.textStart, entry.textEnd - entry.textStart);
}

} // namespace

class TestWordTimeline : public QObject
{
    Q_OBJECT
private slots:
    // 220 ms lies in the 50 ms gap after "The" and still gives it. 1800 ms, 900 ms after "moved"
    // ends, still gives "moved", but 2000 ms gives nothing, so a word stays current for between
    // 900 and 1100 ms after its end.
    void wordAtPosition_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<QString>("word");
        QTest::newRow("before anything") << qint64(-5) << "";
        QTest::newRow("first word begins") << qint64(0) << "The";
        QTest::newRow("short gap keeps the word") << qint64(220) << "The";
        QTest::newRow("pieces make one word") << qint64(500) << "meeting";
        QTest::newRow("a second after the word") << qint64(1800) << "moved";
        QTest::newRow("in a pause") << qint64(2000) << "";
        QTest::newRow("last word") << qint64(3100) << "on.";
        QTest::newRow("long after the end") << qint64(9999) << "";
    }
    void wordAtPosition()
    {
        QFETCH(qint64, positionMs);
        QFETCH(QString, word);
        const WordTimeline timeline(meetingText, meetingTokens());
        QCOMPARE(wordText(meetingText, timeline, timeline.wordAt(positionMs)), word);
    }

    void placesInTheText()
    {
        // Headers hold no words; "in" is not found inside "meeting"; a word the text lacks is
        // left out without moving the rest.
        const QString text = QStringLiteral("S1 [EN]: meeting in the room");
        const WordTimeline timeline(text, {piece(" meeting", 0, 100), piece(" zulu", 100, 200),
                                           piece(" in", 200, 300), piece(" the", 300, 400),
                                           piece(" room", 400, 500)});
        // " zulu" is not in the text and is dropped, so "in" becomes entry 1 yet keeps its own 200
        // ms start.
        QCOMPARE(timeline.size(), 4);
        // textStart points at the word's first letter, after its leading blank.
        QCOMPARE(timeline.at(1).textStart, text.indexOf(" in ") + 1);
        QCOMPARE(timeline.at(1).startMs, 200);
        // A text offset inside a word finds that word. The blank before "the" belongs to "in", the
        // word before it. Offset 3, inside the header, gives -1.
        QCOMPARE(wordText(text, timeline, timeline.wordAtText(text.indexOf("room") + 2)), "room");
        QCOMPARE(wordText(text, timeline, timeline.wordAtText(text.indexOf(" the"))), "in");
        QCOMPARE(timeline.wordAtText(3), -1);
        QVERIFY(WordTimeline(text, {}).isEmpty());
    }

    void timesRunningBackwardsStaySearchable()
    {
        const QString text = QStringLiteral("one two three");
        const WordTimeline timeline(
            text, {piece("one", 500, 600), piece(" two", 100, 200), piece(" three", 700, 800)});
        // 550 ms lies within "one"'s own span, yet the lookup gives "two", the later word; the
        // out-of-order times do not hide the words after them.
        QCOMPARE(wordText(text, timeline, timeline.wordAt(550)), "two");
        QCOMPARE(wordText(text, timeline, timeline.wordAt(750)), "three");
    }

    // The highlight moves once per word, and only over the text it was timed for.
    void highlightFollowsTheWord()
    {
        WordHighlight highlight;
        QSignalSpy moves(&highlight, &WordHighlight::wordChanged);
        highlight.setTimedText(meetingText, meetingTokens());
        QVERIFY(highlight.isActive());
        // Setting the timed text marks no word until follow is called.
        QCOMPARE(highlight.start(), -1);
        moves.clear();
        // All five positions fall within the two pieces of "meeting", so one wordChanged covers
        // them.
        for (const qint64 position : {260, 300, 350, 420, 590})
            highlight.follow(position);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(meetingText.mid(highlight.start(), highlight.end() - highlight.start()),
                 "meeting");
        // startOfWordAt turns a text offset into its word's start time, here "moved" at 700 ms.
        QCOMPARE(highlight.startOfWordAt(meetingText.indexOf("moved")), 700);

        // Once other text is shown, the highlight is off and offset lookups give nothing.
        highlight.setShownText(QStringLiteral("An AI summary."));
        QVERIFY(!highlight.isActive());
        QCOMPARE(highlight.start(), -1);
        QCOMPARE(highlight.startOfWordAt(3), std::nullopt);
        // Showing the timed text again brings back the last followed word without another follow
        // call.
        highlight.setShownText(meetingText); // Reset
        QCOMPARE(meetingText.mid(highlight.start(), highlight.end() - highlight.start()),
                 "meeting");

        // Text without timings leaves nothing to follow, so the highlight stays inactive.
        highlight.setTimedText(QStringLiteral("no timings"), {});
        QVERIFY(!highlight.isActive());
    }
};

QTEST_GUILESS_MAIN(TestWordTimeline)
#include "tst_word_timeline.moc"
