#pragma once

#include "module/OVModule.h"

// The module object of the notices tab: its title and its badge ("WARNING" while a notice is past
// its confirmation deadline, else the notices still to confirm, else the server's count of new
// notices). The badge follows the end of each documents synchronisation. Main thread.
class OVModuleNotices : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleNotices(QObject *parent = nullptr);

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void setupObserver();
    void updateBadge() override;
    void userDidLogoutNotification(const OVNotification &notification) override;
    void handleDataModelChange(const OVContextSaveInfo &info) override;
    void receiveServerStatusDidChangeNotification();

private:
    bool m_observersSet = false;
};
