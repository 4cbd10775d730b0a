/*
 * Gives access to the certificate and digest texts of a signature and to the signature they belong
 * to. Both texts are stored and returned as given: nothing here computes the digest or checks the
 * certificate, so a filled record says nothing about validity.
 */
#include "model/ArincLegalSign.h"

#include "model/ArincSignature.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincLegalSign *ArincLegalSign::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Null results and objects of another class both end up as null.
    auto *object = dynamic_cast<ArincLegalSign *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincLegalSign::cert() const { return stringValue(QStringLiteral("cert")); }
void ArincLegalSign::setCert(const QString &value) { setValueForKey(value, QStringLiteral("cert")); }
QString ArincLegalSign::digest() const { return stringValue(QStringLiteral("digest")); }
void ArincLegalSign::setDigest(const QString &value) { setValueForKey(value, QStringLiteral("digest")); }
ArincSignature *ArincLegalSign::signature() const { return relatedObject<ArincSignature>(QStringLiteral("signature")); }
void ArincLegalSign::setSignature(ArincSignature *value) { setObjectForKey(value, QStringLiteral("signature")); }
