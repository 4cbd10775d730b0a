// The transfer target picker and the briefing list's store action, driven offscreen: rows per
// address, no reload for the same peers, a tap that starts one transfer, the sheet that closes
// when the last peer leaves, and both themes on screen.
#include "TransferTestSupport.h"

#include "model/Briefing.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingTransferHandler.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Runs the picker against a local store, a clock that moves by hand and presence graphs fed in
// directly. startStore() is separate from SetUp, so that tests can also look at the state without
// a store.
class PeerStoreTransferPicker : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        m_nowMs = QDateTime::currentMSecsSinceEpoch();
        // From here on the app's clock reads m_nowMs and stands still between calls to advance().
        // The function captures the fixture, so TearDown has to take it out again.
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs.load(), Qt::UTC); });
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        const quint16 port = socket.localPort();
        const QString folder = appHome().path(QStringLiteral("pickerStore"));
        transferUseLocalPeerStore(folder, port);
        // Fills the store's seams before any test starts the store. They outlive the fixture, so
        // TearDown clears the hooks and the collection makers again.
        OVAppRoot::fillSeams(OVAppRoot::SeamsOf::store);
    }
    void TearDown() override
    {
        // The manager goes before the hooks, makers and configuration provider are emptied, so it
        // is not left running without them.
        OVPeerStoreManager::resetShared();
        OVPeerStoreManager::setHooks(nullptr);
        OVPeerStoreCollectionMakers::shared() = {};
        OVPeerStoreManager::setConfigurationProvider({});
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    void startStore()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("pilot.one"));
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        preferences->setPeerStoreEnabled(true);
        OVPeerStoreManager::shared()->start();
        // Waits for the transfer manager and not just for a store instance, because the picker
        // tests need that manager to be current.
        ASSERT_TRUE(TestWait::until([] { return OVPeerStoreBriefingTransferManager::current() != nullptr; }));
        // The instance's own presence stays still while the graphs below are fed in.
        OVPeerStoreManager::shared()->stopSync();
    }
    void advance(qint64 ms)
    {
        // Three steps belong together: move the time, tell the clock's users that it moved, then
        // run the events this has queued. Without the second step, nothing would be told that a
        // delay has passed.
        m_nowMs += ms;
        OVClock::timeDidChange();
        QCoreApplication::processEvents();
    }
    static OVPeerStorePresenceGraph graph(int remotes = 3)
    {
        // The local peer has no connections here; the picker's rows are checked by title alone.
        OVPeerStorePresenceGraph g;
        g.localPeer = {QStringLiteral("local"), QStringLiteral("This iPad"), QString(), {}};
        const QList<OVPeerStorePeer> all = {{QStringLiteral("cpt"), QStringLiteral("Captain iPad"), QStringLiteral("10.0.0.2"), {}},
                                            {QStringLiteral("ghost"), QStringLiteral("Second entry"), QStringLiteral("10.0.0.2"), {}},
                                            {QStringLiteral("fo"), QStringLiteral("First Officer iPad"), QStringLiteral("10.0.0.3"), {}}};
        // Takes the first entries of the list: 0 gives nobody, 1 the Captain alone, and the
        // default 3 gives two rows, because the first two entries share an address.
        g.remotePeers = all.mid(0, remotes);
        return g;
    }
    static QStringList rowTitles(OVPeerStoreBriefingTransferPeersTableViewController &screen)
    {
        QStringList texts;
        for (int i = 0; i < screen.tableView()->count(); ++i)
            texts << screen.tableView()->itemWidget(screen.tableView()->item(i))->findChild<QLabel *>(QStringLiteral("textLabel"))->text();
        return texts;
    }
    static void tapRow(QListWidget *table, int row)
    {
        // visualItemRect() is in viewport coordinates, and a list widget takes its mouse events on
        // the viewport, so the events below go there and not to the list itself.
        const QPoint at = table->visualItemRect(table->item(row)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // On release the left button is the one that changed, but it is no longer among the
        // buttons held down, hence Qt::NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &press);
        QCoreApplication::sendEvent(table->viewport(), &release);
    }
    static void useTheme(bool day)
    {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        if (!themes->currentTheme())
            themes->switchToDefaultTheme();
        // Moves on only if the current theme is not the wanted one: night wanted and day current
        // gives true != false, so nextTheme() runs.
        if ((themes->currentTheme() == themes->dayTheme()) != day)
            themes->nextTheme();
    }
    // The picker opened from the list's action, observing once its 0.5 s have passed.
    OVPeerStoreBriefingTransferPeersTableViewController *openFromListAction()
    {
        // Sync is stopped, so the number of nearby devices is set by hand. With none,
        // performAction() would return null.
        OVPeerStoreManager::shared()->setConnectedPeersCount(1);
        const OVMenuItemList items = OVPeerStoreBriefingTransferMenuItems::actionMenuItems();
        // This helper returns a pointer, so the fatal ASSERT macros cannot be used in it. It
        // records the failure with EXPECT and returns null, which the callers assert on.
        EXPECT_EQ(items.size(), 1);
        if (items.isEmpty())
            return nullptr;
        EXPECT_EQ(items.first()->title(), QStringLiteral("Transfer active briefing to other device"));
        auto *picker = OVPeerStoreBriefingTransferMenuItems::performAction(items.first()->itemId(), nullptr);
        EXPECT_TRUE(picker);
        if (!picker)
            return nullptr;
        // Checked before the clock moves, to show that the picker does not observe straight away;
        // then the clock goes forward by exactly the picker's own delay.
        EXPECT_FALSE(picker->isObservingPeers());
        advance(OVPeerStoreBriefingTransferPeersTableViewController::observingDelayMilliseconds);
        EXPECT_TRUE(TestWait::until([picker] { return picker->isObservingPeers(); }));
        // The store's first delivery (no one nearby) passes before the graphs are fed in.
        TestWait::processEventsFor(100);
        return picker;
    }
    QString shotPath(const QString &name)
    {
        // Pictures go to the folder named in the environment, or below the app home when the
        // variable is unset or empty.
        QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = appHome().path(QStringLiteral("shots"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name);
    }

    // Milliseconds since the epoch, set to the real time in SetUp and moved by advance(). It is
    // atomic, so the clock can be read from another thread while a test moves it.
    std::atomic<qint64> m_nowMs{0};
};

TEST_F(PeerStoreTransferPicker, ListActionNeedsTheStoreAndAPeer)
{
    // Asked before the store is started: the menu offers no action at all.
    EXPECT_TRUE(OVPeerStoreBriefingTransferMenuItems::actionMenuItems().isEmpty());
    startStore();
    const OVMenuItemList items = OVPeerStoreBriefingTransferMenuItems::actionMenuItems();
    // The action is offered as soon as the store runs, even with nobody nearby. The number of
    // peers matters only when it is performed, as the next check shows.
    ASSERT_EQ(items.size(), 1);
    // No device nearby: nothing opens.
    EXPECT_EQ(OVPeerStoreBriefingTransferMenuItems::performAction(items.first()->itemId(), nullptr), nullptr);
    OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    // Store and peer are both there now, so it is the foreign item ID alone that makes this return
    // null.
    EXPECT_EQ(OVPeerStoreBriefingTransferMenuItems::performAction(QStringLiteral("printAction"), nullptr), nullptr);
    auto *picker = OVPeerStoreBriefingTransferMenuItems::performAction(items.first()->itemId(), nullptr);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->sheet());
    EXPECT_TRUE(picker->sheet()->isVisible());
    EXPECT_EQ(picker->sheet()->windowTitle(), QStringLiteral("Transfer active briefing to"));
    EXPECT_EQ(picker->transferManager(), OVPeerStoreBriefingTransferManager::current());
    // The picker goes with its sheet: only the sheet is asked after the close.
    const QPointer<QDialog> sheet = picker->sheet();
    picker->closeAction();
    // Accepts a sheet that is already deleted as well as one that is merely hidden; the QPointer
    // turns null in the first case and must not be followed.
    EXPECT_TRUE(TestWait::until([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_NE(QApplication::activeModalWidget(), sheet.data());
}

TEST_F(PeerStoreTransferPicker, WithoutAStoreTheSheetStaysEmptyAndSaysSo)
{
    TestLogCapture log;
    OVPeerStoreBriefingTransferPeersTableViewController screen;
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Transfer active briefing to"));
    // The screen tries to observe only after its delay, so the message about the missing store
    // cannot come before the clock has moved.
    advance(OVPeerStoreBriefingTransferPeersTableViewController::observingDelayMilliseconds);
    EXPECT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("PeerStore is not initialized yet")); }));
    EXPECT_FALSE(screen.isObservingPeers());
    EXPECT_EQ(screen.tableView()->count(), 0);
}

TEST_F(PeerStoreTransferPicker, RowsPerAddressATapStartsOneTransferAndTheLastPeerClosesTheSheet)
{
    // An active briefing for the tap to send.
    OVBriefingTransferHandler seeder;
    // The direct connection runs the lambda on whichever thread emits the signal, so the flag it
    // sets is atomic and is polled below.
    std::atomic_bool ended{false};
    QObject::connect(&seeder, &OVBriefingTransferHandler::receiptDidEnd, &seeder, [&ended] { ended = true; }, Qt::DirectConnection);
    QTemporaryDir scratch;
    // Builds a small package of two files, the description in eff.xml and the text it refers to,
    // and receives it like a briefing sent from another device.
    seeder.receiveBriefingData(transferBriefingPackage(scratch.filePath(QStringLiteral("p")),
                                                       {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                        {QStringLiteral("metar.txt"), "EDDF picker"}}),
                               {{"BriefingServerGuid", "OV-P"}, {"BriefingStatus", "2"}, {"MasterUserName", "pilot.one"},
                                {"DisplayName", "FRA-JFK"}, {"SourceFileName", "DAXYZ_XY1_F240305.zip"}});
    // The receipt has to be finished before the picker opens, or the tap would have no active
    // briefing to transfer.
    ASSERT_TRUE(TestWait::until([&] { return ended.load(); }, 20000));

    startStore();
    OVPeerStoreBriefingTransferPeersTableViewController *picker = openFromListAction();
    ASSERT_TRUE(picker);
    QPointer<QDialog> sheet = picker->sheet();
    // A first change with no one nearby leaves the empty sheet open.
    picker->presenceDidChange(graph(0));
    QCoreApplication::processEvents();
    // An empty graph closes the sheet only after peers have been shown; the end of this test
    // covers that other case.
    EXPECT_TRUE(sheet && sheet->isVisible());

    picker->presenceDidChange(graph());
    QCoreApplication::processEvents();
    // Three peers at two addresses make two rows, so row 1, tapped below, is the First Officer
    // with the ID "fo".
    EXPECT_EQ(rowTitles(*picker), QStringList({"Captain iPad", "First Officer iPad"}));
    // The same peers again: no reload.
    const int reloads = picker->reloadCount();
    picker->presenceDidChange(graph());
    QCoreApplication::processEvents();
    // The second graph is equal to the first but newly built, so it is its content that is
    // recognised as unchanged.
    EXPECT_EQ(picker->reloadCount(), reloads);

    // A tap sends to that device, once, and closes the sheet.
    tapRow(picker->tableView(), 1);
    // The QPointer turns null when the dialog is deleted. The plain picker pointer is not used
    // again until a new picker has been opened.
    ASSERT_TRUE(TestWait::until([&] { return sheet.isNull(); }));
    OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
    ASSERT_TRUE(TestWait::until([&] { return !store->execute(QStringLiteral("SELECT * FROM OrvantaBriefingTransfers"))->items.isEmpty(); }));
    // Gives a possible second transfer time to reach the collection, so that the count of one
    // below proves that the tap sent just once.
    TestWait::processEventsFor(300);
    const auto rows = store->execute(QStringLiteral("SELECT * FROM OrvantaBriefingTransfers"))->items;
    ASSERT_EQ(rows.size(), 1);
    // The stored receiver is the ID of the peer in the tapped row, not its title or address.
    EXPECT_EQ(rows.first().value().value(QStringLiteral("receiverID")).toString(), QStringLiteral("fo"));

    // Opened again: when the last peer leaves, the sheet closes by itself.
    picker = openFromListAction();
    ASSERT_TRUE(picker);
    // Both pointers now belong to the second picker; the first went with its sheet.
    sheet = picker->sheet();
    picker->presenceDidChange(graph(1));
    QCoreApplication::processEvents();
    // One row has to be on screen first, because the sheet closes on the change from somebody
    // nearby to nobody.
    EXPECT_EQ(rowTitles(*picker), QStringList({"Captain iPad"}));
    picker->presenceDidChange(graph(0));
    EXPECT_TRUE(TestWait::until([&] { return sheet.isNull(); }));
}

TEST_F(PeerStoreTransferPicker, BothThemesPaintTheRows)
{
    startStore();
    for (const bool day : {true, false}) {
        // Set before the picker opens, so each round builds its sheet under the theme it checks.
        useTheme(day);
        OVPeerStoreBriefingTransferPeersTableViewController *picker = openFromListAction();
        ASSERT_TRUE(picker);
        picker->presenceDidChange(graph());
        QCoreApplication::processEvents();
        ASSERT_EQ(picker->tableView()->count(), 2);
        const QImage image = picker->sheet()->grab().toImage();
        ASSERT_TRUE(image.save(shotPath(QStringLiteral("transfer-target-picker-%1.png").arg(day ? "day" : "night"))));
        // The first row's title and its chevron are painted in the theme's ink.
        const QColor ink = day ? QColor(Qt::black) : QColor(Qt::white);
        QWidget *cell = picker->tableView()->itemWidget(picker->tableView()->item(0));
        // Title and chevron are separate labels in the cell and are looked up by object name, so a
        // chevron left in the wrong colour fails by itself, with its name in the message.
        for (const char *name : {"textLabel", "accessoryView"}) {
            const QImage part = cell->findChild<QLabel *>(QLatin1String(name))->grab().toImage();
            bool found = false;
            for (int y = 0; y < part.height() && !found; ++y)
                for (int x = 0; x < part.width() && !found; ++x) {
                    const QColor pixel = part.pixelColor(x, y);
                    // Allows for the blended edges of drawn shapes: every channel has to be less
                    // than 40 from the ink, so 0 to 39 by day and 216 to 255 by night.
                    found = qAbs(pixel.red() - ink.red()) < 40 && qAbs(pixel.green() - ink.green()) < 40 && qAbs(pixel.blue() - ink.blue()) < 40;
                }
            EXPECT_TRUE(found) << name << (day ? " day" : " night");
        }
        QPointer<QDialog> sheet = picker->sheet();
        picker->closeAction();
        // Waits until this sheet is deleted, so the night round does not open its picker beside
        // the one from the day round.
        EXPECT_TRUE(TestWait::until([&] { return sheet.isNull(); }));
    }
}

} // namespace
