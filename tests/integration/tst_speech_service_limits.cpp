// What one speech connection may ask of the server, over real connections: many sessions
// decoding at once, frame sizes, the configuration deadline and sessions per user.
#include "speech_client.h"
#include "speech_fixture.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {
// Short enough for a quick test, long enough for any configuration sent right away.
constexpr auto kConfigDeadline = std::chrono::milliseconds(1500);
constexpr int kSessionsPerUser = 2;

localserver::SpeechLimits testLimits()
{
    localserver::SpeechLimits limits;
    limits.configDeadline = kConfigDeadline;
    limits.sessionsPerUser = kSessionsPerUser;
    return limits;
}

std::vector<std::unique_ptr<SpeechClient>> openClients(const QString &url, int count)
{
    std::vector<std::unique_ptr<SpeechClient>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<SpeechClient>(url));
    return clients;
}

// Sends the samples to every client chunk by chunk, so their frames arrive together.
void streamTogether(const std::vector<std::unique_ptr<SpeechClient>> &clients,
                    const QByteArray &pcm)
{
    constexpr int kChunk = 3200;
    for (qsizetype at = 0; at < pcm.size(); at += kChunk) {
        for (const auto &client : clients)
            client->socket.sendBinaryMessage(pcm.mid(at, kChunk));
        QTest::qWait(20);
    }
}
} // namespace

class TestSpeechServiceLimits : public QObject
{
    Q_OBJECT
private:
    LocalServerFixture m_fixture;
    localserver::SpeechServer m_speech{m_fixture.server(), m_fixture.server().speechScripts(), 0,
                                       testLimits()};
    QList<LocalServerFixture::User> m_users;

    QString url() const { return m_speech.url(); }

    QString key(const LocalServerFixture::User &user) { return m_fixture.apiKey(user); }

    // Keys are asked for before a connection opens: here a connection has only 1.5 s for its
    // configuration, less than a busy machine may take to answer a series of key requests.
    QStringList keys(int count, const LocalServerFixture::User *onlyUser = nullptr)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << key(onlyUser ? *onlyUser : m_users[i]);
        return keys;
    }

    int configurationsReceived() { return int(m_fixture.requests("/transcribe-websocket").size()); }

    // A whole session: a sentence, then the end, then the "finished" message and the close.
    void transcribeOneSentence(const LocalServerFixture::User &user)
    {
        const QString apiKey = key(user);
        SpeechClient client(url());
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        client.configure(transcriptionConfig(apiKey));
        client.stream(speechSamples("sentence5.wav"), 4);
        client.end();
        QVERIFY(client.waitClosed());
        QVERIFY2(client.finished(), qPrintable(QJsonDocument(client.messages.last()).toJson()));
    }

private slots:
    void initTestCase()
    {
        for (int i = 0; i < 16; ++i)
            m_users << m_fixture.createUser(QStringLiteral("Speaker %1").arg(i),
                                            QStringLiteral("speaker%1@example.com").arg(i));
    }

    void sessionsStartingTogetherAllFinish_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::newRow("2") << 2;
        QTest::newRow("8") << 8;
        QTest::newRow("16") << 16;
    }
    void sessionsStartingTogetherAllFinish()
    {
        QFETCH(int, sessions);
        const QStringList apiKeys = keys(sessions);
        const auto clients = openClients(url(), sessions);
        for (int i = 0; i < sessions; ++i) {
            QCOMPARE(clients[i]->socket.state(), QAbstractSocket::ConnectedState);
            clients[i]->configure(transcriptionConfig(apiKeys[i]));
        }
        // Every decoder is created by the first audio frame, so all of them start at once.
        streamTogether(clients, speechSamples("sentence5.wav"));
        for (const auto &client : clients)
            client->end();
        for (int i = 0; i < sessions; ++i) {
            QVERIFY2(clients[i]->waitClosed(120000), qPrintable(QString::number(i)));
            QVERIFY2(clients[i]->finished(), qPrintable(QString::number(i)));
            QVERIFY(!clients[i]->allTokens().isEmpty());
        }
        // And the server still takes new connections.
        SpeechClient next(url());
        QCOMPARE(next.socket.state(), QAbstractSocket::ConnectedState);
    }

    void sessionsVanishingMidStreamLeaveTheServerServing()
    {
        {
            const QStringList apiKeys = keys(8);
            const auto clients = openClients(url(), 8);
            for (int i = 0; i < 8; ++i)
                clients[i]->configure(transcriptionConfig(apiKeys[i]));
            streamTogether(clients, speechSamples("sentence2.wav"));
            for (const auto &client : clients)
                client->socket.abort(); // while their audio is still being decoded
        }
        transcribeOneSentence(m_users.first());
    }

    void oversizedFramesAreRefusedUnread_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("bytes");
        QTest::newRow("audio as the first frame") << false << true << 4 * 1024 * 1024;
        QTest::newRow("a configuration of 1 MiB") << false << false << 1024 * 1024;
        QTest::newRow("audio frame of 8 MiB after the configuration")
            << true << true << 8 * 1024 * 1024;
    }
    void oversizedFramesAreRefusedUnread()
    {
        QFETCH(bool, configured);
        QFETCH(bool, binary);
        QFETCH(int, bytes);
        const int configurationsBefore = configurationsReceived();
        const QString apiKey = key(m_users.first());
        SpeechClient client(url());
        if (configured)
            client.configure(transcriptionConfig(apiKey));
        if (binary) {
            client.socket.sendBinaryMessage(QByteArray(bytes, '\1'));
        } else {
            QJsonObject config = transcriptionConfig(apiKey);
            config.insert("padding", QString(bytes, QLatin1Char('x')));
            client.configure(config);
        }
        QVERIFY(client.waitClosed(10000));
        QCOMPARE(client.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        QCOMPARE(configurationsReceived(), configurationsBefore + (configured ? 1 : 0));
    }

    void silentConnectionIsClosedAfterTheDeadline()
    {
        SpeechClient client(url());
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        QVERIFY(client.waitClosed(int(kConfigDeadline.count()) * 4));
        QCOMPARE(client.messages.size(), 1);
        QCOMPARE(client.messages.first().value("error_code").toInt(), 408);
        QVERIFY2(client.messages.first()
                     .value("error_message")
                     .toString()
                     .contains("No configuration arrived within 1.5 seconds"),
                 qPrintable(client.messages.first().value("error_message").toString()));
    }

    void configuredSessionOutlivesTheDeadline()
    {
        const QString apiKey = key(m_users.first());
        SpeechClient client(url());
        client.configure(transcriptionConfig(apiKey));
        QTest::qWait(int(kConfigDeadline.count()) * 2);
        QVERIFY(!client.closed);
        client.stream(speechSamples("sentence5.wav"), 4);
        client.end();
        QVERIFY(client.waitClosed());
        QVERIFY(client.finished());
    }

    void sessionsPerUserAreLimited()
    {
        const LocalServerFixture::User &user = m_users.first();
        const int configurationsBefore = configurationsReceived();
        const QStringList apiKeys = keys(kSessionsPerUser + 1, &user); // a key of its own each
        const auto held = openClients(url(), kSessionsPerUser);
        for (int i = 0; i < kSessionsPerUser; ++i)
            held[i]->configure(transcriptionConfig(apiKeys[i]));
        QTRY_COMPARE(configurationsReceived(), configurationsBefore + kSessionsPerUser);

        SpeechClient refused(url());
        refused.configure(transcriptionConfig(apiKeys.last()));
        QVERIFY(refused.waitClosed(10000));
        QCOMPARE(refused.messages.size(), 1);
        QCOMPARE(refused.messages.first().value("error_code").toInt(), 429);
        QCOMPARE(refused.messages.first().value("error_message").toString(),
                 QStringLiteral("Too many sessions at once: at most 2 per user"));

        // Another user is not held back by this one.
        transcribeOneSentence(m_users[1]);

        // A session that ends gives its place back.
        held.front()->socket.close();
        QVERIFY(held.front()->waitClosed(10000));
        transcribeOneSentence(user);

        // The sessions held all along were live.
        held.back()->stream(speechSamples("sentence5.wav"), 4);
        held.back()->end();
        QVERIFY(held.back()->waitClosed());
        QVERIFY(held.back()->finished());
    }
};

QTEST_GUILESS_MAIN(TestSpeechServiceLimits)
#include "tst_speech_service_limits.moc"
