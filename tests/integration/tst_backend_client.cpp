// The backend client against the local server over real HTTP: request forms byte for byte, the
// bearer token, status rules, error bodies, and a large streamed upload.
#include "app_error.h"
#include "await.h"
#include "backend_client.h"
#include "local_server_fixture.h"

#include <QTest>

namespace {

qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Creates or truncates the file and extends it to `size` bytes with resize, so no data is written.
// A failed QVERIFY here only returns from this helper; the calling test goes on.
void writeSparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

} // namespace

// All test functions share one fixture user and one client, both set up once in initTestCase.
class TestBackendClient : public QObject
{
    Q_OBJECT
private:
    LocalServerFixture m_fixture;
    LocalServerFixture::User m_user;
    std::unique_ptr<BackendClient> m_client;

    // The fixture keeps a log of requests per path, with the newest last. With no request logged
    // this returns an empty object, so later value() lookups give undefined values and the
    // comparisons fail instead of indexing an empty array.
    QJsonObject lastRequest(const QString &path)
    {
        const QJsonArray log = m_fixture.requests(path);
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

    // Asks the backend for a desktop key for the test user and returns its `api_key` field, or an
    // empty string if the answer lacks it. Later requests use the key as the `token` that names
    // one recording.
    QString newRecording()
    {
        const BackendResponse key =
            await(m_client->postForm("/api/auth/desktop-key", {{"authID", m_user.sub}}));
        return key.jsonObject().value("api_key").toString();
    }

private slots:
    // Runs once before every other slot. The token is set on the shared client, so every request
    // in this class carries the user's bearer token.
    void initTestCase()
    {
        m_user = m_fixture.createUser();
        m_client = std::make_unique<BackendClient>(QUrl(m_fixture.server().baseUrl()));
        m_client->setAccessToken(m_user.token);
    }

    // Each row pairs a raw value with its expected form encoding. A space becomes '+', while
    // reserved characters and '~', '!', the quote and the parentheses become percent escapes. Only
    // letters, digits and "*-._" pass through unchanged. Non-ASCII text is escaped byte by byte in
    // UTF-8, for example "ü" becomes %C3%BC.
    void formEncoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << "abcXYZ019" << QByteArray("abcXYZ019");
        QTest::newRow("space and reserved")
            << "a b&c=d+e/f?g#h%" << QByteArray("a+b%26c%3Dd%2Be%2Ff%3Fg%23h%25");
        QTest::newRow("unreserved marks") << "*-._~!'()" << QByteArray("*-._%7E%21%27%28%29");
        QTest::newRow("utf-8") << "Grüße 🎤" << QByteArray("Gr%C3%BC%C3%9Fe+%F0%9F%8E%A4");
        QTest::newRow("line break and quote")
            << "{\"a\":\n1}" << QByteArray("%7B%22a%22%3A%0A1%7D");
    }
    void formEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        // A single pair encodes as key, '=', then the encoded value; for the "plain" row the
        // expected result is "k=abcXYZ019".
        QCOMPARE(BackendClient::encodeForm({{"k", value}}), "k=" + encoded);
    }

    void formBodyArrivesByteExactWithTheBearerToken()
    {
        const QString key = newRecording();
        const BackendResponse response = await(
            m_client->postForm("/api/audio/token", {{"token", key},
                                                    {"tokenText", "{\"text\":\" Grüße & more\"}"},
                                                    {"authID", m_user.sub}}));
        QCOMPARE(response.status, 200);
        // The server logs the body as text. Encoding the same three pairs locally and comparing
        // byte for byte shows the client sent exactly encodeForm's output, in the given pair
        // order.
        const QJsonObject logged = lastRequest("/api/audio/token");
        QCOMPARE(logged.value("body").toString().toUtf8(),
                 BackendClient::encodeForm({{"token", key},
                                            {"tokenText", "{\"text\":\" Grüße & more\"}"},
                                            {"authID", m_user.sub}}));
        QCOMPARE(logged.value("headers").toObject().value("Authorization").toString(),
                 QStringLiteral("Bearer [redacted]"));
        // A prefix match leaves room for a charset parameter after the media type.
        QVERIFY(logged.value("headers")
                    .toObject()
                    .value("Content-Type")
                    .toString()
                    .startsWith("application/x-www-form-urlencoded"));
    }

    // The raw body text is compared, so both the insertion order kept by OrderedJsonObject and the
    // compact form with no spaces must hold. A plain QJsonObject would reorder the members by key.
    void jsonBodyKeepsMemberOrder()
    {
        const QString key = newRecording();
        OrderedJsonObject body{{"token", key}, {"authID", m_user.sub}, {"durationSeconds", 42}};
        QCOMPARE(await(m_client->postJson("/api/audio/saveDuration", body)).status, 200);
        const QJsonObject logged = lastRequest("/api/audio/saveDuration");
        QCOMPARE(logged.value("body").toString(),
                 QStringLiteral("{\"token\":\"%1\",\"authID\":\"%2\",\"durationSeconds\":42}")
                     .arg(key, m_user.sub));
        QCOMPARE(logged.value("headers").toObject().value("Content-Type").toString(),
                 QStringLiteral("application/json"));
    }

    // The query string travels inside the path argument. The server splits it off, so the request
    // is logged under the bare path with `authID` in its parsed `query` object.
    void getCarriesTheQueryInThePath()
    {
        const BackendResponse response =
            await(m_client->get("/api/Folders/load?authID=" + m_user.sub));
        QCOMPARE(response.status, 200);
        QVERIFY(response.jsonObject().value("res").isArray());
        QCOMPARE(
            lastRequest("/api/Folders/load").value("query").toObject().value("authID").toString(),
            m_user.sub);
    }

    // The file is 6000 zero bytes, made sparse. The server logs each multipart part's name,
    // filename and content type, plus the file's size and each field's value. Fields must come
    // first, in the order given, and the file part last.
    void multipartSendsFieldsFirstThenTheFile()
    {
        const QString key = newRecording();
        QTemporaryDir dir;
        const QString path = dir.filePath("live_1718000000000.wav");
        writeSparseFile(path, 6000);
        double progress = 0;
        const BackendResponse response = await(m_client->postMultipart(
            "/api/audio/upload", {{"authID", m_user.sub}, {"token", key}, {"duration", "7"}},
            {"file", path, "live_1718000000000.wav", "application/octet-stream"},
            [&](double p) { progress = p; }));
        QCOMPARE(response.status, 200);
        // The last progress value reported is checked, so the callback has to reach exactly 1.0 by
        // the time the upload finishes.
        QCOMPARE(progress, 1.0);
        const QJsonObject multipart =
            lastRequest("/api/audio/upload").value("multipart").toObject();
        const QJsonArray parts = multipart.value("parts").toArray();
        QCOMPARE(parts.size(), 4);
        QStringList names;
        for (const QJsonValue &part : parts)
            names << part.toObject().value("name").toString();
        QCOMPARE(names, QStringList({"authID", "token", "duration", "file"}));
        QCOMPARE(parts[3].toObject().value("filename").toString(),
                 QStringLiteral("live_1718000000000.wav"));
        QCOMPARE(parts[3].toObject().value("contentType").toString(),
                 QStringLiteral("application/octet-stream"));
        QCOMPARE(multipart.value("fileSize").toInteger(), 6000);
        QCOMPARE(multipart.value("field:duration").toString(), QStringLiteral("7"));
    }

    // VmHWM is a high-water mark. Uploading the small file first puts the one-time costs of an
    // upload into the peak before the baseline is taken. The difference after the large upload is
    // then only the extra peak that the 200 MB upload caused, and it must stay under 64 MB.
    void largeFileIsStreamedNotHeld()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath("small.wav");
        const QString large = dir.filePath("large.wav");
        writeSparseFile(small, 20 * 1024 * 1024);
        writeSparseFile(large, 200 * 1024 * 1024);
        auto upload = [&](const QString &path) {
            double progress = 0;
            const BackendResponse r = await(m_client->postMultipart(
                "/api/audio/upload",
                {{"authID", m_user.sub}, {"token", newRecording()}, {"duration", "1"}},
                {"file", path, QFileInfo(path).fileName(), "application/octet-stream"},
                [&](double p) { progress = p; }));
            QCOMPARE(r.status, 200);
            QCOMPARE(progress, 1.0);
        };
        upload(small);
        const qint64 afterSmall = peakRssKb();
        upload(large);
        const qint64 growthKb = peakRssKb() - afterSmall;
        // Holding the file (even once) would grow the peak by 200 MB.
        QVERIFY2(growthKb < 64 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 kB").arg(growthKb)));
    }

    // The rows set the expected status rules. isExactly200 holds only for 200, and isSuccess holds
    // for 200, 201 and 299 but not for 300, 404 or 500.
    void statusRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("exactly200");
        QTest::addColumn<bool>("success");
        QTest::newRow("200") << 200 << true << true;
        QTest::newRow("201") << 201 << false << true;
        QTest::newRow("299") << 299 << false << true;
        QTest::newRow("300") << 300 << false << false;
        QTest::newRow("404") << 404 << false << false;
        QTest::newRow("500") << 500 << false << false;
    }
    void statusRules()
    {
        QFETCH(int, status);
        QFETCH(bool, exactly200);
        QFETCH(bool, success);
        // The fault makes the server answer this path with the given status and body. It is
        // cleared right after the call and before any QCOMPARE, because a failing QCOMPARE returns
        // at once and would otherwise leave the fault in place for later tests.
        m_fixture.fault({{"path", "/api/users/userdata"}, {"status", status}, {"body", "{}"}});
        const BackendResponse response = await(
            m_client->postJson("/api/users/userdata", OrderedJsonObject{{"subid", m_user.sub}}));
        m_fixture.fault({{"path", "/api/users/userdata"}, {"clear", true}});
        QCOMPARE(response.status, status);
        QCOMPARE(response.isExactly200(), exactly200);
        QCOMPARE(response.isSuccess(), success);
    }

    // Each row gives the raw bytes of an error body, its Content-Type, and the text the response
    // must decode it to. The first row has no charset and is decoded as Latin-1. A quoted charset
    // value must also be understood.
    void errorBodyDecodedByItsCharset_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("text");
        QTest::newRow("no charset is Latin-1") << QByteArray("Ung\xfcltig") << "text/plain"
                                               << "Ungültig";
        QTest::newRow("declared utf-8")
            << QByteArray("Ung\xc3\xbcltig") << "text/plain; charset=utf-8"
            << "Ungültig";
        QTest::newRow("declared latin1")
            << QByteArray("Ung\xfcltig") << "text/plain; charset=\"ISO-8859-1\""
            << "Ungültig";
    }
    void errorBodyDecodedByItsCharset()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, text);
        // The body travels base64-encoded inside the JSON fault request so that bytes that are not
        // valid UTF-8 reach the server intact.
        m_fixture.fault({{"path", "/api/auth/desktop-key"},
                         {"status", 400},
                         {"bodyBase64", QString::fromLatin1(bytes.toBase64())},
                         {"contentType", contentType}});
        const BackendResponse response =
            await(m_client->postForm("/api/auth/desktop-key", {{"authID", m_user.sub}}));
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"clear", true}});
        QCOMPARE(response.text(), text);
    }

    // The client points at a loopback port where no server is expected. The failed connection must
    // come out of await as an AppError with a non-empty message and a description prefixed
    // "Exception: ", not as a response.
    void unreachableBackendIsAnAppError()
    {
        BackendClient nowhere(QUrl(QStringLiteral("http://127.0.0.1:1")));
        try {
            await(nowhere.get("/api/Folders/load?authID=x"));
            QFAIL("no error raised");
        } catch (const AppError &e) {
            QVERIFY(e.description().startsWith("Exception: "));
            QVERIFY(!e.message().isEmpty());
        }
    }

    // Naming a file that does not exist must make the awaited upload throw AppError.
    void missingFileIsAnAppError()
    {
        QVERIFY_THROWS_EXCEPTION(
            AppError, await(m_client->postMultipart(
                          "/api/audio/upload", {{"authID", m_user.sub}},
                          {"file", "/nonexistent/x.wav", "x.wav", "application/octet-stream"})));
    }
};

QTEST_GUILESS_MAIN(TestBackendClient)
#include "tst_backend_client.moc"
