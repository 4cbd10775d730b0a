#pragma once

#include "sync/OVAutomatedSync.h"

// Sends the crew's read confirmations by itself while the user wants them sent at once: at a
// tick where the controller can synchronise, the pause after a failed run is over and a version
// waits to be confirmed, it starts a synchronisation of the confirmations alone (second
// generation: the confirmations synchronizer; first generation: the documents module reading the
// menu for confirmations only, whose confirmation step sends them).
//
// GUI thread, like its base.
class OVConfirmationsAutomatedSync : public OVAutomatedSync
{
    Q_OBJECT
public:
    using OVAutomatedSync::OVAutomatedSync;

    bool canPerformTask() override;
    void startTask() override;
};
