/*
 * Runs the shared life of a tab's module: it owns the helpers, listens for logouts and data
 * changes, and publishes the badge. Setup connects notifications and the object context to virtual
 * handlers, so a subclass reacts by overriding them. Two context signals feed one handler, with a
 * set of already announced ids between them to keep a change from being handled twice. The
 * synchronisation module has to be in place before its run end can be followed, and the context
 * before setup. Badge changes go out as a Qt signal first and then, for a named module, as a
 * notification.
 */
#include "module/OVModule.h"

#include "model/OVPersistency.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleIndexer.h"
#include "module/OVModuleURLHandler.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QPointer>

OVModule::OVModule(QObject *parent) : QObject(parent) {}

OVModule::~OVModule()
{
    // The observers' lambdas hold a bare pointer to this module, so they have to be gone before it
    // is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVModule::setSynchronizeModule(OVSynchronizeModule *module)
{
    // Without this check, setting the current module again would delete the very object being
    // stored.
    if (m_synchronizeModule == module)
        return;
    // The old module dies here together with the connections made to it, so
    // followRunEndAndServerStatus() has to be called again for a new one.
    delete m_synchronizeModule;
    m_synchronizeModule = module;
    if (module)
        module->setParent(this);
}

void OVModule::setModuleIndexer(OVModuleIndexer *indexer)
{
    if (m_moduleIndexer == indexer)
        return;
    delete m_moduleIndexer;
    m_moduleIndexer = indexer;
    if (indexer)
        indexer->setParent(this);
}

void OVModule::setupModuleWithAppUpdateState(OVAppUpdateState)
{
    // A second call would register every observer again, and each logout or change would be
    // handled twice.
    if (m_observing)
        return;
    m_observing = true;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVSessionCredentials::userWillLogoutNotification(),
                        [this](const OVNotification &n) { userWillLogoutNotification(n); });
    center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                        [this](const OVNotification &n) { userDidLogoutNotification(n); });
    // The context is chosen once; one set after this call is not followed.
    OVManagedObjectContext *context = m_managedObjectContext;
    if (!context)
        context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    // Changes reach the context two ways: saved into it from a child context (announced at once),
    // or saved by the context itself. Its own save also writes what children pushed before; those
    // objects were announced already, so only the rest is passed on.
    connect(context, &OVManagedObjectContext::objectsDidChange, this, [this](const OVContextSaveInfo &info) {
        // Ids are recorded before the handler runs, so if the handler itself saves the context,
        // didSave already knows them.
        for (const QList<OVManagedObjectID> *ids : {&info.insertedObjects, &info.updatedObjects, &info.deletedObjects})
            for (const OVManagedObjectID &id : *ids)
                m_announcedChanges.insert(id);
        handleDataModelChange(info);
    });
    connect(context, &OVManagedObjectContext::didSave, this, [this](const OVContextSaveInfo &info) {
        OVContextSaveInfo unannounced = info;
        // For example, a child save announces A and B; when the context then saves A, B and C,
        // only C is left to pass on.
        for (QList<OVManagedObjectID> *ids : {&unannounced.insertedObjects, &unannounced.updatedObjects, &unannounced.deletedObjects})
            ids->removeIf([this](const OVManagedObjectID &id) { return m_announcedChanges.contains(id); });
        // Cleared before the handler is called, so that ids announced while it runs are kept for
        // the next save.
        m_announcedChanges.clear();
        if (!unannounced.isEmpty())
            handleDataModelChange(unannounced);
    });
}

void OVModule::setBadgeCount(qint64 count)
{
    // 3 becomes the text "3"; 0 and negative counts remove the badge.
    setBadgeValue(count > 0 ? std::optional<QString>(QString::number(count)) : std::nullopt);
}

bool OVModule::queueBadgeUpdateOnMainThread()
{
    if (OVDispatch::isMainThread())
        return false;
    // The module may be destroyed before the queued call runs; the guarded pointer is then null
    // and nothing happens.
    QPointer<OVModule> self(this);
    OVDispatch::async([self] {
        if (self)
            self->updateBadge();
    });
    return true;
}

void OVModule::followRunEndAndServerStatus(std::function<void()> onRunEnd, std::function<void()> onServerStatus)
{
    if (OVSynchronizeModule *module = synchronizeModule()) {
        // With this module as the context object, Qt runs the lambda in the module's thread even
        // when a worker changes the state.
        connect(module, &OVSynchronizeModule::syncStateChanged, this, [onRunEnd](int oldState, int newState) {
            // Synchronizing to Finished, Failed or Cancelled counts as an end; Waiting to
            // Synchronizing does not.
            if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing)
                onRunEnd();
        });
    }
    // The preference is read only at this call; switching it later neither adds nor removes the
    // observer.
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVServerStatusNames::serverStatusChangedNotification(),
                                                                    [onServerStatus](const OVNotification &) { onServerStatus(); });
}

void OVModule::setBadgeValue(const std::optional<QString> &value)
{
    // "The same text" is the same characters in memory (one string handed around), not an equal
    // text: screens rely on an equal text set anew reaching the observers again.
    const bool same = (!value && !m_badgeValue)
        || (value && m_badgeValue && value->constData() == m_badgeValue->constData()
            && value->size() == m_badgeValue->size());
    // Calling setBadgeCount(3) twice tells observers twice, because each call builds a new string;
    // setting none twice stays silent.
    if (same)
        return;
    // Stored before the signal, so a slot that reads the badge gets the new value.
    m_badgeValue = value;
    Q_EMIT badgeValueChanged();
    if (m_name.isEmpty())
        return;
    OVNotificationCenter::defaultCenter()->postNotification(
        OVModule::tabBadgeDidChangeNotification(), this,
        {{QStringLiteral("moduleName"), m_name}, {QStringLiteral("badgeValue"), value.value_or(QString())}});
}

void OVModule::setBadgeColor(const QColor &color)
{
    if (m_badgeColor == color)
        return;
    m_badgeColor = color;
    Q_EMIT badgeColorChanged();
}

bool OVModule::namesLeavingUser(const OVNotification &notification)
{
    // Only the type is tested, so an empty text counts as well.
    return notification.value.typeId() == QMetaType::QString;
}
