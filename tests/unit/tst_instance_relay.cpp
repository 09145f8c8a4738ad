// One app per user on real local sockets: where the socket lives and who may use it, a later
// launch handing over its addresses and asking for the window, and the window coming forward.
#include "instance_relay.h"
#include "main_window.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Keeps only the permission bits (mode & 0777) of the path itself. lstat reports a symlink's own
// mode, not its target's. A failed stat gives 0, so a missing path fails any check for 0700 or
// 0600.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// A socket file that nobody listens on, as a crashed instance leaves it.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy copies at most sizeof(sun_path) bytes and always terminates, so a longer path would
    // be cut short.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    // bind() creates the socket file, and closing it without listen() leaves the file with nothing
    // accepting, so connects to it are refused. A failing QCOMPARE here returns only from this
    // helper, not from the test that called it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
}

} // namespace

class TestInstanceRelay : public QObject
{
    Q_OBJECT
private:
    // init() replaces both directories before each test and each data row. The old QTemporaryDir
    // objects are destroyed and remove their folders, so no socket or lock file carries over.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_cache;

private slots:
    // Points the runtime and cache variables at new empty folders and clears the instance-name
    // override, so only the test that sets it sees it.
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
        qputenv("XDG_CACHE_HOME", m_cache->path().toUtf8());
        qunsetenv("VELLORA_INSTANCE_NAME");
    }

    void socketIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<bool>("folderWasOpen"); // left 0755 by someone before us
        QTest::newRow("runtime dir") << true << false;
        QTest::newRow("runtime dir, folder tightened") << true << true;
        QTest::newRow("no runtime dir: cache dir") << false << false;
    }
    // The expected folder is the app's subfolder of the runtime directory, or a "run" folder under
    // the cache directory when no runtime directory is set.
    void socketIsTheUsersAlone()
    {
        QFETCH(bool, runtimeDir);
        QFETCH(bool, folderWasOpen);
        // Removing the runtime variable makes socketFolder() fall back to the cache location,
        // which the third row checks.
        if (!runtimeDir)
            qunsetenv("XDG_RUNTIME_DIR");
        const QString folder =
            runtimeDir ? m_runtime->path() + "/vellora" : m_cache->path() + "/vellora/run";
        // Creating the folder first as 0755 checks that listen() tightens a folder that already
        // exists, not only one it creates.
        if (folderWasOpen) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        }
        QCOMPARE(InstanceRelay::socketFolder(), folder);

        InstanceRelay relay;
        QCOMPARE(relay.name(), folder + "/instance");
        QVERIFY(relay.listen());
        // The folder must end at exactly 0700 in every row. The socket file may have any owner
        // bits, but the 0077 mask requires no group or other bits.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QVERIFY(QFileInfo(relay.name()).exists());
        QCOMPARE(modeOf(relay.name()) & 0077, mode_t(0));
    }

    void instanceNameFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("inSocketFolder");
        QTest::newRow("a name") << "vellora-test-name" << true;
        QTest::newRow("a full path") << "" << false; // a path in a folder of the test's own
    }
    // A bare name is placed under socketFolder(); a value holding a full path is used as given.
    void instanceNameFromTheEnvironment()
    {
        QFETCH(QString, setting);
        QFETCH(bool, inSocketFolder);
        QTemporaryDir own;
        // The full-path row is built here because its folder exists only while this test runs.
        if (setting.isEmpty())
            setting = own.filePath("socket");
        qputenv("VELLORA_INSTANCE_NAME", setting.toUtf8());
        InstanceRelay relay;
        QCOMPARE(relay.name(),
                 inSocketFolder ? InstanceRelay::socketFolder() + "/" + setting : setting);
        QVERIFY(relay.listen());
        QSignalSpy activations(&relay, &InstanceRelay::activationRequested);
        // Forwarding to defaultName() rather than relay.name() shows that defaultName() reads the
        // same setting and reaches the relay listening there.
        QVERIFY(InstanceRelay::forward(InstanceRelay::defaultName(), {}));
        QTRY_COMPARE(activations.size(), 1);
    }

    void laterLaunchHandsOverItsAddressesThenAsksForTheWindow_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("no address") << QStringList();
        QTest::newRow("sign-in return") << QStringList{"vellora://callback?code=abc&state=x%20y"};
        QTest::newRow("two") << QStringList{"vellora://callback?code=1", "vellora://other"};
    }
    void laterLaunchHandsOverItsAddressesThenAsksForTheWindow()
    {
        QFETCH(QStringList, urls);
        InstanceRelay relay;
        QVERIFY(relay.listen());
        QStringList received;
        // URLs are recorded fully encoded, so the %20 in the sign-in row matches the row text
        // unchanged.
        connect(&relay, &InstanceRelay::urlReceived, this,
                [&](const QUrl &url) { received << url.toString(QUrl::FullyEncoded); });
        // Both handlers append to one list, so the comparison also checks order: every URL in the
        // order sent, then one activation. With no URLs the list is only "activate".
        connect(&relay, &InstanceRelay::activationRequested, this, [&] { received << "activate"; });
        QList<QUrl> sent;
        for (const QString &url : urls)
            sent << QUrl(url);
        QVERIFY(InstanceRelay::forward(relay.name(), sent));
        // QTRY_COMPARE runs the event loop until the relay has read the whole connection or the
        // timeout passes.
        QTRY_COMPARE(received, urls + QStringList{"activate"});
    }

    void secondListenerYieldsToTheFirst()
    {
        InstanceRelay first;
        QVERIFY(first.listen());
        QSignalSpy activations(&first, &InstanceRelay::activationRequested);
        InstanceRelay second;
        // The name is held by the first relay, so a second listen() on it fails rather than taking
        // the socket over.
        QVERIFY(!second.listen());
        // The first still has the name: a later launch reaches it.
        QVERIFY(InstanceRelay::forward(second.name(), {}));
        QTRY_COMPARE(activations.size(), 1);
        // The lock file lies beside the socket, named after it with ".lock", and must be readable
        // and writable by its owner only.
        QCOMPARE(modeOf(first.name() + ".lock"), mode_t(0600));
    }

    void socketOfACrashedInstanceIsTakenOver()
    {
        InstanceRelay relay;
        // The folder is made by hand because the stale socket is bound before any relay has
        // listened and created it.
        QVERIFY(QDir().mkpath(InstanceRelay::socketFolder()));
        leaveStaleSocket(relay.name());
        QVERIFY(QFileInfo::exists(relay.name()));
        // forward() must report failure against a socket file with no listener. That is how a
        // later launch tells a crashed instance from a running one.
        QVERIFY(!InstanceRelay::forward(relay.name(), {}));
        // listen() succeeds over the leftover file, yet a second relay on the same name still
        // fails afterwards. Taking over a stale socket does not leave the name open to a second
        // listener.
        QVERIFY(relay.listen());
        QVERIFY(!InstanceRelay(relay.name()).listen());
        QSignalSpy activations(&relay, &InstanceRelay::activationRequested);
        QVERIFY(InstanceRelay::forward(relay.name(), {}));
        QTRY_COMPARE(activations.size(), 1);
    }

    // forward() returns false when no relay listens on the given name.
    void nobodyListeningIsNoHandOver() { QVERIFY(!InstanceRelay::forward("nobody-here", {})); }

    void windowComesToTheFront_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("after");
        // A shown, minimised window must come back to the normal state. A window never shown must
        // become visible, also in the normal state.
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << true << int(Qt::WindowNoState);
        QTest::newRow("hidden") << int(Qt::WindowNoState) << false << int(Qt::WindowNoState);
    }
    void windowComesToTheFront()
    {
        QFETCH(int, before);
        QFETCH(bool, shown);
        QFETCH(int, after);
        MainWindow window;
        if (shown)
            window.show();
        // The state is set after any show(), so the minimised row starts genuinely minimised.
        window.setWindowStates(Qt::WindowStates(before));
        // As the host wires it: the running instance's relay raises its window.
        InstanceRelay relay;
        QVERIFY(relay.listen());
        // Slots run in connection order, so bringToFront has already run by the time the spy
        // counts the signal, and the checks below see its effect.
        connect(&relay, &InstanceRelay::activationRequested, &window, &MainWindow::bringToFront);
        QSignalSpy activations(&relay, &InstanceRelay::activationRequested);
        QVERIFY(InstanceRelay::forward(relay.name(), {}));
        QTRY_COMPARE(activations.size(), 1);
        QVERIFY(window.isVisible());
        QCOMPARE(int(window.windowStates()), after);
    }
};

// QTEST_MAIN is used rather than the GUI-less form because this test creates a MainWindow.
QTEST_MAIN(TestInstanceRelay)
#include "tst_instance_relay.moc"
