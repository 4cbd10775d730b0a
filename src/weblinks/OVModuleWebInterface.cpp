/*
 * Installs the web-links indexer and synchronizer in the module and keeps the tab's title and
 * badge in step with the stored links and the server status. The end of a run refreshes title and
 * badge, a change of server status the badge alone. Both callbacks are registered once, at the
 * first setup.
 */
#include "weblinks/OVModuleWebInterface.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "weblinks/OVWeblinksHooks.h"

#include <QPointer>

OVModuleWebInterface::OVModuleWebInterface(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVIndexerWebLinks());
    setSynchronizeModule(new OVWeblinkSynchronizer());
}

OVModuleWebInterface::~OVModuleWebInterface()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVModuleWebInterface::setTabItem(QObject *tabItem)
{
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleWebInterface::configureTabTitle()
{
    QObject *item = tabItem();
    if (!item)
        return;
    // A missing context and a store without a home link end the same way: the tab gets the
    // localized default title.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    LinkListItem *home = context ? CoreDataHelper::homeTabLinkItemInContext(context) : nullptr;
    item->setProperty("title", home ? home->displayName() : OVLocalizedString("Web-Interface"));
}

void OVModuleWebInterface::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    setupObserver();
    updateBadge();
}

void OVModuleWebInterface::setupObserver()
{
    // Setup may run more than once; without this flag each further call would register the
    // callbacks again and repeat every refresh.
    if (m_observersSet)
        return;
    m_observersSet = true;
    followRunEndAndServerStatus(
        [this] {
            configureTabTitle();
            updateBadge();
        },
        [this] { updateBadge(); });
}

void OVModuleWebInterface::updateBadge()
{
    // True means the update was queued for the main thread, so this call has nothing left to do.
    if (queueBadgeUpdateOnMainThread())
        return;
    if (!isEnabled())
        return;
    const OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
    // An unset hook and a missing stored status both count as 0.
    const qint64 count = hooks.newContentWebLinks ? hooks.newContentWebLinks().value_or(0) : 0;
    setBadgeCount(count);
}

void OVModuleWebInterface::userWillLogoutNotification(const OVNotification &notification)
{
    if (!namesLeavingUser(notification))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    CoreDataHelper::deleteAllObjectsForEntity(LinkListItem::entityName(), context);
    CoreDataHelper::deleteFavoritesWithoutItem(context);
    OVPersistency::sharedPersistency()->saveContext();
    updateBadge();
}
