// The library page's rules without rendering, against the local server: the merged load, the
// folder and search views, folder navigation, creating folders, moving and deleting rows, AI
// titles, loads that overtake each other, "Upload Audio", and the transcript view a row opens in.
#include "app_context.h"
#include "await.h"
#include "folder_picker.h"
#include "local_server_fixture.h"
#include "local_transcription_store.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "scripted_file_chooser.h"
#include "session.h"
#include "silent_wav.h"
#include "transcript_export.h"
#include "transcript_view_page_controller.h"
#include "transcripts_list_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace library;

// Library tests against the local server: each test starts from a reset server and a new user, and
// builds data either directly in the server's database or in the local store.
class TestLibrary : public QObject
{
    Q_OBJECT
private:
    LocalServerFixture m_fixture;
    LocalServerFixture::User m_user;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::shared_ptr<AppContext> m_context;
    // Answers the file dialogs with a preset path and records what each dialog was asked for, its
    // filters and suggested name.
    std::shared_ptr<ScriptedFileChooser> m_chooser;
    // Only error toasts, while m_toasts keeps every shown toast message in order.
    QStringList m_errors;
    QStringList m_toasts;

    // Builds a signed-in context with a backend URL and the scripted file chooser, and starts
    // listening to toasts before the session is restored so none is missed.
    AppContext &signedIn()
    {
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.documentsDir = m_documents->path();
        auto settings = std::make_shared<MemorySettingsStore>();
        await(settings->write("access_token", m_user.token));
        await(settings->write("user_sub", m_user.sub));
        PlatformParts parts;
        parts.fileChooser = m_chooser;
        m_context = std::make_shared<AppContext>(DotEnv(), config, settings, parts);
        Notifier &notifier = m_context->notifier();
        // Only shown toasts are recorded; the hide that also emits toastChanged adds nothing. The
        // lambda holds a reference to the notifier, which lives as long as m_context.
        connect(&notifier, &Notifier::toastChanged, this, [this, &notifier] {
            if (!notifier.isToastShown())
                return;
            m_toasts << notifier.toastMessage();
            if (notifier.isToastError())
                m_errors << notifier.toastMessage();
        });
        await(m_context->session().restore());
        return *m_context;
    }

    // A cloud transcription of the test's user; returns its recordID.
    QString cloudRecord(const QString &text, const QString &at, const QString &liveToken = {},
                        const QString &folder = {})
    {
        // Written straight into the server's tables with audio length 42 and status 1; an empty
        // live token or folder is stored as NULL, so the row links to no local entry and sits at
        // the root.
        const QString recordID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_fixture.server().db().exec(
            "INSERT INTO transcripts (record_id, sub, live_token_id, plain_text, audio_length, "
            "folder_id, created_at, transcription_status) VALUES (?, ?, ?, ?, 42, ?, ?, 1)",
            {recordID, m_user.sub, liveToken.isEmpty() ? QVariant() : liveToken, text,
             folder.isEmpty() ? QVariant() : folder, at});
        return recordID;
    }
    // Inserts a folder row under `parent`, the root by default, with a fixed colour, position and
    // creation time; returns its recordID.
    QString folder(const QString &name, const QString &parent = rootFolderId)
    {
        const QString recordID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_fixture.server().db().exec(
            "INSERT INTO folders (record_id, sub, name, color, position, master_folder_id, "
            "created_at) VALUES (?, ?, ?, '#2D6CF6', 0, ?, '2024-01-01T00:00:00Z')",
            {recordID, m_user.sub, name, parent});
        return recordID;
    }
    void localEntry(const QString &token, const QString &text, QList<TokenItem> tokens = {})
    {
        // The audio file name is the token plus ".wav", which viewPlayer and
        // viewWordTimingsAndExport rely on when they write live-1.wav.
        await(m_context->localStore().append(30, token, std::move(tokens), text, token + ".wav"));
    }

    // A silent WAV of `seconds`, named `name` in the test's folder.
    QString silentWav(const QString &name, double seconds)
    {
        const QString path = m_documents->filePath(name);
        // qFatal stops the whole run, since no test can go on without its file.
        if (!writeSilentWav(path, seconds))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A file of `bytes` that takes no room on disk.
    QString sparseFile(const QString &name, qint64 bytes)
    {
        // resize sets the exact byte count the size-limit tests need, without writing data.
        QFile file(m_documents->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            qFatal("cannot make %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // The library loaded and its first row open in a transcript view, as clicking the row does.
    struct OpenedFirstRow
    {
        // The library is declared before the view, so it is built first and is ready when openFrom
        // hands the opened row over.
        explicit OpenedFirstRow(const std::shared_ptr<AppContext> &context)
            : library(context), view(context)
        {
            QTRY_VERIFY(!library.isLoading());
            // Opening the first row is awaited before the view takes it, so openFrom finds an
            // opened record.
            await(library.openRow(0));
            view.openFrom(&library);
        }
        TranscriptsListController library;
        TranscriptViewPageController view;
    };

    static QStringList texts(const QList<TranscriptListItem> &rows)
    {
        QStringList out;
        for (const TranscriptListItem &row : rows)
            out << row.plainText;
        return out;
    }

private slots:
    // The server is reset and a new user made per test, so records and request logs of one test
    // never appear in another.
    void init()
    {
        m_fixture.server().reset();
        m_user = m_fixture.createUser();
        m_documents = std::make_unique<QTemporaryDir>();
        m_errors.clear();
        m_toasts.clear();
        m_chooser = std::make_shared<ScriptedFileChooser>();
    }
    void cleanup() { m_context.reset(); }

    // Four sources give three rows: the local live-1 entry and the cloud record linked to it
    // become one row. The root view shows two of them, because the third sits in Work.
    void loadMergesAndFilters()
    {
        signedIn();
        localEntry("live-1", "Recorded here and uploaded");
        localEntry("live-2", "Only on this machine");
        cloudRecord("Uploaded from here", "2024-03-01T10:00:00Z", "live-1");
        const QString work = folder("Work");
        const QString project = folder("Project", work);
        cloudRecord("Café planning MEETING", "2024-03-02T10:00:00Z", {}, work);
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());

        QCOMPARE(library.items().size(), 3);
        QCOMPARE(texts(library._getCurrentTranscripts()),
                 (QStringList{"Only on this machine", "Uploaded from here"}));
        const auto merged = library._getCurrentTranscripts()[1];
        // The merged row counts as remote and carries the local transcription with it.
        QVERIFY(merged.source == TranscriptSource::remote && merged.localTranscription);

        // Only Work is at the root; Project lies inside Work.
        QCOMPARE(library._getCurrentFolders().size(), 1);
        library._navigateToFolder(library._getCurrentFolders()[0]);
        QCOMPARE(library._getFolderNameById(library.currentFolderID()), QStringLiteral("Work"));
        // The search runs inside the Work view and matches "Café planning MEETING" although the
        // query differs in case and accent.
        library.setSearchQuery("CAFE plan");
        QCOMPARE(texts(library._getCurrentTranscripts()), QStringList{"Café planning MEETING"});
        library.setSearchQuery("nothing like it");
        QVERIFY(library._getCurrentTranscripts().isEmpty());

        // Down to Project and back up by the trail.
        library._navigateToFolder(library._getCurrentFolders()[0]);
        QCOMPARE(library.currentFolderID(), project);
        QCOMPARE(library.breadcrumbs(), (QList<FolderBreadcrumb>{{work, "Work"}}));
        library._navigateBack();
        QCOMPARE(library.currentFolderID(), work);
        library._navigateBack(); // a top-level folder: nothing above but the root
        QCOMPARE(library.currentFolderID(), work);
        library._navigateToRoot();
        QVERIFY(library._isAtRoot() && library.breadcrumbs().isEmpty());
        // An id that names no known folder gives "Unknown".
        QCOMPARE(library._getFolderNameById("gone"), QStringLiteral("Unknown"));
    }

    // The picker starts at the root; the transcript's own folder is marked and cannot be entered.
    void folderPicker()
    {
        // The picker is started for a transcript filed in Project.
        signedIn();
        const QString work = folder("Work");
        const QString project = folder("Project", work);
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        FolderPicker picker;
        picker.setProperty("library", QVariant::fromValue(&library));
        picker.begin(project);
        QVERIFY(picker.canMoveHere() && !picker.canGoBack());
        QCOMPARE(picker.moveText(), QStringLiteral("Move to root (no folder)"));
        // At Work the first entry is Project, marked as the transcript's own folder.
        picker.open(work);
        QCOMPARE(picker.moveText(), QStringLiteral("Move here"));
        QVERIFY(!picker.canGoBack()); // a top-level folder: the trail is empty
        const QVariantMap entry = picker.entries().value(0).toMap();
        QVERIFY(entry.value("isCurrent").toBool());
        // Opening the marked folder is refused, so the picker stays at Work.
        picker.open(project);
        QCOMPARE(picker.currentFolderID(), work);
    }

    // A blank name sends no request and a padded one is trimmed; moving every row sends a request
    // only for the row the backend knows, while the local-only row stays at the root.
    void createFolderAndMove()
    {
        signedIn();
        const QString record = cloudRecord("File me", "2024-03-01T10:00:00Z");
        localEntry("local-only", "Not at the backend");
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        await(library._createFolder("   ")); // nothing to name it by
        QVERIFY(m_fixture.requests("/api/Folders/create").isEmpty());
        await(library._createFolder(" Archive "));
        QCOMPARE(library.folders().size(), 1);
        QCOMPARE(library.folders()[0].name, QStringLiteral("Archive"));

        const auto rows = library._getCurrentTranscripts();
        for (const TranscriptListItem &row : rows)
            await(library._moveTranscript(row, library.folders()[0].recordID));
        QCOMPARE(m_fixture.requests("/api/Folders/move-transcript").size(),
                 1); // the cloud row only
        QCOMPARE(texts(library._getCurrentTranscripts()), QStringList{"Not at the backend"});
        library._navigateToFolder(library.folders()[0]);
        // Inside Archive the moved row is the cloud record created above.
        QCOMPARE(library._getCurrentTranscripts()[0].recordID(), std::optional(record));
    }

    // A refused delete keeps the row and its local copy and says so; a good one removes both.
    void deleteRows()
    {
        // The local entry and the cloud record are linked by live-1 and show as one row, so
        // deleting it concerns both copies.
        signedIn();
        localEntry("live-1", "Both here and there");
        cloudRecord("Both here and there", "2024-03-01T10:00:00Z", "live-1");
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        // Copied once and used for both delete attempts.
        const TranscriptListItem row = library.items()[0];

        m_fixture.fault(
            {{"path", "/api/transcripts/delete/v2"}, {"status", 503}, {"body", "busy"}});
        await(library._deleteTranscript(row));
        m_fixture.fault({{"path", "/api/transcripts/delete/v2"}, {"clear", true}});
        // The error names the status and the server's body.
        QCOMPARE(m_errors, QStringList{"Could not delete the transcription: 503 busy"});
        QCOMPARE(library.items().size(), 1);
        QCOMPARE(await(m_context->localStore().loadAll()).size(), 1);

        await(library._deleteTranscript(row));
        QVERIFY(library.items().isEmpty());
        QVERIFY(await(m_context->localStore().loadAll()).isEmpty());
        // A fresh load from the server confirms the record is gone there too, not only from the
        // list.
        await(library._loadEverything());
        QVERIFY(library.items().isEmpty()); // gone at the backend too
    }

    // An empty suggestion from the server leaves the name unchanged and shows one error; a real
    // answer gives a new, non-empty name.
    void aiTitle()
    {
        signedIn();
        cloudRecord("We agreed to ship on Friday", "2024-03-01T10:00:00Z");
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        const QString before = library.items()[0].fileName;

        m_fixture.fault(
            {{"path", "/api/gpt/SingleText"}, {"status", 200}, {"body", R"({"response":""})"}});
        await(library._aiRename(library.items()[0]));
        QCOMPARE(library.items()[0].fileName, before);
        QCOMPARE(m_errors.size(), 1);
        m_fixture.fault({{"path", "/api/gpt/SingleText"}, {"clear", true}});

        await(library._aiRename(library.items()[0]));
        QVERIFY(library.items()[0].fileName != before && !library.items()[0].fileName.isEmpty());
    }

    // The catalogue comes with every load; one that cannot be read leaves the tools as they were.
    void aiToolsLoadWithTheLibrary()
    {
        signedIn();
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        const QList<AiTool> tools = library.aiTools();
        // The server's default catalogue has six tools, the first being "Fix Grammar".
        QCOMPARE(tools.size(), 6);
        QCOMPARE(tools[0].label, QStringLiteral("Fix Grammar"));
        // A catalogue whose tool has a string position and no label cannot be read, so the tools
        // loaded before must stay as they were.
        m_fixture.fault({{"path", "/api/aiTools/load"},
                         {"status", 200},
                         {"body", R"({"aiTools":[{"aiToolID":"x","position":"1"}]})"}});
        await(library._loadEverything());
        QCOMPARE(library.aiTools(), tools);
    }

    // A slow load that a later one overtakes does not put its older rows back.
    void overtakenLoadIsDropped()
    {
        // The first load is delayed 600 ms and answers with no rows; the second, started after the
        // record exists, finishes first. The slow answer must not replace the newer rows.
        signedIn();
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        // The slow answer says there is nothing; the later one finds the new record.
        m_fixture.fault({{"path", "/api/Transcripts/load/v3"},
                         {"status", 200},
                         {"body", R"({"res":[]})"},
                         {"delayMs", 600}});
        // Kept unawaited so the second load can start while this one is still waiting.
        auto slow = library._loadEverything();
        // Gives the slow request time to reach the server and meet the delay before the fault is
        // cleared.
        QTest::qWait(100);
        m_fixture.fault({{"path", "/api/Transcripts/load/v3"}, {"clear", true}});
        cloudRecord("Arrived later", "2024-03-01T10:00:00Z");
        await(library._loadEverything());
        QCOMPARE(texts(library.items()), QStringList{"Arrived later"});
        await(std::move(slow));
        QCOMPARE(texts(library.items()), QStringList{"Arrived later"});
        // Loading ends only when both loads are done.
        QVERIFY(!library.isLoading());
    }

    // The whole flow: the file's length and name go with it, the panel counts up to 100 %, and
    // the new record is listed and opened.
    void uploadOpensTheNewRecord()
    {
        // A 90.9-second file with an upper-case extension: the dialog's filters must include
        // upper-case patterns, and the duration field is sent as "90", without the fraction.
        signedIn();
        m_chooser->answer = silentWav("talk.WAV", 90.9);
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        QList<double> progress;
        // Progress is recorded only while uploading, so the values collected are the panel's own.
        connect(&library, &TranscriptsListController::uploadChanged, this, [&] {
            if (library.isUploading())
                progress << library.uploadProgress();
        });
        await(library._pickAndUploadAudio());

        QVERIFY(m_chooser->askedToOpen.value(0).nameFilters.value(0).contains("*.FLAC"));
        QVERIFY(!progress.isEmpty() && progress.last() == 1.0);
        // The panel never counts back: the values are in order and end at exactly 1.0.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(!library.isUploading() && library.uploadFileName().isEmpty());
        QCOMPARE(m_toasts, QStringList{"Upload complete! Processing..."});
        const QJsonObject sent = m_fixture.requests("/api/audio/UploadSingleFile")
                                     .at(0)
                                     .toObject()
                                     .value("multipart")
                                     .toObject();
        QCOMPARE(sent.value("field:duration").toString(), QStringLiteral("90"));
        QCOMPARE(sent.value("field:authID").toString(), m_user.sub);
        const QJsonArray parts = sent.value("parts").toArray();
        QCOMPARE(parts.size(), 3); // the text fields first, then the file
        QCOMPARE(parts[2].toObject().value("filename").toString(), QStringLiteral("talk.WAV"));
        QCOMPARE(library.items().size(), 1);
        QVERIFY(library.hasOpened());
        QCOMPARE(library.opened()->recordID(), library.items()[0].recordID());
    }

    // Refusals and failures: nothing is reloaded or opened, and the panel goes away.
    void uploadRefusals_data()
    {
        // Each row gives the file size, the status the server is made to return (0 for none), its
        // body, the toasts expected and whether the upload request goes out.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("sent");
        // One GiB; the first row is one byte above it and is refused before any request is sent.
        constexpr qint64 gib = 1'073'741'824;
        QTest::newRow("one byte over the limit")
            << gib + 1 << 0 << QString() << QStringList{"File too large (max 1 GB)"} << false;
        QTest::newRow("refused") << qint64(64'000) << 500 << "disk full"
                                 << QStringList{"Upload failed: disk full"} << true;
        // A successful answer without a recordID shows no toast and opens nothing.
        QTest::newRow("no record named")
            << qint64(64'000) << 200 << R"({"recordID":null})" << QStringList() << true;
    }
    void uploadRefusals()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QStringList, toasts);
        QFETCH(bool, sent);
        signedIn();
        m_chooser->answer = sparseFile("speech.wav", bytes);
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        // A status of 0 leaves the server answering normally.
        if (status)
            m_fixture.fault(
                {{"path", "/api/audio/UploadSingleFile"}, {"status", status}, {"body", answer}});
        await(library._pickAndUploadAudio());
        m_fixture.fault({{"path", "/api/audio/UploadSingleFile"}, {"clear", true}});
        QCOMPARE(m_toasts, toasts);
        QCOMPARE(m_fixture.requests("/api/audio/UploadSingleFile").size(), sent ? 1 : 0);
        // Failures and refusals never reload the library.
        QCOMPARE(m_fixture.requests("/api/Transcripts/load/v3").size(), 1); // the first load only
        QVERIFY(!library.isUploading() && !library.hasOpened());
    }

    // The largest file taken is exactly 1 GiB: it gets past the check and starts uploading.
    void uploadTakesExactlyTheLimit()
    {
        // 1,073,741,824 bytes exactly must pass the size check and be sent.
        signedIn();
        m_chooser->answer = sparseFile("long.wav", 1'073'741'824);
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        await(library._pickAndUploadAudio());
        QVERIFY(!m_toasts.contains("File too large (max 1 GB)"));
        QCOMPARE(m_fixture.requests("/api/audio/UploadSingleFile").size(), 1);
    }

    // The transcript view: the font size kept between 12 and 28 and stored as "19.0".
    void viewFontSize()
    {
        // A stored value that is not a number gives the default 17. One step adds 2, so 17 becomes
        // 19, stored as "19.0"; ten more steps would reach 39 and stop at 28, and ten steps down
        // stop at 12.
        signedIn();
        await(m_context->settings().write("transcript_font_size", "not a size"));
        TranscriptViewPageController view(m_context);
        // Lets the view read the stored size before it is checked.
        QTest::qWait(50);
        QCOMPARE(view.fontSize(), 17.0);
        view.changeFontSize(1);
        QCOMPARE(view.fontSize(), 19.0);
        QTRY_COMPARE(await(m_context->settings().read("transcript_font_size")),
                     std::optional<QString>("19.0"));
        for (int i = 0; i < 10; ++i)
            view.changeFontSize(1);
        QCOMPARE(view.fontSize(), 28.0);
        for (int i = 0; i < 10; ++i)
            view.changeFontSize(-1);
        QCOMPARE(view.fontSize(), 12.0);
        // A new view reads the 12 stored by the last change.
        TranscriptViewPageController next(m_context);
        QTRY_COMPARE(next.fontSize(), 12.0);
    }

    // Renaming: a refused rename changes nothing anywhere; a good one renames here and there.
    void viewRename()
    {
        // A blank name sends nothing; a refused rename leaves the title, the local name and the
        // server untouched; a padded good name is trimmed and reaches the view, the local store
        // and the server.
        signedIn();
        localEntry("live-1", "We met on Monday");
        cloudRecord("We met on Monday", "2024-03-01T10:00:00Z", "live-1");
        OpenedFirstRow opened(m_context);
        // A structured binding gives the two members of the opened pair short names.
        auto &[library, view] = opened;
        QSignalSpy renamed(&view, &TranscriptViewPageController::renamed);
        const QString before = view.title();

        await(view._renameTranscript("   "));
        QVERIFY(m_fixture.requests("/api/audio/rename").isEmpty());
        m_fixture.fault({{"path", "/api/audio/rename"}, {"status", 500}, {"body", "down"}});
        await(view._renameTranscript("Weekly sync"));
        m_fixture.fault({{"path", "/api/audio/rename"}, {"clear", true}});
        QCOMPARE(view.title(), before);
        QCOMPARE(m_errors, QStringList{"Could not rename: 500 down"});
        // The local entry has had no name of its own so far.
        QCOMPARE(await(m_context->localStore().loadAll()).at(0).name, std::nullopt);

        await(view._renameTranscript(" Weekly sync "));
        QCOMPARE(view.title(), QStringLiteral("Weekly sync"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(m_toasts.last(), QStringLiteral("Name updated"));
        QCOMPARE(await(m_context->localStore().loadAll()).at(0).name,
                 std::optional<QString>("Weekly sync"));
        QCOMPARE(m_fixture.server()
                     .db()
                     .one("SELECT file_name FROM transcripts WHERE live_token_id = 'live-1'")
                     .value("file_name"),
                 QVariant("Weekly sync"));
    }

    // An AI title that fails says so and lets the dialog put its text back.
    void viewAiTitle()
    {
        // The view has no opened record; a 503 emits titleSuggestionFailed and one error toast,
        // and the next attempt emits titleSuggested.
        signedIn();
        TranscriptViewPageController view(m_context);
        QSignalSpy suggested(&view, &TranscriptViewPageController::titleSuggested);
        QSignalSpy failed(&view, &TranscriptViewPageController::titleSuggestionFailed);
        m_fixture.fault({{"path", "/api/gpt/SingleText"}, {"status", 503}, {"body", "{}"}});
        await(view._aiRename());
        m_fixture.fault({{"path", "/api/gpt/SingleText"}, {"clear", true}});
        QCOMPARE(failed.size(), 1);
        QCOMPARE(m_errors.size(), 1);
        await(view._aiRename());
        QCOMPARE(suggested.size(), 1);
    }

    // Deleting from the view: a refusal keeps it open and says so; then it goes everywhere.
    void viewDelete()
    {
        // The cloud record is linked to the local entry by live-1, so a good delete removes both
        // and sends that live token.
        signedIn();
        localEntry("live-1", "Delete me");
        cloudRecord("Delete me", "2024-03-01T10:00:00Z", "live-1");
        OpenedFirstRow opened(m_context);
        auto &[library, view] = opened;
        // Connected as the app's pages would be, so a good delete makes the library forget its
        // opened row.
        connect(&view, &TranscriptViewPageController::deleted, &library,
                &TranscriptsListController::forgetOpened);

        m_fixture.fault({{"path", "/api/transcripts/delete/v2"}, {"status", 500}, {"body", "no"}});
        await(view._deleteTranscript());
        m_fixture.fault({{"path", "/api/transcripts/delete/v2"}, {"clear", true}});
        QVERIFY(library.hasOpened());
        QCOMPARE(await(m_context->localStore().loadAll()).size(), 1);
        QCOMPARE(m_errors.size(), 1);

        await(view._deleteTranscript());
        QVERIFY(!library.hasOpened() && library.items().isEmpty());
        QCOMPARE(m_toasts.last(), QStringLiteral("Transcript deleted"));
        QVERIFY(await(m_context->localStore().loadAll()).isEmpty());
        const QJsonObject sent = m_fixture.lastJsonBody("/api/transcripts/delete/v2");
        QCOMPARE(sent.value("token").toString(), QStringLiteral("live-1"));
    }

    // A record still being processed: no text, "Check status" brings it once it is done, and
    // "Reset" goes back to what the last check brought.
    void viewCheckStatus()
    {
        // A cloud record with status 0 and no text is pending; it stays so after one check and
        // shows its text after the server marks it done.
        signedIn();
        const QString record = cloudRecord("", "2024-03-01T10:00:00Z");
        m_fixture.server().db().exec(
            "UPDATE transcripts SET transcription_status = 0 WHERE record_id = ?", {record});
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        // Opened by recordID, as a request from elsewhere would open it.
        await(library._openRequestedTranscript(record));
        TranscriptViewPageController view(m_context);
        view.openFrom(&library);
        QVERIFY(view.isRemotePending() && view.text().isEmpty());

        await(view._refreshTranscript()); // still processing
        QVERIFY(view.isRemotePending());
        m_fixture.server().db().exec("UPDATE transcripts SET transcription_status = 1, "
                                     "plain_text = 'Finally done' WHERE record_id = ?",
                                     {record});
        await(view._refreshTranscript());
        QVERIFY(!view.isRemotePending());
        QCOMPARE(view.text(), QStringLiteral("Finally done"));
        QCOMPARE(m_toasts.last(), QStringLiteral("Transcript refreshed"));
        // "Finally done" counts as two words.
        QVERIFY(view.details().endsWith("2 words"));
    }

    // AI tools on the text shown: a result replaces it until "Reset"; presses while busy are
    // ignored; refusals say so and change nothing; an answer after "Reset" is dropped.
    void viewAiTools()
    {
        // The record has a live token but no local entry; the view shows six tool buttons, one per
        // tool in the catalogue.
        signedIn();
        cloudRecord("the meeting moved to thursday", "2024-03-01T10:00:00Z", "live-1");
        OpenedFirstRow opened(m_context);
        auto &[library, view] = opened;
        QCOMPARE(view.toolButtons().size(), 6);
        const AiTool fixGrammar = library.aiTools()[0];

        auto run = view._runAiTool(fixGrammar);
        // The press while the first run is busy sends no second request, as the count of one below
        // shows.
        view.runTool(1); // busy: ignored
        await(std::move(run));
        QCOMPARE(m_fixture.requests("/api/gpt/v2/edit").size(), 1);
        QCOMPARE(view.text(), QStringLiteral("The meeting moved to thursday."));
        QCOMPARE(m_toasts.last(), QStringLiteral("Fix Grammar applied"));
        const QJsonObject sent = m_fixture.lastJsonBody("/api/gpt/v2/edit");
        QCOMPARE(sent.value("token").toString(), QStringLiteral("live-1"));
        QCOMPARE(sent.value("promptID").toString(), fixGrammar.aiToolID);

        // A 201 with an empty object counts as an error: the body is shown and the text stays as
        // the last good result.
        m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"status", 201}, {"body", "{}"}});
        await(view._runAiTool(fixGrammar));
        QCOMPARE(m_errors, QStringList{"AI error: {}"});
        QCOMPARE(view.text(), QStringLiteral("The meeting moved to thursday."));

        // The answer is delayed 400 ms so reset() comes before it; when it arrives it is dropped
        // and the original text stays.
        m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"delayMs", 400}});
        auto late = view._runAiTool(fixGrammar);
        view.reset();
        await(std::move(late));
        m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"clear", true}});
        QCOMPARE(view.text(), QStringLiteral("the meeting moved to thursday"));
        QVERIFY(!view.aiBusy());
    }

    // The recording plays from its local WAV; seeking stays within it.
    void viewPlayer()
    {
        // The local WAV for live-1 is three seconds long; seeking past its end stays within its
        // length and seeking before its start stops at 0.
        signedIn();
        localEntry("live-1", "Three seconds of quiet");
        silentWav("live-1.wav", 3);
        OpenedFirstRow opened(m_context);
        auto &[library, view] = opened;
        QVERIFY(view.hasPlayableAudio());
        TranscriptPlayer *player = view.player();
        QTRY_VERIFY(player->isReady());
        QTRY_COMPARE(player->lengthText(), QStringLiteral("00:03"));
        player->seek(1'000'000);
        QTRY_VERIFY(player->position() <= player->length());
        player->seek(-5);
        QTRY_COMPARE(player->position(), 0);
    }

    // A recording with word timings: the word heard is marked, a word of the text plays from
    // its start, and the timed formats export from the tokens.
    void viewWordTimingsAndExport()
    {
        // Five tokens, each 450 ms long, starting at 0, 600, 1200, 1800 and 2100 ms, all from
        // speaker "1".
        signedIn();
        QList<TokenItem> tokens;
        for (const auto &[text, start] : QList<QPair<QString, qint64>>{{"Budget", 0},
                                                                       {" review", 600},
                                                                       {" moved", 1200},
                                                                       {" to", 1800},
                                                                       {" Friday.", 2100}}) {
            TokenItem token;
            token.text = text;
            token.startMs = start;
            token.endMs = start + 450;
            token.speaker = "1";
            tokens << token;
        }
        localEntry("live-1", "Budget review moved to Friday.", tokens);
        silentWav("live-1.wav", 3);
        OpenedFirstRow opened(m_context);
        auto &[library, view] = opened;
        WordHighlight *highlight = view.highlight();
        QVERIFY(highlight->isActive());
        QTRY_VERIFY(view.player()->isReady());

        // Two characters into "moved" lies inside the token " moved", so playback starts at its
        // 1200 ms.
        view.playFromText(view.text().indexOf("moved") + 2);
        QTRY_VERIFY(view.player()->position() >= 1200);
        // The highlight covers "moved" without the token's leading space.
        QTRY_COMPARE(view.text().mid(highlight->start(), highlight->end() - highlight->start()),
                     QStringLiteral("moved"));
        QTRY_VERIFY(highlight->start() > view.text().indexOf("moved")); // it plays on
        // Playback is stopped before the export so the player does not run on.
        view.player()->togglePlay();

        // Five export formats are offered.
        QCOMPARE(view.exportFormats().size(), 5);
        m_chooser->answer = m_documents->filePath("minutes.srt");
        view.exportAs(int(transcript_export::ExportFormat::Srt));
        QTRY_COMPARE(m_toasts.last(), "Saved to " + m_chooser->answer);
        const QString suggested = m_chooser->asked.last().suggestedName; // "14 03 — Budget ..."
        QVERIFY2(suggested.endsWith(" — Budget review moved to Friday.srt") &&
                     !suggested.contains(':'),
                 qPrintable(suggested));
        QFile srt(m_chooser->answer);
        QVERIFY(srt.open(QIODevice::ReadOnly));
        // One cue from the first token's start to the last token's end: 2100 + 450 = 2550 ms.
        QCOMPARE(srt.readAll(),
                 QByteArray("1\n00:00:00,000 --> 00:00:02,550\nBudget review moved to Friday.\n"));
    }

    // With no record opened, emailing shows one error and checking status adds none.
    void viewSharingBlankText()
    {
        signedIn();
        TranscriptViewPageController view(m_context);
        view.emailText();
        await(view._refreshTranscript()); // nothing to check: no record
        QCOMPARE(m_errors, QStringList{"Nothing to email"});
    }
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
