#pragma once

#include "platform/application/OVApplication.h"

#include <optional>

// Whether the screen may dim while the app is in front, and the one background task that lets
// network work finish after the app leaves the screen.
class OVPowerManager
{
public:
    virtual ~OVPowerManager() = default;

    virtual bool isIdleTimerEnabled() const = 0;
    virtual void setIsIdleTimerEnabled(bool enabled) = 0;
    virtual std::optional<OVApplication::BackgroundTaskIdentifier> backgroundTaskIdentifier() const = 0;
    virtual void setBackgroundTaskIdentifier(std::optional<OVApplication::BackgroundTaskIdentifier> identifier) = 0;

    // The idle-timer rule from the sleep-mode preferences and the battery state.
    virtual bool shouldEnableIdleTimer() const = 0;
    virtual void updateIdleTimerForBatteryState() = 0;
    virtual void endBackgroundTask() = 0;
};
