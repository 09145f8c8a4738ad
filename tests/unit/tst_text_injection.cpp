// The text-injection channel between the App and the host: the host's method table (arguments,
// errors, what is typed of a text's growth, one call at a time) and the App's client, which never
// lets a failure reach its caller.
#include "await.h"
#include "recording_desktop.h"
#include "text_injector.h"
#include "text_injector_channel.h"

#include <QTest>

using embedding::MethodResult;

class TestTextInjection : public QObject
{
    Q_OBJECT
private:
    embedding::BinaryMessenger m_messenger;
    embedding::MethodChannel m_app{&m_messenger, TextInjectorChannel::kName};

    MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return await(m_app.invokeMethod(method, arguments));
    }

private slots:
    void methodTable()
    {
        RecordingDesktop desktop;
        TextInjectorChannel channel(&m_messenger, desktop);
        const QVariantMap hello{{"text", "Hello"}, {"extra", 1}};
        struct Case
        {
            const char *method;
            QVariant arguments;
            MethodResult::Kind kind;
            QVariant value;
            QString error;
        };
        using K = MethodResult::Kind;
        const QList<Case> cases{
            {"hasPermissions", QVariant(), K::Success, true, {}},
            {"requestPermissions", QVariant(42), K::Success, true, {}},
            {"injectText", hello, K::Success, true, {}},
            {"injectText", QVariantMap{{"text", ""}}, K::Success, true, {}},
            {"injectText", QVariantMap{{"text", 5}}, K::Error, {}, "Missing text"},
            {"injectText", QVariant("Hello"), K::Error, {}, "Missing text"},
            {"injectIncremental",
             QVariantMap{{"oldText", "a"}},
             K::Error,
             {},
             "Missing oldText/newText"},
            {"showBorderOverlay", QVariant(), K::Success, true, {}},
            {"hideBorderOverlay", QVariant(), K::Success, true, {}},
            {"injectTextNow", hello, K::NotImplemented, {}, {}},
            {"InjectText", hello, K::NotImplemented, {}, {}},
        };
        for (const Case &c : cases) {
            const MethodResult result = call(c.method, c.arguments);
            QVERIFY2(result.kind == c.kind, c.method);
            QCOMPARE(result.value, c.value);
            if (c.kind == K::Error) {
                QCOMPARE(result.errorCode, QStringLiteral("INVALID_ARGS"));
                QCOMPARE(result.errorMessage, c.error);
                QVERIFY(!result.errorDetails.isValid());
            }
        }
        QCOMPARE(desktop.typed, QStringList({"Hello"})); // an empty text types nothing
        QCOMPARE(desktop.borderShows, 1);
        QVERIFY(!desktop.borderShown);
    }

    void growthIsTypedOnlyWhenTheTextExtends_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty old text") << ""
                                        << "Hello"
                                        << "Hello";
        QTest::newRow("growth") << "Hello"
                                << "Hello world"
                                << " world";
        QTest::newRow("equal") << "Hello"
                               << "Hello"
                               << "";
        QTest::newRow("shorter") << "Hello"
                                 << "Hell"
                                 << "";
        QTest::newRow("changed within") << "I sea"
                                        << "I see you"
                                        << "";
        // A letter and a combining accent are the same character as the precomposed one.
        QTest::newRow("combining prefix") << "cafe\u0301"
                                          << "café au lait"
                                          << " au lait";
        QTest::newRow("emoji") << "ok "
                               << "ok 👍🏽!"
                               << "👍🏽!";
    }
    void growthIsTypedOnlyWhenTheTextExtends()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, typed);
        RecordingDesktop desktop;
        TextInjectorChannel channel(&m_messenger, desktop);
        const MethodResult result =
            call("injectIncremental", QVariantMap{{"oldText", oldText}, {"newText", newText}});
        QVERIFY(result.isSuccess());
        QCOMPARE(desktop.typed.join(QString()), typed);
    }

    void withoutTrustNothingIsTypedAndTheAnswerIsStillTrue()
    {
        RecordingDesktop desktop;
        desktop.trusted = false;
        TextInjectorChannel channel(&m_messenger, desktop);
        QCOMPARE(call("hasPermissions").value, QVariant(false));
        QCOMPARE(call("requestPermissions").value, QVariant(false));
        QCOMPARE(call("injectText", QVariantMap{{"text", "x"}}).value, QVariant(true));
        QVERIFY(desktop.typed.isEmpty());
    }

    void textsSentTogetherAreTypedWhole()
    {
        RecordingDesktop desktop;
        TextInjectorChannel channel(&m_messenger, desktop);
        TextInjector injector(&m_messenger);
        // Not waited for one by one: the host still types them one after the other.
        auto first = injector.injectText("Hello");
        auto second = injector.injectIncremental("Hello", "Hello world");
        auto third = injector.injectText("!");
        await(std::move(third));
        QCOMPARE(desktop.typed, QStringList({"Hello", " world", "!"}));
    }

    void clientFailuresBecomeNeutralAnswers()
    {
        embedding::BinaryMessenger lonely; // no host on this one
        TextInjector injector(&lonely);
        QTest::ignoreMessage(
            QtWarningMsg, "❌ TextInjector.hasPermissions error: not implemented: hasPermissions");
        QCOMPARE(await(injector.hasPermissions()), false);
        QTest::ignoreMessage(QtWarningMsg,
                             "❌ TextInjector.injectText error: not implemented: injectText");
        await(injector.injectText("x"));

        // A host that answers null: false, and nothing to log.
        embedding::MethodChannel host(&lonely, TextInjectorChannel::kName);
        host.setMethodCallHandler([](const embedding::MethodCall &, auto respond) {
            respond(MethodResult::success(QVariant()));
        });
        QCOMPARE(await(injector.requestPermissions()), false);
    }
};

QTEST_GUILESS_MAIN(TestTextInjection)
#include "tst_text_injection.moc"
