#pragma once

#include "module/OVModule.h"

// The module object of the documentation tab. It carries the documentation indexer, which the
// menu parser finds through the module registry by this class's name, and the documentation's
// synchronisation module, which the module manager registers with the synchronisation.
class OVModuleDocumentation : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleDocumentation(QObject *parent = nullptr);

    // A logout with the leaving user's name removes every document and folder with the
    // documents' files, the menu XML and its backup, forgets the menu's hash and resets the
    // documentation synchronisation.
    void userWillLogoutNotification(const OVNotification &notification) override;
};
