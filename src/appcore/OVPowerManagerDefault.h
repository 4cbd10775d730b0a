#pragma once

#include "appcore/OVPowerManager.h"

#include <QObject>

// The app's power manager. Keeps the application's idle timer disabled exactly while
// isIdleTimerEnabled is false, and re-applies the rule when the battery state changes.
class OVPowerManagerDefault : public QObject, public OVPowerManager
{
    Q_OBJECT
public:
    explicit OVPowerManagerDefault(QObject *parent = nullptr);
    ~OVPowerManagerDefault() override;

    bool isIdleTimerEnabled() const override { return m_idleTimerEnabled; }
    void setIsIdleTimerEnabled(bool enabled) override { m_idleTimerEnabled = enabled; }
    std::optional<OVApplication::BackgroundTaskIdentifier> backgroundTaskIdentifier() const override { return m_task; }
    void setBackgroundTaskIdentifier(std::optional<OVApplication::BackgroundTaskIdentifier> identifier) override
    {
        m_task = identifier;
    }

    bool shouldEnableIdleTimer() const override;
    void updateIdleTimerForBatteryState() override;
    void endBackgroundTask() override;

    // isIdleTimerEnabled := the rule, and the application's idle timer follows.
    void applyIdleTimerRule();
    // isIdleTimerEnabled := enabled, and the application's idle timer follows.
    void setIdleTimerEnabledAndApply(bool enabled);

private:
    bool m_idleTimerEnabled = true;
    std::optional<OVApplication::BackgroundTaskIdentifier> m_task;
};
