#pragma once

#include "module/OVModule.h"

// The module object of the applications tab.
class OVModuleApplications : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleApplications(QObject *parent = nullptr) : OVModule(parent) {}

    // A logout with the leaving user's name deletes the whole catalogue (every DeploymentItem);
    // the next synchronisation rebuilds it. The badge is left as it is.
    void userWillLogoutNotification(const OVNotification &notification) override;
};
