// Every view of the App loads, in both themes, without a single QML warning.
#include "app_context.h"
#include "engine.h"
#include "memory_settings_store.h"
#include "notifier.h"
#include "preferences.h"
#include "recording_manager.h"
#include "session.h"
#include "theme_mode.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

namespace {
// Holds every message above info level seen since the last clear; viewLoads clears it for each row
// and fails on anything left in it.
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

// Keeps warnings, criticals and fatals, then forwards every message, kept or not, to the handler
// that was installed before.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
    previousHandler(type, context, message);
}
} // namespace

class TestQmlLoad : public QObject
{
    Q_OBJECT
private slots:
    // Installed once, before any test function runs, so messages from every data row are seen.
    void initTestCase() { previousHandler = qInstallMessageHandler(collectWarnings); }

    void viewLoads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dark");
        QStringList files;
        // Walks the module's compiled-in resources recursively. The paths come back as
        // ":/qt/qml/Vellora/...", and viewLoads turns them into a qrc URL by putting "qrc" in
        // front.
        for (QDirIterator it(QStringLiteral(":/qt/qml/Vellora"), {"*.qml"}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        // An empty list would otherwise pass with zero rows, hiding resources that were never
        // linked in.
        QVERIFY(!files.isEmpty());
        for (const QString &file : std::as_const(files)) {
            QFile source(file);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray text = source.readAll();
            if (text.contains("pragma Singleton") || text.contains("required property"))
                continue; // singletons and views given their state load through the views that use
                          // them
            const QString name = QFileInfo(file).fileName();
            // Two rows per file, named by file name and theme: a file Foo.qml gives the rows
            // "Foo.qml light" and "Foo.qml dark".
            QTest::newRow(qPrintable(name + " light")) << file << false;
            QTest::newRow(qPrintable(name + " dark")) << file << true;
        }
    }
    // The views draw what the App's own parts hold: each singleton is the context's instance,
    // never one that QML made for itself.
    void singletonsAreTheContextsParts()
    {
        embedding::Engine engine;
        engine.qml().addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto context = std::make_shared<AppContext>(DotEnv(), AppConfig{},
                                                    std::make_shared<MemorySettingsStore>());
        // The context is registered with the engine before any QML is compiled, so the singletons
        // below can resolve to its parts.
        engine.platformServices().add(context);
        QQmlComponent component(&engine.qml());
        // Built with an empty URL, the probe imports the module and binds four singletons to
        // properties, which are then compared by pointer with the context's members.
        component.setData("import QtQml\nimport Vellora\nQtObject {\n"
                          "  property QtObject notifier: Notifier\n"
                          "  property QtObject session: Session\n"
                          "  property QtObject preferences: Preferences\n"
                          "  property QtObject recordings: RecordingManager\n"
                          "}",
                          QUrl());
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("notifier").value<QObject *>(), &context->notifier());
        QCOMPARE(probe->property("session").value<QObject *>(), &context->session());
        QCOMPARE(probe->property("preferences").value<QObject *>(), &context->preferences());
        QCOMPARE(probe->property("recordings").value<QObject *>(), &context->recordings());
    }

    void viewLoads()
    {
        QFETCH(QString, file);
        QFETCH(bool, dark);
        // The theme is set on the shared instance before the engine and view exist, so the view's
        // first bindings already see it.
        ThemeMode::instance()->setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        warnings.clear();
        {
            embedding::Engine engine;
            engine.qml().addImportPath(QStringLiteral("qrc:/qt/qml"));
            engine.platformServices().add(std::make_shared<AppContext>(
                DotEnv(), AppConfig{}, std::make_shared<MemorySettingsStore>()));
            QQuickWindow window;
            window.resize(1200, 800);
            QQmlComponent component(&engine.qml(), QUrl(QStringLiteral("qrc") + file));
            // beginCreate lets the item be parented to the window and sized to 1200 by 800 before
            // completeCreate, so completion handlers and size bindings see the real size.
            QObject *object = component.beginCreate(engine.qml().rootContext());
            QVERIFY2(object, qPrintable(component.errorString()));
            if (auto *item = qobject_cast<QQuickItem *>(object)) {
                item->setParentItem(window.contentItem());
                item->setSize(window.size());
            }
            component.completeCreate();
            window.show();
            QTest::qWait(300); // let bindings, animations and deferred loads run
            // The caller owns an object made with beginCreate; it is deleted here, before the
            // window and engine leave the scope.
            delete object;
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML loads, and QQuickWindow needs a QGuiApplication,
    // so main sets both up before running the tests.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestQmlLoad test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qml_load.moc"
