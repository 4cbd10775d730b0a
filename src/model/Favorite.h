#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class BaseItem;

// Entity Favorite: one item's favourite mark and last-opened time.
class Favorite : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("Favorite"); }
    // A new Favorite in the context (null when the context's model has no such class).
    static Favorite *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QDateTime lastOpened() const;
    void setLastOpened(const QDateTime &value);
    QVariant isFavorite() const; // boxed number; no value: invalid
    void setIsFavorite(const QVariant &value);
    QString type() const;
    void setType(const QString &value);
    QString ovUUID() const;
    void setOvUUID(const QString &value);
    BaseItem *refEntity() const;
    void setRefEntity(BaseItem *value);

    void awakeFromInsert() override;
    QString generateOVUUID() const;
    // Gives every record of the context without an identifier a new one. Does not save.
    static void configureUUID(OVManagedObjectContext *context);
    // Resets the marks of records whose item is gone and saves; the number reset, or 0.
    static unsigned cleanupFavoritesInContext(OVManagedObjectContext *context);
};
