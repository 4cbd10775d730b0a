#pragma once

#include "store/OVPeerStoreManagerHooks.h"

// The store manager's way to the radio session, TCP mode, the receiver of store packages, the
// transfer presenter and the makers of the full collection managers. install() puts the one
// instance in place (main thread, at start-up).
class OVPeerStoreTransferHooks : public OVPeerStoreManagerHooks
{
public:
    static void install();

    void startMultiPeerHandler() override;
    void startTCPMode() override;
    void ensureBriefingReceiveObserverRegistered() override;
    void showSnackbar(const QString &text, const QString &imageName) override;
    void showAlertToSettings(const QString &title, const QString &message) override;
};
