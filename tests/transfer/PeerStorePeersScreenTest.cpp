// The store peers screen driven offscreen: rows per address, a line per transport, the reload
// button, an empty list without a store, and both themes on screen.
#include "TransferTestSupport.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreCollectionManager.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// SetUp only prepares a store configuration for a loopback port; no store runs until a test calls
// startStore(). That is how the first test gets a screen without one, while the others feed a
// hand-built graph straight into presenceDidChange() instead of waiting for real devices.
class PeerStorePeersScreenTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Binding to port 0 lets the system pick a free UDP port, which is then read back. The
        // socket is a local, so it gives the port up when SetUp returns, before a test body starts
        // the store.
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        const quint16 port = socket.localPort();
        const QString folder = appHome().path(QStringLiteral("screenStore"));
        transferUseLocalPeerStore(folder, port, 100);
    }
    void TearDown() override
    {
        // The shared manager goes first, while the configuration provider and the app home with
        // the store's folder are still in place.
        OVPeerStoreManager::resetShared();
        OVPeerStoreManager::setConfigurationProvider({});
        TestAppHomeFixture::TearDown();
    }
    void startStore()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("crew1"));
        // setString() takes the value first and the key second. User, app ID, shared key and the
        // enabled switch are all set before start() is called.
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        preferences->setPeerStoreEnabled(true);
        OVPeerStoreManager::shared()->start();
        // The instance comes up some time after start() returns, so stopSync() has to wait until
        // there is one.
        ASSERT_TRUE(TestWait::until([] { return OVPeerStoreManager::shared()->hasStoreInstance(); }));
        // The instance's own presence stays still while the graphs below are fed in.
        OVPeerStoreManager::shared()->stopSync();
    }
    // Lets the store's first presence delivery to a new screen pass before a graph is fed in.
    static void settle() { TestWait::until([] { return false; }, 200); }
    static void useTheme(bool day)
    {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        if (!themes->currentTheme())
            themes->switchToDefaultTheme();
        // Steps to the next theme only when the wanted one is not current. With the day theme
        // current and day false, true != false holds and the theme changes; with another theme
        // current and day false, false != false leaves it alone.
        if ((themes->currentTheme() == themes->dayTheme()) != day)
            themes->nextTheme();
    }
    static OVPeerStorePresenceGraph graph()
    {
        OVPeerStorePresenceGraph g;
        // The local peer's connections name their two ends in either order: the first has "cpt"
        // second, the Bluetooth one has it first. This makes the screen match a remote peer at
        // both ends.
        g.localPeer = {QStringLiteral("local"), QStringLiteral("This iPad"), QString(),
                       {{QStringLiteral("TLS over TCP (local network)"), QStringLiteral("local"), QStringLiteral("cpt")},
                        {QStringLiteral("Bluetooth LE"), QStringLiteral("cpt"), QStringLiteral("local")},
                        {QStringLiteral("TLS over TCP (local network)"), QStringLiteral("local"), QStringLiteral("fo")}}};
        g.remotePeers = {{QStringLiteral("cpt"), QStringLiteral("Captain iPad"), QStringLiteral("10.0.0.2"), {}},
                         {QStringLiteral("ghost"), QStringLiteral("Second entry"), QStringLiteral("10.0.0.2"), {}},
                         {QStringLiteral("fo"), QStringLiteral("First Officer iPad"), QStringLiteral("10.0.0.3"), {}},
                         {QStringLiteral("purser"), QStringLiteral("Purser iPad"), QStringLiteral("10.0.0.4"), {}}};
        return g;
    }
    static QStringList rowTexts(OVPeerStorePeersTableViewController &screen, const char *label)
    {
        QStringList texts;
        for (int i = 0; i < screen.tableView()->count(); ++i) {
            // Reads the text from the widget set on the row, not from the list item. A row must
            // carry a cell widget with a label of the given object name, because the result of
            // neither lookup is checked for null.
            QWidget *cell = screen.tableView()->itemWidget(screen.tableView()->item(i));
            texts << cell->findChild<QLabel *>(QLatin1String(label))->text();
        }
        return texts;
    }
    QString shotPath(const QString &name)
    {
        // The environment variable lets a run keep its pictures in a chosen folder; unset or
        // empty, they go below the test's own app home. mkpath() creates missing parents and also
        // succeeds when the folder already exists.
        QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = appHome().path(QStringLiteral("shots"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name);
    }
};

TEST_F(PeerStorePeersScreenTest, WithoutAStoreTheListStaysEmpty)
{
    // startStore() is not called here, so the screen is built with a title but has nothing to
    // observe.
    OVPeerStorePeersTableViewController screen;
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Connected Devices"));
    EXPECT_FALSE(screen.isObservingPeers());
    // Lets queued work run first, so a row added late would show up in the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.tableView()->count(), 0);
}

TEST_F(PeerStorePeersScreenTest, OneRowPerAddressWithALinePerTransport)
{
    startStore();
    OVPeerStorePeersTableViewController screen;
    EXPECT_TRUE(screen.isObservingPeers());
    settle();
    screen.presenceDidChange(graph());
    QCoreApplication::processEvents();
    EXPECT_EQ(rowTexts(screen, "textLabel"), QStringList({"Captain iPad", "First Officer iPad", "Purser iPad"}));
    // The Captain's row gets two lines, one for each direction of the connection, and the First
    // Officer's gets one. The purser has no connection and keeps the bare heading, with its
    // trailing space.
    EXPECT_EQ(rowTexts(screen, "detailTextLabel"),
              QStringList({"Connected via: \n    - TLS over TCP (local network)\n    - Bluetooth LE",
                           "Connected via: \n    - TLS over TCP (local network)", "Connected via: "}));
    // Before the local peer is known: the heading alone.
    EXPECT_EQ(OVPeerStorePeersTableViewController::connectionText(graph().remotePeers.first(), std::nullopt),
              QStringLiteral("Connected via: "));
}

TEST_F(PeerStorePeersScreenTest, ReloadRestartsTheLiveQueriesAndLeavesTheRows)
{
    startStore();
    OVPeerStoreCollectionManager *briefings = OVPeerStoreManager::shared()->peerStoreBriefingManager();
    ASSERT_TRUE(TestWait::until([&] { return bool(briefings->peerStoreLiveQuery()); }));
    // The old query is held on to, so that after the reload it can be compared with its successor
    // and asked whether it was cancelled.
    const auto before = briefings->peerStoreLiveQuery();
    const int setups = briefings->setupCount();
    OVPeerStorePeersTableViewController screen;
    settle();
    screen.presenceDidChange(graph());
    QCoreApplication::processEvents();
    screen.show();
    screen.reloadToolButton()->click();
    // The setup is counted within the click itself, so this needs no wait; the new query arrives
    // later and is waited for below.
    EXPECT_EQ(briefings->setupCount(), setups + 1);
    // Both conditions are needed: a query that is null for a moment also differs from the old one
    // and would end the wait too early.
    ASSERT_TRUE(TestWait::until([&] { return briefings->peerStoreLiveQuery() && briefings->peerStoreLiveQuery() != before; }));
    EXPECT_TRUE(before->isCancelled());
    // The three rows come from the graph fed in above, so their number shows that the reload
    // restarted the queries without clearing the list.
    EXPECT_EQ(screen.tableView()->count(), 3);
}

TEST_F(PeerStorePeersScreenTest, BothThemesPaintTheRows)
{
    startStore();
    for (const bool day : {true, false}) {
        // The theme is set before the screen is constructed, so each round builds its rows under
        // the theme it checks.
        useTheme(day);
        OVPeerStorePeersTableViewController screen;
        screen.resize(450, 350);
        settle();
        screen.presenceDidChange(graph());
        screen.show();
        QCoreApplication::processEvents();
        const QImage image = screen.grab().toImage();
        // The theme's name goes into the file name, so the second round does not overwrite the
        // first round's picture.
        ASSERT_TRUE(image.save(shotPath(QStringLiteral("peer-store-peers-%1.png").arg(day ? "day" : "night"))));
        const QColor ink = rowTexts(screen, "textLabel").isEmpty() ? QColor() : (day ? QColor(Qt::black) : QColor(Qt::white));
        // The first row's title is painted in the theme's ink.
        ASSERT_EQ(screen.tableView()->count(), 3);
        QWidget *cell = screen.tableView()->itemWidget(screen.tableView()->item(0));
        QLabel *title = cell->findChild<QLabel *>(QStringLiteral("textLabel"));
        const QImage titleImage = title->grab().toImage();
        bool found = false;
        // Both loops test found as well, so the scan ends at the first matching pixel.
        for (int y = 0; y < titleImage.height() && !found; ++y)
            for (int x = 0; x < titleImage.width() && !found; ++x) {
                // Drawn text has blended edges, so a pixel counts when every channel is less than
                // 40 away from the ink. For black ink 39, 39, 39 matches and 40, 40, 40 does not;
                // for white ink the lowest matching channel value is 216.
                const QColor pixel = titleImage.pixelColor(x, y);
                found = qAbs(pixel.red() - ink.red()) < 40 && qAbs(pixel.green() - ink.green()) < 40
                        && qAbs(pixel.blue() - ink.blue()) < 40;
            }
        EXPECT_TRUE(found) << (day ? "day" : "night");
    }
}

}
