/*
 * Keeps favourite marks as store records whose fields are read and written by key. A record gets
 * its identifier when it is inserted, and two passes over a context look after the stored ones.
 * The pass that fills in identifiers leaves saving to its caller, while the one that resets
 * orphaned marks saves by itself and reports how many it reset.
 */
#include "model/Favorite.h"

#include "model/BaseItem.h"
#include "model/OVModelIdentifiers.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

Favorite *Favorite::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<Favorite *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QDateTime Favorite::lastOpened() const { return dateValue(QStringLiteral("lastOpened")); }
void Favorite::setLastOpened(const QDateTime &value) { setValueForKey(value, QStringLiteral("lastOpened")); }
QVariant Favorite::isFavorite() const { return valueForKey(QStringLiteral("isFavorite")); }
void Favorite::setIsFavorite(const QVariant &value) { setValueForKey(value, QStringLiteral("isFavorite")); }
QString Favorite::type() const { return stringValue(QStringLiteral("type")); }
void Favorite::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
QString Favorite::ovUUID() const { return stringValue(QStringLiteral("ovUUID")); }
void Favorite::setOvUUID(const QString &value) { setValueForKey(value, QStringLiteral("ovUUID")); }
BaseItem *Favorite::refEntity() const { return relatedObject<BaseItem>(QStringLiteral("refEntity")); }
void Favorite::setRefEntity(BaseItem *value) { setObjectForKey(value, QStringLiteral("refEntity")); }

void Favorite::awakeFromInsert()
{
    OVManagedObject::awakeFromInsert();
    // Runs after the base class has done its own insert work. configureUUID is left with the
    // records that hold no identifier.
    setOvUUID(generateOVUUID());
}

QString Favorite::generateOVUUID() const
{
    return OVModelIdentifiers::newUUIDString();
}

void Favorite::configureUUID(OVManagedObjectContext *context)
{
    if (!context)
        return;
    OVError error;
    const QList<OVManagedObject *> records = context->executeFetchRequest(fetchRequest(), &error);
    // A fetch counts as failed when the error carries a title; nothing is changed then.
    if (!error.title().isEmpty())
        return;
    for (OVManagedObject *o : records) {
        auto *favorite = dynamic_cast<Favorite *>(o);
        // Existing identifiers are kept, so running this again changes only records that are still
        // empty.
        if (favorite && favorite->ovUUID().isEmpty())
            favorite->setOvUUID(favorite->generateOVUUID());
    }
}

unsigned Favorite::cleanupFavoritesInContext(OVManagedObjectContext *context)
{
    if (!context)
        return 0;
    OVError error;
    // Records without an item but with neither mark set are left out, so they do not add to the
    // returned number.
    const QList<OVManagedObject *> records = context->fetchObjectsForEntityName(
        entityName(), QStringLiteral("refEntity == nil AND (isFavorite == YES OR lastOpened != nil)"), {}, &error);
    if (!error.title().isEmpty() || records.isEmpty())
        return 0;
    for (OVManagedObject *o : records) {
        auto *favorite = static_cast<Favorite *>(o);
        favorite->setIsFavorite(false);
        favorite->setLastOpened(QDateTime());
    }
    // Save and rollback are called on the context, not on the single records, so call this when no
    // unrelated edits are pending there. After a failed save the resets are undone and the result
    // is 0.
    if (context->hasChanges() && !context->save(&error)) {
        OVLog::error(QStringLiteral("Resetting orphaned favourites failed: %1").arg(error.description()));
        context->rollback();
        return 0;
    }
    return unsigned(records.size());
}
