// Draws the App's screens into PNG files (docs/screenshots) from real state: the local server in
// this process (backend, sign-in provider, scripted speech), the real App in a real window, and
// the user's steps taken through the App's own controllers and buttons. Nothing on screen is
// sample data put in place by the App.
//
//   vellora_screenshots OUTPUT_DIR light|dark
//
// Run it under an X server (Xvfb) so that Material draws its shadows and effects.
#include "app_context.h"
#include "app_main.h"
#include "audio_input.h"
#include "await.h"
#include "border_overlay.h"
#include "dashboard_controller.h"
#include "database.h"
#include "engine.h"
#include "local_server.h"
#include "local_transcription_store.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "preferences.h"
#include "recording_journal.h"
#include "recording_manager.h"
#include "scripted_file_chooser.h"
#include "session.h"
#include "silent_wav.h"
#include "speech/speech_server.h"
#include "transcribe_page_controller.h"
#include "transcript_view_page_controller.h"
#include "transcripts_list_controller.h"
#include "url_opener.h"
#include "window_manager.h"
#include "x11_global_hot_key.h"
#include "x11_typist.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// A browser that the user has not finished signing in with yet.
class PatientBrowser : public UrlOpener
{
public:
    // Reports success without opening anything, so a sign-in started by the App stays waiting for
    // a browser that never comes back; signedOutScreens relies on this to find the Session in
    // SigningIn and shoot the loading screen.
    bool open(const QUrl &) override { return true; }
};

// Checks the condition before each 20 ms QTest::qWait, and that wait keeps the event loop running
// so the App, the local server and timers progress between checks. A condition already true
// returns at once. Once more than timeoutMs (15 s by default) has passed it throws a runtime_error
// naming `what`, which main prints before exiting with 1.
void waitFor(const std::function<bool()> &condition, const char *what, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        QTest::qWait(20);
    }
}

// A visible item named `objectName` in the visual tree under `item` (a Repeater's items are
// children of the Repeater's parent there, not in the object tree).
QQuickItem *findItemUnder(QQuickItem *item, const QString &objectName)
{
    // Depth-first search that returns the first match in childItems order. An item with the right
    // name that is not visible is passed over, so waits such as `findItem(...) == nullptr` end
    // once an item hides, not only once it is destroyed.
    if (item->objectName() == objectName && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItemUnder(child, objectName))
            return found;
    return nullptr;
}

// Starts from the window's content item, so the whole scene of that window is searched.
QQuickItem *findItem(QQuickWindow &window, const char *objectName)
{
    return findItemUnder(window.contentItem(), QString::fromLatin1(objectName));
}

// A QML object of type T anywhere in the item tree under `item`.
template <typename T> T *findObject(QQuickItem *item)
{
    // First looks for a direct object child of type T, because controllers declared in QML are
    // object children rather than visual items, then recurses through the visual children. Returns
    // null if none is found anywhere.
    if (auto *found = item->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    for (QQuickItem *child : item->childItems())
        if (T *found = findObject<T>(child))
            return found;
    return nullptr;
}

// Maps the item's local midpoint to scene coordinates and sends a real press and release to the
// window, so the item's own handlers run as for a user. For example, a 200×40 item at scene (100,
// 50) is clicked at (200, 70). A null item throws, so a missing button ends the run with a
// message.
void click(QQuickWindow &window, QQuickItem *item)
{
    if (!item)
        throw std::runtime_error("nothing to click");
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// One run of the App in its own window, as the host would start it.
class AppRun
{
public:
    // Every service is added before startApp runs, because the App is started on this engine's
    // platform services: the given settings store, a window manager over m_window, the browser
    // that never returns, the scripted file chooser, a global hot key only on X11, and a recorder
    // factory. A non-zero result from startApp throws, so callers never see a half-started App.
    AppRun(std::shared_ptr<MemorySettingsStore> settings, const QString &theme)
    {
        // Every shot of this run has this size, and translationScreens restores it after its
        // narrow shot.
        m_window.resize(1280, 800);
        auto &services = m_engine.platformServices();
        services.add<SettingsStore>(std::move(settings));
        services.add<WindowManager>(std::make_shared<QtWindowManager>(&m_window));
        services.add<UrlOpener>(std::make_shared<PatientBrowser>());
        services.add<FileChooser>(m_chooser);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) // as the host does
            services.add<HotKeyService>(std::make_shared<X11GlobalHotKey>());
        // Each call builds a new ManualRecorder, keeps a raw pointer to it in m_recorder and hands
        // ownership to the caller through the unique_ptr. m_recorder stays null until the App
        // first asks for a recorder, which is why dashboardScreens waits for app.recorder() before
        // feeding levels.
        services.add(std::make_shared<AudioRecorderFactory>([this] {
            auto recorder = std::make_unique<ManualRecorder>();
            m_recorder = recorder.get();
            return recorder;
        }));
        AppOptions options;
        options.theme = theme;
        if (startApp(m_engine, options) != 0)
            throw std::runtime_error("the App did not start");
    }

    // Dereferences the AppContext that startApp registered, so it is only usable on a fully
    // constructed AppRun.
    AppContext &context() { return *m_engine.platformServices().get<AppContext>(); }
    QQuickWindow &window() { return m_window; }
    ManualRecorder *recorder() const { return m_recorder; }
    ScriptedFileChooser &chooser() { return *m_chooser; }

    // Waits 900 ms so animations finish, then saves only this window's rendered contents to
    // `path`. Unlike dictationScreen, no other window appears in the shot. A failed save throws.
    void shoot(const QString &path)
    {
        QTest::qWait(900); // animations and the last frames settle
        if (!m_window.grabWindow().save(path))
            throw std::runtime_error("could not save " + path.toStdString());
        std::printf("Saved %s\n", qPrintable(path));
    }

private:
    // Declared first, so the engine is built before the window and destroyed after it.
    embedding::Engine m_engine;
    QQuickWindow m_window;
    ManualRecorder *m_recorder = nullptr;
    // Shared with the FileChooser service, so setting `answer` through chooser() decides what the
    // App's next file dialog returns without showing one.
    std::shared_ptr<ScriptedFileChooser> m_chooser = std::make_shared<ScriptedFileChooser>();
};

// One token with the four keys that the speech scripts carry; speaker and language are passed as
// strings.
QJsonObject token(const QString &text, bool isFinal, const QString &speaker,
                  const QString &language)
{
    return {{"text", text}, {"is_final", isFinal}, {"speaker", speaker}, {"language", language}};
}

// A planning call in two languages, as the speech service would send it.
QJsonObject meetingScript(const QString &sub)
{
    // Four final tokens and one last non-final token, so the live transcript ends with words still
    // arriving. There are three speakers, and the third speaks German. Each token becomes its own
    // step with a delayMs of 150, in the order listed.
    const QList<QJsonObject> tokens{
        token("Good morning everyone, thanks for joining the weekly planning call.", true, "1",
              "en"),
        token("Morning! Before we start, the budget review moved to Thursday.", true, "2", "en"),
        token("Danke, ich schicke die Zahlen heute Nachmittag.", true, "3", "de"),
        token("Great, then let's go", true, "1", "en"),
        token(" through the roadmap", false, "1", "en")};
    QJsonArray steps;
    for (const QJsonObject &t : tokens)
        steps.append(
            QJsonObject{{"delayMs", 150}, {"message", QJsonObject{{"tokens", QJsonArray{t}}}}});
    // The script carries the user's sub alongside its steps.
    return {{"sub", sub}, {"steps", steps}};
}

// translation_status defaults to "original"; the translated half of each message passes
// "translation".
QJsonObject spoken(const QString &text, const QString &language, bool isFinal,
                   const QString &status = QStringLiteral("original"))
{
    return {{"text", text},
            {"is_final", isFinal},
            {"language", language},
            {"translation_status", status}};
}

// Messages a translation session plays, one after another.
QJsonObject translationScript(const QString &sub, const QList<QJsonArray> &messages)
{
    // Unlike meetingScript, each step can hold several tokens, so an utterance and its translation
    // arrive in the same message. Each step has a delayMs of 200.
    QJsonArray steps;
    for (const QJsonArray &tokens : messages)
        steps.append(QJsonObject{{"delayMs", 200}, {"message", QJsonObject{{"tokens", tokens}}}});
    return {{"sub", sub}, {"steps", steps}};
}

// Expects the App to be on the dashboard with tw_langA and tw_langB stored as en and es by
// dashboardScreens. Every session it starts is stopped again before it returns.
void translationScreens(localserver::LocalServer &server, const QString &sub, AppRun &app,
                        DashboardController &board, const QString &out, const QString &theme)
{
    QQuickWindow &window = app.window();
    // The translation button reads "Stop" while a session runs. Both the start and the end of each
    // session are detected through this one text.
    const auto started = [&] {
        QQuickItem *button = findItem(window, "translationButton");
        return button && button->property("text").toString() == QLatin1String("Stop");
    };
    // Returns an empty string while either the side or its text item is missing, so `contains`
    // checks stay false until the words appear, instead of failing.
    const auto sideText = [&](const char *side) {
        QQuickItem *sideItem = findItem(window, side);
        QQuickItem *text = sideItem ? findItemUnder(sideItem, "sideText") : nullptr;
        return text ? text->property("text").toString() : QString();
    };

    // Two-way, English and Spanish: a call about a trip, each said in one language and shown in
    // both, the last words still coming.
    board.setSelectedPage(SidebarModel::TwoWay);
    // The target-language button exists only once the two-way page is shown, so its presence marks
    // the page switch.
    waitFor([&] { return findItem(window, "targetLanguageButton") != nullptr; },
            "the two-way page");
    click(window, findItem(window, "targetLanguageButton"));
    waitFor([&] { return findItem(window, "languageList") != nullptr; }, "the language chooser");
    QTest::keyClick(&window, Qt::Key_S); // the search field has the focus
    app.shoot(out + "/translation-languages-" + theme + ".png");
    // Escape closes the language chooser; the 400 ms lets it finish closing before the session
    // starts.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::qWait(400);

    // Four messages. The last one is Spanish, non-final, and has no translation, so side B ends
    // mid-sentence.
    server.speechScripts().setFromJson(translationScript(
        sub, {{spoken("Hi Lucía, thanks for taking the call.", "en", true),
               spoken("Hola Lucía, gracias por atender la llamada.", "es", true, "translation")},
              {spoken(" ¡Hola! Encantada. ¿Revisamos el presupuesto del viaje?", "es", true),
               spoken(" Hi! Nice to meet you. Shall we go over the travel budget?", "en", true,
                      "translation")},
              {spoken(" Sure. The flights are booked, the hotel is still open.", "en", true),
               spoken(" Claro. Los vuelos están reservados, el hotel sigue pendiente.", "es", true,
                      "translation")},
              {spoken(" Perfecto, entonces reservo el hotel", "es", false)}}));
    click(window, findItem(window, "translationButton"));
    // "reservo" occurs only in the last, non-final message, so finding it on side B means all four
    // messages have been shown.
    waitFor([&] { return started() && sideText("sideB").contains("reservo"); },
            "the two-way words");
    // Parks the pointer in the bottom-right corner of the 1280×800 window so no hover effect or
    // tooltip shows in the shot. Later shots do the same.
    QTest::mouseMove(&window, QPoint(1270, 790));
    app.shoot(out + "/translation-two-way-" + theme + ".png");

    QQuickItem *sideB = findItem(window, "sideB");
    // The fullscreen button is looked up inside side B only, so it is side B that fills the
    // window.
    click(window, findItemUnder(sideB, "fullscreenButton"));
    waitFor([&] { return findItem(window, "exitFullscreenButton") != nullptr; }, "full screen");
    QTest::mouseMove(&window, QPoint(1270, 790));
    app.shoot(out + "/translation-fullscreen-" + theme + ".png");
    click(window, findItem(window, "exitFullscreenButton"));

    // A narrow window: the sides one above the other.
    window.resize(900, 800);
    QTest::qWait(300);
    app.shoot(out + "/translation-narrow-" + theme + ".png");
    window.resize(1280, 800);
    QTest::qWait(300);

    // The two-way session is stopped, and its end awaited, before the page changes.
    click(window, findItem(window, "translationButton"));
    waitFor([&] { return !started(); }, "the two-way session to end");

    // One-way into Spanish: English detected.
    board.setSelectedPage(SidebarModel::OneWay);
    waitFor([&] { return findItem(window, "translationButton") != nullptr; }, "the one-way page");
    // The script is replaced before the button is clicked, so the one-way session plays only these
    // two messages.
    server.speechScripts().setFromJson(translationScript(
        sub, {{spoken("Welcome to the product demo.", "en", true),
               spoken("Bienvenidos a la demostración del producto.", "es", true, "translation")},
              {spoken(" Today we look at live translation", "en", false)}}));
    click(window, findItem(window, "translationButton"));
    // "translation" appears only in the last, non-final English message, "live translation", so
    // its presence on side A means both messages have arrived.
    waitFor([&] { return started() && sideText("sideA").contains("translation"); },
            "the one-way words");
    QTest::mouseMove(&window, QPoint(1270, 790));
    app.shoot(out + "/translation-one-way-" + theme + ".png");
    click(window, findItem(window, "translationButton"));
    waitFor([&] { return !started(); }, "the one-way session to end");
}

// Another application for the dictation screen: a notes window in the middle of the screen,
// its text field focused. The harness runs itself again with --notes to be it.
int runNotesWindow(int argc, char *argv[])
{
    // Runs in a separate process with its own QGuiApplication, so it is a separate X client that
    // the typist types into. exec only returns when the process ends, and dictationScreen ends it
    // with kill().
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    // An 800×500 window at (240, 150) with a focused TextEdit below a title bar. With no window
    // manager running, the Timer keeps asking for activation until the window is active.
    engine.loadData(R"(
        import QtQuick
        Window {
            id: window
            x: 240; y: 150; width: 800; height: 500; visible: true
            title: "Notes"
            color: "#FAFAF7"
            Rectangle {
                id: bar
                width: parent.width; height: 44; color: "#ECEBE6"
                Text { anchors.centerIn: parent; text: "Notes — Team update"; font.pixelSize: 15; color: "#3A3A3A" }
            }
            TextEdit {
                anchors { fill: parent; topMargin: bar.height + 28; leftMargin: 36; rightMargin: 36 }
                focus: true; wrapMode: TextEdit.Wrap; font.pixelSize: 22; color: "#222222"
            }
            Timer { // no window manager gives the focus: ask until the server has it mapped
                interval: 20; repeat: true; running: !window.active
                onTriggered: window.requestActivate()
            }
        })");
    return application.exec();
}

// Dictation as the desktop shows it: another application in front, the words typed into it, and
// the border around the whole screen (grabbed from the X server, every window included).
void dictationScreen(const QString &out, const QString &theme)
{
    // Throws unless the platform is xcb and X11Typist is available; main reports this as a failure
    // after the earlier screens have already been saved.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !X11Typist::isAvailable())
        throw std::runtime_error("the dictation screen needs an X11 display");
    // Fills the screen as a backdrop. It is frameless and does not accept focus, so the notes
    // window keeps the keyboard focus that typing needs.
    QQmlApplicationEngine wallpaper; // a desktop behind the other application
    wallpaper.loadData(R"(
        import QtQuick
        Window {
            x: 0; y: 0; width: Screen.width; height: Screen.height; visible: true
            flags: Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "#1F3B5C" }
                    GradientStop { position: 1; color: "#5B7FA6" }
                }
            }
        })");
    QTest::qWait(300);
    QProcess notes;
    // Starts this same executable with --notes. main checks that flag before creating a
    // QGuiApplication, so the child becomes only the notes window.
    notes.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--notes")});
    notes.waitForStarted();
    // A fixed 1500 ms wait, not a check: typing starts after it whether or not the notes window
    // has mapped and taken focus.
    QTest::qWait(1500); // mapped and focused
    X11Typist typist;
    // await blocks until every character has been typed, so the text is complete before the
    // overlay and grab.
    await(typist.type(QStringLiteral("Dear team, the budget review moved to Thursday. "
                                     "I will send the numbers this afternoon")));
    // Desktops composite their windows: the border's soft outer band shows as it is meant to.
    QProcess compositor;
    // The compositor starts only after typing and is killed right after the grab, so it affects
    // only the border shot.
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    compositor.waitForStarted();
    QTest::qWait(300);
    BorderOverlay border;
    border.show();
    QTest::qWait(700); // the pulse near its strongest
    // Window 0 is the root window, so the grab holds the whole screen with every window, including
    // the border and the notes window.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    border.hide();
    compositor.kill();
    compositor.waitForFinished();
    notes.kill();
    notes.waitForFinished();
    const QString path = out + "/dictation-border-" + theme + ".png";
    if (!screen.save(path))
        throw std::runtime_error("could not save " + path.toStdString());
    std::printf("Saved %s\n", qPrintable(path));
}

// A new, empty settings store holds no access token, so the App starts signed out. Three states
// are shot in order: the sign-in screen, waiting, and the error.
void signedOutScreens(const QString &out, const QString &theme)
{
    AppRun app(std::make_shared<MemorySettingsStore>(), theme);
    Session &session = app.context().session();
    waitFor([&] { return session.state() == Session::SignedOut; }, "the sign-in screen");
    app.shoot(out + "/signin-" + theme + ".png");

    // With PatientBrowser the user never returns, so the Session stays in SigningIn for the
    // loading shot.
    session.signIn(); // the browser opens; the user has not come back yet
    waitFor([&] { return session.state() == Session::SigningIn; }, "the sign-in to start");
    app.shoot(out + "/loading-" + theme + ".png");

    // Cancelling leaves an error message on the Session; the shot waits for it to be non-empty.
    session.cancelSignIn();
    waitFor([&] { return !session.error().isEmpty(); }, "the sign-in error");
    app.shoot(out + "/signin-error-" + theme + ".png");
}

// The library: folders and recordings at the backend, then a folder with nothing in it yet, a
// search that finds nothing, and the folder picker.
void libraryScreens(localserver::LocalServer &server, const QString &sub, AppRun &app,
                    const QString &out, const QString &theme)
{
    // Each folder is record id, name, colour and position as text, converted with toInt. Clients
    // is nested under Work; the others sit under library::rootFolderId.
    const QList<QStringList> folders{{"f-work", "Work", "#2D6CF6", "0"},
                                     {"f-personal", "Personal", "#16A34A", "1"},
                                     {"f-clients", "Clients", "#A3167B", "0"}};
    for (const QStringList &f : folders)
        server.db().exec("INSERT INTO folders (record_id, sub, name, color, position, "
                         "master_folder_id, created_at) VALUES (?, ?, ?, ?, ?, ?, "
                         "'2024-05-01T09:00:00Z')",
                         {f[0], sub, f[1], f[2], f[3].toInt(),
                          f[0] == "f-clients" ? "f-work" : library::rootFolderId});
    // Each record is id, name, text, created_at, audio length and folder. An empty name binds NULL
    // to file_name (r3 is untitled), and an empty folder binds NULL to folder_id. created_at is
    // bound last, to match the column list. All rows get transcription_status 1.
    const QList<QStringList> records{
        {"r1", "Weekly planning call",
         "Good morning everyone, thanks for joining the weekly "
         "planning call. The budget review moved to Thursday.",
         "2024-06-03T09:02:00Z", "1934", ""},
        {"r2", "Interview with Dr. Menabrea",
         "Thank you for making the time. Let us start with "
         "the Analytical Engine and what it can compute.",
         "2024-06-02T14:30:00Z", "2710", ""},
        {"r3", "",
         "Reminder to send the numbers to Charles before the end of the week and book "
         "the room for Monday.",
         "2024-06-01T08:15:00Z", "95", ""},
        {"r4", "Sprint review", "The roadmap for the next quarter, in three parts.",
         "2024-05-30T16:00:00Z", "1280", "f-work"}};
    for (const QStringList &r : records)
        server.db().exec("INSERT INTO transcripts (record_id, sub, file_name, plain_text, "
                         "audio_length, folder_id, created_at, transcription_status) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                         {r[0], sub, r[1].isEmpty() ? QVariant() : r[1], r[2], r[4].toInt(),
                          r[5].isEmpty() ? QVariant() : r[5], r[3]});

    // The planning call's recording, at the backend.
    if (!writeSilentWav(server.audioDir() + "/r1.wav", 1934))
        throw std::runtime_error("could not write the planning call's audio");
    // Links r1 to the silent WAV just written in the server's audio directory, and sets its media
    // id.
    server.db().exec("UPDATE transcripts SET audio_file = 'r1.wav', "
                     "media_id = 'planningcallaudio0000001' WHERE record_id = 'r1'");

    // Recorded on this machine too, with the time of every word: its WAV plays, and the word
    // being heard is marked.
    server.db().exec(
        "UPDATE transcripts SET live_token_id = 'live-planning' WHERE record_id = 'r1'");
    LocalTranscriptionStore &store = app.context().localStore();
    if (!QDir().mkpath(store.documentsDir()) ||
        !writeSilentWav(store.documentsDir() + "/live-planning.wav", 1934))
        throw std::runtime_error("could not write the planning call's local audio");
    // One token per space-separated word of r1's text. The first word starts at 750,000 ms, each
    // lasts 330 ms and the next starts 380 ms later. "Good" is 750000–750330 and "morning" is
    // 750380–750710. Only the first token has no leading space, so the joined tokens give back the
    // text.
    QList<TokenItem> tokens;
    qint64 wordStart = 750'000;
    for (const QString &word : records[0][2].split(' ')) {
        TokenItem token;
        token.text = (tokens.isEmpty() ? "" : " ") + word;
        token.startMs = wordStart;
        token.endMs = wordStart + 330;
        token.speaker = "1";
        tokens << token;
        wordStart += 380;
    }
    // await blocks until the local store has saved the entry, before the library page is opened.
    await(store.append(1934, "live-planning", tokens, records[0][2], "live-planning.wav"));

    // The dashboard controller is an object child somewhere in the scene. Without it no page can
    // be chosen, so the run stops.
    auto *board = findObject<DashboardController>(app.window().contentItem());
    if (!board)
        throw std::runtime_error("the dashboard has no controller");
    board->setSelectedPage(SidebarModel::Transcripts);
    waitFor([&] { return findItem(app.window(), "libraryList") != nullptr; }, "the library");
    auto *library = findObject<TranscriptsListController>(app.window().contentItem());
    // The shot is taken only after the list has finished loading the folders and records inserted
    // above.
    waitFor([&] { return !library->isLoading(); }, "the library to load");
    app.shoot(out + "/library-" + theme + ".png");

    // No record is placed in f-personal, so this folder shows its empty state.
    library->openFolder("f-personal");
    app.shoot(out + "/library-empty-folder-" + theme + ".png");
    library->toRoot();
    // "zeppelin" matches none of the records, which gives the no-results screen; the empty query
    // afterwards restores the full list.
    library->setSearchQuery("zeppelin");
    app.shoot(out + "/library-no-results-" + theme + ".png");
    library->setSearchQuery({});
    // Calls the page's QML function `act` with "move" for row 0, which brings up the folder picker
    // for the first row; Escape closes it after the shot.
    QMetaObject::invokeMethod(findItem(app.window(), "libraryPage"), "act",
                              Q_ARG(QVariant, QStringLiteral("move")), Q_ARG(QVariant, 0));
    app.shoot(out + "/library-picker-" + theme + ".png");
    QTest::keyClick(&app.window(), Qt::Key_Escape);

    // A transcript opened from the list.
    library->setSearchQuery("weekly planning");
    // With the search narrowed to "weekly planning", row 0 is the planning call r1.
    library->openRow(0);
    waitFor([&] { return findItem(app.window(), "transcriptText") != nullptr; }, "the view");
    auto *view = findObject<TranscriptViewPageController>(app.window().contentItem());
    waitFor([&] { return view->player()->isReady(); }, "the recording to load");
    // 754,000 ms falls in the eleventh word's span, 753800–754130, so a word is being heard and
    // the highlight start becomes non-negative.
    view->player()->seek(754'000);
    waitFor([&] { return view->highlight()->start() >= 0; }, "the word heard to be marked");
    QTest::mouseMove(&app.window(), QPoint(1270, 790)); // no tooltip over the shot
    app.shoot(out + "/transcript-view-" + theme + ".png");
    // "Bullet Points" at work, then its result.
    const std::string runPath = "/api/gpt/v2/edit";
    // A 2500 ms delay on the edit endpoint keeps the tool's request open long enough to shoot its
    // running state. The fault is cleared once the answer has come.
    localserver::LocalServer::Fault slowRun;
    slowRun.delayMs = 2500;
    server.setFault(runPath, slowRun);
    view->runTool(2);
    app.shoot(out + "/transcript-view-ai-running-" + theme + ".png");
    waitFor([&] { return !view->aiBusy(); }, "the tool's answer");
    server.clearFault(runPath);
    app.shoot(out + "/transcript-view-ai-result-" + theme + ".png");
    library->closeOpened();
    library->setSearchQuery({});

    // An upload the server takes its time to answer: the whole file is sent.
    QTemporaryDir music;
    // resize extends the empty file with zero bytes to 24 MiB. The chooser's answer is set to its
    // path, so uploadAudio takes this file without a dialog.
    QFile audio(music.filePath("Quarterly review with the board.mp3"));
    if (!audio.open(QIODevice::WriteOnly) || !audio.resize(24 * 1024 * 1024))
        throw std::runtime_error("could not make the file to upload");
    audio.close();
    app.chooser().answer = audio.fileName();
    const std::string uploadPath = "/api/audio/UploadSingleFile";
    localserver::LocalServer::Fault slowAnswer;
    slowAnswer.delayMs = 4000;
    server.setFault(uploadPath, slowAnswer);
    library->uploadAudio();
    // Progress reaches 1.0 once the whole file is sent, while the 4000 ms delay still holds back
    // the server's answer. The shot shows the file sent and the answer pending.
    waitFor([&] { return library->uploadProgress() == 1.0; }, "the file to be sent");
    app.shoot(out + "/library-upload-" + theme + ".png");
    waitFor([&] { return !library->isUploading(); }, "the upload to end");
    server.clearFault(uploadPath);
    library->closeOpened();
}

// A recording the last run could not save: two minutes and a half, the App killed mid-sentence.
void keepInterruptedRecording()
{
    // Uses the recovery directory under VELLORA_STATE_DIR, set in main. It must be written before
    // the AppRun is built so that the App finds it at start.
    RecordingJournal journal(
        RecordingJournal::recoveryDirIn(qEnvironmentVariable("VELLORA_STATE_DIR")));
    journal.begin();
    // 151 × 32000 = 4,832,000 zero bytes of audio with a two-speaker transcript that stops
    // mid-sentence.
    journal.sync(QByteArray(151 * 32000, '\0'), {},
                 "S1 [EN]: Good morning everyone, thanks for joining the weekly planning call. "
                 "The budget review moved to Thursday, and Charles will send the numbers before "
                 "the end of the week.\n\nS2 [EN]: Thanks. About the hiring plan, we");
}

void dashboardScreens(localserver::LocalServer &server, const QString &out, const QString &theme)
{
    // Signed in during an earlier run, with speaker and language labels on and two hints chosen.
    const QString sub =
        server.upsertUser(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"));
    auto settings = std::make_shared<MemorySettingsStore>();
    // Stores an access token issued by the local server with the user's details, so the App starts
    // signed in. Speaker and language markers are on, two languages are selected, and the two-way
    // pair is en and es.
    const QList<QPair<QString, QString>> stored{{"access_token", server.issueAccessToken(sub)},
                                                {"user_sub", sub},
                                                {"user_name", "Ada Lovelace"},
                                                {"user_email", "ada@example.com"},
                                                {"show_speaker_markers", "true"},
                                                {"show_language_markers", "true"},
                                                {"auto_save_transcript", "false"},
                                                {"selected_language_codes", R"(["en","de"])"},
                                                {"tw_langA", "en"},
                                                {"tw_langB", "es"}};
    for (const auto &[key, value] : stored)
        settings->write(key, value);

    // Must come before AppRun so the App finds the interrupted recording at start and offers it
    // back.
    keepInterruptedRecording();
    AppRun app(settings, theme);
    RecordingManager &recordings = app.context().recordings();
    waitFor([&] { return findItem(app.window(), "mainButton") != nullptr; }, "the dashboard");
    waitFor([&] { return findItem(app.window(), "recoverInterruptedButton") != nullptr; },
            "the interrupted recording offered back");
    app.shoot(out + "/recovery-" + theme + ".png");
    // Discarding the offer clears the screen for the plain dashboard shot that follows.
    click(app.window(), findItem(app.window(), "discardInterruptedButton"));
    waitFor([&] { return findItem(app.window(), "recoverInterruptedButton") == nullptr; },
            "the offer to close");
    app.shoot(out + "/dashboard-" + theme + ".png");
    QTest::keyClick(&app.window(), Qt::Key_F1);
    waitFor([&] { return findItem(app.window(), "keyboardShortcuts") != nullptr; },
            "the keyboard shortcuts");
    app.shoot(out + "/keyboard-shortcuts-" + theme + ".png");
    QTest::keyClick(&app.window(), Qt::Key_Escape);
    waitFor([&] { return findItem(app.window(), "keyboardShortcuts") == nullptr; },
            "the keyboard shortcuts to close");

    // Three tools of the user's own besides the six everyone has: more than the row holds.
    AiEditing &ai = *findObject<TranscribePageController>(app.window().contentItem())->ai();
    waitFor([&] { return ai.tools().size() == 6; }, "the AI tools");
    const QList<QPair<QString, QString>> ownTools{
        {"Meeting Minutes", "edit_note"}, {"Action Items", "bolt"}, {"Polite Email", "sparkles"}};
    // The user's tools get positions 6, 7 and 8, after the six built-ins. Each has type 6,
    // is_default 0, a fresh UUID, and its label as its prompt.
    int position = 6;
    for (const auto &[label, icon] : ownTools)
        server.db().exec(
            "INSERT INTO ai_tools (ai_tool_id, user_id, label, type, icon, is_default, "
            "position, prompt, target_language) VALUES (?, ?, ?, 6, ?, 0, ?, ?, '')",
            {QUuid::createUuid().toString(QUuid::WithoutBraces), sub, label, icon, position++,
             label});
    // The tools are reloaded so the App fetches the rows just inserted. Nine tools then means all
    // three were picked up.
    ai.reload();
    waitFor([&] { return ai.tools().size() == 9; }, "the user's own AI tools");

    // A slow network: the recording's key takes a while, and the main button says so.
    const std::string keyPath = "/api/auth/desktop-key";
    localserver::LocalServer::Fault slowKey;
    slowKey.delayMs = 2500;
    server.setFault(keyPath, slowKey);
    server.speechScripts().setFromJson(meetingScript(sub));
    click(app.window(), findItem(app.window(), "mainButton"));
    waitFor([&] { return recordings.isBusy(); }, "the recording to be prepared");
    app.shoot(out + "/dashboard-processing-" + theme + ".png");
    server.clearFault(keyPath);
    waitFor([&] { return recordings.isRecording() && app.recorder(); }, "the recording to start");
    // Every 100 ms the level is −16 + 8·sin(0.7·tick), which swings between −24 and −8. Tick 0
    // gives −16 and tick 1 about −10.85. The timer is stopped after the shot.
    QTimer levels; // a voice: the level rises and falls
    int tick = 0;
    QObject::connect(&levels, &QTimer::timeout,
                     [&] { app.recorder()->level(-16 + 8 * std::sin(0.7 * tick++)); });
    levels.start(100);
    waitFor(
        [&] {
            // "roadmap" is in the last, non-final token, so the whole script has played. The
            // second condition makes the timer show at least two seconds.
            return recordings.transcript().contains("roadmap") && recordings.elapsedSeconds() >= 2;
        },
        "the words");
    app.shoot(out + "/dashboard-recording-" + theme + ".png");
    levels.stop();

    // A second click on the main button stops the recording, which then waits in PendingSave for
    // the user to choose.
    click(app.window(), findItem(app.window(), "mainButton"));
    waitFor([&] { return recordings.state() == RecordingManager::PendingSave; },
            "the stopped recording");
    app.shoot(out + "/dashboard-pending-" + theme + ".png");

    click(app.window(), findItem(app.window(), "languageButton"));
    app.shoot(out + "/dashboard-languages-" + theme + ".png");
    QTest::keyClick(&app.window(), Qt::Key_Escape);

    // AI mode: a tool at work (slowed down so its label can be seen), its result to edit, and
    // the tools that did not fit.
    const auto shown = [&](const char *name) {
        QQuickItem *item = findItem(app.window(), name);
        return item && item->isVisible();
    };
    QTest::qWait(400); // the language chooser finishes closing
    const std::string editPath = "/api/gpt/v2/edit";
    localserver::LocalServer::Fault slowEdit;
    slowEdit.delayMs = 2500;
    server.setFault(editPath, slowEdit);
    // The tool button's object name is "aiTool_" followed by its label.
    click(app.window(), findItem(app.window(), "aiTool_Fix Grammar"));
    waitFor([&] { return shown("aiBusyLabel"); }, "the AI tool at work");
    QTest::mouseMove(&app.window(), QPoint(1270, 790)); // no tooltip over the shot
    app.shoot(out + "/dashboard-ai-running-" + theme + ".png");
    server.clearFault(editPath);
    waitFor([&] { return shown("aiText"); }, "the AI result");
    app.shoot(out + "/dashboard-ai-editing-" + theme + ".png");
    // With nine tools, more than the row holds, the rest are reached through this button.
    click(app.window(), findItem(app.window(), "moreAiToolsButton"));
    waitFor([&] { return shown("moreAiToolsList"); }, "the other AI tools");
    QTest::qWait(400);
    app.shoot(out + "/dashboard-ai-more-" + theme + ".png");
    QTest::keyClick(&app.window(), Qt::Key_Escape);
    QTest::qWait(400);
    click(app.window(), findItem(app.window(), "aiBackButton"));

    // The account side: a vocabulary kept at the server, the plan with some of it used.
    server.db().exec("INSERT INTO contexts (sub, context) VALUES (?, ?)",
                     {sub, "Ada Lovelace, Analytical Engine, Charles Babbage, Bernoulli numbers, "
                           "Difference Engine, Menabrea"});
    libraryScreens(server, sub, app, out, theme);

    auto *board = findObject<DashboardController>(app.window().contentItem());
    if (!board)
        throw std::runtime_error("the dashboard has no controller");
    const QList<QPair<SidebarModel::Page, QString>> pages{{SidebarModel::Settings, "settings"},
                                                          {SidebarModel::Context, "vocabulary"},
                                                          {SidebarModel::Profile, "profile"}};
    // Each page gets 600 ms to load before its shot. For Settings, contentY is also set to
    // contentHeight − height, which scrolls to the bottom: with 2000 of content in a 720 view that
    // is 1280.
    for (const auto &[page, name] : pages) {
        board->setSelectedPage(page);
        QTest::qWait(600); // the page loads what it shows
        app.shoot(out + "/" + name + "-" + theme + ".png");
        if (page == SidebarModel::Settings) { // and its end, with the danger zone
            QQuickItem *settings = findItem(app.window(), "settingsPage");
            settings->setProperty("contentY", settings->property("contentHeight").toReal() -
                                                  settings->height());
            app.shoot(out + "/settings-end-" + theme + ".png");
            click(app.window(), findItem(app.window(), "resetRow"));
            app.shoot(out + "/settings-reset-" + theme + ".png");
            QTest::keyClick(&app.window(), Qt::Key_Escape);
        }
    }
    // Runs last, on the same App and board, with the translation languages stored at the start.
    translationScreens(server, sub, app, *board, out, theme);
}

} // namespace

int main(int argc, char *argv[])
{
    // Checked before any QGuiApplication exists, so the child started by dictationScreen builds
    // only the notes window.
    if (argc > 1 && qstrcmp(argv[1], "--notes") == 0)
        return runNotesWindow(argc, argv);
    QGuiApplication application(argc, argv);
    // The style is set before any QML is loaded, so every AppRun uses Material.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = application.arguments();
    // Exactly two arguments are accepted: an output directory and a theme of light or dark.
    // Anything else prints the usage and exits with 2.
    if (args.size() != 3 || (args[2] != "light" && args[2] != "dark")) {
        std::fprintf(stderr, "usage: vellora_screenshots OUTPUT_DIR light|dark\n");
        return 2;
    }
    const QString out = args[1];
    const QString theme = args[2];
    QDir().mkpath(out);

    // The temporary directory holds the server's data, the env file, Documents and state. It is
    // removed when main returns, so each run starts empty.
    QTemporaryDir data;
    localserver::ServerOptions options;
    options.dataDir = data.path();
    localserver::LocalServer server(options);
    server.start();
    localserver::SpeechServer speech(server, server.speechScripts(), 0);

    QFile env(data.filePath("env"));
    if (!env.open(QIODevice::WriteOnly))
        return 1;
    // The App's env file points the sign-in domain at the local server. The variables below are
    // set before the first AppRun is built.
    env.write(QStringLiteral(
                  "AUTH0_DOMAIN=%1\nAUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=vellora\n")
                  .arg(server.baseUrl())
                  .toUtf8());
    env.close();
    qputenv("VELLORA_ENV_FILE", env.fileName().toUtf8());
    qputenv("VELLORA_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("VELLORA_SPEECH_URL", speech.url().toUtf8());
    qputenv("VELLORA_DOCUMENTS_DIR", data.filePath("Documents").toUtf8());
    qputenv("VELLORA_STATE_DIR", data.filePath("state").toUtf8());

    // Signed-out screens come first, then the dashboard, then the dictation screen. The first
    // exception stops the remaining screens and exits with 1.
    try {
        signedOutScreens(out, theme);
        dashboardScreens(server, out, theme);
        dictationScreen(out, theme);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora_screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
