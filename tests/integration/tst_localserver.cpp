// The local server over real HTTP: every endpoint's answer as the App reads it, access rules,
// limits, malformed bodies, persistence, and the sign-in provider.
#include "local_server_fixture.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

namespace {

// Passed as masterFolderID to create a top-level folder and as folderID to move a transcript out
// of any folder. The folder list reports it back as the parent of a top-level folder, while a
// transcript moved to it shows a null folderID.
const QString kRoot = QStringLiteral("00000000-0000-0000-0000-000000000000");

// Derives the PKCE S256 code_challenge that authorize requests carry. The token exchange then
// needs the matching code_verifier, and signInWithPkce shows that any other verifier gets 403.
QString challengeFor(const QString &verifier)
{
    // Takes the SHA-256 of the verifier's UTF-8 bytes and base64url-encodes it without the
    // trailing '=' padding. The result is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Assembles a multipart/form-data body by hand: one part per text field, then a single file part,
// then the closing delimiter. The boundary must match the one named in the Content-Type header and
// must not occur inside any value, since nothing here escapes or checks for it.
QByteArray multipart(const QByteArray &boundary, const QList<QPair<QByteArray, QByteArray>> &fields,
                     const QByteArray &fileName, const QByteArray &file)
{
    QByteArray body;
    // Fields come first, in list order, each as a header block, a blank line and the raw value. An
    // empty list yields a body with only the file part.
    for (const auto &[name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    // The file part is always named "file" and typed application/octet-stream. The delimiter with
    // two trailing dashes ends the body; without it a multipart parser sees an unterminated
    // message.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file + "\r\n--" +
            boundary + "--\r\n";
    return body;
}

} // namespace

// Qt runs each private slot once, in declaration order, against one shared fixture, so state left
// by one test is seen by later ones. For example, the context Bob saves in
// vocabularyAccountAndBilling is read again in stateSurvivesARestart.
class TestLocalServer : public QObject
{
    Q_OBJECT
private:
    // Shared by every test, including across the restart in stateSurvivesARestart.
    LocalServerFixture m_fixture;
    // Set in initTestCase. Each User carries the sub that request bodies name and the bearer token
    // sent with them.
    LocalServerFixture::User m_ada;
    // Replaced by a fresh account at the end of vocabularyAccountAndBilling after the first
    // account is deleted, so later tests use the new token.
    LocalServerFixture::User m_bob;

    // Gets the key that live-recording reports and the completion are filed under.
    // recordAndComplete passes it as the token field, and liveRecordingBecomesACloudTranscript
    // expects it to start with "temp:".
    QString speechKey(const LocalServerFixture::User &user) { return m_fixture.apiKey(user); }

    LocalServerFixture::Answer upload(const QString &path,
                                      const QList<QPair<QByteArray, QByteArray>> &fields,
                                      const QByteArray &fileName, const QByteArray &file,
                                      const QString &bearer)
    {
        // The same fixed boundary goes into the body and the Content-Type header; changing one
        // without the other leaves the parts unfindable.
        return m_fixture.send("POST", path, multipart("XyZ", fields, fileName, file),
                              "multipart/form-data; boundary=XyZ", bearer);
    }

    // Records a short live recording for Ada with the given final tokens and completes it.
    QString recordAndComplete(const QStringList &words)
    {
        // The caller gets this key back and uses it with cloudRecordFor to find the finished
        // record.
        const QString key = speechKey(m_ada);
        // Token i spans start + 500*i to start + 500*i + 400 ms. For five words, the last word is
        // sent first and covers 3000 to 3400 ms, so the timestamps still give the true order
        // although arrival order is reversed.
        int start = 1000;
        // Reported out of order, as concurrent reports may arrive.
        for (int i = words.size() - 1; i >= 0; --i) {
            // Each word is sent with a leading space and is_final true. Callers expect plain text
            // such as "hello from the local server", with single spaces and no leading space, so
            // they rely on the server ordering by start_ms and trimming the edge.
            const QJsonObject token{{"text", " " + words[i]},
                                    {"start_ms", start + 500 * i},
                                    {"end_ms", start + 500 * i + 400},
                                    {"is_final", true}};
            // tokenText carries the token as compact JSON inside a form field. The answers to
            // these reports are not checked.
            m_fixture.postForm("/api/audio/token",
                               {{"token", key},
                                {"tokenText", QString::fromUtf8(QJsonDocument(token).toJson(
                                                  QJsonDocument::Compact))},
                                {"authID", m_ada.sub}},
                               m_ada.token);
        }
        // Both this call and the completion send 3 seconds, and
        // liveRecordingBecomesACloudTranscript expects audioLength 3.
        m_fixture.postJson("/api/audio/saveDuration",
                           {{"token", key}, {"authID", m_ada.sub}, {"durationSeconds", 3}},
                           m_ada.token);
        // Only the completion's status is checked; if it fails, no cloud record exists for the
        // key.
        const int status =
            m_fixture
                .postJson("/api/audio/complete",
                          {{"token", key}, {"authID", m_ada.sub}, {"durationSeconds", 3}},
                          m_ada.token)
                .status;
        // QCOMPARE leaves with a bare return on failure, which a function returning QString cannot
        // hold, so it runs inside a void lambda. A mismatch marks the test failed and the key is
        // still returned.
        [&] { QCOMPARE(status, 200); }();
        return key;
    }

    // The request of a row of everyApiNeedsTheTokenOfTheUserItNames_data, naming `user`, with
    // `bearer` as its access token.
    LocalServerFixture::Answer apiRequest(const QString &user, const QString &bearer)
    {
        // QFETCH reads the current data row. This helper may only be called from
        // everyApiNeedsTheTokenOfTheUserItNames or revokedTokensAre401, whose data functions
        // supply these four columns.
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, body);
        // Rows of kind "get" send no body and no Content-Type.
        const QByteArray contentType = kind == "form"   ? "application/x-www-form-urlencoded"
                                       : kind == "json" ? "application/json"
                                                        : QByteArray();
        // A sub may hold characters that are not safe in a URL, such as the '|' in the "local|"
        // subs the sign-in provider issues, so the path and form bodies use the percent-encoded
        // form.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(user));
        // Every %1 in path and body is replaced. JSON bodies take the raw sub, since a JSON string
        // carries it as is, while form bodies take the escaped one, like the path.
        return m_fixture.send(method, QString(path).replace("%1", encoded),
                              QString(body).replace("%1", kind == "form" ? encoded : user).toUtf8(),
                              contentType, bearer);
    }

    // Signs in through the browser flow; the fixture's client keeps the provider's cookie, as a
    // browser would.
    LocalServerFixture::User signInThroughBrowser(const QString &name, const QString &email)
    {
        // The same verifier serves every sign-in. Only its hash is sent in the authorize step; the
        // verifier itself is revealed only at the token exchange.
        const QString verifier =
            QStringLiteral("a-verifier-of-enough-length-0123456789-abcdefghij");
        // approveSignIn completes the provider's authorization with this name and email. The
        // answer is read as a redirect whose Location query holds the code.
        const auto approved =
            m_fixture.approveSignIn(challengeFor(verifier), {{"name", name}, {"email", email}});
        const QString code =
            QUrlQuery(QUrl(QString::fromUtf8(approved.header("location")))).queryItemValue("code");
        // The exchange names the registered redirect address exactly;
        // tokenExchangeNeedsTheSameRedirect shows that even a trailing slash is refused. It is
        // sent with no bearer, and a failed exchange yields an empty token string here.
        const QString token = m_fixture
                                  .postForm("/oauth/token",
                                            {{"grant_type", "authorization_code"},
                                             {"client_id", "vellora-desktop"},
                                             {"code", code},
                                             {"code_verifier", verifier},
                                             {"redirect_uri", "vellora://callback"}},
                                            {})
                                  .json()
                                  .value("access_token")
                                  .toString();
        // The sub comes from /userinfo asked with the new access token, so the returned User holds
        // the id the server assigned to this sign-in.
        return {m_fixture.send("GET", "/userinfo", {}, {}, token).json().value("sub").toString(),
                token};
    }

    // Finds Ada's record for a live key in the load v3 list. Other users' records are never
    // searched. An empty object means no record carries the key, which foldersNestMoveAndCount
    // uses to confirm a deletion.
    QJsonObject cloudRecordFor(const QString &liveToken)
    {
        // The whole list is fetched on every call, so each lookup reflects the server's state at
        // that moment.
        for (const QJsonValue &v :
             m_fixture.get("/api/Transcripts/load/v3?authID=" + m_ada.sub, m_ada.token)
                 .json()
                 .value("res")
                 .toArray())
            if (v.toObject().value("liveTokenID").toString() == liveToken)
                return v.toObject();
        return {};
    }

private slots:
    // Runs once before the first test. Both accounts are created through the fixture, not through
    // the browser flow.
    void initTestCase()
    {
        m_ada = m_fixture.createUser("Ada Lovelace", "ada@example.com");
        m_bob = m_fixture.createUser("Bob", "bob@example.com");
    }

    // One row per endpoint. Values other than the user, such as token "x" or recordID "x", name
    // nothing that exists, so a request with the right token may still fail. The test therefore
    // checks only that such a request is not refused with 401.
    void everyApiNeedsTheTokenOfTheUserItNames_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind"); // form, json, get
        QTest::addColumn<QString>("body"); // with %1 for the user
        QTest::newRow("desktop-key") << QByteArray("POST") << "/api/auth/desktop-key"
                                     << "form"
                                     << "authID=%1";
        QTest::newRow("continue-key") << QByteArray("POST") << "/api/auth/continue-key"
                                      << "form"
                                      << "authID=%1&previousKey=x";
        QTest::newRow("translate-key") << QByteArray("POST") << "/api/auth/translate-key"
                                       << "form"
                                       << "authID=%1";
        // tokenText=%7B%7D is an escaped "{}", an empty JSON object.
        QTest::newRow("token") << QByteArray("POST") << "/api/audio/token"
                               << "form"
                               << "token=x&tokenText=%7B%7D&authID=%1";
        // The brackets are escaped as %5B and %5D, giving fields named tokens[0].token,
        // tokens[0].tokenText and tokens[0].authID, the indexed form TokenList reads.
        QTest::newRow("TokenList")
            << QByteArray("POST") << "/api/audio/TokenList"
            << "form"
            << "tokens%5B0%5D.token=x&tokens%5B0%5D.tokenText=%7B%7D&tokens%5B0%5D.authID=%1";
        QTest::newRow("saveDuration") << QByteArray("POST") << "/api/audio/saveDuration"
                                      << "json"
                                      << R"({"token":"x","authID":"%1","durationSeconds":1})";
        QTest::newRow("complete") << QByteArray("POST") << "/api/audio/complete"
                                  << "json"
                                  << R"({"token":"x","authID":"%1","durationSeconds":1})";
        QTest::newRow("load v3") << QByteArray("GET") << "/api/Transcripts/load/v3?authID=%1"
                                 << "get"
                                 << "";
        QTest::newRow("loadsingle")
            << QByteArray("GET") << "/api/Transcripts/loadsingle?authID=%1&recordID=x"
            << "get"
            << "";
        QTest::newRow("folders load") << QByteArray("GET") << "/api/Folders/load?authID=%1"
                                      << "get"
                                      << "";
        // Each row puts the user under the field its endpoint reads: "sub" for delete and rename,
        // "subID" for the gpt and aiTools rows, "userId" for accdell and "subid" for userdata.
        QTest::newRow("delete") << QByteArray("POST") << "/api/transcripts/delete/v2"
                                << "json"
                                << R"({"token":"x","sub":"%1"})";
        QTest::newRow("folder create")
            << QByteArray("POST") << "/api/Folders/create"
            << "json"
            << R"({"authID":"%1","name":"n","masterFolderID":"00000000-0000-0000-0000-000000000000"})";
        QTest::newRow("move") << QByteArray("POST") << "/api/Folders/move-transcript"
                              << "json"
                              << R"({"authID":"%1","transcriptID":"x","folderID":"y"})";
        QTest::newRow("rename") << QByteArray("POST") << "/api/audio/rename"
                                << "json"
                                << R"({"token":"x","sub":"%1","name":"n"})";
        QTest::newRow("ai tools") << QByteArray("POST") << "/api/aiTools/load"
                                  << "json"
                                  << R"({"subID":"%1"})";
        QTest::newRow("single text") << QByteArray("POST") << "/api/gpt/SingleText"
                                     << "json"
                                     << R"({"subID":"%1","text":"t","prompt":"title"})";
        QTest::newRow("get context") << QByteArray("POST") << "/api/gpt/GetContext"
                                     << "json"
                                     << R"({"subID":"%1"})";
        QTest::newRow("save context") << QByteArray("POST") << "/api/gpt/SaveContext"
                                      << "json"
                                      << R"({"subID":"%1","context":"c"})";
        // The billing rows spell their fields Token and SubID, with capitals.
        QTest::newRow("heartbeat") << QByteArray("POST") << "/api/TranslationBilling/RecordToken"
                                   << "form"
                                   << "Token=x&SubID=%1";
        QTest::newRow("billing complete")
            << QByteArray("POST") << "/api/TranslationBilling/RecordComplete"
            << "form"
            << "Token=x&SubID=%1";
        QTest::newRow("accdell") << QByteArray("POST") << "/api/users/accdell"
                                 << "json"
                                 << R"({"userId":"%1"})";
        QTest::newRow("userdata") << QByteArray("POST") << "/api/users/userdata"
                                  << "json"
                                  << R"({"subid":"%1"})";
        QTest::newRow("billing token") << QByteArray("POST") << "/api/auth/billing-open-token"
                                       << "form"
                                       << "authID=%1";
    }
    void everyApiNeedsTheTokenOfTheUserItNames()
    {
        // A user of its own: the account deletion among these revokes its tokens.
        const auto owner = m_fixture.createUser("Owen", "owen@example.com");
        // With no bearer at all the answer is 401, and its JSON body carries an error field.
        const auto anonymous = apiRequest(owner.sub, {});
        QCOMPARE(anonymous.status, 401);
        QVERIFY(anonymous.json().contains("error"));
        // A string that is not a token issued by the server is refused the same way.
        QCOMPARE(apiRequest(owner.sub, "not-a-token").status, 401);
        // Bob's token is valid but belongs to another user, and it must still get 401, so a token
        // only opens calls for its own sub.
        QCOMPARE(apiRequest(owner.sub, m_bob.token).status, 401);
        // The owner's own token passes the access check. The status may still be an error for the
        // placeholder values, which is why the check is != 401.
        QVERIFY(apiRequest(owner.sub, owner.token).status != 401);
    }

    // Reuses the whole endpoint table, so each kind of revocation is checked against every
    // endpoint.
    void revokedTokensAre401_data() { everyApiNeedsTheTokenOfTheUserItNames_data(); }
    void revokedTokensAre401()
    {
        // Signed out in the browser the sign-in went through.
        const auto signedOut = signInThroughBrowser("Lin", "lin@example.com");
        // Before the logout the fresh token works, so the later 401 comes from the logout and not
        // from a bad sign-in.
        QVERIFY(apiRequest(signedOut.sub, signedOut.token).status != 401);
        // The logout carries no bearer; it acts through the provider cookie the client kept from
        // signInThroughBrowser, and answers 302.
        QCOMPARE(
            m_fixture
                .send("GET", "/v2/logout?client_id=vellora-desktop&returnTo=vellora%3A%2F%2Flogout")
                .status,
            302);
        // Afterwards, the access token issued to that session is refused by both the API and
        // /userinfo.
        QCOMPARE(apiRequest(signedOut.sub, signedOut.token).status, 401);
        QCOMPARE(m_fixture.send("GET", "/userinfo", {}, {}, signedOut.token).status, 401);

        // The account deleted.
        const auto deleted = m_fixture.createUser("Dee", "dee@example.com");
        // Deleting the account succeeds with its own token. After that, the same token is refused
        // by every endpoint in the table.
        QCOMPARE(m_fixture.postJson("/api/users/accdell", {{"userId", deleted.sub}}, deleted.token)
                     .status,
                 200);
        QCOMPARE(apiRequest(deleted.sub, deleted.token).status, 401);
    }

    // Each row holds a body the server cannot accept for its content type. All are sent with Ada's
    // valid token, so the 400 comes from the body and not from the access check.
    void malformedBodiesAre400_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("json not json")
            << "/api/gpt/SaveContext" << QByteArray("application/json") << QByteArray("{nope");
        // Well-formed JSON whose top level is an array rather than an object.
        QTest::newRow("json array")
            << "/api/gpt/SaveContext" << QByteArray("application/json") << QByteArray("[1]");
        // %ZZ is not a valid percent escape.
        QTest::newRow("form bad escape")
            << "/api/auth/desktop-key" << QByteArray("application/x-www-form-urlencoded")
            << QByteArray("authID=%ZZ");
        // The escapes decode to bytes that are not valid UTF-8.
        QTest::newRow("form not utf-8")
            << "/api/auth/desktop-key" << QByteArray("application/x-www-form-urlencoded")
            << QByteArray("authID=%FF%FE");
        // Parses fine but has no authID, the field that names the user.
        QTest::newRow("form without user")
            << "/api/auth/desktop-key" << QByteArray("application/x-www-form-urlencoded")
            << QByteArray("nobody=1");
        // multipart/form-data without a boundary parameter, so the parts cannot be located.
        QTest::newRow("multipart without boundary")
            << "/api/audio/UploadSingleFile" << QByteArray("multipart/form-data")
            << QByteArray("garbage");
        // The upload endpoint accepts only multipart bodies.
        QTest::newRow("not multipart")
            << "/api/audio/UploadSingleFile" << QByteArray("application/json") << QByteArray("{}");
    }
    void malformedBodiesAre400()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // Only the status is checked; the answer body is not examined.
        QCOMPARE(m_fixture.send("POST", path, body, contentType, m_ada.token).status, 400);
        // The server is still there.
        QCOMPARE(m_fixture.get("/api/Folders/load?authID=" + m_ada.sub, m_ada.token).status, 200);
    }

    // The fixture's client would have to send a whole body, so a raw socket sends only a request
    // head announcing 1075000000 bytes, more than 1 GiB (1073741824 bytes). The server must answer
    // 413 from the Content-Length alone, without waiting for a body that never comes.
    void uploadsOverOneGibibyteAre413()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_fixture.server().port()));
        // Allows 5 s for the loopback connection.
        QVERIFY(socket.waitForConnected(5000));
        socket.write("POST /api/audio/UploadSingleFile HTTP/1.1\r\nHost: "
                     "127.0.0.1\r\nAuthorization: Bearer " +
                     m_ada.token.toUtf8() +
                     "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: "
                     "1075000000\r\n\r\n");
        // Polls for up to 10 s. waitForReadyRead(100) lets the socket take in whatever has
        // arrived, and bytesAvailable covers data already buffered.
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0 || socket.waitForReadyRead(100),
                                 10000);
        // Only the status line is checked; the rest of the answer is ignored.
        QVERIFY2(socket.readAll().startsWith("HTTP/1.1 413"), "no 413 for an oversized upload");
        // An ordinary body larger than the API accepts is refused the same way.
        QCOMPARE(m_fixture
                     .send("POST", "/api/gpt/SaveContext", QByteArray(17 * 1024 * 1024, 'x'),
                           "application/json", m_ada.token)
                     .status,
                 413);
    }

    // Follows a live recording from its reports to a stored cloud transcript. The audio is
    // uploaded under the live key, the record is listed and loaded in full, and the stored audio
    // is fetched back. Finally, Bob is refused both reporting to it and reading it.
    void liveRecordingBecomesACloudTranscript()
    {
        const QString key = recordAndComplete({"hello", "from", "the", "local", "server"});
        QVERIFY(key.startsWith("temp:"));
        // A minimal WAV-like byte string. The same bytes are sent and later compared with what
        // /media serves.
        const QString wav = QByteArray("RIFF....WAVEfmt ") + QByteArray(100, '\0');
        // The upload names the live key as its token, so the audio is later found on the record
        // found by that key.
        QCOMPARE(
            upload("/api/audio/upload",
                   {{"authID", m_ada.sub.toUtf8()}, {"token", key.toUtf8()}, {"duration", "3"}},
                   "live_1.wav", wav.toUtf8(), m_ada.token)
                .status,
            200);
        const QJsonObject record = cloudRecordFor(key);
        // The five word texts, reported with leading spaces and in reverse order, come back in
        // time order joined by single spaces.
        QCOMPARE(record.value("plainText").toString(),
                 QStringLiteral("hello from the local server"));
        QCOMPARE(record.value("audioLength").toInt(), 3);
        // A live recording that was never renamed has a null fileName.
        QVERIFY(record.value("fileName").isNull());
        QVERIFY(!record.value("recordID").toString().isEmpty());
        // createdAt must parse as an ISO 8601 date with milliseconds.
        QVERIFY(QDateTime::fromString(record.value("createdAt").toString(), Qt::ISODateWithMs)
                    .isValid());

        const QJsonObject full = m_fixture
                                     .get("/api/Transcripts/loadsingle?authID=" + m_ada.sub +
                                              "&recordID=" + record.value("recordID").toString(),
                                          m_ada.token)
                                     .json()
                                     .value("res")
                                     .toObject();
        // Only the first transcription is examined. Its status 1 contrasts with the 0 of an
        // uploaded file still waiting in uploadedFileWaitsForTranscription.
        const QJsonObject transcription = full.value("transcriptions").toArray().first().toObject();
        QCOMPARE(transcription.value("status").toInt(), 1);
        QCOMPARE(transcription.value("liveTokenID").toString(), key);
        // fileLocation is an absolute URL on this server; stripping the base URL leaves the path
        // that send expects.
        const QString audioUrl = full.value("fileLocation").toString();
        QVERIFY(audioUrl.startsWith(m_fixture.server().baseUrl() + "/media/"));
        // Fetched with no bearer token, so the media path alone is enough to get the audio.
        const auto audio = m_fixture.send("GET", audioUrl.mid(m_fixture.server().baseUrl().size()));
        QCOMPARE(audio.status, 200);
        // Must be byte-for-byte equal to what was uploaded.
        QCOMPARE(audio.body, wav.toUtf8());

        // Bob can neither report to Ada's recording nor see it.
        QCOMPARE(m_fixture
                     .postJson("/api/audio/complete",
                               {{"token", key}, {"authID", m_bob.sub}, {"durationSeconds", 1}},
                               m_bob.token)
                     .status,
                 404);
        // Bob gets a null res for Ada's recordID instead of her record; the status is not checked.
        QVERIFY(m_fixture
                    .get("/api/Transcripts/loadsingle?authID=" + m_bob.sub +
                             "&recordID=" + record.value("recordID").toString(),
                         m_bob.token)
                    .json()
                    .value("res")
                    .isNull());
    }

    // Checks continuation keys and the batched TokenList report, then that tokens reported in one
    // batch make up the plain text after completion.
    void remainingTokensAndContinuationKeys()
    {
        const QString key = speechKey(m_ada);
        // Continuing from the current key issues a different, non-empty key.
        const QString continued = m_fixture.apiKey(m_ada, "/api/auth/continue-key", key);
        QVERIFY(!continued.isEmpty() && continued != key);
        // Bob cannot continue a key that belongs to Ada. The answer is 404, not 401, because Bob's
        // token is valid for his own sub.
        QCOMPARE(m_fixture
                     .postForm("/api/auth/continue-key",
                               {{"authID", m_bob.sub}, {"previousKey", key}}, m_bob.token)
                     .status,
                 404);

        // Fields are indexed tokens[0], tokens[1] and tokens[2], each with its own token,
        // tokenText and authID; here all three name the same key and user.
        QList<QPair<QString, QString>> fields;
        const QStringList words = {" one", " two", " three"};
        for (int i = 0; i < words.size(); ++i) {
            const QString prefix = QStringLiteral("tokens[%1].").arg(i);
            // Word i is reported at i*100 to i*100+50 ms, so " two" spans 100 to 150 ms. speaker
            // and language are JSON null, and no is_final field is sent.
            fields
                << qMakePair(prefix + "token", key)
                << qMakePair(
                       prefix + "tokenText",
                       QStringLiteral(
                           R"({"text":"%1","start_ms":%2,"end_ms":%3,"speaker":null,"language":null})")
                           .arg(words[i])
                           .arg(i * 100)
                           .arg(i * 100 + 50))
                << qMakePair(prefix + "authID", m_ada.sub);
        }
        const auto answer = m_fixture.postForm("/api/audio/TokenList", fields, m_ada.token);
        QCOMPARE(answer.status, 200);
        // stored counts the tokens accepted from the batch: 3 for three.
        QCOMPARE(answer.json().value("stored").toInt(), 3);
        // Completes without a saveDuration call; only durationSeconds 2 is given.
        m_fixture.postJson("/api/audio/complete",
                           {{"token", key}, {"authID", m_ada.sub}, {"durationSeconds", 2}},
                           m_ada.token);
        // The leading spaces of the reported texts are gone in the expected text.
        QCOMPARE(cloudRecordFor(key).value("plainText").toString(),
                 QStringLiteral("one two three"));
    }

    // Creates a two-level folder tree, moves a live transcript into the inner folder and back to
    // the root, then renames and deletes it by its live key. The folder list and the transcript
    // record are checked after each step.
    void foldersNestMoveAndCount()
    {
        const auto created = m_fixture.postJson(
            "/api/Folders/create",
            {{"authID", m_ada.sub}, {"name", "Work"}, {"masterFolderID", kRoot}}, m_ada.token);
        QCOMPARE(created.status, 200);
        // recordID in the create answer is the new folder's id, which becomes the parent of the
        // next folder.
        const QString work = created.json().value("recordID").toString();
        const QString meetings =
            m_fixture
                .postJson("/api/Folders/create",
                          {{"authID", m_ada.sub}, {"name", "Meetings"}, {"masterFolderID", work}},
                          m_ada.token)
                .json()
                .value("recordID")
                .toString();
        // A parent id that names no folder is refused with 404.
        QCOMPARE(m_fixture
                     .postJson("/api/Folders/create",
                               {{"authID", m_ada.sub}, {"name", "x"}, {"masterFolderID", "nope"}},
                               m_ada.token)
                     .status,
                 404);

        const QString key = recordAndComplete({"moved"});
        const QString recordId = cloudRecordFor(key).value("recordID").toString();
        QCOMPARE(
            m_fixture
                .postJson(
                    "/api/Folders/move-transcript",
                    {{"authID", m_ada.sub}, {"transcriptID", recordId}, {"folderID", meetings}},
                    m_ada.token)
                .status,
            200);
        // After the move the record reports both the folder id and the folder's name; each call
        // fetches the list afresh.
        QCOMPARE(cloudRecordFor(key).value("folderID").toString(), meetings);
        QCOMPARE(cloudRecordFor(key).value("folderName").toString(), QStringLiteral("Meetings"));

        const QJsonArray folders =
            m_fixture.get("/api/Folders/load?authID=" + m_ada.sub, m_ada.token)
                .json()
                .value("res")
                .toArray();
        QHash<QString, QJsonObject> byId;
        for (const QJsonValue &f : folders)
            byId.insert(f.toObject().value("recordID").toString(), f.toObject());
        // Parents come back as given at creation: kRoot for Work and Work's id for Meetings.
        QCOMPARE(byId.value(work).value("masterFolderID").toString(), kRoot);
        QCOMPARE(byId.value(meetings).value("masterFolderID").toString(), work);
        // fileCount counts the one transcript moved into Meetings; Work's count is not checked.
        QCOMPARE(byId.value(meetings).value("fileCount").toInt(), 1);
        // A folder created without a colour is expected to come back with this one.
        QCOMPARE(byId.value(work).value("color").toString(), QStringLiteral("#2D6CF6"));
        QVERIFY(
            QDateTime::fromString(byId.value(work).value("createdAt").toString(), Qt::ISODateWithMs)
                .isValid());

        // Back to the root, then renamed and deleted by its live token.
        m_fixture.postJson("/api/Folders/move-transcript",
                           {{"authID", m_ada.sub}, {"transcriptID", recordId}, {"folderID", kRoot}},
                           m_ada.token);
        // Moving to kRoot leaves the record with a null folderID, not with kRoot.
        QVERIFY(cloudRecordFor(key).value("folderID").isNull());
        // The new name has a non-ASCII letter and quotes, to check that it survives JSON encoding
        // in both directions unchanged.
        m_fixture.postJson("/api/audio/rename",
                           {{"token", key}, {"sub", m_ada.sub}, {"name", "Zürich \"stand-up\""}},
                           m_ada.token);
        QCOMPARE(cloudRecordFor(key).value("fileName").toString(),
                 QStringLiteral("Zürich \"stand-up\""));
        // delete/v2 addresses the transcript by its live key and answers with the number of
        // records deleted, 1 here.
        QCOMPARE(m_fixture
                     .postJson("/api/transcripts/delete/v2", {{"token", key}, {"sub", m_ada.sub}},
                               m_ada.token)
                     .json()
                     .value("deleted")
                     .toInt(),
                 1);
        // An empty object from cloudRecordFor means the record is no longer listed.
        QVERIFY(cloudRecordFor(key).isEmpty());
    }

    // Uploads a file whose name contains a path. The server keeps only the last component as the
    // display name and stores the bytes under the record id inside the data directory.
    void uploadedFileWaitsForTranscription()
    {
        const auto answer = upload("/api/audio/UploadSingleFile",
                                   {{"authID", m_ada.sub.toUtf8()}, {"duration", "12"}},
                                   "../../etc/meeting.mp3", QByteArray(2048, 'a'), m_ada.token);
        // UploadSingleFile returns the new record's id at once.
        QCOMPARE(answer.status, 200);
        const QString recordId = answer.json().value("recordID").toString();
        QVERIFY(!recordId.isEmpty());
        const QJsonObject full =
            m_fixture
                .get("/api/Transcripts/loadsingle?authID=" + m_ada.sub + "&recordID=" + recordId,
                     m_ada.token)
                .json()
                .value("res")
                .toObject();
        // The directory parts "../../etc/" are dropped from the display name.
        QCOMPARE(full.value("fileName").toString(), QStringLiteral("meeting.mp3"));
        QCOMPARE(full.value("audioLength").toInt(), 12);
        // Status 0 means no transcript has been produced yet.
        QCOMPARE(full.value("transcriptions").toArray().first().toObject().value("status").toInt(),
                 0);
        // Stored under a name of the server's own, inside the data directory.
        QCOMPARE(QDir(m_fixture.dataDir() + "/audio").entryList({recordId + ".*"}).size(), 1);
    }

    // Checks the shape of each AI tool and that types 0 to 4 are all present. It then runs three
    // tools, checks that Bob cannot run Ada's tool, and runs the title prompt.
    void aiToolsCatalogueAndRuns()
    {
        const QJsonArray tools =
            m_fixture.postJson("/api/aiTools/load", {{"subID", m_ada.sub}}, m_ada.token)
                .json()
                .value("aiTools")
                .toArray();
        // At least five tools must be listed.
        QVERIFY(tools.size() >= 5);
        QSet<int> types;
        QHash<int, QString> idByType;
        for (const QJsonValue &v : tools) {
            const QJsonObject tool = v.toObject();
            // These fields must be JSON strings; the key name serves as the failure message.
            for (const char *key : {"aiToolID", "userID", "label", "icon", "targetLanguage"})
                QVERIFY2(tool.value(key).isString(), key);
            for (const char *key : {"isDefault", "enableTranslate", "enableGrammar", "enableFormat",
                                    "enableSummary", "enableBulletPoints", "enableTodoList"})
                QVERIFY2(tool.value(key).isBool(), key);
            // JSON has a single number type, so isDouble also accepts integer values.
            QVERIFY(tool.value("type").isDouble() && tool.value("position").isDouble());
            // prompt must be present but may hold any type, null included.
            QVERIFY(tool.contains("prompt"));
            types << tool.value("type").toInt();
            // idByType keeps one id per type; if two tools share a type, the one listed later
            // wins.
            idByType.insert(tool.value("type").toInt(), tool.value("aiToolID").toString());
        }
        QVERIFY(types.contains(0) && types.contains(1) && types.contains(2) && types.contains(4) &&
                types.contains(3));

        // Runs a tool by type and id on Ada's behalf; the token field is the placeholder "t".
        auto run = [&](int type, const QString &text) {
            return m_fixture.postJson("/api/gpt/v2/edit",
                                      {{"token", "t"},
                                       {"type", type},
                                       {"text", text},
                                       {"promptID", idByType.value(type)}},
                                      m_ada.token);
        };
        // Type 1 collapses repeated spaces, fixes the space around the period and capitalises
        // sentences: "hello   world .this is fine" becomes "Hello world. This is fine.".
        QCOMPARE(run(1, "hello   world .this is fine").json().value("doneText").toString(),
                 QStringLiteral("Hello world. This is fine."));
        // Type 3 makes one bullet per sentence and adds a missing final period: "Second point"
        // becomes "• Second point.".
        QCOMPARE(run(3, "First point. Second point").json().value("doneText").toString(),
                 QStringLiteral("• First point.\n• Second point."));
        // Type 0 is only checked for "amigo" in any case, so the rest of the wording is free; the
        // raw body serves as the failure message.
        const auto translated = run(0, "Hello my friend");
        QCOMPARE(translated.status, 200);
        QVERIFY2(
            translated.json().value("doneText").toString().contains("amigo", Qt::CaseInsensitive),
            translated.body.constData());
        // Another user's tool is not Bob's to run.
        QCOMPARE(
            m_fixture
                .postJson(
                    "/api/gpt/v2/edit",
                    {{"token", "t"}, {"type", 1}, {"text", "x"}, {"promptID", idByType.value(1)}},
                    m_bob.token)
                .status,
            404);
        // The title prompt capitalises each word of the text: "the quarterly budget review went
        // well" becomes "Quarterly Budget Review Went Well".
        const QString title = m_fixture
                                  .postJson("/api/gpt/SingleText",
                                            {{"subID", m_ada.sub},
                                             {"text", "the quarterly budget review went well"},
                                             {"prompt", "title"}},
                                            m_ada.token)
                                  .json()
                                  .value("response")
                                  .toString();
        QCOMPARE(title, QStringLiteral("Quarterly Budget Review Went Well"));
    }

    // Covers Bob's saved vocabulary context, translation billing, account data, the billing page
    // and account deletion, then recreates Bob.
    void vocabularyAccountAndBilling()
    {
        // A user who never saved a context gets a null response.
        QVERIFY(m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_bob.sub}}, m_bob.token)
                    .json()
                    .value("response")
                    .isNull());
        // stateSurvivesARestart reads this context again for m_bob, so it depends on this test
        // having run first.
        m_fixture.postJson("/api/gpt/SaveContext",
                           {{"subID", m_bob.sub}, {"context", "Vellora, Soniox, Ljubljana"}},
                           m_bob.token);
        QCOMPARE(m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_bob.sub}}, m_bob.token)
                     .json()
                     .value("response")
                     .toString(),
                 QStringLiteral("Vellora, Soniox, Ljubljana"));

        // The translation key comes back under api_key and is the Token the billing calls report
        // against.
        const QString translateKey =
            m_fixture.postForm("/api/auth/translate-key", {{"authID", m_bob.sub}}, m_bob.token)
                .json()
                .value("api_key")
                .toString();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_fixture
                         .postForm("/api/TranslationBilling/RecordToken",
                                   {{"Token", translateKey}, {"SubID", m_bob.sub}}, m_bob.token)
                         .status,
                     200);
        QCOMPARE(m_fixture
                     .postForm("/api/TranslationBilling/RecordComplete",
                               {{"Token", translateKey}, {"SubID", m_bob.sub}}, m_bob.token)
                     .status,
                 200);
        const QJsonObject subData =
            m_fixture.postJson("/api/users/userdata", {{"subid", m_bob.sub}}, m_bob.token)
                .json()
                .value("subData")
                .toObject();
        // After the three heartbeats and the one completion above, the month's usage must read
        // exactly 15 seconds.
        QCOMPARE(subData.value("currentMonthUsageSeconds").toInt(), 15);
        QVERIFY(subData.value("maxAllowedSeconds").toInt() > 0);
        QVERIFY(!subData.value("planName").toString().isEmpty());

        // The one-time token for the billing page is read from the error field of the answer.
        const QString billingToken =
            m_fixture.postForm("/api/auth/billing-open-token", {{"authID", m_bob.sub}}, m_bob.token)
                .json()
                .value("error")
                .toString();
        QVERIFY(!billingToken.isEmpty());
        // /subscribe takes that token in the query with no bearer and shows a page naming the plan
        // Local Free; a token it never issued gets 403.
        const auto page = m_fixture.send("GET", "/subscribe?token=" + billingToken);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("Local Free"));
        QCOMPARE(m_fixture.send("GET", "/subscribe?token=forged").status, 403);
        // Bob deletes his own account, using his own token.
        QCOMPARE(
            m_fixture.postJson("/api/users/accdell", {{"userId", m_bob.sub}}, m_bob.token).status,
            200);
        m_bob = m_fixture.createUser("Bob", "bob@example.com"); // the deletion revoked Bob's token
        // The Privacy and Terms pages are served with no token.
        QCOMPARE(m_fixture.send("GET", "/Privacy").status, 200);
        QCOMPARE(m_fixture.send("GET", "/Terms").status, 200);
    }

    // Runs the whole authorization code flow with PKCE: the consent page, the approval redirect,
    // and a failed exchange that spends the code. A second approval and exchange follow, then the
    // profile and the logout.
    void signInWithPkce()
    {
        const QString verifier =
            QStringLiteral("a-verifier-of-enough-length-0123456789-abcdefghij");
        QUrlQuery query;
        query.addQueryItem("response_type", "code");
        query.addQueryItem("client_id", "vellora-desktop");
        query.addQueryItem("redirect_uri", "vellora://callback");
        // The state holds '@' and a space, so its encoding and decoding on the way back are
        // checked.
        query.addQueryItem("state", "st@te 1");
        query.addQueryItem("code_challenge", challengeFor(verifier));
        query.addQueryItem("code_challenge_method", "S256");
        query.addQueryItem("scope", "openid profile email");
        // FullyEncoded escapes every reserved character, including the ':' and '/' of the redirect
        // address.
        const QString authorize = "/authorize?" + query.toString(QUrl::FullyEncoded);

        // Without auto_approve, the provider shows a consent page with a form instead of
        // redirecting.
        const auto page = m_fixture.send("GET", authorize);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<form"));

        // auto_approve with a name and email skips the form and approves at once, answering with a
        // redirect.
        const auto approved = m_fixture.send(
            "GET", authorize + "&auto_approve=1&name=Grace%20Hopper&email=grace%40example.com");
        QCOMPARE(approved.status, 302);
        const QUrl callback(QString::fromUtf8(approved.header("location")));
        QCOMPARE(callback.scheme(), QStringLiteral("vellora"));
        const QUrlQuery returned(callback);
        // Once fully decoded, the state comes back exactly as sent.
        QCOMPARE(returned.queryItemValue("state", QUrl::FullyDecoded), QStringLiteral("st@te 1"));
        const QString code = returned.queryItemValue("code");

        // Every exchange sends the registered redirect address and no bearer.
        auto exchange = [&](const QString &withCode, const QString &withVerifier) {
            return m_fixture.postForm("/oauth/token",
                                      {{"grant_type", "authorization_code"},
                                       {"client_id", "vellora-desktop"},
                                       {"code", withCode},
                                       {"code_verifier", withVerifier},
                                       {"redirect_uri", "vellora://callback"}},
                                      {});
        };
        // A wrong verifier is refused.
        QCOMPARE(exchange(code, verifier + "x").status, 403);
        // A code is spent by any attempt: the right verifier no longer helps.
        QCOMPARE(exchange(code, verifier).status, 403);

        // A fresh approval is needed because the first code is spent.
        const auto again = m_fixture.send(
            "GET", authorize + "&auto_approve=1&name=Grace%20Hopper&email=grace%40example.com");
        const QString code2 =
            QUrlQuery(QUrl(QString::fromUtf8(again.header("location")))).queryItemValue("code");
        const auto tokens = exchange(code2, verifier);
        QCOMPARE(tokens.status, 200);
        const QString accessToken = tokens.json().value("access_token").toString();
        QVERIFY(!accessToken.isEmpty());

        const QJsonObject profile = m_fixture.send("GET", "/userinfo", {}, {}, accessToken).json();
        QCOMPARE(profile.value("name").toString(), QStringLiteral("Grace Hopper"));
        QCOMPARE(profile.value("email").toString(), QStringLiteral("grace@example.com"));
        // Subs issued by this provider begin with "local|".
        QVERIFY(profile.value("sub").toString().startsWith("local|"));
        QCOMPARE(m_fixture.send("GET", "/userinfo", {}, {}, "forged").status, 401);

        // The logout has no bearer; it acts on the provider cookie the client holds from the
        // approvals above.
        const auto logout = m_fixture.send(
            "GET", "/v2/logout?client_id=vellora-desktop&returnTo=vellora%3A%2F%2Flogout");
        QCOMPARE(logout.status, 302);
        // It redirects to returnTo exactly as given, once decoded.
        QCOMPARE(logout.header("location"), QByteArray("vellora://logout"));
        // The access token from this session no longer works after the logout.
        QCOMPARE(m_fixture.send("GET", "/userinfo", {}, {}, accessToken).status, 401);
    }

    void tokenExchangeNeedsTheSameRedirect()
    {
        const QString verifier =
            QStringLiteral("a-verifier-of-enough-length-0123456789-abcdefghij");
        // A hand-built authorize query with the redirect address percent-encoded; auto_approve
        // skips the consent page.
        const auto approved = m_fixture.send(
            "GET", "/authorize?response_type=code&client_id=vellora-desktop&redirect_uri=vellora%"
                   "3A%2F%2Fcallback"
                   "&state=s&code_challenge=" +
                       challengeFor(verifier) + "&code_challenge_method=S256&auto_approve=1");
        const QString code =
            QUrlQuery(QUrl(QString::fromUtf8(approved.header("location")))).queryItemValue("code");
        QVERIFY(!code.isEmpty());
        const auto exchanged = m_fixture.postForm("/oauth/token",
                                                  {{"grant_type", "authorization_code"},
                                                   {"client_id", "vellora-desktop"},
                                                   {"code", code},
                                                   {"code_verifier", verifier},
                                                   {"redirect_uri", "vellora://callback/"}},
                                                  {});
        QCOMPARE(exchanged.status, 403);
        QVERIFY(!exchanged.json().contains("access_token"));
    }

    void authorizeRefusesBadRequests_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("unknown client")
            << "response_type=code&client_id=evil&redirect_uri=vellora://"
               "cb&state=s&code_challenge=c&code_challenge_method=S256";
        QTest::newRow("no pkce")
            << "response_type=code&client_id=vellora-desktop&redirect_uri=vellora://cb&state=s";
        // Only the S256 method is accepted; with plain, the challenge is the verifier itself.
        QTest::newRow("plain pkce")
            << "response_type=code&client_id=vellora-desktop&redirect_uri=vellora://"
               "cb&state=s&code_challenge=c&code_challenge_method=plain";
        QTest::newRow("web redirect")
            << "response_type=code&client_id=vellora-desktop&redirect_uri=https://evil.example/"
               "cb&state=s&code_challenge=c&code_challenge_method=S256";
        // Only the registered address, exactly.
        const QString pkce = "&state=s&code_challenge=c&code_challenge_method=S256";
        const QString start = "response_type=code&client_id=vellora-desktop&redirect_uri=";
        QTest::newRow("foreign scheme") << start + "evil%3A%2F%2Fcallback" + pkce;
        QTest::newRow("loopback") << start + "http%3A%2F%2F127.0.0.1%3A8123%2Fcallback" + pkce;
        QTest::newRow("registered plus a path") << start + "vellora%3A%2F%2Fcallback%2Fx" + pkce;
        QTest::newRow("registered plus a query")
            << start + "vellora%3A%2F%2Fcallback%3Fnext%3Dhttps%3A%2F%2Fevil.example" + pkce;
        // The scheme in capitals is refused too, so the comparison is case-sensitive.
        QTest::newRow("registered in capitals") << start + "VELLORA%3A%2F%2Fcallback" + pkce;
        // The registered logout address is not a valid sign-in redirect.
        QTest::newRow("logout address") << start + "vellora%3A%2F%2Flogout" + pkce;
        // Has no redirect_uri at all.
        QTest::newRow("missing") << "response_type=code&client_id=vellora-desktop" + pkce;
    }
    void authorizeRefusesBadRequests()
    {
        QFETCH(QString, query);
        // Each request is tried by GET with auto_approve and by POST as a submitted consent form
        // with a name, so neither path may approve it.
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
            const auto answer =
                method == "GET"
                    ? m_fixture.send(method, "/authorize?" + query + "&auto_approve=1")
                    : m_fixture.send(method, "/authorize", query.toUtf8() + "&name=Mallory",
                                     "application/x-www-form-urlencoded");
            // Both paths must refuse with 400.
            QCOMPARE(answer.status, 400);
            // Said on a page in the browser, and nowhere else: no redirect.
            QVERIFY(answer.header("location").isEmpty());
            QVERIFY(answer.header("content-type").startsWith("text/html"));
            QVERIFY(answer.body.contains("<p>"));
        }
    }

    // Each row is a logout the provider must refuse: a foreign return address, the registered one
    // with an extra path, the sign-in address, or an unknown client.
    void logoutReturnsOnlyToTheRegisteredAddress_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("foreign")
            << "client_id=vellora-desktop&returnTo=https%3A%2F%2Fevil.example%2F";
        QTest::newRow("registered plus a path")
            << "client_id=vellora-desktop&returnTo=vellora%3A%2F%2Flogout%2Fx";
        QTest::newRow("sign-in address")
            << "client_id=vellora-desktop&returnTo=vellora%3A%2F%2Fcallback";
        QTest::newRow("unknown client") << "client_id=evil&returnTo=vellora%3A%2F%2Flogout";
    }
    void logoutReturnsOnlyToTheRegisteredAddress()
    {
        QFETCH(QString, query);
        // Signing in first gives a live session whose token must still work after the refusal.
        const auto user = signInThroughBrowser("Ray", "ray@example.com");
        // Sent with no bearer, so the logout acts on the browser cookie as a real one would.
        const auto answer = m_fixture.send("GET", "/v2/logout?" + query);
        QCOMPARE(answer.status, 400);
        QVERIFY(answer.header("location").isEmpty());
        QVERIFY(answer.header("content-type").startsWith("text/html"));
        // A refused request changes nothing: the user is still signed in.
        QCOMPARE(m_fixture.send("GET", "/userinfo", {}, {}, user.token).status, 200);
    }

    // Uses the fixture's control API to make an endpoint fail with a chosen status and body,
    // clears the fault, then reads the request log.
    void controlApiFaultsAndLog()
    {
        // While the fault is set, GetContext answers 503 even to a valid request.
        m_fixture.fault(
            {{"path", "/api/gpt/GetContext"}, {"status", 503}, {"body", R"({"error":"down"})"}});
        QCOMPARE(
            m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_ada.sub}}, m_ada.token).status,
            503);
        // clear true removes the fault for that path, so the next call is served normally.
        m_fixture.fault({{"path", "/api/gpt/GetContext"}, {"clear", true}});
        QCOMPARE(
            m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_ada.sub}}, m_ada.token).status,
            200);
        const QJsonArray log = m_fixture.requests("/api/gpt/GetContext");
        // The log holds at least the two calls just made; earlier calls to the same path may also
        // be there.
        QVERIFY(log.size() >= 2);
        const QJsonObject last = log.last().toObject();
        QCOMPARE(last.value("method").toString(), QStringLiteral("POST"));
        // The logged body keeps the request's fields, such as the sub.
        QVERIFY(last.value("body").toString().contains(m_ada.sub));
        // The bearer token must appear nowhere in the serialized log.
        QVERIFY(!QJsonDocument(log).toJson().contains(m_ada.token.toUtf8()));
    }

    // Data written before a restart must still be there afterwards: a new live transcript and the
    // context Bob saved in vocabularyAccountAndBilling.
    void stateSurvivesARestart()
    {
        const QString key = recordAndComplete({"kept", "across", "restarts"});
        // Only restart() separates the writes from the reads here.
        m_fixture.restart();
        QCOMPARE(cloudRecordFor(key).value("plainText").toString(),
                 QStringLiteral("kept across restarts"));
        // Read with m_bob as recreated after the account deletion in vocabularyAccountAndBilling.
        QCOMPARE(m_fixture.postJson("/api/gpt/GetContext", {{"subID", m_bob.sub}}, m_bob.token)
                     .json()
                     .value("response")
                     .toString(),
                 QStringLiteral("Vellora, Soniox, Ljubljana"));
    }
};

// Runs the tests under a core application with no GUI. The moc include that follows is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestLocalServer)
#include "tst_localserver.moc"
