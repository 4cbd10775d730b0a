#pragma once

#include "documentation/search/OVIndexerWebLinks.h"
#include "module/OVModule.h"

// The module object of the web-interface tab.
class OVModuleWebInterface : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleWebInterface(QObject *parent = nullptr) : OVModule(parent) { setModuleIndexer(new OVIndexerWebLinks()); }

    // A logout with the leaving user's name deletes every web link (LinkListItem) and
    // refreshes the badge.
    void userWillLogoutNotification(const OVNotification &notification) override;
};
