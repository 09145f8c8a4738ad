// Typing into another application through the X server, under more than one keyboard layout.
#include "await.h"
#include "typing_target.h"
#include "x11_typist.h"

#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Returns true only when setxkbmap ran and exited with status 0, so a missing tool or an unknown
// layout name fails the caller's QVERIFY.
bool setLayout(const QString &layout)
{
    return QProcess::execute("setxkbmap", {layout}) == 0;
}

QString currentLayout()
{
    QProcess query;
    query.start("setxkbmap", {"-query"});
    query.waitForFinished();
    // Takes the text after "layout:" from the query output, trimmed; for example "layout:
    // us,de" gives "us,de", which setLayout can later pass back unchanged.
    for (const QByteArray &line : query.readAllStandardOutput().split('\n'))
        if (line.startsWith("layout:"))
            return QString::fromUtf8(line.mid(7).trimmed());
    // Falls back to "us" when the query printed no layout line, including when setxkbmap could not
    // run.
    return "us";
}

} // namespace

class TestTyping : public QObject
{
    Q_OBJECT
private slots:
    // The order matters: the typist must be usable, the display connection serves XTest and XKB
    // calls, the starting layout is saved for cleanup, and no test may type before the target's
    // TextEdit has focus.
    void initTestCase()
    {
        QVERIFY(X11Typist::isAvailable());
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        m_layout = currentLayout();
        m_target = std::make_unique<TypingTarget>();
        QVERIFY(m_target->waitUntilReady());
    }
    void cleanupTestCase()
    {
        m_target.reset();
        if (m_display) {
            // The layout is restored only when the display was opened, that is, when initTestCase
            // got past its first checks.
            setLayout(m_layout);
            XCloseDisplay(m_display);
        }
    }
    // Runs before every test function and data row, so each comparison sees only the text typed by
    // that row.
    void init() { QVERIFY(m_target->clear()); }

    void typesExactly_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString ascii = "The quick brown fox jumps over the lazy dog? Yes: 1+2=3; \"ok\" & "
                              "'fine' @ #4 (50%) [a] {b} <c> ~d ^e |f \\g _h $i *j `k` /l -m,n.";
        // Greek and Cyrillic have more letters than there are spare keycodes.
        const struct
        {
            const char *name;
            QString text;
            QString expected;
        } cases[] = {
            {"ASCII", ascii, ascii},
            {"accents", "café naïve", "café naïve"},
            {"sharp s", "Straße", "Straße"},
            {"symbols", "Zürich – 5 €", "Zürich – 5 €"},
            {"Greek", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"},
            {"Cyrillic", "Съешь же ещё этих мягких французских булок, да выпей чаю",
             "Съешь же ещё этих мягких французских булок, да выпей чаю"},
            {"CJK", "日本語", "日本語"},
            {"emoji with skin tone", "👍🏽", "👍🏽"},
            {"flag", "🇪🇸", "🇪🇸"},
            {"combining accent", "e\u0301", "e\u0301"},
            {"control characters", "line one\nline two\ttab\x1b!", "line one line two tab!"},
        };
        // Every case runs under both layouts, giving 22 rows named like "de: Greek".
        for (const char *layout : {"us", "de"})
            for (const auto &c : cases)
                QTest::addRow("%s: %s", layout, c.name) << QString(layout) << c.text << c.expected;
    }
    void typesExactly()
    {
        QFETCH(QString, layout);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QVERIFY(setLayout(layout));
        await(m_typist.type(text));
        // The result is ignored on purpose: on a timeout, the QCOMPARE below reports the text that
        // actually arrived.
        m_target->waitForText(expected.toUtf8());
        QCOMPARE(m_target->text(), expected.toUtf8());
    }

    void capsLockChangesNoLetter()
    {
        QVERIFY(setLayout("us"));
        QCOMPARE(QProcess::execute("xdotool", {"key", "Caps_Lock"}), 0);
        // Confirms the toggle reached the server before typing; otherwise the test would prove
        // nothing.
        QVERIFY(capsLocked());
        await(m_typist.type("Hello, é 1"));
        m_target->waitForText("Hello, é 1");
        // Read before toggling back, so Caps Lock is switched off again even when a later check
        // fails.
        const bool lockedAfter = capsLocked();
        QProcess::execute("xdotool", {"key", "Caps_Lock"});
        QCOMPARE(m_target->text(), QByteArray("Hello, é 1"));
        QVERIFY2(lockedAfter, "Caps Lock is the user's: typing leaves it on");
    }

    // The user may still hold the Ctrl of the hot key: "abc" must not become Ctrl+A, B and C.
    void waitsForHeldModifier()
    {
        const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
        // The XSync makes sure the server has the Ctrl press before typing starts.
        XTestFakeKeyEvent(m_display, control, True, CurrentTime);
        XSync(m_display, False);
        QCoro::Task<> typing = m_typist.type("abc");
        // For 300 ms with Ctrl held, nothing may arrive; the check comes after the release so the
        // task is never left waiting.
        QTest::qWait(300);
        const QByteArray whileHeld = m_target->text();
        XTestFakeKeyEvent(m_display, control, False, CurrentTime);
        XSync(m_display, False);
        await(std::move(typing));
        QCOMPARE(whileHeld, QByteArray());
        m_target->waitForText("abc");
        QCOMPARE(m_target->text(), QByteArray("abc"));
    }

    void textsNeverInterleave()
    {
        QCoro::Task<> first = m_typist.type("first αβγ ");
        QCoro::Task<> second = m_typist.type("second δεζ");
        // Awaiting the second call first still expects "first" before "second": texts arrive in
        // the order type() was called, not the order they are awaited.
        await(std::move(second));
        await(std::move(first));
        m_target->waitForText("first αβγ second δεζ");
        QCOMPARE(m_target->text(), QByteArray("first αβγ second δεζ"));
    }

    void sanitized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each of \r and \n becomes a space, so "\r\n" gives two spaces.
        QTest::newRow("line breaks and tab") << "a\r\nb\tc\nd"
                                             << "a  b c d";
        // ESC, BEL, DEL and U+0085 are dropped, but the printable "[1m" after ESC stays.
        QTest::newRow("escape and other controls") << "a\x1b[1mb\x07\x7f\u0085c"
                                                   << "a[1mbc";
        QTest::newRow("format and combining kept") << "e\u0301\u200dx\u00a0"
                                                   << "e\u0301\u200dx\u00a0";
        QTest::newRow("emoji kept") << "👍🏽🇪🇸"
                                    << "👍🏽🇪🇸";
    }
    void sanitized()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sanitizedForTyping(text), expected);
    }

private:
    bool capsLocked() const
    {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        // Only the locked Lock modifier counts, not a Caps Lock key that is merely held down.
        return state.locked_mods & LockMask;
    }

    X11Typist m_typist;
    Display *m_display = nullptr;
    QString m_layout;
    std::unique_ptr<TypingTarget> m_target;
};

int main(int argc, char **argv)
{
    // The X server is the point: xcb, whatever the environment asks for.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The same executable is both the test runner and, when started with --target, the window to
    // type into; the child also inherits the xcb setting.
    if (argc > 1 && qstrcmp(argv[1], typingTargetArgument) == 0)
        return runTypingTarget(argc, argv);
    QGuiApplication app(argc, argv);
    TestTyping test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_typing.moc"
