#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The app's folder layout and fixed file paths, all under the app home
// (<generic data location>/orvanta, which follows XDG_DATA_HOME). Nothing is cached: every call
// builds its path anew, so a changed home (tests) is seen at once. An empty text means the
// platform gave no standard folder; every path built on it is empty as well.
class OVPathUtilities
{
public:
    // Base folders of the app home.
    static QString applicationHomeFolderPath();
    static QString applicationDocumentsFolderPath();
    static QString applicationLibraryFolderPath();
    static QString applicationCachesFolderPath();
    static QString applicationTemporaryFolderPath();
    static QString applicationDocumentsInboxFolderPath();

    // The app's own tree below Library/Private.
    static QString orvantaPrivateFolderPath();
    static QString orvantaBackupFolderPath();
    static QString orvantaDatabaseFolderPath();
    static QString orvantaBackupDatabaseFolderPath();
    static QString orvantaDownloadFolderPath();
    static QString orvantaDocumentsFolderPath();
    static QString orvantaBackupDocumentsFolderPath();
    static QString orvantaTmpDocumentsFolderPath();
    static QString orvantaIndexFolderPath();
    static QString orvantaLogsFolderPath();
    static QString orvantaEReportsFolderPath();
    static QString orvantaTmpEReportsFolderPath();
    static QString orvantaBriefingsFolderPath();
    static QString orvantaTmpBriefingsFolderPath();
    static QString orvantaTmpBriefingsTemporaryFolderPath();
    static QString orvantaNewstickerFolderPath();
    static QString orvantaNewsFolderPath();
    static QString orvantaEpubViewerFolderPath();
    static QString orvantaCertificatesFolderPath();
    static QString orvantaResourcesFolderPath();
    static QString orvantaSystemFilesFolderPath();
    static QString orvantaWeatherTileSetFolderPath();

    // Fixed files.
    static QString orvantaMenuXMLFilePath();
    static QString orvantaMenuXMLBackupFilePath();
    static QString orvantaEnvironmentVarsJSONFilePath();
    static QString orvantaEnvironmentVarsPlistFilePath();
    static QString orvantaTempEnvironmentVarsPlistFilePath();
    static QString orvantaIndexFileName();
    // The shipped ARINC 633 topics table; an empty URL when the resource is missing.
    static QUrl arincTopicsPlistURL();

    // Creates the whole tree (existing folders and their files are kept) and marks the document,
    // eReport and briefing folders as excluded from backup. Called at every start.
    static void createOrvantaFolders();
    // True only when a folder was created now (with any missing parents).
    static bool createFolderAtPath(const QString &path);
    static bool createFolderAtPathWithComponents(const QStringList &components);
    // Joins path components as paths join: one "/" between them, however many the components
    // carry at their ends; empty components are skipped and a trailing "/" goes ("Manuals/" and
    // "Guide.pdf" give "Manuals/Guide.pdf"). A leading "/" of the first component stays.
    static QString pathWithComponents(const QStringList &components);
    // Marks the item as not to be backed up (the extended attribute "user.orvanta.skip-backup");
    // true where the file system keeps no such attributes. False when nothing exists there.
    static bool addSkipBackupAttributeToItemAtPath(const QString &path);
    static bool hasSkipBackupAttributeAtPath(const QString &path);
    static QString skipBackupAttributeName() { return QStringLiteral("user.orvanta.skip-backup"); }

    // Keeps a copy of menu.xml in Backup before it is replaced; true when there is no menu.xml.
    static bool backupMenuXml();
    // Puts the backup in place of menu.xml; the backup stays. False without a backup.
    static bool restoreMenuXml();
    // MD5 of menu.xml in lower-case hexadecimal, or an empty text when it cannot be read.
    static QString menuXmlHash();
};
