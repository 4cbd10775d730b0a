#pragma once

#include "documentation/search/OVIndexerWebLinks.h"
#include "module/OVModule.h"
#include "weblinks/OVWeblinkSynchronizer.h"

// The module object of the web-interface tab: it carries the web-links synchronizer and indexer,
// titles the tab after the link marked as home tab ("Web-Interface" without one), keeps the
// badge at the server's count of new web links and removes every link at logout.
class OVModuleWebInterface : public OVModule
{
    Q_OBJECT
public:
    // Its synchronisation module is the web-links synchronizer, which the registry hands the
    // synchronisation controller when the module is enabled.
    explicit OVModuleWebInterface(QObject *parent = nullptr);
    ~OVModuleWebInterface() override;

    OVWeblinkSynchronizer *weblinkSynchronizer() const { return qobject_cast<OVWeblinkSynchronizer *>(synchronizeModule()); }

    void setTabItem(QObject *tabItem) override;
    // The first link of the main context with a home-tab URL names the tab.
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void setupObserver();
    // On the main thread, only while the module is enabled: the count when above 0, else none.
    void updateBadge() override;
    // A logout with the leaving user's name deletes every web link (LinkListItem) and
    // refreshes the badge.
    void userWillLogoutNotification(const OVNotification &notification) override;

private:
    bool m_observersSet = false;
};
