/*
 * Keeps the shared fields of an item under string keys and prepares a newly inserted item.
 * awakeFromInsert stores a fresh identifier and then calls insertFavorite, which creates a
 * Favorite and links it with the item in both directions. The item needs its context by then,
 * because the Favorite is created in that same context.
 */
#include "model/BaseItem.h"

#include "model/Favorite.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"

QString BaseItem::displayName() const { return stringValue(QStringLiteral("displayName")); }
void BaseItem::setDisplayName(const QString &value) { setValueForKey(value, QStringLiteral("displayName")); }
QDateTime BaseItem::lastChange() const { return dateValue(QStringLiteral("lastChange")); }
void BaseItem::setLastChange(const QDateTime &value) { setValueForKey(value, QStringLiteral("lastChange")); }
QString BaseItem::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void BaseItem::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString BaseItem::connectionID() const { return stringValue(QStringLiteral("connectionID")); }
void BaseItem::setConnectionID(const QString &value) { setValueForKey(value, QStringLiteral("connectionID")); }
QDateTime BaseItem::downloadConfirmed() const { return dateValue(QStringLiteral("downloadConfirmed")); }
void BaseItem::setDownloadConfirmed(const QDateTime &value) { setValueForKey(value, QStringLiteral("downloadConfirmed")); }
QDateTime BaseItem::downloadedAt() const { return dateValue(QStringLiteral("downloadedAt")); }
void BaseItem::setDownloadedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("downloadedAt")); }
Favorite *BaseItem::favorite() const { return relatedObject<Favorite>(QStringLiteral("favorite")); }
void BaseItem::setFavorite(Favorite *value) { setObjectForKey(value, QStringLiteral("favorite")); }

void BaseItem::awakeFromInsert()
{
    // The base class runs first. An override in a subclass has to call this method in turn, or its
    // items get neither identifier nor Favorite.
    OVManagedObject::awakeFromInsert();
    setOvUIID(generateOVUIID());
    insertFavorite();
}

Favorite *BaseItem::insertFavorite()
{
    // Each call makes another Favorite and points the item at it, without looking for an existing
    // link.
    Favorite *favorite = Favorite::insertNewObjectInContext(managedObjectContext());
    if (!favorite)
        return nullptr;
    // The type is the name of the item's entity, or an empty string when it has none.
    favorite->setType(entity() ? entity()->name() : QString());
    favorite->setRefEntity(this);
    setFavorite(favorite);
    return favorite;
}

QString BaseItem::generateOVUIID() const
{
    return OVModelIdentifiers::newUUIDString();
}
