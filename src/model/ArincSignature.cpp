/*
 * Records when and in what form a document was signed, and links that document to a legal or a
 * simple signature record. The two signature links use separate keys, and nothing here makes them
 * exclude each other or match the type text. Values pass by key through the managed-object base
 * class.
 */
#include "model/ArincSignature.h"

#include "model/ArincBaseDocument.h"
#include "model/ArincLegalSign.h"
#include "model/ArincSimpleSign.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincSignature *ArincSignature::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Gives null when no ArincSignature came back.
    auto *object = dynamic_cast<ArincSignature *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QDateTime ArincSignature::timestamp() const { return dateValue(QStringLiteral("timestamp")); }
void ArincSignature::setTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("timestamp")); }
QString ArincSignature::type() const { return stringValue(QStringLiteral("type")); }
void ArincSignature::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
ArincLegalSign *ArincSignature::legalSign() const { return relatedObject<ArincLegalSign>(QStringLiteral("legalSign")); }
// Sets this link alone; type and simpleSign keep what they had as far as this method goes.
void ArincSignature::setLegalSign(ArincLegalSign *value) { setObjectForKey(value, QStringLiteral("legalSign")); }
ArincSimpleSign *ArincSignature::simpleSign() const { return relatedObject<ArincSimpleSign>(QStringLiteral("simpleSign")); }
void ArincSignature::setSimpleSign(ArincSimpleSign *value) { setObjectForKey(value, QStringLiteral("simpleSign")); }
ArincBaseDocument *ArincSignature::document() const { return relatedObject<ArincBaseDocument>(QStringLiteral("document")); }
void ArincSignature::setDocument(ArincBaseDocument *value) { setObjectForKey(value, QStringLiteral("document")); }
