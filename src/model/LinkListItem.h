/*
 * Declares the web link as a stored entity that can also be handled through the index interface.
 * Its data sits in the managed object under string keys, so the class has no data members.
 */
#pragma once

#include "model/BaseItem.h"
#include "model/OVIndexItem.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QJsonObject>

class OVManagedObjectContext;

// Entity LinkListItem: a web link.
class LinkListItem : public BaseItem, public OVIndexItem
{
public:
    // Has to be the name under which OVDatastoreModel adds the entity, since inserting and
    // fetching both look it up by this text.
    static QString entityName() { return QStringLiteral("LinkListItem"); }
    // A new LinkListItem in the context (null when the context's model has no such class).
    static LinkListItem *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString linkEntryID() const;
    void setLinkEntryID(const QString &value);
    QString linkEntry() const;
    void setLinkEntry(const QString &value);
    QString linkComment() const;
    void setLinkComment(const QString &value);
    QString state() const;
    void setState(const QString &value);
    QString openIn() const;
    void setOpenIn(const QString &value);
    QString section() const;
    void setSection(const QString &value);
    QString homeTabURL() const;
    void setHomeTabURL(const QString &value);
    // Reads must check isValid() first: an invalid variant turned into a bool looks the same as a
    // stored 0.
    QVariant autoLogon() const; // boxed number; no value: invalid
    void setAutoLogon(const QVariant &value);
    QVariant autoSynch() const; // boxed number; no value: invalid
    void setAutoSynch(const QVariant &value);
    QDateTime installDate() const;
    void setInstallDate(const QDateTime &value);
    QDateTime expirationDate() const;
    void setExpirationDate(const QDateTime &value);
    // Passes on the stored identifier of BaseItem, so a caller gets the same value through either
    // base class.
    QString ovUIID() const override { return BaseItem::ovUIID(); }
    bool isIndexed() const override;
    void setIsIndexed(bool value) override;
    QString searchResult() const override;
    void setSearchResult(const QString &value) override;

    QString indexMetadata() const override;
    // The same text as entityName().
    QString indexType() const override { return QStringLiteral("LinkListItem"); }
    // One web-link record of the second-generation server.
    void updateLinkListItemWithDictionary(const QJsonObject &dictionary);
};
