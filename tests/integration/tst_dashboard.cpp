// The dashboard's rules without rendering, against the local server (scripted speech): stored
// preferences, the App's recording state machine, the transcribe page, the shortcut, what is
// saved, and what signing out or an expired sign-in does to a recording in flight.
#include "ai_editing.h"
#include "app_context.h"
#include "app_error.h"
#include "await.h"
#include "dashboard_controller.h"
#include "home_page_controller.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "preferences.h"
#include "recording_manager.h"
#include "scripted_file_chooser.h"
#include "session.h"
#include "soniox_realtime_service.h"
#include "speech_fixture.h"
#include "transcribe_page_controller.h"
#include "wav_file_recorder.h"

#include <QTest>

// Each test builds its own AppContext with signedIn, on top of a fresh in-memory settings store
// and a fresh temporary documents folder made in init. cleanup drops the context, so no recording
// state carries from one test into the next. Only the fixture user is shared.
class TestDashboard : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;
    std::shared_ptr<MemorySettingsStore> m_settings;
    std::unique_ptr<QTemporaryDir> m_documents;
    QString m_documentsDir; // another documents folder than m_documents, when set
    // Points at the ManualRecorder that the default factory made most recently, so tests can feed
    // it audio with speak() or end it with lose(). It stays null when a test passes its own
    // recorder factory.
    ManualRecorder *m_recorder = nullptr;
    // Holds every toast message in the order it was shown. Hide changes do not add entries.
    QStringList m_toasts;
    std::shared_ptr<AppContext> m_context;

    // The App signed in as the test's user (a sign-in stored by an earlier run), its preferences
    // read, recording from `recorder` (a hand-driven input unless given).
    AppContext &signedIn(std::function<std::unique_ptr<AudioRecorder>()> recorder = {},
                         std::shared_ptr<FileChooser> chooser = {})
    {
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.speechUrl = QUrl(m_fixture.speechUrl());
        // An empty m_documentsDir means the temporary folder is used. The state folder always
        // stays inside the temporary folder, so recovery journals land under its "state" path.
        config.documentsDir = m_documentsDir.isEmpty() ? m_documents->path() : m_documentsDir;
        config.stateDir = m_documents->filePath("state");
        // The token and sub are written before the context exists, so session().restore() below
        // finds a stored sign-in and starts the App signed in.
        await(m_settings->write("access_token", m_user.token));
        await(m_settings->write("user_sub", m_user.sub));
        PlatformParts parts;
        parts.fileChooser = std::move(chooser);
        m_context = std::make_shared<AppContext>(DotEnv(), config, m_settings, parts);
        // With no factory given, each new recorder is a ManualRecorder whose address is kept in
        // m_recorder before ownership passes to the context.
        m_context->setRecorderFactory(recorder ? recorder
                                               : [this]() -> std::unique_ptr<AudioRecorder> {
            auto manual = std::make_unique<ManualRecorder>();
            m_recorder = manual.get();
            return manual;
        });
        connect(&m_context->notifier(), &Notifier::toastChanged, this, [this] {
            if (m_context->notifier().isToastShown())
                m_toasts << m_context->notifier().toastMessage();
        });
        // Both are awaited here, so page controllers built after signedIn returns read restored
        // and loaded values rather than defaults.
        await(m_context->session().restore());
        await(m_context->preferences().load());
        return *m_context;
    }
    RecordingManager &recordings() { return m_context->recordings(); }

    // Waits until the speech service has taken the session's configuration (and so its script).
    void waitForSessions(int count)
    {
        // QTRY_COMPARE polls while the event loop runs. A session counts once the service has
        // logged its configuration message, so passing the previous count plus one waits for
        // exactly one new session.
        QTRY_COMPARE(m_fixture.requests("/transcribe-websocket").size(), count);
    }

    // Scripts the speech service for this user to send one final token with `text`, covering 0 to
    // 400 ms, once it has received `afterAudioBytes` bytes of audio. The default of 0 sends the
    // token as soon as the session starts.
    void speak(const QString &text, qint64 afterAudioBytes = 0)
    {
        m_fixture.script(
            {{"sub", m_user.sub},
             {"steps", QJsonArray{QJsonObject{
                           {"afterAudioBytes", afterAudioBytes},
                           {"message",
                            QJsonObject{{"tokens", QJsonArray{QJsonObject{{"text", text},
                                                                          {"is_final", true},
                                                                          {"start_ms", 0},
                                                                          {"end_ms", 400}}}}}}}}}});
    }

    // Reads the saved transcript entries as a JSON array. The result is empty when the file is
    // missing or cannot be opened.
    QJsonArray storedEntries()
    {
        QFile store(m_documents->filePath("vellora/transcripts.json"));
        return store.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(store.readAll()).array()
                                               : QJsonArray();
    }

    // Requests at `path` that name the recording `key`.
    int requestsNaming(const char *path, const QString &key)
    {
        // A request counts if its form body holds the percent-encoded key, if its JSON body holds
        // the key as is, or if its multipart `token` field equals the key. Each request adds at
        // most 1, because the boolean expression converts to 0 or 1.
        int n = 0;
        for (const QJsonValue &r : m_fixture.requests(path))
            n += r.toObject().value("body").toString().contains(QUrl::toPercentEncoding(key)) ||
                 r.toObject().value("body").toString().contains(key) ||
                 r.toObject().value("multipart").toObject().value("field:token").toString() == key;
        return n;
    }

private slots:
    // The fixture user is created once and reused by all tests.
    void initTestCase() { m_user = m_fixture.createUser(); }
    // Each test starts with no stored settings and an empty documents folder, so counts of saved
    // entries start at zero.
    void init()
    {
        m_settings = std::make_shared<MemorySettingsStore>();
        m_documents = std::make_unique<QTemporaryDir>();
        m_toasts.clear();
        m_documentsDir.clear();
    }
    void cleanup() { m_context.reset(); }

    // The rows give the expected defaults for an empty store: speaker markers off, auto-save on,
    // font size 16 and no language codes. Other rows show that only the lowercase "true" turns a
    // switch on, that a font size that is not a number falls back to 16, and that malformed JSON
    // for the codes gives an empty list while the other keys still apply.
    void settingsLoad_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("speakers");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty store") << QVariantMap() << false << true << 16.0 << QStringList();
        QTest::newRow("stored values") << QVariantMap{{"show_speaker_markers", "true"},
                                                      {"auto_save_transcript", "false"},
                                                      {"display_font_size", "18.0"},
                                                      {"selected_language_codes", R"(["en","de"])"}}
                                       << true << false << 18.0 << QStringList{"en", "de"};
        QTest::newRow("abc font size, TRUE is not true")
            << QVariantMap{{"display_font_size", "abc"}, {"show_speaker_markers", "TRUE"}} << false
            << true << 16.0 << QStringList();
        QTest::newRow("malformed codes")
            << QVariantMap{{"selected_language_codes", "[en"}, {"show_speaker_markers", "true"}}
            << true << true << 16.0 << QStringList();
    }
    void settingsLoad()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, speakers);
        QFETCH(bool, autoSave);
        QFETCH(double, fontSize);
        QFETCH(QStringList, codes);
        // The values are stored before signedIn so that preferences().load() reads them.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            await(m_settings->write(it.key(), it.value().toString()));
        auto &context = signedIn();
        TranscribePageController page(m_context);
        DashboardController board(m_context);
        QCOMPARE(page.speakerMarkers(), speakers);
        QCOMPARE(context.preferences().autoSaveTranscript(), autoSave);
        QCOMPARE(page.fontSize(), fontSize);
        QCOMPARE(page.selectedLanguageCodes(), codes);
        // These are the fixture user's display name and the initial derived from it.
        QCOMPARE(board.displayName(), QStringLiteral("Vellora User"));
        QCOMPARE(board.initials(), QStringLiteral("V"));
    }

    void settingsSwitchesApplyAndStore()
    {
        Preferences &preferences = signedIn().preferences();
        TranscribePageController page(m_context);
        preferences.setShowSpeakerMarkers(true);
        preferences.setAutoSaveTranscript(false);
        QVERIFY(page.speakerMarkers());
        QVERIFY(!preferences.autoSaveTranscript());
        // Stores are written asynchronously after the setter returns, so the stored string is
        // polled until it matches.
        QTRY_COMPARE(await(m_settings->read("show_speaker_markers")),
                     std::optional<QString>("true"));
        QTRY_COMPARE(await(m_settings->read("auto_save_transcript")),
                     std::optional<QString>("false"));
        // Speaker labels leave the shared text at once; the transcript keeps them.
        preferences.setShowSpeakerMarkers(false);
        QCOMPARE(page.speakerMarkers(), false);
    }

    // Auto-save is on by default, so stop() alone saves. The 16000 bytes fed to the recorder give
    // the recording some audio to save.
    void autoSaveStoresTheRecording()
    {
        signedIn();
        speak("Saved words");
        await(recordings().start());
        QVERIFY(recordings().isRecording());
        QCOMPARE(recordings().state(), RecordingManager::Recording);
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Saved words"));
        m_recorder->speak(QByteArray(16000, '\1'));
        await(recordings().stop());
        QCOMPARE(recordings().state(), RecordingManager::Idle);
        QVERIFY(!recordings().isBusy());
        QCOMPARE(recordings().transcript(), QStringLiteral("Saved words")); // stays on screen
        // Exactly two toasts must be shown, in this order, and nothing else.
        QCOMPARE(m_toasts, QStringList({"Saving transcription...", "Saved!"}));
        QFile store(m_documents->filePath("vellora/transcripts.json"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(store.readAll())
                     .array()
                     .first()
                     .toObject()
                     .value("transcript")
                     .toString(),
                 QStringLiteral("Saved words"));
        // The completion report to the backend may arrive after stop() has resolved, so it is
        // polled.
        QTRY_COMPARE(m_fixture.requests("/api/audio/complete").isEmpty(), false);
    }

    // With auto-save off, stop() ends in PendingSave. Continue resumes the same recording, and the
    // scripted " going" keeps its leading space, so the transcript joins into "Keep going".
    // Discard then clears the transcript and the elapsed time and writes no entry.
    void autoSaveOffOffersDiscardContinueSave()
    {
        await(m_settings->write("auto_save_transcript", "false"));
        signedIn();
        speak("Keep");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Keep"));
        await(recordings().stop());
        QCOMPARE(recordings().state(), RecordingManager::PendingSave);
        QVERIFY(recordings().canSave());

        speak(" going");
        await(recordings().continueRecording());
        QCOMPARE(recordings().state(), RecordingManager::Recording);
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Keep going"));
        await(recordings().stop());
        recordings().discard();
        QCOMPARE(recordings().state(), RecordingManager::Idle);
        QCOMPARE(recordings().transcript(), QString());
        QCOMPARE(recordings().elapsedSeconds(), 0);
        QVERIFY(!QFile::exists(m_documents->filePath("vellora/transcripts.json")));
    }

    void saveNeedsText()
    {
        await(m_settings->write("auto_save_transcript", "false"));
        signedIn();
        // An empty script opens a session that never sends any words.
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray()}});
        const int sessions = m_fixture.requests("/transcribe-websocket").size();
        await(recordings().start());
        // Waits until the service holds the new session's configuration before stopping.
        waitForSessions(sessions + 1);
        await(recordings().stop());
        QCOMPARE(recordings().state(), RecordingManager::PendingSave);
        // A stopped recording without text waits in PendingSave but cannot be saved.
        QVERIFY(!recordings().canSave());
    }

    void startFailureShowsTheError()
    {
        // A failing key request makes start() fail. The expected toast is built from a fixed
        // prefix, then the AppError description, which carries the plain-text body "down".
        m_fixture.fault({{"path", "/api/auth/desktop-key"},
                         {"status", 500},
                         {"body", "down"},
                         {"contentType", "text/plain"}});
        signedIn();
        await(recordings().start());
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"clear", true}});
        QVERIFY(!recordings().isBusy());
        QCOMPARE(recordings().state(), RecordingManager::Idle);
        QCOMPARE(
            m_toasts.last(),
            QStringLiteral("Could not start recording: Exception: Failed to get temp key: down"));
    }

    // The main job with real recognition: speech played into the microphone input, words on
    // screen, stop, and the recording saved here and at the backend.
    void recordsRealSpeech()
    {
        // Both marker switches are on, so the final transcript is expected to begin with a speaker
        // label and a language label, as checked after stop.
        await(m_settings->write("show_speaker_markers", "true"));
        await(m_settings->write("show_language_markers", "true"));
        // The recorder plays the WAV file as microphone input, so the words come from real
        // recognition rather than a script. This is why the waits below have long timeouts.
        signedIn([] {
            return std::make_unique<WavFileRecorder>(
                QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        });

        await(recordings().start());
        QVERIFY(recordings().isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(recordings().transcript().contains("meeting"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(recordings().transcript().contains("morning") &&
                                     recordings().elapsedSeconds() >= 5,
                                 15000);
        QTest::qWait(1500); // the speaker pauses; the last words become final
        await(recordings().stop());
        QVERIFY2(recordings().transcript().startsWith("S1 [EN]: "),
                 qPrintable(recordings().transcript()));
        QCOMPARE(m_toasts.mid(m_toasts.size() - 2),
                 QStringList({"Saving transcription...", "Saved!"}));

        const QJsonObject entry = storedEntries().last().toObject();
        QCOMPARE(entry.value("transcript").toString(), recordings().transcript());
        QVERIFY(entry.value("durationSeconds").toInt() >= 5);
        QVERIFY(QFile::exists(m_documents->filePath(entry.value("wavPath").toString())));
        const QString key = entry.value("token").toString();
        // The recording's key is sent to /api/audio/token more than three times during this one
        // recording. Duration, completion and upload each arrive exactly once, possibly after
        // stop() resolves, so those three are polled.
        QVERIFY(requestsNaming("/api/audio/token", key) > 3);
        QTRY_COMPARE(requestsNaming("/api/audio/saveDuration", key), 1);
        QTRY_COMPARE(requestsNaming("/api/audio/complete", key), 1);
        QTRY_COMPARE(requestsNaming("/api/audio/upload", key), 1);
    }

    void languageHintsReachTheService()
    {
        signedIn();
        TranscribePageController page(m_context);
        QCOMPARE(page.languageButtonText(), QStringLiteral("Select language hints (optional)"));
        // The duplicate "en" is dropped, so the button text, the stored JSON and the hints sent to
        // the service all list English then German, once each.
        page.applyLanguageCodes({"en", "de", "en"});
        QCOMPARE(page.languageButtonText(), QStringLiteral("Hints: 🇬🇧 English, 🇩🇪 German"));
        QTRY_COMPARE(await(m_settings->read("selected_language_codes")),
                     std::optional<QString>(R"(["en","de"])"));
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray()}});
        await(recordings().start());
        // The service logs the configuration it received as the body of its session request. The
        // hints must appear there in the same order.
        QTRY_VERIFY(m_fixture.requests("/transcribe-websocket")
                        .last()
                        .toObject()
                        .value("body")
                        .toString()
                        .contains(R"("language_hints":["en","de"])"));
        await(recordings().stop());
    }

    void sharingOutOfTheApp()
    {
        signedIn();
        TranscribePageController page(m_context);
        // With no transcript, canShareNothing returns true and shows a toast naming the action.
        QVERIFY(page.canShareNothing("save"));
        QCOMPARE(m_toasts.last(), QStringLiteral("Nothing to save"));
        speak("Notes & more");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Notes & more"));
        await(recordings().stop());
        QTemporaryDir dir;
        page._saveTranscriptToFile(dir.filePath(page.suggestedFileName()));
        QVERIFY(m_toasts.last().startsWith("Saved to " + dir.path() + "/transcript_"));
        QVERIFY(m_toasts.last().endsWith(".txt"));
        page._copyToClipboard();
        QVERIFY(page.copied());
        // The copied flag goes back to false by itself within three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!page.copied(), 3000);
        // changeFontSize takes a step, not a size. A step of 20 from the default gives 32, and a
        // step of -1 then gives 30.
        page.changeFontSize(20);
        QCOMPARE(page.fontSize(), 32.0);
        page.changeFontSize(-1);
        QCOMPARE(page.fontSize(), 30.0);
    }

    // "Save to file" opens in the documents folder with a fresh name each time; a file that
    // cannot be written is an error, never "Saved to".
    void saveToFileDialog()
    {
        // The chooser records each save request in `asked` and returns `answer`. The first call
        // runs before `answer` is set, and the test treats it as a cancelled dialog.
        auto chooser = std::make_shared<ScriptedFileChooser>();
        signedIn({}, chooser);
        TranscribePageController page(m_context);
        speak("Worth keeping");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Worth keeping"));
        await(recordings().stop());

        await(page._chooseFileAndSave()); // cancelled
        // A short wait between the two dialogs lets the next suggested name differ, as checked
        // below.
        QTest::qWait(2);
        chooser->answer = m_documents->filePath("notes.txt");
        await(page._chooseFileAndSave());
        // Both dialogs must open in the documents folder, each suggesting "transcript_" followed
        // by digits and ".txt".
        QCOMPARE(chooser->asked.size(), 2);
        for (const SaveFileRequest &request : std::as_const(chooser->asked)) {
            QCOMPARE(request.folder, m_documents->path());
            QVERIFY2(QRegularExpression("^transcript_\\d+\\.txt$")
                         .match(request.suggestedName)
                         .hasMatch(),
                     qPrintable(request.suggestedName));
        }
        QVERIFY(chooser->asked[0].suggestedName != chooser->asked[1].suggestedName);
        QCOMPARE(m_toasts.last(), "Saved to " + chooser->answer);
        QFile saved(chooser->answer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("Worth keeping"));

        chooser->answer = m_documents->filePath("notes.txt/inside.txt"); // a file is no folder
        await(page._chooseFileAndSave());
        QVERIFY2(m_toasts.last().startsWith("Could not save the transcript: "),
                 qPrintable(m_toasts.last()));
        // The failed save must leave no file behind at the chosen path.
        QVERIFY(!QFile::exists(chooser->answer));
    }

    // AI mode: the first run works on the live transcript, the next on the result as edited;
    // "Back" returns to the transcript. Tools come in `position` order.
    void aiModeChainsRuns()
    {
        // The fixture user starts with six AI tools, loaded in the background. The SQL update
        // reverses their `position` order. After the reload, the indexes 5 and 2 refer to
        // positions in the reversed list.
        signedIn();
        TranscribePageController page(m_context);
        AiEditing &ai = *page.ai();
        QTRY_COMPARE(ai.tools().size(), 6);
        m_fixture.server().db().exec(
            "UPDATE ai_tools SET position = 10 - position WHERE user_id = ?", {m_user.sub});
        await(ai._loadAiTools());
        QCOMPARE(ai.tools().first().toMap().value("label"), QVariant("To-do List"));
        QCOMPARE(ai.tools().last().toMap().value("label"), QVariant("Fix Grammar"));
        const int fixGrammar = 5;
        const int translateToSpanish = 2;

        // Before any transcript exists, a run only shows a toast and does not enter AI mode.
        ai.runTool(fixGrammar);
        QCOMPARE(m_toasts.last(), QStringLiteral("Nothing to process yet."));
        QVERIFY(!ai.aiMode());

        speak("the meeting moved to thursday");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("the meeting moved to thursday"));
        // The session key is read before stop(). The edit request must send it as its `token`.
        const QString key = *recordings().service().sessionKey();
        await(recordings().stop());

        ai.runTool(fixGrammar);
        QVERIFY(ai.aiMode() && ai.aiBusy());
        QCOMPARE(ai.aiBusyLabel(), QStringLiteral("Fixing grammar..."));
        // The second run starts while the first is busy and must be dropped, so exactly one edit
        // request reaches the server.
        ai.runTool(translateToSpanish); // busy: ignored
        QTRY_VERIFY(!ai.aiBusy());
        QCOMPARE(m_fixture.requests("/api/gpt/v2/edit").size(), 1);
        QCOMPARE(m_fixture.lastJsonBody("/api/gpt/v2/edit").value("token").toString(), key);
        QCOMPARE(ai.aiText(), QStringLiteral("The meeting moved to thursday."));
        QCOMPARE(page.shareText(), ai.aiText());

        // Text edited by hand after a result becomes the input of the next run, so the translation
        // request carries "friday".
        ai.setAiText("The meeting moved to friday.");
        ai.runTool(translateToSpanish);
        QCOMPARE(ai.aiBusyLabel(), QStringLiteral("Translating..."));
        QTRY_VERIFY(!ai.aiBusy());
        QCOMPARE(m_fixture.lastJsonBody("/api/gpt/v2/edit").value("text").toString(),
                 QStringLiteral("The meeting moved to friday."));
        QVERIFY2(ai.aiText().contains("reunión") && ai.aiText().contains("friday"),
                 qPrintable(ai.aiText()));

        // Back leaves AI mode and empties the result, and the shared text falls back to the
        // transcript. A new run starts again from the transcript.
        ai.back();
        QVERIFY(!ai.aiMode());
        QCOMPARE(ai.aiText(), QString());
        QCOMPARE(page.shareText(), recordings().transcript());
        ai.runTool(fixGrammar);
        QTRY_VERIFY(!ai.aiBusy());
        QCOMPARE(m_fixture.lastJsonBody("/api/gpt/v2/edit").value("text").toString(),
                 QStringLiteral("the meeting moved to thursday"));

        // Clearing the recording also leaves AI mode.
        recordings().clear();
        QVERIFY(!ai.aiMode());
        QCOMPARE(ai.aiText(), QString());
    }

    // A refusal, or an answer without a text, keeps the mode and the result as edited; any 2xx
    // answer with a text is a result; an answer that arrives after "Back" is dropped.
    void aiModeFailuresAndLateAnswers()
    {
        signedIn();
        TranscribePageController page(m_context);
        AiEditing &ai = *page.ai();
        QTRY_COMPARE(ai.tools().size(), 6);
        speak("first draft");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("first draft"));
        await(recordings().stop());

        // An unknown tool id gets a 404 from the server. The toast carries the raw body, and the
        // mode is entered even though no result arrives.
        await(ai._sendManipulation(1, "no-such-tool"));
        QCOMPARE(m_toasts.last(),
                 QStringLiteral(
                     R"(AI request failed: Exception: Server 404: {"error":"no such tool"})"));
        QVERIFY(ai.aiMode() && !ai.aiBusy());
        QCOMPARE(ai.aiText(), QString());

        ai.runTool(0);
        QTRY_VERIFY(!ai.aiBusy());
        const QString result = ai.aiText();
        QVERIFY(!result.isEmpty());
        // The body contains "%1", and the expected toast shows it unchanged. The message must
        // therefore be built without treating the body as a format string.
        m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"status", 500}, {"body", "%1 down"}});
        ai.runTool(0);
        QTRY_VERIFY(!ai.aiBusy());
        QCOMPARE(m_toasts.last(),
                 QStringLiteral("AI request failed: Exception: Server 500: %1 down"));
        QCOMPARE(ai.aiText(), result);

        ai.setAiText(result + " Edited by hand.");
        // A 201 with an empty object and a 200 with a null doneText both count as answers without
        // text. Each shows the same error and keeps the hand edits.
        const QList<QPair<int, QString>> answers{{201, "{}"}, {200, R"({"doneText":null})"}};
        for (const auto &[status, body] : answers) {
            m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"status", status}, {"body", body}});
            ai.runTool(0);
            QTRY_VERIFY(!ai.aiBusy());
            QCOMPARE(m_toasts.last(), QStringLiteral("AI request failed: Exception: The answer "
                                                     "has no edited text"));
            QCOMPARE(ai.aiText(), result + " Edited by hand."); // the edits stay
        }
        // A numeric doneText is shown as its text form, so 5 becomes "5".
        m_fixture.fault(
            {{"path", "/api/gpt/v2/edit"}, {"status", 201}, {"body", R"({"doneText":5})"}});
        ai.runTool(0);
        QTRY_VERIFY(!ai.aiBusy());
        QCOMPARE(ai.aiText(), QStringLiteral("5")); // any 2xx answer with a text is a result

        ai.back();
        // The 400 ms delay lets back() run before the answer arrives. The late answer must then
        // change nothing and show no toast.
        m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"delayMs", 400}});
        const int toasts = m_toasts.size();
        auto late = ai._sendManipulation(1, "no-such-tool");
        ai.back();
        await(std::move(late));
        QCOMPARE(m_toasts.mid(toasts).join("|"),
                 QString()); // dropped: no error, and the mode stays left
        m_fixture.fault({{"path", "/api/gpt/v2/edit"}, {"clear", true}});
        QVERIFY(!ai.aiMode() && !ai.aiBusy());
        QCOMPARE(ai.aiText(), QString());
    }

    // The letter R with no modifier is not handled. Ctrl+R is handled on every page but starts a
    // recording only on the Transcribe page. Meta+R while a start is in progress changes nothing,
    // and the final Ctrl+R stops the recording.
    void shortcut()
    {
        signedIn();
        DashboardController board(m_context);
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray()}});
        const int sessions = m_fixture.requests("/transcribe-websocket").size();
        QVERIFY(!board.handleShortcut(Qt::Key_R, Qt::NoModifier));
        board.setSelectedPage(SidebarModel::Settings);
        QVERIFY(board.handleShortcut(Qt::Key_R, Qt::ControlModifier));
        QVERIFY(!recordings().isBusy()); // another page: ignored
        board.setSelectedPage(SidebarModel::Transcribe);
        QVERIFY(board.handleShortcut(Qt::Key_R, Qt::ControlModifier));
        QVERIFY(recordings().isBusy());
        board.handleShortcut(Qt::Key_R, Qt::MetaModifier); // busy: ignored
        QTRY_VERIFY(recordings().isRecording());
        waitForSessions(sessions + 1);
        board.handleShortcut(Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(!recordings().isRecording() && !recordings().isBusy());
    }

    // Each action only where it applies: no Save or Clear while recording, no Clear of a
    // stopped recording that waits for Save, Continue or Discard.
    void actionsOnlyWhereTheyApply()
    {
        await(m_settings->write("auto_save_transcript", "false"));
        signedIn();
        speak("Kept words");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Kept words"));
        // While recording, Save, Clear and Discard are all refused. The save() and clear() calls
        // below leave the state at Recording.
        QVERIFY(!recordings().canSave() && !recordings().canClear() && !recordings().canDiscard());
        await(recordings().save());
        recordings().clear();
        QCOMPARE(recordings().state(), RecordingManager::Recording);

        m_recorder->speak(QByteArray(16000, '\5'));
        await(recordings().stop());
        QCOMPARE(recordings().state(), RecordingManager::PendingSave);
        QVERIFY(recordings().canSave() && recordings().canDiscard() && recordings().canContinue());
        // In PendingSave, Clear and the toggle are refused, so the clear() below keeps the
        // transcript. Save, Discard and Continue are allowed.
        QVERIFY(!recordings().canClear() && !recordings().canToggle());
        recordings().clear();
        QCOMPARE(recordings().transcript(), QStringLiteral("Kept words"));
        await(recordings().save());
        QCOMPARE(recordings().state(), RecordingManager::Idle);
        QCOMPARE(storedEntries().size(), 1);
        // Once saved and Idle, Clear is allowed and empties the page.
        QVERIFY(recordings().canClear());
        recordings().clear();
        QCOMPARE(recordings().transcript(), QString());
    }

    // A recording that cannot be written is not lost: it waits for another Save, and the user is
    // told why; signing out keeps it rather than clearing it.
    void failedSaveKeepsTheRecording()
    {
        // A plain file named "documents" is used as the documents folder, so writing anything
        // under it fails.
        QFile notAFolder(m_documents->filePath("documents"));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        m_documentsDir = notAFolder.fileName();
        await(m_settings->write("auto_save_transcript", "false"));
        signedIn();
        speak("Precious words");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Precious words"));
        m_recorder->speak(QByteArray(16000, '\6'));
        await(recordings().stop());
        // The failed save leaves the recording in PendingSave and shows why, without "Saved!".
        // Signing out afterwards keeps both the state and the transcript.
        await(recordings().save());
        QCOMPARE(recordings().state(), RecordingManager::PendingSave);
        QVERIFY2(m_toasts.last().startsWith("Could not save the recording: "),
                 qPrintable(m_toasts.last()));
        QVERIFY(!m_toasts.contains("Saved!"));
        await(m_context->session().signOut());
        QCOMPARE(recordings().state(), RecordingManager::PendingSave);
        QCOMPARE(recordings().transcript(), QStringLiteral("Precious words"));
    }

    // A microphone lost while recording stops the recording with a clear message; what was
    // recorded is saved as usual.
    void lostMicrophoneStopsAndKeeps()
    {
        signedIn();
        speak("Kept words");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Kept words"));
        m_recorder->speak(QByteArray(16000, '\2'));
        // Losing the input stops the recording. The toast appends a fixed sentence to the loss
        // message, and auto-save then stores the words already recorded.
        m_recorder->lose("The microphone stopped working (it stopped with an input error).");
        QTRY_VERIFY(!recordings().isRecording() && !recordings().isBusy());
        QCOMPARE(m_toasts.first(),
                 QStringLiteral("The microphone stopped working (it stopped with an input error). "
                                "The recording was stopped; what was recorded is kept."));
        QCOMPARE(m_toasts.last(), QStringLiteral("Saved!"));
        QCOMPARE(storedEntries().first().toObject().value("transcript").toString(),
                 QStringLiteral("Kept words"));
    }

    // From its start until it is saved or discarded, the recording is on disk as well.
    void recordingIsJournaledUntilSavedOrDiscarded()
    {
        await(m_settings->write("auto_save_transcript", "false"));
        signedIn();
        // The loop runs twice, once ending with Discard and once with Save. Each run must start
        // exactly one journal folder under state/recovery and leave the recovery folder empty
        // afterwards.
        const QDir recovery(m_documents->filePath("state/recovery"));
        for (const bool save : {false, true}) {
            speak("Journaled words");
            await(recordings().start());
            const QStringList journals = recovery.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(journals.size(), 1);
            const QDir journal(recovery.filePath(journals.first()));
            QTRY_COMPARE(recordings().transcript(), QStringLiteral("Journaled words"));
            m_recorder->speak(QByteArray(16000, '\3'));
            await(recordings().stop());
            // The journaled audio grows to the 16000 bytes fed to the recorder. The journal's JSON
            // state must also hold the transcript before the recording is saved or discarded.
            QTRY_COMPARE(QFileInfo(journal.filePath("recording.pcm")).size(), 16000);
            const auto journaledTranscript = [&] {
                QFile state(journal.filePath("recording.json"));
                return state.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(state.readAll())
                                                             .object()
                                                             .value("transcript")
                                                             .toString()
                                                       : QString();
            };
            QTRY_COMPARE(journaledTranscript(), QStringLiteral("Journaled words"));
            if (save)
                await(recordings().save());
            else
                recordings().discard();
            QTRY_VERIFY2(recovery.isEmpty(), save ? "saved" : "discarded");
        }
    }

    // Signing out while the recording is being saved waits for the save: the local entry, its
    // WAV file and the completion report all arrive, and the gate says what it waits for.
    void logoutDuringASave()
    {
        // stop() is not awaited here. Sign-out starts only once the save is underway, and the home
        // page must show the saving text while it waits. Both futures are then awaited, with
        // sign-out first.
        signedIn();
        HomePageController home(m_context);
        speak("Almost gone");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("Almost gone"));
        m_recorder->speak(QByteArray(32000, '\2'));
        auto stopping = recordings().stop();
        QTRY_VERIFY(recordings().isSaving());
        const QString key = *recordings().service().sessionKey();
        auto signingOut = m_context->session().signOut();
        QCOMPARE(home.loadingText(), QStringLiteral("Saving transcription..."));
        await(std::move(signingOut));
        await(std::move(stopping));
        QVERIFY(!m_context->session().isSignedIn());
        QCOMPARE(home.screen(), HomePageController::SignIn);
        const QJsonArray entries = storedEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].toObject().value("transcript").toString(),
                 QStringLiteral("Almost gone"));
        QVERIFY(QFile::exists(
            m_documents->filePath(entries[0].toObject().value("wavPath").toString())));
        QCOMPARE(requestsNaming("/api/audio/complete", key), 1);
        QCOMPARE(requestsNaming("/api/audio/upload", key), 1);
        // Both the completion report and the upload must name the captured key exactly once, even
        // though sign-out began during the save.
        QCOMPARE(recordings().transcript(), QString()); // the next user starts with an empty page
    }

    // A Start while a save runs is refused: the save must not clear a new recording.
    void startWhileSavingIsRefused()
    {
        signedIn();
        speak("First");
        await(recordings().start());
        QTRY_COMPARE(recordings().transcript(), QStringLiteral("First"));
        m_recorder->speak(QByteArray(32000, '\3'));
        // The count of key requests is taken before stop(). An unchanged count after the refused
        // start shows that no new recording was begun.
        const int keys = m_fixture.requests("/api/auth/desktop-key").size();
        auto stopping = recordings().stop();
        QTRY_VERIFY(recordings().isSaving());
        QVERIFY(!recordings().canToggle());
        // While the save runs, the toggle is disabled and shows "Processing...".
        QCOMPARE(recordings().toggleText(), QStringLiteral("Processing..."));
        await(recordings().start());
        QVERIFY(!recordings().isRecording());
        QCOMPARE(m_fixture.requests("/api/auth/desktop-key").size(), keys);
        await(std::move(stopping));
        QVERIFY(recordings().canToggle());
        QCOMPARE(storedEntries().size(), 1);
    }

    // The backend refusing the token mid-recording (it expired or was revoked) signs the user out
    // with a message; what was recorded is saved here first.
    void expiredSignInDuringARecording()
    {
        signedIn();
        HomePageController home(m_context);
        // Every token request now gets a 401. The scripted words arrive only after 16000 bytes of
        // audio, so the recording already holds speech when the refusal takes effect.
        m_fixture.fault({{"path", "/api/audio/token"},
                         {"status", 401},
                         {"body", "expired"},
                         {"contentType", "text/plain"}});
        speak("Still here", 16000);
        await(recordings().start());
        m_recorder->speak(QByteArray(16000, '\4'));
        // Up to ten seconds are allowed for the refusal to sign the user out.
        QTRY_COMPARE_WITH_TIMEOUT(m_context->session().state(), Session::SignedOut, 10000);
        m_fixture.fault({{"path", "/api/audio/token"}, {"clear", true}});
        QCOMPARE(home.screen(), HomePageController::SignIn);
        QCOMPARE(home.error(), Session::expiredMessage());
        QVERIFY(!recordings().isRecording());
        const QJsonArray entries = storedEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].toObject().value("transcript").toString(),
                 QStringLiteral("Still here"));
        QVERIFY(QFile::exists(
            m_documents->filePath(entries[0].toObject().value("wavPath").toString())));
        // Sign-out must also remove the stored access token.
        QVERIFY(!await(m_settings->read("access_token")).has_value());
    }
};

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
