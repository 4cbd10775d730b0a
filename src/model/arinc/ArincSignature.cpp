#include "model/arinc/ArincSignature.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincSimpleSign.h"
#include "platform/store/OVManagedObjectContext.h"

ArincSignature *ArincSignature::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincSignature *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QDateTime ArincSignature::timestamp() const { return dateValue(QStringLiteral("timestamp")); }
void ArincSignature::setTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("timestamp")); }
QString ArincSignature::type() const { return stringValue(QStringLiteral("type")); }
void ArincSignature::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
ArincLegalSign *ArincSignature::legalSign() const { return relatedObject<ArincLegalSign>(QStringLiteral("legalSign")); }
void ArincSignature::setLegalSign(ArincLegalSign *value) { setObjectForKey(value, QStringLiteral("legalSign")); }
ArincSimpleSign *ArincSignature::simpleSign() const { return relatedObject<ArincSimpleSign>(QStringLiteral("simpleSign")); }
void ArincSignature::setSimpleSign(ArincSimpleSign *value) { setObjectForKey(value, QStringLiteral("simpleSign")); }
ArincBaseDocument *ArincSignature::document() const { return relatedObject<ArincBaseDocument>(QStringLiteral("document")); }
void ArincSignature::setDocument(ArincBaseDocument *value) { setObjectForKey(value, QStringLiteral("document")); }

ArincSignature *ArincSignature::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincSignature *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincSignature::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setTimestamp(ArincXMLCodec::dateTimeAttributeOrNilForName(element, QStringLiteral("timestamp")));
    setType(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("type")));
    return true;
}

bool ArincSignature::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    OVManagedObjectContext *context = managedObjectContext();
    const QList<OVXMLElement> legal = ArincXMLCodec::childElements(element, QStringLiteral("LegalSign"));
    if (!legal.isEmpty())
        setLegalSign(ArincLegalSign::insertNewObjectWithXMLElement(legal.first(), context));
    const QList<OVXMLElement> simple = ArincXMLCodec::childElements(element, QStringLiteral("SimpleSign"));
    if (!simple.isEmpty())
        setSimpleSign(ArincSimpleSign::insertNewObjectWithXMLElement(simple.first(), context));
    return true;
}

OVXMLElement ArincSignature::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincSignature::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysDateTimeAttribute(element, QStringLiteral("timestamp"), timestamp());
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("type"), type());
    if (ArincLegalSign *legal = legalSign()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("LegalSign"), legal, error))
            return false;
    } else if (ArincSimpleSign *simple = simpleSign()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("SimpleSign"), simple, error))
            return false;
    }
    return true;
}
