/*
 * Works out from the sleep preferences and the battery whether the screen may dim, and passes the
 * inverse to the application as its idle-timer-disabled switch. The rule runs once at construction
 * and again at battery notifications, through a single setter that keeps the stored flag and the
 * application in step.
 */
#include "appcore/OVPowerManagerDefault.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"

OVPowerManagerDefault::OVPowerManagerDefault(QObject *parent) : QObject(parent)
{
    OVNotificationCenter::defaultCenter()->addObserver(this, OVApplication::batteryStateDidChangeNotification(),
                                                       [this](const OVNotification &) { updateIdleTimerForBatteryState(); });
    // Applied at once, since otherwise the application would keep its earlier setting until the
    // battery first changes.
    applyIdleTimerRule();
}

OVPowerManagerDefault::~OVPowerManagerDefault()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

bool OVPowerManagerDefault::shouldEnableIdleTimer() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->sleepMode())
        return false;
    if (preferences->appGoesIdleDuringCharging())
        return true;
    // With sleep mode on and idling during charging off, Full gives false just as Charging does;
    // each remaining state gives true.
    const OVApplication::BatteryState battery = OVApplication::sharedApplication()->batteryState();
    return battery != OVApplication::BatteryState::Charging && battery != OVApplication::BatteryState::Full;
}

void OVPowerManagerDefault::setIdleTimerEnabledAndApply(bool enabled)
{
    m_idleTimerEnabled = enabled;
    OVApplication::sharedApplication()->setIdleTimerDisabled(!enabled);
}

void OVPowerManagerDefault::applyIdleTimerRule()
{
    setIdleTimerEnabledAndApply(shouldEnableIdleTimer());
}

void OVPowerManagerDefault::updateIdleTimerForBatteryState()
{
    // While the idle timer is held off (a synchronisation, or the rule said so) a battery change
    // does not release it; the app core re-evaluates at the next occasion.
    if (m_idleTimerEnabled)
        applyIdleTimerRule();
}

void OVPowerManagerDefault::endBackgroundTask()
{
    if (m_task)
        OVApplication::sharedApplication()->endBackgroundTask(*m_task);
    m_task = OVApplication::invalidBackgroundTaskIdentifier;
}
