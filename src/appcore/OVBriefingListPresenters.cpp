/*
 * Builds the callbacks through which the briefing list offers the device transfer and the peer
 * store. They cover four moments: collecting a row's menu items, carrying out the chosen one, a
 * briefing becoming active, and filling the screen's bar. The last two read the preferences on
 * each call, so a mode switched on or off counts from the next call on.
 */
#include "appcore/OVBriefingListPresenters.h"

#include "briefings/screens/BriefingListViewController.h"
#include "preferences/OVPreferences.h"
#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/screens/OVBriefingDataTransferMenuItems.h"
#include "transfer/devices/screens/OVDeviceConnectionBarButtons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The device connection buttons of a briefing screen's bar, in one item: "connect" or, while a
// device is connected, "connected".
QAction *briefingListDeviceConnectionItem(QWidget *screen)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("deviceConnectionBarButtons"));
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new OVDeviceConnectionBarButtons(screen);
    // Both buttons move into the one holder, so the bar gets a single item whichever of them
    // applies.
    for (QToolButton *button : {buttons->connectButton(), buttons->disconnectButton()}) {
        button->setParent(holder);
        layout->addWidget(button);
    }
    buttons->refresh();
    return OVNavigationItem::barButtonItemWithCustomView(holder, screen);
}

// The store peers screen, in a sheet over the briefing screen.
QAction *briefingListStorePeersItem(QWidget *screen)
{
    auto *item = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("person.2")), QObject::tr("Peers"), screen);
    item->setObjectName(QStringLiteral("storePeersButton"));
    // The screen is also the connection's context: the connection ends with it, so the captured
    // pointer is not used after the screen is gone. Each trigger builds a new peers screen.
    QObject::connect(item, &QAction::triggered, screen, [screen] {
        auto *navigation = new OVNavigationController(new OVPeerStorePeersTableViewController);
        navigation->setDoneButtonVisible(true);
        OVUIUtilities::showNavigationControllerAsFormSheet(navigation, screen);
    });
    return item;
}

} // namespace

BriefingListViewController::Hooks OVBriefingListPresenters::hooks()
{
    // The functions are matched to the members of Hooks by position, so their order has to follow
    // that of the struct.
    return {
        [](Briefing *briefing) {
            OVMenuItemList items = OVBriefingDataTransferMenuItems::menuItemsForBriefing(briefing);
            items += OVPeerStoreBriefingTransferMenuItems::actionMenuItems();
            return items;
        },
        [](const OVMenuItem &item, Briefing *briefing, QWidget *from) {
            // Any id other than the copy item's goes to the peer store, so a further source of
            // items needs its own branch here.
            if (item.itemId() == OVBriefingDataTransferMenuItems::copyDataItemId())
                OVBriefingDataTransferMenuItems::performMenuItem(item, briefing, from);
            else
                OVPeerStoreBriefingTransferMenuItems::performAction(item.itemId(), from);
        },
        // An activated briefing goes to the device connected by TCP or the radio session.
        [](Briefing *) {
            OVPreferences *preferences = OVPreferences::sharedInstance();
            if (!preferences->tcpModeEnabled() && !preferences->multiPeerModeEnabled())
                return;
            // An enabled mode alone is not enough: outside TCP mode there must be radio peers, or
            // nothing is sent.
            if (!OVBriefingInterDeviceCommunication::isTCPMode() && !OVBriefingInterDeviceCommunication::hasRadioPeers())
                return;
            OVBriefingInterDeviceCommunication::sharedReceiver()->sendActiveBriefing();
        },
        [](QWidget *screen) {
            // The device item comes before the peers item; with the modes and the store switched
            // off the list is empty.
            QList<QAction *> items;
            OVPreferences *preferences = OVPreferences::sharedInstance();
            if (preferences->tcpModeEnabled() || preferences->multiPeerModeEnabled())
                items.append(briefingListDeviceConnectionItem(screen));
            if (preferences->peerStoreEnabled())
                items.append(briefingListStorePeersItem(screen));
            return items;
        },
    };
}
