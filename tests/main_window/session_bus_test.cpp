// When the search for a session bus is known to fail before it starts: only where D-Bus's
// client library would otherwise fork the program to run a dbus-launch that is not there.

#include "session_bus.h"

#include <QTest>

#include <set>
#include <string>

// Checks sessionBusSearchCanOnlyFail alone, with a made-up set of existing files, so no real bus,
// folder or program is touched.
class SessionBusTest : public QObject {
    Q_OBJECT

private slots:
    void searchCanOnlyFail_data();
    void searchCanOnlyFail();
};

void SessionBusTest::searchCanOnlyFail_data()
{
    // "-" becomes a null pointer, while "" is passed as a real empty string.
    QTest::addColumn<QString>("address"); // "-" for none
    QTest::addColumn<QString>("runtimeFolder");
    QTest::addColumn<bool>("busInRuntimeFolder");
    QTest::addColumn<bool>("dbusLaunchInstalled");
    QTest::addColumn<bool>("onlyFails");

    // The search is known to fail only when no address, no bus in the runtime folder and no
    // dbus-launch are available.
    QTest::newRow("nothing to find a bus with") << "-"
                                                << "-" << false << false << true;
    // A present but empty address and runtime folder must count the same as absent ones.
    QTest::newRow("an empty address is none") << ""
                                              << "" << false << false << true;
    QTest::newRow("runtime folder without a bus") << "-"
                                                  << "/run/user/1000" << false << false << true;
    QTest::newRow("address given") << "unix:path=/run/user/1000/bus"
                                   << "-" << false << false << false;
    QTest::newRow("bus in the runtime folder") << "-"
                                               << "/run/user/1000" << true << false << false;
    QTest::newRow("dbus-launch may find or start one") << "-"
                                                       << "-" << false << true << false;
}

void SessionBusTest::searchCanOnlyFail()
{
    QFETCH(QString, address);
    QFETCH(QString, runtimeFolder);
    QFETCH(bool, busInRuntimeFolder);
    QFETCH(bool, dbusLaunchInstalled);
    QFETCH(bool, onlyFails);

    // The lambda sees only exact paths put here, for example "/run/user/1000/bus" built from the
    // runtime folder.
    std::set<std::string> present;
    if (busInRuntimeFolder)
        present.insert(runtimeFolder.toStdString() + "/bus");
    if (dbusLaunchInstalled)
        present.insert("/usr/bin/dbus-launch");
    const auto exists = [&present](const std::string& path) { return present.count(path) > 0; };
    // Kept in named strings so the c_str() pointers stay valid throughout the call.
    const std::string addressText = address.toStdString();
    const std::string folderText = runtimeFolder.toStdString();
    QCOMPARE(sessionBusSearchCanOnlyFail(address == "-" ? nullptr : addressText.c_str(),
                                         runtimeFolder == "-" ? nullptr : folderText.c_str(),
                                         exists),
             onlyFails);
}

// No QApplication and no windows are needed, so the test runs without any display.
QTEST_GUILESS_MAIN(SessionBusTest)
#include "session_bus_test.moc"
