/*
 * Runs a check that keeps re-arming itself: start arms the timer, and each tick arms it again and
 * calls startTask when canPerformTask agrees.
 */
#include "briefings/OVLoadsheetAutomatedSync.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClockTimer.h"
#include "preferences/OVPreferences.h"

OVLoadsheetAutomatedSync::OVLoadsheetAutomatedSync(QObject *parent) : QObject(parent)
{
    m_timer = new OVClockTimer(this);
    connect(m_timer, &OVClockTimer::timeout, this, &OVLoadsheetAutomatedSync::tick);
}

OVLoadsheetAutomatedSync::~OVLoadsheetAutomatedSync() = default;

bool OVLoadsheetAutomatedSync::canPerformTask() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences || !preferences->syncBriefingLoadsheet())
        return false;
    if (m_running)
        return false;
    // The store is asked last, so no fetch is made while the preference is off or the task is
    // running.
    return CoreDataHelper::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext()) != nullptr;
}

void OVLoadsheetAutomatedSync::startTask()
{
    m_running = true;
    Q_EMIT taskStarted();
}

void OVLoadsheetAutomatedSync::start()
{
    m_timer->start(repeatIntervalMs);
}

void OVLoadsheetAutomatedSync::stop()
{
    m_timer->stop();
}

bool OVLoadsheetAutomatedSync::isStarted() const
{
    return m_timer->isActive();
}

void OVLoadsheetAutomatedSync::tick()
{
    // Re-armed before the check, so a stop() made by a directly connected taskStarted handler
    // still holds.
    m_timer->start(repeatIntervalMs);
    if (canPerformTask())
        startTask();
}
