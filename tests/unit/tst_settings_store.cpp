// The settings store against a real Secret Service (when the test runs inside a D-Bus session
// with an unlocked keyring) and its fallback without one. A run that finds no keychain is played
// by this program again, started without a D-Bus session.
#include "await.h"
#include "keychain_settings_store.h"
#include "preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The four sign-in keys; every sign-out check requires each of them to be gone afterwards.
const QStringList kSignInKeys{"access_token", "user_sub", "user_name", "user_email"};

// A fixed sign-in used both by this process and by the child run, so either side can check what
// the other wrote.
StoredSignIn adaSignIn()
{
    return {"secret-token-789", "auth0|ada", "Ada Lovelace", "ada@example.com"};
}

// What a run of the app without a keychain does: "sign-in" or "sign-out", as Preferences does it.
int actWithoutKeychain(const QString &action, const QString &service, const QString &fallbackFile)
{
    // Runs in the child started by runWithoutKeychain, whose D-Bus address points nowhere, so the
    // store is expected to fall back to the file.
    KeychainSettingsStore store(service, fallbackFile);
    Preferences preferences(store);
    if (action == "sign-in")
        await(preferences.writeSignIn(adaSignIn()));
    else
        await(preferences.clearSignIn());
    // Exits with 0 only when the store really used its fallback. Exit code 2 means a keychain was
    // reached after all, and runWithoutKeychain fails on any non-zero code.
    return store.usesFallback() ? 0 : 2;
}

// Calls a method of the Secret Service in the test's D-Bus session; its reply, or a null string.
QString callSecretService(const QString &method, const QStringList &args)
{
    // Calls the Secret Service on the session bus through the gdbus command-line tool.
    QProcess gdbus;
    gdbus.start("gdbus", QStringList{"call", "--session", "--dest", "org.freedesktop.secrets",
                                     "--object-path", "/org/freedesktop/secrets", "--method",
                                     "org.freedesktop.Secret.Service." + method} +
                             args);
    // Any failure returns a null QString: not finishing within 30 seconds, a crash, or a non-zero
    // exit. Callers tell this apart from an empty reply with isNull.
    if (!gdbus.waitForFinished(30000) || gdbus.exitStatus() != QProcess::NormalExit ||
        gdbus.exitCode() != 0)
        return QString();
    return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
}

// While it lives the keychain refuses every change, as a locked one does, yet still reads: its
// default collection is unset, so no item can be written there.
class RefusingKeychain
{
public:
    RefusingKeychain()
    {
        const QString reply = callSecretService("ReadAlias", {"default"});
        // gdbus prints the alias's object path in single quotes, and the capture is that path. A
        // bare "/" does not match, because at least one character must follow the slash, so a
        // default alias that is already unset never counts as refusing.
        const auto match = QRegularExpression("'(/[^']+)'").match(reply);
        // The path is kept only if resetting the alias to "/" succeeded, so the destructor
        // restores only what this object changed.
        if (match.hasMatch() && !callSecretService("SetAlias", {"default", "/"}).isNull())
            m_collection = match.captured(1);
    }
    ~RefusingKeychain()
    {
        // Points the default alias back at the saved collection; skipped when nothing was changed.
        if (refusing())
            callSecretService("SetAlias", {"default", m_collection});
    }
    bool refusing() const { return !m_collection.isEmpty(); }

private:
    QString m_collection;
};

// A missing or unparsable file gives an empty object, so checks on it see every key as absent.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
private:
    // One temporary directory for the whole test object; every store and child process shares its
    // fallback file and the pending-removals note derived from it.
    QTemporaryDir m_dir;
    QString fallbackFile() const { return m_dir.filePath("vellora/settings.json"); }
    bool expectKeychain() const
    {
        // Set to 1 when a keychain is known to be reachable; the tests compare usesFallback with
        // it and skip the cases that cannot apply.
        return qEnvironmentVariableIntValue("VELLORA_EXPECT_KEYCHAIN") == 1;
    }
    QString uniqueService(const char *what) const
    {
        // Service names carry the process id, so pid 4242 gives com.vellora.test.signout.4242;
        // this keeps runs and tests from sharing keychain items.
        return QStringLiteral("com.vellora.test.%1.%2")
            .arg(QLatin1String(what))
            .arg(QCoreApplication::applicationPid());
    }

    // Runs `action` in a process of its own that reaches no keychain.
    void runWithoutKeychain(const QString &action, const QString &service)
    {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The bus address names a socket path that does not exist, so the child can reach no
        // session bus and its store has to fall back.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        run.setProcessEnvironment(env);
        // The child's output is forwarded, so its messages appear in this run's output.
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        // The child is this same program; main sees the --without-keychain flag with its three
        // arguments and runs actWithoutKeychain instead of the tests.
        run.start(QCoreApplication::applicationFilePath(),
                  {"--without-keychain", action, service, fallbackFile()});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
    }

private slots:
    void readWriteDeleteSurviveANewStore()
    {
        const QString service =
            QStringLiteral("com.vellora.test.%1").arg(QCoreApplication::applicationPid());
        {
            KeychainSettingsStore store(service, fallbackFile());
            await(store.removeAll());
            // Whether the store fell back must match what the environment says is reachable.
            QCOMPARE(store.usesFallback(), !expectKeychain());
            // The store was just emptied, so a missing key reads as nullopt, not as an empty
            // string.
            QCOMPARE(await(store.read("theme_mode")), std::nullopt);
            await(store.write("theme_mode", "dark"));
            await(store.write("access_token", "secret-token-123"));
            await(store.write("user_name", "Ada Lövelace"));
            // Removed before the store is closed, so the reopened store must not see it.
            await(store.remove("user_name"));
            QCOMPARE(await(store.read("theme_mode")), std::optional<QString>("dark"));
            QCOMPARE(await(store.read("access_token")), std::optional<QString>("secret-token-123"));
        }
        KeychainSettingsStore reopened(service, fallbackFile());
        QCOMPARE(await(reopened.read("theme_mode")), std::optional<QString>("dark"));
        QCOMPARE(await(reopened.read("user_name")), std::nullopt);
        // The access token outlives the store only in a keychain.
        const auto token = await(reopened.read("access_token"));
        // In fallback mode the token never reaches the file, so a new store reads nullopt; with a
        // keychain the token comes back.
        QCOMPARE(token.has_value(), expectKeychain());

        await(reopened.removeAll());
        // A third store checks that removeAll reached the stored data itself, not only the store
        // object that ran it.
        KeychainSettingsStore emptied(service, fallbackFile());
        QCOMPARE(await(emptied.read("theme_mode")), std::nullopt);
    }

    void fallbackFileIsPrivateAndHoldsNoSecret()
    {
        if (expectKeychain())
            QSKIP("a keychain is reachable; the fallback file is not used");
        KeychainSettingsStore store(QStringLiteral("com.vellora.test.fallback"), fallbackFile());
        await(store.write("access_token", "secret-token-456"));
        await(store.write("show_speaker_markers", "true"));
        QFile file(fallbackFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY(contents.contains("show_speaker_markers"));
        QVERIFY(!contents.contains("secret-token-456"));
        // Neither group nor others may read or write the file.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void signOutWithoutKeychainReachesTheKeychainLater()
    {
        if (!expectKeychain())
            QSKIP("needs a keychain to have kept a sign-in");
        const QString service = uniqueService("signout");
        {
            KeychainSettingsStore store(service, fallbackFile());
            Preferences preferences(store);
            await(preferences.writeSignIn(adaSignIn()));
            await(store.write("theme_mode", "dark"));
        }
        // A later run finds no keychain and signs out.
        runWithoutKeychain("sign-out", service);
        // The child's sign-out, made without a keychain, must leave the pending-removals note
        // behind.
        QVERIFY(QFile::exists(KeychainSettingsStore::pendingRemovalsFile(fallbackFile())));

        // The next run reaches the keychain again: nobody is signed in, the rest is kept.
        for (int run = 0; run < 2; ++run) {
            KeychainSettingsStore store(service, fallbackFile());
            Preferences preferences(store);
            QVERIFY(!await(preferences.readSignIn()));
            QVERIFY(!store.usesFallback());
            for (const QString &key : kSignInKeys)
                QVERIFY2(!await(store.read(key)), qPrintable(key));
            QCOMPARE(await(store.read("theme_mode")), std::optional<QString>("dark"));
            QVERIFY(!QFile::exists(KeychainSettingsStore::pendingRemovalsFile(fallbackFile())));
        }
        // Removes this test's items from the keychain.
        await(KeychainSettingsStore(service, fallbackFile()).removeAll());
    }

    void keysWrittenAfterARefusedRemovalAreKept_data()
    {
        QTest::addColumn<bool>("signedOutWithoutKeychain");
        QTest::addColumn<QVariantMap>("written");
        const QVariantMap bob{{"access_token", "secret-token-bob"},
                              {"user_sub", "auth0|bob"},
                              {"user_name", "Bob"},
                              {"user_email", "bob@example.com"}};
        const QVariantMap theme{{"theme_mode", "light"}};
        // Refused in this session: the sign-out waits in the note (and the cache keeps the keys).
        QTest::newRow("refused-then-signed-in") << false << bob;
        QTest::newRow("refused-then-one-key-again") << false << QVariantMap{{"user_name", "Bob"}};
        QTest::newRow("refused-then-other-change") << false << theme;
        // Noted by a run without a keychain; this run reads the item but cannot change it at first.
        QTest::newRow("noted-then-signed-in") << true << bob;
        QTest::newRow("noted-then-other-change") << true << theme;
    }

    void keysWrittenAfterARefusedRemovalAreKept()
    {
        if (!expectKeychain())
            QSKIP("needs a keychain that can refuse a change");
        QFETCH(bool, signedOutWithoutKeychain);
        QFETCH(QVariantMap, written);
        // Each data row gets its own service, named after its row tag, so rows never see each
        // other's items.
        const QString service = uniqueService(QTest::currentDataTag());
        const QString note = KeychainSettingsStore::pendingRemovalsFile(fallbackFile());
        // A note left by an earlier test would change what this row expects, so it is removed
        // first.
        QFile::remove(note);
        {
            KeychainSettingsStore store(service, fallbackFile());
            Preferences preferences(store);
            await(preferences.writeSignIn(adaSignIn()));
            await(store.write("theme_mode", "dark"));
        }
        // In the noted rows the child signs out with no keychain, so the keychain item still holds
        // the sign-in and only the note records its removal.
        if (signedOutWithoutKeychain)
            runWithoutKeychain("sign-out", service);

        KeychainSettingsStore store(service, fallbackFile());
        {
            RefusingKeychain refusing;
            // Fails if the keychain had no default alias to take away.
            QVERIFY(refusing.refusing());
            if (signedOutWithoutKeychain) {
                // The keychain item still holds user_sub, yet the store reads nothing, so the
                // noted removal is honoured on read even while the keychain refuses changes.
                QVERIFY(!await(store.read("user_sub")));
            } else {
                QVERIFY(await(store.read("user_sub")));
                Preferences preferences(store);
                await(preferences.clearSignIn()); // logs each refusal and goes on
            }
            QVERIFY(!store.usesFallback());
            // Either way the store stays on the keychain, with the owed removal written to the
            // note.
            QVERIFY(QFile::exists(note));
        }
        // These writes run once refusing has left scope, so the keychain accepts changes again.
        for (auto it = written.begin(); it != written.end(); ++it)
            await(store.write(it.key(), it.value().toString()));
        // The keychain took these with the removals it owed: nothing is left for the next start.
        QVERIFY(!QFile::exists(note));

        KeychainSettingsStore restarted(service, fallbackFile());
        for (const QString &key : kSignInKeys + QStringList{"theme_mode"}) {
            // Each key expects the value just written, else "dark" for theme_mode, else nothing.
            // In the row that writes only user_name, that key reads back its new value, theme_mode
            // reads dark, and the other three sign-in keys read nothing.
            const std::optional<QString> expected =
                written.contains(key)                ? std::optional(written.value(key).toString())
                : key == QLatin1String("theme_mode") ? std::optional<QString>("dark")
                                                     : std::nullopt;
            const std::optional<QString> found = await(restarted.read(key));
            QVERIFY2(found == expected, qPrintable(QStringLiteral("%1: %2, expected %3")
                                                       .arg(key, found.value_or("(none)"),
                                                            expected.value_or("(none)"))));
        }
        // Restarting must not bring the note back.
        QVERIFY(!QFile::exists(note));
        await(restarted.removeAll());
    }

    void changesWithoutKeychainLeaveTheNoteForIt()
    {
        if (expectKeychain())
            QSKIP("a keychain is reachable; nothing is noted for it");
        const QString service = uniqueService("notekept");
        const QString note = KeychainSettingsStore::pendingRemovalsFile(fallbackFile());
        QFile::remove(note);
        {
            KeychainSettingsStore store(service, fallbackFile());
            Preferences preferences(store);
            await(preferences.writeSignIn(adaSignIn()));
            await(preferences.clearSignIn());
            // Signing in again here reaches only this run: a keychain item from an earlier run
            // still holds the sign-in that was removed.
            await(preferences.writeSignIn({"secret-token-bob", "auth0|bob", "Bob", {}}));
            QVERIFY(store.usesFallback());
        }
        // The note must list every sign-in key, even though a new sign-in was written after the
        // sign-out.
        const QJsonArray noted = readJson(note).value("keys").toArray();
        for (const QString &key : kSignInKeys)
            QVERIFY2(noted.contains(key), qPrintable(key));
        KeychainSettingsStore restarted(service, fallbackFile());
        // A fresh store reads the new sign-in back from the fallback file.
        QCOMPARE(await(restarted.read("user_sub")), std::optional<QString>("auth0|bob"));
        await(restarted.removeAll());
        QFile::remove(note);
    }

    void signOutClearsTheFallbackFileToo()
    {
        const QString service = uniqueService("fallbackfile");
        QFile::remove(KeychainSettingsStore::pendingRemovalsFile(fallbackFile()));
        // A run without a keychain signed in: all but the token went to the fallback file.
        runWithoutKeychain("sign-in", service);
        QCOMPARE(readJson(fallbackFile()).value("user_sub").toString(),
                 QStringLiteral("auth0|ada"));
        QVERIFY(!readJson(fallbackFile()).contains("access_token"));

        KeychainSettingsStore store(service, fallbackFile());
        Preferences preferences(store);
        // Signing in and out in this process must also clear what the child left in the fallback
        // file.
        await(preferences.writeSignIn(adaSignIn()));
        await(preferences.clearSignIn());
        QCOMPARE(store.usesFallback(), !expectKeychain());
        for (const QString &key : kSignInKeys)
            QVERIFY2(!readJson(fallbackFile()).contains(key), qPrintable(key));
        // A fresh store finds no user_sub in any place it reads from.
        QVERIFY(!await(KeychainSettingsStore(service, fallbackFile()).read("user_sub")));
        if (store.usesFallback()) {
            // Noted for a keychain that may hold an earlier sign-in.
            const QJsonObject noted =
                readJson(KeychainSettingsStore::pendingRemovalsFile(fallbackFile()));
            for (const QString &key : kSignInKeys)
                QVERIFY2(noted.value("keys").toArray().contains(key), qPrintable(key));
            // Only the sign-in keys are owed to the keychain, not the removal of everything.
            QVERIFY(!noted.value("all").toBool());
        }
        await(store.removeAll());
    }

    void operationsStartedTogetherAllLand()
    {
        KeychainSettingsStore store(
            QStringLiteral("com.vellora.test.together.%1").arg(QCoreApplication::applicationPid()),
            fallbackFile());
        await(store.removeAll());
        int done = 0;
        // Each write is a coroutine that is started and not awaited, so all ten are under way
        // together; done counts the ones that have finished.
        auto write = [&](QString key, QString value) -> QCoro::Task<> {
            co_await store.write(key, value);
            ++done;
        };
        for (int i = 0; i < 10; ++i)
            write(QStringLiteral("k%1").arg(i), QString::number(i));
        // Spins the event loop for up to 10 seconds until all ten writes have finished.
        QTRY_COMPARE_WITH_TIMEOUT(done, 10, 10000);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(await(store.read(QStringLiteral("k%1").arg(i))),
                     std::optional<QString>(QString::number(i)));
        await(store.removeAll());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // In child mode the five arguments are the program path, the flag, the action, the service and
    // the fallback file. The QCoreApplication above exists in both modes.
    if (argc == 5 && QByteArray(argv[1]) == "--without-keychain")
        return actWithoutKeychain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  QString::fromLocal8Bit(argv[4]));
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_store.moc"
