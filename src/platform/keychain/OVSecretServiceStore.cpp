/*
 * Keeps secrets in the desktop Secret Service through libsecret functions found at run time. Each
 * method that stores, reads, removes or lists first passes secretServiceMissing(), which makes
 * sure the library load was tried and stops the method if it failed; only then may the function
 * pointers be called. Items are matched by the schema's service and account attributes, passed as
 * UTF-8. GLib errors end in failWith(), except in accounts(), which has no way to report them.
 */
#include "platform/keychain/OVSecretServiceStore.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <dlfcn.h>
#include <libsecret/secret.h>

namespace {

// libsecret and the GIO stack under it are loaded the first time a Secret Service answers, not
// with the app: most starts never use them, and mapping them costs a good part of a start. The
// functions are looked up by name in the loaded library (the declarations come from its headers).
struct SecretServiceLibrary
{
    // True only when every pointer below was found; otherwise some may be null and none may be
    // called.
    bool loaded = false;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    decltype(&secret_password_store_binary_sync) storeBinarySync = nullptr;
    decltype(&secret_password_lookup_binary_sync) lookupBinarySync = nullptr;
    decltype(&secret_password_clear_sync) clearSync = nullptr;
    decltype(&secret_password_search_sync) searchSync = nullptr;
    decltype(&secret_retrievable_get_attributes) retrievableAttributes = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_hash_table_lookup) hashTableLookup = nullptr;
    decltype(&g_hash_table_unref) hashTableUnref = nullptr;
    decltype(&g_list_free_full) listFreeFull = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
};

template <typename Function>
bool secretServiceResolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

SecretServiceLibrary loadSecretServiceLibrary()
{
    SecretServiceLibrary library;
    // Never closed: the GLib types it registers stay for the process.
    void *handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        return library;
    // The chain stops at the first missing name, so the pointers after it stay null and loaded
    // stays false. The g_ names resolve through the same handle because dlsym also searches the
    // libraries that libsecret depends on.
    library.loaded = secretServiceResolve(handle, "secret_value_new", library.valueNew)
        && secretServiceResolve(handle, "secret_value_get", library.valueGet)
        && secretServiceResolve(handle, "secret_value_unref", library.valueUnref)
        && secretServiceResolve(handle, "secret_password_store_binary_sync", library.storeBinarySync)
        && secretServiceResolve(handle, "secret_password_lookup_binary_sync", library.lookupBinarySync)
        && secretServiceResolve(handle, "secret_password_clear_sync", library.clearSync)
        && secretServiceResolve(handle, "secret_password_search_sync", library.searchSync)
        && secretServiceResolve(handle, "secret_retrievable_get_attributes", library.retrievableAttributes)
        && secretServiceResolve(handle, "g_error_free", library.errorFree)
        && secretServiceResolve(handle, "g_hash_table_lookup", library.hashTableLookup)
        && secretServiceResolve(handle, "g_hash_table_unref", library.hashTableUnref)
        && secretServiceResolve(handle, "g_list_free_full", library.listFreeFull)
        && secretServiceResolve(handle, "g_object_unref", library.objectUnref);
    return library;
}

// Loaded once, on the first use from any thread.
const SecretServiceLibrary &secretService()
{
    // A failed load is kept as well: it is not tried again in this process.
    static const SecretServiceLibrary library = loadSecretServiceLibrary();
    return library;
}

const SecretSchema *schema()
{
    // With SECRET_SCHEMA_NONE the schema name takes part in the matching, so renaming it would
    // hide items already stored. The entry with a null name ends the attribute list.
    static const SecretSchema value = {
        "com.orvanta.app.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

// Takes ownership of gerror, which may be null, and copies its message before freeing it. With the
// message "Timed out" the text reads "The secret could not be read: Timed out"; without a message
// it is just what.
bool failWith(OVError *error, GError *gerror, const QString &what)
{
    const QString reason = gerror ? QString::fromUtf8(gerror->message) : QString();
    if (gerror)
        secretService().errorFree(gerror);
    return OVError::fail(error, OVError(OVError::appDomain(), 7, QStringLiteral("Secret store error"),
                                        reason.isEmpty() ? what : what + QStringLiteral(": ") + reason));
}

bool secretServiceMissing(OVError *error)
{
    if (secretService().loaded)
        return false;
    failWith(error, nullptr, QStringLiteral("The Secret Service library could not be loaded"));
    return true;
}

} // namespace

bool OVSecretServiceStore::isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Blocks for at most 500 ms. A timeout or an absent service comes back as an error message,
    // not a reply, and then the check below does not go on to load the library.
    const QDBusMessage reply = bus.call(ping, QDBus::Block, 500);
    // Without the library the service is of no use: the file store takes the secrets.
    return reply.type() == QDBusMessage::ReplyMessage && secretService().loaded;
}

// Storing again under the same service and account replaces the item, because libsecret treats
// equal attributes as the same item.
bool OVSecretServiceStore::setSecret(const QString &service, const QString &account, const QByteArray &secret, OVError *error)
{
    if (secretServiceMissing(error))
        return false;
    const SecretServiceLibrary &library = secretService();
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    // A label for people, as keyring tools show it: service "sync" and account "anna" give
    // "Orvanta: sync (anna)". Lookups go by the attributes, not by this text.
    const QByteArray label = "Orvanta: " + s + " (" + a + ")";
    SecretValue *value = library.valueNew(secret.constData(), secret.size(), "application/octet-stream");
    GError *gerror = nullptr;
    // The attributes are a variadic list of name and value pairs that must end with nullptr; s and
    // a are named variables so that their bytes outlive the call.
    const gboolean stored = library.storeBinarySync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                                              nullptr, &gerror, "service", s.constData(), "account",
                                                              a.constData(), nullptr);
    library.valueUnref(value);
    if (!stored)
        return failWith(error, gerror, QStringLiteral("The secret could not be stored"));
    return true;
}

// Gives nullopt both on failure and for an item that does not exist, but only a failure is
// reported through error. A stored secret of zero bytes gives an empty array, not nullopt.
std::optional<QByteArray> OVSecretServiceStore::secret(const QString &service, const QString &account, OVError *error) const
{
    if (secretServiceMissing(error))
        return std::nullopt;
    const SecretServiceLibrary &library = secretService();
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *gerror = nullptr;
    SecretValue *value = library.lookupBinarySync(schema(), nullptr, &gerror, "service", s.constData(), "account",
                                                            a.constData(), nullptr);
    if (gerror) {
        failWith(error, gerror, QStringLiteral("The secret could not be read"));
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = library.valueGet(value, &length);
    // Copies the bytes, which belong to value and may go away with the reference dropped next.
    QByteArray result(bytes, qsizetype(length));
    library.valueUnref(value);
    return result;
}

bool OVSecretServiceStore::removeSecret(const QString &service, const QString &account, OVError *error)
{
    if (secretServiceMissing(error))
        return false;
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *gerror = nullptr;
    // The return value is not used, as it is also false when nothing matched. Going by gerror
    // makes removing an absent item a success.
    secretService().clearSync(schema(), nullptr, &gerror, "service", s.constData(), "account", a.constData(), nullptr);
    if (gerror)
        return failWith(error, gerror, QStringLiteral("The secret could not be removed"));
    return true;
}

QStringList OVSecretServiceStore::accounts(const QString &service) const
{
    QStringList list;
    if (secretServiceMissing(nullptr))
        return list;
    const SecretServiceLibrary &library = secretService();
    const QByteArray s = service.toUtf8();
    GError *gerror = nullptr;
    // Leaving out the account attribute matches every account of the service, and
    // SECRET_SEARCH_ALL asks for all matches instead of just one. The flags do not ask for the
    // secrets themselves.
    GList *items = library.searchSync(schema(), SECRET_SEARCH_ALL, nullptr, &gerror, "service", s.constData(), nullptr);
    if (gerror) {
        library.errorFree(gerror);
        return list;
    }
    for (GList *item = items; item; item = item->next) {
        // The caller owns a reference to this table, and the account string belongs to the table,
        // so the string is copied before the table is released.
        GHashTable *attributes = library.retrievableAttributes(static_cast<SecretRetrievable *>(item->data));
        if (const char *account = static_cast<const char *>(library.hashTableLookup(attributes, "account")))
            list.append(QString::fromUtf8(account));
        library.hashTableUnref(attributes);
    }
    library.listFreeFull(items, library.objectUnref);
    list.sort();
    return list;
}
