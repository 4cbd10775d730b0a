#include "model/OVNewsVersion.h"

#include "model/OVNews.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

OVNewsVersion *OVNewsVersion::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<OVNewsVersion *>(context->insertNewObjectForEntityForName(entityName()));
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

QString OVNewsVersion::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void OVNewsVersion::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString OVNewsVersion::revision() const { return stringValue(QStringLiteral("revision")); }
void OVNewsVersion::setRevision(const QString &value) { setValueForKey(value, QStringLiteral("revision")); }
QString OVNewsVersion::comment() const { return stringValue(QStringLiteral("comment")); }
void OVNewsVersion::setComment(const QString &value) { setValueForKey(value, QStringLiteral("comment")); }
QDateTime OVNewsVersion::createdAt() const { return dateValue(QStringLiteral("createdAt")); }
void OVNewsVersion::setCreatedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("createdAt")); }
QString OVNewsVersion::fileName() const { return stringValue(QStringLiteral("fileName")); }
void OVNewsVersion::setFileName(const QString &value) { setValueForKey(value, QStringLiteral("fileName")); }
QString OVNewsVersion::fileGuid() const { return stringValue(QStringLiteral("fileGuid")); }
void OVNewsVersion::setFileGuid(const QString &value) { setValueForKey(value, QStringLiteral("fileGuid")); }
QString OVNewsVersion::fileHash() const { return stringValue(QStringLiteral("fileHash")); }
void OVNewsVersion::setFileHash(const QString &value) { setValueForKey(value, QStringLiteral("fileHash")); }
QDateTime OVNewsVersion::fileModifiedAt() const { return dateValue(QStringLiteral("fileModifiedAt")); }
void OVNewsVersion::setFileModifiedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("fileModifiedAt")); }
QVariant OVNewsVersion::fileSize() const { return valueForKey(QStringLiteral("fileSize")); }
void OVNewsVersion::setFileSize(const QVariant &value) { setValueForKey(value, QStringLiteral("fileSize")); }
QString OVNewsVersion::fileMimeType() const { return stringValue(QStringLiteral("fileMimeType")); }
void OVNewsVersion::setFileMimeType(const QString &value) { setValueForKey(value, QStringLiteral("fileMimeType")); }
QString OVNewsVersion::fileLocation() const { return stringValue(QStringLiteral("fileLocation")); }
void OVNewsVersion::setFileLocation(const QString &value) { setValueForKey(value, QStringLiteral("fileLocation")); }
QDateTime OVNewsVersion::downloadedAt() const { return dateValue(QStringLiteral("downloadedAt")); }
void OVNewsVersion::setDownloadedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("downloadedAt")); }
OVNews *OVNewsVersion::news() const { return relatedObject<OVNews>(QStringLiteral("news")); }
void OVNewsVersion::setNews(OVNews *value) { setObjectForKey(value, QStringLiteral("news")); }

void OVNewsVersion::awakeFromInsert()
{
    OVManagedObject::awakeFromInsert();
    setOvUIID(OVModelIdentifiers::newUUIDString());
}
