/*
 * Runs sign-in and sign-out from a terminal. It builds the same Preferences, BackendClient,
 * WebAuth and Session the app uses, over the platform's SettingsStore, so the stored sign-in is
 * shared with the app. Both commands load the start-up configuration first and return 2 if it is
 * refused. Sign-in also takes the instance relay, so the browser's return address (delivered by a
 * new launch of this executable) reaches this process's WebAuth. It then registers the URL scheme
 * and runs its coroutine through runTerminalCommand. TerminalBrowser prints the address, then
 * tries each $BROWSER entry and finally xdg-open.
 */
#include "sign_in_command.h"

#include "app_config.h"
#include "backend_client.h"
#include "engine.h"
#include "instance_relay.h"
#include "keychain_settings_store.h"
#include "preferences.h"
#include "session.h"
#include "terminal_command.h"
#include "url_opener.h"
#include "url_scheme.h"
#include "web_auth.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace {

// The browser of a terminal user: each command of $BROWSER in turn (a list separated by ":";
// "%s" stands for the address, else it goes last), else the desktop's default. The address is
// printed too, for a browser that does not come up.
class TerminalBrowser : public UrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        // The address is fully encoded, so it passes as one argument with its query intact.
        const QString address = url.toString(QUrl::FullyEncoded);
        std::fprintf(stderr, "vellora: opening %s\n", qPrintable(address));
        const QStringList browsers =
            qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // The first command that starts is used. startDetached only reports that the process
        // started, not that the page opened.
        for (const QString &browser : browsers)
            if (launch(QProcess::splitCommand(browser), address))
                return true;
        // xdg-open is tried only when no $BROWSER entry started.
        return launch({QStringLiteral("xdg-open")}, address);
    }

private:
    static bool launch(QStringList command, const QString &address)
    {
        if (command.isEmpty())
            return false;
        bool placed = false;
        // Every "%s" in every argument is replaced with the address. "firefox --new-tab %s" runs
        // firefox with [--new-tab, address]. "lynx" runs lynx with [address].
        for (QString &part : command)
            if (part.contains(QLatin1String("%s"))) {
                part.replace(QLatin1String("%s"), address);
                placed = true;
            }
        if (!placed)
            command << address;
        const QString program = command.takeFirst();
        return QProcess::startDetached(program, command);
    }
};

// The app's sign-in without its window: the same session, stored in the same place.
struct Account
{
    // Members are built in the order they are declared. Session takes the three members declared
    // before it, so moving it above them would hand it unbuilt objects.
    Account(const DotEnv &env, const AppConfig &config, SettingsStore &settings)
        : preferences(settings), backend(config.backendUrl),
          webAuth(env.value(QStringLiteral("AUTH0_DOMAIN")),
                  env.value(QStringLiteral("AUTH0_CLIENT_ID")),
                  std::make_shared<TerminalBrowser>()),
          session(preferences, backend, webAuth, env.value(QStringLiteral("AUTH0_CUSTOM_SCHEME")))
    {
    }

    Preferences preferences;
    BackendClient backend;
    WebAuth webAuth;
    Session session;
};

QString who(const SignedInUser &user)
{
    return user.email ? QStringLiteral("%1 <%2>").arg(user.displayName(), *user.email)
                      : user.displayName();
}

QCoro::Task<int> signIn(Account &account, std::shared_ptr<SettingsStore> settings)
{
    Session &session = account.session;
    // The stored session is restored first, so an existing sign-in is reported without opening a
    // browser.
    co_await session.restore();
    if (session.isSignedIn()) {
        std::printf("Signed in as %s (already; --sign-out first to change)\n",
                    qPrintable(who(*session.user())));
        co_return 0;
    }
    co_await session.signIn();
    if (!session.isSignedIn()) {
        std::fprintf(stderr, "vellora: the sign-in did not complete: %s\n",
                     qPrintable(session.error()));
        co_return 1;
    }
    std::printf("Signed in as %s\n", qPrintable(who(*session.user())));
    // This check runs only after a successful sign-in. A store that fell back keeps the session
    // for this process only, so the command exits 1 even though it is signed in now.
    const auto keychain = std::dynamic_pointer_cast<KeychainSettingsStore>(settings);
    if (keychain && keychain->usesFallback()) {
        std::fprintf(stderr, "vellora: no keyring (Secret Service) answered, so the sign-in is "
                             "not kept after this command. Start one and sign in again.\n");
        co_return 1;
    }
    co_return 0;
}

QCoro::Task<int> signOut(Account &account)
{
    Session &session = account.session;
    // The stored session is restored so that signOut acts on it. Without that, every run would
    // print "Not signed in".
    co_await session.restore();
    if (!session.isSignedIn()) {
        std::printf("Not signed in\n");
        co_return 0;
    }
    co_await session.signOut();
    std::printf("Signed out\n");
    co_return 0;
}

// The configuration the app would start with, or nothing (the reason printed).
std::optional<DotEnv> loadConfiguration(AppConfig *config)
{
    QString error;
    std::optional<DotEnv> env = loadStartUpConfiguration(config, &error);
    // The reason is printed here, and callers only turn the failure into exit code 2.
    if (!env)
        std::fprintf(stderr, "vellora: %s\n", qPrintable(error));
    return env;
}

} // namespace

int runSignInCommand(embedding::Engine &engine)
{
    AppConfig config;
    const std::optional<DotEnv> env = loadConfiguration(&config);
    if (!env)
        return 2;
    // The browser's return comes through a launch of this executable, which hands it to whoever
    // listens as the app's instance: this command, while it waits.
    InstanceRelay relay;
    // If the relay cannot listen, the command stops with 1 before any account is built or any
    // browser is opened.
    if (!relay.listen()) {
        std::fprintf(stderr, "vellora: Vellora is running; sign in from its window.\n");
        return 1;
    }
    const auto settings = engine.platformServices().get<SettingsStore>();
    Account account(*env, config, *settings);
    // This is connected before the sign-in starts, so a return address arriving during the wait is
    // handled.
    QObject::connect(&relay, &InstanceRelay::urlReceived, &account.webAuth,
                     &WebAuth::handleCallback);
    registerUrlScheme(env->value(QStringLiteral("AUTH0_CUSTOM_SCHEME")),
                      QCoreApplication::applicationFilePath());
    // The lambda captures account and settings by reference. runTerminalCommand returns only after
    // the event loop ends, so they are still in scope while the command runs.
    return runTerminalCommand([&] { return signIn(account, settings); });
}

int runSignOutCommand(embedding::Engine &engine)
{
    AppConfig config;
    const std::optional<DotEnv> env = loadConfiguration(&config);
    if (!env)
        return 2;
    Account account(*env, config, *engine.platformServices().get<SettingsStore>());
    return runTerminalCommand([&] { return signOut(account); });
}
