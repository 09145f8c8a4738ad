// What a screen reader finds on every screen of the real App, in a real window on an X server,
// through the real accessibility bus: the sign-in screen, the dashboard before, during and after
// a recording, the library, a transcript, the translation pages, settings, vocabulary and profile,
// and the dialogs and menus they open. On each, every control the keyboard can reach has a name,
// and the controls a user looks for are there under the names they hear, in the roles they are.
#include "accessible_tree.h"
#include "app_in_window.h"
#include "noting_browser.h"
#include "recording_manager.h"

#include <QQuickStyle>

namespace {

// A name and role as a screen reader reports them, matched exactly against the tree.
struct Spoken
{
    QString name;
    QString role;
};

// A screen: how to get there from the one before, and what must be found on it.
struct Screen
{
    QString name;
    std::function<void()> reach;
    QList<Spoken> expected;
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private:
    // Shared by both test functions and handed to each AppInWindow they create.
    SpeechFixture m_fixture;

    // Walks each screen in turn; every screen's findings are reported together at the end.
    static void walk(const QList<Screen> &screens)
    {
        QStringList problems;
        for (const Screen &screen : screens) {
            screen.reach();
            // A failed QTRY or QVERIFY inside reach returns from the lambda only and marks the
            // test failed. The walk stops there because every later screen is reached from this
            // one.
            if (QTest::currentTestFailed()) {
                problems << "could not reach " + screen.name;
                break;
            }
            // The tree is read after reach has finished waiting, so it shows the screen in its
            // settled state.
            const QList<AccessibleNode> tree = accessibleTree();
            if (tree.isEmpty())
                problems << screen.name + ": nothing found on the accessibility bus";
            // Qt calls every scroll bar focusable, though none takes the focus: each moves with
            // the view it belongs to.
            for (const AccessibleNode &node : tree)
                if (node.focusable && node.name.trimmed().isEmpty() && node.role != "scroll bar")
                    problems << QStringLiteral("%1: a %2 without a name, within %3")
                                    .arg(screen.name, node.role, node.within);
            // Each expected control must match on both name and role. A "Delete" menu item does
            // not satisfy a "Delete" push button.
            for (const Spoken &spoken : screen.expected)
                if (std::none_of(tree.begin(), tree.end(), [&](const AccessibleNode &node) {
                        return node.name == spoken.name && node.role == spoken.role;
                    }))
                    problems << QStringLiteral("%1: no %2 \"%3\"")
                                    .arg(screen.name, spoken.role, spoken.name);
        }
        for (const QString &problem : std::as_const(problems))
            qWarning().noquote() << problem;
        // All the findings are printed as warnings first, so one run lists every missing name
        // across the reached screens and not just the first.
        QVERIFY2(problems.isEmpty(), "a screen reader misses controls (the warnings above)");
    }

    // Escape closes the open dialog, and the wait for its title to disappear keeps the next click
    // from landing while it is still closing.
    static void escapeFrom(AppInWindow &app, const QString &title)
    {
        QTest::keyClick(&app.window, Qt::Key_Escape);
        QTRY_VERIFY(!app.showing(title));
    }

private slots:
    // Without a user, the app opens on the sign-in screen.
    void signInScreens()
    {
        QTemporaryDir home;
        // Registered as the engine's UrlOpener, so the sign-in address goes to this object instead
        // of a real browser.
        auto browser = std::make_shared<NotingBrowser>();
        AppInWindow app(
            m_fixture, home, {}, QStringLiteral(VELLORA_SPEECH_DATA "/sentence1.wav"),
            [&](embedding::Engine &engine) { engine.platformServices().add<UrlOpener>(browser); });
        walk({
            {"sign-in",
             [&] { QTRY_VERIFY_WITH_TIMEOUT(app.showing("Sign In"), 10000); },
             {{"Sign In", "push button"}}},
            {"signing in",
             [&] {
                 app.click(app.showing("Sign In"));
                 // While sign-in waits for the browser, the screen offers "Cancel", which is the
                 // only thing checked in this state.
                 QTRY_VERIFY(app.showing("Cancel"));
             },
             {{"Cancel", "push button"}}},
        });
    }

    // The screens are listed in the order they are visited. Each reach starts from the state the
    // previous one left, so reordering or removing an entry can make later ones unreachable.
    void signedInScreens()
    {
        QTemporaryDir home;
        AppInWindow app(m_fixture, home, m_fixture.createUser(),
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence1.wav"));
        RecordingManager &recordings = app.context().recordings();
        // The row's actions button is found inside libraryList by its "Actions" tip.
        const auto openRowMenu = [&] {
            app.click(app.find([](QQuickItem *item) { return item->property("tip") == "Actions"; },
                               app.named("libraryList")));
        };
        walk({
            {"dashboard",
             [&] { QTRY_VERIFY_WITH_TIMEOUT(app.named("mainButton"), 10000); },
             {{"Start Recording", "push button"},
              {"Transcripts", "list item"},
              {"Logout", "push button"},
              {"Increase font size", "push button"}}},
            {"keyboard shortcuts",
             [&] {
                 QTest::keyClick(&app.window, Qt::Key_F1);
                 QTRY_VERIFY(app.showing("Keyboard shortcuts"));
             },
             {{"Keyboard shortcuts", "dialog"},
              {"Ctrl+R: Start or stop recording", "label"},
              {"Close", "push button"}}},
            {"language chooser",
             [&] {
                 escapeFrom(app, "Keyboard shortcuts");
                 app.click(app.named("languageButton"));
                 QTRY_VERIFY(app.showing("Select Languages"));
             },
             {{"Select Languages", "dialog"}, {"Apply", "push button"}}},
            {"recording",
             [&] {
                 escapeFrom(app, "Select Languages");
                 app.click(app.named("mainButton"));
                 // A non-empty transcript shows that recognition of the played recording has
                 // produced words, and the "Stop Recording" label is checked while it runs.
                 QTRY_VERIFY_WITH_TIMEOUT(!recordings.transcript().isEmpty(), 20000);
             },
             {{"Stop Recording", "push button"}}},
            {"recorded",
             [&] {
                 app.click(app.named("mainButton"));
                 QTRY_VERIFY_WITH_TIMEOUT(
                     recordings.state() == RecordingManager::Idle && !recordings.isBusy(), 15000);
                 QTRY_VERIFY(app.named("aiTool_Summarize"));
             },
             {{"Copy transcript", "push button"},
              {"Transcript", "list"},
              {"Summarize", "push button"}}},
            {"library",
             [&] {
                 app.openPage("Transcripts");
                 // A count of 1 is the single recording just made, and the row menu and transcript
                 // view below both act on it.
                 QTRY_VERIFY_WITH_TIMEOUT(app.named("libraryList") &&
                                              app.named("libraryList")->property("count") == 1,
                                          10000);
             },
             {{"Search transcripts", "text"},
              {"Upload Audio", "push button"},
              {"More actions", "push button"}}},
            {"new folder",
             [&] {
                 app.click(app.named("newFolderButton"));
                 QTRY_VERIFY(app.showing("Create folder"));
             },
             {{"Create folder", "dialog"}, {"Create", "push button"}}},
            {"row menu",
             [&] {
                 escapeFrom(app, "Create folder");
                 openRowMenu();
                 QTRY_VERIFY(app.showing("Move to folder"));
             },
             {{"Move to folder", "menu item"}, {"Delete", "menu item"}}},
            {"folder picker",
             [&] {
                 app.click(app.showing("Move to folder"));
                 QTRY_VERIFY(app.named("pickerFolders"));
             },
             {{"Folders", "list"}, {"Close", "push button"}}},
            {"delete",
             [&] {
                 // The folder picker is waited on by its list disappearing rather than by a title,
                 // because no title is checked for it.
                 QTest::keyClick(&app.window, Qt::Key_Escape);
                 QTRY_VERIFY(!app.named("pickerFolders"));
                 openRowMenu();
                 QTRY_VERIFY(app.showing("Delete"));
                 app.click(app.showing("Delete"));
                 // The delete dialog is only inspected. The next step escapes it, so the recording
                 // survives for the transcript view.
                 QTRY_VERIFY(app.showing("Delete transcription?"));
             },
             {{"Delete transcription?", "dialog"}, {"Delete", "push button"}}},
            {"transcript view",
             [&] {
                 escapeFrom(app, "Delete transcription?");
                 // The recording's row is the item in libraryList that has a preview property.
                 app.click(
                     app.find([](QQuickItem *item) { return item->property("preview").isValid(); },
                              app.named("libraryList")));
                 QTRY_VERIFY_WITH_TIMEOUT(app.named("playButton"), 10000);
             },
             {{"Copy transcript", "push button"},
              {"Back to list", "push button"},
              {"Play", "push button"},
              {"Reset", "push button"}}},
            {"transcript menu",
             [&] {
                 app.click(app.named("transcriptMenuButton"));
                 QTRY_VERIFY(app.showing("Rename"));
             },
             {{"Rename", "menu item"}, {"Export", "menu item"}}},
            {"rename",
             [&] {
                 app.click(app.showing("Rename"));
                 QTRY_VERIFY(app.named("textInputField"));
             },
             {{"Rename transcription", "dialog"}, {"AI Generate", "push button"}}},
            {"one-way translation",
             [&] {
                 escapeFrom(app, "Rename transcription");
                 app.openPage("One way translation");
                 QTRY_VERIFY(app.named("translationButton"));
             },
             {{"Start Translation", "push button"}, {"Save to library", "push button"}}},
            {"translation languages",
             [&] {
                 app.click(app.named("targetLanguageButton"));
                 QTRY_VERIFY(app.named("languageList"));
             },
             {{"Select Language", "dialog"}, {"Cancel", "push button"}}},
            {"two-way translation",
             [&] {
                 escapeFrom(app, "Select Language");
                 app.openPage("Two way translation");
                 QTRY_VERIFY(app.named("swapButton"));
             },
             {{"Swap languages", "push button"}}},
            {"vocabulary",
             [&] {
                 app.openPage("My Vocabulary");
                 QTRY_VERIFY(app.named("vocabularyField"));
             },
             {{"Save", "push button"}, {"Reload", "push button"}}},
            {"profile",
             [&] {
                 app.openPage("Profile");
                 QTRY_VERIFY(app.named("requestDeletionButton"));
             },
             {{"Request account deletion", "push button"}}},
            {"settings",
             [&] {
                 app.openPage("Settings");
                 QTRY_VERIFY(app.named("settingsPage"));
             },
             {{"Dark", "radio button"}, {"Speaker markers", "check box"}}},
            {"reset settings",
             [&] {
                 QQuickItem *page = app.named("settingsPage"); // the danger zone, at its end
                 // Scrolling to contentHeight minus the page height puts the end in view; for
                 // example, 2400 − 800 gives a contentY of 1600.
                 page->setProperty("contentY",
                                   page->property("contentHeight").toReal() - page->height());
                 app.click(app.named("resetRow"));
                 QTRY_VERIFY(app.named("confirmButton"));
             },
             {{"Reset", "push button"}}},
        });
    }
};

int main(int argc, char **argv)
{
    // The accessibility bridge speaks from X11 windows only, and only to a listening screen
    // reader unless told to speak anyway.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Both variables are set before QGuiApplication is built, because the platform plugin and the
    // accessibility bridge are chosen while it starts.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QGuiApplication app(argc, argv);
    // The style is set before any window loads QML, so every screen uses the Material controls
    // that the roles were checked against.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_accessibility.moc"
