#pragma once

#include "module/OVModule.h"

class OVSynchronizeApplications;

// The module object of the applications tab: it carries the catalogue's synchronisation module,
// titles the tab and keeps its badge at the server's count of new catalogue content.
class OVModuleApplications : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleApplications(QObject *parent = nullptr);
    ~OVModuleApplications() override;

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void setupObserver();
    // On the main thread, only while the module is enabled: the count when above 0, else none.
    void updateBadge() override;
    // A logout with the leaving user's name deletes the whole catalogue (every DeploymentItem);
    // the next synchronisation rebuilds it. The badge is left as it is.
    void userWillLogoutNotification(const OVNotification &notification) override;

private:
    bool m_observersSet = false;
};
