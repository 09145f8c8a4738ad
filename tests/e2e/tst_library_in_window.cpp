// The library as a user meets it, in the real App in a real window against the local server with
// real recognition: a recording made on the dashboard is found under "Transcripts" by a spoken
// word, filed in a new folder and found there through the breadcrumb bar; a spoken WAV file is
// uploaded through "Upload Audio", opens, shows its text once the server has recognised it, and
// an AI tool rewrites it until "Reset"; the recording is deleted here and at the backend.
#include "app_in_window.h"
#include "local_transcription_store.h"
#include "notifier.h"
#include "recording_manager.h"

#include <QQuickStyle>

class TestLibraryInWindow : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    QTemporaryDir m_home;

    static int rowCount(AppInWindow &app)
    {
        QQuickItem *list = app.named("libraryList");
        return list ? list->property("count").toInt() : -1;
    }
    // Types into a text field as a user does: click, select what is there, type over it.
    static void typeInto(AppInWindow &app, QQuickItem *field, const QString &text)
    {
        app.click(field);
        QTest::keySequence(&app.window, QKeySequence::SelectAll);
        QTest::keyClick(&app.window, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(&app.window, c.toLatin1());
    }
    // Picks `action` from the actions menu of the only row shown.
    static void rowAction(AppInWindow &app, const QString &action)
    {
        app.click(app.find([](QQuickItem *item) { return item->property("tip") == "Actions"; },
                           app.named("libraryList")));
        QTRY_VERIFY(app.showing(action));
        app.click(app.showing(action));
    }

private slots:
    void recordFileFindUploadDelete()
    {
        AppInWindow app(m_fixture, m_home, m_fixture.createUser(),
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        RecordingManager &recordings = app.context().recordings();
        app.click(app.named("mainButton"));
        QTRY_VERIFY_WITH_TIMEOUT(recordings.transcript().contains("morning"), 20000);
        app.click(app.named("mainButton"));
        // The backend's copy, with the last words too (the upload publishes it again).
        QTRY_VERIFY_WITH_TIMEOUT(
            m_fixture.server()
                .db()
                .one("SELECT plain_text FROM transcripts WHERE live_token_id IS NOT NULL")
                .value("plain_text")
                .toString()
                .contains("morning"),
            15000);

        // Here and at the backend, one row.
        app.openPage("Transcripts");
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(app), 1, 10000);
        QVERIFY(app.showing("Transcripts")); // the sidebar entry stays

        QQuickItem *search = app.named("librarySearch");
        typeInto(app, search, "MORNING");
        QTRY_COMPARE(rowCount(app), 1);
        typeInto(app, search, "zeppelin");
        QTRY_COMPARE(rowCount(app), 0);
        QVERIFY(app.showing("No results found."));
        typeInto(app, search, "");
        QTRY_COMPARE(rowCount(app), 1);

        // A new folder, the row filed in it, and the way in and back out.
        app.click(app.named("newFolderButton"));
        QTRY_VERIFY(app.named("textInputField"));
        typeInto(app, app.named("textInputField"), "Meetings");
        app.click(app.showing("Create"));
        QTRY_VERIFY(app.showing("0 files"));       // the new folder's card
        QTRY_VERIFY(!app.named("textInputField")); // and the dialog gone
        rowAction(app, "Move to folder");
        QTRY_VERIFY(app.named("pickerFolders"));
        app.click(app.showing("Meetings", app.named("pickerFolders")));
        QTRY_COMPARE(app.named("moveHereButton")->property("text").toString(),
                     QStringLiteral("Move here"));
        app.click(app.named("moveHereButton"));
        QTRY_COMPARE(rowCount(app), 0);
        QTRY_VERIFY(app.showing("1 file"));
        QTRY_VERIFY(!app.named("pickerFolders"));
        app.click(app.showing("Meetings"));
        QTRY_COMPARE(rowCount(app), 1);
        app.click(app.showing("All files"));
        QTRY_COMPARE(rowCount(app), 0);
        QVERIFY(app.showing("No files here yet."));

        // A spoken file uploaded: the panel while it goes, then the new record opens, and its
        // text is there once the server has recognised it.
        const QString file = m_home.filePath("greeting.wav");
        QVERIFY(QFile::copy(QStringLiteral(VELLORA_SPEECH_DATA "/sentence1.wav"), file));
        app.chooser->answer = file;
        m_fixture.fault({{"path", "/api/audio/UploadSingleFile"}, {"delayMs", 1500}});
        app.click(app.named("uploadAudioButton"));
        QTRY_VERIFY(app.named("uploadPanel"));
        QVERIFY(app.showing("Uploading: greeting.wav"));
        QVERIFY(!app.named("uploadAudioButton")->isEnabled());
        QTRY_COMPARE(app.named("uploadPercent")->property("text").toString(),
                     QStringLiteral("100.0%"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("transcriptViewPage"), 10000);
        QVERIFY(!app.named("uploadPanel"));
        QCOMPARE(app.named("viewTitle")->property("text").toString(),
                 QStringLiteral("greeting.wav"));
        QTRY_VERIFY(!app.named("openingIndicator"));
        m_fixture.fault({{"path", "/api/audio/UploadSingleFile"}, {"clear", true}});
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fixture.server()
                .db()
                .one(
                    "SELECT transcription_status FROM transcripts WHERE file_name LIKE 'greeting%'")
                .value("transcription_status")
                .toInt(),
            1, 30000);
        if (QQuickItem *check = app.named("checkStatusButton"))
            app.click(check); // still "Processing" when it opened
        QTRY_VERIFY(app.named("transcriptText"));
        QTRY_VERIFY(app.named("transcriptText")->property("text").toString().contains("speech"));
        const QString recognised = app.named("transcriptText")->property("text").toString();
        // A tool's result in place of the text, and "Reset" back to it.
        app.click(app.showing("Bullet Points"));
        QTRY_VERIFY(app.named("transcriptText")->property("text").toString().startsWith("• "));
        QTRY_VERIFY(!app.named("aiBusyVeil"));
        app.click(app.named("resetButton"));
        QTRY_COMPARE(app.named("transcriptText")->property("text").toString(), recognised);
        app.click(app.named("backToListButton"));
        QTRY_COMPARE(rowCount(app), 1);

        // The recording deleted: gone from the list, this machine and the backend.
        app.click(app.showing("Meetings"));
        QTRY_COMPARE(rowCount(app), 1);
        rowAction(app, "Delete");
        QTRY_VERIFY(app.showing("Delete transcription?"));
        app.click(app.named("confirmButton"));
        QTRY_COMPARE(rowCount(app), 0);
        QVERIFY(await(app.context().localStore().loadAll()).isEmpty());
        QCOMPARE(m_fixture.server()
                     .db()
                     .one("SELECT COUNT(*) AS n FROM transcripts WHERE live_token_id IS NOT NULL")
                     .value("n")
                     .toInt(),
                 0);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestLibraryInWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_library_in_window.moc"
