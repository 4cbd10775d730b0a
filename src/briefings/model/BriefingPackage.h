#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class ArincEFF;
class Briefing;

// The briefing package on disk: a zip holding one ".dat" (a zip of the flight folder: eff.xml and
// the documents) and one ".lst" (the MD5 hash list "hashfilelist"), the folders it is stored and
// expanded in, its expansion with verification, and the packing of an edited briefing into a new
// package. These are the package operations of the Briefing entity.
//
// Everything the package names (zip entries, hash-list hrefs, document file names) is confined to
// the briefing's folders. Expansion works in a hidden staging folder beside the working folder and
// swaps it into place in one rename only once the package was verified and its eff.xml was read,
// so a failure or a kill leaves the old expansion (or none) and the store as they were, never a
// mix. The unpacked size of each zip level is limited, and never exceeds the free space.
//
// Runs synchronously on the calling thread, which must be the thread of the briefing's context.
class BriefingPackage
{
public:
    // Domain and codes of expansion errors.
    static QString errorDomain() { return QStringLiteral("OrvantaBriefingUnpack"); }
    enum ErrorCode {
        ErrorHashVerificationFailed = 1, // "Hash verification failed"
        ErrorNotArincConform = 2,        // "Briefing package is not ARINC conform"
        ErrorCannotUnpack = 3,           // "Briefing package could not be unpacked" (zip refused, too large, disk)
    };

    // The most bytes each zip level of one package may unpack to.
    static qint64 maximumExpandedSize();
    static void setMaximumExpandedSize(qint64 bytes); // hosts and tests; <= 0 restores the default
    static constexpr qint64 defaultMaximumExpandedSize = qint64(512) * 1024 * 1024;

    // Folders (empty texts while the briefing has no usable package hash).
    static QString localPath(const Briefing *briefing);             // Briefings/{hash}.zip
    static QString workingFolderPath(const Briefing *briefing);     // Briefings/Extracted/{hash}
    static QString effWorkingFolderPath(const Briefing *briefing);  // .../{hash}/eff
    static QString temporaryFolderPath(const Briefing *briefing);   // Briefings/Extracted/Temporary/{hash}

    // Unpacks the stored package at localPath, verifies it, swaps the result into the working
    // folder and loads the flight folder into the briefing. False and the error otherwise.
    static bool expandArchiveWithError(Briefing *briefing, OVError *error);
    // The same for the file named by localURL_, without an error object.
    static bool expandArchive(Briefing *briefing);

    // Expands {packageFolder}/eff.dat into effFolder and verifies both against the hash list.
    // packageMd5s: digests of the package folder's files by path, as unpacking made them.
    static bool expandEffDatInFolder(Briefing *briefing, const QString &packageFolder, const QString &effFolder,
                                     OVError *error, const QHash<QString, QByteArray> &packageMd5s = {});
    // Gives the two package files their standard names (copies named eff.dat and eff.lst).
    static void normalizeExtractedEFFPackageAtPath(const QString &packageFolder);
    // Loads {effFolder}/eff.xml into the briefing's arincEFF.
    static bool readEFFDataAtPath(Briefing *briefing, const QString &effFolder);

    // Keeps a briefing's working folder to one thread while it is packed and its package read:
    // packing rewrites files of the folder (the state file, eff.xml, eff.dat, eff.lst), so two
    // packings of one folder at once would read each other's half-written files. The thread that
    // holds it may take it again; others wait.
    class WorkingFolderLock
    {
    public:
        explicit WorkingFolderLock(const Briefing *briefing);
        explicit WorkingFolderLock(const QString &workingFolder);
        ~WorkingFolderLock();
        WorkingFolderLock(const WorkingFolderLock &) = delete;
        WorkingFolderLock &operator=(const WorkingFolderLock &) = delete;

    private:
        QString m_path;
    };

    // Packs the briefing (state file, documents edited in the viewer, eff.xml) into a new package
    // file at targetPath, holding its working folder meanwhile. False when any step failed; a
    // failure leaves no file at targetPath. packageMd5: the raw MD5 of the package written.
    static bool compressWorkingFolderAtPath(Briefing *briefing, const QString &targetPath, OVError *error = nullptr,
                                            QByteArray *packageMd5 = nullptr);
    static bool packEFFBriefingToPath(Briefing *briefing, const QString &targetPath, OVError *error = nullptr,
                                      QByteArray *packageMd5 = nullptr);

    // The same in two steps, so that the heavy part leaves the thread of the briefing's context:
    // the first writes what the store holds into the working folder (on that thread) and names
    // the folders; the second packs them into the target (any thread: it touches no object of
    // the store). Each holds the working folder while it works.
    struct PackingJob
    {
        QString workingFolder;
        QString effFolder;
        QString targetPath;
        QString name; // for the log
    };
    static std::optional<PackingJob> prepareWorkingFolderForPacking(Briefing *briefing, const QString &targetPath,
                                                                    OVError *error = nullptr);
    // packageMd5: the raw MD5 of the package written, made as it was written. A folder whose
    // contents are those it held when it was last packed gets a second name of that package (its
    // small files compared by their bytes' digest, the others by file identity and change time).
    static bool packWorkingFolder(const PackingJob &job, OVError *error = nullptr, QByteArray *packageMd5 = nullptr);
    static bool persistEFFIntoWorkingFolder(Briefing *briefing, OVError *error = nullptr);
    static void copyArincFilesToWorkingFolder(Briefing *briefing);
    // Zips the temporary folder into Briefings/Extracted/Temporary/workingDir.zip; empty on failure.
    static QString compressWorkingFolderSimple(Briefing *briefing);

    // Removal of the stored package and the folders; each answers whether something was removed.
    static bool removeArchive(Briefing *briefing);
    static bool removeWorkingFolder(Briefing *briefing);
    static bool removeTemporaryFolder(Briefing *briefing);

    // File digests (also used by eReports and signing).
    static bool isARINCConformPackageContents(const QStringList &fileNames);
    static std::optional<QByteArray> md5BytesFromFileAtPath(const QString &path);
    static QString base64md5FromFileAtPath(const QString &path);
    static QString MD5HashFromFile(const QString &path);  // upper-case hex; empty when unreadable
    static QString hexStringFromData(const QByteArray &data);
    // A file that cannot be read never matches.
    static bool checkFileAtPath(const QString &path, const QString &md5HexString);
    // Strict Base64 (no white space, length a multiple of 4); undecodable text never matches.
    static bool checkFileAtPathWithBase64MD5(const QString &path, const QString &base64MD5);

    // The hash list text (declaration, line feed, root element) of an EFF folder's top-level
    // entries, with checkcode the digest of datFile; empty when a digest cannot be made.
    static QByteArray hashListForFolder(const QString &effFolder, const QString &datFile);
};
