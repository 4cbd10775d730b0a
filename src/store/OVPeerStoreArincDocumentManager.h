#pragma once

#include "store/OVPeerStoreCollectionManager.h"

// The collection of ARINC documents shared between the crew's devices.
// Made by the store manager with its instance; main thread only.
class OVPeerStoreArincDocumentManager : public OVPeerStoreCollectionManager
{
    Q_OBJECT
public:
    static QString collectionNameConstant() { return QStringLiteral("OrvantaArincDocuments"); }
    explicit OVPeerStoreArincDocumentManager(OVPeerStore *peerStore, QObject *parent = nullptr)
        : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent)
    {
    }
};
