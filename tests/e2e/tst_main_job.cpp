// The main job as a user meets it: the real App in a real window (offscreen) against the local
// server with real recognition. Signed in from a previous session, the user presses
// "Start Recording", speech plays into the audio input, the words appear, "Stop Recording", the
// window is closed at once, and the recording is still saved here and at the backend before it
// goes.
#include "app_in_window.h"
#include "notifier.h"
#include "recording_manager.h"

#include <QQuickStyle>

class TestMainJob : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    QTemporaryDir m_home;

private slots:
    void recordSpeechAndSaveIt()
    {
        AppInWindow app(m_fixture, m_home, m_fixture.createUser("Ada Lovelace", "ada@example.com"),
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        QQuickWindow &window = app.window;
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        QQuickItem *button = app.named("mainButton");
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("Start Recording"));
        RecordingManager *board = &app.context().recordings();
        Notifier &notifier = app.context().notifier();

        app.click(button);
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
        app.click(button);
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
