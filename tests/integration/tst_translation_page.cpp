// The translation page's rules without rendering, against the local server (scripted speech,
// real billing endpoints): stored preferences, languages and swapping, starting and stopping,
// the billing heartbeat, a session the server ends, and saving the session.
#include "app_context.h"
#include "await.h"
#include "local_transcription_store.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "preferences.h"
#include "session.h"
#include "speech_fixture.h"
#include "translation_page_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using Mode = TranslationPageController::TranslationMode;

namespace {

// A final token with a language but no translation_status, so the page places it by its language.
QJsonObject finalToken(const QString &text, const QString &language)
{
    return {{"text", text}, {"is_final", true}, {"language", language}};
}

} // namespace

// The fixture and its user last for the whole run. init gives each test empty settings and a new
// documents folder, signedIn builds the App, page opens the page, and cleanup drops the App.
// Server request counts are shared across tests, so tests compare against counts taken before they
// act.
class TestTranslationPage : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;
    std::shared_ptr<MemorySettingsStore> m_settings;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::shared_ptr<AppContext> m_context;
    // Points at the recorder the factory made last. It is owned elsewhere and stays null until the
    // factory runs.
    ManualRecorder *m_recorder = nullptr;
    // Every toast message in the order it was shown.
    QStringList m_toasts;

    // The App signed in as the test's user with `stored` in its settings, recording by hand.
    AppContext &signedIn(const QVariantMap &stored = {})
    {
        // Stored values are written before the App exists, so the page reads them when it starts.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            await(m_settings->write(it.key(), it.value().toString()));
        // The token and sub let session().restore() below sign in as the fixture's user without a
        // login.
        await(m_settings->write("access_token", m_user.token));
        await(m_settings->write("user_sub", m_user.sub));
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.speechUrl = QUrl(m_fixture.speechUrl());
        config.documentsDir = m_documents->path();
        m_context = std::make_shared<AppContext>(DotEnv(), config, m_settings);
        // Each recorder the App asks for is a ManualRecorder, so a test feeds audio itself through
        // speak and can make the start fail.
        m_context->setRecorderFactory([this]() -> std::unique_ptr<AudioRecorder> {
            auto manual = std::make_unique<ManualRecorder>();
            m_recorder = manual.get();
            return manual;
        });
        // toastChanged also fires when a toast is hidden, so only a shown toast is recorded.
        connect(&m_context->notifier(), &Notifier::toastChanged, this, [this] {
            if (m_context->notifier().isToastShown())
                m_toasts << m_context->notifier().toastMessage();
        });
        await(m_context->session().restore());
        return *m_context;
    }

    std::unique_ptr<TranslationPageController> page(Mode mode)
    {
        auto controller = std::make_unique<TranslationPageController>(m_context, mode);
        // Preferences are read in the background when the page starts.
        if (!QTest::qWaitFor([this] { return m_context->preferences().isLoaded(); }))
            qFatal("the preferences were never read");
        QCoreApplication::processEvents();
        return controller;
    }

    void script(const QJsonArray &steps)
    {
        // Each script is tagged with the user's sub.
        m_fixture.script({{"sub", m_user.sub}, {"steps", steps}});
    }
    // A step that sends one tokens message once `afterAudioBytes` of audio have arrived. With 0 it
    // is sent at once.
    static QJsonObject say(const QJsonArray &tokens, qint64 afterAudioBytes = 0)
    {
        return {{"message", QJsonObject{{"tokens", tokens}}}, {"afterAudioBytes", afterAudioBytes}};
    }

    int count(const QString &path) { return m_fixture.requests(path).size(); }
    int billed(const QString &kind, const QString &token)
    {
        // The billing table keeps the SHA-256 hex of a token, not the token itself, so the lookup
        // hashes it first.
        return m_fixture.server()
            .db()
            .one("SELECT COUNT(*) AS n FROM translation_billing WHERE kind = ? AND token = ?",
                 {kind, localserver::sha256Hex(token)})
            .value("n")
            .toInt();
    }
    // The Token field of the last request at `path`.
    QString lastToken(const QString &path)
    {
        const QString body = m_fixture.requests(path).last().toObject().value("body").toString();
        // The billing request body is form-encoded, so the Token field is read as a query item and
        // fully decoded.
        return QUrlQuery(body).queryItemValue("Token", QUrl::FullyDecoded);
    }

    void startRecording(TranslationPageController &controller)
    {
        await(controller._startRecording());
        // On failure the message lists every toast, which shows why the start was refused.
        QVERIFY2(controller.isRecording(), qPrintable(m_toasts.join('|')));
    }

private slots:
    void initTestCase() { m_user = m_fixture.createUser(); }

    // New settings and folders each time keep one test's stored languages and saved sessions out
    // of the next.
    void init()
    {
        m_settings = std::make_shared<MemorySettingsStore>();
        m_documents = std::make_unique<QTemporaryDir>();
        m_toasts.clear();
    }

    void cleanup() { m_context.reset(); }

    // With nothing stored, two-way starts at en/en and size 18. One-way always shows "any" as side
    // A. An unreadable size falls back to 18, while "24.5" is kept with its fraction.
    void storedPreferences_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("langA");
        QTest::addColumn<QString>("langB");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("two-way, nothing stored") << Mode::TwoWay << QVariantMap() << "en"
                                                 << "en" << 18.0;
        QTest::newRow("one-way, nothing stored") << Mode::OneWay << QVariantMap() << "any"
                                                 << "en" << 18.0;
        const QVariantMap chosen{
            {"tw_langA", "de"}, {"tw_langB", "fr"}, {"display_font_size", "18.0"}};
        QTest::newRow("two-way, stored") << Mode::TwoWay << chosen << "de"
                                         << "fr" << 18.0;
        // tw_langA "de" is stored, yet one-way still shows "any": side A is auto-detect there.
        QTest::newRow("one-way reads no side A") << Mode::OneWay << chosen << "any"
                                                 << "fr" << 18.0;
        QTest::newRow("fraction") << Mode::TwoWay << QVariantMap{{"display_font_size", "24.5"}}
                                  << "en"
                                  << "en" << 24.5;
        QTest::newRow("junk size")
            << Mode::TwoWay << QVariantMap{{"display_font_size", "big"}} << "en"
            << "en" << 18.0;
    }
    void storedPreferences()
    {
        QFETCH(Mode, mode);
        QFETCH(QVariantMap, stored);
        signedIn(stored);
        auto controller = page(mode);
        QFETCH(QString, langA);
        QFETCH(QString, langB);
        QFETCH(double, fontSize);
        QCOMPARE(controller->langA(), langA);
        QCOMPARE(controller->langB(), langB);
        QCOMPARE(controller->fontSize(), fontSize);
    }

    void choicesAreStoredOnlyWithALanguage()
    {
        signedIn();
        auto oneWay = page(Mode::OneWay);
        QCOMPARE(oneWay->sourceButtonText(), QStringLiteral("🌐 Auto-detect"));
        QVERIFY(!oneWay->canChooseSource());
        QVERIFY(!oneWay->canSwap());
        // Changing the size alone writes nothing. The size is written along with the next accepted
        // language choice, formatted with one decimal.
        oneWay->changeFontSize(2);
        QVERIFY(!m_settings->values().contains("display_font_size")); // a size alone is not kept
        QVERIFY(oneWay->chooseLanguage(TranslationPageController::SideB, "es"));
        // In one-way mode side A cannot be chosen, so choosing "de" for it is refused.
        QVERIFY(!oneWay->chooseLanguage(TranslationPageController::SideA, "de"));
        QTRY_COMPARE(m_settings->values().value("tw_langB"), QStringLiteral("es"));
        QCOMPARE(m_settings->values().value("display_font_size"), QStringLiteral("22.0"));
        QVERIFY(!m_settings->values().contains("tw_langA")); // "any" is never stored
        QCOMPARE(oneWay->targetTitle(), QStringLiteral("🇪🇸 Spanish"));
    }

    void theSameLanguageOnBothSidesIsRefused()
    {
        signedIn();
        auto controller = page(Mode::TwoWay);
        // Both sides start at "en", so "en" on side B is refused with the toast checked below.
        // "any" and the unknown code "xx" are refused as well.
        QVERIFY(!controller->chooseLanguage(TranslationPageController::SideB, "en"));
        QCOMPARE(
            m_toasts,
            QStringList({"English is already the other side's language. Choose another one."}));
        QVERIFY(!controller->chooseLanguage(TranslationPageController::SideB, "any"));
        QVERIFY(!controller->chooseLanguage(TranslationPageController::SideB, "xx"));
        QVERIFY(controller->chooseLanguage(TranslationPageController::SideB, "es"));
        // Side B now holds "es", so side A cannot take it and keeps "en".
        QVERIFY(!controller->chooseLanguage(TranslationPageController::SideA, "es"));
        QCOMPARE(controller->langA(), QStringLiteral("en"));
        QVERIFY(controller->chooseLanguage(TranslationPageController::SideA, "de"));
        QCOMPARE(controller->sourceTitle(), QStringLiteral("🇩🇪 German"));
    }

    void swapClearsTheTextsAndStoresTheOrder()
    {
        signedIn({{"tw_langA", "en"}, {"tw_langB", "es"}});
        auto controller = page(Mode::TwoWay);
        // One message carries both finals; each lands on the side of its language.
        script({say({finalToken("Hello", "en"), finalToken("Hola", "es")})});
        startRecording(*controller);
        QVERIFY(!controller->canSwap()); // not while recording
        QTRY_COMPARE(controller->finalB(), QStringLiteral("Hola"));
        QCOMPARE(controller->finalA(), QStringLiteral("Hello"));
        await(controller->_stopRecording());
        // The swap comes after stopping, since canSwap is false while recording.
        controller->_swapLanguages();
        QCOMPARE(controller->langA(), QStringLiteral("es"));
        QCOMPARE(controller->langB(), QStringLiteral("en"));
        QVERIFY(!controller->hasTextA() && !controller->hasTextB());
        // The settings are written in the background, so only the wait on the first value also
        // gives the second time to land.
        QTRY_COMPARE(m_settings->values().value("tw_langA"), QStringLiteral("es"));
        QCOMPARE(m_settings->values().value("tw_langB"), QStringLiteral("en"));
    }

    void clearHidesWhatCameBefore()
    {
        signedIn({{"tw_langA", "en"}, {"tw_langB", "es"}});
        auto controller = page(Mode::TwoWay);
        // The second message waits for 3200 bytes of audio, which arrive only after the clear, so
        // " after" is the only final left on side A.
        script({say({finalToken("Before", "en")}), say({finalToken(" after", "en")}, 3200)});
        startRecording(*controller);
        QTRY_COMPARE(controller->finalA(), QStringLiteral("Before"));
        controller->_clearText();
        m_recorder->speak(QByteArray(3200, '\1'));
        QTRY_COMPARE(controller->finalA(), QStringLiteral(" after"));
        // allText joins side A and side B around a "---" divider. Side B is empty here, and
        // "Before" no longer appears.
        QCOMPARE(controller->allText(), QStringLiteral(" after\n\n---\n\n"));
        await(controller->_stopRecording());
    }

    // A session shorter than the heartbeat period sends no heartbeat; it is billed by a single
    // completion.
    void shortSessionIsBilledOnceAtTheEnd()
    {
        signedIn();
        auto controller = page(Mode::OneWay);
        // An empty script opens a session that sends nothing, so only billing is exercised.
        script({});
        const int heartbeats = count("/api/TranslationBilling/RecordToken");
        const int completions = count("/api/TranslationBilling/RecordComplete");
        startRecording(*controller);
        QTest::qWait(1000);
        await(controller->_stopRecording());
        QCOMPARE(count("/api/TranslationBilling/RecordToken"), heartbeats);
        QCOMPARE(count("/api/TranslationBilling/RecordComplete"), completions + 1);
        // Exactly one "complete" row exists for the completion's token, so it was billed once.
        QCOMPARE(billed("complete", lastToken("/api/TranslationBilling/RecordComplete")), 1);
        QVERIFY(!controller->isRecording());
    }

    // The heartbeats reach the server about 5 s and 10 s after the start even though each answer
    // takes 7 s. Stopping at 12 s comes before a third, so the session sends exactly two
    // heartbeats and one completion.
    void twelveSecondsOnASlowBackend()
    {
        signedIn();
        auto controller = page(Mode::OneWay);
        script({});
        // Each heartbeat takes longer than the period: ticks do not wait for each other.
        m_fixture.fault({{"path", "/api/TranslationBilling/RecordToken"},
                         {"status", 200},
                         {"body", "{}"},
                         {"delayMs", 7000}});
        const int heartbeats = count("/api/TranslationBilling/RecordToken");
        const int completions = count("/api/TranslationBilling/RecordComplete");
        QElapsedTimer clock;
        startRecording(*controller);
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/TranslationBilling/RecordToken"), heartbeats + 1,
                                  6000);
        QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/TranslationBilling/RecordToken"), heartbeats + 2,
                                  6000);
        QVERIFY(clock.elapsed() >= 9500);
        // Waits out the rest of the 12 seconds measured from the start.
        QTest::qWait(12000 - clock.elapsed());
        await(controller->_stopRecording());
        // The delay is cleared so that later tests meet a normal billing endpoint.
        m_fixture.fault({{"path", "/api/TranslationBilling/RecordToken"}, {"clear", true}});
        QCOMPARE(count("/api/TranslationBilling/RecordToken"), heartbeats + 2);
        QCOMPARE(count("/api/TranslationBilling/RecordComplete"), completions + 1);
        // The completion carries the same token as the heartbeats, so both bill one session.
        QCOMPARE(lastToken("/api/TranslationBilling/RecordToken"),
                 lastToken("/api/TranslationBilling/RecordComplete"));
        QVERIFY(m_toasts.isEmpty());
    }

    // Both billing endpoints answer 503. 5.5 s is past the first heartbeat, yet recording goes on
    // and the user sees no toast.
    void billingFailuresAreNotTheUsersConcern()
    {
        signedIn();
        auto controller = page(Mode::OneWay);
        script({});
        for (const char *path :
             {"/api/TranslationBilling/RecordToken", "/api/TranslationBilling/RecordComplete"})
            m_fixture.fault({{"path", path}, {"status", 503}, {"body", "down"}});
        startRecording(*controller);
        QTest::qWait(5500);
        QVERIFY(controller->isRecording());
        await(controller->_stopRecording());
        for (const char *path :
             {"/api/TranslationBilling/RecordToken", "/api/TranslationBilling/RecordComplete"})
            m_fixture.fault({{"path", path}, {"clear", true}});
        QVERIFY(!controller->isRecording());
        QVERIFY(m_toasts.isEmpty());
    }

    void aSessionTheServerEndsStopsAndIsBilledOnce()
    {
        signedIn({{"tw_langA", "en"}, {"tw_langB", "es"}});
        auto controller = page(Mode::TwoWay);
        // After the first message the server closes the session, so the page stops by itself.
        script({say({finalToken("Hi", "en")}), QJsonObject{{"close", true}}});
        const int completions = count("/api/TranslationBilling/RecordComplete");
        startRecording(*controller);
        QTRY_VERIFY(!controller->isRecording());
        QCOMPARE(controller->finalA(), QStringLiteral("Hi")); // the texts stay
        QCOMPARE(m_toasts, QStringList({"The connection to the translation service was lost."}));
        QCOMPARE(m_recorder->running, false);
        // The page had already stopped, and the 200 ms wait gives a second completion time to
        // arrive. The count proves none is sent.
        await(controller->_stopRecording()); // already stopped: nothing more
        QTest::qWait(200);
        QCOMPARE(count("/api/TranslationBilling/RecordComplete"), completions + 1);
    }

    // Three different failures, each ending in a toast with the page neither recording nor busy,
    // then a start that works. Refused permission, a translate-key error and a recorder that
    // cannot start are covered.
    void failedStartsLeaveThePageReady()
    {
        signedIn();
        auto controller = page(Mode::OneWay);
        m_recorder->permission = false;
        await(controller->_startRecording());
        QCOMPARE(m_toasts.takeLast(), QStringLiteral("Microphone permission required"));
        m_recorder->permission = true;

        m_fixture.fault({{"path", "/api/auth/translate-key"}, {"status", 500}, {"body", "down"}});
        await(controller->_startRecording());
        m_fixture.fault({{"path", "/api/auth/translate-key"}, {"clear", true}});
        QCOMPARE(m_toasts.takeLast(),
                 QStringLiteral("Failed to start: Exception: Temp key failed: down"));
        QVERIFY(!controller->isRecording() && !controller->isBusy());

        const int heartbeats = count("/api/TranslationBilling/RecordToken");
        // Taken before the recorder failure, to show that the speech service never saw that
        // session.
        const int sessions = count("/transcribe-websocket");
        m_recorder->startError = QStringLiteral("No audio input device found");
        await(controller->_startRecording());
        QCOMPARE(m_toasts.takeLast(),
                 QStringLiteral("Failed to start: Exception: No audio input device found"));
        QVERIFY(!controller->isRecording() && !controller->isBusy());
        QTest::qWait(300);
        // The connection still opening was dropped: the service never saw the session.
        QCOMPARE(count("/transcribe-websocket"), sessions);

        m_recorder->startError.clear();
        // A final token with no language but the status "original" still lands on side A in
        // one-way mode.
        script({say({QJsonObject{
            {"text", "Works"}, {"is_final", true}, {"translation_status", "original"}}})});
        startRecording(*controller);
        QTRY_COMPARE(controller->finalA(), QStringLiteral("Works"));
        await(controller->_stopRecording());
        // None of the three failed starts sent a heartbeat, and the one that worked stopped before
        // the first was due.
        QCOMPARE(count("/api/TranslationBilling/RecordToken"), heartbeats);
    }

    // Destroying the page while recording ends the session without billing a completion. The 300
    // ms wait gives a stray request time to arrive.
    void leavingThePageSendsNoCompletion()
    {
        signedIn();
        auto controller = page(Mode::OneWay);
        script({});
        const int completions = count("/api/TranslationBilling/RecordComplete");
        startRecording(*controller);
        controller.reset();
        QTest::qWait(300);
        QCOMPARE(count("/api/TranslationBilling/RecordComplete"), completions);
    }

    void detectedLanguageTitlesAndFollowing()
    {
        signedIn();
        auto controller = page(Mode::OneWay);
        // This message waits for 3200 bytes, so the title can be checked before any language is
        // detected.
        script({say({QJsonObject{{"text", "Hallo"},
                                 {"is_final", true},
                                 {"language", "de"},
                                 {"translation_status", "original"}}},
                    3200)});
        startRecording(*controller);
        QCOMPARE(controller->sourceTitle(), QStringLiteral("🌐 Auto-detect"));
        QSignalSpy scrolls(controller.get(), &TranslationPageController::scrollToEnd);
        // 80 marks side B as scrolled away from its end, so B stops following new text while A
        // still does.
        controller->_handleScroll(TranslationPageController::SideB, 80); // the reader scrolled up
        QVERIFY(controller->autoScrollA() && !controller->autoScrollB());
        m_recorder->speak(QByteArray(3200, '\1'));
        QTRY_COMPARE(controller->detectionBanner(), QStringLiteral("🇩🇪 German detected"));
        QCOMPARE(controller->sourceTitle(), QStringLiteral("🇩🇪 German (detected)"));
        QTRY_VERIFY(!scrolls.isEmpty());
        // Each scrollToEnd names side A, because side B stopped following.
        for (const QList<QVariant> &scroll : scrolls)
            QCOMPARE(scroll.first().toInt(), int(TranslationPageController::SideA));
        controller->_clearText(); // the session announced its language once: it stays
        QCOMPARE(controller->detectionBanner(), QStringLiteral("🇩🇪 German detected"));
        await(controller->_stopRecording());
        // Only after the session has stopped does a clear forget the detected language.
        controller->_clearText();
        QCOMPARE(controller->sourceTitle(), QStringLiteral("🌐 Auto-detect"));
    }

    void theSessionIsSavedBilingual()
    {
        signedIn({{"tw_langA", "en"}, {"tw_langB", "es"}});
        auto controller = page(Mode::TwoWay);
        // In the second message Spanish comes first, but the saved transcript still lists English
        // before Spanish, and side A builds "Good morning" + " Thanks".
        script({say({finalToken("Good morning", "en"), finalToken("Buenos días", "es")}),
                say({finalToken("Gracias", "es"), finalToken(" Thanks", "en")}, 3200)});
        QVERIFY(!controller->canSave());
        startRecording(*controller);
        m_recorder->speak(QByteArray(3200, '\1'));
        QTRY_COMPARE(controller->finalA(), QStringLiteral("Good morning Thanks"));
        QVERIFY(!controller->canSave()); // not while recording
        await(controller->_stopRecording());
        QVERIFY(controller->canSave());
        await(controller->_saveToLibrary());
        QCOMPARE(m_toasts.last(), QStringLiteral("Saved to the library"));
        const QList<LocalTranscription> entries = await(m_context->localStore().loadAll());
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().token.startsWith("translation-"));
        // The name and the transcript's first line read "Translation English ↔ Spanish". No audio
        // file is saved, so wavPath is empty.
        QCOMPARE(entries.first().name, std::optional<QString>("Translation English ↔ Spanish"));
        QCOMPARE(entries.first().wavPath, QString());
        const QStringList lines = entries.first().transcript.split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Translation English ↔ Spanish"));
        // Within one message side A's words come first.
        QCOMPARE(lines.mid(2),
                 QStringList({"", "[English] Good morning", "", "[Spanish] Buenos días", "",
                              "[English] Thanks", "", "[Spanish] Gracias", ""}));
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTranslationPage)
#include "tst_translation_page.moc"
