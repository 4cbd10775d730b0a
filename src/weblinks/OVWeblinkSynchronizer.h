#pragma once

#include "module/OVSynchronizer.h"
#include "weblinks/WebLinkDownloader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <atomic>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class LinkListItem;
class OVManagedObjectContext;

// The synchronisation module of the Web-Interface tab. Against the second-generation server its
// metadata run fetches the operator's web links ("weblinks" on the weblink service, kept as
// weblink.json in the private folder) and keeps the stored LinkListItem records equal to that
// list: each listed link is updated in place by its id or inserted, and every stored link the
// list no longer names is deleted. A link's category lands in `state`, which the web-link
// folders group by.
//
// A document that is no JSON, or has no "weblinks" list, is an error ("Read Metadata Error")
// and changes nothing; an empty list says the operator publishes no links and clears them.
//
// Against a first-generation server a run is one WebLinkDownloader ("GetWebLinks") into the
// child context; when it has been handled the first link of the category "Sync Links" opens
// through the app's URL handler ("orvanta://weblinks/viewer?linkEntryID=..."), also after a
// stop, which only silences the run's report.
//
// A run that ends with an error ends in OVSyncStateFailed; otherwise in OVSyncStateFinished. Either
// way the stored server status's count of new web links goes back to 0.
//
// synchronize(), stop() and the finish run on the main thread; the parse runs on the queue of
// the context it is given (the module's child context, kept for the module's life).
class OVWeblinkSynchronizer : public OVSynchronizer, public WebLinkDownloaderDelegate
{
    Q_OBJECT
public:
    explicit OVWeblinkSynchronizer(QObject *parent = nullptr);
    ~OVWeblinkSynchronizer() override;

    QString name() const override { return QStringLiteral("OVWeblinkSynchronizer"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentWeblinksReleaseID"); }

    void synchronize() override;
    void stop() override;
    // The end of a first-generation download (main thread).
    void webLinkDidLoad() override;
    // The app URL that opens a link in the web-link screens; the id travels percent-encoded.
    static QUrl syncLinkURL(const QString &linkEntryID);

    // GET weblinks on the weblink service, with the state ("prod", or "test|prod" while
    // testing); none without a usable server address.
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;
    // The same into the given context (on its queue).
    std::optional<OVError> parseMetadataInContext(const QByteArray &data, OVManagedObjectContext *context);

    // One link object of the list as the record the entity reads ("id", "displayName", "url",
    // "state", "category", "description", "openInternal").
    static QJsonObject linkRecord(const nlohmann::json &link);
    // The links named by the last list parsed, in list order.
    QList<LinkListItem *> weblinkArray() const { return m_weblinkArray; }

    // The body of the weblink service's change check: exactly "true" sets the count to 1,
    // exactly "false" to 0, no body to 0; any other text, or one that is no UTF-8, leaves it.
    // A synchronizer for the server-change checker: its metadata run only asks whether the links
    // changed since the stored release id (fetching nothing, moving no release id), and
    // checkedNewContent() then holds 1 or 0; none before an answer or after a failed check.
    void setChecksChangesOnly(bool only) { m_checksChangesOnly = only; }
    std::optional<qint64> checkedNewContent() const;
    void fetchMetadataWithProgressHandler(ProgressHandler progress, Completion completion) override;

    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, int *newContentWebLinks);
    std::optional<OVURLRequest> statusCheckRequest() override { return createCheckChangesRequest(); }
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override;

Q_SIGNALS:
    // The run has ended (finished; not after a stop), after the delegate was told.
    void runEnded();

private:
    LinkListItem *linkForRecord(const QJsonObject &record, OVManagedObjectContext *context);
    void removeUnlistedLinks(OVManagedObjectContext *context);
    void finishSynchronization();

    void openFirstSyncLink();

    std::unique_ptr<WebLinkDownloader> m_webLinkDownloader;
    bool m_checksChangesOnly = false;
    std::atomic<int> m_checkedNewContent{-1};
    QList<LinkListItem *> m_weblinkArray;
};
