// Settings as a user meets them, in the real App in a real window with real recognition: the
// speaker and language markers turned on and auto-save off in Settings, then a recording on the
// dashboard shows its chips, stops into "Discard" / "Continue" / "Save", and "Save" keeps it here
// and at the backend. Asking to delete the account and cancelling sends nothing.
#include "app_in_window.h"
#include "notifier.h"
#include "recording_manager.h"

#include <QQuickStyle>

class TestSettingsToRecording : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    QTemporaryDir m_home;

private slots:
    void markersAndManualSave()
    {
        AppInWindow app(m_fixture, m_home, m_fixture.createUser(),
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        app.window.resize(1200, 1300); // the whole Settings page in view

        app.openPage("Settings");
        QTRY_VERIFY(app.named("speakerMarkersSwitch"));
        for (const char *name : {"speakerMarkersSwitch", "languageMarkersSwitch", "autoSaveSwitch"})
            app.click(app.named(name));
        QTRY_COMPARE(await(app.settings->read("auto_save_transcript")),
                     std::optional<QString>("false"));
        QCOMPARE(await(app.settings->read("show_speaker_markers")), std::optional<QString>("true"));

        // Asking to delete the account, then thinking better of it.
        const qsizetype deletions = m_fixture.requests("/api/users/accdell").size();
        app.click(app.named("deleteAccountRow"));
        QTRY_VERIFY(app.showing("Cancel"));
        app.click(app.showing("Cancel"));
        QTRY_VERIFY(!app.showing("Cancel"));
        QCOMPARE(m_fixture.requests("/api/users/accdell").size(), deletions);

        app.openPage("Transcribe");
        QTRY_VERIFY(app.named("mainButton"));
        RecordingManager &recordings = app.context().recordings();
        app.click(app.named("mainButton"));
        QTRY_VERIFY_WITH_TIMEOUT(recordings.transcript().contains("meeting"), 15000);
        QTRY_VERIFY(app.showing("S1"));
        QVERIFY(app.showing("🇬🇧 English"));
        QTRY_VERIFY_WITH_TIMEOUT(recordings.elapsedSeconds() >= 3, 10000);

        app.click(app.named("mainButton"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("saveButton"), 10000);
        QVERIFY(app.named("discardButton") && app.named("continueButton"));

        QStringList toasts;
        Notifier &notifier = app.context().notifier();
        connect(&notifier, &Notifier::toastChanged, this, [&] {
            if (notifier.isToastShown())
                toasts << notifier.toastMessage();
        });
        app.click(app.named("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts, QStringList({"Saving transcription...", "Saved!"}),
                                  10000);
        QFile store(m_home.filePath("Documents/vellora/transcripts.json"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QJsonObject entry =
            QJsonDocument::fromJson(store.readAll()).array().first().toObject();
        QVERIFY(entry.value("transcript").toString().startsWith("S1 [EN]:"));
        QTRY_VERIFY(!m_fixture.requests("/api/audio/complete").isEmpty());
        QTRY_VERIFY(!m_fixture.requests("/api/audio/upload").isEmpty());
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestSettingsToRecording test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_to_recording.moc"
