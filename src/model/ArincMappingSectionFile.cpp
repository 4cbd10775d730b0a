/*
 * Represents one file entry of a mapping section by name and type, with a link to its section; the
 * section lists such entries under "files". Values are text passed through by key, and no file is
 * opened here.
 */
#include "model/ArincMappingSectionFile.h"

#include "model/ArincMappingSection.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincMappingSectionFile *ArincMappingSectionFile::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // Guards the call below against a null context.
    if (!context)
        return nullptr;
    // Anything but an ArincMappingSectionFile turns into null here.
    auto *object = dynamic_cast<ArincMappingSectionFile *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincMappingSectionFile::name() const { return stringValue(QStringLiteral("name")); }
void ArincMappingSectionFile::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString ArincMappingSectionFile::type() const { return stringValue(QStringLiteral("type")); }
void ArincMappingSectionFile::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
ArincMappingSection *ArincMappingSectionFile::section() const { return relatedObject<ArincMappingSection>(QStringLiteral("section")); }
void ArincMappingSectionFile::setSection(ArincMappingSection *value) { setObjectForKey(value, QStringLiteral("section")); }
