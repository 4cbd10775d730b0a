#pragma once

#include "store/OVPeerStoreManagerHooks.h"

#include <QString>

// The store manager's way to the radio session, TCP mode, the receiver of store packages, the
// transfer presenter and the makers of the full collection managers. The app's root puts the one
// instance in place, with the briefing page's hand-over entries.
class OVPeerStoreTransferHooks : public OVPeerStoreManagerHooks
{
public:
    // The briefing page's entry that opens the connection to a device nearby (TCP or radio mode).
    static QString connectToOtherDeviceItemId() { return QStringLiteral("connectToOtherDevice"); }

    void startMultiPeerHandler() override;
    void startTCPMode() override;
    void ensureBriefingReceiveObserverRegistered() override;
    void showSnackbar(const QString &text, const QString &imageName) override;
    void showAlertToSettings(const QString &title, const QString &message) override;
};
