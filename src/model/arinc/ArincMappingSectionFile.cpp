#include "model/arinc/ArincMappingSectionFile.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/BriefingDefinition.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

ArincMappingSectionFile *ArincMappingSectionFile::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincMappingSectionFile *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincMappingSectionFile::name() const { return stringValue(QStringLiteral("name")); }
void ArincMappingSectionFile::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString ArincMappingSectionFile::type() const { return stringValue(QStringLiteral("type")); }
void ArincMappingSectionFile::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
ArincMappingSection *ArincMappingSectionFile::section() const { return relatedObject<ArincMappingSection>(QStringLiteral("section")); }
void ArincMappingSectionFile::setSection(ArincMappingSection *value) { setObjectForKey(value, QStringLiteral("section")); }

ArincMappingSectionFile *ArincMappingSectionFile::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincMappingSectionFile *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincMappingSectionFile::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setName(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("name")));
    setType(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("type")));
    return true;
}

bool ArincMappingSectionFile::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

// The file's own definition, reached through its section and group: another definition's
// folder would hold another package's files.
QString ArincMappingSectionFile::workingFolderPath() const
{
    ArincMappingSection *owner = section();
    BriefingDefinition *definition = owner ? owner->briefingDefinition() : nullptr;
    return definition ? definition->workingFolderPath() : QString();
}

QUrl ArincMappingSectionFile::url() const
{
    const QString folder = workingFolderPath();
    const QString fileName = name();
    if (folder.isEmpty() || fileName.isEmpty())
        return QUrl();
    OVError error;
    const QString path = OVSafePath::resolveUnder(folder, fileName, &error);
    if (path.isEmpty()) {
        OVLog::error(QStringLiteral("A mapping file name leads out of its folder: %1").arg(error.description()));
        return QUrl();
    }
    return QUrl::fromLocalFile(path);
}
