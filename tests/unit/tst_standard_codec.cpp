#include "standard_codec.h"

#include <QTest>

#include <limits>

using namespace embedding;
using namespace embedding::StandardCodec;

class TestStandardCodec : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("int32 zero") << QVariant(0);
        QTest::newRow("int32 min") << QVariant(std::numeric_limits<qint32>::min());
        QTest::newRow("int32 max") << QVariant(std::numeric_limits<qint32>::max());
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 just past int32")
            << QVariant(qint64(std::numeric_limits<qint32>::max()) + 1);
        QTest::newRow("double") << QVariant(3.141592653589793);
        QTest::newRow("negative double") << QVariant(-0.5e-300);
        QTest::newRow("empty string") << QVariant(QString(""));
        QTest::newRow("unicode string") << QVariant(QStringLiteral("Grüße, café — 日本語 🎤"));
        QTest::newRow("string of 253 bytes") << QVariant(QString(253, QLatin1Char('a')));
        QTest::newRow("string of 254 bytes") << QVariant(QString(254, QLatin1Char('a')));
        QTest::newRow("string of 65535 bytes") << QVariant(QString(65535, QLatin1Char('b')));
        QTest::newRow("string of 1 MB") << QVariant(QString(1 << 20, QLatin1Char('c')));
        QVariantList big;
        for (int i = 0; i < 70000; ++i)
            big << i;
        QTest::newRow("list of 70000") << QVariant(big);
        QTest::newRow("mixed list")
            << QVariant(QVariantList{1, QStringLiteral("two"), 3.0, QVariant(), false});
        QVariantMap inner{{QStringLiteral("text"), QStringLiteral("hi")},
                          {QStringLiteral("n"), qint64(1) << 40}};
        QVariantMap outer{{QStringLiteral("inner"), inner},
                          {QStringLiteral("list"), QVariantList{inner, QVariantList{}}},
                          {QStringLiteral("empty"), QVariantMap{}}};
        QTest::newRow("nested maps") << QVariant(outer);
    }
    void roundTrip()
    {
        QFETCH(QVariant, value);
        const QVariant decoded = decodeValue(encodeValue(value));
        QCOMPARE(decoded, value);
    }

    void doublesAreAlignedToEight()
    {
        // A double inside a list starts on an 8-byte boundary of the message.
        const QByteArray bytes = encodeValue(QVariantList{1.5});
        QCOMPARE(bytes.size(), 16);
        QCOMPARE(quint8(bytes[2]), quint8(6));
        QCOMPARE(decodeValue(bytes), QVariant(QVariantList{1.5}));
    }

    void sizesUseTheExtendedForms()
    {
        QCOMPARE(quint8(encodeValue(QString(253, 'x'))[1]), quint8(253));
        QCOMPARE(quint8(encodeValue(QString(254, 'x'))[1]), quint8(254));
        QCOMPARE(quint8(encodeValue(QString(70000, 'x'))[1]), quint8(255));
    }

    void methodCall()
    {
        const MethodCall call{QStringLiteral("injectText"),
                              QVariantMap{{QStringLiteral("text"), QStringLiteral("hé")}}};
        const MethodCall decoded = decodeMethodCall(encodeMethodCall(call));
        QCOMPARE(decoded.method, call.method);
        QCOMPARE(decoded.arguments, call.arguments);
    }

    void envelopes()
    {
        const MethodResult success = decodeResult(encodeResult(MethodResult::success(true)));
        QVERIFY(success.isSuccess());
        QCOMPARE(success.value, QVariant(true));

        const MethodResult error = decodeResult(encodeResult(
            MethodResult::error(QStringLiteral("INVALID_ARGS"), QStringLiteral("Missing text"),
                                QVariantMap{{QStringLiteral("k"), 1}})));
        QCOMPARE(error.kind, MethodResult::Kind::Error);
        QCOMPARE(error.errorCode, QStringLiteral("INVALID_ARGS"));
        QCOMPARE(error.errorMessage, QStringLiteral("Missing text"));
        QCOMPARE(error.errorDetails, QVariant(QVariantMap{{QStringLiteral("k"), 1}}));

        const MethodResult nullDetails = decodeResult(encodeResult(MethodResult::error("E", "m")));
        QVERIFY(!nullDetails.errorDetails.isValid());

        QVERIFY(encodeResult(MethodResult::notImplemented()).isEmpty());
        QCOMPARE(decodeResult(QByteArray()).kind, MethodResult::Kind::NotImplemented);
    }

    void malformedInputIsAnError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown tag") << QByteArray("\x09", 1);
        QTest::newRow("truncated int32") << QByteArray("\x03\x01\x02", 3);
        QTest::newRow("truncated int64") << QByteArray("\x04\x01\x02\x03\x04", 5);
        QTest::newRow("string longer than message") << QByteArray("\x07\x05"
                                                                  "ab",
                                                                  4);
        QTest::newRow("huge uint32 size") << QByteArray("\x07\xff\xff\xff\xff\xff", 6);
        QTest::newRow("list count beyond message") << QByteArray("\x0c\xfe\xff\xff\x00", 5);
        QTest::newRow("map with int key") << QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8);
        QTest::newRow("trailing byte") << QByteArray("\x00\x00", 2);
        QByteArray deep;
        for (int i = 0; i < 100000; ++i)
            deep.append("\x0c\x01", 2);
        deep.append('\0');
        QTest::newRow("nesting 100000 deep") << deep;
    }
    void malformedInputIsAnError()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, decodeValue(bytes));
    }

    void malformedEnvelopes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown envelope") << QByteArray("\x05\x00", 2);
        QTest::newRow("error without message") << QByteArray("\x01\x07\x01"
                                                             "E",
                                                             4);
        QTest::newRow("error code not a string") << QByteArray("\x01\x01\x00\x00", 4);
        QTest::newRow("success without value") << QByteArray("\x00", 1);
    }
    void malformedEnvelopes()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, decodeResult(bytes));
    }

    void unsupportedValuesAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(CodecError, encodeValue(QVariant(QDate(2026, 1, 1))));
        QVERIFY_THROWS_EXCEPTION(CodecError, decodeMethodCall(encodeValue(42)));
    }
};

QTEST_GUILESS_MAIN(TestStandardCodec)
#include "tst_standard_codec.moc"
