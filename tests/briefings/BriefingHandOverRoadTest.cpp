// The active briefing handed to another device the way a crew does it, on the main window as
// app/main.cpp builds it against the fake operator server, signed in and synchronised by clicks:
// over TCP (the Briefing tab's connection button and the device connection sheet, then Activate
// from the briefing's row) and through the peer-to-peer store (Activate, then the row's transfer
// item and the device picked in its sheet). The other device is the transfer peer program, a
// process of its own running the app's receiving side, which already holds the same package from
// its own synchronisation: it ends with the briefing active, this device with the backup ("4"),
// and both say so on their overlay.
#include "support/AssembledApp.h"
#include "support/FreePorts.h"
#include "support/TransferPeerProcess.h"

#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingListSplitViewController.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "preferences/OVPreferences.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/screens/OVDeviceConnectionTableViewController.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "transfer/devices/screens/OVPopoverTitelViewController.h"
#include "ui/OVConnectedCircleView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QNetworkProxy>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QToolButton>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

class BriefingHandOverRoad : public AssembledAppFixture
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        udpPort = FreePorts::udp();
        tcpPort = FreePorts::tcp();
        ASSERT_NE(udpPort, 0);
        ASSERT_NE(tcpPort, 0);
    }
    void TearDown() override
    {
        if (peer)
            peer->command(QStringLiteral("quit"));
        peer.reset();
        AssembledAppFixture::TearDown();
        OVPeerStoreManager::resetShared();
        // The app's hooks of the briefing list are not left to the next test of this program.
        BriefingListViewController::setHooks({});
    }
    // Whether a label of the main window shows the text.
    bool shownOnTheWindow(const QString &text) const
    {
        QLabel *label = findVisible<QLabel>([&text](QLabel *l) { return l->text() == text; });
        return label && label->window() == window();
    }
    static QString listedDevices(OVDeviceConnectionViewController *sheet)
    {
        QStringList names;
        if (sheet->udpTableViewController())
            for (const auto &[key, device] : sheet->udpTableViewController()->sortedDevices())
                names << key + QLatin1Char('=') + device.displayName;
        return names.join(QStringLiteral(", "));
    }
    // The overlay's square hides what lies under it: the tab's own centred text beneath it does
    // not show through and mix with the overlay's text, and no piece of it shows beside the
    // square. Grabbed with and without that text.
    void expectTheOverlayHidesTheTabsText()
    {
        QPointer<QWidget> square = findVisible<QWidget>([](QWidget *widget) { return widget->objectName() == QLatin1String("loadingView"); });
        QLabel *summary = findVisible<QLabel>([](QLabel *label) { return label->objectName() == QLatin1String("briefingSummaryLabel"); });
        ASSERT_TRUE(square && summary);
        const QRect squareOnWindow(square->mapTo(window(), QPoint(0, 0)), square->size());
        const QRect summaryOnWindow(summary->mapTo(window(), QPoint(0, 0)), summary->size());
        ASSERT_TRUE(squareOnWindow.intersects(summaryOnWindow));
        // The square's band across the whole text: nothing of it shows through, nor beside it.
        const QRect onWindow(summaryOnWindow.left(), squareOnWindow.top(), summaryOnWindow.width(), squareOnWindow.height());
        const QString text = summary->text();
        for (const bool day : {true, false}) {
            SCOPED_TRACE(day ? "day" : "night");
            useTheme(day);
            const QImage withText = window()->grab(onWindow).toImage();
            summary->setText(QString());
            const QImage without = window()->grab(onWindow).toImage();
            summary->setText(text);
            // The overlay goes by itself a few seconds after the end: a pair grabbed while it
            // went says nothing.
            if (!square || !square->isVisible())
                break;
            int showing = 0;
            for (int y = 0; y < withText.height(); ++y)
                for (int x = 0; x < withText.width(); ++x)
                    showing += withText.pixel(x, y) != without.pixel(x, y);
            EXPECT_EQ(showing, 0) << "pixels of \"" << text.toStdString() << "\" show through the overlay";
        }
        useTheme(true);
    }
    QString events() { return peer ? peer->events().join(QLatin1Char('\n')) : QString(); }
    // Asks the peer for its briefings; the states it holds of this OV id.
    QStringList peerStatesOf(const QString &ovID)
    {
        peer->command(QStringLiteral("briefing-list"));
        QStringList states;
        QString line;
        while (!(line = peer->waitFor(QStringLiteral("briefing"), 5000)).isEmpty() && line != QLatin1String("briefing-list-end"))
            if (line.startsWith(QStringLiteral("briefing %1 ").arg(ovID)))
                states << line.section(QLatin1Char(' '), 2, 2);
        return states;
    }
    // Signed in and synchronised by clicks in TCP mode on 127.0.0.2: the demo briefing is stored.
    void startSynchronisedInTcpMode()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
        preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
        ASSERT_NO_FATAL_FAILURE(startSynchronised({{QStringLiteral("TcpModeEnabled"), QStringLiteral("true")},
                                                   {QStringLiteral("MultiPeerModeEnabled"), QStringLiteral("false")}}));
    }
    // Signed in and synchronised by clicks with the store switched on by the managed
    // configuration, announcing itself on loopback.
    void startSynchronisedWithTheStore()
    {
        storePorts = {FreePorts::udp(), FreePorts::udp()};
        ASSERT_TRUE(storePorts.at(0) && storePorts.at(1) && storePorts.at(0) != storePorts.at(1));
        storeTargets = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(storePorts.at(0)).arg(storePorts.at(1));
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(QString::number(storePorts.at(0)), QStringLiteral("peerStoreDiscoveryPort"));
        preferences->setString(storeTargets, QStringLiteral("peerStoreDiscoveryTargets"));
        ASSERT_NO_FATAL_FAILURE(startSynchronised({{QStringLiteral("PeerStoreEnabled"), QStringLiteral("true")},
                                                   {QStringLiteral("PeerStoreAppID"), QStringLiteral("orvanta-test-app")},
                                                   {QStringLiteral("PeerStoreSharedKey"), QStringLiteral("crew-shared-key")}}));
        ASSERT_TRUE(waitFor([] { return OVPeerStoreManager::shared()->peerStore() && OVPeerStoreManager::shared()->peerStore()->isSyncActive(); },
                            20000))
            << "the store did not start";
    }
    void startSynchronised(const QVariantMap &configuration)
    {
        publishDemoContent();
        ASSERT_NE(startApp(Generation::Second, QSize(1280, 800), configuration), nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
        const QList<Briefing *> stored =
            CoreDataHelper::briefingsWithState(BriefingState::Ready, OVPersistency::sharedPersistency()->managedObjectContext());
        ASSERT_EQ(stored.size(), 1);
        briefing = stored.first();
    }
    // The other device, holding the same package as a briefing of its own ("1").
    void startPeerHoldingThePackage(const QStringList &arguments)
    {
        peer = std::make_unique<TransferPeerProcess>(arguments + QStringList{"--user", "bravo"});
        ASSERT_TRUE(peer->isReady());
        peer->command(QStringLiteral("briefing-store %1 %2 %3 %4")
                          .arg(briefing->localURL_(), briefing->ovID(), briefing->serverPath(), briefing->briefingDescription()->masterUser()));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("briefing-stored"), 20000).isEmpty()) << events().toStdString();
        ASSERT_EQ(peerStatesOf(briefing->ovID()), QStringList{QStringLiteral("1")}) << events().toStdString();
    }
    // On 127.0.0.3, started as the app starts in TCP mode.
    void startTcpPeerHoldingThePackage()
    {
        ASSERT_NO_FATAL_FAILURE(startPeerHoldingThePackage({"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port",
                                                            QString::number(udpPort), "--tcp-port", QString::number(tcpPort)}));
        peer->command(QStringLiteral("app-start"));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("app-started"), 10000).isEmpty()) << events().toStdString();
    }
    // Activate from the row, confirmed: the briefing is this device's active one.
    void activateFromTheRow(BriefingListViewController *list)
    {
        ASSERT_TRUE(chooseFromRowMenu(list, QStringLiteral("Activate")));
        ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); })) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
        ASSERT_TRUE(waitFor([&] { return briefing->state() != BriefingState::Ready; })) << visibleAlerts().join('\n').toStdString();
    }
    // The other device holds it active (its own download of it is no longer current), one copy.
    void expectActiveOnThePeerOnly()
    {
        const QStringList states = peerStatesOf(briefing->ovID());
        const QStringList active = states.filter(QRegularExpression(QStringLiteral("^[234]$")));
        EXPECT_TRUE(active == QStringList{QStringLiteral("2")} || active == QStringList{QStringLiteral("3")})
            << states.join(' ').toStdString() << "\n" << events().toStdString();
        EXPECT_FALSE(states.contains(QStringLiteral("1"))) << states.join(' ').toStdString();
    }
    void grabInBothThemes(const QString &name, QWidget *widget = nullptr)
    {
        useTheme(true);
        grab(name + QStringLiteral("-day"), widget);
        useTheme(false);
        grab(name + QStringLiteral("-night"), widget);
        useTheme(true);
    }
    // The row's secondary click, then the menu's item of this title clicked.
    bool chooseFromRowMenu(BriefingListViewController *list, const QString &title)
    {
        QListWidgetItem *row = list->itemForBriefing(briefing);
        if (!row)
            return false;
        list->tableView()->scrollToItem(row);
        const QPoint at = list->tableView()->visualItemRect(row).center();
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, list->tableView()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->tableView()->viewport(), &press);
        QMenu *menu = nullptr;
        if (!waitFor([&] { return (menu = list->findChild<QMenu *>()) && menu->isVisible(); }))
            return false;
        for (QAction *action : menu->actions())
            if (action->text() == title) {
                clickAt(menu, menu->actionGeometry(action).center());
                return true;
            }
        ADD_FAILURE() << "the row menu has no " << title.toStdString();
        return false;
    }

    // The Briefing tab, in TCP mode, the other device not yet connected.
    void openTheBriefingTab()
    {
        ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
        ASSERT_TRUE(findVisible<OVBriefingListSplitViewController>());
        ASSERT_TRUE(waitFor([] { return findVisible<QToolButton>([](QToolButton *b) { return b->objectName() == QLatin1String("deviceConnectButton"); }); }))
            << "the briefing list's bar has no connection button";
    }
    // This device connects from the bar's connection button and the device connection sheet; the
    // other device accepts.
    void connectFromTheBar()
    {
        QToolButton *connect = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (connect = findVisible<QToolButton>([](QToolButton *b) { return b->objectName() == QLatin1String("deviceConnectButton"); }));
        })) << "the briefing list's bar has no connection button";
        grabInBothThemes(QStringLiteral("briefing-handover-list-bar"));
        click(connect);
        OVDeviceConnectionViewController *sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = findVisible<OVDeviceConnectionViewController>()) != nullptr; }));
        // The other device is listed under its name (devices the radio session finds may be listed
        // beside it); the list is made anew every 2 s, so its row is looked up and clicked at once.
        const auto bravoRow = [sheet]() -> QListWidgetItem * {
            OVDeviceConnectionTableViewController *table = sheet->udpTableViewController();
            if (!table)
                return nullptr;
            const QList<QPair<QString, InterDevice>> listed = table->sortedDevices();
            for (int row = 0; row < listed.size() && row < table->tableView()->count(); ++row)
                if (listed.at(row).second.displayName.startsWith(QLatin1String("bravo (")))
                    return table->tableView()->item(row);
            return nullptr;
        };
        ASSERT_TRUE(waitFor([&] { return bravoRow() != nullptr; }, 15000))
            << "the other device is not listed: " << listedDevices(sheet).toStdString() << "\n" << events().toStdString();
        grabInBothThemes(QStringLiteral("briefing-handover-devices"), sheet->window());
        QListWidgetItem *bravo = bravoRow();
        ASSERT_TRUE(bravo);
        QListWidget *devices = bravo->listWidget();
        devices->scrollToItem(bravo);
        clickAt(devices->viewport(), devices->visualItemRect(bravo).center());
        ASSERT_FALSE(peer->waitFor(QStringLiteral("request "), 10000).isEmpty()) << events().toStdString();
        peer->command(QStringLiteral("accept"));
        ASSERT_TRUE(waitFor([&] { return sheet->reportLabel()->text().startsWith(QStringLiteral("Connected")); }, 10000)) << events().toStdString();
        ASSERT_TRUE(waitFor([] { return !findVisible<OVDeviceConnectionViewController>(); }, 5000));
        ASSERT_TRUE(OVDeviceConnectionManager::shared()->isTCPConnected());
    }
    // The other device connects; the crew accepts its request on this one.
    void acceptTheOtherDevice()
    {
        peer->command(QStringLiteral("connect 127.0.0.2"));
        ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 10000)) << events().toStdString();
        EXPECT_TRUE(visibleAlerts().first().contains(QStringLiteral("wants to establish a connection"))) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(clickAlertButton(QStringLiteral("Accept")));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("connected"), 10000).isEmpty()) << events().toStdString();
        ASSERT_TRUE(waitFor([] { return OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    }
    // Activate from the row hands the active briefing to the connected device: it ends active
    // there, this device keeps the backup, both say so; then the bar's popover ends the link.
    void activateAndHandOverByTcp()
    {
        // Activated from the row: the active briefing goes to the connected device.
        auto *list = findVisible<BriefingListViewController>();
        ASSERT_TRUE(list);
        ASSERT_NO_FATAL_FAILURE(activateFromTheRow(list));
        ASSERT_FALSE(peer->waitFor(QStringLiteral("briefing-receipt"), 30000).isEmpty()) << events().toStdString();

        // This device keeps the backup and says the hand-over went through.
        ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveBackup; }, 20000))
            << briefingStateText(briefing->state()).toStdString() << "\n" << events().toStdString();
        const QString sent = QStringLiteral("Briefing %1 %2 was successfully transferred to other device!").arg(briefing->displayName(), briefing->comment());
        // On the main window, over whatever screen is in front.
        EXPECT_TRUE(waitFor([&] { return shownOnTheWindow(sent); }));
        expectTheOverlayHidesTheTabsText();
        grabInBothThemes(QStringLiteral("briefing-handover-sent"));

        // The other device holds it active and says it was received.
        expectActiveOnThePeerOnly();
        peer->command(QStringLiteral("briefing-overlay"));
        EXPECT_TRUE(peer->waitFor(QStringLiteral("briefing-overlay")).startsWith(QStringLiteral("briefing-overlay Briefing package has been successfully received")))
            << events().toStdString();

        // The crew closes the message; the bar tells the connection, its popover names the device and
        // ends it.
        QPushButton *closeMessage = findVisible<QPushButton>([](QPushButton *b) { return b->objectName() == QLatin1String("closeButton") && b->text() == QLatin1String("OK"); });
        ASSERT_TRUE(closeMessage);
        click(closeMessage);
        ASSERT_TRUE(waitFor([&] { return !shownOnTheWindow(sent); }));
        const auto barButton = [](const QString &name) {
            return findVisible<QToolButton>([&name](QToolButton *b) { return b->objectName() == name; });
        };
        ASSERT_TRUE(waitFor([&] { return barButton(QStringLiteral("deviceDisconnectButton")) && !barButton(QStringLiteral("deviceConnectButton")); }));
        click(barButton(QStringLiteral("deviceDisconnectButton")));
        OVPopoverTitelViewController *popover = nullptr;
        ASSERT_TRUE(waitFor([&] { return (popover = findVisible<OVPopoverTitelViewController>()) != nullptr; }));
        EXPECT_TRUE(popover->disconnectButton()->text().startsWith(QStringLiteral("Disconnect from: bravo ("))) << popover->disconnectButton()->text().toStdString();
        grabInBothThemes(QStringLiteral("briefing-handover-connected-popover"), popover->window());
        click(popover->disconnectButton());
        EXPECT_FALSE(peer->waitFor(QStringLiteral("lost"), 10000).isEmpty()) << events().toStdString();
        EXPECT_TRUE(waitFor([&] { return barButton(QStringLiteral("deviceConnectButton")) != nullptr; }, 10000));
    }

    // On the tab, the connected-state dots on show read the connected colour.
    void expectConnectedDotsOn(const QString &tab)
    {
        ASSERT_TRUE(openTab(tab)) << tabTitles().join(", ").toStdString();
        const auto anyDot = [] { return findVisible<OVConnectedCircleView>() != nullptr; };
        const auto greyDot = [] { return findVisible<OVConnectedCircleView>([](OVConnectedCircleView *dot) { return !dot->isConnected(); }); };
        EXPECT_TRUE(waitFor([&] { return anyDot() && !greyDot(); })) << tab.toStdString() << (anyDot() ? ": a dot is grey" : ": no dot shown");
        grabInBothThemes(QStringLiteral("briefing-handover-dot-") + tab.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QList<quint16> storePorts;
    QString storeTargets;
    Briefing *briefing = nullptr;
    std::unique_ptr<TransferPeerProcess> peer;
};

TEST_F(BriefingHandOverRoad, ActivatingFromTheListHandsTheBriefingToTheDeviceConnectedFromTheBar)
{
    ASSERT_NO_FATAL_FAILURE(startSynchronisedInTcpMode());
    ASSERT_NO_FATAL_FAILURE(startTcpPeerHoldingThePackage());
    ASSERT_NO_FATAL_FAILURE(openTheBriefingTab());
    ASSERT_NO_FATAL_FAILURE(connectFromTheBar());
    // Connected by TCP: the dots say so, as they do for the store.
    ASSERT_NO_FATAL_FAILURE(expectConnectedDotsOn(QStringLiteral("Home")));
    ASSERT_NO_FATAL_FAILURE(expectConnectedDotsOn(QStringLiteral("Transfer Area")));
    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(activateAndHandOverByTcp());
}

TEST_F(BriefingHandOverRoad, ActivatingFromTheListHandsTheBriefingToTheDeviceThatConnectedHere)
{
    ASSERT_NO_FATAL_FAILURE(startSynchronisedInTcpMode());
    ASSERT_NO_FATAL_FAILURE(startTcpPeerHoldingThePackage());
    ASSERT_NO_FATAL_FAILURE(openTheBriefingTab());
    ASSERT_NO_FATAL_FAILURE(acceptTheOtherDevice());
    ASSERT_NO_FATAL_FAILURE(activateAndHandOverByTcp());
}

TEST_F(BriefingHandOverRoad, TheActiveBriefingGoesThroughTheStoreToTheDevicePickedFromItsRow)
{
    ASSERT_NO_FATAL_FAILURE(startSynchronisedWithTheStore());
    ASSERT_NO_FATAL_FAILURE(startPeerHoldingThePackage({}));
    peer->command(QStringLiteral("transfers-start %1 %2").arg(storePorts.at(1)).arg(storeTargets));
    ASSERT_FALSE(peer->waitFor(QStringLiteral("transfers-started"), 20000).isEmpty()) << events().toStdString();
    ASSERT_TRUE(waitFor([] { return OVPeerStoreManager::shared()->peerStoreIsConnected(); }, 20000)) << events().toStdString();

    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    // The tab's bar shows the devices the store sees.
    auto *tab = findVisible<OVBriefingListSplitViewController>();
    ASSERT_TRUE(tab);
    QAction *peers = tab->findChild<QAction *>(QStringLiteral("storePeersButton"));
    ASSERT_TRUE(peers) << "the briefing list's bar has no store peers button";
    ASSERT_TRUE(waitFor([&] { return tab->navigationBar()->widgetForAction(peers) && tab->navigationBar()->widgetForAction(peers)->isVisible(); }));
    click(tab->navigationBar()->widgetForAction(peers));
    OVPeerStorePeersTableViewController *seen = nullptr;
    ASSERT_TRUE(waitFor([&] { return (seen = findVisible<OVPeerStorePeersTableViewController>()) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return seen->peers().size() == 1 && seen->peers().first().deviceName.startsWith(QLatin1String("bravo")); }, 15000));
    grabInBothThemes(QStringLiteral("briefing-handover-store-seen"), seen->window());
    seen->window()->close();
    ASSERT_TRUE(waitFor([] { return !findVisible<OVPeerStorePeersTableViewController>(); }));

    auto *list = findVisible<BriefingListViewController>();
    ASSERT_TRUE(list);
    ASSERT_NO_FATAL_FAILURE(activateFromTheRow(list));
    ASSERT_EQ(briefing->state(), BriefingState::ActiveMaster);

    // The row's transfer item: the sheet lists the other device; a click sends it the briefing.
    ASSERT_TRUE(chooseFromRowMenu(list, QStringLiteral("Transfer active briefing to other device")));
    OVPeerStoreBriefingTransferPeersTableViewController *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = findVisible<OVPeerStoreBriefingTransferPeersTableViewController>()) != nullptr; }))
        << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return picker->tableView()->count() == 1; }, 15000)) << "the other device is not listed";
    grabInBothThemes(QStringLiteral("briefing-handover-store-peers"), picker->window());
    QListWidget *devices = picker->tableView();
    clickAt(devices->viewport(), devices->visualItemRect(devices->item(0)).center());
    ASSERT_FALSE(peer->waitFor(QStringLiteral("transfers-status "), 30000).isEmpty()) << events().toStdString();
    ASSERT_TRUE(waitFor([&] { return peer->hasSeen(QStringLiteral("transfers-status")) && events().contains(QStringLiteral(" completed")); }, 30000))
        << events().toStdString();

    // This device keeps the backup and says the hand-over went through.
    ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveBackup; }, 20000))
        << briefingStateText(briefing->state()).toStdString() << "\n" << events().toStdString();
    const QString sent = QStringLiteral("Briefing %1 %2 was successfully transferred!").arg(briefing->displayName(), briefing->comment());
    EXPECT_TRUE(waitFor([&] { return shownOnTheWindow(sent); })) << visibleAlerts().join('\n').toStdString();
    expectTheOverlayHidesTheTabsText();
    grabInBothThemes(QStringLiteral("briefing-handover-store-sent"));

    // The other device holds it active and says so.
    peer->command(QStringLiteral("transfers-overlay"));
    EXPECT_TRUE(peer->waitFor(QStringLiteral("transfers-overlay")).contains(QStringLiteral("was successfully transferred to other device!")))
        << events().toStdString();
    expectActiveOnThePeerOnly();

    // The version's row in the store now says where it is active; taking it in leaves this
    // device's backup a backup (two active copies would be edited apart).
    const QString rowID = briefing->ovID() + QLatin1Char('-') + briefing->serverPath();
    const auto rowState = [&rowID] {
        const auto rows = OVPeerStoreManager::shared()->peerStore()->execute(QStringLiteral("SELECT * FROM OrvantaBriefings"));
        if (rows)
            for (const OVPeerStoreQueryResultItem &item : rows->items)
                if (item.documentID() == rowID)
                    return item.value().value(QStringLiteral("state")).toString();
        return QString();
    };
    EXPECT_TRUE(waitFor([&] { return rowState() == QLatin1String("3"); }, 20000)) << rowState().toStdString();
    if (auto *rows = dynamic_cast<OVPeerStoreBriefingManager *>(OVPeerStoreManager::shared()->peerStoreBriefingManager())) {
        EXPECT_TRUE(rows->waitForRowTasks(10000));
    }
    EXPECT_FALSE(waitFor([&] { return briefing->state() != BriefingState::ActiveBackup; }, 1000)) << briefingStateText(briefing->state()).toStdString();
}

} // namespace
