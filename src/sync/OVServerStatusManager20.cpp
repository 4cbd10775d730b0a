#include "sync/OVServerStatusManager20.h"

#include "platform/application/OVBackgroundTask.h"
#include "platform/foundation/OVSharedInstance.h"
#include "sync/OVCheckServerChangesScheduler.h"

#include <QPointer>
#include <QTimer>

OVServerStatusManager20 *OVServerStatusManager20::shared()
{
    return OVSharedInstance<OVServerStatusManager20>::get([] { return new OVServerStatusManager20; });
}

void OVServerStatusManager20::resetShared()
{
    OVSharedInstance<OVServerStatusManager20>::reset();
}

OVServerStatusManager20::OVServerStatusManager20() = default;

void OVServerStatusManager20::startServerChangesChecker()
{
    if (m_timer)
        m_timer->stop();
    else {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] { runChecks({}); });
    }
    m_timer->setInterval(m_repeatInterval * 1000);
    m_timer->start();
}

void OVServerStatusManager20::stopServerChangesChecker()
{
    m_checking = false;
    if (m_timer)
        m_timer->stop();
}

bool OVServerStatusManager20::isServerChangesCheckerRunning() const
{
    return m_timer && m_timer->isActive();
}

void OVServerStatusManager20::runChecks(std::function<void()> done)
{
    m_checking = true;
    QPointer<OVServerStatusManager20> self = this;
    auto finish = [self, done = std::move(done)] {
        if (self) {
            self->m_checking = false;
            Q_EMIT self->serverChangesChecked();
        }
        if (done)
            done();
    };
    if (m_checker)
        m_checker(finish);
    else
        finish();
}

void OVServerStatusManager20::handleCheckServerChangesBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task,
                                                                    OVCheckServerChangesScheduler *scheduler)
{
    auto complete = [task, scheduler] {
        if (task)
            task->setTaskCompletedWithSuccess(true);
        if (scheduler)
            scheduler->scheduleCheckServerChangesBackgroundTask();
    };
    if (m_networkUsable && !m_networkUsable()) {
        complete();
        return;
    }
    runChecks(complete);
}
