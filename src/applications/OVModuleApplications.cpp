/*
 * Keeps the applications tab in step with the server status and clears its catalogue at logout.
 * Setup runs the base class first, then registers for the end of a synchronisation run and for
 * status changes, and finally sets the badge once. The count itself comes through
 * OVApplicationsHooks, so this module does not depend on the layer that stores the status.
 */
#include "applications/OVModuleApplications.h"

#include "applications/OVApplicationsHooks.h"
#include "applications/OVSynchronizeApplications.h"
#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"

#include <QPointer>

OVModuleApplications::OVModuleApplications(QObject *parent) : OVModule(parent)
{
    setSynchronizeModule(new OVSynchronizeApplications());
}

OVModuleApplications::~OVModuleApplications()
{
    // The notification centre must not call into a destroyed module.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVModuleApplications::setTabItem(QObject *tabItem)
{
    // The base class stores the item first, because configureTabTitle() reads it back through
    // tabItem().
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleApplications::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", OVLocalizedString("ZED OdaZozoz"));
}

void OVModuleApplications::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    setupObserver();
    updateBadge();
}

void OVModuleApplications::setupObserver()
{
    // Setup may run more than once; without the flag each run would add another pair of callbacks.
    if (m_observersSet)
        return;
    m_observersSet = true;
    followRunEndAndServerStatus([this] { updateBadge(); }, [this] { updateBadge(); });
}

void OVModuleApplications::updateBadge()
{
    // True means the update was queued for the main thread, so this call ends here.
    if (queueBadgeUpdateOnMainThread())
        return;
    if (!isEnabled())
        return;
    const OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
    // An unset hook and a missing stored status both count as 0.
    const qint64 count = hooks.newContentAppStore ? hooks.newContentAppStore().value_or(0) : 0;
    setBadgeCount(count);
}

void OVModuleApplications::userWillLogoutNotification(const OVNotification &notification)
{
    if (!namesLeavingUser(notification))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    CoreDataHelper::deleteAllObjectsForEntity(QStringLiteral("DeploymentItem"), context);
    // The deletions are made in the shared context and need this save to be kept.
    OVPersistency::sharedPersistency()->saveContext();
}
