#pragma once

#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

struct zip;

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
        bool isStored = false;   // kept as it is, not deflated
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
    // fileMd5s: the raw MD5 of each file written, by its path relative to the destination, made
    // as it was written (a later entry of the same name replaces the earlier one's).
    static bool unzipFile(const QString &zipPath, const QString &destinationFolder, const Limits &limits,
                          OVError *error = nullptr, const ProgressHandler &progress = {},
                          QHash<QString, QByteArray> *fileMd5s = nullptr);

    // Packs the content of folder with paths relative to it (includeFolderName: below the
    // folder's own name instead). An existing archive at zipPath is replaced only on success.
    static bool zipFolder(const QString &folder, const QString &zipPath, bool includeFolderName = false,
                          OVError *error = nullptr);

    // Packs the files in list order, each under its bare file name.
    static bool zipFiles(const QStringList &paths, const QString &zipPath, OVError *error = nullptr);

    // A file for zipFilesInOnePass: its path, its name in the archive, when the caller has just
    // made it from the same bytes its CRC-32 (taken as given; made otherwise), and whether it is
    // deflated (a small file, up to 16 MiB, deflated in memory; any other is stored).
    struct OnePassFile
    {
        QString path;
        QString name;
        std::optional<quint32> crc32;
        bool deflate = false;
    };
    // Packs the files in list order, written in one pass: every byte of the archive goes through
    // written in order as it goes to disk, so a digest of the archive comes with it. The archive
    // appears at zipPath only once it is whole. Files of 4 GiB or more are refused (no 64-bit
    // records).
    static bool zipFilesInOnePass(const QList<OnePassFile> &files, const QString &zipPath,
                                  const std::function<void(QByteArrayView)> &written = {}, OVError *error = nullptr);
    // The CRC-32 of the bytes, continued from crc (0 for the start).
    static quint32 crc32(quint32 crc, QByteArrayView bytes);

    // Whether packing deflates the file: false for a known compressed format (zip, gzip, JPEG, PNG,
    // ...) and for data whose samples (start, middle, end) deflate by less than 2 %; such files
    // are stored. An unreadable file answers true and fails when it is packed.
    static bool isWorthDeflating(const QString &path);

    // The entries of an archive in stored order; nothing and an error when it cannot be read.
    static std::optional<QList<Entry>> entriesOfZipFile(const QString &zipPath, OVError *error = nullptr);
};

// Reads the files of an archive into memory one at a time, without unpacking it: for a reader
// that needs a few entries and no copy on disk. The archive is open while the reader lives.
//
// It accepts what unpacking accepts and refuses what unpacking refuses (too many entries, a
// declared size above the limit, an entry that would leave the destination), so a document reads
// the same either way. Names are the paths an unpacking would write ("/" separators, "./" left
// out); folders and links are not files here. A later entry of a name stands for it, as it would
// replace the earlier one on disk. One thread at a time.
class OVZipReader
{
public:
    explicit OVZipReader(const QString &zipPath, const OVZipArchive::Limits &limits = {}, OVError *error = nullptr);
    ~OVZipReader();
    OVZipReader(const OVZipReader &) = delete;
    OVZipReader &operator=(const OVZipReader &) = delete;

    bool isOpen() const { return m_archive != nullptr; }
    // The file names, in stored order.
    const QStringList &fileNames() const { return m_names; }
    bool contains(const QString &name) const { return m_entries.contains(name); }
    // The entry's bytes; nothing (and the error) when it is no file of the archive, is damaged,
    // or unpacks to more than maxSize or than it declares.
    std::optional<QByteArray> read(const QString &name, qint64 maxSize, OVError *error = nullptr) const;

private:
    struct Closer
    {
        void operator()(zip *archive) const;
    };
    std::unique_ptr<zip, Closer> m_archive;
    QStringList m_names;
    QHash<QString, quint64> m_entries;
};
