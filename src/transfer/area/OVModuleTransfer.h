#pragma once

#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"

// The synchronisation module of the transfer area, present while
// transferOneDriveSynchronizationEnabled is on. It has no work of its own: every run ends as
// failed (code -1).
class OVSynchronizeTransfer : public OVSynchronizeModule
{
    Q_OBJECT
public:
    explicit OVSynchronizeTransfer(QObject *parent = nullptr) : OVSynchronizeModule(parent) {}
    void synchronize() override;
    // Any thread; the ending itself runs on the main thread.
    void finalizeSynchronization();
};

// The module object of the Transfer Area tab: its title, the performance tool's output file moved
// out of the inbox at set-up, and the emptying of the area when a user signs out. Its URL handler
// takes the files handed to the app.
class OVModuleTransfer : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleTransfer(QObject *parent = nullptr);

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    // A sign-out that names the leaving user empties the transfer area but for "peerStore".
    void userWillLogoutNotification(const OVNotification &notification) override;

private:
    void moveOPTFileFromInbox();
};
