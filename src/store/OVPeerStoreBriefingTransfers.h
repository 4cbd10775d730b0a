#pragma once

#include <QString>

// What the store manager does with the manager of the briefing-transfers collection: it makes one
// per store instance (through its hooks, or the least form below the briefings when none are
// installed), starts it with startObserving() and observePeers(), starts it again with
// startObserving() when sync restarts, and ends it with stopObserving() before releasing it.
// Main thread only.
class OVPeerStoreBriefingTransfers
{
public:
    static QString collectionNameConstant() { return QStringLiteral("OrvantaBriefingTransfers"); }

    virtual ~OVPeerStoreBriefingTransfers() = default;

    virtual void startObserving() = 0;
    virtual void observePeers() = 0;
    virtual void stopObserving() = 0;
    virtual bool isObserving() const = 0;
};
