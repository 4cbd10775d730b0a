#pragma once

#include "briefings/sync/OVBriefingHistoryFetchManager.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVDownloadResult.h"
#include "network/OVURLRequest.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class Briefing;
class BriefingDefinition;
class BriefingDescription;
class OVBriefingDownloadManager;
class OVBriefingSynchronizer;
class OVManagedObject;
class OVManagedObjectContext;
class OVRequestManager;
class OVServerStatus;
class OVXMLDocument;
class OVXMLElement;

// The download step of the briefing synchronisation. Against the first-generation server it asks
// for the list of definitions and briefings (SOAP GetBriefings), brings the store in line with it
// (reconciliation) and fetches the briefing history; against the second generation a new
// OVBriefingSynchronizer reads the metadata. Then the package phase: every definition and briefing
// version without a package is downloaded (to a temporary file, checked against its MD5, only then
// taken), expanded, and the downloaded briefings get their sections and notes; update packages
// are merged. The second generation confirms the downloads before the set-up.
//
// Ends in Finished, Failed (with error()) or, after stop(), Cancelled, and tells the delegate
// synchronizeDidSynchWithError. All of its work runs on the main thread in managedObjectContext().
class OVSynchronizeBriefingsDownload : public OVSynchronizeModule, public OVBriefingHistoryFetchManagerDelegate
{
    Q_OBJECT
public:
    explicit OVSynchronizeBriefingsDownload(QObject *parent = nullptr);
    ~OVSynchronizeBriefingsDownload() override;

    QString name() const override { return QStringLiteral("OVSynchronizeBriefingsDownload"); }
    OVManagedObjectContext *managedObjectContext() const;
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }
    OVBriefingSynchronizer *briefingSynchronizer() const { return m_synchronizer.get(); }

    void synchronize() override;
    void stop() override;

    // The change check of the second-generation server, answered by the kept synchronizer.
    std::optional<OVURLRequest> createCheckChangesRequest();
    std::optional<qint64> handleCheckChangesResponseData(const std::optional<QByteArray> &data);

    // ---- List reconciliation (first generation), in managedObjectContext().
    void handleBriefingDefinitionsInResponseXmlDocument(const OVXMLDocument &document);
    void handleBriefingsInResponseXmlDocument(const OVXMLDocument &document);
    BriefingDefinition *createBriefingDefinitionWithXmlElement(const OVXMLElement &element);
    void updateBriefingMetadata(Briefing *briefing, const OVXMLElement &element, bool isMaster);
    Briefing *addNewBriefingVersion(const QList<Briefing *> &localBriefings, const OVXMLElement &element, bool isUUpdate);
    Briefing *addCompletelyNewBriefingAndBriefingDescription(const OVXMLElement &element, bool isMaster, bool isUUpdate);
    void deleteBriefingDescriptions(const QStringList &listedIds, const QStringList &localIds);
    QStringList allOVIDsForEntity(const QString &entityName) const;
    // The text of the last child element of that name (none when absent).
    static QString lastChildText(const OVXMLElement &element, const QString &name);

    // ---- Package phase
    void downloadPackages();
    QList<OVManagedObject *> unloadedItems() const;
    // Checks, stores and expands one finished download; reports the item to the delegate.
    void handleDownloadedItem(OVManagedObject *item, const OVDownloadResult &result, const QString &displayName,
                              const QString &serverPath);
    void completeBriefingInitialization();

    // ---- History delegate
    void didFinishFetchingBriefingHistoryWithError(const std::optional<OVError> &error) override;

private:
    void synchronizeOrvanta20();
    void synchronizeGetBriefings();
    void handleData(const QByteArray &data);
    void requestBriefingHistory();
    void setErrorUnlessSet(const OVError &error);
    void finalizeSynchronization();

    QPointer<OVManagedObjectContext> m_context;
    std::unique_ptr<OVBriefingHistoryFetchManager> m_historyFetchManager;
    std::shared_ptr<OVBriefingDownloadManager> m_downloadManager;
    std::shared_ptr<OVRequestManager> m_requestManager;
    std::unique_ptr<OVBriefingSynchronizer> m_synchronizer;
    std::shared_ptr<bool> m_alive;
    bool m_running = false;
};
