#pragma once

#include "store/OVPeerStoreCollectionManager.h"

// The collection of briefing documents shared between the crew's devices.
// Made by the store manager with its instance; main thread only.
class OVPeerStoreBriefingDocumentManager : public OVPeerStoreCollectionManager
{
    Q_OBJECT
public:
    static QString collectionNameConstant() { return QStringLiteral("OrvantaBriefingDocuments"); }
    explicit OVPeerStoreBriefingDocumentManager(OVPeerStore *peerStore, QObject *parent = nullptr)
        : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent)
    {
    }
};
