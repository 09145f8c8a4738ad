#pragma once

// The real App in a real window, as the host starts it, against the local server of `fixture`:
// signed in as `user` during an earlier run (nobody, on the sign-in screen, for a user without a
// token), its microphone playing `speech` (a WAV file). The documents folder, the state folder
// and the configuration file live in `home`; its file dialogs answer what `chooser` is told;
// `moreServices` registers what else the host would (the hot key, the browser).
#include "app_context.h"
#include "app_main.h"
#include "audio_input.h"
#include "await.h"
#include "engine.h"
#include "memory_settings_store.h"
#include "scripted_file_chooser.h"
#include "speech_fixture.h"
#include "wav_file_recorder.h"
#include "window_manager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>

// Where the App finds the local server.
struct LocalEndpoints
{
    QString baseUrl;
    QString speechUrl;
};

class AppInWindow
{
public:
    AppInWindow(SpeechFixture &fixture, const QTemporaryDir &home,
                const LocalServerFixture::User &user, const QString &speech,
                const std::function<void(embedding::Engine &)> &moreServices = {})
        : AppInWindow({fixture.server().baseUrl(), fixture.speechUrl()}, QDir(home.path()), user,
                      speech, moreServices)
    {
    }

    // The same against a local server of another process.
    AppInWindow(const LocalEndpoints &endpoints, const QDir &home,
                const LocalServerFixture::User &user, const QString &speech,
                const std::function<void(embedding::Engine &)> &moreServices = {})
    {
        QFile env(home.filePath("env"));
        if (!env.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(env.fileName()));
        env.write(
            QStringLiteral(
                "AUTH0_DOMAIN=%1\nAUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=vellora\n")
                .arg(endpoints.baseUrl)
                .toUtf8());
        env.close();
        qputenv("VELLORA_ENV_FILE", env.fileName().toUtf8());
        qputenv("VELLORA_BACKEND_URL", endpoints.baseUrl.toUtf8());
        qputenv("VELLORA_SPEECH_URL", endpoints.speechUrl.toUtf8());
        qputenv("VELLORA_DOCUMENTS_DIR", home.filePath("Documents").toUtf8());
        qputenv("VELLORA_STATE_DIR", home.filePath("state").toUtf8());

        if (!user.token.isEmpty()) {
            await(settings->write("access_token", user.token));
            await(settings->write("user_sub", user.sub));
            await(settings->write("user_name", "Ada Lovelace"));
            await(settings->write("user_email", "ada@example.com"));
        }

        window.resize(1200, 800);
        engine.platformServices().add<SettingsStore>(settings);
        engine.platformServices().add<WindowManager>(std::make_shared<QtWindowManager>(&window));
        engine.platformServices().add<FileChooser>(chooser);
        engine.platformServices().add(
            std::make_shared<AudioRecorderFactory>(defaultAudioRecorderFactory(speech)));
        if (moreServices)
            moreServices(engine);
        if (startApp(engine, AppOptions{}) != 0)
            qFatal("the App did not start");
    }

    AppContext &context() { return *engine.platformServices().get<AppContext>(); }

    // The first visible item under `within` (the whole window, popups included, by default)
    // that `matches`.
    QQuickItem *find(const std::function<bool(QQuickItem *)> &matches,
                     QQuickItem *within = nullptr) const
    {
        // Items a view has let go of still show until they are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return findUnder(within ? within : window.contentItem(), matches);
    }
    QQuickItem *named(const QString &objectName, QQuickItem *within = nullptr) const
    {
        return find([&](QQuickItem *item) { return item->objectName() == objectName; }, within);
    }
    // A visible item showing `text` (a label, a button).
    QQuickItem *showing(const QString &text, QQuickItem *within = nullptr) const
    {
        return find([&](QQuickItem *item) { return item->property("text").toString() == text; },
                    within);
    }

    // Switches a sidebar page by its entry's label.
    void openPage(const QString &label)
    {
        QQuickItem *entry = showing(label);
        QVERIFY2(entry, qPrintable(label));
        click(entry);
    }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(QQuickTest::qWaitForPolish(&window)); // laid out where it is drawn
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }

    std::shared_ptr<MemorySettingsStore> settings = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    embedding::Engine engine;
    QQuickWindow window;

private:
    static QQuickItem *findUnder(QQuickItem *item, const std::function<bool(QQuickItem *)> &matches)
    {
        if (!item->isVisible())
            return nullptr;
        if (matches(item))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findUnder(child, matches))
                return found;
        return nullptr;
    }
};
