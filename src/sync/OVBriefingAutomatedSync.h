#pragma once

#include "sync/OVAutomatedSync.h"

// Uploads finalised briefings by itself: the common rule, not paused, immediate upload switched
// on, and at least one briefing finalised. The briefing list pauses it while it uploads itself.
// GUI thread.
class OVBriefingAutomatedSync : public OVAutomatedSync
{
    Q_OBJECT
public:
    using OVAutomatedSync::OVAutomatedSync;

    bool isPaused() const { return m_isPaused; }
    void setIsPaused(bool paused) { m_isPaused = paused; }

    bool canPerformTask() override;
    void startTask() override;

private:
    bool m_isPaused = false;
};
