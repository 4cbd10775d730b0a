#pragma once

#include "module/OVModule.h"

// The module object of the transfer tab; its URL handler takes the files handed to the app.
class OVModuleTransfer : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleTransfer(QObject *parent = nullptr);

    // A logout with the leaving user's name empties the transfer area (the app's documents
    // folder) but for the peer-to-peer store's folder "peerStore".
    void userWillLogoutNotification(const OVNotification &notification) override;
};
