/*
 * Turns the document service's metadata answer into the Folder, Document and DocumentVersion
 * objects of the child context. The JSON is nested, so the parse goes from parseFolders() to
 * parseDocuments() to parseVersions(); each collects what it read in an array, and
 * removeObsoleteItems() later deletes whatever those arrays lack. Records first become
 * dictionaries with the entities' own keys, through lenient readers that never fail on a wrong
 * type. Versions whose bytes changed under the same id wait in m_republishedHashes, under a mutex,
 * until the new file replaces the old one. Cancelling works through syncState(), which the parse
 * asks again and again. Downloads and read confirmations are passed on to two owned parts.
 */
#include "documentation/sync/OVDocumentSynchronizer.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "documentation/sync/OVDocumentDownloadsSync.h"
#include "documentation/sync/OVDocumentReadConfirmationsSync.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// Lenient reading of one server record: a text only when the value is a text, a flag only when
// it is a boolean, a number only when it is a number.
QString ovDocSyncText(const nlohmann::json &record, const char *key)
{
    // A missing key, a JSON null and a value of another type all take the second branch, so the
    // caller cannot tell them from a text without characters. Where that difference matters,
    // ovDocSyncHasText() is asked first.
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString(QLatin1String(""));
}

bool ovDocSyncHasText(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string();
}

bool ovDocSyncFlag(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

// Tells "absent" from "false", which ovDocSyncFlag() reports alike. parseVersions() needs this for
// flags that count as true when the server leaves them out.
bool ovDocSyncIsFlag(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean();
}

double ovDocSyncNumber(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return 0;
    // is_number() is false for a JSON boolean, so true and false need this branch of their own to
    // come out as 1 and 0.
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    return it->is_number() ? it->get<double>() : 0;
}

// The pointer leads into the record itself, so it is good only while the parsed document lives. An
// empty array gives nullptr just as a missing one does, which spares callers a second test.
const nlohmann::json *ovDocSyncList(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_array() && !it->empty() ? &*it : nullptr;
}

// The digits of text from `from` on as a number; -1 when one of them is no digit.
int ovDocSyncDigits(const std::string &text, size_t from, size_t count)
{
    // The caller must have checked that from + count lies within the text. Signs and blanks give
    // -1 too, so "+5" is no number here. With the two to four digits asked for in this file the
    // value cannot overflow.
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The form the server writes nearly every date in, "2026-01-31T12:34:56.789Z" or without the
// milliseconds, in UTC: read here without the general date reader (a time zone look-up and two
// ICU calls per date). The output is what the reader gives for it, the seconds in UTC, the
// milliseconds dropped. Anything else, an impossible date included, is left to the reader.
std::optional<QString> ovDocSyncPlainUTCDate(const std::string &text)
{
    // The length test must come first, since it keeps every fixed position below in range. With 20
    // characters position 19 is the closing 'Z'; with 24 it is the '.', followed by three digits
    // at 20 to 22 and the 'Z' at 23.
    const size_t size = text.size();
    if ((size != 24 && size != 20) || text[size - 1] != 'Z' || text[4] != '-' || text[7] != '-' || text[10] != 'T'
        || text[13] != ':' || text[16] != ':' || (size == 24 && (text[19] != '.' || ovDocSyncDigits(text, 20, 3) < 0)))
        return std::nullopt;
    // A part with a non-digit comes back as -1 and needs no test of its own: the year check,
    // QDate::isValid() and QTime::isValid() below all refuse it. A second of 60 is refused as well
    // and goes to the general reader.
    const int year = ovDocSyncDigits(text, 0, 4);
    const int month = ovDocSyncDigits(text, 5, 2);
    const int day = ovDocSyncDigits(text, 8, 2);
    const int hour = ovDocSyncDigits(text, 11, 2);
    const int minute = ovDocSyncDigits(text, 14, 2);
    const int second = ovDocSyncDigits(text, 17, 2);
    // Years of the Gregorian calendar only, as the reader counts them.
    if (year < 1900 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    // Takes characters 0 to 9 and 11 to 18, so "2026-01-31T12:34:56.789Z" becomes "2026-01-31
    // 12:34:56".
    return QString::fromLatin1(text.data(), 10) + QLatin1Char(' ') + QString::fromLatin1(text.data() + 11, 8);
}

// A server date in the form the entities' update operations read, or nothing.
QString ovDocSyncDateText(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return {};
    // A reference into the record, not a copy, since this runs for five dates of every version.
    // The general reader is called only when the quick one gives nothing.
    const std::string &text = it->get_ref<const std::string &>();
    if (const std::optional<QString> plain = ovDocSyncPlainUTCDate(text))
        return *plain;
    return OVDateFormatter::synchronizerDateFormatter(QString::fromStdString(text));
}

// Translates the server's key names into those that updateFolderWithDictionary() is given. Every
// key is always present; a value the record lacks is entered as an empty text or 0.
QJsonObject ovDocSyncFolderDictionary(const nlohmann::json &record)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovDocSyncText(record, "guid"));
    d.insert(QStringLiteral("parentFolderID"), ovDocSyncText(record, "parent_guid"));
    d.insert(QStringLiteral("displayName"), ovDocSyncText(record, "display_name"));
    d.insert(QStringLiteral("sortOrder"), ovDocSyncNumber(record, "sort_order"));
    return d;
}

QJsonObject ovDocSyncDocumentDictionary(const nlohmann::json &record)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovDocSyncText(record, "guid"));
    d.insert(QStringLiteral("folderID"), ovDocSyncText(record, "folder_guid"));
    d.insert(QStringLiteral("displayName"), ovDocSyncText(record, "display_name"));
    d.insert(QStringLiteral("type"), ovDocSyncText(record, "type"));
    d.insert(QStringLiteral("mimeType"), ovDocSyncText(record, "mime_type"));
    d.insert(QStringLiteral("isConfirmable"), ovDocSyncFlag(record, "is_confirmable"));
    d.insert(QStringLiteral("isExportable"), ovDocSyncFlag(record, "is_exportable"));
    d.insert(QStringLiteral("isIndexable"), ovDocSyncFlag(record, "is_indexable"));
    const QString priority = ovDocSyncText(record, "priority");
    // The comparison is exact: "mid" gives 2, while "Mid", an unknown word or no priority at all
    // gives 0.
    const int level = priority == QLatin1String("low") ? 1 : priority == QLatin1String("mid") ? 2 : priority == QLatin1String("high") ? 3 : 0;
    d.insert(QStringLiteral("priority"), level);
    d.insert(QStringLiteral("openInExternalApp"), ovDocSyncFlag(record, "open_external"));
    return d;
}

QJsonObject ovDocSyncVersionDictionary(const nlohmann::json &record)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovDocSyncText(record, "guid"));
    d.insert(QStringLiteral("revision"), ovDocSyncText(record, "revision"));
    d.insert(QStringLiteral("comment"), ovDocSyncText(record, "comment"));
    const std::pair<const char *, const char *> dates[] = {{"created_at", "createdAt"},
                                                           {"modified_at", "modifiedAt"},
                                                           {"valid_from", "validFrom"},
                                                           {"valid_to", "validTo"},
                                                           {"confirmation_required_until", "confirmationRequiredUntil"}};
    // Unlike the texts further down, a date that is missing or cannot be read is left out of the
    // dictionary altogether, so no empty text ever stands in for a date.
    for (const auto &[json, key] : dates) {
        const QString date = ovDocSyncDateText(record, json);
        if (!date.isEmpty())
            d.insert(QString::fromLatin1(key), date);
    }
    d.insert(QStringLiteral("isVisible"), ovDocSyncFlag(record, "is_visible"));
    d.insert(QStringLiteral("isConfirmationRequired"), ovDocSyncFlag(record, "is_confirmation_required"));
    d.insert(QStringLiteral("fileHash"), ovDocSyncText(record, "file_hash"));
    d.insert(QStringLiteral("fileSize"), ovDocSyncNumber(record, "file_size"));
    d.insert(QStringLiteral("sourceFileName"), ovDocSyncText(record, "file_name"));
    d.insert(QStringLiteral("isTocVisible"), ovDocSyncFlag(record, "is_toc_visible"));
    // Three of the server's texts are entered twice, under a plain key and under an "htmlZip" key.
    // parseVersions() reads the "htmlZip" ones back for the document, so both names have to stay
    // filled.
    const std::pair<const char *, const char *> texts[] = {{"toc_document", "tocDocument"},
                                                           {"toc_document", "htmlZipTOCDocument"},
                                                           {"toc_stylesheet", "tocStylesheet"},
                                                           {"toc_stylesheet", "htmlZipTOCStylesheet"},
                                                           {"index_document", "indexDocument"},
                                                           {"index_document", "htmlZipIndexDocument"},
                                                           {"file_guid", "fileGuid"},
                                                           {"file_sourceMimeType", "sourceMimeType"},
                                                           {"utility_javascript", "htmlZipUtilityJSScriptName"},
                                                           {"day_night_stylesheet", "htmlZipDayNightStylesheetPath"}};
    for (const auto &[json, key] : texts)
        d.insert(QString::fromLatin1(key), ovDocSyncText(record, json));
    return d;
}

// Markers of an unlimited side inside one roll-up.
const QDateTime ovDocSyncDistantPast = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
// Stands for "never expires" while parseVersions() compares dates. It must not reach a document:
// the roll-up turns it back into an invalid date before storing.
const QDateTime ovDocSyncDistantFuture = QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

// Both parts keep working on this object through the reference given here and are owned by it, so
// neither can outlive it.
OVDocumentSynchronizer::OVDocumentSynchronizer(QObject *parent)
    : OVSynchronizer(parent),
      m_downloads(std::make_unique<OVDocumentDownloadsSync>(*this)),
      m_readConfirmations(std::make_unique<OVDocumentReadConfirmationsSync>(*this))
{
}

OVDocumentSynchronizer::~OVDocumentSynchronizer()
{
    // The confirmations' and downloads' callbacks read this synchronizer and its parts, on
    // transfer threads and context queues: from here on none starts, what is on its way is
    // cancelled, and those already running end before any member goes.
    beginEnding();
    m_downloads->cancel();
    m_downloads->settle();
    // The republished versions are looked at only after this wait, when no callback can still
    // settle one of them and change the answer.
    waitForCallbacks();
    // New bytes that never arrived: the next run reads the metadata again, which finds them.
    if (hasRepublishedVersions())
        resetReleaseID();
}

QString OVDocumentSynchronizer::recentModuleReleaseIDAttributeName() const
{
    return QStringLiteral("recentDocumentationReleaseID");
}

std::optional<QUrl> OVDocumentSynchronizer::documentServiceURL() const
{
    return moduleServiceURL(QStringLiteral("document"));
}

std::optional<QUrl> OVDocumentSynchronizer::serverURL() const
{
    return documentServiceURL();
}

QUrl OVDocumentSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("document.json")));
}

std::optional<OVURLRequest> OVDocumentSynchronizer::baseRequest() const
{
    const std::optional<QUrl> service = documentServiceURL();
    if (!service)
        return std::nullopt;
    // Asks for folders, documents and versions in one answer. The parse depends on this nesting: a
    // document is read only inside its folder's record and a version only inside its document's.
    return stateQueryRequest(OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("folders")),
                             {{QStringLiteral("includeDocuments"), QStringLiteral("true")},
                              {QStringLiteral("includeVersions"), QStringLiteral("true")}});
}

void OVDocumentSynchronizer::reportMetadataProgress(bool force) const
{
    if (!m_metadataProgressHandler)
        return;
    // Limits the reports to one per progressIntervalMs, since the parse calls this after every
    // list it reads. An invalid timer lets the report through, which is why parseMetadata()
    // invalidates it at the start; a forced report passes too and restarts the interval.
    if (!force && m_lastProgressReport.isValid() && m_lastProgressReport.elapsed() < progressIntervalMs)
        return;
    m_lastProgressReport.start();
    m_metadataProgressHandler(OVLocalizedString("Folders: %1, Documents:%2, Versions: %3")
                                      .arg(m_folderArray.size())
                                      .arg(m_documentArray.size())
                                      .arg(m_versionArray.size()));
}

// Runs on the child context and leaves its changes there unsaved. The steps build on each other:
// read everything, remove what was not read, settle republished versions, then mark the memo and
// notice trees. A cancelled run returns no error either, so the caller has to look at syncState()
// to tell it from a finished one.
std::optional<OVError> OVDocumentSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &progress)
{
    m_metadataProgressHandler = progress;
    m_lastProgressReport.invalidate();
    // The two indexes hold plain pointers to objects of the context. They are dropped here so that
    // this run builds them afresh and does not meet objects deleted since the last one.
    m_documentsByID.reset();
    m_foldersByID.reset();
    auto finished = [this] {
        if (m_metadataProgressHandler)
            m_metadataProgressHandler(OVLocalizedString("finished reading document metadata"));
    };
    OVError parseError;
    const std::optional<nlohmann::json> document = parseMetadataJSON(data, &parseError);
    if (!document) {
        const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                                          OVLocalizedString("JSON file could not be parsed"));
        setError(error);
        finished();
        return error;
    }
    // An answer without a folder list says nothing about the library: taking it as empty would
    // delete every document on the device.
    OVError foldersError;
    // The result points into *document, which therefore has to stay alive until parseFolders() has
    // returned.
    const nlohmann::json *folders = requiredMember(*document, "folders", ArrayMember, &foldersError);
    if (!folders) {
        setError(foldersError);
        finished();
        return foldersError;
    }
    parseFolders(*folders);
    // Forced, because the last report inside the parse may have been held back by the interval and
    // the final counts should be seen.
    reportMetadataProgress(true);
    OVManagedObjectContext *context = childManagedObjectContext();
    // A cancelled parse stops with incomplete arrays. Without this test the removal would take
    // every object not yet read for obsolete and delete it.
    if (syncState() != OVSyncStateCancelled) {
        removeObsoleteItems();
        // Comes after the removal, so a republished version that was just deleted is recognised as
        // such and its entry dropped.
        settleRepublishedVersions();
        Favorite::cleanupFavoritesInContext(context);
    }
    // The state is asked again before each step because a cancel may arrive while the previous one
    // runs.
    if (syncState() != OVSyncStateCancelled) {
        if (m_metadataProgressHandler)
            m_metadataProgressHandler(OVLocalizedString("updating memos"));
        updateMemos();
    }
    if (syncState() != OVSyncStateCancelled) {
        if (m_metadataProgressHandler)
            m_metadataProgressHandler(OVLocalizedString("updating notices"));
        updateNotices();
    }
    // Undoes everything the run changed in the child context, so a cancelled parse leaves no
    // half-updated library to be saved.
    if (syncState() == OVSyncStateCancelled)
        context->rollback();
    finished();
    return std::nullopt;
}

// Works depth first: subfolders and documents of a record are complete before the folder itself
// joins the result. The depth limit bounds the recursion for an answer nested too deeply; folders
// below it are not read and so fall to removeObsoleteItems().
QList<Folder *> OVDocumentSynchronizer::parseFolders(const nlohmann::json &folders, int depth)
{
    QList<Folder *> result;
    if (!folders.is_array() || folders.empty() || depth > Folder::maxFolderDepth)
        return result;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString memoName = preferences->memoFolderName();
    const QString noticesName = preferences->noticesFolderName();
    for (const nlohmann::json &record : folders) {
        // Folders read so far in this call are not added to m_folderArray then. That has no effect
        // on the removal, which does not run once the state is cancelled.
        if (syncState() == OVSyncStateCancelled)
            return {};
        // A record without an id is passed over together with all it contains, since its
        // subfolders and documents are only read further down in this loop.
        if (!record.is_object() || !ovDocSyncHasText(record, "guid"))
            continue;
        Folder *folder = findOrInsertFolder(ovDocSyncFolderDictionary(record));
        if (!folder)
            continue;
        if (const nlohmann::json *subfolders = ovDocSyncList(record, "subfolders")) {
            for (Folder *sub : parseFolders(*subfolders, depth + 1)) {
                // A subfolder record that repeats its parent's id yields the very same object;
                // adding it would make the folder its own child.
                if (sub != folder)
                    folder->addFolderObject(sub);
            }
        }
        if (const nlohmann::json *documents = ovDocSyncList(record, "documents")) {
            const QList<Document *> parsed = parseDocuments(*documents);
            // Documents are compared with the folder's stored ones only when at least one was
            // read. An empty list, or one with no readable record, deletes nothing at this point
            // and leaves the decision to removeObsoleteItems().
            if (!parsed.isEmpty()) {
                for (Document *document : parsed)
                    folder->addDocumentsObject(document);
                // The cancel may have come after parseDocuments() returned, so the state is
                // checked once more before anything is deleted.
                if (syncState() != OVSyncStateCancelled) {
                    const QSet<Document *> keep(parsed.begin(), parsed.end());
                    for (Document *document : folder->documents()) {
                        if (!keep.contains(document))
                            childManagedObjectContext()->deleteObject(document);
                    }
                }
            }
        }
        const QString name = folder->folderName();
        if (!folder->parentFolder()) {
            if (name == memoName)
                m_memoFolder = folder;
            if (name == noticesName)
                m_noticesFolder = folder;
        }
        result.append(folder);
    }
    // Everything entered here survives removeObsoleteItems(), so a folder must be added on each
    // path that keeps it.
    m_folderArray.append(result);
    reportMetadataProgress();
    return result;
}

QList<Document *> OVDocumentSynchronizer::parseDocuments(const nlohmann::json &documents)
{
    QList<Document *> result;
    if (!documents.is_array() || documents.empty())
        return result;
    for (const nlohmann::json &record : documents) {
        if (syncState() == OVSyncStateCancelled)
            return {};
        // The "folder_guid" only has to be present here. The link itself is made by
        // parseFolders(), which adds the returned documents to the folder whose record contained
        // them.
        if (!record.is_object() || !ovDocSyncHasText(record, "guid") || !ovDocSyncHasText(record, "folder_guid"))
            continue;
        Document *document = findOrInsertDocument(ovDocSyncDocumentDictionary(record));
        if (!document)
            continue;
        // Taken before parseVersions() so that it lists just the versions known before this
        // answer; those the answer no longer names are deleted below.
        const QList<DocumentVersion *> before = document->versions();
        const auto versionsIt = record.find("versions");
        const QList<DocumentVersion *> versions =
            versionsIt != record.end() ? parseVersions(*versionsIt, document) : QList<DocumentVersion *>();
        // Without any readable version the document keeps its number, dates and last version here.
        // Its stored versions are then missing from m_versionArray, and removeObsoleteItems()
        // deletes them.
        if (!versions.isEmpty()) {
            const QSet<DocumentVersion *> keep(versions.begin(), versions.end());
            for (DocumentVersion *old : before) {
                if (!keep.contains(old))
                    childManagedObjectContext()->deleteObject(old);
            }
            // Numbers the versions by their place in the oldest-first order, so three of them
            // become "1.0", "2.0" and "3.0". The numbers move down when the server drops an older
            // version.
            for (int i = 0; i < versions.size(); ++i)
                versions.at(i)->setVersion(QStringLiteral("%1.0").arg(i + 1));
            for (DocumentVersion *version : versions) {
                // findOrInsertVersion() does not link a version it has newly made, so this is
                // where it gets its document.
                if (version->document() != document)
                    document->addVersionsObject(version);
            }
            // Compares objects, not contents: a newest version published again with other bytes is
            // still the same object, and the document keeps its download dates. The comparison has
            // to come before setLastVersion() below, which would make both sides equal.
            if (document->lastVersion() != versions.last()) {
                // A new newest version is neither downloaded nor confirmed yet.
                document->setDownloadedAt(QDateTime());
                document->setDownloadConfirmed(QDateTime());
            }
            document->setLastVersion(versions.last());
        }
        result.append(document);
    }
    m_documentArray.append(result);
    reportMetadataProgress();
    return result;
}

// Besides returning the versions, oldest first, this derives the document's own fields from them:
// validity and expiry from all versions, file name, size and menu flags from the newest record.
// The order matters to parseDocuments(), which takes the last one as the newest.
QList<DocumentVersion *> OVDocumentSynchronizer::parseVersions(const nlohmann::json &versions, Document *document)
{
    QList<DocumentVersion *> result;
    if (!versions.is_array() || versions.empty() || !document)
        return result;
    // Oldest first by "created_at" as text; a record without one sorts after all others.
    QList<const nlohmann::json *> records;
    // Only pointers are sorted, so the records are neither copied nor moved; they stay valid
    // because the array is not changed here.
    for (const nlohmann::json &record : versions)
        records.append(&record);
    auto createdAt = [](const nlohmann::json *record) -> std::optional<std::string> {
        if (!record->is_object())
            return std::nullopt;
        const auto it = record->find("created_at");
        if (it == record->end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    // Comparing as text gives the order in time as long as the dates share one form, as
    // "2025-12-31T…" sorts before "2026-01-31T…". Two records without a date compare as equal, and
    // the stable sort leaves them in the server's order.
    std::stable_sort(records.begin(), records.end(), [&](const nlohmann::json *a, const nlohmann::json *b) {
        const std::optional<std::string> left = createdAt(a);
        const std::optional<std::string> right = createdAt(b);
        return left && (!right || *left < *right);
    });

    QDateTime validity = document->validityDate();
    QDateTime expiry = document->expirationDate();
    for (const nlohmann::json *record : records) {
        if (!record->is_object() || !ovDocSyncHasText(*record, "guid"))
            continue;
        const QJsonObject dictionary = ovDocSyncVersionDictionary(*record);
        DocumentVersion *version = findOrInsertVersion(dictionary, document);
        if (!version)
            continue;
        result.append(version);
        // Each version overwrites these three fields, so after the loop they hold the values of
        // the last one taken, the newest.
        document->setIndexDocument(dictionary.value(QStringLiteral("htmlZipIndexDocument")).toString());
        document->setTocDocument(dictionary.value(QStringLiteral("htmlZipTOCDocument")).toString());
        document->setTocStylesheet(dictionary.value(QStringLiteral("htmlZipTOCStylesheet")).toString());
        // The document's range is the widest one: earliest validity and latest expiry. For a
        // document without dates, versions valid from 2026-03-01 and 2026-01-01 give 2026-01-01.
        // One version without a date opens that side for good, since the marker lies beyond any
        // real date and later versions cannot replace it.
        const QDateTime versionValidity = version->validityDate();
        if (!versionValidity.isValid())
            validity = ovDocSyncDistantPast;
        else if (!validity.isValid() || validity > versionValidity)
            validity = versionValidity;
        const QDateTime versionExpiry = version->expirationDate();
        if (!versionExpiry.isValid())
            expiry = ovDocSyncDistantFuture;
        else if (!expiry.isValid() || expiry < versionExpiry)
            expiry = versionExpiry;
    }
    // An invalid date is how the entities express "no limit", so the markers are turned back
    // before they are stored.
    if (validity == ovDocSyncDistantPast)
        validity = QDateTime();
    if (expiry == ovDocSyncDistantFuture)
        expiry = QDateTime();
    document->setValidityDate(validity);
    document->setExpirationDate(expiry);

    // There is always a last record, as an empty list has returned above. It may be one the loop
    // passed over, for example for want of a "guid", so result.last() need not belong to it.
    const nlohmann::json &newest = *records.last();
    if (newest.is_object()) {
        document->setFileName(ovDocSyncText(newest, "file_name"));
        document->setConfirmBy(ovDocSyncHasText(newest, "confirmation_required_until")
                                   ? OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(
                                         ovDocSyncText(newest, "confirmation_required_until"))
                                   : QDateTime());
        // A missing flag means "show", while the version's own dictionary counts the same missing
        // flag as false. The two defaults differ, so the value cannot be taken from there.
        document->setShowInMenu(ovDocSyncIsFlag(newest, "is_visible") ? ovDocSyncFlag(newest, "is_visible") : true);
        const auto size = newest.find("file_size");
        // An unknown size is stored as an invalid QVariant, which keeps it apart from a file of 0
        // bytes.
        document->setFileSize(size != newest.end() && (size->is_number() || size->is_boolean())
                                  ? QVariant(ovDocSyncNumber(newest, "file_size"))
                                  : QVariant());
        // These three fallbacks count when the loop passed over the newest record: the fields then
        // hold an older version's values, and only those left empty are filled from the newest.
        // Otherwise the same keys have already been read.
        if (document->tocStylesheet().isEmpty())
            document->setTocStylesheet(ovDocSyncText(newest, "toc_stylesheet"));
        if (document->tocDocument().isEmpty())
            document->setTocDocument(ovDocSyncText(newest, "toc_document"));
        if (document->indexDocument().isEmpty())
            document->setIndexDocument(ovDocSyncText(newest, "index_document"));
        // A newest version that needs no confirmation of its own carries on the state of the
        // nearest version that needed one or was confirmed.
        if (!result.isEmpty() && ovDocSyncIsFlag(newest, "is_confirmation_required")
            && !ovDocSyncFlag(newest, "is_confirmation_required") && document->confirmationRequired().toBool()) {
            // The search runs from the newest version back and stops at the first that decides.
            // With version 1 confirmed, 2 neutral and 3 the newest, 3 takes over the date of 1. If
            // 2 required a confirmation and had none, the search would stop there and 3 would
            // require one. Confirmed is tested first, so a version that is both required and
            // confirmed counts as confirmed.
            DocumentVersion *latest = result.last();
            for (auto it = result.crbegin(); it != result.crend(); ++it) {
                DocumentVersion *candidate = *it;
                if (candidate->isConfirmed()) {
                    latest->setLocalConfirmationDate(candidate->confirmationDate());
                    latest->setIsConfirmationRequired(false);
                    break;
                }
                if (candidate->isConfirmationRequired()) {
                    latest->setIsConfirmationRequired(true);
                    break;
                }
            }
        }
        document->setShowToc(ovDocSyncIsFlag(newest, "is_toc_visible") ? ovDocSyncFlag(newest, "is_toc_visible") : true);
    }
    m_versionArray.append(result);
    reportMetadataProgress();
    return result;
}

// Looks for the id only among the versions of this document. A new version is filled but not yet
// linked, and needs none of the care for stored files below.
DocumentVersion *OVDocumentSynchronizer::findOrInsertVersion(const QJsonObject &dictionary, Document *document)
{
    const QString id = dictionary.value(QStringLiteral("id")).toString();
    DocumentVersion *found = nullptr;
    for (DocumentVersion *version : document->versions()) {
        if (version->ovUIID() == id)
            found = version;
    }
    if (!found) {
        found = DocumentVersion::insertNewObjectInContext(childManagedObjectContext());
        if (found)
            found->updateVersionWithDictionary(dictionary);
        return found;
    }
    // A version the server published again with other bytes (same id, another hash): the file
    // on the device stays the version's until the new one has arrived and matched its hash.
    const QString storedHash = found->fileHash();
    // Hash and path must be read before updateVersionWithDictionary(), which replaces the hash
    // with the server's.
    const QString storedPath = found->filePath();
    // There is something to protect only if the version counts as downloaded, has a usable hash
    // and its file really exists. If one of these is missing, the new hash is simply taken over.
    const bool stored = found->isDownloaded().toBool() && isUsableFileHash(storedHash) && QFileInfo(storedPath).isFile();
    found->updateVersionWithDictionary(dictionary);
    const QString newHash = found->fileHash();
    // Letter case does not count: "AB12" and "ab12" name the same bytes and cause no new download.
    if (stored && isUsableFileHash(newHash) && newHash.compare(storedHash, Qt::CaseInsensitive) != 0) {
        OVLog::info(QStringLiteral("[DocSync] version %1 published again: hash %2 -> %3").arg(id, storedHash, newHash));
        // Puts the old hash back so that version and stored file keep matching. The new one waits
        // in m_republishedHashes, where expectedFileHash() finds it, until takeRepublishedHash()
        // moves it over.
        found->setFileHash(storedHash);
        QMutexLocker locker(&m_republishedMutex);
        m_republishedHashes.insert(id, newHash);
    }
    return found;
}

// Decides for each waiting hash whether it goes on waiting. The entry of a document's last version
// stays for the download; that of an older version is applied at once, and that of a version no
// longer there is just dropped.
void OVDocumentSynchronizer::settleRepublishedVersions()
{
    QHash<QString, QString> pending;
    {
        QMutexLocker locker(&m_republishedMutex);
        // Works on a copy so that the lock is free during the loop. The loop calls into the
        // context and locks the same mutex to remove entries, which would block forever if it were
        // still held.
        pending = m_republishedHashes;
    }
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        DocumentVersion *version = CoreDataHelper::versionByOVUIID(it.key(), childManagedObjectContext());
        Document *document = version && !version->isDeleted() ? version->document() : nullptr;
        if (document && document->lastVersion() == version)
            continue; // fetched in this run; its stored file serves until then
        // An older version is not fetched again: it takes its new hash and counts as missing.
        if (version && !version->isDeleted()) {
            version->setFileHash(it.value());
            version->setIsDownloaded(false);
        }
        QMutexLocker locker(&m_republishedMutex);
        m_republishedHashes.remove(it.key());
    }
}

// Gives the documents that need a download although their last version has not changed. A document
// with several waiting versions appears once, and ids without a version or document are passed
// over.
QList<Document *> OVDocumentSynchronizer::documentsWithRepublishedFiles()
{
    QStringList ids;
    {
        QMutexLocker locker(&m_republishedMutex);
        ids = m_republishedHashes.keys();
    }
    QList<Document *> result;
    for (const QString &id : ids) {
        DocumentVersion *version = CoreDataHelper::versionByOVUIID(id, childManagedObjectContext());
        if (version && version->document() && !result.contains(version->document()))
            result.append(version->document());
    }
    return result;
}

QString OVDocumentSynchronizer::expectedFileHash(const DocumentVersion *version) const
{
    if (!version)
        return {};
    QMutexLocker locker(&m_republishedMutex);
    // The waiting hash if there is one, otherwise the version's own. A downloaded file has to be
    // checked against this value, because fileHash() still describes the old bytes while new ones
    // are on their way.
    return m_republishedHashes.value(version->ovUIID(), version->fileHash());
}

QString OVDocumentSynchronizer::expectedFilePath(const DocumentVersion *version) const
{
    if (!version)
        return {};
    const QString hash = expectedFileHash(version);
    // Equal hashes mean that nothing is waiting, and the stored path is the right one. Otherwise
    // the new bytes get a name of their own next to the old file, for example "ab12.pdf" for hash
    // "ab12" and extension "pdf", or just "ab12" without an extension, so the old file stays
    // usable meanwhile.
    if (hash == version->fileHash())
        return version->filePath();
    const QString extension = version->document() ? version->document()->fileExtension() : QString();
    OVError error;
    return OVSafePath::childPath(OVPathUtilities::orvantaDocumentsFolderPath(),
                                 extension.isEmpty() ? hash : hash + QLatin1Char('.') + extension, &error);
}

// To be called once the new bytes are in place, as from then on fileHash() names them. Removing
// and reading the entry is one step under the lock, so two callers cannot both receive it; without
// an entry the version stays unchanged.
void OVDocumentSynchronizer::takeRepublishedHash(DocumentVersion *version)
{
    QString hash;
    {
        QMutexLocker locker(&m_republishedMutex);
        hash = m_republishedHashes.take(version->ovUIID());
    }
    if (!hash.isEmpty())
        version->setFileHash(hash);
}

bool OVDocumentSynchronizer::hasRepublishedVersions() const
{
    QMutexLocker locker(&m_republishedMutex);
    return !m_republishedHashes.isEmpty();
}

namespace {

// Every object of the entity in the context by its id (the first of each id, as a query by id
// would find it).
template<typename T, typename IdOf>
QHash<QString, T *> ovDocSyncObjectsByID(const QString &entity, OVManagedObjectContext *context, IdOf idOf)
{
    QHash<QString, T *> result;
    for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(entity, QString(), true, context)) {
        // The cast is unchecked, so the entity name passed in must be the one that belongs to T.
        T *item = static_cast<T *>(object);
        const QString id = idOf(item);
        if (!object->isDeleted() && !result.contains(id))
            result.insert(id, item);
    }
    return result;
}

} // namespace

Document *OVDocumentSynchronizer::findOrInsertDocument(const QJsonObject &dictionary)
{
    OVManagedObjectContext *context = childManagedObjectContext();
    // Built on the first record of a run with a single fetch, which replaces a query for every
    // document in the answer.
    if (!m_documentsByID)
        m_documentsByID = ovDocSyncObjectsByID<Document>(Document::entityName(), context, [](Document *d) { return d->fileID(); });
    const QString id = dictionary.value(QStringLiteral("id")).toString();
    Document *document = m_documentsByID->value(id);
    // An indexed document may have been deleted since, when parseFolders() removed it from a
    // folder that no longer lists it. If a later folder names the same id, a new object takes its
    // place in the index.
    if (!document || document->isDeleted()) {
        document = Document::insertNewObjectInContext(context);
        if (document)
            m_documentsByID->insert(id, document);
    }
    if (document)
        document->updateDocumentWithDictionary(dictionary);
    return document;
}

Folder *OVDocumentSynchronizer::findOrInsertFolder(const QJsonObject &dictionary)
{
    OVManagedObjectContext *context = childManagedObjectContext();
    if (!m_foldersByID)
        m_foldersByID = ovDocSyncObjectsByID<Folder>(Folder::entityName(), context, [](Folder *f) { return f->folderID(); });
    const QString id = dictionary.value(QStringLiteral("id")).toString();
    Folder *folder = m_foldersByID->value(id);
    if (!folder || folder->isDeleted()) {
        folder = Folder::insertNewObjectInContext(context);
        // Entering the new folder in the index makes a second record with the same id find this
        // object instead of creating a duplicate.
        if (folder)
            m_foldersByID->insert(id, folder);
    }
    if (folder)
        folder->updateFolderWithDictionary(dictionary);
    return folder;
}

// Deletes every stored version, document and folder that the parse did not enter in its arrays,
// from the innermost kind outwards. Objects the parse has already deleted, or that went along with
// another deletion, are skipped by the isDeleted() test.
void OVDocumentSynchronizer::removeObsoleteItems()
{
    OVManagedObjectContext *context = childManagedObjectContext();
    auto sweep = [context](const QString &entity, const QSet<OVManagedObject *> &keep) {
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(entity, QString(), true, context)) {
            if (!keep.contains(object) && !object->isDeleted())
                context->deleteObject(object);
        }
    };
    sweep(DocumentVersion::entityName(), QSet<OVManagedObject *>(m_versionArray.begin(), m_versionArray.end()));
    sweep(Document::entityName(), QSet<OVManagedObject *>(m_documentArray.begin(), m_documentArray.end()));
    sweep(Folder::entityName(), QSet<OVManagedObject *>(m_folderArray.begin(), m_folderArray.end()));
}

// Writes the mark on every folder, not just on those in the memo tree, so a folder moved out of
// the tree loses it. When the answer had no memo folder the tree is empty and all marks are
// cleared; with a null name they stay as they are.
void OVDocumentSynchronizer::updateMemos()
{
    const QString memoName = OVPreferences::sharedInstance()->memoFolderName();
    if (memoName.isNull())
        return;
    QSet<Folder *> tree;
    if (m_memoFolder) {
        tree.insert(m_memoFolder);
        for (Folder *sub : m_memoFolder->allSubfoldersRec())
            tree.insert(sub);
    }
    for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Folder::entityName(), QString(), true, childManagedObjectContext())) {
        Folder *folder = static_cast<Folder *>(object);
        folder->setMemoFolder(tree.contains(folder) ? memoName : QString());
    }
}

// Follows the same pattern as updateMemos() with a flag instead of a name: true for the notices
// folder and all below it, false for every other folder. Without a configured name nothing is
// touched.
void OVDocumentSynchronizer::updateNotices()
{
    const QString noticesName = OVPreferences::sharedInstance()->noticesFolderName();
    if (noticesName.isEmpty())
        return;
    QSet<Folder *> tree;
    if (m_noticesFolder) {
        m_noticesFolder->setIsNoticesSubfolder(true);
        tree.insert(m_noticesFolder);
        for (Folder *sub : m_noticesFolder->allSubfoldersRec())
            tree.insert(sub);
    }
    for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Folder::entityName(), QString(), true, childManagedObjectContext())) {
        Folder *folder = static_cast<Folder *>(object);
        folder->setIsNoticesSubfolder(tree.contains(folder));
    }
}

void OVDocumentSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, bool *newContentLibrary)
{
    const std::optional<bool> changed = moduleChangesAnswer(data);
    // An answer that yields no verdict leaves *newContentLibrary untouched, so the value the
    // caller put there before the call stands.
    if (newContentLibrary && changed)
        *newContentLibrary = *changed;
}

void OVDocumentSynchronizer::stop()
{
    OVSynchronizer::stop();
    cancelSynchronization();
}

void OVDocumentSynchronizer::cancelSynchronization()
{
    setReport(OVLocalizedString("module %1 was cancelled").arg(OVLocalizedString("OVSynchronizeDocumentation")));
    // This is what ends a running parse: its loops and steps test the state and parseMetadata()
    // then rolls back. It is set before the downloads are cancelled, so whatever reacts to that
    // already finds the run cancelled.
    setSyncState(OVSyncStateCancelled);
    setProgress(1.0);
    m_downloads->cancel();
    // The delegate hears of the end without an error, because a cancel is not a failure; the
    // report set above is what names it.
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, std::nullopt);
}

// ---- Downloads and download confirmations (OVDocumentDownloadsSync)

std::shared_ptr<OVDownloadManager> OVDocumentSynchronizer::downloadManager() const
{
    return m_downloads->downloadManager();
}

void OVDocumentSynchronizer::setDownloadManager(const std::shared_ptr<OVDownloadManager> &manager)
{
    m_downloads->setDownloadManager(manager);
}

QList<DocumentVersion *> OVDocumentSynchronizer::versionsToDownloadFromDocuments(const QList<Document *> &documents)
{
    return OVDocumentDownloadsSync::versionsToDownloadFromDocuments(documents);
}

std::optional<OVError> OVDocumentSynchronizer::confirmationError() const
{
    return m_downloads->confirmationError();
}

QString OVDocumentSynchronizer::temporaryFilePath(const DocumentVersion *version)
{
    // A null version passes an empty stored path on instead of being dereferenced here.
    return temporaryFilePath(version, version ? version->filePath() : QString());
}

// For a file whose target is not the version's current filePath(), as with republished bytes,
// whose path expectedFilePath() gives.
QString OVDocumentSynchronizer::temporaryFilePath(const DocumentVersion *version, const QString &storedPath)
{
    return OVDocumentDownloadsSync::temporaryFilePath(version, storedPath);
}

bool OVDocumentSynchronizer::isUsableFileHash(const QString &hash)
{
    return OVDocumentDownloadsSync::isUsableFileHash(hash);
}

void OVDocumentSynchronizer::download(const QList<DocumentVersion *> &versions)
{
    m_downloads->download(versions);
}

std::optional<OVURLRequest> OVDocumentSynchronizer::downloadRequest(DocumentVersion *version) const
{
    // Server address and access token are read from the preferences for each request, so a
    // download started after a change uses the new values.
    return OVDocumentDownloadsSync::downloadRequest(version, QUrl(OVPreferences::sharedInstance()->lastValidServerUrl()),
                                                    OVPreferences::sharedInstance()->accessToken());
}

void OVDocumentSynchronizer::finishDownload(const OVDownloadResult &downloadResult, DocumentVersion *version,
                                            ErrorCompletion completion)
{
    // The completion is moved along and not called here; when it is called is up to the downloads
    // part. The other operations that take a completion do the same.
    m_downloads->finishDownload(downloadResult, version, std::move(completion));
}

void OVDocumentSynchronizer::confirmDownloads(ErrorCompletion completion)
{
    m_downloads->confirmDownloads(std::move(completion));
}

void OVDocumentSynchronizer::logConfirmationError(Document *document)
{
    m_downloads->logConfirmationError(document);
}

std::optional<OVURLRequest> OVDocumentSynchronizer::downloadConfirmationRequest(Document *document) const
{
    return m_downloads->downloadConfirmationRequest(document);
}

// ---- Read confirmations (OVDocumentReadConfirmationsSync)

void OVDocumentSynchronizer::sendPendingReadConfirmations(ErrorCompletion completion)
{
    m_readConfirmations->sendPending(std::move(completion));
}

std::optional<QUrl> OVDocumentSynchronizer::readConfirmationsURL()
{
    return OVDocumentReadConfirmationsSync::confirmationsURL();
}

std::optional<OVURLRequest> OVDocumentSynchronizer::readConfirmationRequest(DocumentVersion *version, const std::optional<QUrl> &address)
{
    // Uses nothing of the synchronizer's own state. The address is passed in, so a caller with
    // many versions can look it up once with readConfirmationsURL() and use it for all.
    return OVDocumentReadConfirmationsSync::request(version, address);
}

void OVDocumentSynchronizer::updateDocumentConfirmations(ErrorCompletion completion)
{
    m_readConfirmations->update(std::move(completion));
}

std::optional<QList<QJsonObject>> OVDocumentSynchronizer::readConfirmations(const QByteArray &body, bool *notJSON)
{
    // The notJSON pointer is handed on as it is; it lets the caller tell a body that could not be
    // parsed from one that merely had no list, as both give no value.
    return m_readConfirmations->read(body, notJSON);
}

void OVDocumentSynchronizer::applyConfirmations(const QList<QJsonObject> &confirmations, ErrorCompletion completion)
{
    m_readConfirmations->apply(confirmations, std::move(completion));
}
