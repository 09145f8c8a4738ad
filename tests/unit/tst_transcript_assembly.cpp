// How token messages become the transcript: headers, final and non-final text, "finished",
// errors and malformed frames. No network: messages go straight to the handler.
#include "manual_recorder.h"
#include "platform/memory_settings_store.h"
#include "services/soniox_realtime_service.h"

#include <QtTest>

namespace {

QString tokenJson(const QString &text, bool isFinal, const QString &speaker = {}, const QString &language = {})
{
    QJsonObject t{{"text", text}, {"is_final", isFinal}};
    if (!speaker.isEmpty())
        t.insert("speaker", speaker);
    if (!language.isEmpty())
        t.insert("language", language);
    return QString::fromUtf8(QJsonDocument(t).toJson(QJsonDocument::Compact));
}

QString message(const QStringList &tokens)
{
    return QStringLiteral("{\"tokens\":[") + tokens.join(',') + QStringLiteral("]}");
}

} // namespace

class TestTranscriptAssembly : public QObject
{
    Q_OBJECT
private:
    MemorySettingsStore m_settings;
    BackendClient m_backend{QUrl(QStringLiteral("http://127.0.0.1:1"))};

    std::unique_ptr<SonioxRealtimeService> makeService()
    {
        SonioxRealtimeService::Dependencies deps;
        deps.backend = &m_backend;
        deps.settings = &m_settings;
        deps.recorder = std::make_unique<ManualRecorder>();
        return std::make_unique<SonioxRealtimeService>(std::move(deps));
    }

    // The last transcript published after feeding `frames`.
    QString publishedAfter(SonioxRealtimeService &service, const QStringList &frames)
    {
        QSignalSpy spy(&service, &SonioxRealtimeService::transcriptStream);
        for (const QString &frame : frames)
            service._handleSonioxMessage(frame);
        if (spy.isEmpty())
            spy.wait(1000);
        return spy.isEmpty() ? QStringLiteral("<nothing>") : spy.last().first().toString();
    }

private slots:
    void headers_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("transcript");
        QTest::newRow("no speaker, no language: no headers")
            << QStringList{message({tokenJson("Hello", true), tokenJson(" there", true)})} << "Hello there";
        QTest::newRow("language only")
            << QStringList{message({tokenJson("Hola", true, {}, "es")})} << "S? [ES]: Hola";
        QTest::newRow("speaker only")
            << QStringList{message({tokenJson("Hi", true, "1"), tokenJson(" you", true, "2")})} << "S1: Hi\n\nS2:  you";
        QTest::newRow("same speaker over many tokens")
            << QStringList{message({tokenJson("One", true, "1", "en")}), message({tokenJson(" two", true, "1", "en")}),
                           message({tokenJson(" three", true, "1", "en")})}
            << "S1 [EN]: One two three";
        QTest::newRow("language changes, speaker stays")
            << QStringList{message({tokenJson("Hello.", true, "1", "en"), tokenJson(" Hallo.", true, "1", "de")})}
            << "S1 [EN]: Hello.\n\nS1 [DE]:  Hallo.";
        QTest::newRow("empty speaker counts as unknown")
            << QStringList{message({tokenJson("x", true, "", "en")})} << "S? [EN]: x";
    }
    void headers()
    {
        QFETCH(QStringList, frames);
        QFETCH(QString, transcript);
        auto service = makeService();
        QCOMPARE(publishedAfter(*service, frames), transcript);
    }

    void finalsThenNonFinals()
    {
        auto service = makeService();
        QCOMPARE(publishedAfter(*service, {message({tokenJson("Good", true, "1", "en"), tokenJson(" morn", false, "1", "en"),
                                                    tokenJson("ing", false, "1", "en")})}),
                 QStringLiteral("S1 [EN]: Good morning"));
        // The next message supersedes the non-final text.
        QCOMPARE(publishedAfter(*service, {message({tokenJson(" morning", true, "1", "en"), tokenJson(" every", false)})}),
                 QStringLiteral("S1 [EN]: Good morning every"));
    }

    void finishedPublishesFinalTextOnly()
    {
        auto service = makeService();
        publishedAfter(*service, {message({tokenJson("Done", true), tokenJson(" maybe", false)})});
        QCOMPARE(publishedAfter(*service, {"{\"tokens\":[" + tokenJson(" ignored", true) + "],\"finished\":true}"}),
                 QStringLiteral("Done"));
        QCOMPARE(service->tokens().size(), 1);
    }

    void errorMessagesAndGarbageChangeNothing()
    {
        auto service = makeService();
        publishedAfter(*service, {message({tokenJson("Kept", true)})});
        QSignalSpy spy(service.get(), &SonioxRealtimeService::transcriptStream);
        service->_handleSonioxMessage(QStringLiteral("{\"error_code\":503,\"error_message\":\"busy\",\"tokens\":[")
                                      + tokenJson(" lost", true) + "]}");
        service->_handleSonioxMessage(QStringLiteral("not json at all"));
        service->_handleSonioxMessage(QStringLiteral("[1,2,3]"));
        QTest::qWait(50);
        QVERIFY(spy.isEmpty());
        // A null error_code is no error; absent tokens are an empty list.
        QCOMPARE(publishedAfter(*service, {"{\"error_code\":null,\"tokens\":[" + tokenJson(" next", true) + "]}"}),
                 QStringLiteral("Kept next"));
        QCOMPARE(publishedAfter(*service, {"{}"}), QStringLiteral("Kept next"));
    }

    void tokenDefaults()
    {
        auto service = makeService();
        publishedAfter(*service, {R"({"tokens":[{"is_final":true},{"text":"a","is_final":true,"speaker":null,"start_ms":null,"end_ms":7}]})"});
        const QList<TokenItem> tokens = service->tokens();
        QCOMPARE(tokens.size(), 2);
        QCOMPARE(tokens[0], (TokenItem{"", 0, 0, std::nullopt, std::nullopt}));
        QCOMPARE(tokens[1], (TokenItem{"a", 0, 7, std::nullopt, std::nullopt}));
    }

    void publishingHappensAfterTheStep()
    {
        auto service = makeService();
        QSignalSpy spy(service.get(), &SonioxRealtimeService::transcriptStream);
        service->_handleSonioxMessage(message({tokenJson("x", true)}));
        QCOMPARE(spy.size(), 0);
        QTRY_COMPARE(spy.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTranscriptAssembly)
#include "tst_transcript_assembly.moc"
