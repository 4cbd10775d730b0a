/*
 * Runs registered launch handlers at or after a requested date by means of single-shot timers. An
 * identifier is registered first, then submitTaskRequest() starts its timer, whose timeout goes
 * through runTask(). A handler stays registered after a run, but a request is used up, so periodic
 * work has to submit again.
 */
#include "platform/application/OVBackgroundTaskScheduler.h"

#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QTimer>
#include <limits>

OVBackgroundTaskScheduler *OVBackgroundTaskScheduler::sharedScheduler()
{
    return OVSharedInstance<OVBackgroundTaskScheduler>::get([] { return new OVBackgroundTaskScheduler; });
}

void OVBackgroundTaskScheduler::resetSharedScheduler()
{
    OVSharedInstance<OVBackgroundTaskScheduler>::reset();
}

bool OVBackgroundTaskScheduler::registerForTaskWithIdentifier(const QString &identifier, LaunchHandler handler)
{
    // The first registration wins; a later one for the same identifier leaves it in place.
    if (identifier.isEmpty() || !handler || m_handlers.contains(identifier))
        return false;
    m_handlers.insert(identifier, std::move(handler));
    return true;
}

bool OVBackgroundTaskScheduler::submitTaskRequest(const QString &identifier, const QDateTime &earliestBeginDate,
                                                  OVError *error)
{
    if (!m_handlers.contains(identifier))
        return OVError::fail(error, OVError(OVError::appDomain(), 1, QStringLiteral("Background task"),
                                            QStringLiteral("No launch handler is registered for ") + identifier));
    cancelTaskRequest(identifier);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // A date 90 seconds ahead gives 90000 ms. One 5 seconds past gives -5000, raised to 0, so the
    // task runs once the event loop is reached again.
    const qint64 wait = std::clamp<qint64>(OVClock::now().msecsTo(earliestBeginDate), 0,
                                           std::numeric_limits<int>::max());
    timer->setInterval(static_cast<int>(wait));
    connect(timer, &QTimer::timeout, this, [this, identifier] { runTask(identifier); });
    m_pending.insert(identifier, Pending{earliestBeginDate, timer});
    timer->start();
    return true;
}

std::optional<QDateTime> OVBackgroundTaskScheduler::pendingRequestDate(const QString &identifier) const
{
    auto it = m_pending.constFind(identifier);
    if (it == m_pending.constEnd())
        return std::nullopt;
    return it->earliestBeginDate;
}

void OVBackgroundTaskScheduler::cancelTaskRequest(const QString &identifier)
{
    auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    // Not deleted on the spot: runTask() comes here from this timer's own timeout, and its
    // identifier refers to the copy held by that connection's lambda.
    it->timer->deleteLater();
    m_pending.erase(it);
}

std::shared_ptr<OVBackgroundTask> OVBackgroundTaskScheduler::runTask(const QString &identifier)
{
    auto handler = m_handlers.constFind(identifier);
    if (handler == m_handlers.constEnd())
        return nullptr;
    // Dropped before the handler runs, so that a request the handler submits for the same
    // identifier survives.
    cancelTaskRequest(identifier);
    auto task = std::make_shared<OVBackgroundTask>(identifier);
    // A copy: the handler may submit the next request, which must not disturb this call.
    LaunchHandler run = *handler;
    run(task);
    return task;
}
