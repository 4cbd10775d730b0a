/*
 * Fills definition records from XML elements or dictionaries, unpacks their stored zip into a
 * working folder and turns the mapping.xml found there into mapping groups. The package hash ties
 * this together: it names the zip, so a record needs its hash before it can be expanded or removed
 * from disk. Expansion runs unzipArchive() first and readArchiveContent() only after it succeeds;
 * the latter also deletes the context's briefing sections and saves. The methods that fill, reset
 * or prepare a record for deletion change it without saving, which is left to their caller.
 */
#include "briefings/model/BriefingDefinitionOperations.h"

#include "briefings/model/BriefingSectionOperations.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/XMLDateHelper.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincMapping.h"
#include "model/arinc/ArincMappingGroup.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Takes the first child of that name and ignores further ones. An absent child gives a null
// string, which is what the date and DisplayName fallbacks test for.
QString briefingDefinitionText(const OVXMLElement &element, const QString &name)
{
    const QList<OVXMLElement> children = element.elementsForName(name);
    return children.isEmpty() ? QString() : children.first().stringValue();
}

QDateTime briefingDefinitionDate(const OVXMLElement &element, const QString &name)
{
    const QString text = briefingDefinitionText(element, name);
    return text.isNull() ? QDateTime() : XMLDateHelper::dateFromXMLDateTime(text);
}

// Tells an explicit null from a missing key. QVariant::isNull() could not do this, as it is also
// true for the invalid variant that value() gives for a missing key.
bool briefingDefinitionIsNull(const QVariant &value)
{
    return value.isValid() && value.metaType().id() == QMetaType::Nullptr;
}

// An explicit null and a missing key both end as a null string: the first through the test, the
// second because toString() of an invalid variant is null.
QString briefingDefinitionString(const QVariantMap &dictionary, const char *key)
{
    const QVariant value = dictionary.value(QLatin1String(key));
    return briefingDefinitionIsNull(value) ? QString() : value.toString();
}

// A null date keeps the field, a missing key clears it.
template <typename Setter>
void briefingDefinitionDateKey(const QVariantMap &dictionary, const char *key, Setter set)
{
    const QVariant value = dictionary.value(QLatin1String(key));
    // Returning before set() is what keeps the old date; a missing key goes on and hands the
    // setter an invalid QDateTime.
    if (briefingDefinitionIsNull(value))
        return;
    set(value.isValid() ? OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(value.toString()) : QDateTime());
}

} // namespace

// When the insert yields no object, the attributes are skipped and the caller gets null.
BriefingDefinition *BriefingDefinitionOperations::insertNewObjectWithXMLElement(const OVXMLElement &element,
                                                                               OVManagedObjectContext *context)
{
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context);
    if (definition)
        readAttributesFromXMLElement(definition, element);
    return definition;
}

void BriefingDefinitionOperations::readFromXMLElement(BriefingDefinition *definition, const OVXMLElement &element)
{
    readAttributesFromXMLElement(definition, element);
}

void BriefingDefinitionOperations::readAttributesFromXMLElement(BriefingDefinition *definition, const OVXMLElement &element)
{
    if (!definition)
        return;
    definition->setOvID(briefingDefinitionText(element, QStringLiteral("OV_ID")));
    definition->setCreationDate(briefingDefinitionDate(element, QStringLiteral("CreationDate")));
    definition->setModificationDate(briefingDefinitionDate(element, QStringLiteral("ModificationDate")));
    definition->setServerPath(briefingDefinitionText(element, QStringLiteral("FileServerPath")));
    // An absent element or a text that is no whole number gives 0, the failure value of
    // toLongLong().
    definition->setPackageSize(briefingDefinitionText(element, QStringLiteral("PackageSize")).trimmed().toLongLong());
    definition->setPackageHash(briefingDefinitionText(element, QStringLiteral("PackageHash")));
    const QString name = briefingDefinitionText(element, QStringLiteral("DisplayName"));
    // The test is isNull(), not isEmpty(): a name that is empty but not null is stored as it is,
    // without the placeholder.
    definition->setDisplayName(name.isNull() ? OVLocalizedString("<Definition>") : name);
}

void BriefingDefinitionOperations::updateBriefingDefinitionWithDictionary(BriefingDefinition *definition,
                                                                         const QVariantMap &dictionary)
{
    if (!definition)
        return;
    definition->setOvID(briefingDefinitionString(dictionary, "guid"));
    // Map keys are case-sensitive: this record spells created_At with a capital A, the version
    // record created_at, so neither dictionary can stand in for the other.
    briefingDefinitionDateKey(dictionary, "created_At", [&](const QDateTime &d) { definition->setCreationDate(d); });
    briefingDefinitionDateKey(dictionary, "modified_At", [&](const QDateTime &d) { definition->setModificationDate(d); });
    definition->setDisplayName(briefingDefinitionString(dictionary, "name"));
}

// Writes the same two dates as the method above, so whichever runs last decides them, except that
// an explicit null leaves what the other one set. A changed hash also makes localPath() name a
// different zip.
void BriefingDefinitionOperations::updateBriefingDefinitionVersionWithDictionary(BriefingDefinition *definition,
                                                                                const QVariantMap &dictionary)
{
    if (!definition)
        return;
    definition->setServerPath(briefingDefinitionString(dictionary, "file_name"));
    definition->setPackageHash(briefingDefinitionString(dictionary, "file_hash"));
    definition->setVersionGuid(briefingDefinitionString(dictionary, "versionGuid"));
    briefingDefinitionDateKey(dictionary, "created_at", [&](const QDateTime &d) { definition->setCreationDate(d); });
    briefingDefinitionDateKey(dictionary, "modified_at", [&](const QDateTime &d) { definition->setModificationDate(d); });
}

// Hash ab12 gives ab12.zip in the briefings folder. An empty hash has to stop here, or the name
// would be just ".zip"; callers take the empty path as "no package".
QString BriefingDefinitionOperations::localPath(const BriefingDefinition *definition)
{
    const QString hash = definition ? definition->packageHash() : QString();
    return hash.isEmpty() ? QString() : OVSafePath::childPath(OVPathUtilities::orvantaBriefingsFolderPath(), hash + QStringLiteral(".zip"));
}

QString BriefingDefinitionOperations::workingFolderPath(const BriefingDefinition *definition)
{
    return definition ? definition->workingFolderPath() : QString();
}

QString BriefingDefinitionOperations::mappingFilePath(const BriefingDefinition *definition)
{
    const QString folder = workingFolderPath(definition);
    // Without the empty check the result would be "/mapping.xml", a path at the file system's
    // root.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/mapping.xml");
}

// Looks only for the folder, not for mapping.xml in it. That is enough to mean "unpacked", as
// unzipArchive() moves a folder there only once it is complete.
bool BriefingDefinitionOperations::isExpanded(const BriefingDefinition *definition)
{
    const QString folder = workingFolderPath(definition);
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

bool BriefingDefinitionOperations::unzipArchive(BriefingDefinition *definition)
{
    const QString package = localPath(definition);
    const QString working = workingFolderPath(definition);
    if (package.isEmpty() || working.isEmpty() || !QFileInfo(package).isFile())
        return false;
    // Staging, previous and working folder share this parent, so the swaps below are renames
    // within one directory. The parent must exist first, because QTemporaryDir creates its folder
    // on construction.
    const QString extracted = QFileInfo(working).path();
    QDir().mkpath(extracted);
    QTemporaryDir staging(QDir(extracted).filePath(QLatin1Char('.') + definition->packageHash() + QStringLiteral(".expand-XXXXXX")));
    OVError error;
    if (!staging.isValid() || !OVZipArchive::unzipFile(package, staging.path(), &error)) {
        OVLog::error(QStringLiteral("Could not unzip briefing definition package %1: %2").arg(package, error.description()));
        return false;
    }
    // The old expansion goes only once the new one is complete.
    const QString previous = QDir(extracted).filePath(QLatin1Char('.') + definition->packageHash() + QStringLiteral(".previous"));
    // A folder left by an interrupted run would block the rename that follows.
    QDir(previous).removeRecursively();
    if (QFileInfo::exists(working) && !QFile::rename(working, previous))
        return false;
    // After this rename the staging path no longer exists, so QTemporaryDir has nothing to delete
    // at the end of the scope. On the earlier returns it removes the half-finished files.
    if (!QFile::rename(staging.path(), working)) {
        // Puts the old expansion back. If there was none, this rename fails without effect.
        QFile::rename(previous, working);
        return false;
    }
    QDir(previous).removeRecursively();
    return true;
}

// Clears the caller's error and leaves it empty on failure too, so only the return value tells the
// outcome. True means the package was unpacked; an unreadable mapping is merely logged.
bool BriefingDefinitionOperations::expandArchiveWithError(BriefingDefinition *definition, OVError *error)
{
    if (error)
        *error = OVError();
    if (!definition)
        return false;
    if (!unzipArchive(definition)) {
        const QString name = definition->displayName();
        OVLog::error(QStringLiteral("Failed to unzip briefingDefinition %1").arg(name.isEmpty() ? QStringLiteral("(no name)") : name));
        return false;
    }
    readArchiveContent(definition);
    return true;
}

bool BriefingDefinitionOperations::expandArchive(BriefingDefinition *definition)
{
    if (!definition)
        return false;
    if (!unzipArchive(definition)) {
        OVLog::error(QStringLiteral("Failed to unzip briefingDefinition %1").arg(definition->displayName()));
        return false;
    }
    readArchiveContent(definition);
    return true;
}

void BriefingDefinitionOperations::readArchiveContent(BriefingDefinition *definition)
{
    if (!definition)
        return;
    OVManagedObjectContext *context = definition->managedObjectContext();
    OVError error;
    const std::unique_ptr<ArincMapping> mapping =
        ArincMapping::arincMappingWithContentsOfURL(QUrl::fromLocalFile(mappingFilePath(definition)), context, &error);
    if (!mapping)
        OVLog::error(QStringLiteral("Could not read the mapping of briefing definition %1: %2")
                         .arg(definition->displayName(), error.description()));
    // An unreadable mapping sets an empty list, so groups from an earlier package do not stay on
    // the definition.
    definition->setMappingGroups(mapping ? mapping->mappingGroups() : QList<ArincMappingGroup *>());
    // Sections point into the mapping; every briefing rebuilds its own when it is next shown.
    for (OVManagedObject *object : context->fetchObjectsForEntityName(BriefingSection::entityName())) {
        if (auto *section = dynamic_cast<BriefingSection *>(object)) {
            BriefingSectionOperations::prepareForDeletion(section);
            context->deleteObject(section);
        }
    }
    if (context->hasChanges() && !context->save(&error))
        OVLog::error(QStringLiteral("Could not save briefing definition %1: %2").arg(definition->displayName(), error.description()));
}

// localURL_ serves as the mark that a package was stored, while the file itself is found through
// the hash. Without that mark nothing is removed, even if the zip exists.
bool BriefingDefinitionOperations::removeArchive(BriefingDefinition *definition)
{
    const QString path = localPath(definition);
    if (!definition || definition->localURL_().isEmpty() || path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QFile::remove(path);
}

// False also when there was no folder to remove.
bool BriefingDefinitionOperations::removeWorkingFolder(BriefingDefinition *definition)
{
    const QString folder = workingFolderPath(definition);
    return !folder.isEmpty() && QFileInfo(folder).isDir() && QDir(folder).removeRecursively();
}

void BriefingDefinitionOperations::reset(BriefingDefinition *definition)
{
    if (!definition)
        return;
    // Must come before localURL_ is cleared below, since removeArchive() does nothing once it is
    // empty.
    removeArchive(definition);
    removeWorkingFolder(definition);
    for (ArincMappingGroup *group : definition->mappingGroups())
        definition->managedObjectContext()->deleteObject(group);
    definition->setLocalURL_(QString());
    definition->setPackageSize(0);
}

// Has to run while the record still holds its hash and localURL_. Unlike reset(), it leaves the
// mapping groups and the fields alone.
void BriefingDefinitionOperations::prepareForDeletion(BriefingDefinition *definition)
{
    if (!definition || definition->localURL_().isEmpty())
        return;
    removeWorkingFolder(definition);
    removeArchive(definition);
}
