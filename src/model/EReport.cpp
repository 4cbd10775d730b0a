/*
 * Keeps a report's attributes in the managed object and its content on disk, as a zip archive and
 * an unpacked working folder. An archive can lie under two names: one made from fileHash and one
 * made from ovUIID, which saveEReportZipArchive() writes. The working folder is named by ovUIID,
 * so it stays in place when the hash changes. Both packing methods record the new hash and size
 * only once an archive has been written and hashed. The path getters return an empty string when a
 * name is missing or refused, and the file methods test for that before they touch the disk.
 */
#include "model/EReport.h"

#include "core/OVDateFormatter.h"
#include "core/OVPageResources.h"
#include "core/OVPathUtilities.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincXMLCodec.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLElement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QStringList>
#include <cstdio>

EReport *EReport::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<EReport *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString EReport::guid() const { return stringValue(QStringLiteral("guid")); }
void EReport::setGuid(const QString &value) { setValueForKey(value, QStringLiteral("guid")); }
QString EReport::serverPath() const { return stringValue(QStringLiteral("serverPath")); }
void EReport::setServerPath(const QString &value) { setValueForKey(value, QStringLiteral("serverPath")); }
QString EReport::state() const { return stringValue(QStringLiteral("state")); }
void EReport::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QDateTime EReport::submittedDate() const { return dateValue(QStringLiteral("submittedDate")); }
void EReport::setSubmittedDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("submittedDate")); }
QString EReport::fileHash() const { return stringValue(QStringLiteral("fileHash")); }
void EReport::setFileHash(const QString &value) { setValueForKey(value, QStringLiteral("fileHash")); }
QString EReport::fileGuid() const { return stringValue(QStringLiteral("fileGuid")); }
void EReport::setFileGuid(const QString &value) { setValueForKey(value, QStringLiteral("fileGuid")); }
QString EReport::fileName() const { return stringValue(QStringLiteral("fileName")); }
void EReport::setFileName(const QString &value) { setValueForKey(value, QStringLiteral("fileName")); }
QVariant EReport::fileSize() const { return valueForKey(QStringLiteral("fileSize")); }
void EReport::setFileSize(const QVariant &value) { setValueForKey(value, QStringLiteral("fileSize")); }
QString EReport::lastVersionId() const { return stringValue(QStringLiteral("lastVersionId")); }
void EReport::setLastVersionId(const QString &value) { setValueForKey(value, QStringLiteral("lastVersionId")); }
QString EReport::userRemark() const { return stringValue(QStringLiteral("userRemark")); }
void EReport::setUserRemark(const QString &value) { setValueForKey(value, QStringLiteral("userRemark")); }
QVariant EReport::verticalScrollPosition_() const { return valueForKey(QStringLiteral("verticalScrollPosition_")); }
void EReport::setVerticalScrollPosition_(const QVariant &value) { setValueForKey(value, QStringLiteral("verticalScrollPosition_")); }
qint64 EReport::transferredBytes_() const { return int64Value(QStringLiteral("transferredBytes_")); }
void EReport::setTransferredBytes_(qint64 value) { setValueForKey(value, QStringLiteral("transferredBytes_")); }
QDateTime EReport::updateDate_() const { return dateValue(QStringLiteral("updateDate_")); }
void EReport::setUpdateDate_(const QDateTime &value) { setValueForKey(value, QStringLiteral("updateDate_")); }
bool EReport::isIndexed() const { return boolValue(QStringLiteral("isIndexed")); }
void EReport::setIsIndexed(bool value) { setValueForKey(value, QStringLiteral("isIndexed")); }
QString EReport::searchResult() const { return stringValue(QStringLiteral("searchResult")); }
void EReport::setSearchResult(const QString &value) { setValueForKey(value, QStringLiteral("searchResult")); }
EReport *EReport::parent() const { return relatedObject<EReport>(QStringLiteral("parent")); }
void EReport::setParent(EReport *value) { setObjectForKey(value, QStringLiteral("parent")); }
QList<EReport *> EReport::children() const { return relatedObjects<EReport>(QStringLiteral("children")); }
void EReport::setChildren(const QList<EReport *> &value) { setRelatedObjects(value, QStringLiteral("children")); }
void EReport::addChildrenObject(EReport *value) { addObjectForKey(value, QStringLiteral("children")); }
void EReport::removeChildrenObject(EReport *value) { removeObjectForKey(value, QStringLiteral("children")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

namespace {
// For log lines only: a null string becomes "(null)", while an empty but non-null one stays empty.
QString eReportArchiveText(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

// Turns a stem into an archive path inside the eReports folder, so "AB12" gives "AB12.zip". An
// empty stem is turned away first, as it would otherwise name a file called just ".zip".
// childPath() decides whether the name may be used, and an empty result is logged and passed on.
QString reportArchivePath(const QString &stem)
{
    if (stem.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaEReportsFolderPath(), stem + QStringLiteral(".zip"), &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the archive name \"%1.zip\" of an eReport: %2").arg(stem, error.description()));
    return path;
}
}

// Returns a plain file path, not a URL, for the archive named by fileHash. An empty hash is an
// ordinary state and gives no log entry; a hash that is not MD5 hex is logged and refused before
// it can become a file name.
QString EReport::localURL_() const
{
    const QString hash = fileHash();
    if (hash.isEmpty())
        return {};
    if (!isUsableFileHash(hash)) {
        OVLog::error(QStringLiteral("Refused the file hash \"%1\" of an eReport as a file name").arg(hash));
        return {};
    }
    return reportArchivePath(hash);
}
// Archive named by the report's own id. Its path does not depend on the content, so each save
// replaces the one before.
QString EReport::zipFilePath() const { return reportArchivePath(ovUIID()); }

QString EReport::workingFolderPath() const
{
    const QString id = ovUIID();
    if (id.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaTmpEReportsFolderPath(), id, &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the working folder name \"%1\" of an eReport: %2").arg(id, error.description()));
    return path;
}

QString EReport::templateFilePath() const
{
    const QString folder = workingFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/template.xml");
}

// Either archive is enough, the one under the hash or the one saved under the id. Only existence
// is tested, not whether the file matches fileHash.
bool EReport::isDownloaded() const
{
    const QString downloaded = localURL_();
    if (!downloaded.isEmpty() && QFileInfo::exists(downloaded))
        return true;
    const QString saved = zipFilePath();
    return !saved.isEmpty() && QFileInfo::exists(saved);
}

QString EReport::indexMetadata() const
{
    // Missing parts contribute nothing, so that the index holds no placeholder words.
    QStringList parts;
    if (!displayName().isEmpty())
        parts.append(displayName());
    if (!userRemark().isEmpty())
        parts.append(userRemark());
    return parts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------------------------
// Server updates

EReport *EReport::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    // A failed insert is handed back as null without reading the element, so the caller has to
    // check.
    EReport *report = insertNewObjectInContext(context);
    if (report)
        report->updateEntityWithXMLElement(element);
    return report;
}

void EReport::updateEntityWithXMLElement(const OVXMLElement &element)
{
    readAttributesFromXMLElement(element);
    readRelationshipsFromXMLElement(element);
}

// Overwrites these attributes and resets the scroll position and byte count, so progress kept
// there is lost on an update. The state comes from stateDefinition(), not from the element. File
// size, file GUID and submitted date are not touched. The result is always true.
bool EReport::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setGuid(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("GUID")));
    setDisplayName(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("Name")));
    setServerPath(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("FileServerPath")));
    setState(stateDefinition());
    setFileHash(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("FileHash")));
    setVerticalScrollPosition_(QVariant(0));
    setTransferredBytes_(0);
    setUpdateDate_(OVClock::now());
    return true;
}

void EReport::updateEReportWithDictionary(const QJsonObject &dictionary)
{
    // Gives a null string for a missing key and for a value that is not a string, so such a field
    // is cleared instead of keeping its old value.
    auto text = [&dictionary](const char *key) {
        const QJsonValue value = dictionary.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    setGuid(text("id"));
    setDisplayName(text("displayName"));
    setFileHash(text("fileHash"));
    setFileGuid(text("fileGuid"));
    // The server's sourceFileName goes into serverPath here; fileName is left as it was.
    setServerPath(text("sourceFileName"));
    const QJsonValue size = dictionary.value(QStringLiteral("fileSize"));
    // Only a JSON number is taken. A size sent as the text "2048" leaves the attribute without a
    // value, and realFileSize() then measures the file instead.
    setFileSize(size.isDouble() ? QVariant(qint64(size.toDouble())) : QVariant());
    setSubmittedDate(OVDateFormatter::createDateFromString(text("createdAt")));
    setLastVersionId(text("lastVersionId"));
    setState(stateDefinition());
    // Clears the position to "no value", whereas the XML update sets it to 0.
    setVerticalScrollPosition_(QVariant());
    setTransferredBytes_(0);
    setUpdateDate_(OVClock::now());
}

// ---------------------------------------------------------------------------------------------
// Files

bool EReport::isUsableFileHash(const QString &hash)
{
    return OVCrypto::isMd5Hex(hash);
}

// Reads the file through the device, so a large archive need not be held in memory at once. The
// result is upper-case hex, for example a byte 0xab gives "AB"; compressWorkingFolder() uses the
// same string as file name and fileHash, which keeps both equal on file systems that tell cases
// apart. An empty result means that the file could not be read, not that it was empty.
QString EReport::md5OfFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex()).toUpper();
}

QString EReport::templateHTMLFilePath() const
{
    const QString folder = workingFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/template.html");
}

// A stored size above 0 wins without a look at the disk. With 0 or no value the hash-named archive
// is measured, so a 2048-byte file gives 2048; the archive under the id is not considered.
quint64 EReport::realFileSize() const
{
    const qint64 stored = fileSize().toLongLong();
    if (stored > 0)
        return quint64(stored);
    const QString downloaded = localURL_();
    if (downloaded.isEmpty())
        return 0;
    const QFileInfo info(downloaded);
    return info.isFile() ? quint64(info.size()) : 0;
}

bool EReport::isExpanded() const
{
    const QString folder = workingFolderPath();
    return !folder.isEmpty() && QFileInfo::exists(folder);
}

// Tries both names even if the first removal fails, and returns false if either file is still
// there. A file that does not exist counts as removed.
bool EReport::removeArchive()
{
    bool removed = true;
    for (const QString &path : {localURL_(), zipFilePath()}) {
        if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
            removed = false;
    }
    return removed;
}

bool EReport::removeWorkingFolder()
{
    const QString folder = workingFolderPath();
    if (folder.isEmpty())
        return true;
    const QFileInfo info(folder);
    // exists() follows links and is false for a link whose target is gone, so such a link is asked
    // for separately. Finding nothing at all gives false, unlike the empty path above.
    if (!info.exists() && !info.isSymLink())
        return false;
    // A link is removed itself and its target left alone; removeRecursively() must not be reached
    // with one.
    if (info.isSymLink() || info.isFile())
        return QFile::remove(folder);
    return QDir(folder).removeRecursively();
}

// Packs the working folder into an archive named by its own MD5. That name is known only after
// packing, so the zip is first written to the temporary folder, then hashed and moved. Hash and
// size are recorded last, so a failure on the way leaves the record as it was.
bool EReport::compressWorkingFolder()
{
    const QString folder = workingFolderPath();
    if (folder.isEmpty())
        return false;
    const QString packed = QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).filePath(ovUIID() + QStringLiteral(".zip"));
    OVError error;
    const bool compressed = QFileInfo(folder).isDir() && OVZipArchive::zipFolder(folder, packed, false, &error);
    const qint64 size = compressed ? QFileInfo(packed).size() : 0;
    // A packed file of 0 bytes counts as a failure too, and only in that case is there a file to
    // clean up here.
    if (!compressed || size == 0) {
        OVLog::info(QStringLiteral("Error: Could not compress eReport %1 at path: %2").arg(eReportArchiveText(displayName()), packed));
        if (compressed)
            QFile::remove(packed);
        return false;
    }
    const QString hash = md5OfFile(packed);
    const QString target = reportArchivePath(hash);
    // The rename does not create folders, so the target folder has to exist beforehand.
    QDir().mkpath(OVPathUtilities::orvantaEReportsFolderPath());
    // An empty hash also gives an empty target, and either one stops the move before rename() is
    // called. On POSIX systems rename() replaces an existing file of that name, which by its name
    // has the same content. It cannot move between file systems and then ends in this branch.
    if (hash.isEmpty() || target.isEmpty()
        || std::rename(QFile::encodeName(packed).constData(), QFile::encodeName(target).constData()) != 0) {
        OVLog::info(QStringLiteral("Could not move eForm. %1").arg(hash + QStringLiteral(".zip")));
        QFile::remove(packed);
        return false;
    }
    setFileHash(hash);
    setFileSize(QVariant(size));
    return true;
}

bool EReport::saveEReportZipArchive(const QString &css)
{
    const QString folder = workingFolderPath();
    const QString archive = zipFilePath();
    if (folder.isEmpty() || archive.isEmpty())
        return false;
    const QString downloaded = localURL_();
    // Unpacks only when there is no working folder yet, because unpacking over an existing one
    // could overwrite changes made there.
    if (!QFileInfo::exists(folder) && !downloaded.isEmpty() && QFileInfo::exists(downloaded)) {
        OVError error;
        if (OVZipArchive::unzipFile(downloaded, folder, &error)) {
            // The script and style files are added just after unpacking and so become part of the
            // archive packed below. With an existing working folder this step is skipped and css
            // has no effect.
            OVPageResources::copyOrvantaJSHandlerToFolder(folder);
            OVPageResources::copyOrvantaJSToFolder(folder);
            OVPageResources::writeOrvantaCSSInFolder(folder, css);
        } else {
            OVLog::error(QStringLiteral("Unpacking the eReport %1 failed: %2").arg(eReportArchiveText(displayName()), error.description()));
        }
    }
    QDir().mkpath(OVPathUtilities::orvantaEReportsFolderPath());
    // The archive library writes beside the archive and renames at the end: a failed pack
    // leaves the previous archive, hash and size as they were.
    OVError error;
    const bool compressed = QFileInfo(folder).isDir() && OVZipArchive::zipFolder(folder, archive, false, &error);
    const qint64 size = compressed ? QFileInfo(archive).size() : 0;
    if (compressed && size > 0) {
        // The hash is taken from the finished archive. Setting it also moves localURL_() to the
        // new hash's name, while the file just written lies at zipFilePath().
        const QString hash = md5OfFile(archive);
        if (!hash.isEmpty()) {
            setFileHash(hash);
            setFileSize(QVariant(size));
            return true;
        }
    }
    OVLog::info(QStringLiteral("Error: Could not compress eReport %1 at path: %2").arg(eReportArchiveText(displayName()), archive));
    return compressed;
}

// Deletes the files along with the record. Both calls derive their paths from ovUIID and fileHash,
// so these must still be readable at this point. Their results are not used: a file that cannot be
// removed does not stop the deletion.
void EReport::prepareForDeletion()
{
    OVManagedObject::prepareForDeletion();
    removeWorkingFolder();
    removeArchive();
}
