/*
 * Creates ArincSimpleSign objects in a context and reads and writes their fields by string key;
 * each getter and its setter must keep the same key, or reads no longer see what was written.
 */
#include "model/ArincSimpleSign.h"

#include "model/ArincSignature.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincSimpleSign *ArincSimpleSign::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The cast gives null when the context returns null or an object of another class, so callers
    // must check the result.
    auto *object = dynamic_cast<ArincSimpleSign *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincSimpleSign::digest() const { return stringValue(QStringLiteral("digest")); }
void ArincSimpleSign::setDigest(const QString &value) { setValueForKey(value, QStringLiteral("digest")); }
QString ArincSimpleSign::userID() const { return stringValue(QStringLiteral("userID")); }
void ArincSimpleSign::setUserID(const QString &value) { setValueForKey(value, QStringLiteral("userID")); }
ArincSignature *ArincSimpleSign::signature() const { return relatedObject<ArincSignature>(QStringLiteral("signature")); }
void ArincSimpleSign::setSignature(ArincSignature *value) { setObjectForKey(value, QStringLiteral("signature")); }
