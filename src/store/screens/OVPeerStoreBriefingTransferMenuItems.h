#pragma once

#include "ui/OVMenuItem.h"

#include <QString>

class OVPeerStoreBriefingTransferPeersTableViewController;
class QWidget;

// The briefing list's store action "Transfer active briefing to other device": offered while the
// peer-to-peer store is switched on; run, it opens the transfer target picker when the store also
// sees at least one other device. Main thread.
class OVPeerStoreBriefingTransferMenuItems
{
public:
    static QString transferActiveBriefingItemId() { return QStringLiteral("transferActiveBriefingToOtherDevice"); }

    static OVMenuItemList actionMenuItems();
    // The picker shown from the given screen, or null when the item is not this one or the store
    // is off or sees no one.
    static OVPeerStoreBriefingTransferPeersTableViewController *performAction(const QString &itemId, QWidget *from);

    // The briefing page's hand-over entries: until the home screen has its connection dot, they
    // lead to the store's transfer when the store runs, else to the connection to a device (with
    // TCP or radio mode on).
    static OVMenuItemList briefingPageItems();
    // Runs one of them from the page (a transfer no other device can take is said by an alert);
    // false when the entry is not one of them.
    static bool performBriefingPageItem(const QString &itemId, QWidget *from);
};
