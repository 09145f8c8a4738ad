// Dictation into other applications, from the App's side: the key combination, its own session
// against the local server (scripted speech), what reaches the host's text-injection channel
// (a desktop that records what it would type), the border, a failed start, and signing out and
// in again.
#include "app_context.h"
#include "await.h"
#include "dashboard_controller.h"
#include "global_dictation_service.h"
#include "manual_hot_keys.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "recording_desktop.h"
#include "session.h"
#include "settings_page_controller.h"
#include "speech_fixture.h"
#include "text_injector_channel.h"

#include <QTest>

namespace {

// Builds one entry of a script's "steps" array: the tokens wrapped in a message object, next to a
// delayMs field that defaults to 150.
QJsonObject words(const QJsonArray &tokens, int delayMs = 150)
{
    return {{"delayMs", delayMs}, {"message", QJsonObject{{"tokens", tokens}}}};
}

// One recognised token as the scripted speech sends it: its text and whether it is final or may
// still change.
QJsonObject token(const QString &text, bool isFinal)
{
    return {{"text", text}, {"is_final", isFinal}};
}

} // namespace

// Dictation tests that sign in against the local server and drive the App only through its
// platform parts: a hot-key source the test presses, a recorder it controls, and a desktop that
// records what would be typed.
class TestDictation : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;
    // Replaced in each init, so every test writes its documents into a fresh temporary folder.
    std::unique_ptr<QTemporaryDir> m_documents;
    embedding::BinaryMessenger m_messenger;
    // Shared with the AppContext through PlatformParts, so the test both presses the combination
    // and sees what the App registered.
    std::shared_ptr<ManualHotKeys> m_hotKeys;
    // Records the typed pieces, whether the border is shown and how often it was shown, and can be
    // set to report no permission to type.
    std::unique_ptr<RecordingDesktop> m_desktop;
    std::unique_ptr<TextInjectorChannel> m_channel;
    // Held by the test so dictation() and the controllers reach the same context; released in
    // cleanup.
    std::shared_ptr<AppContext> m_context;

    // Builds a signed-in App: the user's token and sub go into a memory settings store before the
    // context exists, so session().restore() finds them and the session starts signed in.
    AppContext &signedIn()
    {
        auto settings = std::make_shared<MemorySettingsStore>();
        await(settings->write("access_token", m_user.token));
        await(settings->write("user_sub", m_user.sub));
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.speechUrl = QUrl(m_fixture.speechUrl());
        config.documentsDir = m_documents->path();
        PlatformParts parts;
        parts.hotKeys = m_hotKeys;
        parts.messenger = &m_messenger;
        parts.recorderFactory = [] { return std::make_unique<ManualRecorder>(); };
        m_context = std::make_shared<AppContext>(DotEnv(), config, settings, parts);
        // Awaited so every test continues only after the session is restored, before any
        // controller is made.
        await(m_context->session().restore());
        return *m_context;
    }

    GlobalDictationService &dictation() { return m_context->dictation(); }
    void press() { m_hotKeys->press(GlobalDictationService::kShortcut); }
    // Counts every desktop-key request the fixture has seen; tests read it before and after a
    // start to learn how many keys that one start asked for.
    int keysAsked() { return m_fixture.requests("/api/auth/desktop-key").size(); }

private slots:
    // One user serves all tests; only the App side is rebuilt per test.
    void initTestCase() { m_user = m_fixture.createUser(); }

    // Fresh hot keys, desktop and channel per test, so registrations, typed text and border counts
    // of one test never reach the next.
    void init()
    {
        m_documents = std::make_unique<QTemporaryDir>();
        m_hotKeys = std::make_shared<ManualHotKeys>();
        m_desktop = std::make_unique<RecordingDesktop>();
        m_channel = std::make_unique<TextInjectorChannel>(&m_messenger, *m_desktop);
    }

    // The context goes first, then the channel; the desktop and hot keys stay until the next init
    // replaces them.
    void cleanup()
    {
        m_context.reset();
        m_channel.reset();
    }

    // Each row lists the texts handed to the service in turn and the pieces the desktop should
    // receive. In "growth", "Hello" after "Hel" types only "lo".
    void newTextIsTypedAsItGrows_data()
    {
        QTest::addColumn<QStringList>("published");
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("growth") << QStringList{"Hel", "Hello", "Hello wor", "Hello world"}
                                << QStringList{"Hel", "lo", " wor", "ld"};
        // A revision of typed text changes nothing there; later growth is typed after it.
        QTest::newRow("revision") << QStringList{"I sea", "I see", "I see you"}
                                  << QStringList{"I sea", " you"};
        // A repeated text types nothing; the "!" added after it is typed alone.
        QTest::newRow("the same again") << QStringList{"Hi", "Hi", "Hi!"} << QStringList{"Hi", "!"};
    }
    // Calls the service's injection directly, without a session or the combination, so only the
    // typing rule is tested.
    void newTextIsTypedAsItGrows()
    {
        QFETCH(QStringList, published);
        QFETCH(QStringList, typed);
        signedIn();
        for (const QString &text : published)
            dictation()._injectNewText(text);
        // QTRY because typing reaches the desktop through the channel and may arrive after the
        // loop.
        QTRY_COMPARE(m_desktop->typed, typed);
        QCOMPARE(dictation().lastInjectedText(), published.last());
    }

    void theCombinationStartsAndStopsDictation()
    {
        signedIn();
        DashboardController dashboard(m_context);
        // The dashboard registers the combination; waiting for one registration makes sure the
        // press below reaches the service.
        QTRY_COMPARE(m_hotKeys->registered.size(), 1);
        // Four steps: the growing partial text, then "Hello" made final with a new partial " wor",
        // then " world" final, which together give the same pieces as the "growth" row.
        m_fixture.script(
            {{"sub", m_user.sub},
             {"steps", QJsonArray{words({token("Hel", false)}), words({token("Hello", false)}),
                                  words({token("Hello", true), token(" wor", false)}),
                                  words({token(" world", true)})}}});
        // Taken before the press so the check below sees exactly one new key for this start, even
        // with the ignored second press.
        const int keys = keysAsked();
        press();
        press(); // during the start: ignored
        QTRY_VERIFY(dictation().isDictating());
        QVERIFY(m_desktop->borderShown);
        QTRY_COMPARE(m_desktop->typed.join(QString()), QStringLiteral("Hello world"));
        QCOMPARE(m_desktop->typed, QStringList({"Hel", "lo", " wor", "ld"}));
        QCOMPARE(keysAsked(), keys + 1);
        // Its own session, never saved, without markers.
        QVERIFY(m_fixture.requests("/api/auth/desktop-key")
                    .last()
                    .toObject()
                    .value("body")
                    .toString()
                    .endsWith("&isNotSaved=true"));
        // The socket's configuration body is checked as raw text for identification and
        // diarization off and no language hints.
        const QString config =
            m_fixture.requests("/transcribe-websocket").last().toObject().value("body").toString();
        QVERIFY(config.contains(
            R"("enable_language_identification":false,"enable_speaker_diarization":false,"language_hints":[])"));

        // A third press stops: the border goes, dictation ends and the last injected text is
        // cleared.
        press();
        QTRY_VERIFY(!m_desktop->borderShown);
        QVERIFY(!dictation().isDictating());
        QCOMPARE(dictation().lastInjectedText(), QString());
        QCOMPARE(m_fixture.requests("/api/audio/saveDuration").size(), 0); // a stop of 0 seconds
    }

    // A start whose key request fails with 500 must call onDictationStopped once, hide the border
    // it showed once, and leave the service able to start again.
    void aFailedStartClosesWhatItOpened()
    {
        signedIn();
        DashboardController dashboard(m_context);
        QTRY_COMPARE(m_hotKeys->registered.size(), 1);
        int stops = 0;
        dictation().onDictationStopped = [&] { ++stops; };
        // The fault is cleared only after the stop is seen, so the failed start really met it.
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"status", 500}, {"body", "down"}});
        press();
        QTRY_COMPARE(stops, 1);
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"clear", true}});
        QVERIFY(!dictation().isDictating());
        QVERIFY(!m_desktop->borderShown);
        // One showing in all: the border was shown for the failed start and then hidden again.
        QCOMPARE(m_desktop->borderShows, 1);

        // A new script and a new press prove the failed start left nothing that blocks the next
        // one.
        m_fixture.script(
            {{"sub", m_user.sub}, {"steps", QJsonArray{words({token("Again", true)})}}});
        press();
        QTRY_COMPARE(m_desktop->typed, QStringList({"Again"}));
        press();
        QTRY_VERIFY(!m_desktop->borderShown);
    }

    // Signing out is the dashboard's destruction; a new dashboard must register the combination
    // again and dictation must start as before.
    void signingOutAndInAgain()
    {
        signedIn();
        auto dashboard = std::make_unique<DashboardController>(m_context);
        QTRY_COMPARE(m_hotKeys->registered.size(), 1);
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray{words({token("One", true)})}}});
        press();
        QTRY_VERIFY(dictation().isDictating());
        dashboard.reset(); // signing out ends dictation and frees the combination
        QTRY_VERIFY(m_hotKeys->registered.isEmpty());
        QVERIFY(!dictation().isDictating());
        QTRY_VERIFY(!m_desktop->borderShown);

        dashboard = std::make_unique<DashboardController>(m_context);
        QTRY_COMPARE(m_hotKeys->registered.size(), 1);
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray{words({token("Two", true)})}}});
        // Cleared so the comparison sees only what the second session typed, not "One" from the
        // first.
        m_desktop->typed.clear();
        press();
        QTRY_COMPARE(m_desktop->typed, QStringList({"Two"}));
        press();
        QTRY_VERIFY(!dictation().isDictating());
    }

    // With the combination taken by another application, the settings page must say so and mark
    // dictation unavailable while still naming the combination.
    void aCombinationHeldElsewhereIsShownInSettings()
    {
        // Set before signing in so the very first registration attempt is refused.
        m_hotKeys->heldElsewhere = true;
        signedIn();
        DashboardController dashboard(m_context);
        SettingsPageController settings(m_context);
        QTRY_COMPARE(settings.dictationDescription(),
                     QStringLiteral("Ctrl+Shift+Space is in use by another application"));
        QVERIFY(!settings.dictationAvailable());
        QCOMPARE(settings.dictationShortcut(), QStringLiteral("Ctrl+Shift+Space"));
    }

    // With the desktop reporting no permission to type, dictation still starts and stops, but
    // nothing is typed.
    void withoutAWayToTypeDictationRunsWithoutTyping()
    {
        m_desktop->trusted = false;
        signedIn();
        DashboardController dashboard(m_context);
        QTRY_COMPARE(m_hotKeys->registered.size(), 1);
        m_fixture.script(
            {{"sub", m_user.sub}, {"steps", QJsonArray{words({token("Lost", true)})}}});
        press();
        QTRY_VERIFY(dictation().isDictating()); // after the second check, a second later
        // Half a second is more than the 150 ms step delay, so an empty list means nothing was
        // typed, not that nothing had arrived yet.
        QTest::qWait(500);
        QVERIFY(m_desktop->typed.isEmpty());
        press();
        QTRY_VERIFY(!dictation().isDictating());
    }
};

// The tests need no window system; the moc include is required because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestDictation)
#include "tst_dictation.moc"
