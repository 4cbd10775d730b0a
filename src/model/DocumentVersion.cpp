/*
 * Keeps one version of a document: its attributes live in the managed object, and its file
 * locations are worked out from them on demand. The fileHash names both the stored file and the
 * folder an archive is unpacked into, so changing it points the version at other files.
 * updateVersionWithDictionary() fills the attributes from a server record, and didDownload() takes
 * the sync date from the disk. Confirmation has a local and a separate second date, and either one
 * is enough for isConfirmed(). The owning document may be null, and the methods that follow the
 * link check for that.
 */
#include "model/DocumentVersion.h"

#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Document.h"
#include "model/OVModelIdentifiers.h"
#include "model/OVServerRecord_p.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

DocumentVersion *DocumentVersion::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<DocumentVersion *>(context->insertNewObjectForEntityForName(entityName()));
    // The cast may have given null, so the id is set only on a real object. This is a provisional
    // id: updateVersionWithDictionary() writes the server's id over it.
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
// A plain bool cannot tell "never set" from false. Fields where that difference counts, such as
// isDownloaded(), hand out the raw QVariant instead.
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

// Gives an id to versions that enter the store without passing through insertNewObjectInContext().
// The base class goes first, so that its own set-up cannot overwrite the id.
void DocumentVersion::awakeFromInsert()
{
    OVManagedObject::awakeFromInsert();
    setOvUIID(OVModelIdentifiers::newUUIDString());
}

// ---------------------------------------------------------------------------------------------
// Behaviour

QString DocumentVersion::generateOVUIID() const
{
    return OVModelIdentifiers::newUUIDString();
}

void DocumentVersion::prepareForDeletion()
{
    OVManagedObject::prepareForDeletion();
    // The document link must still be in place here, because the kind of file is known only
    // through it. A version without a document leaves its working folder alone.
    Document *owner = document();
    if (!owner)
        return;
    const QString kind = owner->appType();
    // The comparison is case-sensitive: "epub" matches, "ePub" does not. For other kinds no
    // working folder is looked for.
    if (kind == QLatin1String("htmlzip") || kind == QLatin1String("epub"))
        removeArchive();
}

// Builds the name from the hash and the document's extension: hash "AB12" with extension "pdf"
// gives "AB12.pdf", and without a document or extension just "AB12". The path therefore changes
// when the document's extension does. A path that comes back does not mean that the file exists.
QString DocumentVersion::filePath() const
{
    const QString hash = fileHash();
    if (hash.isEmpty())
        return {};
    const QString extension = document() ? document()->fileExtension() : QString();
    const QString name = extension.isEmpty() ? hash : hash + QLatin1Char('.') + extension;
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaDocumentsFolderPath(), name, &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the stored file name \"%1\" of a document version: %2").arg(name, error.description()));
    return path;
}

QUrl DocumentVersion::localURL() const
{
    const QString path = filePath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

// Uses the hash without an extension, under the temporary documents folder. Versions with the same
// fileHash share one working folder, so removing it for one removes it for the other.
QUrl DocumentVersion::workingFolder() const
{
    const QString hash = fileHash();
    if (hash.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaTmpDocumentsFolderPath(), hash, &error);
    if (path.isEmpty()) {
        OVLog::error(QStringLiteral("Refused the working folder name \"%1\" of a document version: %2").arg(hash, error.description()));
        return {};
    }
    return QUrl::fromLocalFile(path);
}

bool DocumentVersion::expandArchiveToFolder(const QString &folderPath)
{
    const QString source = filePath();
    // Without a source or a target there is nothing to unpack, and the method fails without a log
    // entry of its own. Only a failing unzip is logged below.
    if (source.isEmpty() || folderPath.isEmpty())
        return false;
    OVError error;
    if (!OVZipArchive::unzipFile(source, folderPath, &error)) {
        OVLog::error(QStringLiteral("Unpacking %1 failed: %2").arg(source, error.description()));
        return false;
    }
    return true;
}

bool DocumentVersion::expandArchive()
{
    const QUrl folder = workingFolder();
    if (folder.isEmpty())
        return false;
    return expandArchiveToFolder(folder.toLocalFile());
}

// Removes the unpacked copy and leaves the stored archive, so expandArchive() can build the folder
// again. The result is true on every path, also when nothing was there or the removal was refused;
// callers cannot read from it whether the folder is gone.
bool DocumentVersion::removeArchive()
{
    const QUrl folder = workingFolder();
    if (folder.isEmpty())
        return true;
    const QString path = folder.toLocalFile();
    // isDir() follows links, so a link to an existing folder passes this test and has to be caught
    // by the next one.
    if (!QFileInfo(path).isDir())
        return true;
    // A working folder that is a link to somewhere else is not ours to empty.
    if (QFileInfo(path).isSymLink() || !OVSafePath::isInside(OVPathUtilities::orvantaTmpDocumentsFolderPath(), path)) {
        OVLog::error(QStringLiteral("Refused to remove the working folder %1: it lies outside the documents folder").arg(path));
        return true;
    }
    // The content goes first and then the folder itself. Both calls work on a path that has passed
    // the link and location checks above, so keep them below those.
    OVUtilities::removeDirectoryContent(path);
    OVUtilities::removeDircetory(path);
    return true;
}

void DocumentVersion::didDownload()
{
    didDownloadFile(filePath());
}

void DocumentVersion::didDownloadFile(const QString &path)
{
    // The file's creation date, or its last change where the file system keeps no birth time;
    // none for a file that is not there. The first question reads every date in one look.
    QDateTime date;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // The date is read before the existence check, which then throws it away for a missing
        // file. Only an existing file without a birth time falls back to its last change.
        date = info.birthTime();
        if (!info.exists())
            date = QDateTime();
        else if (!date.isValid())
            date = info.lastModified();
    }
    // Stored in UTC. An invalid date is written as well, so a missing file clears an earlier sync
    // date instead of leaving it to look current.
    setLastSyncDate(date.isValid() ? date.toUTC() : QDateTime());
}

// Looks only at the start of validity: no start date means valid at once, and the start moment
// itself already counts. With a start of 10:00 the result is false at 09:59 and true at 10:00. The
// expiration date plays no part here, so callers who care about it must test it separately.
bool DocumentVersion::isValid() const
{
    const QDateTime validity = validityDate();
    return !validity.isValid() || OVClock::now() >= validity;
}

bool DocumentVersion::isConfirmed() const
{
    return confirmationDate().isValid() || localConfirmationDate().isValid();
}

// Marks the confirmation locally and flags it as pending. A second call changes nothing, so the
// first date stands and a pending mark cleared in the meantime is not raised again.
void DocumentVersion::confirm()
{
    if (isConfirmed())
        return;
    setLocalConfirmationDate(OVClock::now());
    setConfirmationPending(true);
}

// Numeric reading of the version text, for example "1.2.3" gives 1.2, because the second point
// ends the scan at position 3. "v3" and "." give 0, as no digit was seen, and "-4b" gives -4.
// Being a decimal number, "2.10" reads as 2.1 and so ranks below "2.9".
float DocumentVersion::floatVersion() const
{
    // Read as a C library would: the leading number, 0 when there is none.
    const QString text = version().trimmed();
    int end = 0;
    bool seenDigit = false, seenPoint = false;
    if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
        ++end;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        // isDigit() also accepts digits of other scripts, which toFloat() would not read; the
        // limit of 128 leaves just 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            seenDigit = true;
        else if (c == QLatin1Char('.') && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    if (!seenDigit)
        return 0.0f;
    return text.left(end).toFloat();
}

// True when the revision differs from that of the neighbour just before it in the sorted list. For
// revisions 3, 3, 4 the results are true, false, true, so a run of equal revisions shows its
// number once.
bool DocumentVersion::showRevisionNumber() const
{
    Document *owner = document();
    if (!owner)
        return true;
    const QList<DocumentVersion *> sorted = owner->versionsSortedByVersion();
    // The list holds non-const pointers, hence the cast; nothing is changed through it. An index
    // of 0 means no predecessor and -1 means not in the list, and both show the number.
    const int index = sorted.indexOf(const_cast<DocumentVersion *>(this));
    if (index <= 0)
        return true;
    return sorted.at(index - 1)->revisionNumber() != revisionNumber();
}

// Joins the info text and the revision with one space: "Draft" and "7" give "Draft 7", and with no
// info text the result is "7" without a leading space.
QString DocumentVersion::indexMetadata() const
{
    // Missing parts contribute nothing, so that the index holds no placeholder words.
    QStringList parts;
    if (!versionInfoText().isEmpty())
        parts.append(versionInfoText());
    if (!revisionNumber().isEmpty())
        parts.append(revisionNumber());
    return parts.join(QLatin1Char(' '));
}

// Copies a server record over this version. Most fields are written whatever the record holds, so
// an earlier value does not survive there; createdAt, modifiedAt and confirmationRequiredUntil are
// touched only when present. The version text, download state, confirmation dates and document
// link are not changed here.
void DocumentVersion::updateVersionWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    setValueForKey(text(d, QStringLiteral("id")), QStringLiteral("ovUIID"));
    setValueForKey(text(d, QStringLiteral("comment")), QStringLiteral("versionInfoText"));
    setValueForKey(text(d, QStringLiteral("revision")), QStringLiteral("revisionNumber"));
    setIsConfirmationRequired(boolean(d, QStringLiteral("isConfirmationRequired")));
    // The order matters, as both dates go into modifiedDate: a readable modifiedAt replaces
    // createdAt. When modifiedAt is present but unreadable, the date from createdAt stays.
    if (hasValue(d, QStringLiteral("createdAt")))
        setModifiedDate(date(d, QStringLiteral("createdAt")));
    if (hasValue(d, QStringLiteral("modifiedAt"))) {
        const QDateTime modified = date(d, QStringLiteral("modifiedAt"));
        if (modified.isValid())
            setModifiedDate(modified);
    }
    setExpirationDate(date(d, QStringLiteral("validTo")));
    setValidityDate(date(d, QStringLiteral("validFrom")));
    // From here on filePath() and workingFolder() follow the new hash. No file is moved or
    // removed, so code that needs the old location must ask for it before the update.
    setValueForKey(text(d, QStringLiteral("fileHash")), QStringLiteral("fileHash"));
    setValueForKey(text(d, QStringLiteral("fileGuid")), QStringLiteral("fileGuid"));
    // The server's key differs from the attribute: sourceFileName ends up in fileName. It has no
    // influence on filePath(), which uses the hash and the document's extension.
    setValueForKey(text(d, QStringLiteral("sourceFileName")), QStringLiteral("fileName"));
    setValueForKey(value(d, QStringLiteral("fileSize")), QStringLiteral("fileSize"));
    setValueForKey(text(d, QStringLiteral("htmlZipUtilityJSScriptName")), QStringLiteral("htmlZipUtilityJSScriptName"));
    setValueForKey(text(d, QStringLiteral("htmlZipDayNightStylesheetPath")), QStringLiteral("htmlZipDayNightStylesheetPath"));
    // A record without this key keeps the earlier deadline, unlike validTo and validFrom, which
    // are written each time.
    if (hasValue(d, QStringLiteral("confirmationRequiredUntil")))
        setConfirmationRequiredUntil(date(d, QStringLiteral("confirmationRequiredUntil")));
}
