#include "text_helpers.h"

#include <QTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << "V";
        QTest::newRow("empty") << QString("") << "V";
        QTest::newRow("one word") << "ada"
                                  << "A";
        QTest::newRow("two words") << "Ada Lovelace"
                                   << "AL";
        QTest::newRow("three words") << "ada byron lovelace"
                                     << "AB";
        QTest::newRow("leading space") << " ada"
                                       << "A";
        QTest::newRow("double space") << "ada  lovelace"
                                      << "A";
        QTest::newRow("only spaces") << "   "
                                     << "V";
        QTest::newRow("non-latin") << "élodie ñandú"
                                   << "ÉÑ";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(getInitials(name), expected);
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("white space only") << " \t\n " << 0;
        QTest::newRow("one") << "hello" << 1;
        QTest::newRow("tabs and line breaks") << "one\ttwo\nthree \r\n four" << 4;
        QTest::newRow("padded") << "  a b  " << 2;
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(countWords(text), expected);
    }

    void duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << qint64(-5) << "0sec";
        QTest::newRow("zero") << qint64(0) << "0sec";
        QTest::newRow("45") << qint64(45) << "45sec";
        QTest::newRow("59") << qint64(59) << "59sec";
        QTest::newRow("60") << qint64(60) << "1min";
        QTest::newRow("61") << qint64(61) << "1min 1sec";
        QTest::newRow("3600") << qint64(3600) << "1h";
        QTest::newRow("3725") << qint64(3725) << "1h 2min 5sec";
        QTest::newRow("7260") << qint64(7260) << "2h 1min";
        QTest::newRow("3601") << qint64(3601) << "1h 1sec";
    }
    void duration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(formatDurationFromSeconds(seconds), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_text_helpers.moc"
