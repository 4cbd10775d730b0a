#include "model/arinc/ArincParameterFile.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincBaseDocument.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/store/OVManagedObjectContext.h"

ArincParameterFile *ArincParameterFile::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincParameterFile *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincParameterFile::file() const { return stringValue(QStringLiteral("file")); }
void ArincParameterFile::setFile(const QString &value) { setValueForKey(value, QStringLiteral("file")); }
ArincBaseDocument *ArincParameterFile::document() const { return relatedObject<ArincBaseDocument>(QStringLiteral("document")); }
void ArincParameterFile::setDocument(ArincBaseDocument *value) { setObjectForKey(value, QStringLiteral("document")); }

ArincParameterFile *ArincParameterFile::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincParameterFile *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincParameterFile::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setFile(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("file")));
    return true;
}

bool ArincParameterFile::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincParameterFile::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincParameterFile::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("file"), file());
    return true;
}

QUrl ArincParameterFile::urlInFolder(const QString &packageFolder, OVError *error) const
{
    // A package may name a file by a path with steps ("docs/../a.pdf"); it must stay inside.
    const QString path = OVSafePath::resolveSteppedUnder(packageFolder, file(), error);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QString ArincParameterFile::description() const
{
    const auto shown = [](const QString &text) { return text.isNull() ? QStringLiteral("(null)") : text; };
    return QStringLiteral("file:") + shown(file());
}
