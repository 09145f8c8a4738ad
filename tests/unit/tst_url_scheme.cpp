// The sign-in return address reaches the app through the desktop: a run from the build tree
// registers itself for the scheme in the user's folder, an installed copy's desktop entry needs
// no such file.
#include "url_scheme.h"

#include <QTest>

class TestUrlScheme : public QObject
{
    Q_OBJECT
private:
    // The folder lives as long as the test object, so the XDG paths set in initTestCase stay valid
    // for every slot.
    QTemporaryDir m_dir;

    // This is where a per-user entry for the scheme must appear, under the XDG_DATA_HOME set in
    // initTestCase.
    QString userEntry(const QString &scheme) const
    {
        return m_dir.filePath("home/applications/com.vellora.desktop-" + scheme + ".desktop");
    }

private slots:
    void initTestCase()
    {
        // All three XDG locations point into the temporary folder, so only the entry written below
        // counts as installed and the user's own folders are left alone.
        qputenv("XDG_DATA_HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_DIRS", m_dir.filePath("system").toUtf8());
        QVERIFY(QDir().mkpath(m_dir.filePath("system/applications")));
        QFile installed(m_dir.filePath("system/applications/com.vellora.desktop.desktop"));
        QVERIFY(installed.open(QIODevice::WriteOnly));
        // The MimeType line lists two schemes separated by a semicolon, the second one last and
        // with a trailing separator missing.
        installed.write("[Desktop Entry]\nType=Application\nName=Vellora\nExec=vellora_desktop %u\n"
                        "MimeType=x-scheme-handler/vellora;x-scheme-handler/vellora-dev\n");
    }

    void registersOnlyWhatNoInstalledEntryOpens_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("written");
        QTest::newRow("installed") << "vellora" << false;
        QTest::newRow("installed, last in the list") << "vellora-dev" << false;
        // A prefix of an installed scheme is not one of them, so a scheme is matched as a whole
        // entry.
        QTest::newRow("a prefix of an installed one") << "vell" << true;
        QTest::newRow("not installed") << "vellora-staging" << true;
    }
    void registersOnlyWhatNoInstalledEntryOpens()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, written);
        // The executable path holds a blank, and the check below expects it quoted in Exec.
        QVERIFY(registerUrlScheme(scheme, "/opt/build tree/vellora_desktop"));
        QCOMPARE(QFile::exists(userEntry(scheme)), written);
        if (written) {
            QFile entry(userEntry(scheme));
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY(entry.readAll().contains("Exec=\"/opt/build tree/vellora_desktop\" %u"));
        }
    }

    void refusesAnInvalidScheme() { QVERIFY(!registerUrlScheme("no spaces", "/bin/true")); }
};

QTEST_GUILESS_MAIN(TestUrlScheme)
#include "tst_url_scheme.moc"
