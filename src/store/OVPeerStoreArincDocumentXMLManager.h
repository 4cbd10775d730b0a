#pragma once

#include "store/OVPeerStoreCollectionManager.h"

// The collection of the form data of ARINC XML documents shared between the crew's devices.
// Made by the store manager with its instance; main thread only.
class OVPeerStoreArincDocumentXMLManager : public OVPeerStoreCollectionManager
{
    Q_OBJECT
public:
    static QString collectionNameConstant() { return QStringLiteral("OrvantaArincDocumentsXML"); }
    explicit OVPeerStoreArincDocumentXMLManager(OVPeerStore *peerStore, QObject *parent = nullptr)
        : OVPeerStoreCollectionManager(peerStore, collectionNameConstant(), parent)
    {
    }
};
