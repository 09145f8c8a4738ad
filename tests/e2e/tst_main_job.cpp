// The main job as a user meets it: the real App in a real window (offscreen) against the local
// server with real recognition. Signed in from a previous session, the user presses
// "Start Recording", speech plays into the audio input, the words appear, "Stop Recording", the
// window is closed at once, and the recording is still saved here and at the backend before it
// goes.
#include "app_context.h"
#include "app_main.h"
#include "audio_input.h"
#include "await.h"
#include "engine.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "recording_manager.h"
#include "speech_fixture.h"
#include "wav_file_recorder.h"
#include "window_manager.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

class TestMainJob : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    QTemporaryDir m_home;

    // The App's root hangs below the window's content item as a visual child only.
    template <typename T> static T *find(QQuickWindow &window, const QString &name = {})
    {
        for (QQuickItem *root : window.contentItem()->childItems())
            if (T *found = root->findChild<T *>(name))
                return found;
        return nullptr;
    }
    static QQuickItem *findButton(QQuickWindow &window, const char *name)
    {
        return find<QQuickItem>(window, QString::fromLatin1(name));
    }

    static void click(QQuickWindow &window, QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void recordSpeechAndSaveIt()
    {
        const auto user = m_fixture.createUser("Ada Lovelace", "ada@example.com");
        QFile env(m_home.filePath("env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write(
            QStringLiteral(
                "AUTH0_DOMAIN=%1\nAUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=vellora\n")
                .arg(m_fixture.server().baseUrl())
                .toUtf8());
        env.close();
        qputenv("VELLORA_ENV_FILE", env.fileName().toUtf8());
        qputenv("VELLORA_BACKEND_URL", m_fixture.server().baseUrl().toUtf8());
        qputenv("VELLORA_SPEECH_URL", m_fixture.speechUrl().toUtf8());
        qputenv("VELLORA_DOCUMENTS_DIR", m_home.filePath("Documents").toUtf8());

        // Signed in during an earlier run.
        auto settings = std::make_shared<MemorySettingsStore>();
        await(settings->write("access_token", user.token));
        await(settings->write("user_sub", user.sub));
        await(settings->write("user_name", "Ada Lovelace"));
        await(settings->write("user_email", "ada@example.com"));

        embedding::Engine engine;
        QQuickWindow window;
        window.resize(1200, 800);
        engine.platformServices().add<SettingsStore>(settings);
        engine.platformServices().add<WindowManager>(std::make_shared<QtWindowManager>(&window));
        engine.platformServices().add(std::make_shared<AudioRecorderFactory>(
            defaultAudioRecorderFactory(QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"))));
        QCOMPARE(startApp(engine, AppOptions{}), 0);

        QTRY_VERIFY_WITH_TIMEOUT(findButton(window, "mainButton") &&
                                     findButton(window, "mainButton")->isVisible(),
                                 10000);
        QQuickItem *button = findButton(window, "mainButton");
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("Start Recording"));
        RecordingManager *board = &engine.platformServices().get<AppContext>()->recordings();
        Notifier &notifier = engine.platformServices().get<AppContext>()->notifier();

        click(window, button);
        QTRY_VERIFY_WITH_TIMEOUT(board->isRecording(), 10000);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Stop Recording"));
        QTRY_VERIFY_WITH_TIMEOUT(board->transcript().contains("meeting"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            board->transcript().contains("morning") && board->elapsedSeconds() >= 5, 15000);
        QTest::qWait(1500);

        QStringList toasts;
        connect(&notifier, &Notifier::toastChanged, this, [&] {
            if (notifier.isToastShown())
                toasts << notifier.toastMessage();
        });
        click(window, button);
        // Closing the window while the recording is saved waits for the save, then closes.
        window.close();
        QVERIFY(window.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(toasts, QStringList({"Saving transcription...", "Saved!"}),
                                  10000);
        QTRY_VERIFY(!window.isVisible());
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("Start Recording"));

        QFile store(m_home.filePath("Documents/vellora/transcripts.json"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QJsonObject entry =
            QJsonDocument::fromJson(store.readAll()).array().first().toObject();
        QVERIFY(entry.value("transcript").toString().contains("meeting"));
        QVERIFY(QFile::exists(m_home.filePath("Documents/") + entry.value("wavPath").toString()));
        QVERIFY(!m_fixture.requests("/api/audio/token").isEmpty());
        QTRY_VERIFY(!m_fixture.requests("/api/audio/saveDuration").isEmpty());
        QTRY_VERIFY(!m_fixture.requests("/api/audio/complete").isEmpty());
        QTRY_VERIFY(!m_fixture.requests("/api/audio/upload").isEmpty());
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestMainJob test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_job.moc"
