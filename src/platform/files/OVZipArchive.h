#pragma once

#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Zip archives over libzip: unpack an archive into a folder, pack a folder or a list of files.
//
// Archives come from servers and peers, so every entry is confined to the destination: absolute
// names, ".." components (backslashes count as separators) and links that could lead out are
// refused, and nothing is ever written outside the destination. Unpacking goes to a hidden
// sibling folder first and reaches the destination only when every entry has been written, so a
// failure leaves the destination as it was. Entry count and unpacked size are limited, so an
// archive built to exhaust the disk fails cleanly.
class OVZipArchive
{
public:
    enum ErrorCode {
        ErrorCannotOpen = 1,     // missing, unreadable or not a zip archive
        ErrorCorruptEntry = 2,   // an entry cannot be read (damaged data, wrong checksum, encrypted)
        ErrorUnsafeEntry = 3,    // an entry would leave the destination
        ErrorTooManyEntries = 4,
        ErrorTooLarge = 5,       // declared or actual unpacked size above the limit
        ErrorCannotWrite = 6,    // a file or folder could not be created or written
        ErrorInvalidSource = 7,  // a folder or file to pack is missing or two files share a name
    };

    struct Limits
    {
        qint64 maxEntries = 100000;
        qint64 maxTotalUncompressedSize = qint64(8) * 1024 * 1024 * 1024;
    };

    struct Entry
    {
        QString name;            // as stored, with "/" separators; folders end with "/"
        qint64 size = 0;         // unpacked
        qint64 compressedSize = 0;
        QDateTime modified;
        bool isDirectory = false;
        bool isSymbolicLink = false;
    };

    // Called after each entry with the number of entries done and the number in the archive.
    using ProgressHandler = std::function<void(qint64 entriesDone, qint64 entryCount)>;

    // Unpacks every entry into destinationFolder (created with its parents when missing). Entries
    // already in the folder are replaced by those of the archive; other files stay.
    static bool unzipFile(const QString &zipPath, const QString &destinationFolder, OVError *error = nullptr,
                          const ProgressHandler &progress = {});
    static bool unzipFile(const QString &zipPath, const QString &destinationFolder, const Limits &limits,
                          OVError *error = nullptr, const ProgressHandler &progress = {});

    // Packs the content of folder with paths relative to it (includeFolderName: below the
    // folder's own name instead). An existing archive at zipPath is replaced only on success.
    static bool zipFolder(const QString &folder, const QString &zipPath, bool includeFolderName = false,
                          OVError *error = nullptr);

    // Packs the files in list order, each under its bare file name.
    static bool zipFiles(const QStringList &paths, const QString &zipPath, OVError *error = nullptr);

    // The entries of an archive in stored order; nothing and an error when it cannot be read.
    static std::optional<QList<Entry>> entriesOfZipFile(const QString &zipPath, OVError *error = nullptr);
};
