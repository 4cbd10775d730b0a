#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincDocument;
class BriefingDocumentFavorite;
class BriefingSection;

// Entity BriefingDocument: one document of a briefing section.
class BriefingDocument : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("BriefingDocument"); }
    // A new BriefingDocument in the context (null when the context's model has no such class).
    static BriefingDocument *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovUIID() const;
    void setOvUIID(const QString &value);
    QString note() const;
    void setNote(const QString &value);
    QVariant isDirty() const; // boxed number; no value: invalid
    void setIsDirty(const QVariant &value);
    QVariant isFavorite() const; // boxed number; no value: invalid
    void setIsFavorite(const QVariant &value);
    QVariant isImportant() const; // boxed number; no value: invalid
    void setIsImportant(const QVariant &value);
    QDateTime lastOpenDate() const;
    void setLastOpenDate(const QDateTime &value);
    QDateTime modifiedDate() const;
    void setModifiedDate(const QDateTime &value);
    QString peerStoreID() const;
    void setPeerStoreID(const QString &value);
    BriefingSection *section() const;
    void setSection(BriefingSection *value);
    ArincDocument *arincDocument() const;
    void setArincDocument(ArincDocument *value);
    QList<BriefingDocumentFavorite *> briefingDocumentFavorites() const;
    void setBriefingDocumentFavorites(const QList<BriefingDocumentFavorite *> &value);
    void addBriefingDocumentFavoritesObject(BriefingDocumentFavorite *value);
    void removeBriefingDocumentFavoritesObject(BriefingDocumentFavorite *value);
    BriefingDocumentFavorite *documentFavorite() const;
    void setDocumentFavorite(BriefingDocumentFavorite *value);
};
