#pragma once

#include "module/OVSynchronizer.h"
#include "network/OVResponse.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class Briefing;
class BriefingDefinition;
class BriefingDescription;
class OVDataTransferManager;

// Keeps the stored briefing definitions, briefing descriptions and briefings in step with the
// briefing service of the second-generation server, in two roles:
//
// - the metadata run of a synchronisation (readBriefingMetaDataWithCompletionHandler): the
//   definitions first, then the briefings with their versions; the packages are downloaded by the
//   caller afterwards, which then has the synchronizer confirm them (confirmDownloads...);
// - the server-change role: the base's change check and metadata sequence, whose parse step counts
//   the briefing versions the device does not hold yet (the briefing tab's badge).
//
// The release id ("recentBriefingsReleaseID") is the time the run started and is stored only after
// a run without any error: a run that failed somewhere is repeated in full by the next one.
//
// All object-store work happens in the synchronizer's private-queue child context (the
// confirmations: in the context the caller gives). Completions are called on background queues
// unless said otherwise; callers move to their own queue. An owner cancels a run by setting
// syncState to OVSyncStateCancelled; a cancelled run ends its current step early without an error.
class OVBriefingSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    using Handler = std::function<void(const std::optional<OVError> &error)>;
    using VersionsByGuid = QHash<QString, nlohmann::json>;

    explicit OVBriefingSynchronizer(QObject *parent = nullptr);
    ~OVBriefingSynchronizer() override;

    QString name() const override { return QStringLiteral("moduleBriefing"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentBriefingsReleaseID"); }
    qint64 checkServerStatusNewBriefingCount() const { return m_newBriefingCount; }

    // The briefing service: "briefing" and the tenant put in front of the host of the preference
    // lastValidServerUrl; none when that is no usable URL.
    static std::optional<QUrl> briefingServiceURL();
    // The service URL with each text appended as exactly one path segment, percent-encoded (a "/"
    // inside an id stays inside its segment); none for an empty, "." or ".." segment.
    static std::optional<QUrl> briefingServiceURL(const QStringList &segments);

    // ---- Metadata run -------------------------------------------------------------------------
    void readBriefingMetaDataWithCompletionHandler(Handler completion);

    // ---- Overrides of the base ----------------------------------------------------------------
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;

    // The requests of the metadata run (GET with the bearer token); none without a service URL.
    std::optional<OVURLRequest> definitionsRequest() const;
    static QString stateQueryValue();

    // ---- Definitions --------------------------------------------------------------------------
    virtual void fetchDefinitions(Handler handler);
    virtual void updateDefinitions(const nlohmann::json &definitions, const QHash<QString, nlohmann::json> &chosenVersions);
    virtual BriefingDefinition *updateDefinition(const QVariantMap &definition, const QVariantMap &version);
    // Newest "created_at" first, stable; unchanged when the first record's time does not parse.
    static nlohmann::json sortedByCreationDate(const nlohmann::json &versions);
    static QVariantMap definitionDictionary(const nlohmann::json &record);
    static QVariantMap definitionVersionDictionary(const nlohmann::json &version);

    // ---- Briefings and descriptions -----------------------------------------------------------
    virtual void fetchBriefings(Handler handler);
    virtual void updateBriefingVersions(const nlohmann::json &versions, const QVariantMap &briefing,
                                        BriefingDescription *description);
    virtual Briefing *briefingForVersion(const QVariantMap &mergedVersion);
    virtual void updateBriefingDescriptions(const nlohmann::json &briefings, const VersionsByGuid &versionsByGuid);
    virtual QVariantMap mergedVersionDictionary(const QVariantMap &version, const QVariantMap &briefing);
    static QVariantMap briefingDictionary(const nlohmann::json &record);
    static QVariantMap briefingVersionDictionary(const nlohmann::json &version);
    void assignDefinition(BriefingDefinition *definition, BriefingDescription *description);
    void selectCurrentBriefing(BriefingDescription *description);
    static void archiveNonCurrentBriefings(BriefingDescription *description);

    // ---- Download confirmations ---------------------------------------------------------------
    // Confirms every downloaded, unconfirmed briefing of the context, one request after another.
    // Only the answer true confirms; every other answer leaves the briefing unconfirmed and is
    // recorded in error(). The completion gets the transfer manager's own error (none after a
    // normal end); it is called on the main queue after a pass with requests, at once otherwise.
    void confirmDownloadsWithManagedObjectContext(OVManagedObjectContext *context, Handler completion);
    virtual std::optional<OVURLRequest> confirmationRequestForBriefing(const Briefing *briefing) const;
    std::shared_ptr<OVDataTransferManager> downloadConfirmationManager() const { return m_confirmationManager; }

    // ---- Server-change role -------------------------------------------------------------------
    // Counts the versions of the "briefings" list whose guid no stored briefing has, and stores
    // the count (preference "checkServerStatusNewBriefingCount").
    virtual void countNewBriefings(const nlohmann::json &briefings);
    // The new-content flag for briefings from a change check answer: 0 without data, 1 for the
    // body "true", 0 for "false"; none (leave the flag as it is) for anything else.
    static std::optional<qint64> newContentBriefingForCheckChangesResponse(const std::optional<QByteArray> &data);

private:
    using JSONHandler = std::function<void(const std::optional<nlohmann::json> &json)>;
    // Sends a request, validates the answer and parses its body; a failure is stored in error()
    // and the handler gets no JSON.
    void sendBriefingRequest(const std::optional<OVURLRequest> &request, JSONHandler handler);
    bool isCancelled() const { return syncState() == OVSyncStateCancelled; }
    void recordError(const OVError &error);
    void applyDefinitions(const nlohmann::json &definitions, const QHash<QString, nlohmann::json> &chosen, Handler handler);
    void sweepDescriptions(const QList<BriefingDescription *> &stored, const QStringList &serverGuids);
    void handleConfirmation(Briefing *briefing, OVManagedObjectContext *context, const OVResponse &response);

    qint64 m_newBriefingCount = 0;
    std::shared_ptr<OVDataTransferManager> m_confirmationManager;
    // Set on the queues the run moves through, and read by the destructor.
    QMutex m_requestManagerMutex;
    std::shared_ptr<OVDataTransferManager> m_requestManager;
    // The context the last confirmations ran in (the caller's), settled by the destructor.
    QPointer<OVManagedObjectContext> m_confirmationContext;
};
