/*
 * Gathers helpers for error values, file work, text conversion, sizes and a few download
 * decisions. Copying and removing rest on two local functions that handle files, links and whole
 * folders. Moving tries a rename first, then a copy that is renamed into place, and removes the
 * source last. Migration walks two folder trees and hands what is missing at the destination to
 * the move without overwriting. Failures come back as false or as an empty optional, with a log
 * line in some cases. Results are not kept in memory, but the HTML file map is stored in its root
 * folder and read back by later calls.
 */
#include "core/OVUtilities.h"

#include "core/Base64.h"
#include "core/OVBundle.h"
#include "core/OVDataExtensions.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVVersionComparison.h"
#include "platform/files/OVPrivateFiles.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString lastErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Follows links, so a link whose target is missing counts as absent here, whereas itemKindAt
// reports it as a link.
bool itemExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Removes a file, a link or a folder with everything below it.
bool removeItem(const QString &path, QString *errorText = nullptr)
{
    const QFileInfo info(path);
    // The second test lets a dangling link through, so that it can be removed although exists()
    // gives false for it.
    if (!info.exists() && !info.isSymLink()) {
        if (errorText)
            *errorText = QStringLiteral("No such file or directory");
        return false;
    }
    bool removed = false;
    // A link to a folder is removed as a link. Treated as a folder, the content of its target
    // would be deleted.
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else
        removed = QFile::remove(path);
    if (!removed && errorText)
        *errorText = QStringLiteral("Could not remove %1").arg(path);
    return removed;
}

// Copies a file or a folder with all its contents to a destination that must not exist yet.
// A folder copy that fails half-way takes back what it made.
bool copyItem(const QString &source, const QString &destination, QString *errorText = nullptr)
{
    const QFileInfo info(source);
    // A dangling link at the destination also counts as taken, although exists() does not see it.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        if (errorText)
            *errorText = QStringLiteral("An item already exists at %1").arg(destination);
        return false;
    }
    // Links take this branch too. QFile::copy reads through them, so the result is a plain file
    // with the target's content.
    if (!info.isDir() || info.isSymLink()) {
        QFile file(source);
        // The copy takes the source's mode (a resource's 0644): the process's mask holds for it too.
        if (file.copy(destination)) {
            OVPrivateFiles::keepWithinCreationMask(destination);
            return true;
        }
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // mkdir makes one level only, so the destination's parent must exist already.
    if (!QDir().mkdir(destination)) {
        if (errorText)
            *errorText = QStringLiteral("Could not create %1").arg(destination);
        return false;
    }
    // Hidden brings in names that start with a dot, and System brings in dangling links and
    // special files; without them a copy would silently lack these entries.
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!copyItem(entry.filePath(), destination + QLatin1Char('/') + entry.fileName(), errorText)) {
            // Each level removes its own folder while false travels up, so the outermost
            // destination goes as well. errorText keeps the reason given by the entry that failed.
            QDir(destination).removeRecursively();
            return false;
        }
    }
    return true;
}

// Uses std::rename because it replaces an existing file in one step and never turns into a slow
// copy by itself. Across file systems it fails, and moveFile then chooses the fallback.
bool renameItem(const QString &source, const QString &destination, QString *errorText)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return true;
    if (errorText)
        *errorText = lastErrorText(errno);
    return false;
}

// Reading a folder's names needs the read right, and reaching its entries needs the execute right.
// entryInfoList gives an empty list for an unreadable folder, so without this check a failed
// listing would pass for an empty folder.
bool listableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

// Moves what is missing at the destination, merges folders present on both sides and keeps the
// source in case of a conflict. With "a.txt" and "sub/b.txt" in the source and "sub" already in
// the destination, "a.txt" moves directly and "b.txt" moves in the recursive call; the emptied
// source "sub" stays. A failed entry does not stop the others, it only makes the result false.
bool migrateTree(const QString &source, const QString &destination)
{
    bool result = true;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        const QFileInfo targetInfo(target);
        // Both tests are needed: a dangling link at the target is not reported by exists() but
        // still occupies the name.
        if (!targetInfo.exists() && !targetInfo.isSymLink()) {
            if (!OVUtilities::moveFile(entry.filePath(), target, false))
                result = false;
        } else if (entry.isDir() && !entry.isSymLink() && targetInfo.isDir() && !targetInfo.isSymLink()) {
            if (!migrateTree(entry.filePath(), target))
                result = false;
        } else {
            // Reached when the name is taken and the two sides are not both real folders, such as
            // a file on each side. Contents are not compared, so equal files are a conflict too.
            OVLog::error(QStringLiteral("[Migration] destination already taken, source kept. source=%1 destination=%2")
                             .arg(entry.filePath(), target));
            result = false;
        }
    }
    return result;
}

// The shortest decimal form of value rounded half up (away from zero) to one fraction digit, as
// a decimal formatter does: 0.05 gives 0.1 although its binary value lies just below.
double roundHalfUpToTenths(double value)
{
    const bool negative = value < 0;
    // The rounding works on the decimal digits, not on the binary value. For 1.25 the whole part
    // is "1" and the fraction "25": 10 + 2 tenths, plus one for the 5, makes 13 and so 1.3.
    const QString digits = QString::number(std::abs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    qint64 tenths = whole.toLongLong() * 10;
    if (!fraction.isEmpty())
        tenths += fraction.at(0).digitValue();
    // Only the second fraction digit decides, so 0.0499 stays 0.0 and is not rounded twice.
    // Counting in whole tenths makes the carry work by itself: 9.95 gives 99 + 1 = 100 tenths,
    // which is 10.0.
    if (fraction.size() > 1 && fraction.at(1).digitValue() >= 5)
        tenths += 1;
    const double rounded = double(tenths) / 10.0;
    return negative ? -rounded : rounded;
}

} // namespace

OVError OVUtilities::errorWithTitle(const QString &title, const QString &text, int code)
{
    return OVError(OVError::appDomain(), code, title, text);
}

OVError OVUtilities::errorWithTitle(const QString &title, const QString &text)
{
    return errorWithTitle(title, text, -1);
}

// A domain and code of its own set these errors apart from those of errorWithText, which use the
// app's domain and -1.
OVError OVUtilities::fileUploadErrorWithText(const QString &text)
{
    return OVError(QStringLiteral("FileUploadError"), -2, OVLocalizedString("Error"), text);
}

// Fills the "%@" marks from left to right, one for each value. Surplus values are ignored and
// surplus marks stay: "%@ of %@" with the single value "3" gives "3 of %@".
QString OVUtilities::fillPlaceholders(QString text, const QStringList &values)
{
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%@"));
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

OVError OVUtilities::errorWithText(const QString &text)
{
    return errorWithTitle(OVLocalizedString("Error"), text, -1);
}

OVError OVUtilities::appendUnderlyingError(const OVError &underlyingError, const OVError &parentError)
{
    OVError error = parentError;
    error.setUnderlyingError(underlyingError);
    return error;
}

namespace {

enum class OVUtilitiesItemKind { None, File, Folder, Link };

OVUtilitiesItemKind itemKindAt(const QString &path)
{
    const QFileInfo info(path);
    // Must come first, because exists() and isDir() follow links: a link to a folder would
    // otherwise count as a folder, and a dangling one as nothing.
    if (info.isSymLink())
        return OVUtilitiesItemKind::Link;
    if (!info.exists())
        return OVUtilitiesItemKind::None;
    return info.isDir() ? OVUtilitiesItemKind::Folder : OVUtilitiesItemKind::File;
}

// Overwriting replaces a file by a file (or a link by a link), never a folder and never an item
// of another kind: a received file named like a folder must not wipe that folder.
bool mayReplaceItem(const QString &source, const QString &destination, QString *reason)
{
    const OVUtilitiesItemKind existing = itemKindAt(destination);
    // A folder is refused even when the source is a folder too; merging folders is left to the
    // migration.
    if (existing == OVUtilitiesItemKind::Folder) {
        *reason = QStringLiteral("the destination is a folder");
        return false;
    }
    if (existing != itemKindAt(source)) {
        *reason = QStringLiteral("the destination is another kind of item");
        return false;
    }
    return true;
}

// A copy of source under a temporary name beside destination, renamed over it when complete,
// so a failed copy leaves the destination as it was.
bool copyItemInPlaceOf(const QString &source, const QString &destination, QString *errorText)
{
    const QFileInfo target(destination);
    // For "/d/a.pdf" and process 812 this is "/d/.a.pdf.incoming-812". The same folder keeps the
    // final rename within one file system, and the process number keeps two running processes
    // apart.
    const QString staging = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".incoming-") + QString::number(QCoreApplication::applicationPid());
    // copyItem refuses an existing destination, so a leftover under this name must go. Normally
    // there is none, hence the ignored result.
    removeItem(staging);
    if (!copyItem(source, staging, errorText))
        return false;
    // The destination changes only here; if the rename fails, just the staged copy is thrown away.
    if (!renameItem(staging, destination, errorText)) {
        removeItem(staging);
        return false;
    }
    return true;
}

} // namespace

bool OVUtilities::copyFile(const QString &source, const QString &destination, bool overwrite)
{
    if (!itemExists(source))
        return false;
    // Must come before the removal below, which would otherwise delete the source itself when
    // overwriting.
    if (source == destination)
        return true;
    // Unlike moveFile, overwriting here also replaces a folder, removing it with its content.
    // Without overwrite, an existing destination makes copyItem fail.
    if (overwrite && itemExists(destination) && !removeItem(destination))
        return false;
    return copyItem(source, destination);
}

// Equal paths count as done before the source is looked up, so that case gives true even when
// nothing exists there. The destination's folder is not created here and must exist.
bool OVUtilities::moveFile(const QString &source, const QString &destination, bool overwrite)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    if (source == destination)
        return true;
    if (!itemExists(source))
        return false;
    QString error;
    // itemKindAt also sees a dangling link, which the rename would otherwise replace without
    // asking.
    if (itemKindAt(destination) != OVUtilitiesItemKind::None) {
        if (!overwrite)
            return false;
        if (!mayReplaceItem(source, destination, &error)) {
            OVLog::error(QStringLiteral("[FileMove] Not overwritten: %1. source=%2 destination=%3").arg(error, source, destination));
            return false;
        }
    }
    // A rename replaces a file in one step; the old one stays until the new one is in place.
    if (renameItem(source, destination, &error))
        return true;
    OVLog::error(QStringLiteral("[FileMove] Direct move failed. source=%1 destination=%2 error=%3. Trying copy "
                                "fallback.")
                     .arg(source, destination, error));
    // A rename cannot cross file systems. This copy is built beside the destination, so its last
    // step is again a rename within one file system.
    if (!copyItemInPlaceOf(source, destination, &error)) {
        OVLog::error(QStringLiteral("[FileMove] Copy fallback failed. source=%1 destination=%2 error=%3").arg(source, destination, error));
        return false;
    }
    // False here does not mean that nothing happened: the destination is already complete and the
    // source is still there, at least in part.
    if (!removeItem(source, &error)) {
        OVLog::error(QStringLiteral("[FileMove] Copy fallback succeeded but removing source failed. source=%1 "
                                    "destination=%2 error=%3")
                         .arg(source, destination, error));
        return false;
    }
    return true;
}

// Copies the entries of the source folder, not the folder itself. The destination is made first,
// so it can exist afterwards even when the source cannot be listed. One failed entry does not stop
// the rest.
bool OVUtilities::copyAllFilesFromFolder(const QString &sourceFolder, const QString &destinationFolder, bool overwrite)
{
    if (!itemExists(destinationFolder) && !QDir().mkpath(destinationFolder))
        return false;
    if (!listableFolder(sourceFolder))
        return false;
    bool result = true;
    const QFileInfoList entries =
        QDir(sourceFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString target = destinationFolder + QLatin1Char('/') + entry.fileName();
        // With overwrite, a folder of the same name is replaced whole and not merged. Without it,
        // copyItem refuses the taken name and the overall result becomes false.
        if (overwrite && itemExists(target) && !removeItem(target)) {
            result = false;
            continue;
        }
        QString error;
        if (!copyItem(entry.filePath(), target, &error)) {
            qWarning().noquote() << QStringLiteral("Fehler beim Kopieren %1: %2").arg(entry.filePath(), error);
            result = false;
        }
    }
    return result;
}

bool OVUtilities::migrateFromSourceFolder(const QString &sourceFolder, const QString &destinationFolder)
{
    if (!QFileInfo(sourceFolder).isDir())
        return true; // nothing to migrate
    // An unreadable source is a failure, unlike a missing one, so that its content is not taken
    // for migrated.
    if (!listableFolder(sourceFolder))
        return false;
    if (!QFileInfo(destinationFolder).isDir() && !QDir().mkpath(destinationFolder))
        return false;
    return migrateTree(sourceFolder, destinationFolder);
}

bool OVUtilities::moveFileFromDownloadDirectory(const QString &fileName, const QString &documentName)
{
    const QString destination = OVPathUtilities::orvantaDocumentsFolderPath() + QLatin1Char('/') + documentName;
    // An existing document is kept and only noted as information, yet the result is false: the
    // caller cannot tell this from a failed move.
    if (itemExists(destination)) {
        OVLog::info(QStringLiteral("[DocSync] legacy moveFromDownload skipped, destination already exists path=%1")
                        .arg(destination));
        return false;
    }
    const QString source = OVPathUtilities::orvantaDownloadFolderPath() + QLatin1Char('/') + fileName;
    if (!moveFile(source, destination, false)) {
        // moveFile gives no reason, so it is worked out afterwards by checking whether the source
        // exists.
        const QString reason = itemExists(source) ? QStringLiteral("move refused") : QStringLiteral("no such file");
        OVLog::error(QStringLiteral("[DocSync] legacy moveFromDownload failed source=%1 destination=%2 error=%3")
                         .arg(source, destination, reason));
        return false;
    }
    return true;
}

// Brings a document back from the backup folder under the same name. It never overwrites: a
// document already in place gives false, as does a missing backup.
bool OVUtilities::moveFileToDocumetDir(const QString &fileName)
{
    const QString destination = OVPathUtilities::orvantaDocumentsFolderPath() + QLatin1Char('/') + fileName;
    const QString source = OVPathUtilities::orvantaBackupDocumentsFolderPath() + QLatin1Char('/') + fileName;
    if (itemExists(destination) || !itemExists(source))
        return false;
    return moveFile(source, destination, false);
}

// Works for a single file or link as well, since removeItem decides by the kind of item.
bool OVUtilities::removeDircetory(const QString &path)
{
    return !path.isEmpty() && removeItem(path);
}

// The folder itself stays. Links inside it are removed without touching their targets, and a
// failed entry does not stop the others.
bool OVUtilities::removeDirectoryContent(const QString &path)
{
    if (!itemExists(path))
        return false;
    if (!listableFolder(path))
        return false;
    bool result = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!removeItem(entry.filePath()))
            result = false;
    }
    return result;
}

// Searches subfolders too and gives the name as stored, without its folder: "MAP.PDF" can find
// "map.pdf" some levels down. With several matches the first one met wins, and the iterator
// promises no order. Hidden files are not considered.
QString OVUtilities::findCaseInsensitiveFileForFile(const QString &fileName, const QString &folder)
{
    if (fileName.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            continue;
        if (info.fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return info.fileName();
    }
    return QString();
}

QDateTime OVUtilities::fileCreationDate(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QDateTime();
    QDateTime date = info.birthTime();
    // Some file systems keep no birth time; the last change is the best answer they have.
    if (!date.isValid())
        date = info.lastModified();
    // Only the time zone of the value changes; it is still the same moment.
    return date.toUTC();
}

quint64 OVUtilities::fileSizeAtPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return 0;
    // The lower bound keeps a negative size from turning into a huge unsigned number. A missing
    // file and an empty one both give 0.
    return quint64(std::max<qint64>(0, info.size()));
}

std::optional<QByteArray> OVUtilities::readDataAtFilePath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, not an empty optional, so callers can tell it from a
    // file that cannot be opened.
    return file.readAll();
}

std::optional<QString> OVUtilities::readFileAsBase64AtPath(const QString &path)
{
    const std::optional<QByteArray> data = readDataAtFilePath(path);
    if (!data)
        return std::nullopt;
    return Base64::encode(*data);
}

QString OVUtilities::base64FromString(const QString &text)
{
    return Base64::encode(text.toUtf8());
}

// Fails in two ways with the same empty optional: the text does not decode as Base64, or the
// decoded bytes are not valid UTF-8.
std::optional<QString> OVUtilities::decodeBase64String(const QString &base64)
{
    const std::optional<QByteArray> data = Base64::decode(base64);
    if (!data)
        return std::nullopt;
    // Stateless treats the bytes as complete, so a multi-byte character cut off at the end counts
    // as an error instead of being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Escapes the content only; the caller adds the surrounding quotes.
QString OVUtilities::escapeJsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        // Carriage returns are dropped, so a line end of carriage return and line feed comes out
        // as a single \n.
        case '\r': break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case 0x2028:
        case 0x2029:
            // Valid in JSON but line ends to a page script.
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString OVUtilities::unescapeXmlString(const QString &text)
{
    static const std::pair<QLatin1String, QLatin1String> entities[] = {
        {QLatin1String("&amp;"), QLatin1String("&")},   {QLatin1String("&quot;"), QLatin1String("\"")},
        {QLatin1String("&#x27;"), QLatin1String("'")},  {QLatin1String("&#39;"), QLatin1String("'")},
        {QLatin1String("&#x92;"), QLatin1String("'")},  {QLatin1String("&#x96;"), QLatin1String("-")},
        {QLatin1String("&gt;"), QLatin1String(">")},    {QLatin1String("&lt;"), QLatin1String("<")},
    };
    // A single pass from left to right, in which replaced text is not looked at again: "&amp;lt;"
    // gives "&lt;" and not "<". Replacing one entity after another over the whole text would
    // unescape it twice.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto &[entity, value] : entities) {
                if (QStringView(text).mid(i).startsWith(entity)) {
                    out += value;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An "&" that starts none of the listed entities is copied like any other character. The
        // comparison is case-sensitive, so "&AMP;" stays.
        if (!replaced)
            out += text.at(i++);
    }
    // Has to follow the entity pass, which produces the "&" it looks for: "a%3D&amp;b" first
    // becomes "a%3D&b" and then "a=&b".
    out.replace(QLatin1String("%3D&"), QLatin1String("=&"));
    return out;
}

QString OVUtilities::md5FromData(const QByteArray &data)
{
    return OVDataExtensions::md5HexString(data);
}

int OVUtilities::compareVersion(const QString &version, const QString &toVersion)
{
    return OVVersionComparison::compareVersion(version, toVersion);
}

QString OVUtilities::humanReadableSize(qint64 byteCount)
{
    static const char *const units[] = {"Byte", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double value = double(byteCount);
    int unit = 0;
    // The limit of 8 is the last index of the unit table. The absolute value lets negative counts
    // scale as well; 1536 is divided once and gives 1.5 with "KB".
    while (std::abs(value) >= 1024.0 && unit < 8) {
        value /= 1024.0;
        ++unit;
    }
    // One fraction digit is shown even for plain bytes, so 512 gives "512.0 Byte" in an English
    // locale; the decimal sign follows the user's locale.
    const QString number = QLocale().toString(roundHalfUpToTenths(value), 'f', 1);
    return QStringLiteral("%1 %2").arg(number, QLatin1String(units[unit]));
}

bool OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(const QDateTime &lastDownloadDate, qint64 syncTimeInterval)
{
    if (!lastDownloadDate.isValid())
        return true;
    // The interval is in minutes. With 30, a download exactly 30 minutes ago is already due, while
    // one 29 minutes ago is not.
    return lastDownloadDate <= OVClock::now().addSecs(-syncTimeInterval * 60);
}

// The signed-in user comes before the other user, and the device name is used only when both are
// empty. With user "ops" and device id "1234abcd-77" the result is "ops (1234abcd)".
QString OVUtilities::generatedDeviceName(const QString &deviceName, const QString &deviceId,
                                         const QString &signedInUser, const QString &user)
{
    const QString shortId = deviceId.left(8);
    QString who = deviceName;
    if (!signedInUser.isEmpty())
        who = signedInUser;
    else if (!user.isEmpty())
        who = user;
    // Both values go into one arg call, so a "%2" inside the name is not taken for the second
    // mark.
    return QStringLiteral("%1 (%2)").arg(who, shortId);
}

QString OVUtilities::checkProfileExpirationDate()
{
    const QString path = OVBundle::pathForResource(QStringLiteral("embedded.mobileprovision"));
    if (path.isEmpty())
        return QString(QLatin1String(""));
    const std::optional<QByteArray> data = readDataAtFilePath(path);
    if (!data)
        return QString(QLatin1String(""));
    return profileExpirationDateFromData(*data);
}

QString OVUtilities::profileExpirationDateFromData(const QByteArray &profile)
{
    // The profile is a signed container around an XML property list; read one byte per character
    // so that the signature's binary bytes cannot break the scan.
    const QString text = QString::fromLatin1(profile);
    // Splitting at white space makes the key and its date separate pieces, which the scan relies
    // on: the key must fill a piece exactly.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList pieces = text.split(whiteSpace, Qt::SkipEmptyParts);
    bool keySeen = false;
    for (const QString &piece : pieces) {
        // Dates ahead of the key belong to other entries and are passed over; the first date piece
        // after it is the answer.
        if (!keySeen) {
            keySeen = piece == QLatin1String("<key>ExpirationDate</key>");
            continue;
        }
        if (piece.contains(QLatin1String("<date>"))) {
            QString date = piece;
            date.remove(QLatin1String("<date>"));
            date.remove(QLatin1String("</date>"));
            return date;
        }
    }
    return QString(QLatin1String(""));
}

namespace {

// Despite the ending, writeFileMap stores an XML property list under this name.
const char *const kHTMLFileMapName = "htmlFileMap.txt";

// Adds every file below the folder; folders named "_..." are skipped with their content. False
// at the first folder that cannot be listed.
bool collectHTMLFiles(const QString &folder, QVariantMap &map)
{
    QDir dir(folder);
    if (!dir.exists()) {
        qWarning().noquote() << QStringLiteral("[Error] folder cannot be listed (%1)").arg(folder);
        return false;
    }
    // Sorting by name makes the order of insertion, and so the outcome for equal names,
    // repeatable.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // Linked folders are skipped because a link to a parent folder would make the
            // recursion endless.
            if (entry.fileName().startsWith(QLatin1Char('_')) || entry.isSymLink())
                continue;
            if (!collectHTMLFiles(entry.filePath(), map))
                return false;
        } else {
            // The lower-case name leads to the stored spelling: "index.html" finds "Index.HTML".
            // Folders are not part of the key, so among files whose names differ only in case, or
            // not at all, the last one met wins.
            map.insert(entry.fileName().toLower(), entry.fileName());
        }
    }
    return true;
}

}

std::optional<QVariantMap> OVUtilities::fileMapForHTMLZip(const QString &rootDirectory)
{
    // A stored map is used without looking at the folder, so files added later do not appear while
    // it exists. If it cannot be read, the result is empty and no new scan is made.
    if (isHTMLFileMapAvailable(rootDirectory))
        return readFileMapForHTMLRootDirectoryforHTMLRootDirectory(rootDirectory);
    QVariantMap map;
    collectHTMLFiles(rootDirectory, map);
    if (map.isEmpty())
        return std::nullopt;
    // Written after the scan, so the map does not list itself. A failed write does no harm to this
    // result; the next call simply scans again.
    writeFileMap(map, rootDirectory);
    return map;
}

bool OVUtilities::isHTMLFileMapAvailable(const QString &rootDirectory)
{
    return QFileInfo::exists(QDir(rootDirectory).filePath(QString::fromLatin1(kHTMLFileMapName)));
}

bool OVUtilities::writeFileMap(const QVariantMap &fileMap, const QString &rootDirectory)
{
    return OVPropertyList::writeFile(fileMap, QDir(rootDirectory).filePath(QString::fromLatin1(kHTMLFileMapName)),
                                     OVPropertyList::Format::XML);
}

std::optional<QVariantMap> OVUtilities::readFileMapForHTMLRootDirectoryforHTMLRootDirectory(const QString &rootDirectory)
{
    const std::optional<QVariant> value =
        OVPropertyList::readFile(QDir(rootDirectory).filePath(QString::fromLatin1(kHTMLFileMapName)));
    // A property list can also hold an array or a single value at its top, which is no file map.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

// Tracks depth in one pass over the bytes, without recursion or a parser. "[[1]]" reaches depth 2,
// so it passes a limit of 2 and fails a limit of 1 at the second bracket. UTF-8 needs no decoding,
// as the bytes of multi-byte characters never equal the ASCII signs tested here.
bool OVUtilities::jsonNestingWithin(const QByteArray &json, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // True speaks for the depth alone; whether the text is valid JSON is not checked.
    return true;
}
