// The translation page's text rules: the partial text without what it repeats of the final text,
// the language catalogue's lookups and search, and the session as saved, in speaking order.
#include "translation_languages.h"
#include "translation_text.h"

#include <QTest>

using translation::Side;

class TestTranslationText : public QObject
{
    Q_OBJECT
private slots:
    // The shown text is the partial with its longest start that is also an end of the final text
    // removed. For example, "Hello wor" and "world" share "wor", leaving "ld". With "aaa" and
    // "aaaa" the three-letter overlap beats shorter ones, leaving "a".
    void stripOverlap_data()
    {
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QString>("partial");
        QTest::addColumn<QString>("shown");
        QTest::newRow("repeated word end") << "Hello wor"
                                           << "world"
                                           << "ld";
        QTest::newRow("no overlap") << "abc"
                                    << "xyz"
                                    << "xyz";
        QTest::newRow("empty final") << ""
                                     << "x"
                                     << "x";
        QTest::newRow("longest overlap wins") << "aaa"
                                              << "aaaa"
                                              << "a";
        QTest::newRow("empty partial") << "abc"
                                       << ""
                                       << "";
        QTest::newRow("whole partial repeated") << "say hi"
                                                << "hi"
                                                << "";
        // Counted in UTF-16 units: half of a surrogate pair can match.
        QTest::newRow("emoji") << "ok 👍"
                               << "👍 yes"
                               << " yes";
    }
    void stripOverlap()
    {
        QFETCH(QString, finalText);
        QFETCH(QString, partial);
        QFETCH(QString, shown);
        QCOMPARE(translation::stripOverlap(finalText, partial), shown);
    }

    void lookups()
    {
        // The catalogue holds 40 entries, one of them the auto-detect entry "any", which search
        // leaves out.
        QCOMPARE(translation::catalogue().size(), 40);
        QCOMPARE(getLanguageName("en"), QStringLiteral("English"));
        QCOMPARE(getLanguageName("any"), QStringLiteral("Any (auto-detect)"));
        // An unknown code comes back unchanged as its own name, and getLanguageFlag gives a single
        // fallback flag for it.
        QCOMPARE(getLanguageName("xx"), QStringLiteral("xx"));
        QCOMPARE(getLanguageName("EN"), QStringLiteral("EN")); // codes are case-sensitive
        QCOMPARE(getLanguageFlag("xx"), QStringLiteral("\U0001F3F3\uFE0F"));
        QCOMPARE(getLanguageFlag("fil"), QStringLiteral("🇵🇭"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // Matching ignores case and results keep catalogue order, so English comes first. All
        // three other names also contain "en".
        QTest::newRow("case and codes")
            << "EN" << QStringList{"English", "Slovenian", "French", "Bengali"};
        QTest::newRow("one") << "swe" << QStringList{"Swedish"};
        // A flag can be searched for, and a flag shared by several languages returns each of them.
        QTest::newRow("shared flag") << "🇮🇳" << QStringList{"Hindi", "Tamil", "Telugu"};
        QTest::newRow("auto-detect is never offered") << "auto" << QStringList{};
        QTest::newRow("nor its code") << "any" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        QStringList found;
        for (const TranslationLanguage &option : translation::filteredLanguages(query))
            found << option.name;
        QCOMPARE(found, names);
    }

    void searchUntrimmedAndEmpty()
    {
        // A query that matches every label still drops only the auto-detect entry: 40 − 1 = 39.
        QCOMPARE(translation::filteredLanguages(" ").size(), 39); // every label holds a blank
        QCOMPARE(translation::filteredLanguages("").size(), 39);
        QCOMPARE(translation::filteredLanguages("").first().code, QStringLiteral("en"));
    }

    // Each addFinal is given the side's whole final text so far, and only what goes beyond the
    // text already recorded for that side is added. "Good" grows into "Good morning." within one
    // entry. The second Spanish call adds nothing visible. "Bye" under a new language opens a new
    // entry after the Spanish one. Entries are joined by a blank line.
    void bilingualInSpeakingOrder()
    {
        BilingualTranscript transcript;
        transcript.addFinal(Side::A, "Good", "English");
        transcript.addFinal(Side::A, "Good morning.", "English");
        transcript.addFinal(Side::B, " Buenos días.", "Spanish");
        transcript.addFinal(Side::B, " Buenos días. ", "Spanish"); // only a blank more
        transcript.addFinal(Side::A, "Good morning. Bye",
                            "German"); // the detected language changed
        QCOMPARE(
            transcript.text(),
            QStringLiteral("[English] Good morning.\n\n[Spanish] Buenos días.\n\n[German] Bye"));
        // After clear, the next entry starts the text with no leading separator.
        transcript.clear();
        QVERIFY(transcript.isEmpty());
        transcript.addFinal(Side::B, "Hola", "Spanish");
        QCOMPARE(transcript.text(), QStringLiteral("[Spanish] Hola"));
    }
};

QTEST_GUILESS_MAIN(TestTranslationText)
#include "tst_translation_text.moc"
