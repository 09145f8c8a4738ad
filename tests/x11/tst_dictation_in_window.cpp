// Dictation as a user meets it on an X11 desktop: the real App signed in against the local
// server, another application with the keyboard focus, Ctrl+Shift+Space pressed on the keyboard
// (XTest), the border around the screen, speech recognised from the microphone (a WAV file) and
// typed into the other application, and the combination again ending it all.
#include "app_in_window.h"
#include "global_dictation_service.h"
#include "pulsing_border_window.h"
#include "typing_target.h"
#include "x11_global_hot_key.h"
#include "x11_text_injection.h"

#include <QQuickStyle>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The desktop's own typing, with a note of every text it was asked to type.
class NotingDesktop : public X11TextInjection
{
public:
    QStringList asked;
    QCoro::Task<> typeText(QString text) override
    {
        asked << text;
        return X11TextInjection::typeText(std::move(text));
    }
};

class TestDictationInWindow : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;

    static void pressShortcut(Display *display)
    {
        const KeySym keys[] = {XK_Control_L, XK_Shift_L, XK_space};
        for (KeySym key : keys)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
        XSync(display, False);
    }

private slots:
    void dictateIntoAnotherApplication()
    {
        QTemporaryDir home;
        NotingDesktop desktop;
        std::unique_ptr<TextInjectorChannel> hostChannel;
        AppInWindow app(
            m_fixture, home, m_fixture.createUser(),
            QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"), [&](embedding::Engine &engine) {
                engine.platformServices().add<HotKeyService>(std::make_shared<X11GlobalHotKey>());
                hostChannel = std::make_unique<TextInjectorChannel>(&engine.messenger(), desktop);
            });
        QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000);
        GlobalDictationService &dictation = app.context().dictation();
        QTRY_VERIFY(dictation.hotKeyProblem().isEmpty());

        TypingTarget target; // opens last, so it has the keyboard focus
        QVERIFY(target.waitUntilReady());
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);

        pressShortcut(display);
        QTRY_VERIFY_WITH_TIMEOUT(dictation.isDictating(), 5000);
        QTRY_VERIFY(desktop.border().isShown());
        QVERIFY(desktop.border().window()->isVisible());
        QVERIFY(!desktop.border().window()->isActive()); // the other application keeps the keys

        // The words as they are recognised, while they are spoken; growth only: a word the
        // recogniser revises stays as first typed.
        QVERIFY(spinUntil([&] { return target.text().split(' ').size() >= 6; }, 30000));

        pressShortcut(display);
        QTRY_VERIFY_WITH_TIMEOUT(!dictation.isDictating(), 10000);
        QTRY_VERIFY(!desktop.border().isShown());
        // Exactly what was typed reached the other application, and nothing after the end.
        QTest::qWait(1500);
        QCOMPARE(QString::fromUtf8(target.text()), desktop.asked.join(QString()));
        XCloseDisplay(display);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == typingTargetArgument)
        return runTypingTarget(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestDictationInWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dictation_in_window.moc"
