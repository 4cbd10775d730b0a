/*
 * Hands out the chat's local settings and its chat service, both owned here. The service is built
 * only when asked for, over the store the source returns at that moment, and is kept while that
 * store stays the same. saveCurrentUser uses both parts: the settings keep the user id, the
 * service writes the user document.
 */
#include "OVPeerStoreChatDataManager.h"

#include "OVPeerStoreChatLocalStoreService.h"
#include "OVPeerStoreChatService.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManager.h"

#include <QUuid>

OVPeerStoreChatDataManager *OVPeerStoreChatDataManager::shared()
{
    return OVSharedInstance<OVPeerStoreChatDataManager>::get([] {
        // Looks the store up on each call instead of capturing one, so p2pStore notices when the
        // manager runs another.
        return new OVPeerStoreChatDataManager([]() -> OVPeerStore * { return OVPeerStoreManager::shared()->peerStore(); });
    });
}

OVPeerStoreChatDataManager::OVPeerStoreChatDataManager(StoreSource storeSource, OVUserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_storeSource(std::move(storeSource))
    , m_localStore(std::make_unique<OVPeerStoreChatLocalStoreService>(defaults))
{
}

// Defined where the service types are complete, as unique_ptr needs. Members go in reverse order,
// so the service is destroyed before the local store it points to.
OVPeerStoreChatDataManager::~OVPeerStoreChatDataManager() = default;

// The returned pointer stays owned here and holds only until a later call finds another store. On
// success the error argument is left as it was, not cleared.
OVPeerStoreChatService *OVPeerStoreChatDataManager::p2pStore(std::optional<OVPeerStoreChatAppError> *error)
{
    OVPeerStore *store = m_storeSource ? m_storeSource() : nullptr;
    if (!store) {
        if (error)
            *error = OVPeerStoreChatAppError::featureUnavailable(
                QStringLiteral("The chat is not available while device sharing is switched off"));
        return nullptr;
    }
    // m_serviceStore is a QPointer and turns null when its store is destroyed, so a new store at
    // the same address still counts as a different one.
    if (!m_service || m_serviceStore != store) {
        // Destroys the old service before the new one is constructed; assignment alone would have
        // both alive for a moment.
        m_service.reset();
        m_service = std::make_unique<OVPeerStoreChatService>(store, m_localStore.get());
        m_serviceStore = store;
    }
    return m_service.get();
}

QString OVPeerStoreChatDataManager::saveCurrentUser(const QString &firstName, const QString &lastName)
{
    // The service first: made while this device has no chat user yet, it writes the public room.
    OVPeerStoreChatService *service = p2pStore();
    // A second call finds the stored id and keeps it, so only the names change.
    if (!m_localStore->userId())
        m_localStore->setUserId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString userId = m_localStore->userId().value_or(QString());
    // Without a running store the id is still stored and returned, but no user document is
    // written.
    if (service)
        service->addUser(OVPeerStoreChatUser(userId, firstName, lastName));
    return userId;
}
