/*
 * Reads and writes the attributes of a catalogue entry by string key through the accessors
 * inherited from OVManagedObject. The class declares no fields of its own, so a value set here can
 * be found again only under the same key. A getter and its setter therefore have to spell the key
 * identically, and nothing at compile time checks that they do. New entries come from
 * insertNewObjectInContext, which asks the context for an object of the entity and gives it back
 * without filling in any attribute.
 */
#include "model/DeploymentItem.h"

#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

DeploymentItem *DeploymentItem::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // Without a context there is nowhere to insert, so the caller gets null, the same result as
    // for a failed cast below. One null check by the caller covers both cases.
    if (!context)
        return nullptr;
    // The context hands back a general managed object. The checked cast turns an object of another
    // class, or a null one, into null instead of a wrongly typed pointer.
    auto *object = dynamic_cast<DeploymentItem *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

// Text attributes go through stringValue, so the caller gets a QString and not the raw QVariant.
// Renaming a key means changing it in the getter and the setter together.
QString DeploymentItem::appEntryID() const { return stringValue(QStringLiteral("appEntryID")); }
void DeploymentItem::setAppEntryID(const QString &value) { setValueForKey(value, QStringLiteral("appEntryID")); }
QString DeploymentItem::appLink() const { return stringValue(QStringLiteral("appLink")); }
void DeploymentItem::setAppLink(const QString &value) { setValueForKey(value, QStringLiteral("appLink")); }
QString DeploymentItem::appComment() const { return stringValue(QStringLiteral("appComment")); }
void DeploymentItem::setAppComment(const QString &value) { setValueForKey(value, QStringLiteral("appComment")); }
QString DeploymentItem::bundleVersion() const { return stringValue(QStringLiteral("bundleVersion")); }
void DeploymentItem::setBundleVersion(const QString &value) { setValueForKey(value, QStringLiteral("bundleVersion")); }
QString DeploymentItem::iconFile() const { return stringValue(QStringLiteral("iconFile")); }
void DeploymentItem::setIconFile(const QString &value) { setValueForKey(value, QStringLiteral("iconFile")); }
QString DeploymentItem::iPadAppID() const { return stringValue(QStringLiteral("iPadAppID")); }
void DeploymentItem::setIPadAppID(const QString &value) { setValueForKey(value, QStringLiteral("iPadAppID")); }
QString DeploymentItem::iPadAppTitle() const { return stringValue(QStringLiteral("iPadAppTitle")); }
void DeploymentItem::setIPadAppTitle(const QString &value) { setValueForKey(value, QStringLiteral("iPadAppTitle")); }
QString DeploymentItem::iPadAppType() const { return stringValue(QStringLiteral("iPadAppType")); }
void DeploymentItem::setIPadAppType(const QString &value) { setValueForKey(value, QStringLiteral("iPadAppType")); }
QString DeploymentItem::revisionNo() const { return stringValue(QStringLiteral("revisionNo")); }
void DeploymentItem::setRevisionNo(const QString &value) { setValueForKey(value, QStringLiteral("revisionNo")); }
QString DeploymentItem::section() const { return stringValue(QStringLiteral("section")); }
void DeploymentItem::setSection(const QString &value) { setValueForKey(value, QStringLiteral("section")); }
// The trailing underscore belongs to the key as well as to the method name.
QString DeploymentItem::originalSection_() const { return stringValue(QStringLiteral("originalSection_")); }
void DeploymentItem::setOriginalSection_(const QString &value) { setValueForKey(value, QStringLiteral("originalSection_")); }
QString DeploymentItem::updateName() const { return stringValue(QStringLiteral("updateName")); }
void DeploymentItem::setUpdateName(const QString &value) { setValueForKey(value, QStringLiteral("updateName")); }
QString DeploymentItem::updateRuntime() const { return stringValue(QStringLiteral("updateRuntime")); }
void DeploymentItem::setUpdateRuntime(const QString &value) { setValueForKey(value, QStringLiteral("updateRuntime")); }
QString DeploymentItem::state() const { return stringValue(QStringLiteral("state")); }
void DeploymentItem::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QString DeploymentItem::searchResult() const { return stringValue(QStringLiteral("searchResult")); }
void DeploymentItem::setSearchResult(const QString &value) { setValueForKey(value, QStringLiteral("searchResult")); }
// Dates are read through dateValue and come back as QDateTime, so callers can test isValid()
// before comparing them.
QDateTime DeploymentItem::installDate() const { return dateValue(QStringLiteral("installDate")); }
void DeploymentItem::setInstallDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("installDate")); }
QDateTime DeploymentItem::modified() const { return dateValue(QStringLiteral("modified")); }
void DeploymentItem::setModified(const QDateTime &value) { setValueForKey(value, QStringLiteral("modified")); }
// Handed out as the raw QVariant, so an entry with no value stays distinct from one that holds
// zero.
QVariant DeploymentItem::installed() const { return valueForKey(QStringLiteral("installed")); }
void DeploymentItem::setInstalled(const QVariant &value) { setValueForKey(value, QStringLiteral("installed")); }
// Reduced to a plain bool, so unlike installed() the caller cannot tell a missing value from a
// stored one.
bool DeploymentItem::isIndexed() const { return boolValue(QStringLiteral("isIndexed")); }
void DeploymentItem::setIsIndexed(bool value) { setValueForKey(value, QStringLiteral("isIndexed")); }
