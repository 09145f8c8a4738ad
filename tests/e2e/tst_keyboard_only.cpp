// The App used with the keyboard alone, as a user who does not use a mouse meets it, in the real
// App in a real window against the local server with real recognition: Tab to "Sign In" and
// Space (the browser's part played by the test), Tab through the sidebar before the page, Space
// on "Start Recording", Ctrl+R to stop, Shift+Tab back to "Transcripts", Ctrl+F, Down and Return
// to open the recording, its menu from the keyboard, and Escape out of the dialogs.
#include "app_in_window.h"
#include "noting_browser.h"
#include "recording_manager.h"
#include "web_auth.h"

#include <QAccessible>
#include <QQuickStyle>

class TestKeyboardOnly : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;

    static void press(AppInWindow &app, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&app.window, key, modifiers);
    }
    static QQuickItem *focused(AppInWindow &app) { return app.window.activeFocusItem(); }
    // What a screen reader would call the focused control.
    static QString focusedName(AppInWindow &app)
    {
        QQuickItem *item = focused(app);
        if (!item)
            return {};
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        return name.isEmpty() ? item->property("text").toString() : name;
    }
    // Presses `key` until the focus is on `name`, at most once per control of a page.
    static bool moveFocusTo(AppInWindow &app, const QString &name, Qt::Key key,
                            Qt::KeyboardModifiers modifiers = {})
    {
        for (int i = 0; i < 40 && focusedName(app) != name; ++i)
            press(app, key, modifiers);
        return focusedName(app) == name;
    }

private slots:
    void signInRecordOpenAndClose()
    {
        QTemporaryDir home;
        auto browser = std::make_shared<NotingBrowser>();
        AppInWindow app(
            m_fixture, home, {}, QStringLiteral(VELLORA_SPEECH_DATA "/sentence1.wav"),
            [&](embedding::Engine &engine) { engine.platformServices().add<UrlOpener>(browser); });

        // Signed in: the browser approves at once and returns to the App's address.
        QTRY_VERIFY_WITH_TIMEOUT(app.showing("Sign In"), 10000);
        app.window.requestActivate(); // the keys go to the window that has the focus
        QVERIFY(QTest::qWaitForWindowActive(&app.window));
        press(app, Qt::Key_Tab);
        QCOMPARE(focusedName(app), QStringLiteral("Sign In"));
        press(app, Qt::Key_Space);
        QTRY_COMPARE(browser->opened.size(), 1);
        const QUrl authorize = browser->opened.first();
        const auto approved = m_fixture.send(
            "GET", authorize.path() + "?" + authorize.query(QUrl::FullyEncoded) +
                       "&auto_approve=1&name=Grace%20Hopper&email=grace%40example.com");
        QVERIFY(app.context().webAuth().handleCallback(
            QUrl(QString::fromUtf8(approved.header("location")))));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);

        // Tab goes down the sidebar first, then into the page, to the main button; Shift+Tab
        // goes back the same way.
        QStringList order;
        for (int i = 0; i < 20 && focused(app) != app.named("mainButton"); ++i) {
            press(app, Qt::Key_Tab);
            order << focusedName(app);
        }
        QCOMPARE(order.mid(0, 8),
                 QStringList({"Profile", "Transcribe", "Transcripts", "My Vocabulary",
                              "One way translation", "Two way translation", "Settings", "Logout"}));
        QCOMPARE(order.last(), QStringLiteral("Start Recording"));
        press(app, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(app), order.at(order.size() - 2));
        press(app, Qt::Key_Tab);
        QCOMPARE(focusedName(app), QStringLiteral("Start Recording"));

        // Space on the focused button starts the recording; Ctrl+R stops it, wherever the focus.
        RecordingManager &recordings = app.context().recordings();
        press(app, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(recordings.isRecording(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!recordings.transcript().isEmpty(), 20000);
        press(app, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(
            recordings.state() == RecordingManager::Idle && !recordings.isBusy(), 15000);

        // The library, by the sidebar; the recording found with Ctrl+F, Down and Return.
        QVERIFY(moveFocusTo(app, "Transcripts", Qt::Key_Backtab, Qt::ShiftModifier));
        press(app, Qt::Key_Space);
        QTRY_VERIFY(app.named("libraryList"));
        QTRY_COMPARE_WITH_TIMEOUT(app.named("libraryList")->property("count").toInt(), 1, 10000);
        press(app, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(app), app.named("librarySearch"));
        press(app, Qt::Key_Down);
        QVERIFY(app.named("libraryList")->hasActiveFocus());
        press(app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.named("transcriptViewPage"), 10000);
        QTRY_VERIFY(!app.named("openingIndicator"));

        // Its menu from the keyboard: "Rename" opens its dialog, and Escape closes it untouched.
        const QString title = app.named("viewTitle")->property("text").toString();
        QVERIFY(moveFocusTo(app, "More actions", Qt::Key_Tab));
        press(app, Qt::Key_Space);
        QTRY_VERIFY(app.showing("Rename"));
        press(app, Qt::Key_Down);
        press(app, Qt::Key_Return);
        QTRY_VERIFY(app.named("textInputField"));
        QTRY_VERIFY(app.named("textInputField")->hasActiveFocus());
        press(app, Qt::Key_Escape);
        QTRY_VERIFY(!app.named("textInputField"));
        QCOMPARE(app.named("viewTitle")->property("text").toString(), title);

        // F1 or Ctrl+? shows the shortcuts, Escape puts them away.
        const QList<QKeyCombination> helpKeys{Qt::Key_F1, Qt::ControlModifier | Qt::Key_Question,
                                              Qt::ControlModifier | Qt::ShiftModifier |
                                                  Qt::Key_Slash};
        for (const QKeyCombination help : helpKeys) {
            press(app, help.key(), help.keyboardModifiers());
            QTRY_VERIFY2(app.showing("Keyboard shortcuts"),
                         qPrintable(QKeySequence(help).toString()));
            press(app, Qt::Key_Escape);
            QTRY_VERIFY(!app.showing("Keyboard shortcuts"));
        }
        QVERIFY(app.named("transcriptViewPage"));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestKeyboardOnly test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyboard_only.moc"
