/*
 * Builds the one menu entry that starts a copy of data into a briefing, and opens the sheet when
 * that entry is chosen; copyDataItemId ties the two steps together.
 */
#include "transfer/devices/screens/OVBriefingDataTransferMenuItems.h"

#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "platform/foundation/OVMainThread.h"
#include "transfer/devices/screens/OVTransferBriefingDataViewController.h"

#include <QDialog>

namespace OVBriefingDataTransferMenuItems {

QString copyDataItemId()
{
    return QStringLiteral("copyDataFromOtherOFPVersion");
}

OVMenuItemList menuItemsForBriefing(Briefing *briefing)
{
    if (!briefing || !briefing->briefingDescription())
        return {};
    return {OVMenuItem::menuItemWithItemId(copyDataItemId(), OVLocalizedString("Copy data from other OFP version"))};
}

QDialog *performMenuItem(const OVMenuItem &item, Briefing *briefing, QWidget *presenter)
{
    OV_ASSERT_MAIN_THREAD();
    // The id and the briefing are checked before anything is created, so an entry of another
    // action or a briefing without a description makes no screen object.
    if (item.itemId() != copyDataItemId() || !briefing || !briefing->briefingDescription())
        return nullptr;
    auto *screen = new OVTransferBriefingDataViewController;
    screen->setDelegate(presenter);
    screen->setBriefingDescription(briefing->briefingDescription());
    screen->setTargetBriefing(briefing);
    return screen->showFrom(presenter);
}

}
