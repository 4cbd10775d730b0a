/*
 * Keeps one file version of a news entry and ties it to a file in the news folder. The path is not
 * stored: localURL builds it from the file hash and the extension of the file name each time it is
 * asked. updateVersionWithDictionary fills in those values from a server record, so the path can
 * be known from then on, whether or not the file is there. When the object is deleted,
 * prepareForDeletion uses the same path to remove the file.
 */
#include "model/OVNewsVersion.h"

#include "core/OVPathUtilities.h"
#include "model/OVNews.h"
#include "model/OVModelIdentifiers.h"
#include "model/OVServerRecord_p.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFile>
#include <QFileInfo>

OVNewsVersion *OVNewsVersion::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<OVNewsVersion *>(context->insertNewObjectForEntityForName(entityName()));
    // Overwrites any id that awakeFromInsert has already given the object.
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
// Kept as a variant, so a missing size can be told from a size of 0.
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

// Gives an id to a version that is inserted through the context directly, without
// insertNewObjectInContext.
void OVNewsVersion::awakeFromInsert()
{
    OVManagedObject::awakeFromInsert();
    setOvUIID(OVModelIdentifiers::newUUIDString());
}

// ---------------------------------------------------------------------------------------------
// Behaviour

QString OVNewsVersion::localURL() const
{
    // Without a hash there is no name to build, and callers take the empty path as no file.
    const QString hash = fileHash();
    if (hash.isEmpty())
        return {};
    // Only the part after the last dot of the file name is used: hash "ab12" with "Notice.v2.pdf"
    // gives "ab12.pdf". A file name without an extension leaves the dot at the end, "ab12.". A new
    // hash or extension therefore means a new path.
    const QString name = hash + QLatin1Char('.') + QFileInfo(fileName()).suffix();
    OVError error;
    // The hash and file name can come from a server record, so the joined name has to pass as a
    // child of the news folder. A refused name is logged and gives the same empty path as a
    // missing hash.
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaNewsFolderPath(), name, &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the stored file name \"%1\" of a news version: %2").arg(name, error.description()));
    return path;
}

void OVNewsVersion::prepareForDeletion()
{
    OVManagedObject::prepareForDeletion();
    // The path depends on fileHash and fileName, so both must still hold their values at this
    // point.
    const QString path = localURL();
    // A version whose file was never stored, or is already gone, has nothing to remove.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // Checked once more just before the removal, since a wrong path here would delete a file that
    // is not a news file. The return skips only the file; it does not stop the deletion of the
    // object.
    if (!OVSafePath::isInside(OVPathUtilities::orvantaNewsFolderPath(), path)) {
        OVLog::error(QStringLiteral("Refused to remove %1: it lies outside the news folder").arg(path));
        return;
    }
    QFile::remove(path); // the object goes all the same
}

void OVNewsVersion::updateVersionWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    // Unlike in OVNews, the server's id replaces ovUIID itself, so the random id from the
    // insertion lasts only until the first record is applied. Code that remembers a version by its
    // id has to allow for that change.
    setValueForKey(text(d, QStringLiteral("id")), QStringLiteral("ovUIID"));
    setValueForKey(text(d, QStringLiteral("revision")), QStringLiteral("revision"));
    setValueForKey(text(d, QStringLiteral("comment")), QStringLiteral("comment"));
    setValueForKey(text(d, QStringLiteral("fileName")), QStringLiteral("fileName"));
    setValueForKey(text(d, QStringLiteral("fileGuid")), QStringLiteral("fileGuid"));
    // The hash is not checked here; localURL does that when a path is asked for.
    setValueForKey(text(d, QStringLiteral("fileHash")), QStringLiteral("fileHash"));
    setValueForKey(text(d, QStringLiteral("fileMimeType")), QStringLiteral("fileMimeType"));
    setValueForKey(text(d, QStringLiteral("fileLocation")), QStringLiteral("fileLocation"));
    setValueForKey(value(d, QStringLiteral("fileSize")), QStringLiteral("fileSize"));
    // One name serves as both the record's key and the attribute. A missing key clears the date,
    // null keeps the earlier one, and another value goes through date().
    const auto updateDate = [&](const QString &key) {
        if (!d.contains(key))
            setValueForKey(QVariant(), key);
        else if (!d.value(key).isNull())
            setValueForKey(date(d, key), key);
    };
    // downloadedAt is not among the dates updated here, so applying a record leaves it alone.
    updateDate(QStringLiteral("createdAt"));
    updateDate(QStringLiteral("fileModifiedAt"));
}
