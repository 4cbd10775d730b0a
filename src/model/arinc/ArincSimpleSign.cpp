#include "model/arinc/ArincSimpleSign.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincSignature.h"
#include "platform/store/OVManagedObjectContext.h"

ArincSimpleSign *ArincSimpleSign::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincSimpleSign *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincSimpleSign::digest() const { return stringValue(QStringLiteral("digest")); }
void ArincSimpleSign::setDigest(const QString &value) { setValueForKey(value, QStringLiteral("digest")); }
QString ArincSimpleSign::userID() const { return stringValue(QStringLiteral("userID")); }
void ArincSimpleSign::setUserID(const QString &value) { setValueForKey(value, QStringLiteral("userID")); }
ArincSignature *ArincSimpleSign::signature() const { return relatedObject<ArincSignature>(QStringLiteral("signature")); }
void ArincSimpleSign::setSignature(ArincSignature *value) { setObjectForKey(value, QStringLiteral("signature")); }

ArincSimpleSign *ArincSimpleSign::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincSimpleSign *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincSimpleSign::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setDigest(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("digest")));
    setUserID(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("userID")));
    return true;
}

bool ArincSimpleSign::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincSimpleSign::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincSimpleSign::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("digest"), digest());
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("userID"), userID());
    return true;
}

QString ArincSimpleSign::description() const
{
    const auto shown = [](const QString &text) { return text.isNull() ? QStringLiteral("(null)") : text; };
    return QStringLiteral("digest:") + shown(digest()) + QLatin1Char(' ') + QStringLiteral("userID:") + shown(userID());
}
