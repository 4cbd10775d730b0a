/*
 * Turns network path updates into calls of one owner's handler. Updates and the starting path both
 * travel over the watch queue to Shared::deliver, which drops them unless monitoring is on. The
 * queued work holds Shared weakly, so it can outlast the object.
 */
#include "OVInternetReachability.h"

#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/network/OVNetworkPathMonitor.h"

#include <QCoreApplication>

#include <mutex>

// The handler is shared with updates already queued, so that a handler replaced or an object
// destroyed meanwhile is never called through a dangling pointer.
struct OVInternetReachability::Shared
{
    std::mutex mutex;
    ChangeHandler handler;
    bool monitoring = false;
    bool startPending = false;

    void deliver(const OVNetworkPathMonitor::Path &path)
    {
        // The handler is copied under the lock and called after it is released, so a handler may
        // call stopMonitoring or startMonitoring without locking the same non-recursive mutex
        // twice.
        ChangeHandler current;
        {
            std::lock_guard lock(mutex);
            if (!monitoring)
                return;
            current = handler;
        }
        if (current)
            current(path.satisfied ? OVInternetReachabilityStatus::reachable : OVInternetReachabilityStatus::notReachable);
    }
};

OVInternetReachability::OVInternetReachability()
    : m_shared(std::make_shared<Shared>())
{
}

OVInternetReachability::OVInternetReachability(ChangeHandler reachabilityChangeHandler)
    : OVInternetReachability()
{
    // No lock is needed yet: nothing else has seen m_shared.
    m_shared->handler = std::move(reachabilityChangeHandler);
    if (!OVFirstPaintGate::isWaiting()) {
        startMonitoring();
        return;
    }
    // The watch's thread is nothing a first screen needs.
    m_shared->startPending = true;
    m_startContext = std::make_unique<QObject>();
    // The callback holds a bare this, so it relies on m_startContext to drop it when the object
    // goes.
    OVFirstPaintGate::runAfterFirstPaint(m_startContext.get(), [this] {
        {
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->startPending)
                return; // stopped or started meanwhile
        }
        startMonitoring();
    });
}

OVInternetReachability::~OVInternetReachability()
{
    // The waiting start goes first, so that it cannot switch monitoring on again after the stop
    // below.
    m_startContext.reset();
    stopMonitoring();
}

OVDispatchQueue *OVInternetReachability::queue() const
{
    // Made on first use, once even when several threads ask; status() alone makes no thread.
    std::call_once(m_queueMade, [this] { m_queue = std::make_unique<OVDispatchQueue>(QStringLiteral("OVPathMonitor")); });
    return m_queue.get();
}

void OVInternetReachability::startMonitoring()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->startPending = false;
        // A second start returns here, so there is one connection and a change is not reported
        // twice.
        if (m_shared->monitoring)
            return;
        m_shared->monitoring = true;
    }
    OVDispatchQueue *watchQueue = queue();
    OVNetworkPathMonitor *monitor = OVNetworkPathMonitor::shared();
    std::weak_ptr<Shared> weak = m_shared;
    // Connected before the current path is read: a change between the two steps is then delivered
    // as an update. The other order could miss it.
    m_connection = QObject::connect(monitor, &OVNetworkPathMonitor::pathUpdated, watchQueue->context(),
                                    [weak](const OVNetworkPathMonitor::Path &path) {
                                        if (auto shared = weak.lock())
                                            shared->deliver(path);
                                    }, Qt::QueuedConnection);
    // A started monitor reports the path it starts on, as the system's monitor does.
    const OVNetworkPathMonitor::Path initial = monitor->currentPath();
    watchQueue->async([weak, initial] {
        if (auto shared = weak.lock())
            shared->deliver(initial);
    });
}

void OVInternetReachability::stopMonitoring()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Updates already queued find this false in deliver and end there; disconnecting alone
        // would not hold back the queued starting path.
        m_shared->monitoring = false;
        m_shared->startPending = false;
    }
    QObject::disconnect(m_connection);
}

OVInternetReachabilityStatus OVInternetReachability::status() const
{
    return OVNetworkPathMonitor::shared()->currentPath().satisfied ? OVInternetReachabilityStatus::reachable
                                                                   : OVInternetReachabilityStatus::notReachable;
}

bool OVInternetReachability::isCellular() const
{
    return OVNetworkPathMonitor::shared()->currentPath().cellular;
}

QString OVInternetReachability::stringForReachability() const
{
    // One snapshot serves both tests, so the answer cannot mix two paths. A satisfied path that is
    // not cellular reads "wifi", whatever its link.
    const OVNetworkPathMonitor::Path path = OVNetworkPathMonitor::shared()->currentPath();
    if (!path.satisfied)
        return QCoreApplication::translate("OVInternetReachability", "disconnected");
    if (path.cellular)
        return QCoreApplication::translate("OVInternetReachability", "cellular");
    return QCoreApplication::translate("OVInternetReachability", "wifi");
}

OVInternetReachability::ChangeHandler OVInternetReachability::reachabilityChangeHandler() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->handler;
}
