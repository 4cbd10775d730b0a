/*
 * Ties the Transfer Area tab to the module framework and supplies a synchronisation that does no
 * transfer. A run sets its error first and then ends through finalizeSynchronization, which
 * derives the final state from that error and informs the delegate. The module itself acts on
 * framework events: a new tab item gets its title, set-up moves one configured file from the
 * inbox, and a logout clears the area.
 */
#include "transfer/area/OVModuleTransfer.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "preferences/OVPreferences.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/OVTransferURLHandler.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QCoreApplication>

void OVSynchronizeTransfer::synchronize()
{
    setReport(OVLocalizedString("sync transfer"));
    setSyncState(OVSyncStateSynchronizing);
    // Must come before finalizeSynchronization, which reads error() to choose between failed and
    // finished.
    setError(OVError(QStringLiteral("Orvanta"), -1, QStringLiteral("The transfer area has no synchronisation")));
    finalizeSynchronization();
}

void OVSynchronizeTransfer::finalizeSynchronization()
{
    if (QThread::currentThread() != qApp->thread()) {
        // The call is queued to the main thread and may run after this object is gone; the
        // QPointer is null by then and the ending is skipped. On the second entry the thread test
        // passes and the code below runs.
        QPointer<OVSynchronizeTransfer> self(this);
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->finalizeSynchronization();
        }, Qt::QueuedConnection);
        return;
    }
    setProgress(1.0);
    setSyncState(error() ? OVSyncStateFailed : OVSyncStateFinished);
    if (OVSynchronizeModuleDelegate *d = delegate())
        d->synchronizeDidSynchWithError(this, error());
}

OVModuleTransfer::OVModuleTransfer(QObject *parent) : OVModule(parent)
{
    setModuleAppURLHandler(std::make_shared<OVTransferURLHandler>(this));
    // The preference is read once, here; changing it later does not make this constructor's choice
    // again.
    if (OVPreferences::sharedInstance()->transferOneDriveSynchronizationEnabled())
        setSynchronizeModule(new OVSynchronizeTransfer());
}

void OVModuleTransfer::setTabItem(QObject *tabItem)
{
    // The base class goes first, because configureTabTitle reads the item back through tabItem().
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleTransfer::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", QStringLiteral("%1    ").arg(OVLocalizedString("Transfer Area")));
}

void OVModuleTransfer::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    moveOPTFileFromInbox();
}

void OVModuleTransfer::moveOPTFileFromInbox()
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString inbox = OVPathUtilities::applicationDocumentsInboxFolderPath();
    const QString fileName = preferences->boeingOPTFile();
    const QString folderName = preferences->boeingOPTFolderInTransfer();
    // An empty folder name would resolve to the Documents folder itself, which passes the isDir
    // test below, and the file would land there.
    if (inbox.isEmpty() || fileName.isEmpty() || folderName.isEmpty())
        return;
    const QString source = QDir(inbox).filePath(fileName);
    if (!QFileInfo(source).isFile())
        return;
    // The tool's folder is not made here: without it the file stays in the inbox.
    const QString folder = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(folderName);
    if (QFileInfo(folder).isDir())
        OVUtilities::moveFile(source, QDir(folder).filePath(fileName), true);
}

void OVModuleTransfer::userWillLogoutNotification(const OVNotification &notification)
{
    // Without this test any logout notification would empty the area.
    if (!namesLeavingUser(notification))
        return;
    OVFolderManager(OVPathUtilities::applicationDocumentsFolderPath()).clearAll();
}
