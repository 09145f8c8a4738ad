// Live translation as a user meets it: the real App in a real window against the local server,
// real recognition of synthesised English speech and apertium's Spanish. One-way into Spanish,
// then a two-way call in which a Spanish speaker (scripted, as the recogniser knows only English)
// answers; the server bills both sessions.
#include "app_in_window.h"

#include <QQuickStyle>

// Every slot builds its own App, temporary home and user, so billing rows counted by sub start at
// zero for each slot, while the speech fixture and its server are shared.
class TestTranslationInWindow : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;

    // finalText and partialText are joined so that a word counts as shown whether it is final or
    // still partial; the result is empty while the side is not on screen.
    static QString sideText(AppInWindow &app, const char *side)
    {
        QQuickItem *item = app.named(side);
        return item ? item->property("finalText").toString() +
                          item->property("partialText").toString()
                    : QString();
    }
    // Returns an empty string while the button is absent, so QTRY comparisons keep retrying rather
    // than crashing.
    static QString buttonText(AppInWindow &app, const char *name)
    {
        QQuickItem *item = app.named(name);
        return item ? item->property("text").toString() : QString();
    }

    // Picks a target from the language list and does not return until the list has closed, because
    // clicks made while it is open would not reach the page.
    void chooseTarget(AppInWindow &app, const char *code)
    {
        app.click(app.named("targetLanguageButton"));
        QTRY_VERIFY(app.named(QStringLiteral("language_") + code));
        app.click(app.named(QStringLiteral("language_") + code));
        QTRY_VERIFY(!app.named("languageList")); // closed: clicks reach the page again
    }

    // Counts rows in the server's translation_billing table for this user and kind, such as
    // "heartbeat" or "complete".
    int billed(const QString &sub, const char *kind)
    {
        return m_fixture.server()
            .db()
            .one("SELECT COUNT(*) AS n FROM translation_billing WHERE sub = ? AND kind = ?",
                 {sub, QString::fromLatin1(kind)})
            .value("n")
            .toInt();
    }

private slots:
    void oneWayIntoSpanish()
    {
        QTemporaryDir home;
        const auto user = m_fixture.createUser("Ada Lovelace", "ada@example.com");
        AppInWindow app(m_fixture, home, user,
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        app.openPage("One way translation");
        QTRY_VERIFY(app.named("translationButton"));
        QCOMPARE(buttonText(app, "translationButton"), QStringLiteral("Start Translation"));
        chooseTarget(app, "es");
        QCOMPARE(app.named("targetLanguageButton")->property("label").toString(),
                 QStringLiteral("🇪🇸 Spanish"));

        app.click(app.named("translationButton"));
        // The button reads "Stop" only once the session is live, which can take up to 10000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(buttonText(app, "translationButton"), QStringLiteral("Stop"),
                                  10000);
        // Live: the English words and their Spanish while the session runs.
        QTRY_VERIFY_WITH_TIMEOUT(sideText(app, "sideA").contains("meeting"), 20000);
        // If this fails, the message shows both sides joined by " | ", so a missing or wrong
        // translation can be told apart from missing recognition.
        QTRY_VERIFY2_WITH_TIMEOUT(
            sideText(app, "sideB").contains("mañana por la mañana"),
            qPrintable(sideText(app, "sideA") + " | " + sideText(app, "sideB")), 20000);
        QCOMPARE(buttonText(app, "translationButton"), QStringLiteral("Stop"));
        // At least one heartbeat is billed within 7000 ms while the session runs.
        QTRY_VERIFY_WITH_TIMEOUT(billed(user.sub, "heartbeat") >= 1, 7000);

        app.click(app.named("translationButton"));
        QTRY_COMPARE_WITH_TIMEOUT(buttonText(app, "translationButton"),
                                  QStringLiteral("Start Translation"), 10000);
        // Stopping bills exactly one completion per session.
        QTRY_COMPARE(billed(user.sub, "complete"), 1);
        // After the stop, the end of the sentence has also reached side A.
        QVERIFY(sideText(app, "sideA").contains("morning"));
    }

    void twoWayCall()
    {
        QTemporaryDir home;
        const auto user = m_fixture.createUser("Grace Hopper", "grace@example.com");
        AppInWindow app(m_fixture, home, user,
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        app.openPage("Two way translation");
        QTRY_VERIFY(app.named("translationButton"));
        chooseTarget(app, "es");

        // Once the English sentence has been said, the other speaker answers in Spanish.
        const QJsonArray answer{QJsonObject{{"text", " Hasta mañana."},
                                            {"is_final", true},
                                            {"language", "es"},
                                            {"translation_status", "original"}},
                                QJsonObject{{"text", " See you tomorrow."},
                                            {"is_final", true},
                                            {"language", "en"},
                                            {"translation_status", "translation"}}};
        // The server sends the scripted message once 32000 * 7 = 224000 audio bytes have arrived
        // from this user; withRecognition keeps real recognition running next to it. The message
        // holds a Spanish original and its English translation.
        m_fixture.script(
            {{"sub", user.sub},
             {"withRecognition", true},
             {"steps", QJsonArray{QJsonObject{{"afterAudioBytes", 32000 * 7},
                                              {"message", QJsonObject{{"tokens", answer}}}}}}});
        app.click(app.named("translationButton"));
        QTRY_VERIFY_WITH_TIMEOUT(sideText(app, "sideA").contains("meeting"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sideText(app, "sideB").contains("mañana por la mañana"), 20000);
        // The scripted Spanish original lands on side B next to the machine Spanish, and its
        // English translation lands on side A (519).
        QTRY_VERIFY_WITH_TIMEOUT(sideText(app, "sideB").contains("Hasta mañana."), 15000);
        QVERIFY(sideText(app, "sideA").contains("See you tomorrow."));
        QCOMPARE(buttonText(app, "translationButton"), QStringLiteral("Stop"));

        app.click(app.named("translationButton"));
        QTRY_COMPARE_WITH_TIMEOUT(buttonText(app, "translationButton"),
                                  QStringLiteral("Start Translation"), 10000);
        QTRY_COMPARE(billed(user.sub, "complete"), 1);
        // The scripted answer needs 224000 bytes to arrive before it is sent, so by now the
        // session has run long enough for a heartbeat.
        QVERIFY(billed(user.sub, "heartbeat") >= 1); // the session ran for over seven seconds
    }
};

int main(int argc, char **argv)
{
    // A QGuiApplication is needed for the real window, and the Material style is set before the
    // App loads any QML.
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestTranslationInWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_translation_in_window.moc"
