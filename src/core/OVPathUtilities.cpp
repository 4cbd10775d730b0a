/*
 * Builds the app's folder paths as text, creates the folders, marks some of them as excluded from
 * backup and keeps a copy of menu.xml. The paths form a chain: a getter asks its parent getter and
 * appends one component, up to the home folder, so an empty home runs through as an empty path.
 * Folder creation and attribute marking refuse an empty path, so without a home they do nothing.
 * Backing up and restoring menu.xml share one copy helper, used in opposite directions. State
 * between calls lives in the file system alone.
 */
#include "core/OVPathUtilities.h"

#include "core/OVBundle.h"
#include "core/OVDataExtensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDebug>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <sys/xattr.h>

namespace {

// An empty base stays empty instead of turning into "/component", which would point at the root of
// the file system.
QString join(const QString &base, const QString &component)
{
    if (base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + component;
}

// Applies the single-component form step by step, so an empty base stays empty however many
// components follow. The braces at the call sites select this overload: {"Private"} is a list of
// one.
QString join(const QString &base, std::initializer_list<const char *> components)
{
    QString path = base;
    for (const char *component : components)
        path = join(path, QString::fromLatin1(component));
    return path;
}

// Copies source over destination through a temporary file in the destination's folder, so that
// a failed copy leaves the old destination as it was.
bool replaceWithCopy(const QString &source, const QString &destination)
{
    // The destination's folder may not exist yet; mkpath also succeeds when it is already there.
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // Lying beside the destination, the temporary file is on the same file system, which the
    // rename below needs.
    const QString temporary = destination + QStringLiteral(".partial");
    // QFile::copy refuses an existing target, so a leftover of an interrupted run has to go first.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary)) {
        QFile::remove(temporary);
        return false;
    }
    // std::rename replaces an existing destination in one step on POSIX systems, where
    // QFile::rename would refuse it. Until this call succeeds the old destination is untouched.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

QString OVPathUtilities::applicationHomeFolderPath()
{
    // The generic location carries no application name, so the folder name is appended here and
    // does not depend on how the application object is named.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QString();
    return data + QStringLiteral("/orvanta");
}

QString OVPathUtilities::applicationDocumentsFolderPath() { return join(applicationHomeFolderPath(), {"Documents"}); }
QString OVPathUtilities::applicationLibraryFolderPath() { return join(applicationHomeFolderPath(), {"Library"}); }
QString OVPathUtilities::applicationCachesFolderPath() { return join(applicationLibraryFolderPath(), {"Caches"}); }
QString OVPathUtilities::applicationTemporaryFolderPath() { return join(applicationHomeFolderPath(), {"tmp"}); }
QString OVPathUtilities::applicationDocumentsInboxFolderPath() { return join(applicationDocumentsFolderPath(), {"Inbox"}); }

QString OVPathUtilities::orvantaPrivateFolderPath() { return join(applicationLibraryFolderPath(), {"Private"}); }
QString OVPathUtilities::orvantaBackupFolderPath() { return join(orvantaPrivateFolderPath(), {"Backup"}); }
QString OVPathUtilities::orvantaDatabaseFolderPath() { return join(orvantaPrivateFolderPath(), {"Database"}); }
// Backup repeats folder names used directly below Private (Database, Documents, Logs), so a file
// can keep its name in both places.
QString OVPathUtilities::orvantaBackupDatabaseFolderPath() { return join(orvantaBackupFolderPath(), {"Database"}); }
QString OVPathUtilities::orvantaDownloadFolderPath() { return join(orvantaPrivateFolderPath(), {"Download"}); }
QString OVPathUtilities::orvantaDocumentsFolderPath() { return join(orvantaPrivateFolderPath(), {"Documents"}); }
QString OVPathUtilities::orvantaBackupDocumentsFolderPath() { return join(orvantaBackupFolderPath(), {"Documents"}); }
// Lies in Library/Caches, unlike the "Extracted" folders of eReports and briefings, which sit
// below their own folders in Private.
QString OVPathUtilities::orvantaTmpDocumentsFolderPath() { return join(applicationCachesFolderPath(), {"Documents"}); }
QString OVPathUtilities::orvantaIndexFolderPath() { return join(orvantaPrivateFolderPath(), {"Index"}); }
QString OVPathUtilities::orvantaLogsFolderPath() { return join(orvantaPrivateFolderPath(), {"Logs"}); }
QString OVPathUtilities::orvantaEReportsFolderPath() { return join(orvantaPrivateFolderPath(), {"eReports"}); }
QString OVPathUtilities::orvantaTmpEReportsFolderPath() { return join(orvantaEReportsFolderPath(), {"Extracted"}); }
QString OVPathUtilities::orvantaBriefingsFolderPath() { return join(orvantaPrivateFolderPath(), {"Briefings"}); }
QString OVPathUtilities::orvantaTmpBriefingsFolderPath() { return join(orvantaBriefingsFolderPath(), {"Extracted"}); }
QString OVPathUtilities::orvantaTmpBriefingsTemporaryFolderPath() { return join(orvantaTmpBriefingsFolderPath(), {"Temporary"}); }
QString OVPathUtilities::orvantaNewstickerFolderPath() { return join(orvantaPrivateFolderPath(), {"Newsticker"}); }
QString OVPathUtilities::orvantaNewsFolderPath() { return join(orvantaPrivateFolderPath(), {"News"}); }
QString OVPathUtilities::orvantaEpubViewerFolderPath() { return join(orvantaPrivateFolderPath(), {"EpubViewer"}); }
QString OVPathUtilities::orvantaCertificatesFolderPath() { return join(orvantaPrivateFolderPath(), {"Certificates"}); }
QString OVPathUtilities::orvantaResourcesFolderPath() { return join(orvantaPrivateFolderPath(), {"Resources"}); }
QString OVPathUtilities::orvantaSystemFilesFolderPath() { return join(orvantaPrivateFolderPath(), {"SystemFiles"}); }
QString OVPathUtilities::orvantaWeatherTileSetFolderPath() { return join(orvantaSystemFilesFolderPath(), {"WeatherTileSet"}); }

QString OVPathUtilities::orvantaMenuXMLFilePath() { return join(orvantaPrivateFolderPath(), {"menu.xml"}); }
QString OVPathUtilities::orvantaMenuXMLBackupFilePath() { return join(orvantaBackupFolderPath(), {"menu.xml"}); }
QString OVPathUtilities::orvantaEnvironmentVarsJSONFilePath() { return join(orvantaPrivateFolderPath(), {"environmentVars.json"}); }
QString OVPathUtilities::orvantaEnvironmentVarsPlistFilePath() { return join(orvantaPrivateFolderPath(), {"environmentVars.plist"}); }
QString OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath() { return join(orvantaPrivateFolderPath(), {"environmentVarsTemp.plist"}); }
// Gives a full path, not a bare name: Index.sqlite lies in the Database folder, not in the Index
// folder.
QString OVPathUtilities::orvantaIndexFileName() { return join(orvantaDatabaseFolderPath(), {"Index.sqlite"}); }

QUrl OVPathUtilities::arincTopicsPlistURL()
{
    const QString path = OVBundle::pathForResource(QStringLiteral("ARINCTopics.plist"));
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

// The results are ignored because createFolderAtPath also gives false for a folder that is already
// there, the normal case from the second start on. Marking needs an existing item, so a folder's
// creation must stay ahead of its marking. Library has no line of its own; it comes into being as
// the parent of Caches.
void OVPathUtilities::createOrvantaFolders()
{
    // The container folders exist from installation on other platforms; here the app makes them.
    createFolderAtPath(applicationDocumentsFolderPath());
    createFolderAtPath(applicationCachesFolderPath());
    createFolderAtPath(applicationTemporaryFolderPath());

    createFolderAtPath(orvantaPrivateFolderPath());                  // 1
    createFolderAtPath(orvantaBackupFolderPath());                   // 2
    createFolderAtPath(orvantaDatabaseFolderPath());                 // 3
    createFolderAtPath(orvantaBackupDatabaseFolderPath());           // 4
    createFolderAtPath(orvantaDownloadFolderPath());                 // 5
    createFolderAtPath(orvantaDocumentsFolderPath());                // 6
    createFolderAtPath(orvantaBackupDocumentsFolderPath());          // 7
    createFolderAtPath(orvantaTmpDocumentsFolderPath());             // 8
    addSkipBackupAttributeToItemAtPath(orvantaDocumentsFolderPath()); // 9
    createFolderAtPath(orvantaIndexFolderPath());                    // 10
    createFolderAtPath(orvantaLogsFolderPath());                     // 11
    // This folder has no getter, so its path is put together here.
    createFolderAtPath(join(orvantaBackupFolderPath(), {"Logs"}));   // 12
    createFolderAtPath(orvantaEReportsFolderPath());                 // 13
    createFolderAtPath(orvantaTmpEReportsFolderPath());              // 14
    addSkipBackupAttributeToItemAtPath(orvantaEReportsFolderPath()); // 15
    createFolderAtPath(orvantaBriefingsFolderPath());                // 16
    createFolderAtPath(orvantaTmpBriefingsFolderPath());             // 17
    addSkipBackupAttributeToItemAtPath(orvantaBriefingsFolderPath()); // 18
    // The extracted briefings get a mark of their own, while for eReports only the parent folder
    // is marked.
    addSkipBackupAttributeToItemAtPath(orvantaTmpBriefingsFolderPath()); // 19
    createFolderAtPath(orvantaNewstickerFolderPath());               // 20
    createFolderAtPath(orvantaNewsFolderPath());                     // 21
    createFolderAtPath(orvantaEpubViewerFolderPath());               // 22
    createFolderAtPath(orvantaCertificatesFolderPath());             // 23
    createFolderAtPath(orvantaResourcesFolderPath());                // 24
    createFolderAtPath(orvantaSystemFilesFolderPath());              // 25
}

bool OVPathUtilities::createFolderAtPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    // exists() follows links and gives false when the target is missing; isSymLink() catches that
    // case, so a dangling link counts as taken. A plain file at the path gives false too.
    if (info.exists() || info.isSymLink())
        return false;
    return QDir().mkpath(path);
}

// Joins plainly and does not go through pathWithComponents: {"", "tmp"} means "/tmp" here but
// "tmp" there.
bool OVPathUtilities::createFolderAtPathWithComponents(const QStringList &components)
{
    return createFolderAtPath(components.join(QLatin1Char('/')));
}

QString OVPathUtilities::pathWithComponents(const QStringList &components)
{
    QStringList parts;
    bool absolute = false;
    for (const QString &component : components) {
        // The flag can be set only while no part has been collected: {"/", "data"} gives "/data",
        // as "/" alone adds no part, while {"a", "/b"} gives "a/b".
        if (parts.isEmpty() && component.startsWith(QLatin1Char('/')))
            absolute = true;
        // Skipping empty parts swallows leading, trailing and doubled slashes: "a//b/" adds "a"
        // and "b".
        for (const QString &part : component.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            parts.append(part);
    }
    const QString joined = parts.join(QLatin1Char('/'));
    // With no parts, a set flag gives the root "/", otherwise the result is empty.
    return absolute ? QLatin1Char('/') + joined : joined;
}

bool OVPathUtilities::addSkipBackupAttributeToItemAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    const QByteArray name = skipBackupAttributeName().toLatin1();
    // The value is the single byte "1", exactly what hasSkipBackupAttributeAtPath looks for. Flags
    // of 0 create the attribute or replace it, so marking again at the next start is no error.
    if (::setxattr(native.constData(), name.constData(), "1", 1, 0) == 0)
        return true;
    // errno is saved before a later call can change it.
    const int error = errno;
    // File systems without user attributes have nothing that a backup could read either.
    if (error == ENOTSUP)
        return true;
    const QString line = QStringLiteral("Error excluding %1 from backup %2")
                             .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(error)));
    qWarning().noquote() << line;
    return false;
}

// Where the file system keeps no such attributes this gives false, even though the marking
// returned true.
bool OVPathUtilities::hasSkipBackupAttributeAtPath(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray name = skipBackupAttributeName().toLatin1();
    // The buffer is larger than the expected byte so that other values show up: "10" gives size 2,
    // and more than eight bytes make getxattr return -1, as a missing file or attribute does.
    char value[8] = {};
    const ssize_t size = ::getxattr(native.constData(), name.constData(), value, sizeof value);
    return size == 1 && value[0] == '1';
}

bool OVPathUtilities::backupMenuXml()
{
    const QString menu = orvantaMenuXMLFilePath();
    // Having no home folder is a failure, whereas a missing menu.xml is a success with nothing to
    // keep; an older backup then stays as it is.
    if (menu.isEmpty())
        return false;
    if (!QFileInfo::exists(menu))
        return true;
    return replaceWithCopy(menu, orvantaMenuXMLBackupFilePath());
}

bool OVPathUtilities::restoreMenuXml()
{
    const QString backup = orvantaMenuXMLBackupFilePath();
    if (backup.isEmpty() || !QFileInfo::exists(backup))
        return false;
    // If this fails, the current menu.xml survives, since replaceWithCopy swaps the files only at
    // its last step.
    return replaceWithCopy(backup, orvantaMenuXMLFilePath());
}

QString OVPathUtilities::menuXmlHash()
{
    // Without a home folder the file name is empty and open fails, so that case also ends in the
    // empty text.
    QFile file(orvantaMenuXMLFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return OVDataExtensions::md5HexString(file.readAll());
}
