#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// Class-level helpers every subsystem shares: the app's error values, file copy, move and
// removal with their overwrite and fallback rules, small text and data conversions and a few
// derived facts. Nothing is kept between calls.
class OVUtilities
{
public:
    // Errors of the app's domain; the title is what an alert shows as its title, the text what it
    // shows below.
    static OVError errorWithTitle(const QString &title, const QString &text, int code);
    static OVError errorWithTitle(const QString &title, const QString &text);
    // Titled with the localised "Error".
    static OVError errorWithText(const QString &text);
    // A failed page upload ("FileUploadError", code -2), titled with the localised "Error".
    static OVError fileUploadErrorWithText(const QString &text);
    // The text with each "%@" replaced by the next value; extra values are left out.
    static QString fillPlaceholders(QString text, const QStringList &values);
    // The parent's domain, code, title and text, with the underlying error attached.
    static OVError appendUnderlyingError(const OVError &underlyingError, const OVError &parentError);

    // Files. "Item" is a file or a folder with everything below it.
    static bool copyFile(const QString &source, const QString &destination, bool overwrite);
    // False when JSON text nests arrays and objects deeper than limit (strings skipped), so a
    // parser that recurses is never handed a document that would exhaust the stack.
    static bool jsonNestingWithin(const QByteArray &json, int limit);
    // Renames; where the file system refuses (another device), copies and removes the source.
    // Overwriting replaces an existing file by a file (a link by a link) in one step; an existing
    // folder, or an item of another kind than the source, is never replaced (false).
    static bool moveFile(const QString &source, const QString &destination, bool overwrite);
    // Copies every top-level entry; true only when every entry was copied.
    static bool copyAllFilesFromFolder(const QString &sourceFolder, const QString &destinationFolder, bool overwrite);
    // Moves the source tree into the destination tree, merging into folders that already exist.
    // True when everything moved; an entry whose destination is already taken stays in the source
    // and makes the result false.
    static bool migrateFromSourceFolder(const QString &sourceFolder, const QString &destinationFolder);
    // Download/fileName to Documents/documentName; false when the destination exists already.
    static bool moveFileFromDownloadDirectory(const QString &fileName, const QString &documentName);
    // Backup/Documents/fileName back to Documents/fileName when only the backup exists.
    static bool moveFileToDocumetDir(const QString &fileName);
    static bool removeDircetory(const QString &path);
    // Removes everything inside the folder and keeps the folder. False when the folder is
    // missing, cannot be listed, or an entry could not be removed.
    static bool removeDirectoryContent(const QString &path);
    // The name on disk of the first file below folder (any depth, hidden ones skipped) whose name
    // equals fileName ignoring case; an empty text when there is none.
    static QString findCaseInsensitiveFileForFile(const QString &fileName, const QString &folder);
    // Null when nothing exists there.
    static QDateTime fileCreationDate(const QString &path);
    static quint64 fileSizeAtPath(const QString &path);
    static std::optional<QByteArray> readDataAtFilePath(const QString &path);

    // Text and data.
    static std::optional<QString> readFileAsBase64AtPath(const QString &path);
    static QString base64FromString(const QString &text);
    // Nothing when the Base64 is malformed or its bytes are not UTF-8.
    static std::optional<QString> decodeBase64String(const QString &base64);
    // For text placed inside a JSON string literal in a page script: backslashes, quotes and
    // control characters are escaped; carriage returns are dropped.
    static QString escapeJsonString(const QString &text);
    // Decodes the entities the server writes, once ("&amp;lt;" stays "&lt;"), then turns a
    // URL-encoded "%3D&" into "=&".
    static QString unescapeXmlString(const QString &text);
    static QString md5FromData(const QByteArray &data);
    static int compareVersion(const QString &version, const QString &toVersion);
    // "1.5 MB": one fraction digit, rounded half up, in the current locale's number format.
    static QString humanReadableSize(qint64 byteCount);
    // True without a last date or when the last download lies interval minutes or more ago.
    static bool shouldDownloadMenuXMLForLastDownloadDate(const QDateTime &lastDownloadDate, qint64 syncTimeInterval);

    // The name other devices of the crew see: "<who> (<first 8 of the device id>)", where who is
    // the signed-in user, else the first-generation user, else the device's name.
    static QString generatedDeviceName(const QString &deviceName, const QString &deviceId,
                                       const QString &signedInUser, const QString &user);
    // (The same from the settings, and the readers of folders the settings choose, are
    // OVPreferencesUtilities: this class stands below the settings.)

    // The expiry date text of the shipped provisioning profile ("embedded.mobileprovision"), or
    // the empty text when there is none.
    static QString checkProfileExpirationDate();
    static QString profileExpirationDateFromData(const QByteArray &profile);

    // HTML-zip documents. The file map of an unpacked document: lower-cased file name to the name
    // on disk, for every file below the root (hidden files and folders whose name begins with
    // "_" left out), cached as the property list "htmlFileMap.txt" in the root. Nothing when the
    // folder holds no file.
    static std::optional<QVariantMap> fileMapForHTMLZip(const QString &rootDirectory);
    static bool isHTMLFileMapAvailable(const QString &rootDirectory);
    static bool writeFileMap(const QVariantMap &fileMap, const QString &rootDirectory);
    static std::optional<QVariantMap> readFileMapForHTMLRootDirectoryforHTMLRootDirectory(const QString &rootDirectory);
};
