// A briefing one device handed to another stays whole through the receiver's next synchronisation:
// on the main window as app/main.cpp builds it against the fake operator server (second
// generation), this device is the receiver; the other device is the transfer peer program, a
// process of its own that holds the server's package of the demo flight, under the server's own
// version guid, and activates it. Two roads lead to the synchronisation: this device signed in but
// never synchronised takes the active briefing over TCP; or it synchronised first, took the
// briefing over TCP, and starts the store for the first time, which drops each device's archived
// server copy with its package. After the synchronisation, and after the briefing has gone back and
// on again, the active briefing and the backup open and every row names a package on its device.
#include "support/AssembledApp.h"
#include "support/FreePorts.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"
#include "support/TransferPeerProcess.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVUtilities.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingSectionsViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/peerstore/OVPeerStore.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QToolBar>
#include <QTest>
#include <QUdpSocket>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct ReceivedCopyRoad
{
    const char *name;
    // This device synchronises first, and starts the store after the hand-over.
    bool throughTheStore;
};

const QString receivedCopyOvID = QStringLiteral("brf-dm101");

class BriefingReceivedCopyRoad : public AssembledAppFixture, public ::testing::WithParamInterface<ReceivedCopyRoad>
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        udpPort = FreePorts::udp();
        tcpPort = FreePorts::tcp();
        storePorts = {FreePorts::udp(), FreePorts::udp()};
        ASSERT_TRUE(udpPort && tcpPort && storePorts.at(0) && storePorts.at(1) && storePorts.at(0) != storePorts.at(1));
        storeTargets = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(storePorts.at(0)).arg(storePorts.at(1));
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
        preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
        preferences->setString(QString::number(storePorts.at(0)), QStringLiteral("peerStoreDiscoveryPort"));
        preferences->setString(storeTargets, QStringLiteral("peerStoreDiscoveryTargets"));
    }
    void TearDown() override
    {
        if (peer)
            peer->command(QStringLiteral("quit"));
        peer.reset();
        AssembledAppFixture::TearDown();
        OVPeerStoreManager::resetShared();
        BriefingListViewController::setHooks({});
    }

    QString events() { return peer ? peer->events().join(QLatin1Char('\n')) : QString(); }

    // The server's file name of the demo flight's package, tomorrow's departure in it: read as
    // the content is published, so that a midnight later on does not change it.
    static QString serverFileNameNow()
    {
        const QDateTime departure(QDate::currentDate().addDays(1), QTime(7, 30), Qt::UTC);
        return QStringLiteral("DM101_FRA_ZRH_F%1.zip").arg(departure.toString(QStringLiteral("yyMMddHHmmss")));
    }

    // This device in TCP mode, signed in by clicks (and synchronised by clicks when asked).
    void startThisDevice(bool synchronise)
    {
        serverFileName = serverFileNameNow();
        publishDemoContent();
        ASSERT_NE(startApp(Generation::Second, QSize(1280, 800),
                           {{QStringLiteral("TcpModeEnabled"), QStringLiteral("true")}, {QStringLiteral("MultiPeerModeEnabled"), QStringLiteral("false")}}),
                  nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        if (synchronise) {
            ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
            ASSERT_EQ(rowsHere(), QStringList{receivedCopyOvID + QStringLiteral(" 1 service on")});
        } else {
            ASSERT_EQ(rowsHere(), QStringList());
        }
    }

    // The other device, on 127.0.0.3: the server's package and its definition stored as its own
    // synchronisation leaves them, under the server's guids and file name, the briefing activated
    // by its crew (the master user), then started as the app starts in TCP mode.
    void startTheOtherDevice()
    {
        peer = std::make_unique<TransferPeerProcess>(QStringList{"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port",
                                                                 QString::number(udpPort), "--tcp-port", QString::number(tcpPort), "--user",
                                                                 displayName(), "--version-guid", QStringLiteral("brf-dm101-v1")});
        ASSERT_TRUE(peer->isReady());
        // The package the demo server hands out, from its content folder.
        const QString package = QDir(appHome().path(QStringLiteral("demo-server"))).filePath(QStringLiteral("content/briefing-dm101.zip"));
        ASSERT_TRUE(QFileInfo::exists(package)) << package.toStdString();
        peer->command(QStringLiteral("briefing-store %1 %2 %3 %4").arg(package, receivedCopyOvID, serverFileName, displayName()));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("briefing-stored"), 20000).isEmpty()) << events().toStdString();
        peer->command(QStringLiteral("definition-store %1 def-standard")
                          .arg(QDir(appHome().path(QStringLiteral("demo-server"))).filePath(QStringLiteral("content/definition-standard.zip"))));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("definition-stored"), 20000).isEmpty()) << events().toStdString();
        peer->command(QStringLiteral("briefing-activate ") + receivedCopyOvID);
        ASSERT_FALSE(peer->waitFor(QStringLiteral("briefing-activated %1 2").arg(receivedCopyOvID), 10000).isEmpty()) << events().toStdString();
        peer->command(QStringLiteral("app-start"));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("app-started"), 10000).isEmpty()) << events().toStdString();
    }

    // Every briefing row of this device: "OVID STATE ORIGIN PACKAGE", PACKAGE "on" when the
    // package it names is on this device, "missing" when it is not, "none" when it names none.
    static QStringList rowsHere()
    {
        QStringList rows;
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (int state = 0; state <= 7; ++state)
            for (Briefing *briefing : CoreDataHelper::briefingsWithState(static_cast<BriefingState>(state), context)) {
                const QString package = BriefingPackage::localPath(briefing);
                const QString onDevice = briefing->localURL_().isEmpty()                            ? QStringLiteral("none")
                                         : !package.isEmpty() && QFileInfo::exists(package) ? QStringLiteral("on")
                                                                                             : QStringLiteral("missing");
                rows << QStringLiteral("%1 %2 %3 %4").arg(briefing->ovID(), briefingStateText(briefing->state()), briefing->origin_(), onDevice);
            }
        return rows;
    }
    // The hash of the package this device's active briefing names; empty when none is active.
    static QString activePackageHere()
    {
        Briefing *active = CoreDataHelper::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext());
        return active ? active->packageHash() : QString();
    }
    QString serverPackageHash()
    {
        QFile file(QDir(appHome().path(QStringLiteral("demo-server"))).filePath(QStringLiteral("content/briefing-dm101.zip")));
        return file.open(QIODevice::ReadOnly) ? OVUtilities::md5FromData(file.readAll()) : QString();
    }
    // The same rows of the other device (without its hashes).
    QStringList rowsThere()
    {
        peer->command(QStringLiteral("briefing-rows"));
        QStringList rows;
        QString line;
        while (!(line = peer->waitFor(QStringLiteral("briefing-row"), 10000)).isEmpty() && line != QLatin1String("briefing-rows-end")) {
            const QStringList words = line.split(QLatin1Char(' '));
            rows << QStringList{words.value(1), words.value(2), words.value(3), words.value(5)}.join(QLatin1Char(' '));
        }
        if (line.isEmpty())
            rows << QStringLiteral("no answer");
        return rows;
    }
    static QString activeState(const QStringList &rows)
    {
        for (const QString &row : rows) {
            const QString state = row.section(QLatin1Char(' '), 1, 1);
            if (state == QLatin1String("2") || state == QLatin1String("3"))
                return state;
        }
        return QString();
    }
    static bool holdsBackup(const QStringList &rows)
    {
        return std::any_of(rows.cbegin(), rows.cend(), [](const QString &row) { return row.section(QLatin1Char(' '), 1, 1) == QLatin1String("4"); });
    }
    // Until the device named holds the briefing active and the other one the backup.
    void waitUntilActiveOn(bool here, const char *step)
    {
        SCOPED_TRACE(step);
        QStringList mine;
        QStringList theirs;
        const bool settled = waitFor(
            [&] {
                TestWait::processEventsFor(200);
                mine = rowsHere();
                theirs = rowsThere();
                const QStringList &active = here ? mine : theirs;
                const QStringList &backup = here ? theirs : mine;
                return !activeState(active).isEmpty() && activeState(backup).isEmpty() && holdsBackup(backup);
            },
            60000);
        ASSERT_TRUE(settled) << "here: " << mine.join(", ").toStdString() << "\nthere: " << theirs.join(", ").toStdString() << "\n"
                             << visibleAlerts().join('\n').toStdString() << "\n" << events().toStdString();
    }

    // The other device asks to connect; the crew accepts on this one with a press on the alert.
    void connectTheOtherDevice()
    {
        peer->command(QStringLiteral("connect 127.0.0.2"));
        ASSERT_TRUE(waitFor([] { return visibleAlerts().join('\n').contains(QStringLiteral("wants to establish a connection")); }, 15000))
            << visibleAlerts().join('\n').toStdString() << "\n" << events().toStdString();
        ASSERT_TRUE(pressAlertButton(QStringLiteral("Accept")));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("connected"), 10000).isEmpty()) << events().toStdString();
        ASSERT_TRUE(waitFor([] { return OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    }
    void disconnectTheOtherDevice()
    {
        peer->command(QStringLiteral("close"));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("lost"), 10000).isEmpty()) << events().toStdString();
        ASSERT_TRUE(waitFor([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    }
    // The alert's button pressed through the alert's window.
    static bool pressAlertButton(const QString &title)
    {
        const QPointer<OVAlertController> alert = visibleAlert();
        if (!alert)
            return false;
        for (QAbstractButton *button : alert->buttons())
            if (button->text().remove(QLatin1Char('&')) == title) {
                click(button);
                // The answered alert closes, and may be gone at once.
                return waitFor([&alert] { return !alert || !alert->isVisible(); });
            }
        return false;
    }
    // The hand-over's closing message, closed by the crew when it still shows.
    void closeTheMessage()
    {
        const auto message = [] {
            return findVisible<QPushButton>([](QPushButton *b) { return b->objectName() == QLatin1String("closeButton") && b->text() == QLatin1String("OK"); });
        };
        if (QPushButton *close = message())
            click(close);
        EXPECT_TRUE(waitFor([&] { return !message(); }, 10000));
    }

    // Opened from the Briefing tab's list by a click on its row: its first section shows, no
    // alert says why not; then Back to the list.
    void openHere(const QString &state)
    {
        SCOPED_TRACE(("opened here, state " + state).toStdString());
        const std::optional<BriefingState> wanted = briefingStateFromText(state);
        ASSERT_TRUE(wanted);
        Briefing *briefing = nullptr;
        for (Briefing *candidate : CoreDataHelper::briefingsWithState(*wanted, OVPersistency::sharedPersistency()->managedObjectContext()))
            if (candidate->ovID() == receivedCopyOvID)
                briefing = candidate;
        ASSERT_TRUE(briefing);
        ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
        BriefingListViewController *list = nullptr;
        ASSERT_TRUE(waitFor([&] { return (list = findVisible<BriefingListViewController>()) && list->itemForBriefing(briefing); }));
        QListWidgetItem *row = list->itemForBriefing(briefing);
        list->tableView()->scrollToItem(row);
        clickAt(list->tableView()->viewport(), list->tableView()->visualItemRect(row).center());
        OVBriefingSplitViewController *screen = nullptr;
        ASSERT_TRUE(waitFor([&] { return (screen = findVisible<OVBriefingSplitViewController>()) != nullptr || !visibleAlerts().isEmpty(); }, 20000));
        ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
        auto *sections = qobject_cast<OVBriefingSectionsViewController *>(screen->contentsViewController());
        ASSERT_TRUE(sections);
        EXPECT_TRUE(waitFor([&] { return sections->readerScreen() && sections->readerScreen()->isVisible(); }, 20000))
            << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
        QWidget *back = nullptr;
        ASSERT_TRUE(waitFor([&] { return (back = screen->navigationBar()->widgetForAction(screen->backButton())) && back->isVisible(); }));
        click(back);
        ASSERT_TRUE(waitFor([&] { return list->isVisible() && !findVisible<OVBriefingSplitViewController>(); }));
    }
    void openThere(const QString &state)
    {
        peer->command(QStringLiteral("briefing-open %1 %2").arg(receivedCopyOvID, state));
        EXPECT_EQ(peer->waitFor(QStringLiteral("briefing-opened"), 20000), QStringLiteral("briefing-opened %1 %2 ok").arg(receivedCopyOvID, state))
            << events().toStdString();
    }

    // Every row of both devices names a package on its device; the active briefing and the
    // backup open where they are.
    void expectBothWhole(bool activeHere, const char *step)
    {
        SCOPED_TRACE(step);
        const QStringList mine = rowsHere();
        const QStringList theirs = rowsThere();
        EXPECT_TRUE(mine.filter(QStringLiteral(" missing")).isEmpty()) << "here: " << mine.join(", ").toStdString();
        EXPECT_TRUE(theirs.filter(QStringLiteral(" missing")).isEmpty()) << "there: " << theirs.join(", ").toStdString();
        // The active briefing and the backup name one each.
        for (const QStringList &rows : {mine, theirs})
            for (const QString &row : rows) {
                const QString state = row.section(QLatin1Char(' '), 1, 1);
                if (state == QLatin1String("2") || state == QLatin1String("3") || state == QLatin1String("4")) {
                    EXPECT_TRUE(row.endsWith(QLatin1String(" on"))) << row.toStdString();
                }
            }
        closeTheMessage();
        const QString active = activeState(activeHere ? mine : theirs);
        ASSERT_FALSE(active.isEmpty());
        if (activeHere) {
            openHere(active);
            openThere(QStringLiteral("4"));
        } else {
            openThere(active);
            openHere(QStringLiteral("4"));
        }
    }

    // The row's secondary click, then the menu's item of this title clicked.
    bool chooseFromRowMenu(BriefingListViewController *list, Briefing *briefing, const QString &title)
    {
        QListWidgetItem *row = list->itemForBriefing(briefing);
        if (!row)
            return false;
        list->tableView()->scrollToItem(row);
        // The secondary button pressed through the window: Qt makes the context menu's event.
        QWidget *viewport = list->tableView()->viewport();
        QWindow *window = WindowInput::windowOf(viewport);
        if (!window)
            return false;
        const QPoint at = viewport->mapTo(viewport->window(), list->tableView()->visualItemRect(row).center());
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at);
        QMenu *menu = nullptr;
        if (!waitFor([&] { return (menu = list->findChild<QMenu *>()) && menu->isVisible(); }))
            return false;
        for (QAction *action : menu->actions())
            if (action->text() == title) {
                clickAt(menu, menu->actionGeometry(action).center());
                return true;
            }
        ADD_FAILURE() << "the row menu has no " << title.toStdString() << ": " << list->rowActionTitles(briefing).join(", ").toStdString();
        return false;
    }

    // The store's first start on both devices: this one restarted with the store switched on by
    // the managed configuration, the other one opening its own. Each drops its archived server
    // copy with its package.
    void startTheStores()
    {
        ASSERT_NO_FATAL_FAILURE(disconnectTheOtherDevice());
        quitApp();
        ASSERT_NE(startApp(Generation::Second, QSize(1280, 800),
                           {{QStringLiteral("PeerStoreEnabled"), QStringLiteral("true")},
                            {QStringLiteral("PeerStoreAppID"), QStringLiteral("orvanta-test-app")},
                            {QStringLiteral("PeerStoreSharedKey"), QStringLiteral("crew-shared-key")}}),
                  nullptr);
        ASSERT_TRUE(waitFor([] { return OVPeerStoreManager::shared()->peerStore() && OVPeerStoreManager::shared()->peerStore()->isSyncActive(); }, 20000))
            << "the store did not start";
        peer->command(QStringLiteral("transfers-start %1 %2").arg(storePorts.at(1)).arg(storeTargets));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("transfers-started"), 20000).isEmpty()) << events().toStdString();
        ASSERT_TRUE(waitFor([] { return OVPeerStoreManager::shared()->peerStoreIsConnected(); }, 20000)) << events().toStdString();
        // The first start's clean-up is done once no archived copy is left on either device.
        const auto archived = [](const QStringList &rows) { return !rows.filter(QRegularExpression(QStringLiteral("^\\S+ 7 "))).isEmpty(); };
        EXPECT_TRUE(waitFor(
            [&] {
                TestWait::processEventsFor(200);
                return !archived(rowsHere()) && !archived(rowsThere());
            },
            30000))
            << "here: " << rowsHere().join(", ").toStdString() << "\nthere: " << rowsThere().join(", ").toStdString();
        if (auto *rows = dynamic_cast<OVPeerStoreBriefingManager *>(OVPeerStoreManager::shared()->peerStoreBriefingManager())) {
            EXPECT_TRUE(rows->waitForRowTasks(20000));
        }
    }

    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QList<quint16> storePorts;
    QString storeTargets;
    QString serverFileName;
    std::unique_ptr<TransferPeerProcess> peer;
};

TEST_P(BriefingReceivedCopyRoad, TheReceivedBriefingOpensAfterTheNextSynchronisationAndGoesBackAndOn)
{
    const ReceivedCopyRoad road = GetParam();
    ASSERT_NO_FATAL_FAILURE(startThisDevice(road.throughTheStore));
    ASSERT_NO_FATAL_FAILURE(startTheOtherDevice());

    // The other device hands its active briefing over as they connect; it keeps the backup.
    ASSERT_NO_FATAL_FAILURE(connectTheOtherDevice());
    ASSERT_NO_FATAL_FAILURE(waitUntilActiveOn(true, "handed over"));
    if (road.throughTheStore) {
        // This device's own download is archived beside the copy it received.
        EXPECT_EQ(rowsHere().filter(QStringLiteral(" 7 service on")).size(), 1) << rowsHere().join(", ").toStdString();
        ASSERT_NO_FATAL_FAILURE(startTheStores());
    }

    // The package the other device sent, the crew's work in it: not the server's.
    const QString received = activePackageHere();
    ASSERT_FALSE(received.isEmpty());
    EXPECT_NE(received, serverPackageHash());
    closeTheMessage();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    // The received copy keeps its own package, one row of the flight active.
    EXPECT_EQ(activePackageHere(), received) << rowsHere().join(", ").toStdString();
    EXPECT_EQ(rowsHere().filter(QRegularExpression(QStringLiteral("^\\S+ [23] "))).size(), 1) << rowsHere().join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(expectBothWhole(true, "synchronised"));

    if (road.throughTheStore) {
        // Back through the store: the row's transfer item, the other device picked in its sheet.
        ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
        auto *list = findVisible<BriefingListViewController>();
        ASSERT_TRUE(list);
        Briefing *active = CoreDataHelper::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext());
        ASSERT_TRUE(active);
        ASSERT_TRUE(chooseFromRowMenu(list, active, QStringLiteral("Transfer active briefing to other device")));
        OVPeerStoreBriefingTransferPeersTableViewController *picker = nullptr;
        ASSERT_TRUE(waitFor([&] { return (picker = findVisible<OVPeerStoreBriefingTransferPeersTableViewController>()) != nullptr; }))
            << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(waitFor([&] { return picker->tableView()->count() == 1; }, 15000)) << "the other device is not listed";
        QListWidget *devices = picker->tableView();
        clickAt(devices->viewport(), devices->visualItemRect(devices->item(0)).center());
        ASSERT_NO_FATAL_FAILURE(waitUntilActiveOn(false, "handed back through the store"));
        ASSERT_NO_FATAL_FAILURE(expectBothWhole(false, "handed back through the store"));
        // And on again, sent from the other device.
        peer->command(QStringLiteral("transfers-send"));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("transfers-sending"), 10000).isEmpty()) << events().toStdString();
        ASSERT_NO_FATAL_FAILURE(waitUntilActiveOn(true, "handed on through the store"));
        ASSERT_NO_FATAL_FAILURE(expectBothWhole(true, "handed on through the store"));
    } else {
        // Back and on over TCP: whichever device edits the briefing hands it over as they connect.
        ASSERT_NO_FATAL_FAILURE(disconnectTheOtherDevice());
        ASSERT_NO_FATAL_FAILURE(connectTheOtherDevice());
        ASSERT_NO_FATAL_FAILURE(waitUntilActiveOn(false, "handed back"));
        ASSERT_NO_FATAL_FAILURE(expectBothWhole(false, "handed back"));
        ASSERT_NO_FATAL_FAILURE(disconnectTheOtherDevice());
        ASSERT_NO_FATAL_FAILURE(connectTheOtherDevice());
        ASSERT_NO_FATAL_FAILURE(waitUntilActiveOn(true, "handed on"));
        ASSERT_NO_FATAL_FAILURE(expectBothWhole(true, "handed on"));
        ASSERT_NO_FATAL_FAILURE(disconnectTheOtherDevice());
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, BriefingReceivedCopyRoad,
                         ::testing::Values(ReceivedCopyRoad{"ReceivedOverTcpByADeviceNeverSynchronised", false},
                                           ReceivedCopyRoad{"TheStoresFirstStartBetweenHandOverAndSynchronisation", true}),
                         [](const ::testing::TestParamInfo<ReceivedCopyRoad> &road) { return std::string(road.param.name); });

} // namespace
