// The local server's limits over real sockets: durations, body sizes (declared and chunked),
// names and contexts, slow clients, file modes, and secrets kept out of the database and the
// control API's request log.
#include "api_recordings.h"
#include "input_limits.h"
#include "local_server_fixture.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {

// 16 MiB, the largest body the tests expect the server to read: bodiesAtTheLimitAreRead sends
// exactly this many bytes and expects them read, and every 413 case declares or sends one byte
// more.
constexpr qsizetype kBodyLimit = 16 * 1024 * 1024;

// Builds a multipart/form-data body with the boundary XyZ, which callers must repeat as
// "boundary=XyZ" in the content type. Each field becomes a part of its own, in order, and one file
// part named "file" comes last, followed by the closing delimiter. A body therefore has one part
// more than there are fields. Names and values are pasted in as they are, with no escaping.
QByteArray multipart(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &fileName,
                     const QByteArray &file)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
                "\r\n";
    // The file part is always the last part, so with n fields it is part n + 1.
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file + "\r\n--XyZ--\r\n";
    return body;
}

// A chunked body: `total` bytes of JSON-ish filler in chunks of `chunk` bytes, without the
// closing chunk (the server answers before it would need one).
QByteArray chunked(qsizetype total, qsizetype chunk)
{
    QByteArray body;
    // Each chunk is a hex size line followed by that many bytes. For example, total 10 with chunk
    // 4 gives sizes 4, 4 and 2. With total = kBodyLimit + 1 and chunk = 64 KiB, there are 256 full
    // chunks and then a final chunk of 1 byte.
    for (qsizetype sent = 0; sent < total; sent += chunk) {
        const qsizetype n = std::min(chunk, total - sent);
        body += QByteArray::number(n, 16) + "\r\n" + QByteArray(n, 'x') + "\r\n";
    }
    return body;
}

// Returns only the nine rwx permission bits of a path, or -1 when stat fails. A missing file then
// fails a comparison against 0600 or 0700 instead of matching by chance.
int mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

// Uses one server fixture and one user across every test function. Usage, context, folders and
// files therefore carry over between tests, so each test compares with a value it reads first
// rather than with an absolute one.
class TestLocalServerLimits : public QObject
{
    Q_OBJECT
private:
    LocalServerFixture m_fixture;
    // Filled once in initTestCase. Each test signs requests with this user's bearer token and sub.
    LocalServerFixture::User m_ada;

    // Asks the fixture for a speech key for Ada on each call, so tests that complete a recording
    // each work with a key of their own.
    QString speechKey() { return m_fixture.apiKey(m_ada); }

    // Reads currentMonthUsageSeconds from the userdata answer. If the member is missing or not an
    // integer, the result is -1, which makes any before-and-after comparison fail visibly.
    qint64 usage()
    {
        return m_fixture.postJson("/api/users/userdata", {{"subid", m_ada.sub}}, m_ada.token)
            .json()
            .value("subData")
            .toObject()
            .value("currentMonthUsageSeconds")
            .toInteger(-1);
    }

    // Sends `request` as it is on a socket of its own; the answer, or what came before the
    // connection closed.
    QByteArray rawExchange(const QByteArray &request) { return rawExchange(m_fixture, request); }
    // The static form also serves fixtures that a test creates itself. It returns an empty array
    // when no connection is made within 5 s, and callers see that as a failed startsWith check.
    static QByteArray rawExchange(LocalServerFixture &fixture, const QByteArray &request)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(fixture.server().port()));
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(request);
        QByteArray answer;
        // Stops waiting once the answer's head is complete or the server has closed the
        // connection, for at most a minute. The body of the answer may be partial, and the final
        // readAll adds whatever came in after the last poll.
        const bool answered = QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains("\r\n\r\n") ||
                       socket.state() == QAbstractSocket::UnconnectedState;
            },
            60000);
        Q_UNUSED(answered) // the caller checks what came
        return answer + socket.readAll();
    }

    // Builds the head of a JSON POST carrying Ada's bearer token. framing must be a complete
    // header line ending in CRLF, such as a Content-Length or Transfer-Encoding line. The CRLF
    // appended after it ends the head, so the body can follow directly.
    QByteArray head(const char *path, const QByteArray &framing)
    {
        return QByteArray("POST ") + path +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_ada.token.toUtf8() +
               "\r\nContent-Type: application/json\r\n" + framing + "\r\n";
    }

private slots:
    // Ada is created once, and every later test depends on her account existing.
    void initTestCase() { m_ada = m_fixture.createUser("Ada Lovelace", "ada@example.com"); }

    void durationsOutsideADayAre400_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("duration"); // JSON text; empty: the member is left out
        // The cases cover values below zero, values past a day, non-integers, numbers sent as
        // strings, values of the wrong JSON type and an absent member.
        const QList<QPair<const char *, const char *>> values = {
            {"minus one", "-1"},
            {"negative text", R"("-5")"},
            {"huge", "1e300"},
            {"int64 max as text", R"("9223372036854775807")"},
            {"int64 max", "9223372036854775807"},
            {"a day and a second", "86401"},
            {"fraction", "3.5"},
            {"null", "null"},
            {"array", "[1]"},
            {"object", "{}"},
            {"boolean", "true"},
            {"missing", ""},
        };
        // path + 11 skips "/api/audio/", which is 11 characters, so row names read like
        // "saveDuration minus one" or "complete null".
        for (const char *path : {"/api/audio/saveDuration", "/api/audio/complete"})
            for (const auto &[name, value] : values)
                QTest::addRow("%s %s", path + 11, name)
                    << QString::fromLatin1(path) << QString::fromLatin1(value);
    }
    void durationsOutsideADayAre400()
    {
        QFETCH(QString, path);
        QFETCH(QString, duration);
        const QString key = speechKey();
        const qint64 before = usage();
        // The closing brace is added when sending, so the optional member can be appended first.
        // For example, with "1e300" the body becomes
        // {"token":"…","authID":"…","durationSeconds":1e300}.
        QString body = QStringLiteral(R"({"token":"%1","authID":"%2")").arg(key, m_ada.sub);
        if (!duration.isEmpty())
            body += QStringLiteral(R"(,"durationSeconds":%1)").arg(duration);
        const auto answer =
            m_fixture.send("POST", path, body.toUtf8() + "}", "application/json", m_ada.token);
        QCOMPARE(answer.status, 400);
        QVERIFY2(answer.json().value("error").toString().contains("durationSeconds"),
                 answer.body.constData());
        // A rejected request must leave the month's usage exactly as it was.
        QCOMPARE(usage(), before);
        // Nothing was kept: the recording completes later with its real length, and only that
        // counts.
        QCOMPARE(m_fixture
                     .postJson("/api/audio/complete",
                               {{"token", key}, {"authID", m_ada.sub}, {"durationSeconds", 7}},
                               m_ada.token)
                     .status,
                 200);
        QCOMPARE(usage(), before + 7);
    }

    void durationsFromNoneToADayAreKept()
    {
        // Checks both ends of the allowed range. Each pass takes a fresh key and checks that
        // exactly that many seconds are added.
        for (const qint64 seconds : {qint64(0), localserver::kMaxDurationSeconds}) {
            const QString key = speechKey();
            const qint64 before = usage();
            QCOMPARE(
                m_fixture
                    .postJson("/api/audio/complete",
                              {{"token", key}, {"authID", m_ada.sub}, {"durationSeconds", seconds}},
                              m_ada.token)
                    .status,
                200);
            QCOMPARE(usage(), before + seconds);
        }
    }

    void uploadedFileDurationsOutsideADayAre400_data()
    {
        QTest::addColumn<QByteArray>("duration");
        QTest::newRow("negative") << QByteArray("-5");
        QTest::newRow("huge") << QByteArray("1e300");
        QTest::newRow("int64 max") << QByteArray("9223372036854775807");
        QTest::newRow("not a number") << QByteArray("twelve");
        QTest::newRow("a day and a second") << QByteArray("86401");
    }
    void uploadedFileDurationsOutsideADayAre400()
    {
        QFETCH(QByteArray, duration);
        const qint64 before = usage();
        // Lists the audio directory first, so the test can check that a rejected upload leaves no
        // file behind.
        const QStringList filesBefore = QDir(m_fixture.dataDir() + "/audio").entryList(QDir::Files);
        const auto answer =
            m_fixture.send("POST", "/api/audio/UploadSingleFile",
                           multipart({{"authID", m_ada.sub.toUtf8()}, {"duration", duration}},
                                     "meeting.mp3", QByteArray(2048, 'a')),
                           "multipart/form-data; boundary=XyZ", m_ada.token);
        QCOMPARE(answer.status, 400);
        QCOMPARE(usage(), before);
        QCOMPARE(QDir(m_fixture.dataDir() + "/audio").entryList(QDir::Files), filesBefore);
    }

    // 100 empty note fields, plus authID, plus the file part make 102 parts. The server must
    // refuse on the part count alone, with an error that names the parts.
    void uploadsOfManyPartsAre400()
    {
        QList<QPair<QByteArray, QByteArray>> fields{{"authID", m_ada.sub.toUtf8()}};
        for (int i = 0; i < 100; ++i)
            fields.append(qMakePair(QByteArray("note"), QByteArray()));
        const auto answer = m_fixture.send("POST", "/api/audio/UploadSingleFile",
                                           multipart(fields, "meeting.wav", QByteArray(64, 'a')),
                                           "multipart/form-data; boundary=XyZ", m_ada.token);
        QCOMPARE(answer.status, 400);
        QVERIFY2(answer.json().value("error").toString().contains("parts"),
                 answer.body.constData());
    }

    void bodiesOverTheLimitAre413_data()
    {
        QTest::addColumn<QByteArray>("framing");
        QTest::addColumn<QByteArray>("body");
        // kBodyLimit + 1, written in decimal for the Content-Length header.
        const QByteArray overLimit = QByteArray::number(kBodyLimit + 1);
        // Each is answered after at most limit + 1 bytes of body: none sends more.
        QTest::newRow("declared length") << "Content-Length: " + overLimit + "\r\n" << QByteArray();
        QTest::newRow("declared 100 MiB")
            << QByteArray("Content-Length: 104857600\r\n") << QByteArray();
        // The same number of bytes sent as a single chunk, the case "many chunks" sends as 64 KiB
        // pieces, and the next row sends under a chunk header that declares 100 MiB.
        QTest::newRow("one chunk") << QByteArray("Transfer-Encoding: chunked\r\n")
                                   << chunked(kBodyLimit + 1, kBodyLimit + 1);
        QTest::newRow("many chunks")
            << QByteArray("Transfer-Encoding: chunked\r\n") << chunked(kBodyLimit + 1, 64 * 1024);
        QTest::newRow("chunk declared 100 MiB")
            << QByteArray("Transfer-Encoding: chunked\r\n")
            << QByteArray::number(100 * 1024 * 1024, 16) + "\r\n" + QByteArray(kBodyLimit + 1, 'x');
    }
    void bodiesOverTheLimitAre413()
    {
        QFETCH(QByteArray, framing);
        QFETCH(QByteArray, body);
        // A raw socket is used so that the framing header and the body bytes go out exactly as
        // built here.
        const QByteArray answer = rawExchange(head("/api/gpt/SaveContext", framing) + body);
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
        // The rest of the body is left unsent or unread, so the answer must announce that the
        // connection will close.
        QVERIFY(answer.toLower().contains("connection: close"));
        // The server is still there for everyone else.
        QCOMPARE(
            m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_ada.sub}}, m_ada.token).status,
            200);
    }

    void bodiesAtTheLimitAreRead()
    {
        // 16 MiB exactly passes the body limit, chunked too, and meets the context's own limit.
        const QByteArray context = "{\"subID\":\"" + m_ada.sub.toUtf8() + "\",\"context\":\"";
        // The 2 subtracted is for the closing quote and brace, so that prefix, filler and suffix
        // add up to exactly kBodyLimit bytes, which the QCOMPARE below checks.
        const QByteArray json = context + QByteArray(kBodyLimit - context.size() - 2, 'x') + "\"}";
        QCOMPARE(json.size(), kBodyLimit);
        // One chunk of the whole body, followed by the terminating zero-size chunk, so the body is
        // complete and is read in full.
        QByteArray body = QByteArray::number(json.size(), 16) + "\r\n" + json + "\r\n0\r\n\r\n";
        const QByteArray answer =
            rawExchange(head("/api/gpt/SaveContext", "Transfer-Encoding: chunked\r\n") + body);
        // Reading the full body is shown by a 400 from the context check rather than a 413 from
        // the transport limit.
        QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.left(200).constData());
        QVERIFY(answer.contains("context is longer than"));
    }

    void unknownPathsDoNotReadBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
            QTest::newRow(method) << QByteArray(method);
    }
    // Each method is sent to a path that has no route. The answer is expected as soon as the head
    // arrives, not after the declared body.
    void unknownPathsDoNotReadBodies()
    {
        QFETCH(QByteArray, method);
        // Declared as 100 MiB, and answered after a kibibyte.
        QByteArray request = head("/api/nothing-here", "Transfer-Encoding: chunked\r\n") +
                             QByteArray::number(100 * 1024 * 1024, 16) + "\r\n" +
                             QByteArray(1024, 'x');
        // "POST" is the first four bytes of the head. Replacing them also works for the shorter
        // "PUT" and the longer "DELETE".
        request.replace(0, 4, method);
        const QByteArray answer = rawExchange(request);
        QVERIFY2(answer.startsWith("HTTP/1.1 404"), answer.left(200).constData());
    }

    // A separate fixture is used so that this reset request cannot clear the data that Ada's
    // shared fixture holds.
    void aPostWithoutALengthHasNoBody()
    {
        // Neither a length nor chunks: HTTP/1.1 says there is no body, so none is waited for.
        LocalServerFixture fresh;
        const QByteArray answer =
            rawExchange(fresh, "POST /_control/reset HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    }

    void namesAndContextsOverTheirLimitsAre400_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        // é is one QChar but two UTF-8 bytes. Names at the limit must pass even though they take
        // twice as many bytes, so the name limit is counted in characters.
        const QString longest(localserver::kMaxNameLength, QChar(u'é'));
        const QString fullContext(localserver::kMaxContextBytes, QLatin1Char('v'));
        QTest::newRow("rename at the limit") << "/api/audio/rename"
                                             << "name" << longest << 200;
        QTest::newRow("rename over") << "/api/audio/rename"
                                     << "name" << longest + "x" << 400;
        QTest::newRow("folder at the limit") << "/api/Folders/create"
                                             << "name" << longest << 200;
        QTest::newRow("folder over") << "/api/Folders/create"
                                     << "name" << longest + "x" << 400;
        QTest::newRow("context at the limit") << "/api/gpt/SaveContext"
                                              << "context" << fullContext << 200;
        QTest::newRow("context over") << "/api/gpt/SaveContext"
                                      << "context" << fullContext + "v" << 400;
        // kMaxContextBytes / 2 + 1 characters of two UTF-8 bytes each come to at least one byte
        // over the limit, although the character count is about half of it. The context limit is
        // therefore checked in UTF-8 bytes.
        QTest::newRow("context over in UTF-8")
            << "/api/gpt/SaveContext"
            << "context" << QString(localserver::kMaxContextBytes / 2 + 1, QChar(u'é')) << 400;
    }
    void namesAndContextsOverTheirLimitsAre400()
    {
        QFETCH(QString, path);
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(int, status);
        // The saved context and the folder count are read before the request, so a 400 can be
        // shown to have changed neither.
        const QString context =
            m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_ada.sub}}, m_ada.token)
                .json()
                .value("response")
                .toString();
        const int folders = m_fixture.get("/api/Folders/load?authID=" + m_ada.sub, m_ada.token)
                                .json()
                                .value("res")
                                .toArray()
                                .size();
        // The same body shape is sent to each path. Only the member under test differs.
        QJsonObject body{{"authID", m_ada.sub}, {"token", "x"}, {member, value}};
        const auto answer = m_fixture.postJson(path, body, m_ada.token);
        QCOMPARE(answer.status, status);
        if (status == 400) {
            QVERIFY2(answer.json().value("error").toString().contains("longer than"),
                     answer.body.constData());
            QCOMPARE(m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_ada.sub}}, m_ada.token)
                         .json()
                         .value("response")
                         .toString(),
                     context);
            QCOMPARE(m_fixture.get("/api/Folders/load?authID=" + m_ada.sub, m_ada.token)
                         .json()
                         .value("res")
                         .toArray()
                         .size(),
                     folders);
        }
    }

    // A profile name one character over the limit is refused at sign-in, and no redirect location
    // is given. A file name built from the same string is refused at upload.
    void overlongProfileAndFileNamesAre400()
    {
        const QString name(localserver::kMaxNameLength + 1, QLatin1Char('n'));
        const auto signIn = m_fixture.approveSignIn("c", {{"name", name}});
        QCOMPARE(signIn.status, 400);
        QVERIFY(signIn.header("location").isEmpty());

        const auto upload =
            m_fixture.send("POST", "/api/audio/UploadSingleFile",
                           multipart({{"authID", m_ada.sub.toUtf8()}, {"duration", "3"}},
                                     name.toUtf8() + ".wav", QByteArray(64, 'a')),
                           "multipart/form-data; boundary=XyZ", m_ada.token);
        QCOMPARE(upload.status, 400);
    }

    // The eight sockets are destroyed with the vector when the test returns, which closes their
    // connections.
    void slowClientsDoNotHoldUpOthers()
    {
        // Eight clients trickle a request head, a byte at a time, for as long as this test runs.
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 8; ++i) {
            slow.push_back(std::make_unique<QTcpSocket>());
            slow.back()->connectToHost(QStringLiteral("127.0.0.1"),
                                       quint16(m_fixture.server().port()));
            QVERIFY(slow.back()->waitForConnected(5000));
            // The head stops partway through a header line, so no slow client ever completes a
            // request.
            slow.back()->write("GET /Privacy HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        }
        QTimer trickle;
        // Writes one byte to each slow socket that is still connected, every 200 ms.
        connect(&trickle, &QTimer::timeout, this, [&] {
            for (const auto &socket : slow)
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("a");
        });
        trickle.start(200);
        // A ninth, ordinary client is answered meanwhile (the fixture waits up to a minute).
        QCOMPARE(m_fixture.send("GET", "/Terms").status, 200);
        QCOMPARE(
            m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_ada.sub}}, m_ada.token).status,
            200);
    }

    // A single client sends a head that never ends, a byte every 200 ms. The server must close the
    // connection within a minute and must never answer it with 200.
    void aClientTricklingItsRequestIsCutOff()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_fixture.server().port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /Privacy HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&] {
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.write("a");
        });
        trickle.start(200);
        // Never a whole request, however long it keeps going: the server hangs up.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 60000);
        QVERIFY(!socket.readAll().contains("200 OK"));
    }

    void dataFilesAreTheUsersAlone()
    {
        // With a umask of zero, any 0600 or 0700 found later must come from the server itself, not
        // from the process umask. The scope guard restores the previous umask even when a check
        // fails early.
        const mode_t previous = ::umask(0); // the most permissive a process can run with
        const auto restoreUmask = qScopeGuard([previous] { ::umask(previous); });
        LocalServerFixture fresh;
        // Sets every Qt permission flag on the data directory, so it starts open to all users.
        // After the restart, it must be found tightened to 0700.
        QFile::setPermissions(fresh.dataDir(), QFileDevice::Permissions(0x7777));
        fresh.restart();
        const auto user = fresh.createUser();
        const auto answer = fresh.send("POST", "/api/audio/UploadSingleFile",
                                       multipart({{"authID", user.sub.toUtf8()}, {"duration", "3"}},
                                                 "meeting.wav", QByteArray(2048, 'a')),
                                       "multipart/form-data; boundary=XyZ", user.token);
        QCOMPARE(answer.status, 200);

        const QString db = fresh.dataDir() + "/vellora-localserver.sqlite";
        for (const QString &dir :
             {fresh.dataDir(), fresh.dataDir() + "/audio", fresh.dataDir() + "/tmp"})
            QCOMPARE(mode(dir), 0700);
        // The database, its WAL and shared-memory files, and each file in the audio directory.
        QStringList files{db, db + "-wal", db + "-shm"};
        for (const QString &audio : QDir(fresh.dataDir() + "/audio").entryList(QDir::Files))
            files << fresh.dataDir() + "/audio/" + audio;
        // Four files means the three database files and exactly one audio file from the upload,
        // which checks that each of these files exists.
        QCOMPARE(files.size(), 4);
        for (const QString &file : std::as_const(files))
            QCOMPARE(mode(file), 0600);
    }

    // Collects one secret of each kind the server issues: speech, continued and translation keys,
    // the billing token, the bearer token, an unexchanged authorization code and a browser
    // session. None may appear in the database files or in the request log.
    void secretsAreHashedInTheDatabaseAndRedactedInTheLog()
    {
        const QString key = speechKey();
        const QString continued = m_fixture.apiKey(m_ada, "/api/auth/continue-key", key);
        const QString translateKey = m_fixture.apiKey(m_ada, "/api/auth/translate-key");
        const QString billing =
            m_fixture.postForm("/api/auth/billing-open-token", {{"authID", m_ada.sub}}, m_ada.token)
                .json()
                .value("error")
                .toString();
        QCOMPARE(m_fixture
                     .postForm("/api/audio/token",
                               {{"token", key},
                                {"tokenText", R"({"text":" kept","start_ms":0})"},
                                {"authID", m_ada.sub}},
                               m_ada.token)
                     .status,
                 200);
        QCOMPARE(m_fixture
                     .postForm("/api/TranslationBilling/RecordToken",
                               {{"Token", translateKey}, {"SubID", m_ada.sub}}, m_ada.token)
                     .status,
                 200);
        QCOMPARE(m_fixture
                     .send("POST", "/api/audio/upload",
                           multipart({{"authID", m_ada.sub.toUtf8()}, {"token", key.toUtf8()}},
                                     "live.wav", QByteArray(64, 'w')),
                           "multipart/form-data; boundary=XyZ", m_ada.token)
                     .status,
                 200);
        // A sign-in in the browser: its code (not exchanged yet) and the cookie naming it.
        const auto approved =
            m_fixture.send("GET", "/authorize?response_type=code&client_id=vellora-desktop"
                                  "&redirect_uri=vellora%3A%2F%2Fcallback&state=s&code_challenge=c"
                                  "&code_challenge_method=S256&auto_approve=1");
        const QString code =
            QUrlQuery(QUrl(QString::fromUtf8(approved.header("location")))).queryItemValue("code");
        const QByteArray cookie = approved.header("set-cookie");
        // Takes the cookie value between its first '=' and its first ';'. For example, "sid=abc;
        // Path=/" gives "abc".
        const QString session = QString::fromUtf8(
            cookie.mid(cookie.indexOf('=') + 1, cookie.indexOf(';') - cookie.indexOf('=') - 1));
        QCOMPARE(m_fixture.send("GET", "/Privacy").status,
                 200); // the cookie goes along, as a browser sends it

        const QStringList secrets{key,         continued, translateKey, billing,
                                  m_ada.token, code,      session};
        // Checks that each secret was actually obtained and has at least 32 characters. This keeps
        // the contains checks below meaningful, since an empty or very short value could be found
        // in almost any bytes.
        for (const QString &secret : secrets)
            QVERIFY2(secret.size() >= 32, qPrintable(secret));

        QByteArray stored;
        const QString db = m_fixture.dataDir() + "/vellora-localserver.sqlite";
        // Files that do not exist are skipped. The raw bytes of the files that do exist are
        // searched as one array.
        for (const QString &file : {db, db + "-wal", db + "-shm"}) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                stored += f.readAll();
        }
        QVERIFY(stored.size() > 0);
        const QByteArray log = m_fixture.send("GET", "/_control/requests").body;
        for (const QString &secret : secrets) {
            QVERIFY2(!stored.contains(secret.toUtf8()), qPrintable(secret));
            // The log is checked for both the plain and the percent-encoded form, since form
            // bodies and query strings carry values encoded.
            QVERIFY2(!log.contains(secret.toUtf8()) &&
                         !log.contains(QUrl::toPercentEncoding(secret)),
                     qPrintable(secret));
        }
        // Only the secrets: the rest of what was sent is shown as it came.
        QVERIFY(log.contains("[redacted]"));
        // The token text "kept" and the percent-encoded sub must still appear. This shows that
        // only the secrets were replaced and the log was not blanked as a whole.
        QVERIFY(log.contains("kept"));
        QVERIFY(log.contains(QUrl::toPercentEncoding(m_ada.sub)));

        // Once the recording is complete its first key is only the transcript's name: it opens
        // no speech session and continues nothing.
        QCOMPARE(m_fixture
                     .postJson("/api/audio/complete",
                               {{"token", key}, {"authID", m_ada.sub}, {"durationSeconds", 2}},
                               m_ada.token)
                     .status,
                 200);
        localserver::SpeechKey found;
        // After completion, neither the first key nor the key continued from it is found any more.
        // The translation key is unaffected, and continue-key with the completed key answers 404.
        QVERIFY(!localserver::lookupSpeechKey(m_fixture.server(), key, &found));
        QVERIFY(!localserver::lookupSpeechKey(m_fixture.server(), continued, &found));
        QVERIFY(localserver::lookupSpeechKey(m_fixture.server(), translateKey, &found));
        QCOMPARE(m_fixture
                     .postForm("/api/auth/continue-key",
                               {{"authID", m_ada.sub}, {"previousKey", key}}, m_ada.token)
                     .status,
                 404);
    }
};

QTEST_GUILESS_MAIN(TestLocalServerLimits)
#include "tst_localserver_limits.moc"
