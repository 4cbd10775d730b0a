#pragma once

#include "briefings/model/BriefingDetail.h"
#include "platform/xml/OVXMLElement.h"

#include <QList>
#include <QString>

class ArincDocument;
class ArincMappingSection;
class BriefingDefinition;
class BriefingDocument;
class BriefingDocumentFavorite;
class OVManagedObjectContext;

// The operations of the BriefingDocument entity: a document is created with the one favourite
// that stands for the whole document (its mark and note), anchors are the other favourites, and
// the section files embed it as an element.
//
// Runs on the thread of the document's context.
class BriefingDocumentOperations
{
public:
    // A new document with its document favourite.
    static BriefingDocument *insertNewObjectInContext(OVManagedObjectContext *context);
    // The same with a new UUID and the flight-folder document.
    static BriefingDocument *insertNewObjectWithArincDocument(ArincDocument *arincDocument, OVManagedObjectContext *context);
    static BriefingDocument *briefingDocumentWithOvUIID(const QString &ovUIID, OVManagedObjectContext *context);

    // The anchors by name (plain, case-sensitive order), without the document favourite.
    static QList<BriefingDocumentFavorite *> favoriteAnchors(const BriefingDocument *document);
    static BriefingDocumentFavorite *favoriteByName(const BriefingDocument *document, const QString &name);
    // <name id="" isDirty="" isFavorite="" isImportant="" lastOpenDate="" note=""/>
    static OVXMLElement xmlElementWithName(const BriefingDocument *document, const QString &name);

    static QString arincDocumentMimeType(const BriefingDocument *document);
    static ArincMappingSection *mappingSection(const BriefingDocument *document);
    static BriefingDefinition *briefingDefinition(const BriefingDocument *document);
    static BriefingDetail briefingDetail(const BriefingDocument *document) { return BriefingDetail::forDocument(document); }
};
