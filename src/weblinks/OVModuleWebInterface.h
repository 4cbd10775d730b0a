#pragma once

#include "documentation/search/OVIndexerWebLinks.h"
#include "module/OVModule.h"
#include "weblinks/OVWeblinkSynchronizer.h"

// The module object of the web-interface tab.
class OVModuleWebInterface : public OVModule
{
    Q_OBJECT
public:
    // Its synchronisation module is the web-links synchronizer, which the registry hands the
    // synchronisation controller when the module is enabled.
    explicit OVModuleWebInterface(QObject *parent = nullptr) : OVModule(parent)
    {
        setModuleIndexer(new OVIndexerWebLinks());
        setSynchronizeModule(new OVWeblinkSynchronizer());
    }

    // A logout with the leaving user's name deletes every web link (LinkListItem) and
    // refreshes the badge.
    void userWillLogoutNotification(const OVNotification &notification) override;
};
