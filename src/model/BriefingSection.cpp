/*
 * Gives typed access to a BriefingSection's reading position, search text and relations, all kept
 * as keyed values of the managed object. The section links upwards to its briefing, downwards to
 * its documents and sideways to an ArincMappingSection. Each accessor pair shares one key text,
 * which has to match the property name in the context's model. Changes stay in the context until
 * someone saves it.
 */
#include "model/BriefingSection.h"

#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/store/OVManagedObjectContext.h"

// Creates the object without a briefing or mapping section; the caller links both.
BriefingSection *BriefingSection::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // A failed cast returns null, so the result needs a check before use.
    auto *object = dynamic_cast<BriefingSection *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

// Invalid means no page was recorded, which differs from a recorded page 0; the scroll position
// follows the same rule.
QVariant BriefingSection::openedPage() const { return valueForKey(QStringLiteral("openedPage")); }
void BriefingSection::setOpenedPage(const QVariant &value) { setValueForKey(value, QStringLiteral("openedPage")); }
QVariant BriefingSection::verticalScrollPosition() const { return valueForKey(QStringLiteral("verticalScrollPosition")); }
void BriefingSection::setVerticalScrollPosition(const QVariant &value) { setValueForKey(value, QStringLiteral("verticalScrollPosition")); }
QString BriefingSection::searchResult() const { return stringValue(QStringLiteral("searchResult")); }
void BriefingSection::setSearchResult(const QString &value) { setValueForKey(value, QStringLiteral("searchResult")); }
Briefing *BriefingSection::briefing() const { return relatedObject<Briefing>(QStringLiteral("briefing")); }
void BriefingSection::setBriefing(Briefing *value) { setObjectForKey(value, QStringLiteral("briefing")); }
// The list comes without a promised order here, so callers that show it should sort it.
QList<BriefingDocument *> BriefingSection::documents() const { return relatedObjects<BriefingDocument>(QStringLiteral("documents")); }
void BriefingSection::setDocuments(const QList<BriefingDocument *> &value) { setRelatedObjects(value, QStringLiteral("documents")); }
void BriefingSection::addDocumentsObject(BriefingDocument *value) { addObjectForKey(value, QStringLiteral("documents")); }
void BriefingSection::removeDocumentsObject(BriefingDocument *value) { removeObjectForKey(value, QStringLiteral("documents")); }
ArincMappingSection *BriefingSection::mappingSection() const { return relatedObject<ArincMappingSection>(QStringLiteral("mappingSection")); }
void BriefingSection::setMappingSection(ArincMappingSection *value) { setObjectForKey(value, QStringLiteral("mappingSection")); }
