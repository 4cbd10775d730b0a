/*
 * Stores a document's attributes by key and derives from its versions what the user sees: which
 * file to open, whether it must be confirmed and whether it is marked new. Two notions of the
 * current version live side by side. latestVersion() works it out from the version numbers and
 * supplies the local file, while lastVersion() is a stored relationship that supplies the hash,
 * the download state and the confirmation. Revision questions use a third route, the list sorted
 * by version number, whose last element is the newest. Nothing here forces the three to agree, so
 * check which one a method uses before changing it.
 */
#include "model/Document.h"

#include "core/OVDocumentTypes.h"
#include "core/OVUtilities.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVModelIdentifiers.h"
#include "model/OVServerRecord_p.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <mutex>
#include "core/OVPathUtilities.h"

Document *Document::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<Document *>(context->insertNewObjectForEntityForName(entityName()));
    // The identifier is set only when the cast succeeded. Each new document gets a freshly
    // generated one, so two inserts do not share it.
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
// Attributes typed QVariant keep "no value" apart from zero or false. The methods below that read
// such flags with toBool() take a missing value as false.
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
// isNew() reads this as a number: 1 forces not new, 2 forces new, and any other value or none
// leaves the decision to the preferences.
QVariant Document::markedByUserAsOld() const { return valueForKey(QStringLiteral("markedByUserAsOld")); }
void Document::setMarkedByUserAsOld(const QVariant &value) { setValueForKey(value, QStringLiteral("markedByUserAsOld")); }
QVariant Document::priority() const { return valueForKey(QStringLiteral("priority")); }
void Document::setPriority(const QVariant &value) { setValueForKey(value, QStringLiteral("priority")); }
QVariant Document::isWiFiOnlySync() const { return valueForKey(QStringLiteral("isWiFiOnlySync")); }
void Document::setIsWiFiOnlySync(const QVariant &value) { setValueForKey(value, QStringLiteral("isWiFiOnlySync")); }
QString Document::openAt() const { return stringValue(QStringLiteral("openAt")); }
void Document::setOpenAt(const QString &value) { setValueForKey(value, QStringLiteral("openAt")); }
// The list is returned by value, so appending to it does not change the relationship. Use
// setVersions, addVersionsObject or removeVersionsObject for that.
QList<DocumentVersion *> Document::versions() const { return relatedObjects<DocumentVersion>(QStringLiteral("versions")); }
void Document::setVersions(const QList<DocumentVersion *> &value) { setRelatedObjects(value, QStringLiteral("versions")); }
void Document::addVersionsObject(DocumentVersion *value) { addObjectForKey(value, QStringLiteral("versions")); }
void Document::removeVersionsObject(DocumentVersion *value) { removeObjectForKey(value, QStringLiteral("versions")); }
// A relationship of its own, separate from versions. Adding or removing a version through the
// methods above does not assign it here.
DocumentVersion *Document::lastVersion() const { return relatedObject<DocumentVersion>(QStringLiteral("lastVersion")); }
void Document::setLastVersion(DocumentVersion *value) { setObjectForKey(value, QStringLiteral("lastVersion")); }
Folder *Document::parentFolder() const { return relatedObject<Folder>(QStringLiteral("parentFolder")); }
void Document::setParentFolder(Folder *value) { setObjectForKey(value, QStringLiteral("parentFolder")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

namespace {
// Guards the reads of a document's versions that choose one of them, so that two threads that
// reach the same document through one context do not interleave.
std::recursive_mutex &versionsLock()
{
    // One lock serves all documents, not one per document. It is recursive, so a thread that
    // already holds it can enter another of these reads without blocking itself.
    static std::recursive_mutex lock;
    return lock;
}

// Whether date lies within the last days (a number of days; none or not above zero: never).
bool isWithinLastDays(const QDateTime &date, const QVariant &days)
{
    if (!days.isValid() || days.isNull())
        return false;
    // Fractions of a day work, as the count is read as a double: 0.5 gives half of secondsPerDay.
    // Text that is not a number reads as 0 and so ends in false.
    const double span = Document::secondsPerDay() * days.toDouble();
    // The span is turned from seconds into milliseconds and subtracted from now, and the date must
    // be strictly later than that limit. With days 2, a date one day old passes and one three days
    // old does not. There is no upper limit, so a date in the future passes too.
    return span > 0 && date.isValid() && date > OVClock::now().addMSecs(qint64(-span * 1000.0));
}
}

QUrl Document::localURL() const
{
    // The file belongs to the version with the highest number, not to lastVersion(). Without such
    // a version the URL is empty, which isMatchingUTIs relies on to stop early.
    DocumentVersion *version = latestVersion();
    return version ? version->localURL() : QUrl();
}

QString Document::totalPath() const
{
    Folder *parent = parentFolder();
    if (!parent)
        return fileName();
    // The folder builds its own path and this adds one component to it. A document without a
    // parent gives just its file name.
    return OVPathUtilities::pathWithComponents({parent->totalPath(), fileName()});
}

QString Document::totalParentPath() const
{
    Folder *parent = parentFolder();
    return parent ? parent->totalPath() : QString();
}

QString Document::fileExtension() const
{
    // Takes the part after the last dot of the stored name, so "a.tar.gz" gives "gz". The local
    // file is not consulted, unlike in isMatchingUTIs.
    return QFileInfo(fileName()).suffix();
}

bool Document::isPDF() const
{
    return isMatchingUTIs({QStringLiteral("com.adobe.pdf"), QStringLiteral("public.pdf")});
}

// Judges the kind by the extension of the local file of latestVersion(). Without a file, or with
// an extension that has no known type, the answer is false, so isPDF() is also false for a
// document that has no version to open.
bool Document::isMatchingUTIs(const QStringList &utis) const
{
    const QUrl url = localURL();
    if (url.isEmpty())
        return false;
    const QString uti = OVDocumentTypes::utiForFileExtension(QFileInfo(url.toLocalFile()).suffix());
    if (uti.isEmpty())
        return false;
    for (const QString &candidate : utis) {
        if (candidate.compare(uti, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Folder *Document::groupFolder() const
{
    // The count of steps bounds the climb, so folders whose parents form a loop cannot keep it
    // running forever. The nearest group wins, since the walk starts at the direct parent.
    int depth = 0;
    for (Folder *folder = parentFolder(); folder && depth < Folder::maxFolderDepth; folder = folder->parentFolder(), ++depth) {
        if (folder->documentGroup())
            return folder;
    }
    return nullptr;
}

// Collects the folders above the topmost document group, or all of them when there is no group.
// The group itself is left out. For parents A, B, group G, C, D going upwards, A and B are
// collected, dropped at G, and C and D remain; sorted from the root the result is D, C.
QList<Folder *> Document::totalPathAsFolderArraySortedFromRoot(bool sortedFromRoot) const
{
    QList<Folder *> list;
    Folder *parent = parentFolder();
    if (!parent)
        return list;
    // The loop below starts at the grandparent, so the direct parent needs its own group test
    // here.
    if (!parent->documentGroup())
        list.append(parent);
    int depth = 0;
    for (Folder *ancestor = parent->parentFolder(); ancestor && depth < Folder::maxFolderDepth; ancestor = ancestor->parentFolder(), ++depth) {
        if (ancestor->documentGroup())
            list.clear();
        else
            list.append(ancestor);
    }
    // The climb yields the nearest folder first, so root order is simply the reverse. A list of
    // one or none needs no turning.
    if (sortedFromRoot && list.size() > 1)
        std::reverse(list.begin(), list.end());
    return list;
}

QString Document::fileHashForLastVersion() const
{
    DocumentVersion *version = lastVersion();
    return version ? version->fileHash() : QString();
}

void Document::triggerChanges()
{
    // Stamps the document with the current time of OVClock. The methods that change its version
    // call this last, and they do so even when there was no version to change.
    setLastChange(OVClock::now());
}

void Document::setVersionDownloaded(bool downloaded)
{
    if (DocumentVersion *version = lastVersion())
        version->setIsDownloaded(downloaded);
    triggerChanges();
}

bool Document::versionDownloaded() const
{
    DocumentVersion *version = lastVersion();
    return version && version->isDownloaded().toBool();
}

// Changes state and returns nothing: it tells the last version that it was downloaded and stamps
// the document. The date itself is read from the version, as checkDownloadedDaysForVersion does.
void Document::lastSyncDate()
{
    if (DocumentVersion *version = lastVersion())
        version->didDownload();
    triggerChanges();
}

void Document::confirm()
{
    DocumentVersion *version = lastVersion();
    if (version)
        version->confirm();
    triggerChanges();
    // Posted after the version is confirmed and the document stamped, so observers find the new
    // state. The message carries the version's object ID, not a pointer. A document outside any
    // folder is confirmed without a message.
    if (parentFolder() && version) {
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(Document::versionDidConfirmNotification(),
                                                                         QVariant::fromValue(version->objectID()));
    }
}

bool Document::isConfirmed() const
{
    DocumentVersion *version = lastVersion();
    // A confirmed version alone is not enough. If the document does not require confirmation, both
    // this and needsToBeConfirmed() are false, so one is not the negation of the other.
    return version && version->isConfirmed() && confirmationRequired().toBool();
}

QVariant Document::needsToBeConfirmed() const
{
    DocumentVersion *version = lastVersion();
    const bool confirmed = version && version->isConfirmed();
    // A document without a last version counts as unconfirmed, so it still needs confirming when
    // confirmation is required.
    return QVariant(confirmationRequired().toBool() && !confirmed);
}

bool Document::isNoticesDocument() const
{
    Folder *parent = parentFolder();
    return parent && parent->isNoticesSubfolder().toBool();
}

bool Document::isMemoDocument() const
{
    Folder *parent = parentFolder();
    if (!parent)
        return false;
    const QString memo = parent->memoFolder();
    // The empty test comes first because an unset folder name and an unset preference would
    // otherwise compare equal and turn ordinary documents into memos.
    return !memo.isEmpty() && memo == OVPreferences::sharedInstance()->memoFolderName();
}

namespace {
// Makes one pass and keeps the highest number. Only a strictly greater number replaces the kept
// one, so of several equal versions the first in the list stays: for 1, 2.5, 2.5 it is the first
// 2.5.
DocumentVersion *greatestVersion(const QList<DocumentVersion *> &versions, bool validOnly)
{
    DocumentVersion *kept = nullptr;
    // Starting at zero means that a version numbered 0 or below is never chosen. A list holding
    // only such versions gives null.
    float best = 0.0f;
    for (DocumentVersion *version : versions) {
        if (validOnly && !version->isValid())
            continue;
        const float number = version->floatVersion();
        // NaN compares false, so a version that is not a number is never chosen.
        if (number > best) {
            best = number;
            kept = version;
        }
    }
    return kept;
}
}

// Considers all versions, whether valid or not, while latestValidVersion() skips those whose
// isValid() is false.
DocumentVersion *Document::latestVersion() const
{
    std::lock_guard<std::recursive_mutex> guard(versionsLock());
    return greatestVersion(versions(), false);
}

DocumentVersion *Document::latestValidVersion() const
{
    std::lock_guard<std::recursive_mutex> guard(versionsLock());
    return greatestVersion(versions(), true);
}

DocumentVersion *Document::lastValidVersion() const
{
    // The time is taken once, so all versions are judged against the same moment.
    const QDateTime now = OVClock::now();
    QList<DocumentVersion *> sorted = versionsSortedByVersion();
    // The list is ascending, so walking it backwards finds the highest numbered match first.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        DocumentVersion *version = *it;
        const QDateTime validity = version->validityDate();
        const QDateTime expiration = version->expirationDate();
        // A missing date leaves that side open, and both limits are strict. If version 3 becomes
        // valid tomorrow and version 2 has no dates, version 2 is returned.
        if ((!validity.isValid() || validity < now) && (!expiration.isValid() || expiration > now))
            return version;
    }
    return nullptr;
}

// Counts revisions by their text, ignoring versions that have none: A, A, B and one unset give 2.
// The raw value is read so that an unset revision can be told apart.
unsigned Document::distinctRevisionNumberCount() const
{
    std::lock_guard<std::recursive_mutex> guard(versionsLock());
    QSet<QString> revisions;
    for (DocumentVersion *version : versions()) {
        const QVariant revision = version->valueForKey(QStringLiteral("revisionNumber"));
        if (revision.isValid() && !revision.isNull())
            revisions.insert(revision.toString());
    }
    return unsigned(revisions.size());
}

// Sorts in ascending order, so the newest version is last. Callers depend on that and read last()
// or walk backwards. Equal numbers keep the order they had in the relationship, so the last of
// them counts as newest here, whereas latestVersion() keeps the first.
QList<DocumentVersion *> Document::versionsSortedByVersion() const
{
    QList<DocumentVersion *> sorted;
    {
        std::lock_guard<std::recursive_mutex> guard(versionsLock());
        sorted = versions();
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](DocumentVersion *a, DocumentVersion *b) {
        return a->floatVersion() < b->floatVersion();
    });
    return sorted;
}

// Walks back from the newest version while the revision stays the same and returns the oldest of
// that unbroken run. With revisions A, B, A, A in ascending order it returns the third version;
// the first A is not reached because B ends the walk.
DocumentVersion *Document::firstVersionWithCurrentRevision() const
{
    const QList<DocumentVersion *> sorted = versionsSortedByVersion();
    if (sorted.isEmpty())
        return nullptr;
    const QString revision = sorted.last()->revisionNumber();
    DocumentVersion *first = sorted.last();
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if ((*it)->revisionNumber() != revision)
            break;
        first = *it;
    }
    return first;
}

bool Document::revisionChanged() const
{
    const QList<DocumentVersion *> sorted = versionsSortedByVersion();
    // With fewer than three versions the answer is true without any comparison. From three on,
    // only the two newest are compared.
    if (sorted.size() < 3)
        return true;
    return sorted.at(sorted.size() - 1)->revisionNumber() != sorted.at(sorted.size() - 2)->revisionNumber();
}

// Compares the time of last opening with the version's modification time. A document without a
// favourite record, or one never opened, counts as not opened, and an opening at exactly the
// modification time does not count either.
bool Document::wasOpenedAfter(const DocumentVersion *version) const
{
    Favorite *record = favorite();
    if (!record || !version)
        return false;
    const QDateTime opened = record->lastOpened();
    if (!opened.isValid())
        return false;
    const QDateTime modified = version->modifiedDate();
    // A version without a modification time counts as opened once the document was opened.
    return !modified.isValid() || opened > modified;
}

bool Document::isOnceOpenedSinceLastSync() const
{
    QList<DocumentVersion *> sorted = versionsSortedByVersion();
    // A single version is checked through the lastVersion() relationship. If that is not set, the
    // method ends in false.
    if (sorted.size() == 1 && lastVersion())
        return wasOpenedAfter(lastVersion());
    if (sorted.size() > 1) {
        const QString newestRevision = sorted.last()->revisionNumber();
        // Opening any version of the newest revision is enough. Say versions 2 and 3 share
        // revision B and were modified on Monday and Wednesday: an opening on Tuesday fails for 3
        // but passes for 2, so the result is true. Reaching an older revision ends the search with
        // false.
        for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
            if ((*it)->revisionNumber() != newestRevision)
                return false;
            if (wasOpenedAfter(*it))
                return true;
        }
        return false;
    }
    return false;
}

bool Document::documentWithCurrentRevisionOnceOpened() const
{
    // The preference decides whether an opening counts for the whole revision or only for the last
    // version.
    if (OVPreferences::sharedInstance()->markNewOnRevisionChange())
        return isOnceOpenedSinceLastSync();
    return wasOpenedAfter(lastVersion());
}

bool Document::isNew() const
{
    DocumentVersion *version = lastVersion();
    const QVariant mark = markedByUserAsOld();
    // The user's own mark is checked before any preference, so it overrides both the opening and
    // the dates.
    if (mark.isValid() && !mark.isNull()) {
        if (mark.toInt() == 1)
            return false;
        if (mark.toInt() == 2)
            return true;
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // This must come before the date tests, otherwise a recently changed document would stay new
    // after being read.
    if (preferences->markReadWhenOpened() && isOnceOpenedSinceLastSync())
        return false;
    // From here the dates are those of the version that began the current revision. If it was
    // modified ten days ago and a later version of the same revision yesterday, a limit of three
    // days no longer marks the document by modification.
    if (preferences->markNewOnRevisionChange())
        version = firstVersionWithCurrentRevision();
    // An operator that sets no number of days wants no mark by modification: nothing to report,
    // and this runs for every row on every repaint.
    const QVariant days = preferences->markModifiedDays();
    if (days.isValid() && !days.isNull() && version && isWithinLastDays(version->modifiedDate(), days))
        return true;
    // The last chance to be new is a recent sync of the chosen version. A null version gives
    // false.
    return checkDownloadedDaysForVersion(version);
}

bool Document::checkDownloadedDaysForVersion(const DocumentVersion *version) const
{
    return version && isWithinLastDays(version->lastSyncDate(), OVPreferences::sharedInstance()->markDownloadedDays());
}

void Document::copyBookmarksFromPreviouseVersion()
{
    {
        // A document with one version has nothing to copy: no look at its file's kind.
        std::lock_guard<std::recursive_mutex> guard(versionsLock());
        if (versions().size() < 2)
            return;
    }
    // Called after the block above has ended, so the lock is not held while the file's kind is
    // looked up.
    const bool pdf = isPDF();
    const bool htmlZip = appType() == QLatin1String("htmlzip");
    if (!pdf && !htmlZip)
        return;
    QList<DocumentVersion *> sorted = versionsSortedByVersion();
    if (sorted.size() < 2)
        return;
    DocumentVersion *newest = sorted.last();
    // Bookmarks are copied only into a version whose file is present, so the call has an effect
    // only once the newest version is marked as downloaded.
    if (!newest->isDownloaded().toBool())
        return;
    DocumentVersion *donor = nullptr;
    // Looks backwards from the second newest for a downloaded version with a different file. A
    // version with the same hash is passed over, since for a PDF it shares the bookmark store with
    // the newest. With hashes h1, h2, h2 the donor is the first version.
    for (int i = sorted.size() - 2; i >= 0; --i) {
        DocumentVersion *candidate = sorted.at(i);
        if (candidate->isDownloaded().toBool() && candidate->fileHash() != newest->fileHash()) {
            donor = candidate;
            break;
        }
    }
    if (!donor)
        return;
    if (pdf) {
        // The bookmark store of a PDF is keyed by the file's hash, as the viewer's document is.
        PVDocument from(donor->localURL(), donor->fileHash());
        PVDocument to(newest->localURL(), newest->fileHash());
        const QList<PVBookmark> bookmarks = from.bookmarkParser()->bookmarks();
        // An empty list is not written, so a donor without bookmarks does not wipe those the
        // newest file may already have.
        if (!bookmarks.isEmpty())
            to.bookmarkParser()->setBookmarks(bookmarks);
        return;
    }
    const QString fromFolder = donor->workingFolder().toLocalFile();
    const QString toFolder = newest->workingFolder().toLocalFile();
    // Both folders must have a local path, because QDir would take an empty one as the current
    // directory.
    if (fromFolder.isEmpty() || toFolder.isEmpty())
        return;
    const QString name = QStringLiteral("bookmark.json");
    const QString source = QDir(fromFolder).filePath(name);
    if (QFileInfo::exists(source))
        OVUtilities::copyFile(source, QDir(toFolder).filePath(name), false); // a failure is of no consequence
}

// Copies a server record into the stored attributes, several of which go by another name: id
// becomes fileID, type becomes appType, isConfirmable becomes confirmationRequired and isIndexable
// becomes isSearchable. Only the folder's ID is taken over; the parentFolder relationship and the
// versions are not touched.
void Document::updateDocumentWithDictionary(const QJsonObject &dictionary)
{
    setValueForKey(OVServerRecord::text(dictionary, QStringLiteral("id")), QStringLiteral("fileID"));
    setValueForKey(OVServerRecord::text(dictionary, QStringLiteral("folderID")), QStringLiteral("folderID"));
    setValueForKey(OVServerRecord::text(dictionary, QStringLiteral("displayName")), QStringLiteral("displayName"));
    setValueForKey(OVServerRecord::text(dictionary, QStringLiteral("type")), QStringLiteral("appType"));
    // This has to follow the assignment of appType above, which would otherwise overwrite it. A
    // record of type "pdf" with openInExternalApp set ends up as "interaction".
    if (OVServerRecord::boolean(dictionary, QStringLiteral("openInExternalApp")))
        setAppType(QStringLiteral("interaction"));
    setValueForKey(OVServerRecord::value(dictionary, QStringLiteral("isConfirmable")), QStringLiteral("confirmationRequired"));
    setValueForKey(OVServerRecord::value(dictionary, QStringLiteral("isExportable")), QStringLiteral("isExportable"));
    setValueForKey(OVServerRecord::value(dictionary, QStringLiteral("isIndexable")), QStringLiteral("isSearchable"));
    setValueForKey(OVServerRecord::value(dictionary, QStringLiteral("priority")), QStringLiteral("priority"));
}
