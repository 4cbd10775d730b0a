#include "model/Document.h"

#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

Document *Document::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<Document *>(context->insertNewObjectForEntityForName(entityName()));
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

QString Document::fileID() const { return stringValue(QStringLiteral("fileID")); }
void Document::setFileID(const QString &value) { setValueForKey(value, QStringLiteral("fileID")); }
QString Document::folderID() const { return stringValue(QStringLiteral("folderID")); }
void Document::setFolderID(const QString &value) { setValueForKey(value, QStringLiteral("folderID")); }
QString Document::appType() const { return stringValue(QStringLiteral("appType")); }
void Document::setAppType(const QString &value) { setValueForKey(value, QStringLiteral("appType")); }
QString Document::fileName() const { return stringValue(QStringLiteral("fileName")); }
void Document::setFileName(const QString &value) { setValueForKey(value, QStringLiteral("fileName")); }
QVariant Document::fileSize() const { return valueForKey(QStringLiteral("fileSize")); }
void Document::setFileSize(const QVariant &value) { setValueForKey(value, QStringLiteral("fileSize")); }
QVariant Document::confirmationRequired() const { return valueForKey(QStringLiteral("confirmationRequired")); }
void Document::setConfirmationRequired(const QVariant &value) { setValueForKey(value, QStringLiteral("confirmationRequired")); }
QVariant Document::needsConfirm() const { return valueForKey(QStringLiteral("needsConfirm")); }
void Document::setNeedsConfirm(const QVariant &value) { setValueForKey(value, QStringLiteral("needsConfirm")); }
QVariant Document::needsUpdate() const { return valueForKey(QStringLiteral("needsUpdate")); }
void Document::setNeedsUpdate(const QVariant &value) { setValueForKey(value, QStringLiteral("needsUpdate")); }
QVariant Document::showInMenu() const { return valueForKey(QStringLiteral("showInMenu")); }
void Document::setShowInMenu(const QVariant &value) { setValueForKey(value, QStringLiteral("showInMenu")); }
QDateTime Document::validityDate() const { return dateValue(QStringLiteral("validityDate")); }
void Document::setValidityDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("validityDate")); }
QDateTime Document::expirationDate() const { return dateValue(QStringLiteral("expirationDate")); }
void Document::setExpirationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("expirationDate")); }
QDateTime Document::confirmBy() const { return dateValue(QStringLiteral("confirmBy")); }
void Document::setConfirmBy(const QDateTime &value) { setValueForKey(value, QStringLiteral("confirmBy")); }
QVariant Document::displayInNews() const { return valueForKey(QStringLiteral("displayInNews")); }
void Document::setDisplayInNews(const QVariant &value) { setValueForKey(value, QStringLiteral("displayInNews")); }
QVariant Document::displayInReports() const { return valueForKey(QStringLiteral("displayInReports")); }
void Document::setDisplayInReports(const QVariant &value) { setValueForKey(value, QStringLiteral("displayInReports")); }
QVariant Document::docBrowser() const { return valueForKey(QStringLiteral("docBrowser")); }
void Document::setDocBrowser(const QVariant &value) { setValueForKey(value, QStringLiteral("docBrowser")); }
QVariant Document::downloadedBytes_() const { return valueForKey(QStringLiteral("downloadedBytes_")); }
void Document::setDownloadedBytes_(const QVariant &value) { setValueForKey(value, QStringLiteral("downloadedBytes_")); }
QVariant Document::isDownloading() const { return valueForKey(QStringLiteral("isDownloading")); }
void Document::setIsDownloading(const QVariant &value) { setValueForKey(value, QStringLiteral("isDownloading")); }
QVariant Document::downloadOrder() const { return valueForKey(QStringLiteral("downloadOrder")); }
void Document::setDownloadOrder(const QVariant &value) { setValueForKey(value, QStringLiteral("downloadOrder")); }
QVariant Document::customDownloadOrder() const { return valueForKey(QStringLiteral("customDownloadOrder")); }
void Document::setCustomDownloadOrder(const QVariant &value) { setValueForKey(value, QStringLiteral("customDownloadOrder")); }
QString Document::indexDocument() const { return stringValue(QStringLiteral("indexDocument")); }
void Document::setIndexDocument(const QString &value) { setValueForKey(value, QStringLiteral("indexDocument")); }
QString Document::transformType() const { return stringValue(QStringLiteral("transformType")); }
void Document::setTransformType(const QString &value) { setValueForKey(value, QStringLiteral("transformType")); }
QString Document::transformStylesheet() const { return stringValue(QStringLiteral("transformStylesheet")); }
void Document::setTransformStylesheet(const QString &value) { setValueForKey(value, QStringLiteral("transformStylesheet")); }
QString Document::tocDocument() const { return stringValue(QStringLiteral("tocDocument")); }
void Document::setTocDocument(const QString &value) { setValueForKey(value, QStringLiteral("tocDocument")); }
QString Document::tocStylesheet() const { return stringValue(QStringLiteral("tocStylesheet")); }
void Document::setTocStylesheet(const QString &value) { setValueForKey(value, QStringLiteral("tocStylesheet")); }
QVariant Document::showToc() const { return valueForKey(QStringLiteral("showToc")); }
void Document::setShowToc(const QVariant &value) { setValueForKey(value, QStringLiteral("showToc")); }
QVariant Document::isFavourite() const { return valueForKey(QStringLiteral("isFavourite")); }
void Document::setIsFavourite(const QVariant &value) { setValueForKey(value, QStringLiteral("isFavourite")); }
QVariant Document::isExportable() const { return valueForKey(QStringLiteral("isExportable")); }
void Document::setIsExportable(const QVariant &value) { setValueForKey(value, QStringLiteral("isExportable")); }
QVariant Document::isSearchable() const { return valueForKey(QStringLiteral("isSearchable")); }
void Document::setIsSearchable(const QVariant &value) { setValueForKey(value, QStringLiteral("isSearchable")); }
QString Document::cdnUri() const { return stringValue(QStringLiteral("cdnUri")); }
void Document::setCdnUri(const QString &value) { setValueForKey(value, QStringLiteral("cdnUri")); }
QVariant Document::viewMode() const { return valueForKey(QStringLiteral("viewMode")); }
void Document::setViewMode(const QVariant &value) { setValueForKey(value, QStringLiteral("viewMode")); }
QVariant Document::markedByUserAsOld() const { return valueForKey(QStringLiteral("markedByUserAsOld")); }
void Document::setMarkedByUserAsOld(const QVariant &value) { setValueForKey(value, QStringLiteral("markedByUserAsOld")); }
QVariant Document::priority() const { return valueForKey(QStringLiteral("priority")); }
void Document::setPriority(const QVariant &value) { setValueForKey(value, QStringLiteral("priority")); }
QVariant Document::isWiFiOnlySync() const { return valueForKey(QStringLiteral("isWiFiOnlySync")); }
void Document::setIsWiFiOnlySync(const QVariant &value) { setValueForKey(value, QStringLiteral("isWiFiOnlySync")); }
QString Document::openAt() const { return stringValue(QStringLiteral("openAt")); }
void Document::setOpenAt(const QString &value) { setValueForKey(value, QStringLiteral("openAt")); }
QList<DocumentVersion *> Document::versions() const { return relatedObjects<DocumentVersion>(QStringLiteral("versions")); }
void Document::setVersions(const QList<DocumentVersion *> &value)
{
    QList<OVManagedObject *> objects;
    for (DocumentVersion *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("versions"));
}
void Document::addVersionsObject(DocumentVersion *value) { addObjectForKey(value, QStringLiteral("versions")); }
void Document::removeVersionsObject(DocumentVersion *value) { removeObjectForKey(value, QStringLiteral("versions")); }
DocumentVersion *Document::lastVersion() const { return relatedObject<DocumentVersion>(QStringLiteral("lastVersion")); }
void Document::setLastVersion(DocumentVersion *value) { setObjectForKey(value, QStringLiteral("lastVersion")); }
Folder *Document::parentFolder() const { return relatedObject<Folder>(QStringLiteral("parentFolder")); }
void Document::setParentFolder(Folder *value) { setObjectForKey(value, QStringLiteral("parentFolder")); }
