// The settings store against a real Secret Service (when the test runs inside a D-Bus session
// with an unlocked keyring) and its fallback without one.
#include "await.h"
#include "keychain_settings_store.h"

#include <QtTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString fallbackFile() const { return m_dir.filePath("vellora/settings.json"); }
    bool expectKeychain() const
    {
        return qEnvironmentVariableIntValue("VELLORA_EXPECT_KEYCHAIN") == 1;
    }

private slots:
    void readWriteDeleteSurviveANewStore()
    {
        const QString service =
            QStringLiteral("com.vellora.test.%1").arg(QCoreApplication::applicationPid());
        {
            KeychainSettingsStore store(service, fallbackFile());
            await(store.removeAll());
            QCOMPARE(store.usesFallback(), !expectKeychain());
            QCOMPARE(await(store.read("theme_mode")), std::nullopt);
            await(store.write("theme_mode", "dark"));
            await(store.write("access_token", "secret-token-123"));
            await(store.write("user_name", "Ada Lövelace"));
            await(store.remove("user_name"));
            QCOMPARE(await(store.read("theme_mode")), std::optional<QString>("dark"));
            QCOMPARE(await(store.read("access_token")), std::optional<QString>("secret-token-123"));
        }
        KeychainSettingsStore reopened(service, fallbackFile());
        QCOMPARE(await(reopened.read("theme_mode")), std::optional<QString>("dark"));
        QCOMPARE(await(reopened.read("user_name")), std::nullopt);
        // The access token outlives the store only in a keychain.
        const auto token = await(reopened.read("access_token"));
        QCOMPARE(token.has_value(), expectKeychain());

        await(reopened.removeAll());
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
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void operationsStartedTogetherAllLand()
    {
        KeychainSettingsStore store(
            QStringLiteral("com.vellora.test.together.%1").arg(QCoreApplication::applicationPid()),
            fallbackFile());
        await(store.removeAll());
        int done = 0;
        auto write = [&](QString key, QString value) -> QCoro::Task<> {
            co_await store.write(key, value);
            ++done;
        };
        for (int i = 0; i < 10; ++i)
            write(QStringLiteral("k%1").arg(i), QString::number(i));
        QTRY_COMPARE_WITH_TIMEOUT(done, 10, 10000);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(await(store.read(QStringLiteral("k%1").arg(i))),
                     std::optional<QString>(QString::number(i)));
        await(store.removeAll());
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
