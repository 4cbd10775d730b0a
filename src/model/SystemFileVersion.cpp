/*
 * Keeps one version of a system file under string keys in the managed-object store. Its identity
 * has two parts: ovUIID is made locally when the object is inserted, while versionID comes from
 * the "id" of the server record. A record update replaces the file details but leaves ovUIID,
 * createdAt and the systemFile link as they are. SystemFile::latestVersion() orders versions by
 * createdAt, so that date decides which version counts as newest.
 */
#include "model/SystemFileVersion.h"

#include "model/OVServerRecord_p.h"
#include "model/SystemFile.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

SystemFileVersion *SystemFileVersion::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<SystemFileVersion *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString SystemFileVersion::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void SystemFileVersion::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString SystemFileVersion::versionID() const { return stringValue(QStringLiteral("versionID")); }
void SystemFileVersion::setVersionID(const QString &value) { setValueForKey(value, QStringLiteral("versionID")); }
QDateTime SystemFileVersion::createdAt() const { return dateValue(QStringLiteral("createdAt")); }
void SystemFileVersion::setCreatedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("createdAt")); }
QString SystemFileVersion::fileGuid() const { return stringValue(QStringLiteral("fileGuid")); }
void SystemFileVersion::setFileGuid(const QString &value) { setValueForKey(value, QStringLiteral("fileGuid")); }
QString SystemFileVersion::fileHash() const { return stringValue(QStringLiteral("fileHash")); }
void SystemFileVersion::setFileHash(const QString &value) { setValueForKey(value, QStringLiteral("fileHash")); }
QDateTime SystemFileVersion::fileModifiedAt() const { return dateValue(QStringLiteral("fileModifiedAt")); }
void SystemFileVersion::setFileModifiedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("fileModifiedAt")); }
QVariant SystemFileVersion::fileSize() const { return valueForKey(QStringLiteral("fileSize")); }
void SystemFileVersion::setFileSize(const QVariant &value) { setValueForKey(value, QStringLiteral("fileSize")); }
QString SystemFileVersion::fileSourceMimeType() const { return stringValue(QStringLiteral("fileSourceMimeType")); }
void SystemFileVersion::setFileSourceMimeType(const QString &value) { setValueForKey(value, QStringLiteral("fileSourceMimeType")); }
QString SystemFileVersion::fileSourceFileName() const { return stringValue(QStringLiteral("fileSourceFileName")); }
void SystemFileVersion::setFileSourceFileName(const QString &value) { setValueForKey(value, QStringLiteral("fileSourceFileName")); }
SystemFile *SystemFileVersion::systemFile() const { return relatedObject<SystemFile>(QStringLiteral("systemFile")); }
void SystemFileVersion::setSystemFile(SystemFile *value) { setObjectForKey(value, QStringLiteral("systemFile")); }

void SystemFileVersion::awakeFromInsert()
{
    // The base class does its own set-up first, then the object gets its id. Each call makes a new
    // id, so calling this again by hand would change the identity of an existing version.
    OVManagedObject::awakeFromInsert();
    setOvUIID(OVModelIdentifiers::newUUIDString());
}

// ---------------------------------------------------------------------------------------------
// Behaviour

void SystemFileVersion::updateVersionWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    // The dictionary is the whole record: a key it lacks clears the property, so a version whose
    // hash the server dropped no longer counts as a valid local copy.
    setValueForKey(text(d, QStringLiteral("id")), QStringLiteral("versionID"));
    // text() turns a JSON number into its decimal form, so a value of 42 is stored as "42" and the
    // string getter finds text whichever type the server sent.
    setValueForKey(text(d, QStringLiteral("fileGuid")), QStringLiteral("fileGuid"));
    setValueForKey(text(d, QStringLiteral("fileHash")), QStringLiteral("fileHash"));
    // Null and missing differ here. An explicit null skips the setter and the stored date stays; a
    // missing key gets through, date() returns an invalid QDateTime, and that replaces the stored
    // date. A value that is not text, such as a number, also ends as an invalid date.
    if (!(d.contains(QStringLiteral("fileModifiedAt")) && d.value(QStringLiteral("fileModifiedAt")).isNull()))
        setFileModifiedAt(date(d, QStringLiteral("fileModifiedAt")));
    setValueForKey(text(d, QStringLiteral("state")), QStringLiteral("fileSourceMimeType"));
    setValueForKey(text(d, QStringLiteral("fileName")), QStringLiteral("fileSourceFileName"));
    // value() keeps the JSON type, so a numeric size stays a number where text() would make it a
    // string. A missing or null size becomes an invalid QVariant, which stays distinct from a size
    // of 0.
    setValueForKey(value(d, QStringLiteral("fileSize")), QStringLiteral("fileSize"));
}
