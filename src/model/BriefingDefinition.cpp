/*
 * Stores a briefing definition, its mapping groups and its linked briefings under string keys, and
 * derives a working folder path from the stored data. Creation goes through the context and can
 * give null; the accessors then read or write one key each. workingFolderPath turns the package
 * hash into a path below the shared briefings tmp folder, so setPackageHash has to come first. An
 * empty path means that no folder can be used.
 */
#include "model/BriefingDefinition.h"

#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincMappingGroup.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

BriefingDefinition *BriefingDefinition::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Null means either that the context created nothing or that the object has another class; the
    // caller is not told which.
    auto *object = dynamic_cast<BriefingDefinition *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString BriefingDefinition::ovID() const { return stringValue(QStringLiteral("ovID")); }
void BriefingDefinition::setOvID(const QString &value) { setValueForKey(value, QStringLiteral("ovID")); }
QString BriefingDefinition::versionGuid() const { return stringValue(QStringLiteral("versionGuid")); }
void BriefingDefinition::setVersionGuid(const QString &value) { setValueForKey(value, QStringLiteral("versionGuid")); }
QString BriefingDefinition::displayName() const { return stringValue(QStringLiteral("displayName")); }
void BriefingDefinition::setDisplayName(const QString &value) { setValueForKey(value, QStringLiteral("displayName")); }
QDateTime BriefingDefinition::creationDate() const { return dateValue(QStringLiteral("creationDate")); }
void BriefingDefinition::setCreationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("creationDate")); }
QDateTime BriefingDefinition::modificationDate() const { return dateValue(QStringLiteral("modificationDate")); }
void BriefingDefinition::setModificationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("modificationDate")); }
QString BriefingDefinition::serverPath() const { return stringValue(QStringLiteral("serverPath")); }
void BriefingDefinition::setServerPath(const QString &value) { setValueForKey(value, QStringLiteral("serverPath")); }
qint64 BriefingDefinition::packageSize() const { return int64Value(QStringLiteral("packageSize")); }
void BriefingDefinition::setPackageSize(qint64 value) { setValueForKey(value, QStringLiteral("packageSize")); }
// This text also names the working folder, so a new hash changes the path workingFolderPath
// returns. The setter does not move files kept under the earlier path.
QString BriefingDefinition::packageHash() const { return stringValue(QStringLiteral("packageHash")); }
void BriefingDefinition::setPackageHash(const QString &value) { setValueForKey(value, QStringLiteral("packageHash")); }
// A QVariant, unlike the bool isActive_, so the caller converts it and decides what an invalid
// value means.
QVariant BriefingDefinition::isHidden() const { return valueForKey(QStringLiteral("isHidden")); }
void BriefingDefinition::setIsHidden(const QVariant &value) { setValueForKey(value, QStringLiteral("isHidden")); }
double BriefingDefinition::updateDate_() const { return doubleValue(QStringLiteral("updateDate_")); }
void BriefingDefinition::setUpdateDate_(double value) { setValueForKey(value, QStringLiteral("updateDate_")); }
bool BriefingDefinition::isActive_() const { return boolValue(QStringLiteral("isActive_")); }
void BriefingDefinition::setIsActive_(bool value) { setValueForKey(value, QStringLiteral("isActive_")); }
qint64 BriefingDefinition::downloadedBytes_() const { return int64Value(QStringLiteral("downloadedBytes_")); }
void BriefingDefinition::setDownloadedBytes_(qint64 value) { setValueForKey(value, QStringLiteral("downloadedBytes_")); }
QString BriefingDefinition::localURL_() const { return stringValue(QStringLiteral("localURL_")); }
void BriefingDefinition::setLocalURL_(const QString &value) { setValueForKey(value, QStringLiteral("localURL_")); }
QString BriefingDefinition::peerStoreID() const { return stringValue(QStringLiteral("peerStoreID")); }
void BriefingDefinition::setPeerStoreID(const QString &value) { setValueForKey(value, QStringLiteral("peerStoreID")); }
QList<ArincMappingGroup *> BriefingDefinition::mappingGroups() const { return relatedObjects<ArincMappingGroup>(QStringLiteral("mappingGroups")); }
void BriefingDefinition::setMappingGroups(const QList<ArincMappingGroup *> &value) { setRelatedObjects(value, QStringLiteral("mappingGroups")); }
void BriefingDefinition::addMappingGroupsObject(ArincMappingGroup *value) { addObjectForKey(value, QStringLiteral("mappingGroups")); }
void BriefingDefinition::removeMappingGroupsObject(ArincMappingGroup *value) { removeObjectForKey(value, QStringLiteral("mappingGroups")); }
// Mapping groups can be placed at a chosen index; the briefings below have add, remove and
// whole-list calls without one.
void BriefingDefinition::insertObjectInMappingGroupsAtIndex(ArincMappingGroup *value, int index) { insertObjectForKey(value, index, QStringLiteral("mappingGroups")); }
QList<Briefing *> BriefingDefinition::briefings() const { return relatedObjects<Briefing>(QStringLiteral("briefings")); }
void BriefingDefinition::setBriefings(const QList<Briefing *> &value) { setRelatedObjects(value, QStringLiteral("briefings")); }
void BriefingDefinition::addBriefingsObject(Briefing *value) { addObjectForKey(value, QStringLiteral("briefings")); }
void BriefingDefinition::removeBriefingsObject(Briefing *value) { removeObjectForKey(value, QStringLiteral("briefings")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

QString BriefingDefinition::workingFolderPath() const
{
    const QString hash = packageHash();
    // A definition without a hash returns an empty path and logs nothing. Going on would ask for a
    // child folder without a name.
    if (hash.isEmpty())
        return {};
    OVError error;
    // For the hash "abc123" this asks for the child "abc123" of the tmp folder. The hash is stored
    // data, so it goes through childPath, which can refuse a name, instead of being joined by
    // hand. This method only works out the path and makes no call to create the folder.
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaTmpBriefingsFolderPath(), hash, &error);
    // A refusal shows as an empty path, with the reason in error. Both texts go into a single arg
    // call, so a "%2" inside the hash is not replaced by the error text.
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the working folder name \"%1\" of a briefing definition: %2").arg(hash, error.description()));
    // Still empty after a refusal, so one isEmpty check covers both failures for the caller; only
    // the log tells them apart.
    return path;
}
