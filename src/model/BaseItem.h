#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class Favorite;

// Entity BaseItem: the common base of documents, eReports, news, web links and system files.
class BaseItem : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("BaseItem"); }
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString displayName() const;
    void setDisplayName(const QString &value);
    QDateTime lastChange() const;
    void setLastChange(const QDateTime &value);
    QString ovUIID() const;
    void setOvUIID(const QString &value);
    QString connectionID() const;
    void setConnectionID(const QString &value);
    QDateTime downloadConfirmed() const;
    void setDownloadConfirmed(const QDateTime &value);
    QDateTime downloadedAt() const;
    void setDownloadedAt(const QDateTime &value);
    Favorite *favorite() const;
    void setFavorite(Favorite *value);

    // Gives the new item its identifier and its favourite record.
    void awakeFromInsert() override;
    // A new Favorite for this item, in the item's context.
    Favorite *insertFavorite();
    // A new UUID string.
    QString generateOVUIID() const;
};
