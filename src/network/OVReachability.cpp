/*
 * Translates the path monitor's state into reachability flags and announces their changes.
 * Construction starts the observation; from then on checkFlags() runs for each path update,
 * compares the new flags with the stored ones and posts when they differ. The queries without
 * arguments ask the monitor afresh instead of using the stored flags, so they can be ahead of the
 * last notification.
 */
#include "OVReachability.h"

#include "network/OVReachability.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/network/OVNetworkPathMonitor.h"

#include <QCoreApplication>

OVReachability *OVReachability::shared()
{
    return OVSharedInstance<OVReachability>::getForProcess([] { return new OVReachability; });
}

OVReachability::OVReachability()
{
    // The path monitor stands for the any-address reference; it always exists here.
    m_hasReference = OVNetworkPathMonitor::shared() != nullptr;
    if (!m_hasReference)
        return;
    m_reachableOnWWAN = true;
    startObserving();
}

std::optional<OVReachability::Error> OVReachability::startObserving()
{
    if (!m_hasReference || m_running)
        return std::nullopt;
    m_connection = connect(OVNetworkPathMonitor::shared(), &OVNetworkPathMonitor::pathUpdated, this,
                           [this] { checkFlags(); }, Qt::QueuedConnection);
    // Every check runs on the main thread, the first one too, so the flags have one writer.
    QMetaObject::invokeMethod(this, [this] { checkFlags(); }, Qt::QueuedConnection);
    m_running = true;
    return std::nullopt;
}

// Afterwards currentFlags() has no value: status() gives 0, both queries give false, and a check
// still queued posts nothing. The flags stored last stay readable.
void OVReachability::stopObserving()
{
    if (m_hasReference) {
        disconnect(m_connection);
        // Stopping drops the reference: the monitor does not observe again.
        m_hasReference = false;
    }
    m_running = false;
}

std::optional<quint32> OVReachability::currentFlags() const
{
    if (!m_hasReference)
        return std::nullopt;
    const OVNetworkPathMonitor::Path path = OVNetworkPathMonitor::shared()->currentPath();
    // Just two of the flags can arise here; a usable cellular path gives 2 | 0x40000 = 0x40002.
    quint32 flags = 0;
    if (path.satisfied)
        flags |= Reachable;
    if (path.cellular)
        flags |= IsWWAN;
    return flags;
}

void OVReachability::checkFlags()
{
    const std::optional<quint32> flags = currentFlags();
    // The stored flags begin at 0, so a first check without any network posts nothing.
    if (!flags || *flags == m_flags)
        return;
    m_flags = *flags;
    OVNotificationCenter::defaultCenter()->postNotification(OVReachability::flagsChangedNotification(), this);
}

bool OVReachability::isNetworkReachable(quint32 flags, bool reachableOnWWAN)
{
    if (!(flags & Reachable))
        return false;
    // Either bit alone does not rule out a connection; the two together do.
    if ((flags & ConnectionRequired) && (flags & TransientConnection))
        return false;
    if (flags & IsWWAN)
        return reachableOnWWAN;
    return true;
}

bool OVReachability::isReachableWithoutCellular(quint32 flags)
{
    return (flags & Reachable) && !(flags & IsWWAN);
}

// 0 is unreachable, 1 reachable without cellular, 2 reachable over cellular. Flags 0x40002 give 2,
// or 0 when cellular is not allowed.
int OVReachability::status(quint32 flags, bool reachableOnWWAN)
{
    if (!isNetworkReachable(flags, reachableOnWWAN))
        return 0;
    return isReachableWithoutCellular(flags) ? 1 : 2;
}

bool OVReachability::isNetworkReachable() const
{
    const auto flags = currentFlags();
    return flags && isNetworkReachable(*flags, m_reachableOnWWAN);
}

bool OVReachability::isReachableWithoutCellular() const
{
    const auto flags = currentFlags();
    return flags && isReachableWithoutCellular(*flags);
}

int OVReachability::status() const
{
    const auto flags = currentFlags();
    return flags ? status(*flags, m_reachableOnWWAN) : 0;
}
