/*
 * Stores, lists, reads and deletes secrets by service and account, with an index of their
 * attributes kept as one more secret in the same store. A change touches both places: the secret
 * goes first and the index entry follows. One mutex covers each such round of reading, changing
 * and writing, and the accessibility type as well. It is not recursive, so the public methods that
 * reach the store take it, while the index helpers expect it to be held already.
 */
#include "pdf/Helper/PVKeychain.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/keychain/OVSecretStore.h"

#include <QMutex>

namespace {

const QString pvKeychainIndexService = QStringLiteral("com.orvanta.pdf.keychain-index");
const QString pvKeychainIndexAccount = QStringLiteral("items");

struct PVKeychainState
{
    QMutex mutex;
    QString accessibility;
};

PVKeychainState &pvKeychainState()
{
    static PVKeychainState state;
    // Registered once, on the first call. The hook clears the accessibility type and leaves the
    // stored items alone. It takes the mutex itself, so it must not run on a thread that already
    // holds it.
    static const int hook = OVSharedInstances::addResetHook([] {
        QMutexLocker lock(&pvKeychainState().mutex);
        pvKeychainState().accessibility.clear();
    });
    Q_UNUSED(hook);
    return state;
}

bool pvKeychainFail(OVError *error, int code, const QString &text)
{
    return OVError::fail(error, OVError(PVKeychainErrorDomain(), code, text));
}

// The attribute dictionaries of every item; the caller holds the mutex.
QList<QVariantMap> pvKeychainIndex()
{
    // An index that was never written and one that cannot be read as a property list both count as
    // empty.
    const auto data = OVSecretStore::sharedInstance()->secret(pvKeychainIndexService, pvKeychainIndexAccount);
    if (!data)
        return {};
    const auto plist = OVPropertyList::read(*data);
    QList<QVariantMap> items;
    if (plist) {
        for (const QVariant &entry : plist->toList())
            items.append(entry.toMap());
    }
    return items;
}

bool pvKeychainWriteIndex(const QList<QVariantMap> &items, OVError *error)
{
    QVariantList list;
    for (const QVariantMap &item : items)
        list.append(item);
    return OVSecretStore::sharedInstance()->setSecret(pvKeychainIndexService, pvKeychainIndexAccount,
                                                      OVPropertyList::write(list, OVPropertyList::Format::Binary), error);
}

// An item is identified by the pair; the same account name under another service is a different
// item.
bool pvKeychainMatches(const QVariantMap &item, const QString &service, const QString &account)
{
    return item.value(QStringLiteral("svce")).toString() == service && item.value(QStringLiteral("acct")).toString() == account;
}

} // namespace

std::optional<QList<QVariantMap>> PVKeychain::accountsForService(const QString &service, OVError *error)
{
    QMutexLocker lock(&pvKeychainState().mutex);
    QList<QVariantMap> found;
    // Only the index is read here, so listing items does not load their secrets.
    for (const QVariantMap &item : pvKeychainIndex()) {
        if (service.isEmpty() || item.value(QStringLiteral("svce")).toString() == service)
            found.append(item);
    }
    if (found.isEmpty()) {
        pvKeychainFail(error, kErrorItemNotFound, QStringLiteral("The item could not be found in the keychain."));
        return std::nullopt;
    }
    return found;
}

std::optional<QByteArray> PVKeychain::passwordDataForService(const QString &service, const QString &account,
                                                             OVError *error)
{
    if (service.isEmpty() || account.isEmpty()) {
        pvKeychainFail(error, kErrorMissingArgument, QStringLiteral("A service and an account are needed."));
        return std::nullopt;
    }
    QMutexLocker lock(&pvKeychainState().mutex);
    OVError storeError;
    auto data = OVSecretStore::sharedInstance()->secret(service, account, &storeError);
    if (!data) {
        // The store returns nothing both for an absent item and for a failure; an error with a
        // domain tells the failure apart.
        if (storeError.domain().isEmpty())
            pvKeychainFail(error, kErrorItemNotFound, QStringLiteral("The item could not be found in the keychain."));
        else
            pvKeychainFail(error, kErrorStoreFailed, storeError.title());
        return std::nullopt;
    }
    return data;
}

std::optional<QString> PVKeychain::passwordForService(const QString &service, const QString &account, OVError *error)
{
    // Takes no lock of its own, because the call takes the non-recursive mutex. For an empty item
    // the result is none while the error stays untouched.
    const auto data = passwordDataForService(service, account, error);
    if (!data || data->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*data);
}

bool PVKeychain::setPasswordData(const QByteArray &data, const QString &service, const QString &account, OVError *error)
{
    // Null data is refused, but empty data that is not null is accepted as an item.
    if (data.isNull() || service.isEmpty() || account.isEmpty())
        return pvKeychainFail(error, kErrorMissingArgument, QStringLiteral("Data, a service and an account are needed."));
    QMutexLocker lock(&pvKeychainState().mutex);
    OVSecretStore *store = OVSecretStore::sharedInstance();
    QList<QVariantMap> index = pvKeychainIndex();
    // The old entry leaves the index in memory and the old secret leaves the store before the new
    // one is written, so a replaced item is listed once.
    index.removeIf([&](const QVariantMap &item) { return pvKeychainMatches(item, service, account); });
    store->removeSecret(service, account);
    OVError storeError;
    if (!store->setSecret(service, account, data, &storeError)) {
        // The old secret is already removed at this point, so the index is written without its
        // entry. The outcome of this write is not reported; the caller gets the store's error.
        pvKeychainWriteIndex(index, nullptr);
        return pvKeychainFail(error, kErrorStoreFailed, storeError.title());
    }
    QVariantMap attributes{{QStringLiteral("svce"), service}, {QStringLiteral("acct"), account}};
    if (!pvKeychainState().accessibility.isEmpty())
        attributes.insert(QStringLiteral("pdmn"), pvKeychainState().accessibility);
    index.append(attributes);
    if (!pvKeychainWriteIndex(index, &storeError)) {
        // Without an index entry the new secret would exist but never be listed, so it is taken
        // out again.
        store->removeSecret(service, account);
        return pvKeychainFail(error, kErrorStoreFailed, storeError.title());
    }
    return true;
}

bool PVKeychain::setPassword(const QString &password, const QString &service, const QString &account, OVError *error)
{
    // Tested before the conversion to bytes. An empty password that is not null passes and is
    // stored, though passwordForService gives none for an empty item.
    if (password.isNull())
        return pvKeychainFail(error, kErrorMissingArgument, QStringLiteral("Data, a service and an account are needed."));
    return setPasswordData(password.toUtf8(), service, account, error);
}

bool PVKeychain::deletePasswordForService(const QString &service, const QString &account, OVError *error)
{
    if (service.isEmpty() || account.isEmpty())
        return pvKeychainFail(error, kErrorMissingArgument, QStringLiteral("A service and an account are needed."));
    QMutexLocker lock(&pvKeychainState().mutex);
    OVSecretStore *store = OVSecretStore::sharedInstance();
    if (!store->secret(service, account))
        return pvKeychainFail(error, kErrorItemNotFound, QStringLiteral("The item could not be found in the keychain."));
    OVError storeError;
    // The index is touched only after the secret is gone, so a failed removal leaves the item
    // listed. Once the secret is removed the call succeeds, whatever becomes of the index write.
    if (!store->removeSecret(service, account, &storeError))
        return pvKeychainFail(error, kErrorStoreFailed, storeError.title());
    QList<QVariantMap> index = pvKeychainIndex();
    index.removeIf([&](const QVariantMap &item) { return pvKeychainMatches(item, service, account); });
    pvKeychainWriteIndex(index, nullptr);
    return true;
}

QString PVKeychain::accessibilityType()
{
    QMutexLocker lock(&pvKeychainState().mutex);
    return pvKeychainState().accessibility;
}

void PVKeychain::setAccessibilityType(const QString &type)
{
    // Read by setPasswordData when an item is stored and noted in that item's index entry, so a
    // change here does not rewrite earlier entries.
    QMutexLocker lock(&pvKeychainState().mutex);
    pvKeychainState().accessibility = type;
}
