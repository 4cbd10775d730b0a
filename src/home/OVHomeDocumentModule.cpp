/*
 * Keeps a home tab's title and badge current. Setup registers the observers and then computes the
 * first badge; after that a documents run, a server status change, a logout or a data change each
 * lead to updateBadge().
 */
#include "home/OVHomeDocumentModule.h"

#include "documentation/OVDocumentModuleURLHandler.h"
#include "home/OVHomeDocumentBadge.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"

OVHomeDocumentModule::OVHomeDocumentModule(std::shared_ptr<OVModuleFavoritesHandlerProtocol> favorites, const QString &urlResource,
                                           BadgeRunEdge edge, QObject *parent)
    : OVModule(parent), m_edge(edge)
{
    setModuleFavoritesHandler(std::move(favorites));
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(urlResource));
}

void OVHomeDocumentModule::setTabItem(QObject *tabItem)
{
    // The base must store the item first, because the title is set on what tabItem() returns.
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVHomeDocumentModule::configureTabTitle()
{
    if (QObject *item = tabItem())
        item->setProperty("title", tabTitle());
}

void OVHomeDocumentModule::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    setupObserver();
    updateBadge();
}

void OVHomeDocumentModule::setupObserver()
{
    // Setup may run more than once; a second registration would refresh the badge twice for each
    // event.
    if (m_observersSet)
        return;
    m_observersSet = true;
    OVHomeDocumentBadge::followDocumentsRuns(this, [this](int oldState, int newState) {
        // With Start, the badge is refreshed on entering the synchronizing state; otherwise on
        // leaving it, whether the run finished or was cancelled.
        const bool edge = m_edge == BadgeRunEdge::Start ? oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing
                                                        : oldState == OVSyncStateSynchronizing;
        if (edge)
            updateBadge();
    });
    // The preference is read only at the first setup, so turning it on later adds no observer.
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(
            this, OVServerStatusNames::serverStatusChangedNotification(), [this](const OVNotification &) { receiveServerStatusDidChangeNotification(); });
}

void OVHomeDocumentModule::receiveServerStatusDidChangeNotification()
{
    updateBadge();
}

void OVHomeDocumentModule::userDidLogoutNotification(const OVNotification &)
{
    updateBadge();
}

// The save's content is not examined; each one reported here recomputes the badge.
void OVHomeDocumentModule::handleDataModelChange(const OVContextSaveInfo &)
{
    updateBadge();
}
