#pragma once

#include "sync/OVAutomatedSync.h"

// Uploads pending eForms by itself: the common rule, immediate upload switched on, and at least
// one eReport submitted and waiting. GUI thread.
class OVEFormsAutomatedSync : public OVAutomatedSync
{
    Q_OBJECT
public:
    using OVAutomatedSync::OVAutomatedSync;
    bool canPerformTask() override;
};
