/*
 * Stores a favourite anchor of a briefing document and converts it to and from a FavoriteAnchor
 * XML element. The XML carries name, displayName, isFavorite and note, but neither ovUIID nor the
 * briefingDocument relation, so whoever reads an element must create the object and link it to its
 * document separately. Reading replaces all four values rather than merging them.
 */
#include "model/BriefingDocumentFavorite.h"

#include "model/BriefingDocument.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

BriefingDocumentFavorite *BriefingDocumentFavorite::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<BriefingDocumentFavorite *>(context->insertNewObjectForEntityForName(entityName()));
    // The identifier is assigned at creation because the XML has no attribute for it; an anchor
    // rebuilt from XML therefore gets a fresh ovUIID.
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

QVariant BriefingDocumentFavorite::isFavorite() const { return valueForKey(QStringLiteral("isFavorite")); }
void BriefingDocumentFavorite::setIsFavorite(const QVariant &value) { setValueForKey(value, QStringLiteral("isFavorite")); }
QString BriefingDocumentFavorite::note() const { return stringValue(QStringLiteral("note")); }
void BriefingDocumentFavorite::setNote(const QString &value) { setValueForKey(value, QStringLiteral("note")); }
QString BriefingDocumentFavorite::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void BriefingDocumentFavorite::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString BriefingDocumentFavorite::name() const { return stringValue(QStringLiteral("name")); }
void BriefingDocumentFavorite::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString BriefingDocumentFavorite::displayName() const { return stringValue(QStringLiteral("displayName")); }
void BriefingDocumentFavorite::setDisplayName(const QString &value) { setValueForKey(value, QStringLiteral("displayName")); }
BriefingDocument *BriefingDocumentFavorite::briefingDocument() const { return relatedObject<BriefingDocument>(QStringLiteral("briefingDocument")); }
void BriefingDocumentFavorite::setBriefingDocument(BriefingDocument *value) { setObjectForKey(value, QStringLiteral("briefingDocument")); }

// Goes from the anchor to its document and back through documentFavorite(); an anchor without a
// document answers false.
bool BriefingDocumentFavorite::isDocumentFavorite() const
{
    const BriefingDocument *document = briefingDocument();
    return document && document->documentFavorite() == this;
}

OVXMLElement BriefingDocumentFavorite::xmlElement() const
{
    OVXMLElement element = OVXMLElement::elementWithName(QStringLiteral("FavoriteAnchor"));
    // The name travels as "id"; updateWithXMLElement() must read it back under the same attribute.
    element.setAttribute(QStringLiteral("id"), name());
    element.setAttribute(QStringLiteral("displayName"), displayName());
    // An unset flag is written as "false", so after a round trip it comes back as 0 instead of no
    // value.
    element.setAttribute(QStringLiteral("isFavorite"), isFavorite().toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    element.setAttribute(QStringLiteral("note"), note());
    return element;
}

void BriefingDocumentFavorite::updateWithXMLElement(const OVXMLElement &element)
{
    // Missing and empty attributes both become the null string, so an absent attribute clears the
    // stored value.
    auto text = [&element](const char *attribute) {
        const QString value = element.attributeValue(QString::fromLatin1(attribute));
        return value.isEmpty() ? QString() : value;
    };
    setName(text("id"));
    setDisplayName(text("displayName"));
    // Only the word "true" counts, in any letter case: "TRUE" gives 1, while "1", "yes" or a
    // missing attribute gives 0.
    setIsFavorite(QVariant::fromValue<qint64>(text("isFavorite").toLower() == QLatin1String("true") ? 1 : 0));
    setNote(text("note"));
}
