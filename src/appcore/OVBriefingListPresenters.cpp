#include "appcore/OVBriefingListPresenters.h"

#include "briefings/screens/BriefingListViewController.h"
#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"
#include "transfer/devices/screens/OVBriefingDataTransferMenuItems.h"

void OVBriefingListPresenters::install()
{
    BriefingListViewController::setHooks({
        [](Briefing *briefing) {
            OVMenuItemList items = OVBriefingDataTransferMenuItems::menuItemsForBriefing(briefing);
            items += OVPeerStoreBriefingTransferMenuItems::actionMenuItems();
            return items;
        },
        [](const OVMenuItem &item, Briefing *briefing, QWidget *from) {
            if (item.itemId() == OVBriefingDataTransferMenuItems::copyDataItemId())
                OVBriefingDataTransferMenuItems::performMenuItem(item, briefing, from);
            else
                OVPeerStoreBriefingTransferMenuItems::performAction(item.itemId(), from);
        },
        {},
        {},
    });
}
