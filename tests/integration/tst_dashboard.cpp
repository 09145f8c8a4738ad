// The dashboard's rules without rendering: stored settings, the recording state machine against
// the local server (scripted speech), the shortcut, and what is saved.
#include "app_context.h"
#include "app_error.h"
#include "await.h"
#include "manual_recorder.h"
#include "platform/memory_settings_store.h"
#include "platform/wav_file_recorder.h"
#include "screens/dashboard/dashboard_controller.h"
#include "screens/ui/app_toast.h"
#include "services/soniox_realtime_service.h"
#include "speech_fixture.h"

#include <QtTest>

class TestDashboard : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;
    std::shared_ptr<MemorySettingsStore> m_settings;
    std::unique_ptr<QTemporaryDir> m_documents;
    ManualRecorder *m_recorder = nullptr;
    QStringList m_toasts;

    std::unique_ptr<DashboardController> dashboard()
    {
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.speechUrl = QUrl(m_fixture.speechUrl());
        config.documentsDir = m_documents->path();
        auto context = std::make_shared<AppContext>(DotEnv(), config, m_settings);
        context->backend().setAccessToken(m_user.token);
        context->setRecorderFactory([this] {
            auto recorder = std::make_unique<ManualRecorder>();
            m_recorder = recorder.get();
            return recorder;
        });
        auto controller = std::make_unique<DashboardController>(context, QVariantMap{{"sub", m_user.sub}, {"name", QVariant()}});
        QTest::qWait(50); // settings load
        return controller;
    }

    // Waits until the speech service has taken the session's configuration (and so its script).
    void waitForSessions(int count)
    {
        QTRY_COMPARE(m_fixture.requests("/transcribe-websocket").size(), count);
    }

    void speak(const QString &text)
    {
        m_fixture.script({{"sub", m_user.sub},
                          {"steps", QJsonArray{QJsonObject{
                                        {"message", QJsonObject{{"tokens", QJsonArray{QJsonObject{
                                                                    {"text", text}, {"is_final", true}, {"start_ms", 0}, {"end_ms", 400}}}}}}}}}});
    }

private slots:
    void initTestCase()
    {
        m_user = m_fixture.createUser();
        connect(AppToast::instance(), &AppToast::changed, this, [this] {
            if (AppToast::instance()->isShown())
                m_toasts << AppToast::instance()->message();
        });
    }
    void init()
    {
        m_settings = std::make_shared<MemorySettingsStore>();
        m_documents = std::make_unique<QTemporaryDir>();
        m_toasts.clear();
    }

    void settingsLoad_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("speakers");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty store") << QVariantMap() << false << true << 16.0 << QStringList();
        QTest::newRow("stored values") << QVariantMap{{"show_speaker_markers", "true"}, {"auto_save_transcript", "false"},
                                                      {"display_font_size", "18.0"}, {"selected_language_codes", R"(["en","de"])"}}
                                       << true << false << 18.0 << QStringList{"en", "de"};
        QTest::newRow("abc font size, TRUE is not true") << QVariantMap{{"display_font_size", "abc"}, {"show_speaker_markers", "TRUE"}}
                                                         << false << true << 16.0 << QStringList();
        QTest::newRow("malformed codes") << QVariantMap{{"selected_language_codes", "[en"}, {"show_speaker_markers", "true"}}
                                         << true << true << 16.0 << QStringList();
    }
    void settingsLoad()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, speakers);
        QFETCH(bool, autoSave);
        QFETCH(double, fontSize);
        QFETCH(QStringList, codes);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            await(m_settings->write(it.key(), it.value().toString()));
        auto board = dashboard();
        QCOMPARE(board->speakerMarkers(), speakers);
        QCOMPARE(board->autoSave(), autoSave);
        QCOMPARE(board->fontSize(), fontSize);
        QCOMPARE(board->selectedLanguageCodes(), codes);
        QCOMPARE(board->displayName(), QStringLiteral("Vellora User"));
        QCOMPARE(board->initials(), QStringLiteral("V"));
    }

    void settingsSwitchesApplyAndStore()
    {
        auto board = dashboard();
        board->onSpeakerMarkersChanged(true);
        board->onAutoSaveChanged(false);
        QVERIFY(board->speakerMarkers());
        QVERIFY(!board->autoSave());
        QTRY_COMPARE(await(m_settings->read("show_speaker_markers")), std::optional<QString>("true"));
        QTRY_COMPARE(await(m_settings->read("auto_save_transcript")), std::optional<QString>("false"));
        // Speaker labels leave the shared text at once; the transcript keeps them.
        board->onSpeakerMarkersChanged(false);
        QCOMPARE(board->speakerMarkers(), false);
    }

    void autoSaveStoresTheRecording()
    {
        auto board = dashboard();
        speak("Saved words");
        await(board->_startRecording());
        QVERIFY(board->isRecording());
        QCOMPARE(board->recordingState(), QStringLiteral("recording"));
        QTRY_COMPARE(board->transcript(), QStringLiteral("Saved words"));
        m_recorder->speak(QByteArray(16000, '\1'));
        await(board->_stopRecording());
        QCOMPARE(board->recordingState(), QStringLiteral("idle"));
        QVERIFY(!board->isBusy());
        QCOMPARE(board->transcript(), QStringLiteral("Saved words")); // stays on screen
        QCOMPARE(m_toasts, QStringList({"Saving transcription...", "Saved!"}));
        QFile store(m_documents->filePath("vellora/transcripts.json"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(store.readAll()).array().first().toObject().value("transcript").toString(),
                 QStringLiteral("Saved words"));
        QTRY_COMPARE(m_fixture.requests("/api/audio/complete").isEmpty(), false);
    }

    void autoSaveOffOffersDiscardContinueSave()
    {
        await(m_settings->write("auto_save_transcript", "false"));
        auto board = dashboard();
        speak("Keep");
        await(board->_startRecording());
        QTRY_COMPARE(board->transcript(), QStringLiteral("Keep"));
        await(board->_stopRecording());
        QCOMPARE(board->recordingState(), QStringLiteral("pendingSave"));
        QVERIFY(board->canSave());

        speak(" going");
        await(board->_continueRecording());
        QCOMPARE(board->recordingState(), QStringLiteral("recording"));
        QTRY_COMPARE(board->transcript(), QStringLiteral("Keep going"));
        await(board->_stopRecording());
        board->_discardRecording();
        QCOMPARE(board->recordingState(), QStringLiteral("idle"));
        QCOMPARE(board->transcript(), QString());
        QCOMPARE(board->elapsedSeconds(), 0);
        QVERIFY(!QFile::exists(m_documents->filePath("vellora/transcripts.json")));
    }

    void saveNeedsText()
    {
        await(m_settings->write("auto_save_transcript", "false"));
        auto board = dashboard();
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray()}});
        const int sessions = m_fixture.requests("/transcribe-websocket").size();
        await(board->_startRecording());
        waitForSessions(sessions + 1);
        await(board->_stopRecording());
        QCOMPARE(board->recordingState(), QStringLiteral("pendingSave"));
        QVERIFY(!board->canSave());
    }

    void startFailureShowsTheError()
    {
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"status", 500}, {"body", "down"}, {"contentType", "text/plain"}});
        auto board = dashboard();
        await(board->_startRecording());
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"clear", true}});
        QVERIFY(!board->isBusy());
        QCOMPARE(board->recordingState(), QStringLiteral("idle"));
        QCOMPARE(m_toasts.last(), QStringLiteral("Could not start recording: Exception: Failed to get temp key: down"));
    }

    // The main job with real recognition: speech played into the microphone input, words on
    // screen, stop, and the recording saved here and at the backend.
    void recordsRealSpeech()
    {
        AppConfig config;
        config.backendUrl = QUrl(m_fixture.server().baseUrl());
        config.speechUrl = QUrl(m_fixture.speechUrl());
        config.documentsDir = m_documents->path();
        await(m_settings->write("show_speaker_markers", "true"));
        await(m_settings->write("show_language_markers", "true"));
        auto context = std::make_shared<AppContext>(DotEnv(), config, m_settings);
        context->backend().setAccessToken(m_user.token);
        context->setRecorderFactory([] { return std::make_unique<WavFileRecorder>(QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav")); });
        DashboardController board(context, QVariantMap{{"sub", m_user.sub}, {"name", "Ada"}});
        QTest::qWait(50);

        await(board._startRecording());
        QVERIFY(board.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(board.transcript().contains("meeting"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(board.transcript().contains("morning") && board.elapsedSeconds() >= 5, 15000);
        QTest::qWait(1500); // the speaker pauses; the last words become final
        await(board._stopRecording());
        QVERIFY2(board.transcript().startsWith("S1 [EN]: "), qPrintable(board.transcript()));
        QCOMPARE(m_toasts.mid(m_toasts.size() - 2), QStringList({"Saving transcription...", "Saved!"}));

        QFile store(m_documents->filePath("vellora/transcripts.json"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QJsonObject entry = QJsonDocument::fromJson(store.readAll()).array().last().toObject();
        QCOMPARE(entry.value("transcript").toString(), board.transcript());
        QVERIFY(entry.value("durationSeconds").toInt() >= 5);
        QVERIFY(QFile::exists(m_documents->filePath(entry.value("wavPath").toString())));
        const QString key = entry.value("token").toString();
        auto named = [&](const char *path) {
            int n = 0;
            for (const QJsonValue &r : m_fixture.requests(path))
                n += r.toObject().value("body").toString().contains(QUrl::toPercentEncoding(key)) || r.toObject().value("body").toString().contains(key)
                     || r.toObject().value("multipart").toObject().value("field:token").toString() == key;
            return n;
        };
        QVERIFY(named("/api/audio/token") > 3);
        QTRY_COMPARE(named("/api/audio/saveDuration"), 1);
        QTRY_COMPARE(named("/api/audio/complete"), 1);
        QTRY_COMPARE(named("/api/audio/upload"), 1);
    }

    void languageHintsReachTheService()
    {
        auto board = dashboard();
        QCOMPARE(board->languageButtonText(), QStringLiteral("Select language hints (optional)"));
        board->applyLanguageCodes({"en", "de"});
        QCOMPARE(board->languageButtonText(), QStringLiteral("Hints: 🇬🇧 English, 🇩🇪 German"));
        QTRY_COMPARE(await(m_settings->read("selected_language_codes")), std::optional<QString>(R"(["en","de"])"));
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray()}});
        await(board->_startRecording());
        QTRY_VERIFY(m_fixture.requests("/transcribe-websocket").last().toObject().value("body").toString().contains(R"("language_hints":["en","de"])"));
        await(board->_stopRecording());
    }

    void sharingOutOfTheApp()
    {
        auto board = dashboard();
        QVERIFY(board->canShareNothing("save"));
        QCOMPARE(m_toasts.last(), QStringLiteral("Nothing to save"));
        speak("Notes & more");
        await(board->_startRecording());
        QTRY_COMPARE(board->transcript(), QStringLiteral("Notes & more"));
        await(board->_stopRecording());
        QTemporaryDir dir;
        board->_saveTranscriptToFile(QUrl::fromLocalFile(dir.filePath(board->suggestedFileName())));
        QVERIFY(m_toasts.last().startsWith("Saved to " + dir.path() + "/transcript_"));
        QVERIFY(m_toasts.last().endsWith(".txt"));
        board->_copyToClipboard();
        QVERIFY(board->copied());
        QTRY_VERIFY_WITH_TIMEOUT(!board->copied(), 3000);
        board->changeFontSize(20);
        QCOMPARE(board->fontSize(), 32.0);
        board->changeFontSize(-1);
        QCOMPARE(board->fontSize(), 30.0);
    }

    void shortcut()
    {
        auto board = dashboard();
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray()}});
        const int sessions = m_fixture.requests("/transcribe-websocket").size();
        QVERIFY(!board->handleShortcut(Qt::Key_R, Qt::NoModifier));
        board->setSelectedItem("settings");
        QVERIFY(board->handleShortcut(Qt::Key_R, Qt::ControlModifier));
        QVERIFY(!board->isBusy()); // another page: ignored
        board->setSelectedItem("transcribe");
        QVERIFY(board->handleShortcut(Qt::Key_R, Qt::ControlModifier));
        QVERIFY(board->isBusy());
        board->handleShortcut(Qt::Key_R, Qt::MetaModifier); // busy: ignored
        QTRY_VERIFY(board->isRecording());
        waitForSessions(sessions + 1);
        board->handleShortcut(Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(!board->isRecording() && !board->isBusy());
    }
};

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
