#include "home/OVModuleNotices.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "home/OVHomeDocumentBadge.h"
#include "home/OVHomeViewControllerConfigurators.h"
#include "home/OVNoticesDocumentFavoriteHandler.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

OVModuleNotices::OVModuleNotices(QObject *parent) : OVModule(parent)
{
    OVHomeViewControllerConfigurators::registerMakers();
    setModuleFavoritesHandler(std::make_shared<OVNoticesDocumentFavoriteHandler>());
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("notices")));
}

void OVModuleNotices::setTabItem(QObject *tabItem)
{
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleNotices::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", OVLocalizedString("Notices"));
}

void OVModuleNotices::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    setupObserver();
    updateBadge();
}

void OVModuleNotices::setupObserver()
{
    if (m_observersSet)
        return;
    m_observersSet = true;
    OVHomeDocumentBadge::followDocumentsRuns(this, [this](int oldState, int) {
        if (oldState == OVSyncStateSynchronizing)
            updateBadge();
    });
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(
            this, OVServerStatusNames::serverStatusChangedNotification(), [this](const OVNotification &) { receiveServerStatusDidChangeNotification(); });
}

void OVModuleNotices::receiveServerStatusDidChangeNotification()
{
    updateBadge();
}

void OVModuleNotices::userDidLogoutNotification(const OVNotification &)
{
    updateBadge();
}

void OVModuleNotices::handleDataModelChange(const OVContextSaveInfo &)
{
    updateBadge();
}

void OVModuleNotices::updateBadge()
{
    if (queueBadgeUpdateOnMainThread() || !isEnabled())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    const qint64 expired = CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(true, context);
    const qint64 toConfirm = expired >= 1 ? 0 : CoreDataHelper::countNoticesToConfirmInContext(context);
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    OVHomeDocumentBadge::apply(this, OVHomeDocumentBadge::badgeValue(expired, toConfirm,
                                                                    status ? std::optional<qint64>(status->newContentNotices()) : std::nullopt));
}
