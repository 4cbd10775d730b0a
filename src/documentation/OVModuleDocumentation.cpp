/*
 * Ties the documentation library to its tab: it wires up the indexer, synchronisation, links and
 * favourites, keeps the badge current and cleans up at sign-out. Set-up, the end of a
 * synchronisation, progress, a changed server status and store changes all lead to updateBadge(),
 * the last of them through a delay timer. Counts and document walks run on the queue of a child
 * context and come back to the main queue. The module may be gone by then, so those steps reach it
 * through a QPointer.
 */
#include "documentation/OVModuleDocumentation.h"

#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentFavoriteHandler.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

using ModuleDocumentationBringToFront = std::function<void(QObject *)>;

ModuleDocumentationBringToFront &moduleDocumentationBringToFront()
{
    static ModuleDocumentationBringToFront bringToFront;
    return bringToFront;
}

// The server's count of new library content from the last stored status; 0 without one. Read
// on the main thread, where the status manager lives.
qint64 documentationLibraryNewContent()
{
    const auto statusHook = OVSynchronizeDocuments::serverStatusHooks().lastServerStatus;
    const auto status = statusHook ? statusHook() : std::nullopt;
    return status ? status->newContentLibrary : 0;
}

// Documents waiting for a download, else the server's new content, else no badge.
std::optional<QString> documentationBadgeText(qint64 missing, qint64 newContent)
{
    // With 3 missing and 7 new the badge is "3", with 0 and 7 it is "7".
    if (missing > 0)
        return QString::number(missing);
    if (newContent > 0)
        return QString::number(newContent);
    return std::nullopt;
}

}

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    auto *indexer = new OVIndexerDocumentation();
    setModuleIndexer(indexer);
    auto *synchronizeDocuments = new OVSynchronizeDocuments();
    setSynchronizeModule(synchronizeDocuments);
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("documentation")));
    setModuleFavoritesHandler(std::make_shared<OVDocumentFavoriteHandler>());

    // The document manager reaches this module's synchronisation and index through hooks; the
    // synchronisation controller's own entries are installed by the app.
    OVDocumentManager::installCleanUpHandler();
    // Starts from the hooks already installed, since a whole set is handed back below; a fresh one
    // would lack the entries of others.
    OVDocumentManager::Hooks hooks = OVDocumentManager::hooks();
    // The hooks can outlive this module, so they hold QPointers and give null, or do nothing, once
    // the object is destroyed.
    const QPointer<OVSynchronizeDocuments> module(synchronizeDocuments);
    hooks.synchronizeModule = [module] { return module.data(); };
    const QPointer<OVIndexerDocumentation> index(indexer);
    hooks.removeIndexEntry = [index](DocumentVersion *version) {
        if (index)
            index->removeIndexEntryForVersion(version);
    };
    OVDocumentManager::setHooks(hooks);
}

OVModuleDocumentation::~OVModuleDocumentation()
{
    // The status observer's callback captures this, so it must be gone before the object is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // A widget with a parent belongs to that parent, so only a parentless one is deleted here.
    if (m_ownedWidget && !m_ownedWidget->parent())
        delete m_ownedWidget.data();
}

OVSynchronizeDocuments *OVModuleDocumentation::synchronizeDocuments() const
{
    // Unchecked cast: it holds because the constructor installs an OVSynchronizeDocuments, and a
    // module of another class must not be put in its place.
    return static_cast<OVSynchronizeDocuments *>(synchronizeModule());
}

void OVModuleDocumentation::setConfirmationsAutomatedSync(QObject *task)
{
    // Without this test, setting the current task again would delete it and then store the dead
    // pointer.
    if (task == m_confirmationsAutomatedSync)
        return;
    delete m_confirmationsAutomatedSync.data();
    m_confirmationsAutomatedSync = task;
    if (task)
        task->setParent(this);
}

void OVModuleDocumentation::adoptWidgetViewController(QObject *widget)
{
    // Deletes the former widget, but spares it when it is the one passed in or when a parent owns
    // it.
    if (m_ownedWidget && m_ownedWidget != widget && !m_ownedWidget->parent())
        delete m_ownedWidget.data();
    m_ownedWidget = widget;
    setWidgetViewController(widget);
}

void OVModuleDocumentation::setTabItem(QObject *tabItem)
{
    // The base comes first because configureTabTitle() reads the item back through tabItem().
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleDocumentation::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", OVLocalizedString("Documentation"));
}

QStringList OVModuleDocumentation::immediateUploadBundleIdentifiers()
{
    // No build of the app uploads at once yet: the list is empty until one does.
    return {};
}

void OVModuleDocumentation::setBringWidgetToFront(std::function<void(QObject *)> bringToFront)
{
    moduleDocumentationBringToFront() = std::move(bringToFront);
}

OV_SEAM(OVModuleDocumentation::setBringWidgetToFront, moduleDocumentationBringToFront(), OVModuleDocumentation::setBringWidgetToFront({}));

void OVModuleDocumentation::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OV_ASSERT_MAIN_THREAD();
    OVModule::setupModuleWithAppUpdateState(state);
    // The first count runs here on the main context (one count query), so that the tab shows its
    // badge with the first paint instead of repainting for it right after.
    if (isEnabled())
        setBadgeValue(documentationBadgeText(calculateBadgeNumber(), documentationLibraryNewContent()));
    updateBadge();
    setupObserver();
    const bool updated = state != OVAppUpdateState(0);
    if (updated) {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(QString(), QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey));
        if (immediateUploadBundleIdentifiers().contains(OVBundle::bundleIdentifier())) {
            preferences->setUploadEFormsImmediately(true);
            preferences->setIsConfirmImmediately(true);
        }
    }
    // Runs later on another queue, so the block copies the flag and does not touch the module.
    // Outside an update it just clears download flags and their byte counts.
    iterateDocumentsWithBlock([updated](Document *document) {
        if (document->isDownloading().toBool()) {
            document->setIsDownloading(false);
            document->setDownloadedBytes_(0);
        }
        if (!updated)
            return;
        for (DocumentVersion *version : document->versions()) {
            // Fills gaps only: a local date that is already set stays, so repeating the walk
            // changes nothing.
            if (version->confirmationDate().isValid() && !version->localConfirmationDate().isValid())
                version->setLocalConfirmationDate(version->confirmationDate());
        }
    });
}

void OVModuleDocumentation::setupObserver()
{
    // A second set-up must not connect again, or every handler would run twice per signal.
    if (m_observersSet)
        return;
    m_observersSet = true;
    if (OVSynchronizeModule *module = synchronizeModule()) {
        // Queued, so the handler runs from the event loop after the emitter has returned, and is
        // dropped if this module is destroyed first.
        connect(module, &OVSynchronizeModule::syncStateChanged, this,
                [this](int oldState, int newState) { syncStateChanged(oldState, newState); }, Qt::QueuedConnection);
        connect(module, &OVSynchronizeModule::progressChanged, this, [this](double) { updateBadge(); }, Qt::QueuedConnection);
    }
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(
            this, OVServerStatusNames::serverStatusChangedNotification(), [this](const OVNotification &) { receiveServerStatusDidChangeNotification(); });
}

void OVModuleDocumentation::syncStateChanged(int oldState, int newState)
{
    // Passes only on leaving the synchronizing state, whichever state follows; entering it ends
    // here.
    if (oldState != OVSyncStateSynchronizing || newState == OVSyncStateSynchronizing)
        return;
    updateBadge();
    if (const auto &bringToFront = moduleDocumentationBringToFront(); OVSeams::filled(bringToFront, "OVModuleDocumentation::setBringWidgetToFront"))
        if (QObject *widget = widgetViewController())
            bringToFront(widget);
    resetDownloadProgress();
}

void OVModuleDocumentation::receiveServerStatusDidChangeNotification()
{
    updateBadge();
}

void OVModuleDocumentation::handleDataModelChange(const OVContextSaveInfo &)
{
    // Counted at once, every change would count documents between the saves that make them whole
    // (a document before its version) and flash a badge over the first screen.
    scheduleBadgeRecount();
}

void OVModuleDocumentation::scheduleBadgeRecount()
{
    OV_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    if (!m_badgeRecountTimer) {
        m_badgeRecountTimer = new QTimer(this);
        m_badgeRecountTimer->setSingleShot(true);
        m_badgeRecountTimer->setInterval(badgeRecountDelayMs);
        connect(m_badgeRecountTimer, &QTimer::timeout, this, [this] {
            // The delay can run out before the first screen is drawn, so the count waits for that
            // as well.
            OVFirstPaintGate::runAfterFirstPaint(this, [this] { updateBadge(); });
        });
    }
    // Each change of the burst moves the count on: it runs once the saves have stopped.
    m_badgeRecountTimer->start();
}

// True only while the delay runs, not while the count it leads to is waiting or running.
bool OVModuleDocumentation::isBadgeRecountScheduled() const { return m_badgeRecountTimer && m_badgeRecountTimer->isActive(); }

// Does not wait for the walk: the block runs for each document on the child context's queue, and
// documentIterationFinished tells when it is over. The block must not use main-context objects or
// this module's members. Without a store the failure is only logged and no signal follows.
void OVModuleDocumentation::iterateDocumentsWithBlock(std::function<void(Document *)> block)
{
    std::shared_ptr<OVManagedObjectContext> child(OVPersistency::sharedPersistency()->createChildManagedObjectContext());
    if (!child) {
        OVLog::error(QStringLiteral("Documentation: no store to walk the documents in"));
        return;
    }
    QPointer<OVModuleDocumentation> self(this);
    OVManagedObjectContext *context = child.get();
    // The context's last owner is the main queue's step: it is never destroyed on its own queue.
    context->performBlock([self, child, context, block = std::move(block)]() mutable {
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Document::entityName(), QString(), true, context))
            if (auto *document = dynamic_cast<Document *>(object))
                block(document);
        // A walk that changed nothing saves nothing. A failed save is logged, and the finish is
        // still signalled.
        if (context->hasChanges()) {
            OVError error;
            if (!OVPersistency::sharedPersistency()->saveChildContext(context, &error))
                OVLog::error(QStringLiteral("Documentation: saving the document walk failed: ") + error.description());
        }
        // The move leaves this block without a share of the context; a copy here could let the
        // context's own queue drop the last one.
        OVDispatch::async([self, child = std::move(child)] {
            if (self)
                Q_EMIT self->documentIterationFinished();
        });
    });
}

void OVModuleDocumentation::resetDownloadProgress()
{
    iterateDocumentsWithBlock([](Document *document) {
        if (document->isDownloading().toBool()) {
            document->setIsDownloading(false);
            document->setDownloadedBytes_(0);
        }
    });
}

// Does the date part of the set-up walk on its own, leaving download flags alone.
void OVModuleDocumentation::insertLocalConfirmationDate()
{
    iterateDocumentsWithBlock([](Document *document) {
        for (DocumentVersion *version : document->versions()) {
            if (version->confirmationDate().isValid() && !version->localConfirmationDate().isValid())
                version->setLocalConfirmationDate(version->confirmationDate());
        }
    });
}

// Starts a background count, one at a time. Calls made during a count only set a flag, so three of
// them lead to one further count, started after the running one has ended.
void OVModuleDocumentation::updateBadge()
{
    if (!isEnabled())
        return;
    if (m_isUpdatingBadge) {
        // The running count may have read the store before this change.
        m_badgeRecountWanted = true;
        return;
    }
    std::shared_ptr<OVManagedObjectContext> child(OVPersistency::sharedPersistency()->createChildManagedObjectContext());
    if (!child)
        return;
    // Set only once the context exists: set earlier, the return above would leave it on and block
    // every later count.
    m_isUpdatingBadge = true;
    const qint64 newContent = documentationLibraryNewContent();
    QPointer<OVModuleDocumentation> self(this);
    OVManagedObjectContext *context = child.get();
    context->performBlock([self, child, context, newContent]() mutable {
        const std::optional<QString> badge = documentationBadgeText(CoreDataHelper::countDocumentsMissing(context), newContent);
        OVDispatch::async([self, child = std::move(child), badge] {
            if (!self)
                return;
            // An unchanged count is not announced again (the tab would repaint for nothing).
            if (badge != self->badgeValue())
                self->setBadgeValue(badge);
            // Cleared before the signal, so a slot that calls updateBadge() starts a new count.
            self->m_isUpdatingBadge = false;
            Q_EMIT self->badgeCountFinished();
            // Tested again because a slot of the signal may have deleted the module.
            if (self && self->m_badgeRecountWanted) {
                self->m_badgeRecountWanted = false;
                self->updateBadge();
            }
        });
    });
}

// Counts synchronously on the main context, so the caller waits for the query; 0 without a
// context.
qint64 OVModuleDocumentation::calculateBadgeNumber()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? CoreDataHelper::countDocumentsMissing(context) : 0;
}

void OVModuleDocumentation::userWillLogoutNotification(const OVNotification &notification)
{
    // Every sign-out is the leaving user's, the empty name after a single sign-on included.
    if (!namesLeavingUser(notification))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (context) {
        CoreDataHelper::deleteAllObjectsForEntity(Document::entityName(), context);
        CoreDataHelper::deleteAllObjectsForEntity(Folder::entityName(), context);
        // Favourites are tested for a lost item, so documents and folders have to be deleted
        // first.
        CoreDataHelper::deleteFavoritesWithoutItem(context);
        // One save covers all three deletions. Without a context the files and settings below are
        // still cleared.
        OVPersistency::sharedPersistency()->saveContext();
    }
    // The rows are gone, so the files they named would only take room and stay readable.
    QDir(OVPathUtilities::orvantaDocumentsFolderPath()).removeRecursively();
    QFile::remove(OVPathUtilities::orvantaMenuXMLFilePath());
    QFile::remove(OVPathUtilities::orvantaMenuXMLBackupFilePath());
    OVPreferences::sharedInstance()->setString(QString(), QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey));
    // What the user searched for is the user's too (the grids' shared history).
    OVUserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("RecentSearchesKey"));
    // Placed after the deletion so that it does not count documents of the user who left.
    updateBadge();
    if (OVSynchronizeDocuments *module = synchronizeDocuments())
        module->resetSynchronize();
}
