/*
 * Ties the eForms tab to its stored reports and to the server's count of new content. The
 * constructor installs the indexer and the synchronisation module; setup then registers the
 * observers, tidies the reports on the main context and refreshes the badge, in that order. Run
 * ends, server status changes and a logout all lead back to updateBadge(), which queues a block
 * that reads the count through OVEFormsSyncHooks. The automated sync task and the home widget come
 * from outside, and ownership passes by Qt parent: whatever has a parent is left to that parent.
 */
#include "eforms/OVModuleEForms.h"

#include "core/OVLocalized.h"
#include "documentation/search/OVIndexerEForms.h"
#include "eforms/OVEFormsSyncHooks.h"
#include "eforms/record/OVEReportDeletion.h"
#include "eforms/synchronisation/OVSynchronizeEReports.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QFileInfo>

OVModuleEForms::OVModuleEForms(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVIndexerEForms());
    setSynchronizeModule(new OVSynchronizeEReports());
}

OVModuleEForms::~OVModuleEForms()
{
    // A widget taken in by a screen has a parent that deletes it, so only one still without a
    // parent is freed here. The automated sync task needs no line of its own, being a Qt child of
    // the module.
    if (m_ownedWidget && !m_ownedWidget->parent())
        delete m_ownedWidget.data();
}

OVSynchronizeEReports *OVModuleEForms::synchronizeEReports() const
{
    return static_cast<OVSynchronizeEReports *>(synchronizeModule());
}

void OVModuleEForms::setEFormsAutomatedSync(QObject *task)
{
    // Handing in the current task again must end here, or the delete below would free the very
    // object about to be stored. A null task just deletes the current one.
    if (task == m_eFormsAutomatedSync)
        return;
    delete m_eFormsAutomatedSync.data();
    m_eFormsAutomatedSync = task;
    if (task)
        task->setParent(this);
}

void OVModuleEForms::adoptWidgetViewController(QObject *widget)
{
    // The previous widget is freed only when it is a different object and no screen has become its
    // parent.
    if (m_ownedWidget && m_ownedWidget != widget && !m_ownedWidget->parent())
        delete m_ownedWidget.data();
    m_ownedWidget = widget;
    setWidgetViewController(widget);
}

void OVModuleEForms::setTabItem(QObject *tabItem)
{
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleEForms::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", OVLocalizedString("eForms"));
}

void OVModuleEForms::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OV_ASSERT_MAIN_THREAD();
    OVModule::setupModuleWithAppUpdateState(state);
    setupObserver();
    tidyStoredEForms();
    updateBadge();
}

void OVModuleEForms::setupObserver()
{
    // A repeated setup must not register the two callbacks a second time.
    if (m_observersSet)
        return;
    m_observersSet = true;
    followRunEndAndServerStatus([this] { updateBadge(); }, [this] { receiveServerStatusDidChangeNotification(); });
}

void OVModuleEForms::tidyStoredEForms()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        // Templates of a list that never completed: nothing to show and nothing to open.
        for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(context)) {
            // All three tests must hold: a definition that has just a file GUID, or just a valid
            // update date, is kept.
            if (report->state() == EReport::stateDefinition() && report->fileGuid().isEmpty() && !report->updateDate_().isValid())
                context->deleteObject(report);
        }
    }
    OVError error;
    if (context->hasChanges() && !context->save(&error))
        OVLog::error(QStringLiteral("eForms start-up tidy: saving failed: %1").arg(error.description()));
    // Before the forms without files are looked at: a delete that never ended may hold theirs.
    OVEReportDeletion::settleInterruptedDeletions(context);
    const QStringList filled{EReport::stateSaved(), EReport::stateSubmitted(), EReport::stateSent(), EReport::stateReceived()};
    for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(context)) {
        if (!filled.contains(report->state()))
            continue;
        const QString workingFolder = report->workingFolderPath();
        const bool hasFolder = !workingFolder.isEmpty() && QFileInfo(workingFolder).isDir();
        // Either the archive or the working folder is enough to leave a report's files alone; only
        // with neither on disk is the report asked to write its archive again.
        if (!QFileInfo::exists(report->zipFilePath()) && !hasFolder)
            report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString());
        if (!report->updateDate_().isValid())
            report->setUpdateDate_(OVClock::now());
    }
    if (context->hasChanges() && !context->save(&error))
        OVLog::error(QStringLiteral("eForms start-up tidy: saving failed: %1").arg(error.description()));
}

void OVModuleEForms::updateBadge()
{
    if (!isEnabled())
        return;
    // The block runs later and the module may be gone by then, hence the QPointer. An unset hook
    // or a missing status counts as 0, so the badge is cleared rather than left at an old number.
    QPointer<OVModuleEForms> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        const auto &hooks = OVEFormsSyncHooks::shared();
        const auto status = hooks.lastServerStatus ? hooks.lastServerStatus() : std::nullopt;
        const qint64 count = status ? status->newContentEForms : 0;
        self->setBadgeCount(count);
    });
}

qint64 OVModuleEForms::calculateBadgeNumber()
{
    // Counts the local reports without files, or 0 without a context; updateBadge() does not use
    // this number but the server's.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? CoreDataHelper::allEReportsWithoutFilesInManagedObjectContext(context).size() : 0;
}

QString OVModuleEForms::checkModuleDataBeforeLogout()
{
    // An empty answer means that nothing is waiting; one pending report is enough for the warning.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (context && CoreDataHelper::countEReportsPending(context) > 0)
        return OVLocalizedString("There are still eForms in Outbox");
    return QString();
}

void OVModuleEForms::userWillLogoutNotification(const OVNotification &notification)
{
    // Every logout names its user, the empty name after a single sign-on included: the reports
    // are the leaving user's either way.
    if (!namesLeavingUser(notification))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    // This takes reports in every state, drafts and pending ones included, and saves at once so
    // that the removal reaches the store.
    CoreDataHelper::deleteAllObjectsForEntity(EReport::entityName(), context);
    OVPersistency::sharedPersistency()->saveContext();
    updateBadge();
}

void OVModuleEForms::receiveServerStatusDidChangeNotification()
{
    updateBadge();
}
