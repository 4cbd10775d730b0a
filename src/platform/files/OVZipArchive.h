#pragma once

#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <QHash>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

    // What an unpack may write. Archives come from outside, so besides the fixed cap the bytes
    // written are held to a budget relative to the archive's own size (maxExpansionFactor times
    // it, never less than minimumRelativeBudget): deflate packs gigabytes of zeros into a few
    // megabytes, while real content (documents, pictures, pages) packs to a fraction of that
    // ratio. A factor of 0 leaves the fixed cap alone.
    struct Limits
    {
        qint64 maxEntries = 100000;
        qint64 maxTotalUncompressedSize = qint64(8) * 1024 * 1024 * 1024;
        qint64 maxExpansionFactor = 100;
        qint64 minimumRelativeBudget = qint64(64) * 1024 * 1024;

        // The unpacked size allowed for an archive of archiveSize bytes.
        qint64 budgetFor(qint64 archiveSize) const;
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

    // unzipFile for an archive that lies inside a file as the bytes [offset, offset + length) (the
    // whole file for a negative offset). Entries named in leftOut, exactly as stored, are not written.
    static bool unzipFileRange(const QString &path, qint64 offset, qint64 length, const QString &destinationFolder,
                               const Limits &limits, OVError *error = nullptr, const ProgressHandler &progress = {},
                               QHash<QString, QByteArray> *fileMd5s = nullptr, const QStringList &leftOut = {});
    // Where the bytes of a stored (not deflated, not encrypted) entry lie in the archive, as
    // offset and length; nothing for any other entry, a name held twice, or a 64-bit archive.
    static std::optional<std::pair<qint64, qint64>> storedEntryRange(const QString &zipPath, const QString &name);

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

// Writes the records of a zip archive in order through a sink, as they are to lie in the file:
// an entry's header, then its body from the caller, then the central directory. The length and
// CRC-32 of everything written are kept as it goes (a body's CRC-32 is given with its header, so
// that a writer without a sink can measure an archive whose bodies it never reads). Sizes and
// offsets below 4 GiB (no 64-bit records).
class OVZipRecordWriter
{
public:
    using Sink = std::function<bool(QByteArrayView)>;
    explicit OVZipRecordWriter(Sink sink = {});

    // An entry's header. A body of compressedSize bytes whose CRC-32 is bodyCrc32 must follow
    // through writeBody (compressedSize and bodyCrc32 equal size and crc32 when it is stored).
    // mode: the Unix type and permissions.
    bool beginEntry(const QString &name, quint32 crc32, qint64 size, qint64 compressedSize, quint32 bodyCrc32, bool deflated,
                    const QDateTime &modified, quint32 mode);
    bool writeBody(QByteArrayView bytes);
    // Counts a body as written without writing it (for measuring).
    void skipBody();
    // A whole entry from memory, deflated when that makes it smaller.
    bool addBytes(const QString &name, const QByteArray &plain, bool deflate, const QDateTime &modified, quint32 mode);
    // The central directory, its records in the order given as indexes of the entries (all of
    // them, each once; empty: the order they were written in).
    bool finish(const QList<qsizetype> &directoryOrder = {});

    qint64 size() const { return m_offset; }
    quint32 crc32() const { return m_crc; }
    bool tooLarge() const { return m_tooLarge; }

    // Deflates in memory at the usual level; nothing when it would not shrink the bytes.
    static std::optional<QByteArray> deflated(QByteArrayView plain);

private:
    struct Record
    {
        QByteArray name;
        quint32 crc = 0, size = 0, compressedSize = 0, time = 0, date = 0, mode = 0, offset = 0, bodyCrc = 0;
        bool deflated = false;
    };
    bool put(QByteArrayView bytes);
    Sink m_sink;
    QList<Record> m_records;
    qint64 m_offset = 0;
    qint64 m_bodyLeft = 0;
    quint32 m_crc = 0;
    bool m_tooLarge = false;
};

class QFile;
struct OVZipFolderSpill;

// A folder laid out as the archive zipFolder would make of it, before any of it is written: each
// file is read once (several at a time) for its CRC-32 and, when asked, its MD5, and files worth
// deflating are deflated as they are read, a piece at a time. The archive's length and CRC-32 are
// then known, so its bytes can go in one pass into another archive (or anywhere) as they are
// written. The deflated bytes are kept in memory up to a small budget for the whole folder and
// beyond it in a temporary file of the plan's, and each thread reads and deflates through about
// half a MiB of its own, so a folder of any size is laid out in the same few MiB. Folders with a
// link are not laid out (make answers nothing with *suitable false); the caller packs them with
// zipFolder.
class OVZipFolderPlan
{
public:
    // wantsMd5: the files (by path relative to the folder) whose MD5 the plan makes.
    static std::optional<OVZipFolderPlan> make(const QString &folder, const std::function<bool(const QString &relativePath)> &wantsMd5,
                                               bool *suitable, OVError *error = nullptr);
    qint64 size() const { return m_size; }
    quint32 crc32() const { return m_crc; }
    // The raw MD5 of each file asked for, by its relative path, of the bytes the archive holds.
    QHash<QString, QByteArray> md5s() const;
    // Writes the archive's bytes through the sink; fails when a file stored as it is is no longer
    // what was read. md5s: those of md5s(), as the files are written.
    bool write(const OVZipRecordWriter::Sink &sink, OVError *error = nullptr, QHash<QString, QByteArray> *md5s = nullptr) const;

private:
    struct File
    {
        QString path;
        QString name;
        bool isDirectory = false;
        bool wantsMd5 = false;
        qint64 size = 0;
        quint32 crc = 0;
        quint32 mode = 0;
        QDateTime modified;
        std::optional<QByteArray> deflated;
        // A deflated body kept in the spill file instead: its place there (offset -1: none).
        int spillIndex = -1;
        qint64 spillOffset = -1;
        qint64 spillSize = 0;
        quint32 deflatedCrc = 0;
        QByteArray md5; // made when it was read, when asked for
    };
    struct Scratch;
    // Deflated bytes held in memory for the whole folder, at most, and for one file; the rest go
    // to the spill file. They stay held while the archive is written, beside its readers' digest
    // queues, so the budget is a few small files' worth (eff.xml, the state file, notes): the
    // spill costs a write and a read of the page cache.
    static constexpr qint64 deflatedInMemoryBudget = 512 * 1024;
    static constexpr qsizetype heldPiece = 64 * 1024;
    // Deflates one file as it is read (its CRC-32 and, when asked, its MD5 on the way).
    static bool deflateFile(File &file, QFile &in, Scratch &scratch, OVZipFolderSpill &spill, int spillIndex,
                            std::atomic<qint64> &inMemory, QString *why);
    bool writeWith(OVZipRecordWriter &writer, bool measuring, OVError *error, QHash<QString, QByteArray> *md5s) const;
    QList<File> m_files;
    // The deflated bytes beyond the budget, each file's at its offset.
    std::shared_ptr<OVZipFolderSpill> m_spill;
    qint64 m_size = 0;
    quint32 m_crc = 0;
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
