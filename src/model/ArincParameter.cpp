/*
 * Stores one key and value pair of a flight-folder document as text, with a link to the document,
 * which lists its pairs under "parameters".
 */
#include "model/ArincParameter.h"

#include "model/ArincBaseDocument.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincParameter *ArincParameter::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Null if the context gave back no ArincParameter.
    auto *object = dynamic_cast<ArincParameter *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincParameter::key() const { return stringValue(QStringLiteral("key")); }
void ArincParameter::setKey(const QString &value) { setValueForKey(value, QStringLiteral("key")); }
QString ArincParameter::value() const { return stringValue(QStringLiteral("value")); }
// The parameter hides the accessor value() inside this body, so the new text is what gets stored.
void ArincParameter::setValue(const QString &value) { setValueForKey(value, QStringLiteral("value")); }
ArincBaseDocument *ArincParameter::document() const { return relatedObject<ArincBaseDocument>(QStringLiteral("document")); }
void ArincParameter::setDocument(ArincBaseDocument *value) { setObjectForKey(value, QStringLiteral("document")); }
