#pragma once

#include "ui/OVMenuItem.h"

class Briefing;
class QDialog;
class QWidget;

// The briefing list's action that copies data from another OFP version of a briefing: the menu
// entry, and what choosing it does (the "Select source OFP" sheet for that briefing).
namespace OVBriefingDataTransferMenuItems {

QString copyDataItemId();
// The entry for the briefing; none without a briefing description.
OVMenuItemList menuItemsForBriefing(Briefing *briefing);
// Runs a chosen entry: opens the sheet over the presenter. Null for an entry of another action.
QDialog *performMenuItem(const OVMenuItem &item, Briefing *briefing, QWidget *presenter);

}
