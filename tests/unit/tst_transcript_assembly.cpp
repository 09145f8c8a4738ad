// How token messages become the transcript: headers, final and non-final text, "finished",
// errors and malformed frames, the reported copies, stops and continuations. No network: messages
// go straight to the assembler (and once through the session, to see when it publishes).
#include "offline_session.h"
#include "transcript_assembler.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Serializes one token object compactly. Speaker and language are added only when non-empty, so an
// empty argument leaves the member out rather than sending "".
QString tokenJson(const QString &text, bool isFinal, const QString &speaker = {},
                  const QString &language = {})
{
    QJsonObject t{{"text", text}, {"is_final", isFinal}};
    if (!speaker.isEmpty())
        t.insert("speaker", speaker);
    if (!language.isEmpty())
        t.insert("language", language);
    return QString::fromUtf8(QJsonDocument(t).toJson(QJsonDocument::Compact));
}

// Joins tokens that are already serialized by plain string concatenation, so each entry must
// itself be valid JSON. An empty list gives {"tokens":[]}.
QString message(const QStringList &tokens)
{
    return QStringLiteral("{\"tokens\":[") + tokens.join(',') + QStringLiteral("]}");
}

} // namespace

class TestTranscriptAssembly : public QObject
{
    Q_OBJECT
private:
    // The transcript after feeding `frames`, or "<nothing>" when none asked to be published.
    static QString publishedAfter(TranscriptAssembler &assembler, const QStringList &frames)
    {
        bool changed = false;
        for (const QString &frame : frames)
            changed = assembler.apply(frame).changed || changed;
        return changed ? assembler.text() : QStringLiteral("<nothing>");
    }

private slots:
    void headers_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("transcript");
        // Headers have the form "S<speaker> [<LANG>]: " with the language upper-cased. A header
        // appears only when a token carries a speaker or a language, and "S?" stands in when only
        // the language is known.
        QTest::newRow("no speaker, no language: no headers")
            << QStringList{message({tokenJson("Hello", true), tokenJson(" there", true)})}
            << "Hello there";
        QTest::newRow("language only")
            << QStringList{message({tokenJson("Hola", true, {}, "es")})} << "S? [ES]: Hola";
        // A speaker change opens a new paragraph after a blank line. The token's own leading blank
        // is kept, hence the two spaces in "S2:  you".
        QTest::newRow("speaker only")
            << QStringList{message({tokenJson("Hi", true, "1"), tokenJson(" you", true, "2")})}
            << "S1: Hi\n\nS2:  you";
        // Tokens with the same speaker and language join one paragraph even when they arrive in
        // separate messages.
        QTest::newRow("same speaker over many tokens")
            << QStringList{message({tokenJson("One", true, "1", "en")}),
                           message({tokenJson(" two", true, "1", "en")}),
                           message({tokenJson(" three", true, "1", "en")})}
            << "S1 [EN]: One two three";
        // A language change alone is enough for a new header and a new paragraph.
        QTest::newRow("language changes, speaker stays")
            << QStringList{message(
                   {tokenJson("Hello.", true, "1", "en"), tokenJson(" Hallo.", true, "1", "de")})}
            << "S1 [EN]: Hello.\n\nS1 [DE]:  Hallo.";
        // tokenJson leaves the empty speaker out, so this row checks a token with no speaker
        // member at all.
        QTest::newRow("empty speaker counts as unknown")
            << QStringList{message({tokenJson("x", true, "", "en")})} << "S? [EN]: x";
    }
    void headers()
    {
        QFETCH(QStringList, frames);
        QFETCH(QString, transcript);
        TranscriptAssembler assembler;
        QCOMPARE(publishedAfter(assembler, frames), transcript);
    }

    void finalsThenNonFinals()
    {
        TranscriptAssembler assembler;
        // Non-final tokens follow the final text in the published transcript: the final "Good",
        // then the pending " morn" and "ing".
        QCOMPARE(publishedAfter(assembler, {message({tokenJson("Good", true, "1", "en"),
                                                     tokenJson(" morn", false, "1", "en"),
                                                     tokenJson("ing", false, "1", "en")})}),
                 QStringLiteral("S1 [EN]: Good morning"));
        // The next message supersedes the non-final text.
        QCOMPARE(publishedAfter(assembler, {message({tokenJson(" morning", true, "1", "en"),
                                                     tokenJson(" every", false)})}),
                 QStringLiteral("S1 [EN]: Good morning every"));
    }

    void finishedPublishesFinalTextOnly()
    {
        TranscriptAssembler assembler;
        // Seeds one final and one non-final token; the returned text is not checked.
        publishedAfter(assembler, {message({tokenJson("Done", true), tokenJson(" maybe", false)})});
        // A frame with "finished":true publishes only what was already final. Both the pending "
        // maybe" and the frame's own final " ignored" are left out, and a single token remains.
        QCOMPARE(publishedAfter(assembler, {"{\"tokens\":[" + tokenJson(" ignored", true) +
                                            "],\"finished\":true}"}),
                 QStringLiteral("Done"));
        QCOMPARE(assembler.allTokens().size(), 1);
    }

    void errorMessagesAndGarbageChangeNothing()
    {
        TranscriptAssembler assembler;
        publishedAfter(assembler, {message({tokenJson("Kept", true)})});
        // The error frame is dropped together with its " lost" token. Text that is not JSON, and a
        // JSON array, are ignored too, and none of the three reports a change.
        QCOMPARE(
            publishedAfter(
                assembler,
                {QStringLiteral("{\"error_code\":503,\"error_message\":\"busy\",\"tokens\":[") +
                     tokenJson(" lost", true) + "]}",
                 QStringLiteral("not json at all"), QStringLiteral("[1,2,3]")}),
            QStringLiteral("<nothing>"));
        // A null error_code is no error; absent tokens are an empty list.
        QCOMPARE(publishedAfter(assembler, {"{\"error_code\":null,\"tokens\":[" +
                                            tokenJson(" next", true) + "]}"}),
                 QStringLiteral("Kept next"));
        // An empty object is accepted as a frame with no tokens and still reports a change, so the
        // unchanged text comes back instead of "<nothing>".
        QCOMPARE(publishedAfter(assembler, {"{}"}), QStringLiteral("Kept next"));
    }

    void tokenDefaults()
    {
        TranscriptAssembler assembler;
        // The first token has only is_final. The second has a null speaker, null start_ms and a
        // numeric end_ms.
        publishedAfter(
            assembler,
            {R"({"tokens":[{"is_final":true},{"text":"a","is_final":true,"speaker":null,"start_ms":null,"end_ms":7}]})"});
        const QList<TokenItem> tokens = assembler.allTokens();
        QCOMPARE(tokens.size(), 2);
        // Missing text reads as "", missing or null times as 0, and a null speaker as no speaker.
        // TokenItem holds text, start, end, speaker and language in that order.
        QCOMPARE(tokens[0], (TokenItem{"", 0, 0, std::nullopt, std::nullopt}));
        QCOMPARE(tokens[1], (TokenItem{"a", 0, 7, std::nullopt, std::nullopt}));
    }

    void finalTokenCopiesKeepTheSentMembers()
    {
        // Members in the service's order, times shifted in place, missing times added last.
        TranscriptAssembler assembler;
        // Only final tokens are copied, as compact JSON bytes. The non-final " b" is absent, the
        // extra "confidence" member stays in place, and the missing end_ms is appended as 0.
        const auto update = assembler.apply(
            R"({"tokens":[{"text":"a","confidence":0.5,"start_ms":10,"is_final":true},)"
            R"({"text":" b","is_final":false}]})");
        QCOMPARE(
            update.finalTokenCopies,
            QList<QByteArray>(
                {R"({"text":"a","confidence":0.5,"start_ms":10,"is_final":true,"end_ms":0})"}));
    }

    void stopAndContinuation()
    {
        TranscriptAssembler assembler;
        assembler.apply(
            message({R"({"text":"One","is_final":true,"start_ms":0,"end_ms":900})",
                     R"({"text":" two","is_final":false,"start_ms":900,"end_ms":1400})"}));
        bool changed = false;
        // Turns the pending " two" into final text, returns the one token that was non-final and
        // sets changed.
        const QList<TokenItem> nonFinal = assembler.makeEverythingFinal(&changed);
        QVERIFY(changed);
        QCOMPARE(nonFinal.size(), 1);
        QCOMPARE(assembler.finalText(), QStringLiteral("One two"));
        QVERIFY(!assembler.hasNonFinalText());
        // The next segment's times start 100 ms after the last token's end.
        assembler.beginContinuation();
        // The last token ended at 1400, so this segment is shifted by 1500: its 0–300 ms token
        // lands at 1500–1800.
        assembler.apply(
            message({R"({"text":" three","is_final":true,"start_ms":0,"end_ms":300})"}));
        QCOMPARE(assembler.allTokens().last().startMs, 1500);
        QCOMPARE(assembler.allTokens().last().endMs, 1800);
        QCOMPARE(assembler.text(), QStringLiteral("One two three"));
        // reset() drops the text and the tokens alike.
        assembler.reset();
        QCOMPARE(assembler.text(), QString());
        QVERIFY(assembler.allTokens().isEmpty());
    }

    void sessionPublishesAfterTheStep()
    {
        OfflineSession offline;
        SonioxRealtimeService &service = offline.service;
        // Watches the signal through which the service publishes the transcript.
        QSignalSpy spy(&service, &SonioxRealtimeService::transcriptStream);
        // Feeds a frame straight into the message handler, with no network involved.
        service._handleSonioxMessage(message({tokenJson("x", true)}));
        // Nothing is emitted during the handler call itself; publishing waits for the event loop.
        QCOMPARE(spy.size(), 0);
        // QTRY_COMPARE processes events until the single emission arrives or its timeout runs out.
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.last().first().toString(), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestTranscriptAssembly)
#include "tst_transcript_assembly.moc"
