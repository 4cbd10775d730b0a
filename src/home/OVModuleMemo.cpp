#include "home/OVModuleMemo.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "home/OVHomeDocumentBadge.h"
#include "home/OVHomeViewControllerConfigurators.h"
#include "home/OVMemoDocumentFavoriteHandler.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

#include <QPointer>

OVModuleMemo::OVModuleMemo(QObject *parent) : OVModule(parent)
{
    OVHomeViewControllerConfigurators::registerMakers();
    setModuleFavoritesHandler(std::make_shared<OVMemoDocumentFavoriteHandler>());
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("memos")));
}

QString OVModuleMemo::memoTitle() const
{
    return title().isEmpty() ? OVLocalizedString("Crew memo") : OVLocalizedString(title());
}

void OVModuleMemo::setTabItem(QObject *tabItem)
{
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleMemo::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", memoTitle() + QStringLiteral("      "));
}

void OVModuleMemo::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    setupObserver();
    updateBadge();
}

void OVModuleMemo::setupObserver()
{
    if (m_observersSet)
        return;
    m_observersSet = true;
    OVHomeDocumentBadge::followDocumentsRuns(this, [this](int oldState, int newState) {
        if (oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing)
            updateBadge();
    });
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVServerStatusNames::serverStatusChangedNotification(), [this](const OVNotification &) {
            receiveServerStatusDidChangeNotificationWithNotification();
        });
}

void OVModuleMemo::receiveServerStatusDidChangeNotificationWithNotification()
{
    updateBadge();
}

void OVModuleMemo::userDidLogoutNotification(const OVNotification &)
{
    updateBadge();
}

void OVModuleMemo::handleDataModelChange(const OVContextSaveInfo &)
{
    updateBadge();
}

void OVModuleMemo::updateBadge()
{
    if (!isEnabled() || OVPreferences::sharedInstance()->memoFolderName().isEmpty())
        return;
    // Counted on a later pass of the main queue, after the change that asked has settled.
    QPointer<OVModuleMemo> self(this);
    OVDispatch::async([self] {
        if (self)
            self->countBadge();
    });
}

void OVModuleMemo::countBadge()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    const QString folder = OVPreferences::sharedInstance()->memoFolderName();
    if (!context || folder.isEmpty())
        return;
    const qint64 expired = CoreDataHelper::countDocumentsConfirmByDateInMemoFolder(folder, context);
    const qint64 toConfirm = expired >= 1 ? 0 : CoreDataHelper::countDocumentToConfirmInMemoFolder(folder, context);
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    OVHomeDocumentBadge::apply(this, OVHomeDocumentBadge::badgeValue(expired, toConfirm,
                                                                    status ? std::optional<qint64>(status->newContentCrewMemo()) : std::nullopt));
}
