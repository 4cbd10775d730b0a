/*
 * Brings the stored web links in line with the server's list, or only asks whether that list
 * changed. synchronize() takes one of two paths: a WebLinkDownloader that reports back through
 * webLinkDidLoad(), or the metadata fetch, whose document goes through parseMetadataInContext().
 * Both paths meet in finishSynchronization(), which saves, sets the final state and tells the
 * delegate. The error kept on the synchronizer links the steps: it decides the final state and
 * whether unlisted links may be deleted. In change-check mode the fetch is replaced by a query
 * whose result is held in an atomic.
 */
#include "weblinks/OVWeblinkSynchronizer.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "weblinks/OVWeblinksHooks.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

namespace {

// A missing key and a value of another type both read as empty text, so a "title" of 5 gives an
// empty title.
QString ovWeblinkSyncText(const nlohmann::json &link, const char *key)
{
    const auto it = link.find(key);
    return it != link.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString(QLatin1String(""));
}

// The link's id: a text unchanged, a number as its decimal text, a flag as "true" or "false".
QString ovWeblinkSyncID(const nlohmann::json &link)
{
    const auto it = link.find("guid");
    if (it == link.end())
        return QString(QLatin1String(""));
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // dump() writes a number without quotes, so a guid of 42 becomes the text "42" and matches a
    // link stored under that text.
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return QString(QLatin1String(""));
}

// Accepts a flag, a number or a text. The number 2 and the text "Yes" are true, the text being
// compared in lower case; "on", null and a missing key are false.
bool ovWeblinkSyncOpenInternal(const nlohmann::json &link)
{
    const auto it = link.find("open_internal");
    if (it == link.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0.0;
    if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>()).toLower();
        return text == QLatin1String("true") || text == QLatin1String("y") || text == QLatin1String("t")
            || text == QLatin1String("yes") || text == QLatin1String("1");
    }
    return false;
}

} // namespace

OVWeblinkSynchronizer::OVWeblinkSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVWeblinkSynchronizer::~OVWeblinkSynchronizer()
{
    // The change check's answer writes this synchronizer's members on the transfer's thread: from
    // here on none starts, and one already running ends before any member goes.
    beginEnding();
    waitForCallbacks();
}

std::optional<QUrl> OVWeblinkSynchronizer::serverURL() const
{
    return moduleServiceURL(QStringLiteral("weblink"));
}

QUrl OVWeblinkSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("weblink.json")));
}

std::optional<OVURLRequest> OVWeblinkSynchronizer::baseRequest() const
{
    const std::optional<QUrl> service = serverURL();
    if (!service)
        return std::nullopt;
    return stateQueryRequest(OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("weblinks")));
}

void OVWeblinkSynchronizer::synchronize()
{
    // A refused run leaves state, progress and report as they were: only the delegate hears of it,
    // and runEnded() is not emitted.
    if (!canSynchronize()) {
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeDidSynchWithError(this, OVError(QStringLiteral("Orvanta"), -1, QStringLiteral("failed to synch weblinks")));
        return;
    }
    setSyncState(OVSyncStateSynchronizing);
    setProgress(0);
    setReport(OVLocalizedString("sync weblinks"));
    // An error left over from the last run would keep webLinkDidLoad() from taking the new one and
    // parseMetadataInContext() from deleting unlisted links.
    setError(std::nullopt);
    // Each run reads into a child context of its own: the one an earlier run filled still holds
    // the links as they were then, and what a second run changed in it never reached the store.
    resetChildManagedObjectContext();
    if (!OVPreferences::sharedInstance()->isOrvanta20()) {
        // The previous run's downloader goes with its connection.
        m_webLinkDownloader = std::make_unique<WebLinkDownloader>();
        // Delegate and context must be in place before the start: when no connection can be made,
        // startDownload() calls webLinkDidLoad() before it returns.
        m_webLinkDownloader->setDelegate(this);
        m_webLinkDownloader->setManagedObjectContext(childManagedObjectContext());
        m_webLinkDownloader->startDownload();
        return;
    }
    OVSynchronizerGuard<OVWeblinkSynchronizer> guard(this);
    fetchMetadataWithProgressHandler({}, [guard](const std::optional<OVError> &error) {
        // The completion may arrive on another thread, while the finish belongs on the main
        // thread. The guard is tested after the hop because the synchronizer may have ended in the
        // meantime.
        OVDispatch::async([guard, error] {
            if (!guard)
                return;
            guard->setError(error);
            guard->finishSynchronization();
        });
    });
}

void OVWeblinkSynchronizer::stop()
{
    setReport(OVLocalizedString("module %1 was cancelled").arg(OVLocalizedString("OVSynchronizeWebLinks")));
    // Set before the base class stops the run: finishSynchronization() returns on this state, so a
    // late completion does not report to the delegate a second time.
    setSyncState(OVSyncStateCancelled);
    setProgress(1.0);
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, std::nullopt);
    OVSynchronizer::stop();
}

void OVWeblinkSynchronizer::webLinkDidLoad()
{
    openFirstSyncLink();
    // An error already recorded is kept; otherwise a connection error goes before a read error. It
    // has to be set before finishSynchronization(), which derives the final state from it.
    if (!error() && m_webLinkDownloader) {
        if (m_webLinkDownloader->connectionError())
            setError(m_webLinkDownloader->connectionError());
        else if (m_webLinkDownloader->readError())
            setError(m_webLinkDownloader->readError());
    }
    finishSynchronization();
}

// For the id "a&b=c" the query carries linkEntryID=a%26b%3Dc. StrictMode takes the string as
// already encoded and does not try to repair it.
QUrl OVWeblinkSynchronizer::syncLinkURL(const QString &linkEntryID)
{
    // Encoded as a whole, so an id holding "&" or "=" stays one value.
    return QUrl(QStringLiteral("orvanta://weblinks/viewer?linkEntryID=%1&openModule=false")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(linkEntryID))),
                QUrl::StrictMode);
}

void OVWeblinkSynchronizer::openFirstSyncLink()
{
    OVManagedObjectContext *context = childManagedObjectContext();
    if (!context)
        return;
    // The links are read on the context's own queue, and only the finished URL crosses to the main
    // thread, so no managed object is used outside its context.
    context->performBlock([context] {
        const QList<LinkListItem *> links = CoreDataHelper::allSyncLinksInContext(context);
        if (links.isEmpty())
            return;
        const QUrl url = syncLinkURL(links.first()->linkEntryID());
        OVDispatch::async([url] {
            if (const auto &open = OVWeblinksHooks::shared().openURL; OVSeams::filled(open, "OVWeblinksHooks::openURL"))
                open(url);
        });
    });
}

// The common end of both kinds of run, called once the error is set. After a stop the delegate has
// already been told, so the cancelled state returns before the save, the reset of the count and
// runEnded().
void OVWeblinkSynchronizer::finishSynchronization()
{
    if (syncState() == OVSyncStateCancelled)
        return;
    OVPersistency::sharedPersistency()->saveContext();
    setProgress(1.0);
    setReport(OVLocalizedString("module %1 has been synchronized").arg(OVLocalizedString("OVSynchronizeWebLinks")));
    setSyncState(error() ? OVSyncStateFailed : OVSyncStateFinished);
    // A failed run resets the count too, but only while the server-status check is enabled in the
    // preferences.
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        if (const auto &reset = OVWeblinksHooks::shared().resetNewContentWebLinks; OVSeams::filled(reset, "OVWeblinksHooks::resetNewContentWebLinks"))
            reset();
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
    Q_EMIT runEnded();
}

// ---------------------------------------------------------------------------------------------
// Metadata

QJsonObject OVWeblinkSynchronizer::linkRecord(const nlohmann::json &link)
{
    // An element that is no object reads as a link whose values are all empty.
    QJsonObject record;
    // All seven keys are always inserted, so a value the server left out reaches the entity as
    // empty text or false, not as a missing key.
    record.insert(QStringLiteral("id"), ovWeblinkSyncID(link));
    record.insert(QStringLiteral("displayName"), ovWeblinkSyncText(link, "title"));
    record.insert(QStringLiteral("url"), ovWeblinkSyncText(link, "url"));
    record.insert(QStringLiteral("state"), ovWeblinkSyncText(link, "state"));
    record.insert(QStringLiteral("category"), ovWeblinkSyncText(link, "category"));
    record.insert(QStringLiteral("description"), ovWeblinkSyncText(link, "description"));
    record.insert(QStringLiteral("openInternal"), ovWeblinkSyncOpenInternal(link));
    return record;
}

std::optional<OVError> OVWeblinkSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &)
{
    return parseMetadataInContext(data, childManagedObjectContext());
}

// Validates the whole document before it touches a link, then updates or inserts the listed links
// and deletes the others last. A failure is both stored on the synchronizer and returned to the
// caller.
std::optional<OVError> OVWeblinkSynchronizer::parseMetadataInContext(const QByteArray &data, OVManagedObjectContext *context)
{
    OVError jsonError;
    const std::optional<nlohmann::json> document = parseMetadataJSON(data, &jsonError);
    if (!document) {
        const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                                          OVLocalizedString("JSON file could not be parsed"));
        OVLog::error(QStringLiteral("Web links JSON parsing error: ") + jsonError.description());
        setError(error);
        return error;
    }
    // Without a list the answer says nothing about the links: taking it as empty would delete them all.
    const auto links = document->is_object() ? document->find("weblinks") : document->end();
    // The object test stands first so that the iterator is compared and dereferenced only for an
    // object. A "weblinks" value of {} is refused as no list, while [] passes and leads to the
    // removal of every stored link.
    if (!document->is_object() || links == document->end() || !links->is_array()) {
        const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                                          OVLocalizedString("JSON structure is invalid: 'weblinks' field missing"));
        OVLog::error(QStringLiteral("Web links JSON structure invalid: 'weblinks' field missing"));
        setError(error);
        return error;
    }
    // Without a context the document is only validated: weblinkArray() keeps its earlier content
    // and no error is returned.
    if (!context)
        return std::nullopt;
    QList<LinkListItem *> listed;
    for (const nlohmann::json &link : *links) {
        if (LinkListItem *item = linkForRecord(linkRecord(link), context))
            listed.append(item);
    }
    // Assigned before the removal, because removeUnlistedLinks() takes the links to keep from this
    // member.
    m_weblinkArray = listed;
    // An error recorded earlier in the run blocks the deletion only: the listed links have been
    // updated by now, and the unlisted ones stay.
    if (!error())
        removeUnlistedLinks(context);
    return std::nullopt;
}

LinkListItem *OVWeblinkSynchronizer::linkForRecord(const QJsonObject &record, OVManagedObjectContext *context)
{
    // When several stored links share the id, the first is updated. The others never enter the
    // list and are deleted as unlisted, so two stored links with id 7 end as one.
    const QList<LinkListItem *> found = CoreDataHelper::weblinkWithID(record.value(QStringLiteral("id")).toString(), context);
    LinkListItem *item = found.isEmpty() ? LinkListItem::insertNewObjectInContext(context) : found.first();
    if (item)
        item->updateLinkListItemWithDictionary(record);
    return item;
}

void OVWeblinkSynchronizer::removeUnlistedLinks(OVManagedObjectContext *context)
{
    // Links are compared by object, not by id. That works because the listed and the fetched
    // objects come from the same context, and it also catches a second stored link with a listed
    // id.
    const QSet<LinkListItem *> keep(m_weblinkArray.cbegin(), m_weblinkArray.cend());
    for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(LinkListItem::entityName(), QString(), true, context)) {
        auto *link = static_cast<LinkListItem *>(object);
        if (!keep.contains(link))
            context->deleteObject(link);
    }
}

std::optional<qint64> OVWeblinkSynchronizer::checkedNewContent() const
{
    // Read once, so the test and the result use the same value even if the transfer's thread
    // writes in between. -1 means no answer and becomes none; 0 and 1 pass through.
    const int count = m_checkedNewContent.load();
    return count < 0 ? std::nullopt : std::optional<qint64>(count);
}

void OVWeblinkSynchronizer::fetchMetadataWithProgressHandler(ProgressHandler progress, Completion completion)
{
    if (!m_checksChangesOnly) {
        OVSynchronizer::fetchMetadataWithProgressHandler(std::move(progress), std::move(completion));
        return;
    }
    // The last answer is dropped before the new check starts, so a check that fails reads as none
    // and not as the previous result.
    m_checkedNewContent = -1;
    OVSynchronizerGuard<OVWeblinkSynchronizer> guard(this);
    checkAllChanges([guard, completion](ChangeCheck result, const std::optional<OVError> &error) {
        // The synchronizer is held only while it is used: the caller's completion runs without it.
        if (result != ChangeCheck::Failed) {
            // If the synchronizer has already ended, the answer is dropped, but the completion
            // below still runs.
            if (const OVSynchronizerPass<OVWeblinkSynchronizer> synchronizer = guard.lock())
                synchronizer->m_checkedNewContent = result == ChangeCheck::Changed ? 1 : 0;
        }
        // Changed and unchanged are both successes and pass no error; only a failed check hands
        // one on.
        if (completion)
            completion(result == ChangeCheck::Failed ? error : std::nullopt);
    });
}

void OVWeblinkSynchronizer::takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
{
    // -1 marks "no answer". A body such as "maybe" leaves it there, and counts then gets no entry
    // instead of a misleading 0.
    int count = -1;
    handleCheckChangesResponseData(data, &count);
    if (count >= 0)
        counts.insert(QStringLiteral("newContentWebLinks"), count);
}

void OVWeblinkSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, int *newContentWebLinks)
{
    const std::optional<bool> changed = moduleChangesAnswer(data);
    // The target is written only for a clear answer, so the caller's starting value tells whether
    // one came.
    if (newContentWebLinks && changed)
        *newContentWebLinks = *changed ? 1 : 0;
}
