/*
 * Runs a method channel over a binary messenger inside one process. Two MethodChannel objects on
 * the same name act as host and app: the host's handler answers each call through a Responder, and
 * the app awaits the result. Some tests drive the messenger directly, with raw bytes and a raw
 * reply callback. They check what the channel returns when there is no handler, a malformed call
 * or a malformed reply. They also check that delivery waits for the event loop and that calls
 * reach the handler one at a time, in order.
 */
#include "binary_messenger.h"
#include "method_channel.h"

#include <QTest>
#include <QTimer>

#include "await.h"

using namespace embedding;

class TestMethodChannel : public QObject
{
    Q_OBJECT
private slots:
    void roundTripBetweenHostAndApp()
    {
        BinaryMessenger messenger;
        MethodChannel host(&messenger, QStringLiteral("com.vellora.desktop/test"));
        MethodChannel app(&messenger, QStringLiteral("com.vellora.desktop/test"));
        // Method names are compared exactly, so a call named "Echo" falls through to
        // notImplemented.
        host.setMethodCallHandler([](const MethodCall &call, MethodChannel::Responder respond) {
            if (call.method == QLatin1String("echo"))
                respond(MethodResult::success(call.arguments));
            else if (call.method == QLatin1String("fail"))
                respond(MethodResult::error(QStringLiteral("INVALID_ARGS"),
                                            QStringLiteral("Missing text")));
            else
                respond(MethodResult::notImplemented());
        });

        const QVariantMap args{{QStringLiteral("text"), QStringLiteral("hello 🎤")}};
        const MethodResult echoed = await(app.invokeMethod(QStringLiteral("echo"), args));
        QVERIFY(echoed.isSuccess());
        // The arguments map, including its non-ASCII text, must come back equal after being
        // encoded and decoded both ways.
        QCOMPARE(echoed.value, QVariant(args));

        const MethodResult failed = await(app.invokeMethod(QStringLiteral("fail")));
        QCOMPARE(failed.kind, MethodResult::Kind::Error);
        QCOMPARE(failed.errorCode, QStringLiteral("INVALID_ARGS"));

        QCOMPARE(await(app.invokeMethod(QStringLiteral("Echo"))).kind,
                 MethodResult::Kind::NotImplemented);
    }

    void noHandlerMeansNotImplemented()
    {
        BinaryMessenger messenger;
        MethodChannel app(&messenger, QStringLiteral("nobody/listens"));
        // No handler is registered for this name, yet the call still completes, with
        // NotImplemented.
        QCOMPARE(await(app.invokeMethod(QStringLiteral("x"))).kind,
                 MethodResult::Kind::NotImplemented);
    }

    void deliveryIsNeverSynchronous()
    {
        BinaryMessenger messenger;
        bool handled = false;
        messenger.setMessageHandler(QStringLiteral("c"),
                                    [&](const QByteArray &, BinaryMessenger::Reply reply) {
                                        handled = true;
                                        reply({});
                                    });
        messenger.send(QStringLiteral("c"), QByteArray("x"));
        // Checked straight after send, the handler has not run yet; QTRY_VERIFY then spins the
        // event loop until it has.
        QVERIFY(!handled);
        QTRY_VERIFY(handled);
    }

    void callsAreHandledOneAtATimeInOrder()
    {
        BinaryMessenger messenger;
        MethodChannel host(&messenger, QStringLiteral("ordered"));
        MethodChannel app(&messenger, QStringLiteral("ordered"));
        QStringList log;
        int inFlight = 0;
        int maxInFlight = 0;
        host.setMethodCallHandler([&](const MethodCall &call, MethodChannel::Responder respond) {
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            log << call.method;
            // Answer later, with a delay that shrinks, so a parallel handler would reorder.
            QTimer::singleShot(30 - 5 * int(log.size()), [&inFlight, respond] {
                --inFlight;
                respond(MethodResult::success(true));
            });
        });
        QStringList replies;
        // Each call is a coroutine that is started and not awaited, so the loop below issues all
        // five without waiting for any reply.
        auto call = [&](QString name) -> QCoro::Task<> {
            co_await app.invokeMethod(name);
            replies << name;
        };
        // Fired without awaiting each other.
        for (const char *name : {"a", "b", "c", "d", "e"})
            call(QString::fromLatin1(name));
        QTRY_COMPARE(replies.size(), 5);
        QCOMPARE(log, QStringList({"a", "b", "c", "d", "e"}));
        QCOMPARE(replies, log);
        // A peak of 1 shows that no handler ran until the previous call had been answered.
        QCOMPARE(maxInFlight, 1);
    }

    void malformedCallGetsAnErrorAndTheChannelGoesOn()
    {
        BinaryMessenger messenger;
        MethodChannel host(&messenger, QStringLiteral("c"));
        host.setMethodCallHandler([](const MethodCall &, MethodChannel::Responder respond) {
            respond(MethodResult::success(1));
        });
        QByteArray reply;
        // Sent below the channel layer, with bytes the test expects to be refused as a call; the
        // reply callback receives the encoded error result.
        messenger.send(QStringLiteral("c"), QByteArray("\xff\x00", 2),
                       [&](const QByteArray &r) { reply = r; });
        QTRY_VERIFY(!reply.isEmpty());
        const MethodResult result = StandardCodec::decodeResult(reply);
        QCOMPARE(result.errorCode, QStringLiteral("MALFORMED_CALL"));

        // A channel created after the bad call, on the same name, still reaches the host's handler
        // and gets its 1.
        MethodChannel app(&messenger, QStringLiteral("c"));
        QCOMPARE(await(app.invokeMethod(QStringLiteral("ok"))).value, QVariant(1));
    }

    void malformedReplyIsAnError()
    {
        BinaryMessenger messenger;
        messenger.setMessageHandler(
            QStringLiteral("c"),
            [](const QByteArray &, BinaryMessenger::Reply reply) { reply(QByteArray("\x07", 1)); });
        MethodChannel app(&messenger, QStringLiteral("c"));
        QCOMPARE(await(app.invokeMethod(QStringLiteral("x"))).errorCode,
                 QStringLiteral("MALFORMED_REPLY"));
    }
};

QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
