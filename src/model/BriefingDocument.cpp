/*
 * Maps a BriefingDocument's attributes and relations to keyed values of its managed object.
 * Attributes go through the value helpers, to-one relations through relatedObject and
 * setObjectForKey, and to-many relations through the list helpers. No copy is held in the class,
 * so what a setter writes is what the matching getter asks for next, provided both use the same
 * key text. Saving is left to the owner of the context.
 */
#include "model/BriefingDocument.h"

#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincDocument.h"
#include "platform/store/OVManagedObjectContext.h"

// Leaves every attribute unset, ovUIID included, so a caller that later looks the document up by
// that value must assign it first.
BriefingDocument *BriefingDocument::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Null when the context hands back nothing or an object that is not a BriefingDocument.
    auto *object = dynamic_cast<BriefingDocument *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString BriefingDocument::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void BriefingDocument::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString BriefingDocument::note() const { return stringValue(QStringLiteral("note")); }
void BriefingDocument::setNote(const QString &value) { setValueForKey(value, QStringLiteral("note")); }
// The flags keep three cases apart: invalid for never set, false and true. Code that calls
// toBool() directly treats the first two alike.
QVariant BriefingDocument::isDirty() const { return valueForKey(QStringLiteral("isDirty")); }
void BriefingDocument::setIsDirty(const QVariant &value) { setValueForKey(value, QStringLiteral("isDirty")); }
// A plain attribute of the document, written independently of the two favourite relations below;
// no setter here keeps them in step.
QVariant BriefingDocument::isFavorite() const { return valueForKey(QStringLiteral("isFavorite")); }
void BriefingDocument::setIsFavorite(const QVariant &value) { setValueForKey(value, QStringLiteral("isFavorite")); }
QVariant BriefingDocument::isImportant() const { return valueForKey(QStringLiteral("isImportant")); }
void BriefingDocument::setIsImportant(const QVariant &value) { setValueForKey(value, QStringLiteral("isImportant")); }
QDateTime BriefingDocument::lastOpenDate() const { return dateValue(QStringLiteral("lastOpenDate")); }
void BriefingDocument::setLastOpenDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("lastOpenDate")); }
QDateTime BriefingDocument::modifiedDate() const { return dateValue(QStringLiteral("modifiedDate")); }
void BriefingDocument::setModifiedDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("modifiedDate")); }
QString BriefingDocument::peerStoreID() const { return stringValue(QStringLiteral("peerStoreID")); }
void BriefingDocument::setPeerStoreID(const QString &value) { setValueForKey(value, QStringLiteral("peerStoreID")); }
BriefingSection *BriefingDocument::section() const { return relatedObject<BriefingSection>(QStringLiteral("section")); }
void BriefingDocument::setSection(BriefingSection *value) { setObjectForKey(value, QStringLiteral("section")); }
ArincDocument *BriefingDocument::arincDocument() const { return relatedObject<ArincDocument>(QStringLiteral("arincDocument")); }
void BriefingDocument::setArincDocument(ArincDocument *value) { setObjectForKey(value, QStringLiteral("arincDocument")); }
// The to-many side holds the anchors of this document; the add and remove methods change one
// entry, while the setter passes a whole new list.
QList<BriefingDocumentFavorite *> BriefingDocument::briefingDocumentFavorites() const { return relatedObjects<BriefingDocumentFavorite>(QStringLiteral("briefingDocumentFavorites")); }
void BriefingDocument::setBriefingDocumentFavorites(const QList<BriefingDocumentFavorite *> &value) { setRelatedObjects(value, QStringLiteral("briefingDocumentFavorites")); }
void BriefingDocument::addBriefingDocumentFavoritesObject(BriefingDocumentFavorite *value) { addObjectForKey(value, QStringLiteral("briefingDocumentFavorites")); }
void BriefingDocument::removeBriefingDocumentFavoritesObject(BriefingDocumentFavorite *value) { removeObjectForKey(value, QStringLiteral("briefingDocumentFavorites")); }
// Names one anchor under a key of its own. BriefingDocumentFavorite::isDocumentFavorite() compares
// itself with this pointer, so changing it changes that answer for both the old and the new
// anchor.
BriefingDocumentFavorite *BriefingDocument::documentFavorite() const { return relatedObject<BriefingDocumentFavorite>(QStringLiteral("documentFavorite")); }
void BriefingDocument::setDocumentFavorite(BriefingDocumentFavorite *value) { setObjectForKey(value, QStringLiteral("documentFavorite")); }
