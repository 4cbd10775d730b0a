#include "platform/keychain/OVSecretServiceStore.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <libsecret/secret.h>

namespace {

const SecretSchema *schema()
{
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

bool failWith(OVError *error, GError *gerror, const QString &what)
{
    const QString reason = gerror ? QString::fromUtf8(gerror->message) : QString();
    if (gerror)
        g_error_free(gerror);
    return OVError::fail(error, OVError(OVError::appDomain(), 7, QStringLiteral("Secret store error"),
                                        reason.isEmpty() ? what : what + QStringLiteral(": ") + reason));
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
    const QDBusMessage reply = bus.call(ping, QDBus::Block, 500);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool OVSecretServiceStore::setSecret(const QString &service, const QString &account, const QByteArray &secret, OVError *error)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    const QByteArray label = "Orvanta: " + s + " (" + a + ")";
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    GError *gerror = nullptr;
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                                              nullptr, &gerror, "service", s.constData(), "account",
                                                              a.constData(), nullptr);
    secret_value_unref(value);
    if (!stored)
        return failWith(error, gerror, QStringLiteral("The secret could not be stored"));
    return true;
}

std::optional<QByteArray> OVSecretServiceStore::secret(const QString &service, const QString &account, OVError *error) const
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *gerror = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &gerror, "service", s.constData(), "account",
                                                            a.constData(), nullptr);
    if (gerror) {
        failWith(error, gerror, QStringLiteral("The secret could not be read"));
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray result(bytes, qsizetype(length));
    secret_value_unref(value);
    return result;
}

bool OVSecretServiceStore::removeSecret(const QString &service, const QString &account, OVError *error)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *gerror = nullptr;
    secret_password_clear_sync(schema(), nullptr, &gerror, "service", s.constData(), "account", a.constData(), nullptr);
    if (gerror)
        return failWith(error, gerror, QStringLiteral("The secret could not be removed"));
    return true;
}

QStringList OVSecretServiceStore::accounts(const QString &service) const
{
    QStringList list;
    const QByteArray s = service.toUtf8();
    GError *gerror = nullptr;
    GList *items = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &gerror, "service", s.constData(), nullptr);
    if (gerror) {
        g_error_free(gerror);
        return list;
    }
    for (GList *item = items; item; item = item->next) {
        GHashTable *attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(item->data));
        if (const char *account = static_cast<const char *>(g_hash_table_lookup(attributes, "account")))
            list.append(QString::fromUtf8(account));
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    list.sort();
    return list;
}
