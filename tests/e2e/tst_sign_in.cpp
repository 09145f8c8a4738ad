// The sign-in gate end to end: the web sign-in against the local server's provider, the browser
// played by the test, the return address delivered by a second vellora_desktop process exactly as
// the desktop would, then restore and logout.
#include "app_context.h"
#include "await.h"
#include "backend_client.h"
#include "desktop_process.h"
#include "home_page_controller.h"
#include "instance_relay.h"
#include "local_server_fixture.h"
#include "memory_settings_store.h"
#include "noting_browser.h"
#include "wait_until.h"
#include "web_auth.h"

#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

// Every slot shares one local server, one in-memory settings store, one URL-recording browser and
// one relay, so a token stored by one slot is still there for the next unless that slot first
// calls removeAll.
class TestSignIn : public QObject
{
    Q_OBJECT
private:
    LocalServerFixture m_fixture;
    // Every context from newContext gets this same store, which is how the second context in
    // signInRestoreAndLogout finds the first one's token without opening the browser.
    std::shared_ptr<MemorySettingsStore> m_settings = std::make_shared<MemorySettingsStore>();
    // Opened URLs are only recorded here, never shown; the test reads them back to find the
    // authorize address to approve and to check the logout address.
    std::shared_ptr<NotingBrowser> m_browser = std::make_shared<NotingBrowser>();
    // The name carries this process id so concurrent runs do not share a relay; deliver hands the
    // same name to the child process through VELLORA_INSTANCE_NAME.
    InstanceRelay m_relay{
        QStringLiteral("vellora-test-%1").arg(QCoreApplication::applicationPid())};

    // The dotenv file points the sign-in domain at the local server and sets the custom scheme;
    // passing an empty scheme writes an empty value, which missingSchemeIsASignInFailure relies
    // on.
    std::shared_ptr<AppContext> newContext(const QString &scheme = QStringLiteral("vellora"))
    {
        QTemporaryFile envFile;
        // The file has to survive close() and be flushed before DotEnv reads it by name, so
        // automatic removal is off and the file is deleted by hand once it has been loaded.
        envFile.setAutoRemove(false);
        envFile.open();
        envFile.write(
            QStringLiteral(
                "AUTH0_DOMAIN=%1\nAUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=%2\n")
                .arg(m_fixture.server().baseUrl(), scheme)
                .toUtf8());
        envFile.close();
        QString error;
        auto env = DotEnv::loadFile(envFile.fileName(), &error);
        QFile::remove(envFile.fileName());
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        PlatformParts parts;
        parts.urlOpener = m_browser;
        auto context = std::make_shared<AppContext>(*env, config, m_settings, parts);
        // Each context wires its own WebAuth to the relay, so a URL delivered while several
        // contexts are alive reaches all of them; Qt drops the connection when a context's WebAuth
        // is destroyed.
        connect(&m_relay, &InstanceRelay::urlReceived, &context->webAuth(),
                &WebAuth::handleCallback);
        return context;
    }

    // Plays the browser: the provider's page approves at once and redirects to the app's scheme.
    QUrl approve(const QUrl &authorize,
                 const QString &extra = QStringLiteral(
                     "&auto_approve=1&name=Grace%20Hopper&email=grace%40example.com"))
    {
        // The provider is asked through its own authorize path and fully encoded query plus extra
        // parameters; the default extra approves at once with a fixed name and email, while
        // "&deny=1" gives a refusal.
        const QString path = authorize.path() + "?" + authorize.query(QUrl::FullyEncoded) + extra;
        const auto answer = m_fixture.send("GET", path);
        // The answer is a redirect, and its Location header is the app-scheme return address
        // carrying the code and state.
        return QUrl(QString::fromUtf8(answer.header("location")));
    }

    // Delivers a return address the way the desktop does: a second vellora_desktop started with it.
    void deliver(const QUrl &callback)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELLORA_INSTANCE_NAME", m_relay.name());
        // The child process gets the callback as its only argument and finds this process's relay
        // through the instance name; it has 20000 ms to hand the URL over and exit 0.
        QCOMPARE(runDesktop({callback.toString(QUrl::FullyEncoded)}, env, 20000).exitCode, 0);
    }

    QUrl lastAuthorizeUrl() const
    {
        // Returns an empty URL when nothing has been opened yet, so callers can test path() before
        // the browser has been used.
        return m_browser->opened.isEmpty() ? QUrl() : m_browser->opened.last();
    }

private slots:
    // The relay must be listening before any slot runs deliver, or the second process finds no
    // running instance.
    void initTestCase() { QVERIFY(m_relay.listen()); }

    void signInRestoreAndLogout()
    {
        // Clears whatever an earlier slot stored, so no restored token makes home signed in before
        // signIn runs.
        await(m_settings->removeAll());
        auto context = newContext();
        HomePageController home(context);
        // The controller starts out loading while it restores the session; the test waits for that
        // to finish first.
        QTRY_VERIFY(!home.loading());
        QVERIFY(!home.signedIn());

        home.signIn();
        // signIn sets loading straight away, but the browser may be opened later, which is why the
        // size check at 173 retries.
        QVERIFY(home.loading());
        QTRY_COMPARE(m_browser->opened.size(), 1);
        const QUrl authorize = lastAuthorizeUrl();
        QCOMPARE(authorize.path(), QStringLiteral("/authorize"));
        // S256 shows that the authorize request carries a PKCE code challenge derived by SHA-256.
        QCOMPARE(QUrlQuery(authorize).queryItemValue("code_challenge_method"),
                 QStringLiteral("S256"));
        deliver(approve(authorize));
        QTRY_VERIFY(home.signedIn());
        QVERIFY(!home.loading());
        QCOMPARE(home.user()->name, std::optional<QString>("Grace Hopper"));
        QCOMPARE(home.user()->email, std::optional<QString>("grace@example.com"));
        QVERIFY(await(m_settings->read("access_token")).has_value());
        QCOMPARE(await(m_settings->read("user_name")), std::optional<QString>("Grace Hopper"));

        // The backend client carries the user's token now.
        const auto data = await(context->backend().postJson(
            "/api/users/userdata", OrderedJsonObject{{"subid", home.user()->sub}}));
        // A 200 here shows the backend accepted the access token that the sign-in stored.
        QCOMPARE(data.status, 200);

        // A restart restores the sign-in without the browser.
        const int opened = m_browser->opened.size();
        const auto restartedContext = newContext();
        HomePageController restarted(restartedContext);
        QTRY_VERIFY(restarted.signedIn());
        QCOMPARE(m_browser->opened.size(), opened);
        QCOMPARE(restarted.user()->name, std::optional<QString>("Grace Hopper"));
        // The restored user has no claims, only the stored fields such as name, unlike the user
        // built from a fresh sign-in.
        QVERIFY(restarted.user()->claims.isEmpty());

        // Signing out opens the provider's logout page through the same browser, which 203 checks,
        // and removes all four stored user keys.
        await(restartedContext->session().signOut());
        QVERIFY(!restarted.signedIn());
        QVERIFY(!restarted.loading());
        QCOMPARE(lastAuthorizeUrl().path(), QStringLiteral("/v2/logout"));
        for (const char *key : {"access_token", "user_sub", "user_name", "user_email"})
            QVERIFY2(!await(m_settings->read(key)).has_value(), key);
    }

    void refusedSignInShowsTheErrorUntilTheNextAttempt()
    {
        await(m_settings->removeAll());
        HomePageController home(newContext());
        QTRY_VERIFY(!home.loading());
        home.signIn();
        QTRY_VERIFY(!m_browser->opened.isEmpty() && lastAuthorizeUrl().path() == "/authorize");
        // With deny=1 the provider's redirect carries a refusal rather than a code, and home shows
        // the cancelled message.
        deliver(approve(lastAuthorizeUrl(), QStringLiteral("&deny=1")));
        QTRY_VERIFY(!home.loading());
        QVERIFY(!home.signedIn());
        QCOMPARE(home.error(), QStringLiteral("Exception: The user cancelled the sign-in"));

        const int opened = m_browser->opened.size();
        home.signIn();
        // The previous error is cleared synchronously by signIn, before the browser is opened
        // again.
        QCOMPARE(home.error(), QString()); // cleared as soon as the attempt starts
        QTRY_COMPARE(m_browser->opened.size(), opened + 1);
        // Cancelling while the browser is open ends loading with a message that differs from the
        // provider's refusal.
        home.cancelSignIn();
        QTRY_VERIFY(!home.loading());
        QCOMPARE(home.error(), QStringLiteral("Exception: Sign-in was cancelled"));
    }

    void forgedReturnSignsNobodyIn()
    {
        await(m_settings->removeAll());
        HomePageController home(newContext());
        QTRY_VERIFY(!home.loading());
        home.signIn();
        QTRY_VERIFY(!m_browser->opened.isEmpty() && lastAuthorizeUrl().path() == "/authorize");
        // A real code, but under another state: not this sign-in's answer.
        QUrl forged = approve(lastAuthorizeUrl());
        QUrlQuery query(forged);
        query.removeAllQueryItems("state");
        query.addQueryItem("state", "forged");
        forged.setQuery(query);
        deliver(forged);
        // A rejected return changes nothing that can be observed, so a fixed wait stands in for a
        // condition; the attempt stays open and loading until it is cancelled.
        QTest::qWait(500);
        QVERIFY(!home.signedIn());
        QVERIFY(home.loading());
        home.cancelSignIn();
        QTRY_VERIFY(!home.loading());
        QVERIFY(!home.signedIn());
        // No token was stored, so the forged state never produced a sign-in.
        QVERIFY(!await(m_settings->read("access_token")).has_value());
    }

    void missingSchemeIsASignInFailure()
    {
        // An empty scheme reaches the dotenv file as an empty value; _login is awaited directly,
        // so the error is already set when it returns.
        HomePageController home(newContext(QString()));
        QTRY_VERIFY(!home.loading());
        await(home._login());
        QVERIFY(!home.signedIn());
        QVERIFY(home.error().startsWith("Exception: Sign-in is not configured"));
    }

    void tokenWithoutUserIsSignedOut()
    {
        await(m_settings->removeAll());
        // The store holds a token but no user_sub or name, and restore treats that as signed out.
        await(m_settings->write("access_token", "orphan"));
        HomePageController home(newContext());
        QTRY_VERIFY(!home.loading());
        QVERIFY(!home.signedIn());
    }

    void secondInstanceWithoutARunningAppFails()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELLORA_INSTANCE_NAME", "vellora-test-nobody-listens");
        // Nothing listens under this name, so the second instance cannot hand its URL on and exits
        // with 1, reporting "not running" on stderr.
        const DesktopRun second = runDesktop({"vellora://callback?code=x&state=y"}, env, 20000);
        QCOMPARE(second.exitCode, 1);
        QVERIFY(second.err.contains("not running"));
    }
};

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_sign_in.moc"
