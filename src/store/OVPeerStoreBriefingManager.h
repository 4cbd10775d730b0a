#pragma once

#include "store/OVPeerStoreCollectionManager.h"

// The collection of briefings the crew's devices publish, one row per local briefing version.
// Made by the store manager with its instance; main thread only. Holds the texts both sides of a
// received package use as keys.
class OVPeerStoreBriefingManager : public OVPeerStoreCollectionManager
{
    Q_OBJECT
public:
    static QString collectionNameConstant() { return QStringLiteral("OrvantaBriefings"); }
    static QString constPeerStoreLocalURLAttributeName() { return QStringLiteral("localURL"); }
    static QString constPeerStoreReceivedFromAttributeName() { return QStringLiteral("receivedFrom"); }
    static QString constPeerStorePackageHashAttributeName() { return QStringLiteral("packageHash"); }
    static QString constPeerStoreIDAttributeName() { return QStringLiteral("peerStoreID"); }
    static QString constPeerStoreBriefingAttributesAttributeName() { return QStringLiteral("briefingAttributes"); }
    static QString constPeerStoreBriefingServerGuidAttributeName() { return QStringLiteral("BriefingServerGuid"); }
    static QString constPeerStoreBriefingStatusAttributeName() { return QStringLiteral("BriefingStatus"); }

    explicit OVPeerStoreBriefingManager(OVPeerStore *peerStore, QObject *parent = nullptr)
        : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent)
    {
    }

    // Ends a running receive of a peer's briefing; nothing runs one in this form yet.
    void cancelActiveBriefingWorkflow() { ++m_cancelledWorkflows; }
    int cancelledWorkflowCount() const { return m_cancelledWorkflows; }

private:
    int m_cancelledWorkflows = 0;
};
