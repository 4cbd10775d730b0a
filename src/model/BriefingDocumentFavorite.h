#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class BriefingDocument;

// Entity BriefingDocumentFavorite: one favourite anchor inside a briefing document.
class BriefingDocumentFavorite : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("BriefingDocumentFavorite"); }
    // A new BriefingDocumentFavorite in the context (null when the context's model has no such class).
    static BriefingDocumentFavorite *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QVariant isFavorite() const; // boxed number; no value: invalid
    void setIsFavorite(const QVariant &value);
    QString note() const;
    void setNote(const QString &value);
    QString ovUIID() const;
    void setOvUIID(const QString &value);
    QString name() const;
    void setName(const QString &value);
    QString displayName() const;
    void setDisplayName(const QString &value);
    BriefingDocument *briefingDocument() const;
    void setBriefingDocument(BriefingDocument *value);

    // Whether this anchor is the one that stands for its whole briefing document.
    bool isDocumentFavorite() const;
    // <FavoriteAnchor id="" displayName="" isFavorite="" note=""/>
    OVXMLElement xmlElement() const;
    void updateWithXMLElement(const OVXMLElement &element);
};
