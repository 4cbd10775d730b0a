/*
 * Connects the briefing module to the rest of the app. Setup shows the badge, installs the
 * observers, starts the loadsheet check and, for a non-zero update state, migrates stored data.
 * Sync progress and server status changes then refresh the badge, and a status change may also
 * raise an alert. At logout it first supplies warnings, then deletes briefings, their definitions,
 * mapping rows and extracted folders, asking the user beforehand when finalized briefings exist.
 */
#include "briefings/OVModuleBriefing.h"

#include "briefings/OVBriefingSyncHooks.h"
#include "briefings/OVLoadsheetAutomatedSync.h"
#include "briefings/sync/OVSynchronizeBriefings.h"
#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincMappingSectionFile.h"
#include "model/arinc/ArincMappingTopic.h"
#include "module/OVServerStatusNames.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QSettings>

OVModuleBriefing::OVModuleBriefing(QObject *parent) : OVModule(parent)
{
    setSynchronizeModule(new OVSynchronizeBriefings());
    // Read once, at construction: switching the preference on later creates no task for this
    // object. Switching it off works at the next tick, because canPerformTask reads it again.
    if (OVPreferences::sharedInstance()->syncBriefingLoadsheet())
        m_loadsheetAutomatedSync = new OVLoadsheetAutomatedSync(this);
}

OVModuleBriefing::~OVModuleBriefing() = default;

void OVModuleBriefing::setBriefingsAutomatedSync(QObject *task)
{
    // Setting the same task again must return here, or the delete below would destroy the object
    // that is about to be stored.
    if (task == m_briefingsAutomatedSync)
        return;
    delete m_briefingsAutomatedSync;
    m_briefingsAutomatedSync = task;
    if (task)
        task->setParent(this);
}

OVSynchronizeBriefings *OVModuleBriefing::synchronizeBriefings() const
{
    // The cast is unchecked and relies on the synchronize module being the OVSynchronizeBriefings
    // set in the constructor.
    return static_cast<OVSynchronizeBriefings *>(synchronizeModule());
}

void OVModuleBriefing::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OV_ASSERT_MAIN_THREAD();
    OVModule::setupModuleWithAppUpdateState(state);
    updateBadge();
    setupObserver();
    // Setup may run more than once; isStarted() here and m_observersSet in setupObserver keep the
    // timer from being restarted and the observers from being added twice.
    if (m_loadsheetAutomatedSync && !m_loadsheetAutomatedSync->isStarted())
        m_loadsheetAutomatedSync->start();
    // State 0 skips the migrations. The steps can be repeated: documents that already have a
    // favourite object, briefings whose flag is set and a cache folder that is gone are passed
    // over.
    if (state != OVAppUpdateState(0)) {
        updateCommentDocuments();
        migrateBriefingDocumentFavorites();
        moveCacheFolderContent();
        addUUpdateInfo();
        OVPreferences::sharedInstance()->setDisplayBriefingUUpdatesSeparately(false);
    }
}

void OVModuleBriefing::setupObserver()
{
    if (m_observersSet)
        return;
    m_observersSet = true;
    if (OVSynchronizeModule *module = synchronizeModule()) {
        connect(module, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int) {
            // Only leaving the synchronizing state counts, whatever state follows, so a sync that
            // ends badly refreshes the badge too.
            if (oldState == OVSyncStateSynchronizing)
                updateBadge();
        });
        connect(module, &OVSynchronizeModule::progressChanged, this, [this](double) { updateBadge(); });
    }
    // The preference is read only on the first pass, so enabling the server status check later
    // adds no observer to this object.
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(
            this, OVServerStatusNames::serverStatusChangedNotification(), [this](const OVNotification &) { receiveServerStatusDidChangeNotification(); });
}

void OVModuleBriefing::updateBadge()
{
    if (queueBadgeUpdateOnMainThread())
        return;
    if (!isEnabled())
        return;
    const auto &hooks = OVBriefingSyncHooks::shared();
    // Without an installed hook the count is 0, which here sets the badge to 0 and in
    // notifyUserIfRequired suppresses the alert.
    const qint64 count = hooks.newContentBriefing ? hooks.newContentBriefing() : 0;
    setBadgeCount(count);
}

qint64 OVModuleBriefing::calculateBadgeNumber()
{
    // This count comes from the preferences, whereas updateBadge asks the newContentBriefing hook.
    return OVPreferences::sharedInstance()->checkServerStatusNewBriefingCount();
}

void OVModuleBriefing::receiveServerStatusDidChangeNotification()
{
    updateBadge();
    notifyUserIfRequired();
}

void OVModuleBriefing::notifyUserIfRequired()
{
    const auto &hooks = OVBriefingSyncHooks::shared();
    const qint64 count = hooks.newContentBriefing ? hooks.newContentBriefing() : 0;
    if (count <= 0 || m_briefingUpdateAlertVisible)
        return;
    if (!CoreDataHelper::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext()))
        return;
    // Set before the alert is shown and cleared by its answer, so status changes arriving in
    // between do not stack a second alert.
    m_briefingUpdateAlertVisible = true;
    QPointer<OVModuleBriefing> self(this);
    // One button: the alert only tells.
    OVAlertPresenter::presentChoice(
        OVLocalizedString("Briefing update"),
        OVLocalizedString("New briefing data available. Please, synchronize briefings to get recent updates."),
        {OVLocalizedString("OK")}, 0, [self](int) {
            if (self)
                self->m_briefingUpdateAlertVisible = false;
        });
}

// Returns one warning per line, or an empty string when there is nothing to warn about. An active
// briefing together with two finalized ones gives two lines, since the finalized ones are not
// counted in the text.
QString OVModuleBriefing::checkModuleDataBeforeLogout()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    QStringList warnings;
    if (CoreDataHelper::activeBriefingInContext(context))
        warnings << OVLocalizedString("There is one acitve briefing");
    // Named also beside an active briefing: these edits exist only on this device.
    if (CoreDataHelper::countBriefingsFinalized(context) > 0)
        warnings << OVLocalizedString("There are finalized briefings that are not synchronized yet");
    return warnings.join(QLatin1Char('\n'));
}

void OVModuleBriefing::userWillLogoutNotification(const OVNotification &notification)
{
    // A notification whose value is not a string is ignored, and nothing is deleted.
    if (notification.value.metaType().id() != QMetaType::QString)
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (CoreDataHelper::countBriefingsFinalized(context) == 0) {
        deleteBriefingData(false);
        return;
    }
    // Finalised briefings that never reached the server go only when the user says so.
    QPointer<OVModuleBriefing> self(this);
    OVAlertPresenter::presentConfirmation(
        OVLocalizedString("Finalized briefings"),
        OVLocalizedString("There are finalized briefings that are not synchronized yet. Delete them?"),
        OVLocalizedString("Delete"), OVLocalizedString("Keep"), [self](bool confirmed) {
            // Nothing is deleted before this answer arrives. Keep does not cancel the clean-up: it
            // passes keepUnsent as true, so descriptions without a finalized briefing still go.
            if (self)
                self->deleteBriefingData(!confirmed);
        });
}

// Deletes descriptions with their briefings first, then the definitions left without users, then
// saves, and only after that clears folders, because the folder check fetches the rows that
// remain. With keepUnsent, descriptions holding a finalized briefing survive.
void OVModuleBriefing::deleteBriefingData(bool keepUnsent)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (OVManagedObject *object : context->executeFetchRequest(OVFetchRequest(BriefingDescription::entityName()))) {
        auto *description = static_cast<BriefingDescription *>(object);
        const QList<Briefing *> briefings = description->briefings();
        // The decision is made per description: if one of its three briefings is finalized,
        // keepUnsent keeps all three, not just that one.
        bool unsent = false;
        for (const Briefing *briefing : briefings)
            unsent = unsent || briefing->state() == BriefingState::Finalized;
        if (keepUnsent && unsent)
            continue;
        // A description goes with its briefings: the store only empties a briefing's reference to
        // its description, and a briefing row of nothing would keep its package on disk. Deleting
        // the briefing removes its package (its deletion handler).
        for (Briefing *briefing : briefings)
            context->deleteObject(briefing);
        context->deleteObject(description);
    }
    // The definitions came for the user's briefings: a definition no kept briefing uses goes with
    // its mapping (its deletion handler removes its package). Without a kept briefing no mapping
    // row can be anyone's, so none stays behind.
    for (OVManagedObject *object : context->executeFetchRequest(OVFetchRequest(BriefingDefinition::entityName()))) {
        const QList<Briefing *> users = static_cast<BriefingDefinition *>(object)->briefings();
        // A definition may still list briefings deleted above, as nothing has been saved yet, so
        // only those not marked deleted count. A definition without any briefings yields false and
        // is deleted as well.
        const bool used = std::any_of(users.cbegin(), users.cend(), [](Briefing *briefing) { return !briefing->isDeleted(); });
        if (!used)
            context->deleteObject(object);
    }
    if (!keepUnsent) {
        for (const QString &entity : {ArincMappingGroup::entityName(), ArincMappingSection::entityName(),
                                      ArincMappingTopic::entityName(), ArincMappingSectionFile::entityName()})
            CoreDataHelper::deleteAllObjectsForEntity(entity, context);
    }
    if (context->hasChanges())
        context->save();
    OVPersistency::sharedPersistency()->saveContext();
    removeExtractedFoldersOfNoBriefing();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The sync dates and state are reset even when unsent briefings were kept.
    preferences->setObject(QVariant(), QStringLiteral("SynchronizeLastSyncDateForBriefingModule"));
    preferences->setObject(QVariant(), QStringLiteral("lastBriefingSynchDate"));
    preferences->setBriefingSyncLastSyncState(0);
    updateBadge();
}

// Entries in the extracted folder are matched by name against the packageHash of the stored
// briefings and definitions, and those without a match are removed. A row without a hash adds only
// an empty string, which matches no entry.
void OVModuleBriefing::removeExtractedFoldersOfNoBriefing()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // Without a context the set of kept names would stay empty and every folder would be taken for
    // a leftover.
    if (!context)
        return;
    QSet<QString> kept;
    for (const QString &entity : {Briefing::entityName(), BriefingDefinition::entityName()}) {
        for (OVManagedObject *object : context->executeFetchRequest(OVFetchRequest(entity)))
            kept.insert(object->valueForKey(QStringLiteral("packageHash")).toString());
    }
    QDir extracted(OVPathUtilities::orvantaTmpBriefingsFolderPath());
    for (const QString &name : extracted.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (kept.contains(name))
            continue;
        const QFileInfo entry(extracted.filePath(name));
        // isDir() follows links, so a link to a folder must be excluded here: it is removed as a
        // single entry and the folder it points to keeps its content.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void OVModuleBriefing::setTabItem(QObject *tabItem)
{
    OVModule::setTabItem(tabItem);
    // The base class receives a null tab item too; only the title needs an object.
    if (tabItem)
        tabItem->setProperty("title", OVLocalizedString("Briefing"));
}

void OVModuleBriefing::moveCacheFolderContent()
{
    const QString oldFolder = QDir(OVPathUtilities::applicationCachesFolderPath()).filePath(QStringLiteral("Briefings"));
    // Once the old folder has been removed below, later runs end here.
    if (!QDir(oldFolder).exists())
        return;
    OVUtilities::migrateFromSourceFolder(oldFolder, OVPathUtilities::orvantaTmpBriefingsFolderPath());
    QDir(oldFolder).removeRecursively();
}

void OVModuleBriefing::addUUpdateInfo()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (Briefing *briefing : CoreDataHelper::allBriefingsInManagedObjectContext(context)) {
        // An invalid value means the flag was never set. Those briefings get false, while a stored
        // true or false stays as it is.
        if (!briefing->isUUpdate().isValid())
            briefing->setIsUUpdate(false);
    }
}

void OVModuleBriefing::updateCommentDocuments()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (BriefingDocument *document : CoreDataHelper::allBriefingDocumentsInManagedObjectContext(context)) {
        ArincDocument *arinc = document->arincDocument();
        // Repairs the reverse side of the relation: the document refers to its ArincDocument, but
        // that one does not list the document. The contains() test keeps a repeated run from
        // adding it twice.
        if (arinc && !arinc->briefingDocuments().contains(document))
            arinc->addBriefingDocumentsObject(document);
    }
    if (context->hasChanges())
        context->save();
    OVPersistency::sharedPersistency()->saveContext();
}

void OVModuleBriefing::migrateBriefingDocumentFavorites()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (BriefingDocument *document : CoreDataHelper::allBriefingDocumentsInManagedObjectContext(context)) {
        // documentFavorite is the mark of a migrated document. Skipping those keeps a later run
        // from replacing the favourite object with a new one built from the document's own fields.
        if (document->documentFavorite())
            continue;
        BriefingDocumentFavorite *favorite = BriefingDocumentFavorite::insertNewObjectInContext(context);
        favorite->setIsFavorite(document->isFavorite());
        favorite->setNote(document->note());
        // The new object is entered both in the document's collection of favourites and as its
        // current one; the second link is what the check above looks for on the next run.
        document->addBriefingDocumentFavoritesObject(favorite);
        document->setDocumentFavorite(favorite);
    }
    if (context->hasChanges())
        context->save();
    OVPersistency::sharedPersistency()->saveContext();
}
