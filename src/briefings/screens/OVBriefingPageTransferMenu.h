#pragma once

#include "ui/OVMenuItem.h"

#include <QString>
#include <functional>

class QWidget;

// The briefing page's entries for handing the briefing to another device of the crew (connect to
// a device nearby, transfer the active briefing through the store). The transfer layer, which
// lives above the briefings, installs them at start-up; without it the page offers none.
// Main thread.
namespace OVBriefingPageTransferMenu {

using Items = std::function<OVMenuItemList()>;
// Runs a chosen entry from the page; false when the entry is not one of these.
using Perform = std::function<bool(const QString &itemId, QWidget *from)>;

void install(Items items, Perform perform);
OVMenuItemList items();
bool perform(const QString &itemId, QWidget *from);

}
