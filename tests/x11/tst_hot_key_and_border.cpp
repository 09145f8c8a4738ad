// The global hot key and the dictation border against a real X server: keys pressed through
// XTest reach the grab whatever the lock keys, a held key counts once, another client's grab is
// refused; the border pulses, stays above other windows, lets clicks through to the window below,
// never takes the focus and leaves the middle of the screen visible, with and without a
// compositing manager.
#include "app_error.h"
#include "await.h"
#include "border_overlay.h"
#include "pulsing_border_window.h"
#include "wait_until.h"
#include "x11_global_hot_key.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>

// Xlib last: its macros (None, Bool, KeyPress...) would clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const QString kIdentifier = QStringLiteral("dictation");
const HotKeyCombination kCombination{
    QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space), kIdentifier};

// Key presses as the X server delivers them to this process, repeats included.
class KeyPressCounter : public QAbstractNativeEventFilter
{
public:
    explicit KeyPressCounter(uint8_t keycode) : m_keycode(keycode)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    int presses = 0;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_key_press_event_t *>(message);
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS && event->detail == m_keycode)
            ++presses;
        return false;
    }

private:
    uint8_t m_keycode;
};

// An ordinary window under the border: solid green, and it remembers where it was clicked.
class TargetWindow : public QRasterWindow
{
public:
    QList<QPoint> presses;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::green);
    }
    void mousePressEvent(QMouseEvent *event) override { presses << event->position().toPoint(); }
};

int g_lastXError = 0;
int recordXError(Display *, XErrorEvent *error)
{
    g_lastXError = error->error_code;
    return 0;
}

int pulsingWindowCount()
{
    int count = 0;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        count += qobject_cast<PulsingBorderWindow *>(window) != nullptr;
    return count;
}

} // namespace

class TestHotKeyAndBorder : public QObject
{
    Q_OBJECT
private:
    // The test's own X client: it presses keys and clicks through XTest and plays "another
    // application".
    Display *m_display = nullptr;
    std::unique_ptr<QProcess> m_compositor;

    KeyCode keycode(KeySym keysym) const { return XKeysymToKeycode(m_display, keysym); }

    void press(const QList<KeySym> &keys)
    {
        for (KeySym key : keys)
            XTestFakeKeyEvent(m_display, keycode(key), True, CurrentTime);
        XSync(m_display, False);
    }
    void release(const QList<KeySym> &keys)
    {
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            XTestFakeKeyEvent(m_display, keycode(*key), False, CurrentTime);
        XSync(m_display, False);
    }
    // A press in the same millisecond as the last release looks like the server repeating the
    // key; no person is that fast, and neither is a tap here.
    void tap(const QList<KeySym> &keys)
    {
        QTest::qWait(10);
        press(keys);
        release(keys);
    }

    unsigned lockedModifiers() const
    {
        XkbStateRec state;
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }
    // Turns a lock key on or off; returns whether the server reports it so.
    bool setLock(KeySym lockKey, bool on)
    {
        const unsigned mask = XkbKeysymToModifiers(m_display, lockKey);
        if (bool(lockedModifiers() & mask) != on)
            tap({lockKey});
        return mask != 0 && bool(lockedModifiers() & mask) == on;
    }

    void click(QPoint at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    // Whether the test's client can grab Space with `modifiers` (and lets go of it again): false
    // while this process holds that grab.
    bool anotherClientCanGrab(unsigned modifiers)
    {
        const Window root = DefaultRootWindow(m_display);
        g_lastXError = 0;
        XGrabKey(m_display, keycode(XK_space), modifiers, root, False, GrabModeAsync,
                 GrabModeAsync);
        XSync(m_display, False);
        const bool grabbed = g_lastXError == 0;
        if (grabbed)
            XUngrabKey(m_display, keycode(XK_space), modifiers, root);
        XSync(m_display, False);
        return grabbed;
    }

    bool compositorRunning() const
    {
        const Atom selection = XInternAtom(m_display, "_NET_WM_CM_S0", False);
        return XGetSelectionOwner(m_display, selection) != None;
    }

    static QImage screenImage()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    }

private slots:
    void initTestCase()
    {
        m_display = XOpenDisplay(nullptr);
        QVERIFY2(m_display, "no X display");
        int event, error, major, minor;
        QVERIFY2(XTestQueryExtension(m_display, &event, &error, &major, &minor), "no XTEST");
        XSetErrorHandler(recordXError);
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void cleanup()
    {
        setLock(XK_Num_Lock, false);
        setLock(XK_Caps_Lock, false);
        if (m_compositor) {
            m_compositor->terminate();
            m_compositor->waitForFinished();
            m_compositor.reset();
        }
    }

    void hotKeyMatchesItsCombination_data()
    {
        QTest::addColumn<QList<KeySym>>("locks");
        QTest::addColumn<QList<KeySym>>("keys");
        QTest::addColumn<bool>("ownWindowFocused");
        QTest::addColumn<int>("expected");
        const QList<KeySym> none;
        const QList<KeySym> combination{XK_Control_L, XK_Shift_L, XK_space};
        QTest::newRow("plain") << none << combination << false << 1;
        QTest::newRow("NumLock on") << QList<KeySym>{XK_Num_Lock} << combination << false << 1;
        QTest::newRow("CapsLock on") << QList<KeySym>{XK_Caps_Lock} << combination << false << 1;
        QTest::newRow("both locks on")
            << QList<KeySym>{XK_Num_Lock, XK_Caps_Lock} << combination << false << 1;
        QTest::newRow("right-hand modifiers")
            << none << QList<KeySym>{XK_Control_R, XK_Shift_R, XK_space} << false << 1;
        QTest::newRow("a window of ours focused") << none << combination << true << 1;
        QTest::newRow("Shift missing")
            << none << QList<KeySym>{XK_Control_L, XK_space} << false << 0;
        QTest::newRow("Alt too") << QList<KeySym>{XK_Num_Lock}
                                 << QList<KeySym>{XK_Control_L, XK_Shift_L, XK_Alt_L, XK_space}
                                 << false << 0;
    }

    void hotKeyMatchesItsCombination()
    {
        QFETCH(QList<KeySym>, locks);
        QFETCH(QList<KeySym>, keys);
        QFETCH(bool, ownWindowFocused);
        QFETCH(int, expected);
        X11GlobalHotKey hotKey;
        await(hotKey.registerHotKey(kCombination));
        for (KeySym lock : locks)
            QVERIFY2(setLock(lock, true), "the lock key did not lock");
        TargetWindow window;
        if (ownWindowFocused) {
            window.setGeometry(100, 100, 200, 200);
            window.show();
            window.requestActivate();
            QTRY_COMPARE(QGuiApplication::focusWindow(), &window);
        }
        QSignalSpy pressed(&hotKey, &HotKeyService::pressed);

        tap(keys);
        if (expected)
            QTRY_COMPARE(pressed.size(), expected);
        QTest::qWait(300); // nothing more arrives
        QCOMPARE(pressed.size(), expected);
        if (expected)
            QCOMPARE(pressed.first().first().toString(), kIdentifier);
    }

    void heldKeysCountOnce()
    {
        X11GlobalHotKey hotKey;
        await(hotKey.registerHotKey(kCombination));
        QSignalSpy pressed(&hotKey, &HotKeyService::pressed);
        KeyPressCounter delivered(keycode(XK_space));
        XAutoRepeatOn(m_display);
        XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, 200, 30);

        const QList<KeySym> keys{XK_Control_L, XK_Shift_L, XK_space};
        press(keys);
        QTest::qWait(1000);
        release(keys);
        QVERIFY2(delivered.presses > 3, "the server did not repeat the held key");
        QTRY_COMPARE(pressed.size(), 1);
        QTest::qWait(300);
        QCOMPARE(pressed.size(), 1);

        // Let go and press again: that is a new press.
        tap(keys);
        QTRY_COMPARE(pressed.size(), 2);
    }

    void registrationsOnOneKeyStayApart()
    {
        const unsigned numLock = XkbKeysymToModifiers(m_display, XK_Num_Lock);
        {
            X11GlobalHotKey hotKey;
            await(hotKey.registerHotKey(kCombination));
            const HotKeyCombination other{QKeyCombination(Qt::ControlModifier, Qt::Key_Space),
                                          "other"};
            await(hotKey.registerHotKey(other));
            QSignalSpy pressed(&hotKey, &HotKeyService::pressed);
            auto identifiers = [&] {
                QStringList all;
                for (const QList<QVariant> &arguments : std::as_const(pressed))
                    all << arguments.first().toString();
                return all;
            };

            tap({XK_Control_L, XK_space});
            QTRY_COMPARE(identifiers(), QStringList{"other"});
            tap({XK_Control_L, XK_Shift_L, XK_space});
            QTRY_COMPARE(identifiers(), (QStringList{"other", kIdentifier}));

            // Unregistered, the combination is free for others in every lock state and quiet
            // here; the other one still works.
            await(hotKey.unregisterHotKey(kIdentifier));
            QVERIFY(anotherClientCanGrab(ControlMask | ShiftMask));
            QVERIFY(anotherClientCanGrab(ControlMask | ShiftMask | LockMask | numLock));
            QVERIFY(!anotherClientCanGrab(ControlMask | numLock));
            tap({XK_Control_L, XK_Shift_L, XK_space});
            QVERIFY(setLock(XK_Num_Lock, true));
            tap({XK_Control_L, XK_Shift_L, XK_space});
            tap({XK_Control_L, XK_space});
            QTRY_COMPARE(identifiers(), (QStringList{"other", kIdentifier, "other"}));
            QTest::qWait(300);
            QCOMPARE(pressed.size(), 3);
        }
        // Gone with the service.
        QVERIFY(anotherClientCanGrab(ControlMask));
        QVERIFY(anotherClientCanGrab(ControlMask | numLock));
    }

    void keysHeldByAnotherClientAreRefused()
    {
        // The other application holds only the plain combination; the grabs made before the
        // refusal must not stay behind.
        const Window root = DefaultRootWindow(m_display);
        g_lastXError = 0;
        XGrabKey(m_display, keycode(XK_space), ControlMask | ShiftMask, root, False, GrabModeAsync,
                 GrabModeAsync);
        XSync(m_display, False);
        QCOMPARE(g_lastXError, 0);

        X11GlobalHotKey hotKey;
        try {
            await(hotKey.registerHotKey(kCombination));
            QFAIL("registered keys another client holds");
        } catch (const AppError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Ctrl+Shift+Space is in use by another application"));
        }
        const unsigned numLock = XkbKeysymToModifiers(m_display, XK_Num_Lock);
        QVERIFY(anotherClientCanGrab(ControlMask | ShiftMask | numLock));
        QVERIFY(anotherClientCanGrab(ControlMask | ShiftMask | LockMask));
        XUngrabKey(m_display, keycode(XK_space), AnyModifier, root);
        XSync(m_display, False);
    }

    void withoutX11RegistrationIsRefused()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--register-offscreen"});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(child.readAllStandardOutput().contains("need an X11 session"),
                 "no clear refusal without X11");
    }

    void borderPulsesWhileShown()
    {
        BorderOverlay overlay;
        overlay.show();
        QPointer<PulsingBorderWindow> window = overlay.window();
        QVERIFY(window);
        QCOMPARE(window->opacity(), 0.4);
        overlay.show();
        QCOMPARE(overlay.window(), window.data());
        QCOMPARE(pulsingWindowCount(), 1);
        QCOMPARE(window->geometry(), QGuiApplication::primaryScreen()->geometry());
        QTRY_VERIFY(window->isExposed());

        // Up to full strength and back down, never outside the range. (Sampled between ticks,
        // so the very top may pass unseen.)
        const auto nearTop = [](double value) { return value > 0.97; };
        QList<double> seen{window->opacity()};
        auto fellFromTop = [&] {
            return std::any_of(seen.cbegin(), seen.cend(), nearTop) && seen.last() < 0.9;
        };
        while (!fellFromTop() && seen.size() < 1000) {
            QTest::qWait(15);
            seen << window->opacity();
        }
        QVERIFY2(fellFromTop(), "the border did not pulse up and down");
        for (double value : std::as_const(seen))
            QVERIFY2(value > 0.399 && value < 1.001, qPrintable(QString::number(value)));
        QVERIFY(std::is_sorted(seen.cbegin(), std::find_if(seen.cbegin(), seen.cend(), nearTop)));

        overlay.hide();
        QVERIFY(!overlay.isShown());
        QVERIFY(window.isNull());
        QCOMPARE(pulsingWindowCount(), 0);
        overlay.hide();

        overlay.show();
        QCOMPARE(overlay.window()->opacity(), 0.4);
    }

    void borderStaysAboveAndLetsInputThrough_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("no compositing manager") << false;
        QTest::newRow("xcompmgr") << true;
    }

    void borderStaysAboveAndLetsInputThrough()
    {
        QFETCH(bool, composited);
        if (composited) {
            m_compositor = std::make_unique<QProcess>();
            m_compositor->start("xcompmgr", {});
            QVERIFY(m_compositor->waitForStarted());
            QTRY_VERIFY(compositorRunning());
        }
        QCOMPARE(compositorRunning(), composited);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        TargetWindow below;
        below.setGeometry(screen);
        below.show();
        below.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &below);

        BorderOverlay overlay;
        overlay.show();
        QTRY_VERIFY(overlay.window()->isExposed());

        const QPoint corner(5, 5);
        const QPoint centre = screen.center();
        click(corner);
        click(centre);
        QTRY_COMPARE(below.presses, (QList<QPoint>{corner, centre}));

        // The middle shows the window below (a translucent window without a compositing
        // manager would paint it black); the outer line is stronger than the band inside it, and
        // with a compositing manager the band lets the window below show through.
        const QPoint line(2, 2);
        const QPoint band(10, 10);
        QImage shot;
        auto drawn = [&] {
            shot = screenImage();
            // Over the band's alpha (0.3 of the line's) the line's red is at least 3.3 times
            // the band's, whatever the opacity.
            const int lineRed = shot.pixelColor(line).red();
            const int bandRed = shot.pixelColor(band).red();
            return shot.pixelColor(centre) == QColor(Qt::green) && bandRed > 0 &&
                   lineRed > 3 * bandRed;
        };
        QTRY_VERIFY(drawn());
        if (composited)
            QVERIFY(shot.pixelColor(band).green() > 150);

        // A window raised over the border goes back under it within a pulse. Raised near the top
        // of a pulse, it covers the border for most of a second (without a window manager; one
        // may keep the border above all along).
        QTRY_VERIFY(overlay.window()->opacity() > 0.9);
        below.raise();
        waitUntil([&] { return screenImage().pixelColor(line) == QColor(Qt::green); }, 800);
        QTRY_VERIFY_WITH_TIMEOUT(drawn(), 5000);

        QCOMPARE(QGuiApplication::focusWindow(), &below);
        Window focus;
        int revert;
        XGetInputFocus(m_display, &focus, &revert);
        QCOMPARE(focus, Window(below.winId()));
    }
};

// A child run of this test without an X11 display: prints the refusal, exits 0 on one.
static int registerOffscreen(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    X11GlobalHotKey hotKey;
    try {
        await(hotKey.registerHotKey(kCombination));
    } catch (const AppError &error) {
        QTextStream(stdout) << error.message() << Qt::endl;
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--register-offscreen") == 0)
        return registerOffscreen(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestHotKeyAndBorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hot_key_and_border.moc"
