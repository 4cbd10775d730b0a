#pragma once

#include "OVPeerStoreChatErrors.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class OVPeerStore;
class OVPeerStoreChatLocalStoreService;
class OVPeerStoreChatService;
class OVUserDefaults;

// The one object through which the chat's screens and view models reach its data: the local chat
// settings and the chat service over the running peer-to-peer store.
class OVPeerStoreChatDataManager : public QObject
{
    Q_OBJECT
public:
    using StoreSource = std::function<OVPeerStore *()>;

    // The data manager over the store manager's running store.
    static OVPeerStoreChatDataManager *shared();
    // A data manager over the store the source gives (tests; the shared one asks the store manager).
    explicit OVPeerStoreChatDataManager(StoreSource storeSource, OVUserDefaults *defaults = nullptr, QObject *parent = nullptr);
    ~OVPeerStoreChatDataManager() override;

    OVPeerStoreChatLocalStoreService *localStore() const { return m_localStore.get(); }
    // The chat service, made on first use over the running store and made afresh when the store
    // was replaced. Without a running store: nothing, and the error says so.
    OVPeerStoreChatService *p2pStore(std::optional<OVPeerStoreChatAppError> *error = nullptr);

    // Makes sure the local chat user exists (its id is made once per device) and writes its user
    // document with the names given. Returns the user id.
    QString saveCurrentUser(const QString &firstName, const QString &lastName);

private:
    StoreSource m_storeSource;
    std::unique_ptr<OVPeerStoreChatLocalStoreService> m_localStore;
    std::unique_ptr<OVPeerStoreChatService> m_service;
    QPointer<OVPeerStore> m_serviceStore;
};
