/*
 * Plays the device-connection screens inside one process, without a second device: radio reports
 * are emitted straight on the shared handler's browser and session, and TCP reports are posted as
 * notifications or caused by a raw peer. The fixture puts a movable clock in place, so ageing and
 * the invitation time-out are reached by advancing it, while sockets and closing sheets are waited
 * for in real time. The handler, the connection manager, the preferences and the themes are shared
 * singletons, so the order of set-up and tear-down matters, and tests that check colours choose
 * their theme first.
 */
#include "TransferTestSupport.h"

#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionDiscovery.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/screens/OVDeviceConnectionBarButtons.h"
#include "transfer/devices/screens/OVDeviceConnectionTableViewController.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "transfer/devices/screens/OVPopoverTitelViewController.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The device screens on a clock the test moves, with the radio session's reports played by the
// test and the TCP side's by a hand-driven peer.
class RadioScreens : public TestAppHomeFixture
{
protected:
    // Order counts here: the base fixture first, then the clock, the user, both transfer modes and
    // the ports, and the session last, so that the handler is set up with all of them already in
    // place.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        nowMs = QDateTime::currentMSecsSinceEpoch();
        // The lambda captures this fixture, so TearDown has to take the source away again before
        // the fixture is destroyed.
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("alpha"));
        preferences->setMultiPeerModeEnabled(true);
        preferences->setBool(true, QStringLiteral("tcpModeEnabled"));
        // Nobody listens on these ports.
        transferUseFreeDiscoveryPorts();
        // found() and state() emit on the browser and the session of this handler, so the set-up
        // has to come before any of them is called.
        handler()->setupPeerAndSession();
    }
    // The shared objects go first, while the test's clock and home still exist; then the clock
    // source, and the base fixture last.
    void TearDown() override
    {
        OVMultiPeerHandler::resetShared();
        OVDeviceConnectionManager::resetShared();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    static OVMultiPeerHandler *handler() { return OVMultiPeerHandler::shared(); }
    static OVThemeManager *themes() { return OVThemeManager::sharedThemeManager(); }
    // The clock stands still between calls, because the source returns nowMs unchanged. A new
    // value alone notifies nobody, so timeDidChange() follows the addition; the other way round it
    // would announce the old time.
    void advance(int milliseconds)
    {
        nowMs += milliseconds;
        OVClock::timeDidChange();
    }
    // Handling one event may post the next, so a single pass could stop half-way. This does not
    // let time pass: results that depend on a timer or a socket are awaited with
    // TestWait::until().
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Neither drains the events nor refreshes a list; tests that look at rows call updateTable()
    // afterwards.
    void found(const OVPeerSessionPeerID &peer) { Q_EMIT handler()->serviceBrowser()->foundPeer(peer); }
    // The tests use 0 for not connected, 1 for connecting and 2 for connected. Events are drained
    // before returning, so the screens can be checked right after the call.
    void state(const OVPeerSessionPeerID &peer, int value)
    {
        Q_EMIT handler()->session()->peerDidChangeState(peer, value);
        settle();
    }
    // Stands in for a received broadcast, with no socket involved. The address identifies the
    // device and the name is its label, so a second call with the same address adds no row.
    void heard(const QString &address, const QString &name)
    {
        OVNotificationCenter::defaultCenter()->postNotification(
            QStringLiteral("NewUDPMessageNotification"), nullptr,
            {{QStringLiteral("address"), address}, {QStringLiteral("deviceName"), name}});
        settle();
    }
    // Each row must carry an item widget with a QLabel named "title". The titles come back from
    // top to bottom, so comparing the result checks the sorting as well as the content.
    static QStringList rowTitles(OVDeviceConnectionTableViewController &list)
    {
        QStringList titles;
        for (int row = 0; row < list.tableView()->count(); ++row) {
            QWidget *cell = list.tableView()->itemWidget(list.tableView()->item(row));
            titles << cell->findChild<QLabel *>(QStringLiteral("title"))->text();
        }
        return titles;
    }
    // Tests fetch the cell anew for each check, so none of them depends on a row widget surviving
    // a refresh.
    static QWidget *cellAt(OVDeviceConnectionTableViewController &list, int row)
    {
        return list.tableView()->itemWidget(list.tableView()->item(row));
    }
    // With the variable set, the images outlive the run; without it they go into the temporary
    // directory, which is removed together with the fixture.
    QString shotPath(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            return QDir(folder).filePath(name);
        }
        return shots.filePath(name);
    }
    bool isDay() const { return themes()->currentTheme() == themes()->dayTheme(); }
    void useTheme(bool day)
    {
        // isDay() compares two theme pointers, so a current theme has to exist before it is asked.
        if (!themes()->currentTheme())
            themes()->switchToDefaultTheme();
        // nextTheme() is a step and not a setter, so it is called only when the wrong theme is
        // current. One step is enough as long as the manager alternates between two themes.
        if (isDay() != day)
            themes()->nextTheme();
        settle();
    }

    // The number comes back as the string key "2222" in the pending invitations and in the stored
    // peer. The capital B lets the sorting be checked: by character code Bravo would stand before
    // alpha, while the list has to give alpha, Bravo, charlie.
    const OVPeerSessionPeerID bravo{QStringLiteral("Bravo"), 2222};
    const OVPeerSessionPeerID charlie{QStringLiteral("charlie"), 3333};
    // Atomic, so that the clock source may be read on another thread while the test moves the
    // time.
    std::atomic<qint64> nowMs{0};
    TransferRecordingPresenter presenter;
    QTemporaryDir shots;
};

// Feeds the list from both sources and refreshes it by hand at each step. Radio peers stay until
// the radio is switched off, broadcast devices expire, and the two preferences take effect at the
// refresh, not when a report arrives.
TEST_F(RadioScreens, DeviceListMergesOrdersAndAgesBothSources)
{
    useTheme(true);
    OVDeviceConnectionTableViewController list;
    list.resize(450, 300);
    list.show();
    // Nothing found yet: the centred four-line text in the theme's ink.
    ASSERT_NE(list.messageLabel(), nullptr);
    EXPECT_EQ(list.messageLabel()->text(), QStringLiteral("No device found yet. Looking for devices..."));
    EXPECT_EQ(list.messageLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(list.tableView()->count(), 0);

    // The peers arrive in an order that is not alphabetical, so a list that merely kept the order
    // of arrival would fail the comparison below.
    found(charlie);
    found(bravo);
    heard(QStringLiteral("127.0.0.9"), QStringLiteral("alpha"));
    // A later broadcast under another name keeps the first.
    heard(QStringLiteral("127.0.0.9"), QStringLiteral("zulu"));
    // heard() has already drained the events, so a count of 0 shows that reports alone do not
    // rebuild the rows.
    EXPECT_EQ(list.tableView()->count(), 0) << "the next tick shows the change";
    list.updateTable();
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("alpha"), QStringLiteral("Bravo"), QStringLiteral("charlie")}));
    EXPECT_EQ(list.messageLabel(), nullptr);

    // A device not heard for more than 5 s goes at the next tick; the radio peers stay.
    advance(5001);
    // The clock stood still since the broadcasts, so alpha is now exactly 5001 ms old, the first
    // whole millisecond past the limit.
    list.updateTable();
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("Bravo"), QStringLiteral("charlie")}));

    // TCP mode off: broadcasts are still collected but not listed; radio off: no radio rows.
    OVPreferences::sharedInstance()->setBool(false, QStringLiteral("tcpModeEnabled"));
    heard(QStringLiteral("127.0.0.10"), QStringLiteral("delta"));
    list.updateTable();
    // The one entry is delta. A size of 2 would mean that the expiry had merely hidden alpha's row
    // and kept the device.
    EXPECT_EQ(list.udpDevices().size(), 1);
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("Bravo"), QStringLiteral("charlie")}));
    OVPreferences::sharedInstance()->setMultiPeerModeEnabled(false);
    list.updateTable();
    EXPECT_EQ(list.tableView()->count(), 0);
}

// Follows connectingPeerDisplayName(), which works as the list's lock: a tap sets it, further
// choices are ignored while it is set, and the tapped peer's time-out or state 2 clears it. Bravo
// runs into the time-out, then charlie connects.
TEST_F(RadioScreens, DeviceListDimsWhileConnectingUntilTheTappedPeerReports)
{
    useTheme(true);
    OVDeviceConnectionTableViewController list;
    list.resize(450, 300);
    list.show();
    found(bravo);
    found(charlie);
    list.updateTable();

    // A tap on Bravo: its row spins, the other dims and nothing else can be tapped.
    Q_EMIT list.tableView()->itemClicked(list.tableView()->item(0));
    ASSERT_EQ(list.connectingPeerDisplayName(), std::optional<QString>(QStringLiteral("Bravo")));
    // The tap has also sent the invitation; its pending time-out is kept under the peer's key, and
    // it is the one that advance() triggers further down.
    EXPECT_EQ(handler()->inviteTimeoutKeys(), QStringList{QStringLiteral("2222")});
    EXPECT_NE(cellAt(list, 0)->findChild<OVActivityIndicator *>(QStringLiteral("accessory")), nullptr);
    EXPECT_EQ(cellAt(list, 1)->findChild<OVActivityIndicator *>(QStringLiteral("accessory")), nullptr);
    EXPECT_EQ(cellAt(list, 1)->findChild<QLabel *>(QStringLiteral("title"))->palette().color(QPalette::WindowText), QColor(Qt::gray));
    // The icon's opacity is read from the ovAlpha property on its label, whereas the dimming of
    // the title shows in its palette.
    EXPECT_DOUBLE_EQ(cellAt(list, 1)->findChild<QLabel *>(QStringLiteral("icon"))->property("ovAlpha").toDouble(), 0.4);
    EXPECT_EQ(cellAt(list, 0)->findChild<QLabel *>(QStringLiteral("title"))->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A second choice during a pending one must have no effect at all: the name stays Bravo and no
    // second invitation is started, so there is still one key.
    list.selectRow(1);
    EXPECT_EQ(list.connectingPeerDisplayName(), std::optional<QString>(QStringLiteral("Bravo")));
    EXPECT_EQ(handler()->inviteTimeoutKeys().size(), 1);

    // Another peer's report is no end; the invitation's time-out is.
    state(charlie, 0);
    EXPECT_TRUE(list.connectingPeerDisplayName().has_value());
    // 10100 ms is the whole time an invitation has, so this single step brings both the alert and
    // the release of the list.
    advance(10100);
    settle();
    EXPECT_FALSE(list.connectingPeerDisplayName().has_value());
    EXPECT_EQ(presenter.alerts, QStringList{QStringLiteral("Connection failed / No response from selected device.")});
    EXPECT_EQ(cellAt(list, 1)->findChild<QLabel *>(QStringLiteral("title"))->palette().color(QPalette::WindowText), QColor(Qt::black));

    // Connecting is no end either; connected is.
    list.selectRow(1);
    // The same row was ignored while Bravo was pending; it is accepted now because the time-out
    // released the list.
    ASSERT_EQ(list.connectingPeerDisplayName(), std::optional<QString>(QStringLiteral("charlie")));
    state(charlie, 1);
    EXPECT_TRUE(list.connectingPeerDisplayName().has_value());
    state(charlie, 2);
    EXPECT_FALSE(list.connectingPeerDisplayName().has_value());
}

// Here neither a radio report nor a moved clock ends the attempt: the failed connection itself has
// to release the list. The result comes from the operating system, so it is awaited in real time.
TEST_F(RadioScreens, FailedTcpConnectEndsTheConnectingState)
{
    OVDeviceConnectionTableViewController list;
    list.resize(450, 300);
    list.show();
    // Nothing listens at this address's TCP port.
    OVPreferences::sharedInstance()->setString(QString::number(transferFreeTcpPort()), OVDeviceTransferSettings::tcpPortKey());
    // The address lies in the loopback range, so the attempt does not leave this machine.
    heard(QStringLiteral("127.0.0.9"), QStringLiteral("eve"));
    list.updateTable();
    list.selectRow(0);
    ASSERT_TRUE(list.connectingPeerDisplayName().has_value());
    EXPECT_TRUE(TestWait::until([&] {
        QCoreApplication::processEvents();
        return !list.connectingPeerDisplayName().has_value();
    })) << "the list would stay locked";
    // The row is still there however long the wait took, because the test's clock has not moved
    // and eve has not aged.
    list.selectRow(0);
    EXPECT_TRUE(list.connectingPeerDisplayName().has_value()) << "a new attempt can start";
}

// Takes the screen from searching to connected by the TCP route. The same notification is posted
// before and after the protocol handler accepts the connection, and only the second one may count.
TEST_F(RadioScreens, ConnectionScreenReportsAndClosesAfterASecond)
{
    useTheme(false);
    QWidget window;
    window.resize(900, 700);
    window.show();
    int established = 0;
    auto *screen = new OVDeviceConnectionViewController;
    // True adds 1 and false adds 100, so the final value of 1 proves a single call with true: two
    // such calls would give 2, and one with false at least 100.
    screen->setConnectionEstablish([&](bool value) { established += value ? 1 : 100; });
    // The sheet may be deleted when it closes, so the pointer has to be one that turns null; a
    // sheet that is gone and one that is merely hidden both count as closed below.
    QPointer<QDialog> sheet = screen->showFrom(&window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Connection"));
    EXPECT_EQ(screen->commentLabel()->text(), QStringLiteral("Select device:"));
    EXPECT_EQ(screen->wifiSettingsButton()->text(), QStringLiteral("Open Settings"));
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    ASSERT_NE(screen->udpTableViewController(), nullptr);

    // A TCP report while the protocol handler has not accepted the connection changes nothing.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"), nullptr,
                                                            {{QStringLiteral("DeviceName"), QStringLiteral("iPad 9")}});
    settle();
    EXPECT_EQ(established, 0);
    OVDeviceConnectionManager::shared()->protocolMessageHandler()->setConnectionAccepted(true);
    // Started before the post, so the measured time is never shorter than the time the report has
    // been on the screen.
    QElapsedTimer sinceConnected;
    sinceConnected.start();
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"), nullptr,
                                                            {{QStringLiteral("DeviceName"), QStringLiteral("iPad 9")}});
    // The report stays for a second: look at it before then (a loaded machine may have let the
    // second pass already, and the sheet gone with it).
    settle();
    // Stopping at 800 ms leaves 200 ms of the second for the checks inside. On a slow machine the
    // block is skipped, and the test still covers the callback and the closing.
    if (sinceConnected.elapsed() < 800 && sheet) {
        EXPECT_EQ(screen->reportLabel()->text(), QStringLiteral("Connected to iPad 9"));
        EXPECT_FALSE(screen->commentLabel()->isVisible());
        EXPECT_FALSE(screen->wifiSettingsButton()->isVisible());
        EXPECT_FALSE(screen->activityIndicator()->isVisible());
        // The list is dropped and not just hidden, so code that uses this pointer has to expect
        // null once the screen is connected.
        EXPECT_EQ(screen->udpTableViewController(), nullptr);
        const QImage shot = sheet->grab().toImage();
        shot.save(shotPath(QStringLiteral("device-connection-connected-night.png")));
        // Asked again, because grabbing and saving the image may itself have used up the time.
        if (sinceConnected.elapsed() < 800) {
            EXPECT_TRUE(sheet->isVisible());
        }
    }
    settle();
    EXPECT_EQ(established, 1);
    // Three seconds is just the upper limit for the one-second delay; the wait ends as soon as the
    // sheet is gone.
    ASSERT_TRUE(TestWait::until([&] { return !sheet || !sheet->isVisible(); }, 3000));
}

// Two screens open in turn over the same window and share one counter. The first is closed by hand
// and must leave it at 0, so the 1 at the end belongs to the second alone.
TEST_F(RadioScreens, ConnectionScreenTurnsConnectedOnARadioReportAndClosingCallsNothing)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    int established = 0;
    auto *screen = new OVDeviceConnectionViewController;
    screen->setConnectionEstablish([&](bool) { ++established; });
    QPointer<QDialog> sheet = screen->showFrom(&window);
    // Started explicitly, so that isBrowsing() being false after the click is due to the closing
    // and not to a search that never ran.
    handler()->startBrowsingForPeers();
    // The close button: browsing stops, the sheet goes, nobody is told of a connection.
    QToolButton *close = screen->navigationController()->findChild<QToolButton *>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->text().isEmpty());
    close->click();
    settle();
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_FALSE(handler()->serviceBrowser()->isBrowsing());
    EXPECT_EQ(established, 0);

    // A state report of any peer while one is connected turns a new screen to "Connected".
    auto *second = new OVDeviceConnectionViewController;
    second->setConnectionEstablish([&](bool) { ++established; });
    QPointer<QDialog> secondSheet = second->showFrom(&window);
    state(bravo, 2);
    // The radio report gives the bare word, while the TCP report adds the device name from its
    // notification.
    EXPECT_EQ(second->reportLabel()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(established, 1);
    ASSERT_TRUE(TestWait::until([&] { return !secondSheet || !secondSheet->isVisible(); }, 3000));
}

// Opens the popover with a radio peer connected and then with none. In the first case a tap ends
// the session, forgets the stored peer and shows a snackbar; in the second it just clears the
// preference and closes.
TEST_F(RadioScreens, PopoverNamesThePeerAndDisconnectsTheRadioSessionFirst)
{
    useTheme(true);
    OVPreferences::sharedInstance()->setLastConnectedPeerID(QStringLiteral("2222"));
    // The connected peer has the key 7777 while 2222 is the stored one, so the name on the button
    // must come from the connection, and the disconnect clears the preference whichever peer it
    // names.
    state(OVPeerSessionPeerID(QStringLiteral("iPad 7"), 7777), 2);
    // Connecting can show a snackbar of its own; clearing the list lets the comparison below see
    // the disconnect alone.
    presenter.snackbars.clear();
    auto *popover = new OVPopoverTitelViewController;
    QPointer<OVPopoverTitelViewController> guard = popover;
    popover->show();
    EXPECT_EQ(popover->disconnectButton()->text(), QStringLiteral("Disconnect from: iPad 7"));
    popover->grab().save(shotPath(QStringLiteral("connected-peer-popover-day.png")));
    popover->disconnectButton()->click();
    settle();
    EXPECT_TRUE(handler()->connectedPeersDict().isEmpty());
    EXPECT_TRUE(OVPreferences::sharedInstance()->lastConnectedPeerID().isEmpty());
    EXPECT_EQ(presenter.snackbars, QStringList{QStringLiteral("Disconnected")});
    EXPECT_TRUE(!guard || !guard->isVisible());
    // Deleting through a null pointer does nothing, so this covers a popover that has deleted
    // itself as well as one that has just closed.
    delete guard;

    // Nothing connected: "No name found", and a tap only forgets the peer.
    presenter.snackbars.clear();
    OVPreferences::sharedInstance()->setLastConnectedPeerID(QStringLiteral("2222"));
    OVPopoverTitelViewController idle;
    idle.show();
    EXPECT_EQ(idle.disconnectButton()->text(), QStringLiteral("Disconnect from: No name found"));
    // It follows a theme switch while it is open.
    useTheme(false);
    const QImage night = idle.grab().toImage();
    night.save(shotPath(QStringLiteral("connected-peer-popover-night.png")));
    // The point lies just inside the corner, where the plain background is expected. QColor::rgb()
    // gives an opaque value on both sides, so the alpha plays no part.
    EXPECT_EQ(night.pixelColor(2, 2).rgb(), themes()->currentTheme()->colorForName(QStringLiteral("backgroundColor")).rgb());
    idle.disconnectButton()->click();
    settle();
    EXPECT_TRUE(presenter.snackbars.isEmpty());
    EXPECT_TRUE(OVPreferences::sharedInstance()->lastConnectedPeerID().isEmpty());
    EXPECT_FALSE(idle.isVisible());
}

// Runs the manager's real server against a raw peer on this machine. The peer's first message
// supplies the name on the button, and on a disconnect the peer must read status 10 before it sees
// the socket close.
TEST_F(RadioScreens, PopoverClosesTheTcpConnectionWithTheCloseMessageFirst)
{
    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    manager->startSendingBroadcastMessagesAndCreateTCPServer();
    // Waits for the work queued by the start, so that the server's port can be asked for and the
    // peer has something to connect to.
    manager->waitForQueue();
    TransferRawPeer peer;
    ASSERT_TRUE(peer.connectTo(manager->serverPort()));
    peer.sendMessage(0, {{"DeviceName", "eve (1)"}});
    // A reply without a status reads as -1, which cannot be mistaken for a real number such as the
    // 0 sent above.
    ASSERT_EQ(peer.waitForStatus(3).value("Status", -1), 3);
    // The peer having its answer does not yet prove that this side counts as connected, so that
    // state is awaited separately.
    ASSERT_TRUE(TestWait::until([manager] { return manager->isTCPConnected(); }));
    OVPopoverTitelViewController popover;
    popover.show();
    EXPECT_EQ(popover.disconnectButton()->text(), QStringLiteral("Disconnect from: eve (1)"));
    popover.disconnectButton()->click();
    EXPECT_EQ(peer.waitForStatus(10).value("Status", -1), 10);
    EXPECT_TRUE(peer.waitForDisconnect());
    settle();
    // Checked with contains() because the list was not cleared, and connecting may have left an
    // entry of its own.
    EXPECT_TRUE(presenter.snackbars.contains(QStringLiteral("Disconnected")));
}

// Keeps one sheet open with a row connecting while the theme changes, so at least one of the two
// sets of colours has to come from an update of existing widgets and not from their creation.
TEST_F(RadioScreens, ScreensInBothThemes)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto *screen = new OVDeviceConnectionViewController;
    QPointer<QDialog> sheet = screen->showFrom(&window);
    ASSERT_TRUE(sheet);
    // Found while the list is open (opening it starts a fresh search).
    found(bravo);
    found(charlie);
    found(OVPeerSessionPeerID(QStringLiteral("<b>iPad</b> of the first officer with a long name"), 4444));
    screen->udpTableViewController()->updateTable();
    ASSERT_EQ(screen->udpTableViewController()->tableView()->count(), 3);
    // "<" sorts before the letters, so the markup name is row 0, Bravo row 1 and charlie row 2.
    // Bravo becomes the connecting row, which keeps the full ink while the others are dimmed; that
    // is why its title is checked below.
    screen->udpTableViewController()->selectRow(1);
    for (const bool day : {true, false}) {
        useTheme(day);
        settle();
        const QString mode = day ? QStringLiteral("day") : QStringLiteral("night");
        const QImage image = sheet->grab().toImage();
        ASSERT_TRUE(image.save(shotPath(QStringLiteral("device-connection-%1.png").arg(mode))));
        // The list's ink follows the theme; the comment label is painted in the theme's text colour.
        OVDeviceConnectionTableViewController *list = screen->udpTableViewController();
        const QColor ink = day ? QColor(Qt::black) : QColor(Qt::white);
        EXPECT_EQ(list->tableView()->itemWidget(list->tableView()->item(1))->findChild<QLabel *>(QStringLiteral("title"))
                      ->palette().color(QPalette::WindowText),
                  ink)
            << mode.toStdString();
        const QColor background = themes()->currentTheme()->colorForName(QStringLiteral("newsTickerBackgroundColor"));
        // Three pixels in from the lower right corner of the screen, converted to the sheet's
        // coordinates because the image shows the whole sheet.
        const QPoint corner = screen->mapTo(sheet, QPoint(screen->width() - 3, screen->height() - 3));
        EXPECT_EQ(image.pixelColor(corner).rgb(), background.rgb()) << mode.toStdString();
        // Markup in a peer's name is shown as the text it is.
        const QLabel *markup = list->tableView()->itemWidget(list->tableView()->item(0))->findChild<QLabel *>(QStringLiteral("title"));
        // The format is checked besides the text, since text() returns the tags either way. With
        // QLabel's default, AutoText, the name could be taken for rich text and drawn in bold
        // without its tags.
        EXPECT_EQ(markup->textFormat(), Qt::PlainText);
        EXPECT_TRUE(markup->text().startsWith(QStringLiteral("<b>iPad</b>")));
    }
    sheet->close();
}

// Follows the two buttons through a radio connection and back: connect shows while no peer is
// connected, disconnect while one is, and each opens its own window.
TEST_F(RadioScreens, BarButtonsOpenTheConnectionSheetOrThePopover)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    OVDeviceConnectionBarButtons buttons(&window);
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also depend
    // on its parents being shown.
    EXPECT_FALSE(buttons.connectButton()->isHidden());
    EXPECT_TRUE(buttons.disconnectButton()->isHidden());
    buttons.connectButton()->click();
    settle();
    // The search runs down the object tree of the top-level window, so the screen is found only if
    // the sheet was opened as a descendant of that window.
    auto *screen = window.window()->findChild<OVDeviceConnectionViewController *>();
    ASSERT_NE(screen, nullptr) << "the connection sheet opens over the screen";

    state(bravo, 2);
    EXPECT_TRUE(buttons.connectButton()->isHidden());
    EXPECT_FALSE(buttons.disconnectButton()->isHidden());
    QWidget *popover = buttons.showConnectedPeerPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->findChild<QPushButton *>(QStringLiteral("disconnectButton"))->text(), QStringLiteral("Disconnect from: Bravo"));
    popover->close();
    state(bravo, 0);
    EXPECT_FALSE(buttons.connectButton()->isHidden());
}

}
