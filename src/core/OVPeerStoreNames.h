#pragma once

#include "core/OVLocalized.h"

#include <QString>

// The names the peer-to-peer store's manager speaks by: the notifications it posts, the keys of
// their user info, its settings and its collections. Apart from the manager so that pages and
// screens below the store can post and observe them. Plain constants; any thread.
class OVPeerStoreNames
{
public:
    // Notification names; the text of each equals its name.
    static QString peerStoreReceiveBriefingPackageNotification() { return QStringLiteral("peerStoreReceiveBriefingPackageNotification"); }
    static QString peerStoreGainConnectionNotification() { return QStringLiteral("peerStoreGainConnectionNotification"); }
    static QString peerStoreLostConnectionNotification() { return QStringLiteral("peerStoreLostConnectionNotification"); }
    static QString peerStoreCollectionUpdated() { return QStringLiteral("peerStoreCollectionUpdated"); }
    static QString peerStoreReceivingBriefingProgress() { return QStringLiteral("peerStoreReceivingBriefingProgress"); }
    // Posted without object when a briefing page changed a form file of its flight folder; user
    // info "peerStoreID", "briefingPeerStoreID", "fileName", "templateFileName", "formDataArray".
    static QString peerStoreUpdatedArincDocument() { return QStringLiteral("peerStoreUpdatedArincDocument"); }
    static QString peerStoreSynchronizeProgressUpdated() { return QStringLiteral("peerStoreSynchronizeProgressUpdated"); }
    static QString peerStoreSynchronizeFinished() { return QStringLiteral("peerStoreSynchronizeFinished"); }

    // Keys of the progress notification's user info.
    static QString downloadPercentageAttributeName() { return QStringLiteral("downloadPercentage"); }
    static QString briefingOVIDAttributeName() { return QStringLiteral("briefingOVID"); }
    static QString briefingServerPathAttributeName() { return QStringLiteral("serverPath"); }
    static QString arincDocumentIDAttributeName() { return QStringLiteral("arincDocumentID"); }
    static QString briefingDocumentPdfGeneratedFileNameAttributeName() { return QStringLiteral("briefingDocumentPdfGeneratedFileName"); }
    // The text of the overlay shown while the store synchronises a page's data.
    static QString synchronizingProgressIndicatorText() { return OVLocalizedString("Synchronizing data"); }

    static QString peerStoreEnabledPropertyName() { return QStringLiteral("peerStoreEnabled"); }
    static QString multiPeerModeEnabledPropertyName() { return QStringLiteral("multiPeerModeEnabled"); }
    static QString tcpModeEnabledPropertyName() { return QStringLiteral("tcpModeEnabled"); }
    static QString peerStoreBriefingDefinitionsCollectionName() { return QStringLiteral("OrvantaBriefingDefinitions"); }
    static QString peerStoreBriefingCollectionName() { return QStringLiteral("OrvantaBriefings"); }
    static QString peerStoreBriefingDocumentsCollectionName() { return QStringLiteral("OrvantaBriefingDocuments"); }
    static QString peerStoreArincDocumentsCollectionName() { return QStringLiteral("OrvantaArincDocuments"); }
    static QString peerStoreArincDocumentsXMLCollectionName() { return QStringLiteral("OrvantaArincDocumentsXML"); }
};
