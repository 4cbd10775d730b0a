#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVManagedObjectID.h"
#include "store/OVPeerStoreCollectionManager.h"

#include <QDateTime>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class BriefingDefinition;
class OVFetchedResultsController;

// Keeps the briefing definitions of the object store in step with "OrvantaBriefingDefinitions",
// one row per definition (identified by its id and version guid), the package zip travelling as
// an attachment when the definition is newer than its row. Local inserts, updates and deletions
// reach the collection; at the end of a synchronisation run every definition is compared with
// its row: the newer definition is sent, otherwise the row's values are copied in.
//
// Nothing in the app makes this manager yet (the store manager leaves the collection alone);
// whoever makes it gives it the store instance and calls setupFetchedResultsController. Main
// thread; the object store's main context is used throughout.
class OVPeerStoreBriefingDefinitionManager : public OVPeerStoreCollectionManager, public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    static QString briefingDefinitionPeerStoreCollectionName() { return QStringLiteral("OrvantaBriefingDefinitions"); }
    static QString ovIDAttributeName() { return QStringLiteral("ovID"); }
    static QString versionGuidAttributeName() { return QStringLiteral("versionGuid"); }
    static QString creationDateAttributeName() { return QStringLiteral("creationDate"); }
    static QString modificationDateAttributeName() { return QStringLiteral("modificationDate"); }
    static QString displayNameAttributeName() { return QStringLiteral("displayName"); }
    static QString serverPathAttributeName() { return QStringLiteral("serverPath"); }
    static QString packageHashAttributeName() { return QStringLiteral("packageHash"); }
    static QString attachmentAttributeName() { return QStringLiteral("attachment"); }

    explicit OVPeerStoreBriefingDefinitionManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingDefinitionManager() override;

    static std::optional<QDateTime> latestChangeDate(const BriefingDefinition *definition);
    static QString makePeerStoreID(const BriefingDefinition *definition);
    static void ensurePeerStoreID(BriefingDefinition *definition);
    // The package zip in the briefings folder; empty when the package hash is not a plain name.
    static QString packageFilePath(const BriefingDefinition *definition);
    // A later than B: both present and A > B, or A present and B not.
    static bool isLater(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b);
    // The row's modification date, else its creation date; none when neither parses.
    static std::optional<QDateTime> remoteDate(const QVariantMap &row);

    void setupFetchedResultsController() override;

    // Writes; the optional completion (main thread) runs once the store work has ended.
    void addPeerStore(BriefingDefinition *definition, std::function<void()> completion = {});
    void updateBriefingDefinitionValuesInPeerStoreWith(BriefingDefinition *definition, std::function<void()> completion = {});
    void assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingDefinitionObjectID);
    static void assignValuesOperation(const QVariantMap &peerStoreValues, BriefingDefinition *definition);

    // Runs the reconciliation when a synchronisation run ends (2 to 4, 5 or 6).
    void syncStateDidChange(const QVariantMap &change);
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                   const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath) override;

Q_SIGNALS:
    void reconciliationFinished();
    // A change report's store work has ended.
    void changeHandled();

private:
    void lookUpRow(const QString &peerStoreID, const QString &failureText, std::function<void(bool ok, std::optional<QVariantMap> row)> done);
    void reconcile();

};
