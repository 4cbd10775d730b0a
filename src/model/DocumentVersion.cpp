#include "model/DocumentVersion.h"

#include "model/Document.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

DocumentVersion *DocumentVersion::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<DocumentVersion *>(context->insertNewObjectForEntityForName(entityName()));
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

QString DocumentVersion::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void DocumentVersion::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString DocumentVersion::version() const { return stringValue(QStringLiteral("version")); }
void DocumentVersion::setVersion(const QString &value) { setValueForKey(value, QStringLiteral("version")); }
QString DocumentVersion::revisionNumber() const { return stringValue(QStringLiteral("revisionNumber")); }
void DocumentVersion::setRevisionNumber(const QString &value) { setValueForKey(value, QStringLiteral("revisionNumber")); }
QString DocumentVersion::versionInfoText() const { return stringValue(QStringLiteral("versionInfoText")); }
void DocumentVersion::setVersionInfoText(const QString &value) { setValueForKey(value, QStringLiteral("versionInfoText")); }
QString DocumentVersion::fileHash() const { return stringValue(QStringLiteral("fileHash")); }
void DocumentVersion::setFileHash(const QString &value) { setValueForKey(value, QStringLiteral("fileHash")); }
QString DocumentVersion::fileGuid() const { return stringValue(QStringLiteral("fileGuid")); }
void DocumentVersion::setFileGuid(const QString &value) { setValueForKey(value, QStringLiteral("fileGuid")); }
QString DocumentVersion::fileName() const { return stringValue(QStringLiteral("fileName")); }
void DocumentVersion::setFileName(const QString &value) { setValueForKey(value, QStringLiteral("fileName")); }
QVariant DocumentVersion::fileSize() const { return valueForKey(QStringLiteral("fileSize")); }
void DocumentVersion::setFileSize(const QVariant &value) { setValueForKey(value, QStringLiteral("fileSize")); }
QString DocumentVersion::modified() const { return stringValue(QStringLiteral("modified")); }
void DocumentVersion::setModified(const QString &value) { setValueForKey(value, QStringLiteral("modified")); }
QDateTime DocumentVersion::modifiedDate() const { return dateValue(QStringLiteral("modifiedDate")); }
void DocumentVersion::setModifiedDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("modifiedDate")); }
QDateTime DocumentVersion::validityDate() const { return dateValue(QStringLiteral("validityDate")); }
void DocumentVersion::setValidityDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("validityDate")); }
QDateTime DocumentVersion::expirationDate() const { return dateValue(QStringLiteral("expirationDate")); }
void DocumentVersion::setExpirationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("expirationDate")); }
QVariant DocumentVersion::isDownloaded() const { return valueForKey(QStringLiteral("isDownloaded")); }
void DocumentVersion::setIsDownloaded(const QVariant &value) { setValueForKey(value, QStringLiteral("isDownloaded")); }
QDateTime DocumentVersion::lastSyncDate() const { return dateValue(QStringLiteral("lastSyncDate")); }
void DocumentVersion::setLastSyncDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("lastSyncDate")); }
QString DocumentVersion::lastSyncStatus() const { return stringValue(QStringLiteral("lastSyncStatus")); }
void DocumentVersion::setLastSyncStatus(const QString &value) { setValueForKey(value, QStringLiteral("lastSyncStatus")); }
QString DocumentVersion::state() const { return stringValue(QStringLiteral("state")); }
void DocumentVersion::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QVariant DocumentVersion::needsDeletion() const { return valueForKey(QStringLiteral("needsDeletion")); }
void DocumentVersion::setNeedsDeletion(const QVariant &value) { setValueForKey(value, QStringLiteral("needsDeletion")); }
bool DocumentVersion::isIndexed() const { return boolValue(QStringLiteral("isIndexed")); }
void DocumentVersion::setIsIndexed(bool value) { setValueForKey(value, QStringLiteral("isIndexed")); }
QVariant DocumentVersion::indexingStarted() const { return valueForKey(QStringLiteral("indexingStarted")); }
void DocumentVersion::setIndexingStarted(const QVariant &value) { setValueForKey(value, QStringLiteral("indexingStarted")); }
QString DocumentVersion::searchResult() const { return stringValue(QStringLiteral("searchResult")); }
void DocumentVersion::setSearchResult(const QString &value) { setValueForKey(value, QStringLiteral("searchResult")); }
bool DocumentVersion::watermarksAlreadyRemoved() const { return boolValue(QStringLiteral("watermarksAlreadyRemoved")); }
void DocumentVersion::setWatermarksAlreadyRemoved(bool value) { setValueForKey(value, QStringLiteral("watermarksAlreadyRemoved")); }
QDateTime DocumentVersion::confirmationDate() const { return dateValue(QStringLiteral("confirmationDate")); }
void DocumentVersion::setConfirmationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("confirmationDate")); }
QDateTime DocumentVersion::localConfirmationDate() const { return dateValue(QStringLiteral("localConfirmationDate")); }
void DocumentVersion::setLocalConfirmationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("localConfirmationDate")); }
QVariant DocumentVersion::confirmationPending() const { return valueForKey(QStringLiteral("confirmationPending")); }
void DocumentVersion::setConfirmationPending(const QVariant &value) { setValueForKey(value, QStringLiteral("confirmationPending")); }
bool DocumentVersion::isConfirmationRequired() const { return boolValue(QStringLiteral("isConfirmationRequired")); }
void DocumentVersion::setIsConfirmationRequired(bool value) { setValueForKey(value, QStringLiteral("isConfirmationRequired")); }
QDateTime DocumentVersion::confirmationRequiredUntil() const { return dateValue(QStringLiteral("confirmationRequiredUntil")); }
void DocumentVersion::setConfirmationRequiredUntil(const QDateTime &value) { setValueForKey(value, QStringLiteral("confirmationRequiredUntil")); }
QString DocumentVersion::htmlZipUtilityJSScriptName() const { return stringValue(QStringLiteral("htmlZipUtilityJSScriptName")); }
void DocumentVersion::setHtmlZipUtilityJSScriptName(const QString &value) { setValueForKey(value, QStringLiteral("htmlZipUtilityJSScriptName")); }
QString DocumentVersion::htmlZipDayNightStylesheetPath() const { return stringValue(QStringLiteral("htmlZipDayNightStylesheetPath")); }
void DocumentVersion::setHtmlZipDayNightStylesheetPath(const QString &value) { setValueForKey(value, QStringLiteral("htmlZipDayNightStylesheetPath")); }
Document *DocumentVersion::document() const { return relatedObject<Document>(QStringLiteral("document")); }
void DocumentVersion::setDocument(Document *value) { setObjectForKey(value, QStringLiteral("document")); }

void DocumentVersion::awakeFromInsert()
{
    OVManagedObject::awakeFromInsert();
    setOvUIID(OVModelIdentifiers::newUUIDString());
}
