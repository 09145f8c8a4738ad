// The library as a user meets it, in the real App in a real window against the local server with
// real recognition: a recording made on the dashboard is found under "Transcripts" by a spoken
// word, filed in a new folder and found there through the breadcrumb bar; a spoken WAV file is
// uploaded through "Upload Audio", opens, shows its text once the server has recognised it, and
// an AI tool rewrites it until "Reset"; the recording is deleted here and at the backend. Another
// recording is rewritten on the dashboard by two tools in a row, then played in the transcript
// view with the word heard marked, played from a double-clicked word, renamed, summarised and
// exported as subtitles.
#include "app_in_window.h"
#include "local_transcription_store.h"
#include "notifier.h"
#include "recording_manager.h"
#include "soniox_realtime_service.h"
#include "transcript_view_page_controller.h"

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

    // The transcript view's controller, once a transcript is open.
    static TranscriptViewPageController *openView(AppInWindow &app)
    {
        QQuickItem *page = app.named("transcriptViewPage");
        return page ? page->findChild<TranscriptViewPageController *>() : nullptr;
    }
    // Double-clicks the first character of `word` in the transcript text.
    static void doubleClickWord(AppInWindow &app, const QString &word)
    {
        QQuickItem *text = app.named("transcriptText");
        const int position = text->property("text").toString().indexOf(word);
        QVERIFY2(position >= 0, qPrintable(word));
        QRectF rect;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, position + 1));
        const QPoint at = text->mapToScene(rect.center()).toPoint();
        QTest::mouseDClick(&app.window, Qt::LeftButton, {}, at);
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

    void dashboardToolsThenPlayRenameExport()
    {
        const LocalServerFixture::User user = m_fixture.createUser();
        QTemporaryDir home; // a machine of its own: no local entries of the test before
        AppInWindow app(m_fixture, home, user,
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence4.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        RecordingManager &recordings = app.context().recordings();
        app.click(app.named("mainButton"));
        // The whole sentence, its words made final with their times.
        QTRY_VERIFY_WITH_TIMEOUT(recordings.transcript().contains("month") &&
                                     !recordings.service().hasNonFinalText(),
                                 20000);
        app.click(app.named("mainButton"));
        QTRY_VERIFY_WITH_TIMEOUT(
            recordings.state() == RecordingManager::Idle && !recordings.isBusy(), 15000);

        // AI mode on the dashboard: Fix Grammar on the live transcript, then Summarize on its
        // result; Back returns to the transcript.
        QTRY_VERIFY(app.named("aiTool_Fix Grammar"));
        const int runs = int(m_fixture.requests("/api/gpt/v2/edit").size());
        app.click(app.named("aiTool_Fix Grammar"));
        QTRY_VERIFY(app.showing("AI Editing"));
        QTRY_VERIFY(app.named("aiText"));
        const QString fixed = app.named("aiText")->property("text").toString();
        QVERIFY2(fixed.startsWith("We should review the budget"), qPrintable(fixed));
        app.click(app.named("aiTool_Summarize"));
        QTRY_COMPARE(m_fixture.requests("/api/gpt/v2/edit").size(), runs + 2);
        QCOMPARE(m_fixture.lastJsonBody("/api/gpt/v2/edit").value("text").toString(), fixed);
        QTRY_VERIFY(app.named("aiText"));
        app.click(app.named("aiBackButton"));
        QTRY_VERIFY(app.showing("Real-time Transcription"));
        QVERIFY(!app.named("aiText"));

        // The recording in the library, played: the marked word moves on with the audio.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.server()
                                     .db()
                                     .one("SELECT plain_text FROM transcripts WHERE sub = ? AND "
                                          "live_token_id IS NOT NULL",
                                          {user.sub})
                                     .value("plain_text")
                                     .toString()
                                     .contains("month"),
                                 15000);
        app.openPage("Transcripts");
        const auto budgetRow = [&app] {
            return app.find(
                [](QQuickItem *item) {
                    return item->property("text").toString().contains("budget");
                },
                app.named("libraryList"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(app.named("libraryList") && budgetRow(), 10000);
        app.click(budgetRow());
        QTRY_VERIFY(openView(app));
        TranscriptViewPageController &view = *openView(app);
        QTRY_VERIFY_WITH_TIMEOUT(view.player()->isReady(), 10000);
        QVERIFY(view.highlight()->isActive());
        QVERIFY(app.named("playbackHint"));
        QTRY_VERIFY(!app.named("openingIndicator")); // the veil while it opened has gone
        app.click(app.named("playButton"));
        QTRY_VERIFY(app.named("spokenWord"));
        const int firstMarked = view.highlight()->start();
        QTRY_VERIFY_WITH_TIMEOUT(view.highlight()->start() > firstMarked, 5000);
        QTest::keyClick(&app.window, Qt::Key_Space);
        QTRY_VERIFY(!view.player()->isPlaying());

        // A later word double-clicked: playback goes there.
        doubleClickWord(app, "month");
        QTRY_COMPARE(view.highlight()->start(), view.text().indexOf("month"));
        QTRY_VERIFY(view.player()->isPlaying());
        QTest::keyClick(&app.window, Qt::Key_Space);

        // Renamed in place.
        app.click(app.named("transcriptMenuButton"));
        QTRY_VERIFY(app.showing("Rename"));
        app.click(app.showing("Rename"));
        QTRY_VERIFY(app.named("textInputField"));
        typeInto(app, app.named("textInputField"), "Budget review");
        app.click(app.showing("Save"));
        QTRY_COMPARE(app.named("viewTitle")->property("text").toString(),
                     QStringLiteral("Budget review"));
        QTRY_VERIFY(!app.named("textInputField"));

        // Summarised, then back to the text as it was.
        const QString original = view.text();
        app.click(app.showing("Summarize"));
        QTRY_VERIFY(view.text() != original && !view.aiBusy());
        QVERIFY(!view.highlight()->isActive()); // timings belong to the words as spoken
        app.click(app.named("resetButton"));
        QTRY_COMPARE(view.text(), original);

        // Exported as subtitles, and read back.
        app.chooser->answer = home.filePath("budget.srt");
        app.click(app.named("transcriptMenuButton"));
        QTRY_VERIFY(app.showing("Export"));
        app.click(app.showing("Export"));
        QTRY_VERIFY(app.showing("Subtitles (.srt)"));
        app.click(app.showing("Subtitles (.srt)"));
        QTRY_VERIFY(QFile::exists(app.chooser->answer));
        QCOMPARE(app.chooser->asked.last().suggestedName, QStringLiteral("Budget review.srt"));
        QFile srt(app.chooser->answer);
        QVERIFY(srt.open(QIODevice::ReadOnly));
        const QString subtitles = QString::fromUtf8(srt.readAll());
        QVERIFY2(subtitles.startsWith("1\n00:00:0") && subtitles.contains(" --> ") &&
                     subtitles.contains("budget"),
                 qPrintable(subtitles));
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
