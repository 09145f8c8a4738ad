// The account side of the dashboard without rendering, against the local server: Settings (theme,
// switches, reset, the deletion request), the vocabulary, the profile and its subscription card.
#include "app_context.h"
#include "await.h"
#include "context_menu_controller.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "noting_browser.h"
#include "preferences.h"
#include "profile_controller.h"
#include "recording_manager.h"
#include "session.h"
#include "settings_page_controller.h"
#include "speech_fixture.h"
#include "subscription_info_card_controller.h"
#include "theme_mode.h"
#include "transcribe_page_controller.h"

#include <QSignalSpy>
#include <QTest>

// Every slot after initTestCase reuses one server-side user; init gives each slot a fresh store,
// browser and message lists and resets the global theme, and cleanup drops the context so that
// nothing carries over.
class TestAccountPages : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    // Created once in initTestCase and replaced in profileTextsAndDeletion, since deleting revokes
    // the old user's sign-in.
    LocalServerFixture::User m_user;
    std::shared_ptr<MemorySettingsStore> m_settings;
    std::shared_ptr<NotingBrowser> m_browser;
    std::shared_ptr<AppContext> m_context;
    // Shown toast and snack texts in order, recorded through the connections made in signedIn.
    QStringList m_toasts;
    QStringList m_snacks;

    // The App signed in as the test's user, its preferences read; `backend` replaces the local
    // server's address (an address where nothing answers, say).
    AppContext &signedIn(const QString &sub = {}, const QUrl &backend = {})
    {
        AppConfig config;
        // An empty backend means the local server; the "no connection" deletion row passes the
        // unreachable address instead.
        config.backendUrl = backend.isEmpty() ? QUrl(m_fixture.server().baseUrl()) : backend;
        config.speechUrl = QUrl(m_fixture.speechUrl());
        config.websiteUrl = QUrl("https://vellora.example");
        // The token, sub and name are written before the context exists, so restore at 598 finds a
        // signed-in user; no email is written, which is why the pages show their placeholders.
        await(m_settings->write("access_token", m_user.token));
        // Null and empty differ here: a default-constructed sub falls back to the test user's sub,
        // while an explicit empty string is stored as empty, which deletionNeedsAUser relies on.
        await(m_settings->write("user_sub", sub.isNull() ? m_user.sub : sub));
        await(m_settings->write("user_name", "Ada Lovelace"));
        PlatformParts parts;
        parts.urlOpener = m_browser;
        m_context = std::make_shared<AppContext>(DotEnv(), config, m_settings, parts);
        m_context->setRecorderFactory([] { return std::make_unique<ManualRecorder>(); });
        Notifier &notifier = m_context->notifier();
        // A text is recorded only when the change leaves a message shown, so hiding one adds
        // nothing.
        connect(&notifier, &Notifier::toastChanged, this, [this, &notifier] {
            if (notifier.isToastShown())
                m_toasts << notifier.toastMessage();
        });
        connect(&notifier, &Notifier::snackChanged, this, [this, &notifier] {
            if (notifier.isSnackShown())
                m_snacks << notifier.snackMessage();
        });
        notifier.setRootAttached(true);
        // The session is restored before preferences are loaded, so the controllers built
        // afterwards see both the user and the stored switches.
        await(m_context->session().restore());
        await(m_context->preferences().load());
        return *m_context;
    }

    // Makes the server answer this path with the given status and body, after delayMs, until
    // answerNormally clears it; each slot clears what it set so later slots get normal answers.
    void answer(const QString &path, int status, const QString &body, int delayMs = 0)
    {
        m_fixture.fault({{"path", path}, {"status", status}, {"body", body}, {"delayMs", delayMs}});
    }
    void answerNormally(const QString &path) { m_fixture.fault({{"path", path}, {"clear", true}}); }

    // Nothing is expected to answer on this port, so requests to it fail with a network error
    // rather than an HTTP status.
    static QString unreachable() { return QStringLiteral("http://127.0.0.1:9"); }

private slots:
    void initTestCase() { m_user = m_fixture.createUser(); }
    void init()
    {
        m_settings = std::make_shared<MemorySettingsStore>();
        m_browser = std::make_shared<NotingBrowser>();
        m_toasts.clear();
        m_snacks.clear();
        // ThemeMode is a process-wide singleton that outlives each context, so it is reset before
        // every slot.
        ThemeMode::instance()->setMode(ThemeMode::System);
    }
    void cleanup() { m_context.reset(); }

    void themeAndSwitchesApplyAndStore()
    {
        signedIn();
        SettingsPageController settings(m_context);
        // The theme change reaches the singleton at once; saving it to the store happens later,
        // hence the retrying check at 638.
        settings._setThemeMode(ThemeMode::Dark);
        QVERIFY(ThemeMode::instance()->isDark());
        QCOMPARE(settings.selectedThemeMode(), ThemeMode::Dark);

        settings.setSpeakerMarkers(true);
        settings.setLanguageMarkers(true);
        settings.setAutoSave(false);
        const Preferences &preferences = m_context->preferences();
        QVERIFY(!preferences.autoSaveTranscript());
        // A page built after the switches changed reads them from the shared preferences.
        TranscribePageController transcribe(m_context); // the dashboard's page sees them
        QVERIFY(transcribe.speakerMarkers() && transcribe.languageMarkers());
        QTRY_COMPARE(await(m_settings->read("theme_mode")), std::optional<QString>("dark"));
        QTRY_COMPARE(await(m_settings->read("auto_save_transcript")),
                     std::optional<QString>("false"));
        QCOMPARE(await(m_settings->read("show_speaker_markers")), std::optional<QString>("true"));

        QCOMPARE(settings.nameText(), QStringLiteral("Ada Lovelace"));
        // "Not set" appears because signedIn stores no email.
        QCOMPARE(settings.emailText(), QStringLiteral("Not set"));
        settings.openPrivacyPolicy();
        settings.openTermsOfService();
        // Both links are built from websiteUrl and opened in call order.
        QCOMPARE(m_browser->opened, (QList<QUrl>{QUrl("https://vellora.example/Privacy"),
                                                 QUrl("https://vellora.example/Terms")}));
    }

    // Every key goes; a restart then finds the defaults and no sign-in.
    void resetForgetsEverything()
    {
        signedIn();
        for (const char *key : {"theme_mode", "user_context", "selected_language_codes",
                                "translation_font_size", "display_font_size"})
            await(m_settings->write(key, "kept"));
        SettingsPageController settings(m_context);
        settings._setThemeMode(ThemeMode::Dark);
        settings.setSpeakerMarkers(true);
        // After the reset only three keys remain, each holding its default; the token, the sub and
        // the seeded keys are all gone.
        await(settings._resetAppSettings());

        QCOMPARE(m_snacks, QStringList{"Settings have been reset to defaults"});
        QCOMPARE(ThemeMode::instance()->mode(), ThemeMode::System);
        QCOMPARE(settings.selectedThemeMode(), ThemeMode::System);
        QVERIFY(!settings.showSpeakerMarkers() && settings.autoSaveTranscriptions());
        QTRY_COMPARE(m_settings->values(),
                     (QHash<QString, QString>{{"show_speaker_markers", "false"},
                                              {"show_language_markers", "false"},
                                              {"auto_save_transcript", "true"}}));

        m_context.reset();
        // A restart with the default config and no platform parts finds no sign-in and an empty
        // theme, which shows that the reset removed the keys rather than rewriting them.
        AppContext restarted(DotEnv(), AppConfig{}, m_settings);
        await(restarted.session().restore());
        await(restarted.preferences().load());
        QCOMPARE(restarted.session().state(), Session::SignedOut);
        QCOMPARE(restarted.preferences().themeMode(), QString());
        QVERIFY(restarted.preferences().selectedLanguageCodes().isEmpty());
    }

    void accountDeletion_data()
    {
        QTest::addColumn<int>("status"); // 0: the backend cannot be reached
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Texts are compared as prefixes, so anything after them, such as a network error's
        // detail, is not pinned.
        QTest::newRow("204 is success")
            << 204 << "Request Received"
            << "Your account deletion request has been submitted.\n\nWe will process it and you "
               "will receive an email within 1–3 business days.";
        // 300 and 199 lie on either side of the 204 that succeeds, and both count as failures.
        QTest::newRow("300 fails") << 300 << "Request Failed"
                                   << "The server returned an error: 300\nMessage: later";
        QTest::newRow("199 fails") << 199 << "Request Failed"
                                   << "The server returned an error: 199\nMessage: ";
        QTest::newRow("no connection") << 0 << "Network Error"
                                       << "Failed to send request: ";
    }
    void accountDeletion()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // An empty brace argument gives a null QString, so the test user's own sub is stored.
        signedIn({}, status == 0 ? QUrl(unreachable()) : QUrl());
        answer("/api/users/accdell", status, "later");
        SettingsPageController settings(m_context);
        QSignalSpy answered(&settings, &SettingsPageController::deletionAnswered);
        await(settings._requestAccountDeletion());
        // The override is removed once the request has finished, so later slots reach the normal
        // endpoint.
        answerNormally("/api/users/accdell");
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered[0][0].toString(), title);
        QVERIFY2(answered[0][1].toString().startsWith(text), qPrintable(answered[0][1].toString()));
        QCOMPARE(m_context->session().state(), Session::SignedIn); // nothing else changes
    }

    void deletionNeedsAUser()
    {
        // An empty but non-null sub is stored as it is; the controller stops before sending
        // anything and reports the missing ID only as a snack.
        signedIn(QStringLiteral(""));
        const qsizetype before = m_fixture.requests("/api/users/accdell").size();
        SettingsPageController settings(m_context);
        QSignalSpy answered(&settings, &SettingsPageController::deletionAnswered);
        await(settings._requestAccountDeletion());
        QCOMPARE(m_snacks, QStringList{"Cannot delete account: Missing user ID"});
        QCOMPARE(answered.size(), 0);
        QCOMPARE(m_fixture.requests("/api/users/accdell").size(), before);
    }

    void profileTextsAndDeletion()
    {
        // Initials come from the first letters of the first two words after trimming, so "Ada King
        // Lovelace" gives "AK"; one word gives one letter and a blank name gives "V".
        QCOMPARE(ProfileController::_getInitials("  Ada  King Lovelace "), QStringLiteral("AK"));
        QCOMPARE(ProfileController::_getInitials("ada"), QStringLiteral("A"));
        QCOMPARE(ProfileController::_getInitials("   "), QStringLiteral("V"));
        signedIn();
        ProfileController profile(m_context);
        QCOMPARE(profile.displayName(), QStringLiteral("Ada Lovelace"));
        // The profile's placeholder for a missing email differs from the Settings page's "Not
        // set", and so does the capitalisation of its title at 738.
        QCOMPARE(profile.emailText(), QStringLiteral("Unknown email"));
        QCOMPARE(profile.userIdText(), m_user.sub);
        QSignalSpy answered(&profile, &ProfileController::deletionAnswered);
        await(profile.requestAccountDeletion());
        QCOMPARE(answered[0][0].toString(), QStringLiteral("Request received"));
        // The request body must be exactly this JSON, with the user's sub under userId.
        QCOMPARE(
            m_fixture.requests("/api/users/accdell").last().toObject().value("body").toString(),
            QString(R"({"userId":"%1"})").arg(m_user.sub));
        // The deleted account's sign-in is revoked: the tests after this one sign in anew.
        m_user = m_fixture.createUser();
    }

    void vocabularyLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");  // in the field afterwards
        QTest::addColumn<QString>("snack"); // "" for none
        // A loaded text is kept as it is, with its empty item and spaces.
        QTest::newRow("text") << 200 << R"({"response":"Ada, , Babbage"})"
                              << "Ada, , Babbage"
                              << "";
        // A null or missing response empties the field and, because no snack is shown, the empty
        // text is also stored over "before".
        QTest::newRow("null response") << 200 << R"({"response":null})"
                                       << ""
                                       << "";
        QTest::newRow("no response") << 200 << R"({})"
                                     << ""
                                     << "";
        // For a load, 201 counts as a failure; the snack shows the status and the raw body.
        QTest::newRow("201 is a failure") << 201 << R"({"response":"x"})"
                                          << ""
                                          << R"(Load failed: 201 {"response":"x"})";
        QTest::newRow("not JSON") << 200 << "<html>"
                                  << ""
                                  << "Load failed: ";
    }
    void vocabularyLoad()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, text);
        QFETCH(QString, snack);
        signedIn();
        // The seeded value shows whether a failed load leaves the stored vocabulary alone.
        await(m_settings->write("user_context", "before"));
        answer("/api/gpt/GetContext", status, body);
        // Construction starts a load at once, which the QTRY waits for.
        ContextMenuController vocabulary(m_context);
        QTRY_VERIFY(!vocabulary.isLoading());
        answerNormally("/api/gpt/GetContext");
        QCOMPARE(vocabulary.text(), text);
        if (snack.isEmpty()) {
            QVERIFY(m_snacks.isEmpty());
            QCOMPARE(await(m_settings->read("user_context")), std::optional(text));
        } else {
            QVERIFY2(m_snacks.value(0).startsWith(snack), qPrintable(m_snacks.value(0)));
            QCOMPARE(await(m_settings->read("user_context")), std::optional<QString>("before"));
        }
    }

    // Saved terms reach the recogniser at the next start; a reload waits for a save.
    void vocabularySaveReachesTheRecogniser()
    {
        signedIn();
        const qsizetype loadsBefore = m_fixture.requests("/api/gpt/GetContext").size();
        ContextMenuController vocabulary(m_context);
        QTRY_VERIFY(!vocabulary.isLoading());
        // The text is stored as typed, but the terms sent to the recogniser are trimmed with
        // empties dropped: "Ada Lovelace,, Babbage ," becomes ["Ada Lovelace", "Babbage"] at 819.
        vocabulary.setText("Ada Lovelace,, Babbage ,");
        // The 300 ms delay keeps the save in flight for the checks at 800 and 801; here 201 counts
        // as success and the toast says "Saved!".
        answer("/api/gpt/SaveContext", 201, "{}", 300);
        auto saving = vocabulary._saveContextToBackend();
        QVERIFY(vocabulary.isSaving() && !vocabulary.canReload() && !vocabulary.canSave());
        await(vocabulary._loadContextFromBackend()); // refused while saving
        await(std::move(saving));
        answerNormally("/api/gpt/SaveContext");
        QCOMPARE(m_toasts, QStringList{"Saved!"});
        // The +1 is the constructor's load alone: the load asked for during the save sent nothing.
        QCOMPARE(m_fixture.requests("/api/gpt/GetContext").size(), loadsBefore + 1);
        QCOMPARE(await(m_settings->read("user_context")),
                 std::optional<QString>("Ada Lovelace,, Babbage ,"));

        await(m_context->recordings().start());
        // Starting a recording opens the transcription socket; the server records its first
        // message, the config, as the request body.
        QTRY_COMPARE(m_fixture.requests("/transcribe-websocket").size(), 1);
        const QJsonObject config =
            QJsonDocument::fromJson(m_fixture.requests("/transcribe-websocket")
                                        .last()
                                        .toObject()
                                        .value("body")
                                        .toString()
                                        .toUtf8())
                .object();
        QCOMPARE(config.value("context").toObject().value("terms").toArray(),
                 (QJsonArray{"Ada Lovelace", "Babbage"}));
        await(m_context->recordings().stop());
    }

    void vocabularySaveFailureAndLeaving()
    {
        signedIn();
        // Held in a unique_ptr so the page can be destroyed while a load is still running.
        auto vocabulary = std::make_unique<ContextMenuController>(m_context);
        QTRY_VERIFY(!vocabulary->isLoading());
        answer("/api/gpt/SaveContext", 500, "down");
        vocabulary->setText("Ada");
        await(vocabulary->_saveContextToBackend());
        QCOMPARE(m_snacks, QStringList{"Save failed: 500 down"});

        // The page goes while its load is on the way: nothing is said, nothing breaks.
        answer("/api/gpt/GetContext", 500, "slow", 300);
        // The 300 ms delay keeps the load pending while the controller is destroyed; the snack
        // count staying at 1 shows that the late answer reported nothing.
        auto loading = vocabulary->_loadContextFromBackend();
        vocabulary.reset();
        await(std::move(loading));
        answerNormally("/api/gpt/GetContext");
        answerNormally("/api/gpt/SaveContext");
        QCOMPARE(m_snacks.size(), 1);
    }

    void subscriptionCard_data()
    {
        QTest::addColumn<QString>("subData");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("usage");
        // 5400 / 6000 = 0.9, and 5400 s and 6000 s show as 90.0 and 100.0 minutes.
        QTest::newRow("90 %")
            << R"({"planName":"Pro","currentMonthUsageSeconds":5400,"maxAllowedSeconds":6000})"
            << true << 0.9 << "Used: 90.0 min / 100.0 min";
        // 7000 / 6000 = 1.1667 is capped at 1.0 for the gauge, while the text keeps the real 116.7
        // min.
        QTest::newRow("over the maximum")
            << R"({"planName":"Pro","currentMonthUsageSeconds":7000,"maxAllowedSeconds":6000})"
            << true << 1.0 << "Used: 116.7 min / 100.0 min";
        // A zero maximum gives a full gauge rather than a division by zero.
        QTest::newRow("maximum 0")
            << R"({"planName":"Free","currentMonthUsageSeconds":0,"maxAllowedSeconds":0})" << true
            << 1.0 << "Used: 0.0 min / 0.0 min";
        // 6000.0 is not taken as an integer maximum, so the card never leaves loading and shows
        // zeros.
        QTest::newRow("6000.0 is no integer")
            << R"({"planName":"Pro","currentMonthUsageSeconds":0,"maxAllowedSeconds":6000.0})"
            << false << 0.0 << "Used: 0.0 min / 0.0 min";
    }
    void subscriptionCard()
    {
        QFETCH(QString, subData);
        QFETCH(bool, loaded);
        QFETCH(double, fraction);
        QFETCH(QString, usage);
        signedIn();
        answer("/api/users/userdata", 200, R"({"subData":)" + subData + "}");
        SubscriptionInfoCardController card(m_context, m_user.sub);
        QSignalSpy changed(&card, &SubscriptionInfoCardController::dataChanged);
        // The card loads on construction; a fixed wait is used because a card that never loads
        // gives no change to wait for.
        QTest::qWait(300);
        answerNormally("/api/users/userdata");
        QCOMPARE(!card.isLoading(), loaded);
        QCOMPARE(card.usedFraction(), fraction);
        QCOMPARE(card.usageText(), usage);
    }

    void subscriptionGaugeAndBilling()
    {
        // Below 0.5 the gauge is green, from 0.5 orange and at 0.8 red.
        QCOMPARE(SubscriptionInfoCardController::gaugeColor(0.49), QColor(0x4CAF50));
        QCOMPARE(SubscriptionInfoCardController::gaugeColor(0.5), QColor(0xFF9800));
        QCOMPARE(SubscriptionInfoCardController::gaugeColor(0.8), QColor(0xF44336));
        signedIn();
        SubscriptionInfoCardController card(m_context, m_user.sub);
        // The token comes from the response's "error" field and is percent-encoded into the
        // subscribe address, so "a b&c/d" becomes "a%20b%26c%2Fd".
        answer("/api/auth/billing-open-token", 200, R"({"error":"a b&c/d"})");
        await(card.manage());
        QCOMPARE(m_browser->opened.size(), 1);
        QCOMPARE(m_browser->opened[0].toString(QUrl::FullyEncoded),
                 m_fixture.server().baseUrl() + "/subscribe?token=a%20b%26c%2Fd");
        // A null token opens nothing, so the count stays at 1.
        answer("/api/auth/billing-open-token", 200, R"({"error":null})");
        await(card.manage());
        answerNormally("/api/auth/billing-open-token");
        QCOMPARE(m_browser->opened.size(), 1);
    }

    // A card without a user sends nothing and says it has nothing to show.
    void subscriptionWithoutAUser()
    {
        signedIn();
        const qsizetype asked = m_fixture.requests("/api/users/userdata").size() +
                                m_fixture.requests("/api/auth/billing-open-token").size();
        // A sub made only of spaces counts as no user, so neither the user data nor the billing
        // token is requested.
        SubscriptionInfoCardController card(m_context, QStringLiteral("  "));
        await(card.manage());
        QVERIFY(card.isUnavailable() && !card.isLoading());
        QCOMPARE(m_fixture.requests("/api/users/userdata").size() +
                     m_fixture.requests("/api/auth/billing-open-token").size(),
                 asked);
    }
};

// No window is needed, since every page is driven through its controller.
QTEST_GUILESS_MAIN(TestAccountPages)
#include "tst_account_pages.moc"
