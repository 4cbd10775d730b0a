/*
 * Creates briefing documents together with their favourites, finds them again and reads values
 * through their links. Both ways of creating a document share one insertion, which stores the
 * whole-document favourite in the collection and also as a direct link. That direct link is what
 * later separates it from the anchors and supplies the mark and note of the XML element. A null
 * document gives a null, empty or attribute-free result.
 */
#include "briefings/model/BriefingDocumentOperations.h"

#include "core/XMLDateHelper.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"

#include <QUuid>

#include <algorithm>

namespace {

// An unset value is an invalid QVariant, which converts to false, so the attribute reads "false"
// and not empty.
QString briefingDocumentFlag(const QVariant &value)
{
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

BriefingDocument *BriefingDocumentOperations::insertNewObjectInContext(OVManagedObjectContext *context)
{
    BriefingDocument *document = BriefingDocument::insertNewObjectInContext(context);
    if (!document)
        return nullptr;
    BriefingDocumentFavorite *favorite = BriefingDocumentFavorite::insertNewObjectInContext(context);
    // Both links are needed: favoriteByName() walks the collection, while favoriteAnchors() and
    // xmlElementWithName() go by the direct link.
    document->addBriefingDocumentFavoritesObject(favorite);
    document->setDocumentFavorite(favorite);
    return document;
}

BriefingDocument *BriefingDocumentOperations::insertNewObjectWithArincDocument(ArincDocument *arincDocument,
                                                                               OVManagedObjectContext *context)
{
    BriefingDocument *document = insertNewObjectInContext(context);
    if (!document)
        return nullptr;
    // Upper case without braces, 36 characters; the lookup by ovUIID passes its text on unchanged,
    // so callers should keep this spelling.
    document->setOvUIID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    document->setArincDocument(arincDocument);
    return document;
}

BriefingDocument *BriefingDocumentOperations::briefingDocumentWithOvUIID(const QString &ovUIID, OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    OVFetchRequest request = BriefingDocument::fetchRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("ovUIID == %@"), {ovUIID}));
    // One match is enough; the request sets no sort order, so do not rely on which one comes back
    // if an id occurs twice.
    request.setFetchLimit(1);
    const QList<OVManagedObject *> found = context->executeFetchRequest(request);
    return found.isEmpty() ? nullptr : dynamic_cast<BriefingDocument *>(found.first());
}

QList<BriefingDocumentFavorite *> BriefingDocumentOperations::favoriteAnchors(const BriefingDocument *document)
{
    QList<BriefingDocumentFavorite *> anchors;
    if (!document)
        return anchors;
    const BriefingDocumentFavorite *whole = document->documentFavorite();
    for (BriefingDocumentFavorite *favorite : document->briefingDocumentFavorites()) {
        // Told apart by pointer, not by name, so an anchor with the same name stays in. With no
        // document favourite set, none is left out.
        if (favorite != whole)
            anchors.append(favorite);
    }
    // Upper case sorts before lower case ("Zulu" before "alpha"), and equal names keep their order
    // from the collection.
    std::stable_sort(anchors.begin(), anchors.end(), [](BriefingDocumentFavorite *a, BriefingDocumentFavorite *b) {
        return QString::compare(a->name(), b->name(), Qt::CaseSensitive) < 0;
    });
    return anchors;
}

BriefingDocumentFavorite *BriefingDocumentOperations::favoriteByName(const BriefingDocument *document, const QString &name)
{
    if (!document)
        return nullptr;
    // The document favourite is searched as well, unlike in favoriteAnchors(). The first match
    // wins, and an empty name matches a favourite that has no name.
    for (BriefingDocumentFavorite *favorite : document->briefingDocumentFavorites()) {
        if (favorite->name() == name)
            return favorite;
    }
    return nullptr;
}

OVXMLElement BriefingDocumentOperations::xmlElementWithName(const BriefingDocument *document, const QString &name)
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    if (!document)
        return element;
    const BriefingDocumentFavorite *favorite = document->documentFavorite();
    const QDateTime opened = document->lastOpenDate();
    element.setAttribute(QStringLiteral("id"), document->ovUIID());
    element.setAttribute(QStringLiteral("isDirty"), briefingDocumentFlag(document->isDirty()));
    element.setAttribute(QStringLiteral("isFavorite"), briefingDocumentFlag(favorite ? favorite->isFavorite() : QVariant()));
    element.setAttribute(QStringLiteral("isImportant"), briefingDocumentFlag(document->isImportant()));
    // A document never opened still gets the attribute, with an empty value.
    element.setAttribute(QStringLiteral("lastOpenDate"), opened.isValid() ? XMLDateHelper::xmlDateTimeFromDate(opened) : QString());
    element.setAttribute(QStringLiteral("note"), favorite ? favorite->note() : QString());
    return element;
}

QString BriefingDocumentOperations::arincDocumentMimeType(const BriefingDocument *document)
{
    const ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    return arinc ? arinc->type() : QString();
}

ArincMappingSection *BriefingDocumentOperations::mappingSection(const BriefingDocument *document)
{
    const BriefingSection *section = document ? document->section() : nullptr;
    return section ? section->mappingSection() : nullptr;
}

BriefingDefinition *BriefingDocumentOperations::briefingDefinition(const BriefingDocument *document)
{
    // The lookup above already copes with a null document or section, so one check is enough here.
    const ArincMappingSection *mapping = mappingSection(document);
    return mapping ? mapping->briefingDefinition() : nullptr;
}
