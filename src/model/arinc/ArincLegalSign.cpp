/*
 * Maps a certificate and a digest to the child elements Cert and Digest, which hold them as text.
 * Reading inserts the object and then fills both strings; writing adds a child for each string
 * that has content, Cert before Digest.
 */
#include "model/arinc/ArincLegalSign.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincSignature.h"
#include "platform/store/OVManagedObjectContext.h"

ArincLegalSign *ArincLegalSign::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // A result of another class becomes null here, which insertNewObjectWithXMLElement passes on
    // without reading the element.
    auto *object = dynamic_cast<ArincLegalSign *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincLegalSign::cert() const { return stringValue(QStringLiteral("cert")); }
void ArincLegalSign::setCert(const QString &value) { setValueForKey(value, QStringLiteral("cert")); }
QString ArincLegalSign::digest() const { return stringValue(QStringLiteral("digest")); }
void ArincLegalSign::setDigest(const QString &value) { setValueForKey(value, QStringLiteral("digest")); }
ArincSignature *ArincLegalSign::signature() const { return relatedObject<ArincSignature>(QStringLiteral("signature")); }
void ArincLegalSign::setSignature(ArincSignature *value) { setObjectForKey(value, QStringLiteral("signature")); }

ArincLegalSign *ArincLegalSign::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincLegalSign *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincLegalSign::readAttributesFromXMLElement(const OVXMLElement &element)
{
    // Both values come from child elements, although the method is named for attributes. Each read
    // overwrites what was stored.
    setCert(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("Cert")));
    setDigest(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("Digest")));
    return true;
}

// The signature link is not taken from the XML, so whoever owns this object has to set it.
bool ArincLegalSign::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincLegalSign::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincLegalSign::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    // Null and empty strings are both left out, so they look the same in the XML. A cert of "abc"
    // with an empty digest gives one Cert child; with both empty the element gets no children and
    // the write still succeeds.
    if (!cert().isEmpty())
        element.addChild(OVXMLElement::elementWithName(QStringLiteral("Cert"), cert()));
    if (!digest().isEmpty())
        element.addChild(OVXMLElement::elementWithName(QStringLiteral("Digest"), digest()));
    return true;
}
