/*
 * Fetches the applications catalogue from the server and brings the stored DeploymentItem entries
 * into line with it. A run starts on the main thread, receives its answer in
 * ovConnectionDidFinished(), and reads and stores it on the queue of a child context made for that
 * run. Each element of the catalogue is first read into a plain XMLDeploymentItem and then merged
 * into the store by its AppEntryID; stored entries the answer no longer names are deleted. Every
 * started run ends in finalizeSynchronization(), which takes the outcome from the error set along
 * the way, unless the module is destroyed first.
 */
#include "applications/OVSynchronizeApplications.h"

#include "applications/OVApplicationsHooks.h"
#include "core/OVAlertPresenter.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "model/DeploymentItem.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "platform/xml/OVXMLNode.h"
#include "preferences/OVPreferences.h"

#include <QPointer>

namespace {

// Element names of the answer are compared in any letter case.
bool applicationsNameIs(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The titles of the app itself, whose new revision is announced.
bool applicationsIsThisApp(const QString &title)
{
    // The match is exact and depends on letter case, unlike the element names above.
    return title == QLatin1String("OrvantaAppDemo") || title == QLatin1String("OrvantaApp");
}

} // namespace

OVSynchronizeApplications::OVSynchronizeApplications(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeApplications::~OVSynchronizeApplications()
{
    // The delegate is cleared before cancelling, so that the connection cannot call back into an
    // object already being destroyed.
    if (m_connection) {
        m_connection->setOvConnectionDelegate(nullptr);
        m_connection->cancel();
    }
    // A reading of the catalogue still on the run's context queue uses this module's members:
    // it ends before they go.
    if (m_runContext)
        m_runContext->performBlockAndWait([] {});
}

// Stands for a run that may not start, a request that yields no connection, and a child context
// that could not be made.
OVError OVSynchronizeApplications::notAllowedError()
{
    return OVError(QStringLiteral("Orvanta"), -1, OVLocalizedString("failed to synch EFB Applications"));
}

OVError OVSynchronizeApplications::notACatalogueError()
{
    return OVError(QStringLiteral("Orvanta"), -1, OVLocalizedString("The server's answer holds no applications catalogue."));
}

// Turns the server's app type into the section an entry is listed under, so "policy" and "Policy"
// both give sectionPolicy. An unknown type gives an empty string, and the entry is then stored
// without a section.
QString OVSynchronizeApplications::sectionName(const QString &kind)
{
    if (applicationsNameIs(kind, "App Link"))
        return QLatin1String(sectionLink);
    if (applicationsNameIs(kind, "Policy"))
        return QLatin1String(sectionPolicy);
    if (applicationsNameIs(kind, "In House"))
        return QLatin1String(sectionInHouse);
    if (applicationsNameIs(kind, "Recommended"))
        return QLatin1String(sectionRecommended);
    return QString();
}

QDateTime OVSynchronizeApplications::createDateinstallDateString(const QString &text)
{
    if (text.size() < 3)
        return QDateTime();
    // The format wants a zone offset without a colon, and in an offset such as +02:00 the colon is
    // the third character from the end. "2024-05-01T10:20:30+02:00" has 25 characters; removing
    // index 22 leaves "2024-05-01T10:20:30+0200". The length test above keeps that index from
    // going below 0.
    QString cut = text;
    cut.remove(cut.size() - 3, 1);
    return OVDateFormatter::customDateFormatterForFormat(QStringLiteral("yyyy-MM-dd'T'HH:mm:ssZ")).parse(cut);
}

void OVSynchronizeApplications::synchronize()
{
    OV_ASSERT_MAIN_THREAD();
    OVLog::info(QStringLiteral("Start Apps synchronization.."));
    // The final state is derived from error(), so an error left from the previous run would make
    // this one end as failed.
    setError(std::nullopt);
    if (!canSynchronize()) {
        setError(notAllowedError());
        finalizeSynchronization();
        return;
    }
    // No error is set on this path, so the run ends as finished and its owner can go on.
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        // The second generation has no catalogue.
        finalizeSynchronization();
        return;
    }
    setReport(OVLocalizedString("sync applications"));
    setSyncState(OVSyncStateSynchronizing);
    m_allAppsData.clear();
    // This object is the connection's delegate; the run continues in ovConnectionDidFinished().
    // Without a connection that call would not come, so the run is ended right here.
    m_connection = OVSOAPConnection::connectionWithRequest(OVRequestBuilder().getUpdatesRequest(), this);
    if (!m_connection) {
        setError(notAllowedError());
        setReport(OVLocalizedString("error sync at applications"));
        finalizeSynchronization();
    }
}

void OVSynchronizeApplications::ovConnectionDidFinished(OVConnection *connection)
{
    // Ignores a callback from a connection that is not the current one, or that comes when none is
    // held.
    if (!m_connection || connection != m_connection.get())
        return;
    OVConnection::Outcome outcome = OVConnection::releaseFinished(std::move(m_connection));
    m_allAppsData = outcome.data;
    if (outcome.error) {
        setError(outcome.error);
        setReport(OVLocalizedString("error sync at applications"));
        finalizeSynchronization();
        return;
    }
    // The run works in its own child context, so reading the catalogue does not occupy the main
    // thread. m_runContext keeps it alive, while m_context is the plain pointer the helper methods
    // use; both are cleared together at the end.
    m_runContext = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    m_context = m_runContext.get();
    if (!m_context) {
        setError(notAllowedError());
        finalizeSynchronization();
        return;
    }
    // The block may start after the module has gone, so it holds a guarded pointer and its own
    // copy of the data instead of reading members unchecked.
    QPointer<OVSynchronizeApplications> guard(this);
    const QByteArray data = m_allAppsData;
    m_context->performBlock([guard, data] {
        if (!guard)
            return;
        std::optional<OVError> error;
        if (!guard->handleData(data, &error)) {
            guard->setError(error.value_or(notACatalogueError()));
            guard->setReport(OVLocalizedString("error sync at applications"));
        } else {
            guard->setReport(OVLocalizedString("module %1 has been synchronized").arg(OVLocalizedString("OVSynchronizeApplications")));
        }
        // Finishing is queued to the main thread because it destroys the run's context, and that
        // context's queue is still executing this block. Failure and success both pass through
        // here.
        OVDispatch::async([guard] {
            if (guard)
                guard->finalizeSynchronization();
        });
    });
}

// Reads one catalogue element into a plain value without touching the store. The title comes from
// the Title attribute of an iPadApp element; an element of another name leaves it empty. Children
// that are not elements, such as white space, and unknown names are skipped, and when a name is
// repeated the last one wins.
XMLDeploymentItem OVSynchronizeApplications::deploymentItemFromNode(const OVXMLNode &node)
{
    XMLDeploymentItem item;
    if (applicationsNameIs(node.localName(), "iPadApp"))
        item.tiPadAppTitle = node.toElement().attributeValue(QStringLiteral("Title"));
    for (const OVXMLNode &child : node.children()) {
        if (!child.isElement())
            continue;
        const QString name = child.localName();
        const QString value = child.stringValue();
        if (applicationsNameIs(name, "iPadAppID"))
            item.tiPadAppID = value;
        else if (applicationsNameIs(name, "AppLink"))
            item.tAppLink = value;
        else if (applicationsNameIs(name, "IconFile"))
            item.tIconFile = value;
        else if (applicationsNameIs(name, "UpdateRuntime"))
            item.tUpdateRuntime = value;
        else if (applicationsNameIs(name, "RevisionNo"))
            item.tRevisionNo = value;
        else if (applicationsNameIs(name, "iPadAppType"))
            item.tiPadAppType = value;
        else if (applicationsNameIs(name, "UpdateName"))
            item.tUpdateName = value;
        else if (applicationsNameIs(name, "BundleVersion"))
            item.tBundleVersion = value;
        else if (applicationsNameIs(name, "AppComment"))
            item.tAppComment = value;
        else if (applicationsNameIs(name, "installDate"))
            item.tinstallDate = createDateinstallDateString(value);
        else if (applicationsNameIs(name, "AppEntryID"))
            item.tAppEntryID = value;
        else if (applicationsNameIs(name, "Modified"))
            item.tModifiedDate = OVDateFormatter::createDateFromString(value);
    }
    // There is no separate installed flag in the answer: an entry counts as installed when its
    // install date could be read. A missing or unreadable date leaves it as not installed.
    item.tinstalled = item.tinstallDate.isValid();
    return item;
}

// Runs on the run context's queue and needs m_context to be set. Both failure returns come before
// the first change to the store, so a bad answer leaves the stored catalogue as it was.
bool OVSynchronizeApplications::handleData(const QByteArray &data, std::optional<OVError> *error)
{
    OVError parseError;
    const OVXMLDocument document(data, 0, &parseError);
    if (document.isNull()) {
        OVLog::error(QStringLiteral("The applications catalogue is not XML: %1").arg(parseError.description()));
        *error = parseError.text().isEmpty() ? notACatalogueError() : parseError;
        return false;
    }
    // The catalogue element in any namespace (the answer's envelope gives its own).
    const QList<OVXMLNode> catalogues = document.nodesForXPath(QStringLiteral("//*[local-name()='iPadApps']"));
    // A missing catalogue element is an error, but one that is present and empty is a valid
    // answer: nothing is named in it, so every stored entry with an AppEntryID is removed below.
    if (catalogues.isEmpty()) {
        OVLog::error(QStringLiteral("The applications answer holds no catalogue: the stored one is kept"));
        *error = notACatalogueError();
        return false;
    }
    m_appsInstalled.clear();
    // The stored ids are gathered before anything is added, so this list describes the catalogue
    // before the run. Entries without an id are left out and are therefore not candidates for
    // deletion.
    for (DeploymentItem *stored : appsAlreadyInstalled()) {
        if (!stored->appEntryID().isEmpty())
            m_appsInstalled << stored->appEntryID();
    }
    for (const OVXMLNode &catalogue : catalogues) {
        for (const OVXMLNode &entry : catalogue.children()) {
            if (!entry.isElement())
                continue;
            const XMLDeploymentItem item = deploymentItemFromNode(entry);
            for (const OVXMLNode &child : entry.children()) {
                if (child.isElement() && applicationsNameIs(child.localName(), "AppEntryID"))
                    m_appsToInstall << child.stringValue();
            }
            addDeploymentItem(item);
        }
    }
    // What remains is stored but no longer named by the server. With A, B and C stored and B, C
    // and D in the answer, only A remains and is deleted; D was added in the loop above.
    // removeAll() also takes out an id that was stored twice.
    for (const QString &named : std::as_const(m_appsToInstall))
        m_appsInstalled.removeAll(named);
    if (!m_appsInstalled.isEmpty()) {
        for (const QString &gone : std::as_const(m_appsInstalled))
            deleteDeploymentItemWithAppEntryID(gone);
        // Deleting by id does not save, so one save covers the whole group.
        saveContext();
    }
    // The list is a member and is only added to while reading; ids left in it would protect
    // entries in the next run that the server had dropped.
    m_appsToInstall.clear();
    return true;
}

// Merges one catalogue item into the store. With the same revision, the stored entry is kept with
// its section and the other fields are overwritten. With a different one, say "4" stored and "5"
// received, the entry is deleted and made anew, which also starts its section and installed value
// afresh. Revisions are compared as text for difference, not for which is higher.
void OVSynchronizeApplications::addDeploymentItem(const XMLDeploymentItem &item)
{
    DeploymentItem *entry = getDeploymentItemWithAppEntryID(item.tAppEntryID);
    if (entry && entry->revisionNo() != item.tRevisionNo) {
        if (applicationsIsThisApp(entry->iPadAppTitle())) {
            const QString message = OVLocalizedString("A new release of Orvanta App is available ") + QLatin1Char('\n')
                + OVLocalizedString("go to ZED OdaZozoz to install");
            // This code runs on the context's queue, while alerts belong on the main thread. The
            // title tested is that of the stored entry, so a first appearance of the app in the
            // catalogue raises no alert.
            OVDispatch::async([message] { OVAlertPresenter::presentAlert(OVLocalizedString("Orvanta App New Release"), message); });
        }
        m_context->deleteObject(entry);
        saveContext();
        // The object is deleted, so the pointer must not be used again; null also leads into the
        // insertion below.
        entry = nullptr;
    }
    if (!entry) {
        entry = DeploymentItem::insertNewObjectInContext(m_context);
        if (!entry)
            return;
        entry->setInstalled(0);
        // The section is set from the type at insertion only. For an entry that is kept, a changed
        // type is stored in its type field but does not move it to another section.
        const QString section = sectionName(item.tiPadAppType);
        entry->setSection(section);
        entry->setOriginalSection_(section);
    }
    entry->setIPadAppTitle(item.tiPadAppTitle);
    entry->setAppEntryID(item.tAppEntryID);
    entry->setIPadAppID(item.tiPadAppID);
    entry->setAppLink(item.tAppLink);
    entry->setUpdateRuntime(item.tUpdateRuntime);
    entry->setRevisionNo(item.tRevisionNo);
    entry->setIPadAppType(item.tiPadAppType);
    entry->setUpdateName(item.tUpdateName);
    entry->setBundleVersion(item.tBundleVersion);
    entry->setInstallDate(item.tinstallDate);
    entry->setAppComment(item.tAppComment);
    entry->setModified(item.tModifiedDate);
    entry->setIconFile(item.tIconFile);
    if (item.tinstalled) {
        // The section held before is remembered so the entry's own kind is not lost. A new Policy
        // entry with an install date gets sectionPolicy as its original section and
        // sectionInstalled as its current one. On the next run the test fails, which keeps
        // sectionInstalled from overwriting the original.
        if (entry->section() != QLatin1String(sectionInstalled))
            entry->setOriginalSection_(entry->section());
        entry->setSection(QLatin1String(sectionInstalled));
    }
    saveContext();
}

// Searches the run's context, so entries added earlier in the same run are found too. If an id is
// repeated in the answer, the later item therefore meets the entry made by the earlier one.
DeploymentItem *OVSynchronizeApplications::getDeploymentItemWithAppEntryID(const QString &appEntryID) const
{
    OVFetchRequest request = DeploymentItem::fetchRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("appEntryID==%@"), {appEntryID}));
    request.setFetchLimit(1);
    const QList<OVManagedObject *> found = m_context->executeFetchRequest(request);
    return found.isEmpty() ? nullptr : static_cast<DeploymentItem *>(found.first());
}

// An id with no stored entry is passed over. The caller has to save.
void OVSynchronizeApplications::deleteDeploymentItemWithAppEntryID(const QString &appEntryID)
{
    if (DeploymentItem *entry = getDeploymentItemWithAppEntryID(appEntryID))
        m_context->deleteObject(entry);
}

QList<DeploymentItem *> OVSynchronizeApplications::appsAlreadyInstalled() const
{
    QList<DeploymentItem *> entries;
    for (OVManagedObject *object : m_context->executeFetchRequest(DeploymentItem::fetchRequest()))
        entries << static_cast<DeploymentItem *>(object);
    return entries;
}

void OVSynchronizeApplications::saveContext()
{
    // A failed save is left for the next one (the run goes on).
    OVError error;
    // Having no changes counts as saved. A context with a parent is saved through OVPersistency,
    // one without a parent directly.
    const bool saved = !m_context->hasChanges()
        || (m_context->parentContext() ? OVPersistency::sharedPersistency()->saveChildContext(m_context, &error) : m_context->save(&error));
    if (!saved)
        OVLog::error(QStringLiteral("Saving the applications catalogue failed: %1").arg(error.description()));
}

// The common end of a run, on the main thread; a call from elsewhere queues itself there and
// returns.
void OVSynchronizeApplications::finalizeSynchronization()
{
    if (!OVDispatch::isMainThread()) {
        QPointer<OVSynchronizeApplications> guard(this);
        OVDispatch::async([guard] {
            if (guard)
                guard->finalizeSynchronization();
        });
        return;
    }
    // The run itself saved through its child context; this saves the shared persistency's own
    // context as well.
    OVPersistency::sharedPersistency()->saveContext();
    // The run's context goes with the run (its queue has finished the block that got here).
    if (m_runContext) {
        m_runContext.reset();
        // m_context pointed into the object just released.
        m_context = nullptr;
    }
    setProgress(1.0);
    // Set after the context is gone and before the owner is told, so the owner finds the final
    // progress and state when it is called.
    setSyncState(error() ? OVSyncStateFailed : OVSyncStateFinished);
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled()) {
        const OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
        if (hooks.resetNewContentAppStore)
            hooks.resetNewContentAppStore();
    }
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
    OVLog::info(QStringLiteral("Apps synchronization is finished"));
}
