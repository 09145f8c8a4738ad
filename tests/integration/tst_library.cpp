// The library page's rules without rendering, against the local server: the merged load, the
// folder and search views, folder navigation, creating folders, moving and deleting rows, AI
// titles, and loads that overtake each other.
#include "app_context.h"
#include "await.h"
#include "folder_picker.h"
#include "local_server_fixture.h"
#include "local_transcription_store.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "session.h"
#include "transcripts_list_controller.h"

#include <QtTest>

using namespace library;

class TestLibrary : public QObject
{
    Q_OBJECT
private:
    LocalServerFixture m_fixture;
    LocalServerFixture::User m_user;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::shared_ptr<AppContext> m_context;
    QStringList m_errors;

    AppContext &signedIn()
    {
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.documentsDir = m_documents->path();
        auto settings = std::make_shared<MemorySettingsStore>();
        await(settings->write("access_token", m_user.token));
        await(settings->write("user_sub", m_user.sub));
        m_context = std::make_shared<AppContext>(DotEnv(), config, settings);
        Notifier &notifier = m_context->notifier();
        connect(&notifier, &Notifier::toastChanged, this, [this, &notifier] {
            if (notifier.isToastShown() && notifier.isToastError())
                m_errors << notifier.toastMessage();
        });
        await(m_context->session().restore());
        return *m_context;
    }

    // A cloud transcription of the test's user; returns its recordID.
    QString cloudRecord(const QString &text, const QString &at, const QString &liveToken = {},
                        const QString &folder = {})
    {
        const QString recordID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_fixture.server().db().exec(
            "INSERT INTO transcripts (record_id, sub, live_token_id, plain_text, audio_length, "
            "folder_id, created_at) VALUES (?, ?, ?, ?, 42, ?, ?)",
            {recordID, m_user.sub, liveToken.isEmpty() ? QVariant() : liveToken, text,
             folder.isEmpty() ? QVariant() : folder, at});
        return recordID;
    }
    QString folder(const QString &name, const QString &parent = rootFolderId)
    {
        const QString recordID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_fixture.server().db().exec(
            "INSERT INTO folders (record_id, sub, name, color, position, master_folder_id, "
            "created_at) VALUES (?, ?, ?, '#2D6CF6', 0, ?, '2024-01-01T00:00:00Z')",
            {recordID, m_user.sub, name, parent});
        return recordID;
    }
    void localEntry(const QString &token, const QString &text)
    {
        await(m_context->localStore().append(30, token, {}, text, token + ".wav"));
    }

    static QStringList texts(const QList<TranscriptListItem> &rows)
    {
        QStringList out;
        for (const TranscriptListItem &row : rows)
            out << row.plainText;
        return out;
    }

private slots:
    void init()
    {
        m_fixture.server().reset();
        m_user = m_fixture.createUser();
        m_documents = std::make_unique<QTemporaryDir>();
        m_errors.clear();
    }
    void cleanup() { m_context.reset(); }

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
        QVERIFY(merged.source == TranscriptSource::remote && merged.localTranscription);

        QCOMPARE(library._getCurrentFolders().size(), 1);
        library._navigateToFolder(library._getCurrentFolders()[0]);
        QCOMPARE(library._getFolderNameById(library.currentFolderID()), QStringLiteral("Work"));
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
        QCOMPARE(library._getFolderNameById("gone"), QStringLiteral("Unknown"));
    }

    // The picker starts at the root; the transcript's own folder is marked and cannot be entered.
    void folderPicker()
    {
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
        picker.open(work);
        QCOMPARE(picker.moveText(), QStringLiteral("Move here"));
        QVERIFY(!picker.canGoBack()); // a top-level folder: the trail is empty
        const QVariantMap entry = picker.entries().value(0).toMap();
        QVERIFY(entry.value("isCurrent").toBool());
        picker.open(project);
        QCOMPARE(picker.currentFolderID(), work);
    }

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
        QCOMPARE(library._getCurrentTranscripts()[0].recordID(), std::optional(record));
    }

    // A refused delete keeps the row and its local copy and says so; a good one removes both.
    void deleteRows()
    {
        signedIn();
        localEntry("live-1", "Both here and there");
        cloudRecord("Both here and there", "2024-03-01T10:00:00Z", "live-1");
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        const TranscriptListItem row = library.items()[0];

        m_fixture.fault(
            {{"path", "/api/transcripts/delete/v2"}, {"status", 503}, {"body", "busy"}});
        await(library._deleteTranscript(row));
        m_fixture.fault({{"path", "/api/transcripts/delete/v2"}, {"clear", true}});
        QCOMPARE(m_errors, QStringList{"Could not delete the transcription: 503 busy"});
        QCOMPARE(library.items().size(), 1);
        QCOMPARE(await(m_context->localStore().loadAll()).size(), 1);

        await(library._deleteTranscript(row));
        QVERIFY(library.items().isEmpty());
        QVERIFY(await(m_context->localStore().loadAll()).isEmpty());
        await(library._loadEverything());
        QVERIFY(library.items().isEmpty()); // gone at the backend too
    }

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

    // A slow load that a later one overtakes does not put its older rows back.
    void overtakenLoadIsDropped()
    {
        signedIn();
        TranscriptsListController library(m_context);
        QTRY_VERIFY(!library.isLoading());
        // The slow answer says there is nothing; the later one finds the new record.
        m_fixture.fault({{"path", "/api/Transcripts/load/v3"},
                         {"status", 200},
                         {"body", R"({"res":[]})"},
                         {"delayMs", 600}});
        auto slow = library._loadEverything();
        QTest::qWait(100);
        m_fixture.fault({{"path", "/api/Transcripts/load/v3"}, {"clear", true}});
        cloudRecord("Arrived later", "2024-03-01T10:00:00Z");
        await(library._loadEverything());
        QCOMPARE(texts(library.items()), QStringList{"Arrived later"});
        await(std::move(slow));
        QCOMPARE(texts(library.items()), QStringList{"Arrived later"});
        QVERIFY(!library.isLoading());
    }
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
