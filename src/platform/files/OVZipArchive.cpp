/*
 * Reads and writes zip archives, through libzip for unpacking and general packing and through a
 * record writer of its own for archives written in one forward pass. Unpacking checks names, link
 * targets and sizes, writes into a staging folder beside the destination and then renames the
 * result into place. The record writer takes sizes and CRC-32s up front; OVZipFolderPlan uses this
 * to run one layout twice, first to measure the archive and later to send its bytes. Handles and
 * temporaries belong to objects that release them, which lets functions return early at a failure.
 */
#include "platform/files/OVZipArchive.h"
#include "platform/crypto/OVCrypto.h"

#include "platform/files/OVPrivateFiles.h"
#include "platform/foundation/OVFaultSwitch.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

OVError zipError(int code, const QString &title, const QString &text)
{
    return OVError(OVError::appDomain(), code, title, text);
}

// Fixes the title for unpacking and reading, as packError does for writing, so callers give only
// the code and the detail.
OVError unzipError(int code, const QString &text)
{
    return zipError(code, QStringLiteral("Could not unzip the archive"), text);
}

OVError packError(int code, const QString &text)
{
    return zipError(code, QStringLiteral("Could not create the archive"), text);
}

// Discards instead of closing: zip_close would write pending changes, while a handle dropped at a
// failure must leave the archive on disk as it was. closeArchive takes the pointer out once
// zip_close has freed it.
struct ZipCloser
{
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const
    {
        if (file)
            zip_fclose(file);
    }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString libzipMessage(zip_t *archive)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

// Gives an empty handle and fills error when the archive cannot be opened. ZIP_CHECKCONS makes
// libzip compare the directory with the local headers at opening, so an inconsistent archive fails
// here instead of halfway through unpacking.
ZipHandle openForReading(const QString &zipPath, OVError *error)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        // zip_open reports a bare number; its message has to come through a zip_error_t, which is
        // set up for this and released again.
        zip_error_t zerr;
        zip_error_init_with_code(&zerr, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        OVError::fail(error, unzipError(OVZipArchive::ErrorCannotOpen,
                                        QStringLiteral("\"%1\" is not a readable zip archive: %2")
                                            .arg(QFileInfo(zipPath).fileName(), reason)));
    }
    return ZipHandle(archive);
}

// An archive that lies inside another file as the bytes [offset, offset + length).
ZipHandle openRangeForReading(const QString &path, qint64 offset, qint64 length, OVError *error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *source = zip_source_file_create(QFile::encodeName(path).constData(), zip_uint64_t(offset), zip_int64_t(length), &zerr);
    // An offset of 100 and a length of 50 cover the bytes 100 to 149. Once opened, the archive
    // owns the source and frees it with itself; after a failure the source is still the caller's,
    // hence the free in the error branch.
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        OVError::fail(error, unzipError(OVZipArchive::ErrorCannotOpen,
                                        QStringLiteral("\"%1\" holds no readable zip archive at %2: %3")
                                            .arg(QFileInfo(path).fileName())
                                            .arg(offset)
                                            .arg(QString::fromUtf8(zip_error_strerror(&zerr)))));
    }
    zip_error_fini(&zerr);
    return ZipHandle(archive);
}

// The flags do not exclude each other: a link entry whose name ends in "/" has both isDirectory
// and isSymbolicLink set, so code that wants a real folder has to test both.
struct EntryKind
{
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isExecutable = false;
};

EntryKind kindOfEntry(zip_t *archive, zip_uint64_t index, const QString &name)
{
    EntryKind kind;
    kind.isDirectory = name.endsWith(QLatin1Char('/'));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the upper 16 bits: 0x81ED0000 gives 0x81ED, octal 100755, a
        // regular file with execute bits. Attributes from other systems do not follow this layout
        // and are left alone.
        const mode_t mode = attributes >> 16;
        if (S_ISLNK(mode))
            kind.isSymbolicLink = true;
        else if (S_ISDIR(mode))
            kind.isDirectory = true;
        kind.isExecutable = (mode & 0111) != 0;
    }
    return kind;
}

// The entry name as a relative path with "/" separators, or nothing when it is absolute or
// climbs out. Backslashes are separators here: archives made on other systems use them, and
// treating them so is what keeps "..\\x" from slipping through.
std::optional<QString> relativeEntryPath(const QString &rawName)
{
    QString name = rawName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    // A letter and a colon at the start are a drive prefix on Windows, so "C:x" is refused
    // although it would be a legal file name here.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return std::nullopt;
    // Empty and "." parts are dropped, so "a/./b//c" becomes "a/b/c" and "./" becomes an empty
    // path, which callers judge by the entry's kind. A ".." is refused wherever it stands, also in
    // "a/../b".
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

// A link may only point down: relative, and without ".." anywhere. Then no chain of links
// inside the destination can resolve to a place above it, whatever order entries come in.
bool isContainedLinkTarget(const QByteArray &target)
{
    // A null byte would cut the target short when it is passed to symlink() as a C string, so the
    // link made would not be the one checked. A backslash is refused because entry names treat it
    // as a separator.
    if (target.isEmpty() || target.startsWith('/') || target.contains('\\') || target.contains('\0'))
        return false;
    for (const QByteArray &part : target.split('/')) {
        if (part == "..")
            return false;
    }
    return true;
}

// With a process mask of 077 a folder or program gets 0700 instead of 0755 and a plain file 0600
// instead of 0644. The bits replace whatever the path had before.
bool setPlainPermissions(const QString &path, bool directory, bool executable)
{
    // Only the usual bits: an archive never makes a set-user-id or world-writable file, nor one
    // that others may read where the process's mask keeps them out.
    const mode_t mode = OVPrivateFiles::withinCreationMask((directory || executable) ? 0755 : 0644);
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removePath(const QString &path)
{
    // isDir() follows links, so the link test comes first: a link to a folder is removed as a
    // link, and the folder it points to stays.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

// Moves the unpacked tree into an existing destination: folders are merged, everything else
// replaces what stands under the same name. Links in the destination are never entered.
bool mergeTree(const QString &source, const QString &destination, OVError *error)
{
    const QFileInfoList items = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
    for (const QFileInfo &item : items) {
        const QString target = destination + QLatin1Char('/') + item.fileName();
        const QFileInfo existing(target);
        // isDir() is true for a link to a folder as well, so both sides are also tested for being
        // links. Two real folders are merged; a folder over a file, or a file over a folder,
        // replaces it.
        const bool sourceIsFolder = item.isDir() && !item.isSymLink();
        const bool targetIsFolder = existing.exists() && existing.isDir() && !existing.isSymLink();
        if (sourceIsFolder && targetIsFolder) {
            if (!mergeTree(item.filePath(), target, error))
                return false;
            // The merged source folder stays behind, emptied, and goes with the staging folder.
            continue;
        }
        // A dangling link takes the name although exists() is false for it. The old entry is
        // removed first because rename() cannot put a file over a folder.
        if ((existing.exists() || existing.isSymLink()) && !removePath(target))
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                   QStringLiteral("\"%1\" could not be replaced.").arg(target)));
        if (!renamePath(item.filePath(), target))
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                   QStringLiteral("\"%1\" could not be moved into place: %2")
                                                       .arg(target, QString::fromLocal8Bit(std::strerror(errno)))));
    }
    return true;
}

// Unpacks into root, the canonical path of a folder that serves this run alone; on failure the
// caller drops that folder with whatever was written. The entries are walked twice, first for
// their declared sizes and then for their contents. When fileMd5s is given it receives raw MD5s,
// keyed by the files' real paths relative to root.
bool extractEntries(zip_t *archive, const QString &root, const OVZipArchive::Limits &limits, OVError *error,
                    const OVZipArchive::ProgressHandler &progress, QHash<QString, QByteArray> *fileMd5s, const QStringList &leftOut)
{
    std::optional<OVBackgroundDigest> digest;
    if (fileMd5s)
        digest.emplace(OVCryptoDigest::Md5);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotOpen, libzipMessage(archive)));
    if (count > limits.maxEntries)
        return OVError::fail(error, unzipError(OVZipArchive::ErrorTooManyEntries,
                                               QStringLiteral("The archive holds %1 entries; at most %2 are accepted.")
                                                   .arg(count)
                                                   .arg(limits.maxEntries)));

    // Declared sizes first, so an obvious bomb is refused before anything is written.
    qint64 declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry, libzipMessage(archive)));
        // A size above the limit is not added but replaced by limit + 1, so huge declared values
        // cannot overflow the sum. With a limit of 100, sizes of 60 and 50 stop at the second
        // entry with 110. An entry that declares no size is bounded only while it is written.
        if (st.valid & ZIP_STAT_SIZE) {
            if (st.size > zip_uint64_t(limits.maxTotalUncompressedSize))
                declaredTotal = limits.maxTotalUncompressedSize + 1;
            else
                declaredTotal += qint64(st.size);
        }
        if (declaredTotal > limits.maxTotalUncompressedSize)
            return OVError::fail(error, unzipError(OVZipArchive::ErrorTooLarge,
                                                   QStringLiteral("The archive would unpack to more than %1 bytes.")
                                                       .arg(limits.maxTotalUncompressedSize)));
    }

    // Counts the real output of all files together, since declared sizes may be absent or wrong,
    // and is held against the same limit.
    qint64 written = 0;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char *rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry, libzipMessage(archive)));
        const QString name = QString::fromUtf8(rawName);
        const EntryKind kind = kindOfEntry(archive, index, name);
        // Compared with the name as the archive spells it, before separators are changed. A
        // skipped entry still moves the progress on, so it ends at count.
        if (leftOut.contains(name)) {
            if (progress)
                progress(i + 1, count);
            continue;
        }

        // Logs the refusal, fills error and gives the false that ends the whole extraction; one
        // entry that is not allowed is enough to reject the archive.
        const auto unsafe = [&](const QString &why) {
            OVLog::warning(QStringLiteral("Refused zip entry \"%1\": %2").arg(name, why));
            return OVError::fail(error, unzipError(OVZipArchive::ErrorUnsafeEntry,
                                                   QStringLiteral("The archive entry \"%1\" is not allowed: %2")
                                                       .arg(name, why)));
        };

        const std::optional<QString> relative = relativeEntryPath(name);
        if (!relative)
            return unsafe(QStringLiteral("it would be written outside the destination folder."));
        if (relative->isEmpty()) {
            if (kind.isDirectory) { // "./" and the like: the destination itself
                if (progress)
                    progress(i + 1, count);
                continue;
            }
            return unsafe(QStringLiteral("it has no file name."));
        }
        OVError confineError;
        const QString target = OVSafePath::resolveUnder(root, *relative, &confineError);
        if (target.isEmpty())
            return unsafe(QStringLiteral("it would be written outside the destination folder."));

        zip_stat_t st;
        zip_stat_index(archive, index, 0, &st);
        // -1 stands for a size the archive does not state; such an entry is bounded by the total
        // alone.
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;

        // Whatever this entry writes at the target, it is not the file digested there before.
        // Digests are kept by the file's real path, so that a name reached through a link can
        // never keep the digest of what another entry wrote there since.
        const auto realName = [&root, &target] {
            // canonicalFilePath() is empty while nothing exists at the target, so there is no
            // digest to remove then and no key to store one under. With root /t/s and the real
            // file /t/s/a/b the key is a/b.
            const QString real = QFileInfo(target).canonicalFilePath();
            return real.isEmpty() ? QString() : QDir(root).relativeFilePath(real);
        };
        if (fileMd5s)
            fileMd5s->remove(realName());
        // A link entry whose name ends in "/" is not a folder here; it goes on to the link branch,
        // where its target is checked.
        if (kind.isDirectory && !kind.isSymbolicLink) {
            if (!QDir().mkpath(target) || !QFileInfo(target).isDir())
                return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                       QStringLiteral("The folder \"%1\" could not be created.").arg(name)));
            setPlainPermissions(target, true, true);
            if (progress)
                progress(i + 1, count);
            continue;
        }

        // An archive need not list a folder before the files in it, so the parent is made on
        // demand and then, once it exists, checked to lie inside root.
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent) || !OVSafePath::isInside(root, parent))
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                   QStringLiteral("The folder for \"%1\" could not be created.").arg(name)));

        ZipFileHandle file(zip_fopen_index(archive, index, 0));
        if (!file)
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry,
                                                   QStringLiteral("The entry \"%1\" cannot be read: %2")
                                                       .arg(name, libzipMessage(archive))));

        if (kind.isSymbolicLink) {
            QByteArray linkTarget;
            char chunk[4096];
            zip_int64_t n;
            // zip_fread may return short pieces, so reading goes on until it gives 0 or an error.
            // The bound on the size keeps a large entry that calls itself a link from filling the
            // memory.
            while ((n = zip_fread(file.get(), chunk, sizeof chunk)) > 0 && linkTarget.size() <= 4096)
                linkTarget.append(chunk, int(n));
            if (n < 0)
                return OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry,
                                                       QStringLiteral("The entry \"%1\" cannot be read: %2")
                                                           .arg(name, QString::fromUtf8(zip_file_strerror(file.get())))));
            if (!isContainedLinkTarget(linkTarget))
                return unsafe(QStringLiteral("it is a link that could point outside the destination folder."));
            // symlink() fails on a taken name, so the earlier entry goes first; exists() alone
            // would miss a dangling link.
            if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
                removePath(target);
            if (::symlink(linkTarget.constData(), QFile::encodeName(target).constData()) != 0)
                return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                       QStringLiteral("The link \"%1\" could not be created.").arg(name)));
            if (progress)
                progress(i + 1, count);
            continue;
        }

        // A later entry of the same name replaces the earlier one; never write through a link.
        if (QFileInfo(target).isSymLink())
            QFile::remove(target);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                   QStringLiteral("The file \"%1\" could not be created: %2")
                                                       .arg(name, out.errorString())));
        qint64 entryBytes = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                return OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry,
                                                       QStringLiteral("The entry \"%1\" is damaged: %2")
                                                           .arg(name, QString::fromUtf8(zip_file_strerror(file.get())))));
            if (n == 0)
                break;
            entryBytes += n;
            written += n;
            // Tested before the write, so bytes beyond the limit do not reach the disk. An entry
            // declared as 10 bytes fails with the piece that takes it past 10, even when the total
            // still has room.
            if ((declared >= 0 && entryBytes > declared) || written > limits.maxTotalUncompressedSize)
                return OVError::fail(error, unzipError(OVZipArchive::ErrorTooLarge,
                                                       QStringLiteral("The entry \"%1\" unpacks to more than the archive declares or allows.")
                                                           .arg(name)));
            if (out.write(buffer.constData(), n) != n)
                return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                       QStringLiteral("The file \"%1\" could not be written: %2")
                                                           .arg(name, out.errorString())));
            if (digest)
                digest->addData(QByteArrayView(buffer.constData(), n));
        }
        if (digest) {
            // result() waits for the pieces and starts the digest again, so one object with its
            // one thread serves file after file. It is asked for an empty file too, which has an
            // MD5 like any other.
            const QByteArray md5 = digest->result();
            if (const QString real = realName(); !real.isEmpty())
                fileMd5s->insert(real, md5);
        }
        // Flushed before the time is set: buffered bytes written afterwards would move the
        // modification time to the present again.
        if (!out.flush())
            return OVError::fail(error, unzipError(OVZipArchive::ErrorCannotWrite,
                                                   QStringLiteral("The file \"%1\" could not be written: %2")
                                                       .arg(name, out.errorString())));
        if ((st.valid & ZIP_STAT_MTIME) && st.mtime > 0)
            out.setFileTime(QDateTime::fromSecsSinceEpoch(st.mtime), QFileDevice::FileModificationTime);
        out.close();
        setPlainPermissions(target, false, kind.isExecutable);
        if (progress)
            progress(i + 1, count);
    }
    return true;
}

// Whether a file's first bytes show a format that is compressed already (a zip, gzip, bzip2, xz,
// 7z, JPEG, PNG, GIF, WebP, MP4/MOV): deflating it again costs time and saves nothing.
bool ovZipHasCompressedMagic(const QByteArray &head)
{
    // One literal is written in two parts because a hex escape takes in all hex digits that follow
    // it: "\xfd7" would be read as one larger number.
    static const QList<QByteArray> magics = {QByteArray("PK\x03\x04", 4), QByteArray("\x1f\x8b", 2), QByteArray("BZh"),
                                             QByteArray("\xfd" "7zXZ", 5), QByteArray("7z\xbc\xaf", 4), QByteArray("\xff\xd8\xff", 3),
                                             QByteArray("\x89PNG", 4), QByteArray("GIF8")};
    for (const QByteArray &magic : magics)
        if (head.startsWith(magic))
            return true;
    // RIFF also holds formats such as WAV, so the type at bytes 8 to 11 decides.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return true;
    // The four bytes before the mark are a length that varies from file to file, so the mark is
    // looked for at byte 4.
    return head.size() >= 8 && head.mid(4, 4) == "ftyp";
}

} // namespace

namespace {

// Adds one file, link or folder entry carrying its permissions. Files are deflated at the usual
// level (6, as zip tools do; libzip's own default is the slowest, 9); files that would not shrink
// are stored as they are (a standard zip method every reader knows).
bool addPathEntry(zip_t *archive, const QFileInfo &info, const QString &entryName, OVError *error)
{
    const QByteArray name = entryName.toUtf8();
    // Each branch sets index from libzip, and one check after them reports a negative value.
    // libzip reads the contents only at zip_close, so a packed file has to stay in place until
    // closeArchive is done.
    zip_int64_t index = -1;
    mode_t type = S_IFREG;
    // Tested before isDir(), which follows links and would turn a link to a folder into a folder
    // entry.
    if (info.isSymLink()) {
        // The link is stored as written, not as what it resolves to.
        char raw[4096];
        const ssize_t n = ::readlink(QFile::encodeName(info.filePath()).constData(), raw, sizeof raw);
        if (n <= 0)
            return OVError::fail(error, packError(OVZipArchive::ErrorInvalidSource,
                                                  QStringLiteral("The link \"%1\" cannot be read.").arg(info.filePath())));
        if (!isContainedLinkTarget(QByteArray(raw, int(n)))) {
            // It could not be unpacked again; leaving it out keeps the rest of the archive usable.
            OVLog::warning(QStringLiteral("Not packing the link \"%1\": it points outside its folder.").arg(entryName));
            return true;
        }
        // libzip reads this source at zip_close, when raw no longer exists, so the target is
        // copied. The last argument of zip_source_buffer lets libzip release the copy with free(),
        // which is why it comes from malloc.
        void *copy = std::malloc(size_t(n));
        std::memcpy(copy, raw, size_t(n));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(n), 1);
        if (!source) {
            std::free(copy);
            return OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite, libzipMessage(archive)));
        }
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        // Only a successful add hands the source over to the archive; after a failure it has to be
        // freed here.
        if (index < 0)
            zip_source_free(source);
        type = S_IFLNK;
    } else if (info.isDir()) {
        index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        type = S_IFDIR;
    } else {
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(info.filePath()).constData(), 0, -1);
        if (!source)
            return OVError::fail(error, packError(OVZipArchive::ErrorInvalidSource,
                                                  QStringLiteral("\"%1\" cannot be read: %2").arg(info.filePath(), libzipMessage(archive))));
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(source);
        else if (!OVZipArchive::isWorthDeflating(info.filePath()))
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    if (index < 0)
        return OVError::fail(error, packError(OVZipArchive::ErrorInvalidSource,
                                              QStringLiteral("\"%1\" cannot be added: %2").arg(entryName, libzipMessage(archive))));
    struct stat st;
    // Used only when lstat fails. It is lstat and not stat so that a link does not take the bits
    // of what it points to.
    mode_t permissions = type == S_IFREG ? 0644 : 0755;
    if (::lstat(QFile::encodeName(info.filePath()).constData(), &st) == 0)
        permissions = st.st_mode & 0777;
    // A plain file with 0644 is stored as 0100644 << 16, which is 0x81A40000. kindOfEntry reads
    // the type and the execute bits back from the same place.
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(type | permissions) << 16);
    if (info.lastModified().isValid())
        zip_file_set_mtime(archive, zip_uint64_t(index), time_t(info.lastModified().toSecsSinceEpoch()), 0);
    return true;
}

// Gives an empty handle with error filled on failure. Entries added to the handle reach the disk
// only through closeArchive; dropping the handle writes nothing.
ZipHandle openForWriting(const QString &zipPath, OVError *error)
{
    const QString folder = QFileInfo(zipPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                       QStringLiteral("The folder \"%1\" could not be created.").arg(folder)));
        return nullptr;
    }
    // libzip writes a temporary file beside the archive and renames it at close, so the old
    // archive stays until the new one is complete.
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t zerr;
        zip_error_init_with_code(&zerr, code);
        OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                       QStringLiteral("\"%1\" could not be opened for writing: %2")
                                           .arg(zipPath, QString::fromUtf8(zip_error_strerror(&zerr)))));
        zip_error_fini(&zerr);
    }
    return ZipHandle(archive);
}

// Finishes the archive and leaves the handle empty on success. Until this returns true the entries
// added so far are only planned, so a packing function has to end with this call.
bool closeArchive(ZipHandle &archive, const QString &zipPath, OVError *error)
{
    if (zip_get_num_entries(archive.get(), 0) == 0) {
        // libzip writes no file for an empty archive; write the bare end record ourselves so the
        // caller gets a valid, empty archive.
        archive.reset();
        // The signature is followed by 18 zero bytes: no entries, a directory of length 0 at
        // offset 0, and no comment.
        static const char emptyArchive[22] = {'P', 'K', 5, 6};
        QFile out(zipPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(emptyArchive, sizeof emptyArchive) != 22)
            return OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                                  QStringLiteral("\"%1\" could not be written.").arg(zipPath)));
        return true;
    }
    if (zip_close(archive.get()) != 0)
        return OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                              QStringLiteral("\"%1\" could not be written: %2").arg(zipPath, libzipMessage(archive.get()))));
    // zip_close has freed the archive, so the handle must let go without discarding it. After a
    // failed close the archive is still open and the handle discards it as usual.
    archive.release();
    return true;
}

} // namespace

bool OVZipArchive::unzipFile(const QString &zipPath, const QString &destinationFolder, OVError *error,
                             const ProgressHandler &progress)
{
    return unzipFile(zipPath, destinationFolder, Limits(), error, progress);
}

// Gives the unpacked size allowed for an archive of this length. With a maximum of 1000, a factor
// of 10 and a minimum of 50, an archive of 3 bytes gets 50, one of 20 gets 200 and one of 200 gets
// 1000. A factor of 0 or less switches the relative rule off.
qint64 OVZipArchive::Limits::budgetFor(qint64 archiveSize) const
{
    if (maxExpansionFactor <= 0)
        return maxTotalUncompressedSize;
    const qint64 size = std::max<qint64>(0, archiveSize);
    // Comparing with the divided maximum avoids the overflow that size times factor could have for
    // a large archive.
    const qint64 relative = size > maxTotalUncompressedSize / maxExpansionFactor ? maxTotalUncompressedSize : size * maxExpansionFactor;
    // The maximum is applied last, so it wins over a larger minimum as well.
    return std::min(maxTotalUncompressedSize, std::max(relative, minimumRelativeBudget));
}

bool OVZipArchive::unzipFile(const QString &zipPath, const QString &destinationFolder, const Limits &limits,
                             OVError *error, const ProgressHandler &progress, QHash<QString, QByteArray> *fileMd5s)
{
    // A negative offset selects the whole file, and the length is then not used.
    return unzipFileRange(zipPath, -1, -1, destinationFolder, limits, error, progress, fileMd5s);
}

// Unpacks an archive, or the part of a file that holds one, in three steps: open it, extract into
// a staging folder, move the result into place. Apart from its parent being created, the
// destination is not touched until extraction has succeeded. A destination that does not exist yet
// is the staging folder renamed; an existing one is merged into.
bool OVZipArchive::unzipFileRange(const QString &path, qint64 offset, qint64 length, const QString &destinationFolder,
                                  const Limits &limits, OVError *error, const ProgressHandler &progress,
                                  QHash<QString, QByteArray> *fileMd5s, const QStringList &leftOut)
{
    // Emptied before anything can fail, so no digest of an earlier call is left when the archive
    // does not open.
    if (fileMd5s)
        fileMd5s->clear();
    if (destinationFolder.isEmpty())
        return OVError::fail(error, unzipError(ErrorCannotWrite, QStringLiteral("No destination folder was given.")));
    ZipHandle archive = offset < 0 ? openForReading(path, error) : openRangeForReading(path, offset, length, error);
    if (!archive)
        return false;

    // Without a trailing slash fileName() is the folder's own name: "/data/out/" gives "out", with
    // "/data" as the parent. The staging folder's name is built from both.
    const QFileInfo destination(QDir::cleanPath(QDir(destinationFolder).absolutePath()));
    if (destination.exists() && !destination.isDir())
        return OVError::fail(error, unzipError(ErrorCannotWrite,
                                               QStringLiteral("\"%1\" is not a folder.").arg(destinationFolder)));
    const QString parent = destination.absolutePath();
    if (!QDir().mkpath(parent))
        return OVError::fail(error, unzipError(ErrorCannotWrite,
                                               QStringLiteral("The folder \"%1\" could not be created.").arg(parent)));

    // A sibling keeps the final moves on one file system, so they are plain renames.
    QTemporaryDir staging(parent + QStringLiteral("/.") + destination.fileName() + QStringLiteral(".unzip-XXXXXX"));
    if (!staging.isValid())
        return OVError::fail(error, unzipError(ErrorCannotWrite,
                                               QStringLiteral("A temporary folder beside \"%1\" could not be created.")
                                                   .arg(destinationFolder)));
    // extractEntries derives its digest keys from canonical paths, so a link on the way to the
    // staging folder has to be resolved here for those paths to lie below root.
    const QString root = QFileInfo(staging.path()).canonicalFilePath();
    // Looked at before anything is moved in, because after the merge the folder is no longer
    // empty. It matters for the digests alone.
    const bool destinationWasEmpty = !destination.exists()
        || QDir(destination.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    Limits budgeted = limits;
    // Measured by the archive's own bytes: for a range that is its length, not the size of the
    // file around it.
    budgeted.maxTotalUncompressedSize = limits.budgetFor(offset < 0 ? QFileInfo(path).size() : length);
    // Whatever was written goes with the staging folder.
    if (!extractEntries(archive.get(), root, budgeted, error, progress, fileMd5s, leftOut))
        return false;

    if (!destination.exists()) {
        // QTemporaryDir makes its folder for the user alone; as the final folder it gets the usual
        // bits, within the process's mask.
        setPlainPermissions(root, true, true);
        if (!renamePath(root, destination.filePath()))
            return OVError::fail(error, unzipError(ErrorCannotWrite,
                                                   QStringLiteral("\"%1\" could not be moved into place: %2")
                                                       .arg(destinationFolder, QString::fromLocal8Bit(std::strerror(errno)))));
        return true;
    }
    // What the folder held may change what a name reaches: its files are digested afresh.
    if (fileMd5s && !destinationWasEmpty)
        fileMd5s->clear();
    // What is still in the staging folder after the merge goes when the function returns.
    return mergeTree(root, destination.filePath(), error);
}

// Packs what lies below folder, hidden entries included, through libzip. With includeFolderName a
// folder "photos" gives entries such as "photos/a.txt", without it "a.txt".
bool OVZipArchive::zipFolder(const QString &folder, const QString &zipPath, bool includeFolderName, OVError *error)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return OVError::fail(error, packError(ErrorInvalidSource, QStringLiteral("\"%1\" is not a folder.").arg(folder)));
    const QDir base(folderInfo.absoluteFilePath());
    const QString prefix = includeFolderName ? folderInfo.fileName() + QLatin1Char('/') : QString();
    const QString archivePath = QFileInfo(zipPath).absoluteFilePath();

    ZipHandle archive = openForWriting(zipPath, error);
    if (!archive)
        return false;
    if (includeFolderName && !addPathEntry(archive.get(), folderInfo, prefix, error))
        return false;

    QStringList paths;
    QDirIterator it(base.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort(); // stable archives for equal trees
    // A folder's path is the beginning of the paths inside it, so in the sorted list the folder
    // comes before its contents.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.absoluteFilePath() == archivePath)
            continue; // an archive written into the folder it packs
        QString entryName = prefix + base.relativeFilePath(path);
        // Only a real folder gets the slash; a link to a folder is packed as a link under its
        // plain name.
        if (info.isDir() && !info.isSymLink())
            entryName += QLatin1Char('/');
        if (!addPathEntry(archive.get(), info, entryName, error))
            return false;
    }
    return closeArchive(archive, zipPath, error);
}

// The sources are checked before the target is opened. Entries carry bare file names, so "x/a.txt"
// and "y/a.txt" would become the same entry and are refused together.
bool OVZipArchive::zipFiles(const QStringList &paths, const QString &zipPath, OVError *error)
{
    QSet<QString> names;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            return OVError::fail(error, packError(ErrorInvalidSource, QStringLiteral("\"%1\" is not a file.").arg(path)));
        if (names.contains(info.fileName()))
            return OVError::fail(error, packError(ErrorInvalidSource,
                                                  QStringLiteral("Two files are named \"%1\".").arg(info.fileName())));
        names.insert(info.fileName());
    }
    ZipHandle archive = openForWriting(zipPath, error);
    if (!archive)
        return false;
    for (const QString &path : paths) {
        if (!addPathEntry(archive.get(), QFileInfo(path), QFileInfo(path).fileName(), error))
            return false;
    }
    return closeArchive(archive, zipPath, error);
}

// Continues a running CRC-32: start with 0 and hand the result back with the next piece, and the
// value is that of all the bytes at once. Empty input leaves crc as it is because the loop does
// not run; zlib itself answers a null buffer with 0, which would lose the running value.
quint32 OVZipArchive::crc32(quint32 crc, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // The length is cast to uInt, which has 32 bits, so long input goes in pieces of at most 1
        // GiB.
        const uInt piece = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = quint32(::crc32_z(crc, reinterpret_cast<const Bytef *>(data), piece));
        data += piece;
        left -= piece;
    }
    return crc;
}

namespace {

// Zip fields are little-endian whatever the machine is: 0x1234 goes out as 34 12. Bits above the
// lower 16 are dropped.
void zipPut16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// The lower half goes first, so 0x04034b50 becomes the bytes 50 4b 03 04.
void zipPut32(QByteArray &out, quint32 value)
{
    zipPut16(out, value & 0xffff);
    zipPut16(out, value >> 16);
}

// The MS-DOS time and date of a modification time, in local time as other packers write them.
std::pair<quint32, quint32> zipDosTime(const QDateTime &modified)
{
    // The time 13:45:31 gives 13 << 11 | 45 << 5 | 15 = 28079; seconds are kept in steps of two,
    // so 31 reads back as 30. Day 15 of month 3, 44 years after 1980, gives 44 << 9 | 3 << 5 | 15
    // = 22639. An invalid time is replaced by the current one.
    const QDateTime local = modified.isValid() ? modified.toLocalTime() : QDateTime::currentDateTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The format counts years from 1980, so anything earlier becomes its first day at midnight:
    // year 0, month 1, day 1.
    if (date.year() < 1980)
        return {0, (1 << 5) | 1};
    return {quint32((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2)),
            quint32(((date.year() - 1980) << 9) | (date.month() << 5) | date.day())};
}

// Sizes and offsets have to stay below this. A field filled with ones is the zip format's sign
// that the real value stands in a 64-bit record, which this writer does not make.
constexpr qint64 zipRecordLimit = 0xffffffffLL;

// Version 2.0, bit 11 for names that are not plain ASCII.
quint32 zipNameFlags(const QByteArray &name)
{
    // char may be signed: without the cast a byte of 0xC3 would be -61 and pass for ASCII.
    return std::any_of(name.begin(), name.end(), [](char c) { return uchar(c) >= 0x80; }) ? 0x0800u : 0u;
}

// Joins the entry's type with its permission bits: S_IFREG and 0644 give 0100644. stat follows
// links, and fallback stands in when the path cannot be examined.
quint32 zipModeOf(const QString &path, quint32 type, quint32 fallback)
{
    struct stat st;
    return type | ((::stat(QFile::encodeName(path).constData(), &st) == 0) ? (st.st_mode & 0777) : fallback);
}

} // namespace

// With an empty sink the writer only counts: offset and CRC-32 move on as in a real write, and no
// bytes go anywhere.
OVZipRecordWriter::OVZipRecordWriter(Sink sink) : m_sink(std::move(sink)) {}

// For headers and the directory, whose CRC-32 is computed here; bodies go through writeBody. The
// sink comes first, so bytes it refuses count neither in the offset nor in the CRC-32.
bool OVZipRecordWriter::put(QByteArrayView bytes)
{
    if (m_sink && !m_sink(bytes))
        return false;
    m_crc = OVZipArchive::crc32(m_crc, bytes);
    m_offset += bytes.size();
    return true;
}

// Writes the header of an entry whose sizes and checks are known beforehand, so the output never
// has to go back. crc32 belongs to the unpacked data and bodyCrc32 to the bytes as stored; for an
// entry that is not deflated they are the same. Exactly compressedSize bytes must follow through
// writeBody, or a call of skipBody, before the next entry or finish.
bool OVZipRecordWriter::beginEntry(const QString &name, quint32 crc32, qint64 size, qint64 compressedSize, quint32 bodyCrc32,
                                   bool deflated, const QDateTime &modified, quint32 mode)
{
    Record record;
    record.name = name.toUtf8();
    // An entry cannot begin while an earlier body is incomplete. A refusal here leaves the records
    // and the offset as they were.
    if (record.name.isEmpty() || m_bodyLeft != 0 || size < 0 || compressedSize < 0 || size >= zipRecordLimit
        || compressedSize >= zipRecordLimit || m_offset >= zipRecordLimit || m_records.size() >= 0xffff) {
        // Remembered apart from other refusals, so that callers can report files that are too
        // large differently from a sink that failed.
        m_tooLarge = m_tooLarge || size >= zipRecordLimit || compressedSize >= zipRecordLimit || m_offset >= zipRecordLimit;
        return false;
    }
    record.crc = crc32;
    record.size = quint32(size);
    record.compressedSize = quint32(compressedSize);
    record.bodyCrc = bodyCrc32;
    record.deflated = deflated;
    std::tie(record.time, record.date) = zipDosTime(modified);
    record.mode = mode;
    // Taken before the header goes out, because the directory has to point at the header's first
    // byte.
    record.offset = quint32(m_offset);
    QByteArray header;
    // The local header has 30 fixed bytes and then the name. Sizes and CRC-32 stand here already,
    // so no data descriptor follows the body.
    zipPut32(header, 0x04034b50);
    zipPut16(header, 20);
    zipPut16(header, zipNameFlags(record.name));
    // Method 8 is deflate, 0 is stored.
    zipPut16(header, deflated ? 8 : 0);
    zipPut16(header, record.time);
    zipPut16(header, record.date);
    zipPut32(header, record.crc);
    zipPut32(header, record.compressedSize);
    zipPut32(header, record.size);
    zipPut16(header, quint32(record.name.size()));
    zipPut16(header, 0);
    header.append(record.name);
    if (!put(header))
        return false;
    // Recorded only after the header was accepted, so the directory never lists an entry whose
    // header failed. An empty body leaves m_bodyLeft at 0, and the next entry may begin at once.
    m_records.append(record);
    m_bodyLeft = compressedSize;
    return true;
}

// Takes the body in pieces of any size. A piece that would go past the announced length is refused
// before the sink sees any of it.
bool OVZipRecordWriter::writeBody(QByteArrayView bytes)
{
    if (bytes.size() > m_bodyLeft)
        return false;
    if (m_sink && !m_sink(bytes))
        return false;
    m_offset += bytes.size();
    m_bodyLeft -= bytes.size();
    // Reached with the body's last byte. The body's CRC-32 may be joined only once, so no empty
    // piece may follow a finished body.
    if (m_bodyLeft == 0 && !m_records.isEmpty()) {
        // The body's CRC-32 was given: it joins the archive's without being computed again.
        const Record &record = m_records.constLast();
        m_crc = quint32(crc32_combine(m_crc, record.bodyCrc, z_off_t(record.compressedSize)));
    }
    return true;
}

// Moves past what is left of the body as if it had been written, without showing it to the sink. A
// measuring run needs no more than this, since the length and the CRC-32 of the body came with
// beginEntry.
void OVZipRecordWriter::skipBody()
{
    if (m_records.isEmpty() || m_bodyLeft == 0)
        return;
    const Record &record = m_records.constLast();
    m_offset += m_bodyLeft;
    m_bodyLeft = 0;
    m_crc = quint32(crc32_combine(m_crc, record.bodyCrc, z_off_t(record.compressedSize)));
}

// Deflates in memory to a raw stream, which is what a zip body holds; the negative window bits
// leave out zlib's own header and check. Nothing is returned when the result is not smaller, so
// that the caller stores the data instead: 10 bytes that deflate to 12 stay 10.
std::optional<QByteArray> OVZipRecordWriter::deflated(QByteArrayView plain)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the most the stream can take, so a single call with Z_FINISH can reach
    // the end without a loop.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = ::deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (!done || out.size() >= plain.size())
        return std::nullopt;
    return out;
}

bool OVZipRecordWriter::addBytes(const QString &name, const QByteArray &plain, bool deflate, const QDateTime &modified, quint32 mode)
{
    const quint32 crc = OVZipArchive::crc32(0, plain);
    // packed is empty both when deflating was not asked for and when it gained nothing. The data
    // is then stored, and one CRC-32 serves as both values.
    const std::optional<QByteArray> packed = deflate ? deflated(plain) : std::nullopt;
    const QByteArray &body = packed ? *packed : plain;
    // An empty body is complete with its header, so writeBody is not called for it.
    return beginEntry(name, crc, plain.size(), body.size(), packed ? OVZipArchive::crc32(0, body) : crc, packed.has_value(),
                      modified, mode)
        && (body.isEmpty() || writeBody(body));
}

// Writes the directory and the end record; no entry can be reached without them. directoryOrder
// gives record numbers in the order wanted for the directory, while the bodies stay where they
// were written; an empty list means the order of writing. Refused while a body is incomplete.
bool OVZipRecordWriter::finish(const QList<qsizetype> &directoryOrder)
{
    if (m_bodyLeft != 0)
        return false;
    QList<qsizetype> order = directoryOrder;
    if (order.isEmpty()) {
        for (qsizetype i = 0; i < m_records.size(); ++i)
            order.append(i);
    }
    // The order has to name each record once. With three records, 2 0 1 sorts to 0 1 2 and passes,
    // while 0 0 2 fails at position 1.
    QList<qsizetype> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (sorted.size() != m_records.size() || sorted.at(i) != i)
            return false;
    const qint64 directoryStart = m_offset;
    QByteArray directory;
    for (const qsizetype index : std::as_const(order)) {
        const Record &record = m_records.at(index);
        // A directory record has 46 fixed bytes and then the name, and repeats the values of the
        // entry's local header.
        zipPut32(directory, 0x02014b50);
        zipPut16(directory, (3 << 8) | 20); // made on Unix
        zipPut16(directory, 20);
        zipPut16(directory, zipNameFlags(record.name));
        zipPut16(directory, record.deflated ? 8 : 0);
        zipPut16(directory, record.time);
        zipPut16(directory, record.date);
        zipPut32(directory, record.crc);
        zipPut32(directory, record.compressedSize);
        zipPut32(directory, record.size);
        zipPut16(directory, quint32(record.name.size()));
        zipPut16(directory, 0); // extra
        zipPut16(directory, 0); // comment
        zipPut16(directory, 0); // disk
        zipPut16(directory, 0); // internal attributes
        // The Unix mode fills the upper 16 bits; the mark for Unix at the start of the record
        // tells readers to look for it there.
        zipPut32(directory, record.mode << 16);
        zipPut32(directory, record.offset);
        directory.append(record.name);
    }
    // Measured before the end record joins the same buffer. An archive with one entry "a.txt" of
    // 10 stored bytes has its directory at 30 + 5 + 10 = 45; the directory takes 46 + 5 = 51
    // bytes, and the archive ends at 45 + 51 + 22 = 118.
    const qint64 directorySize = directory.size();
    // Nothing of the directory has gone to the sink yet, so a refusal here does not send half of
    // it.
    if (directoryStart + directorySize >= zipRecordLimit) {
        m_tooLarge = true;
        return false;
    }
    zipPut32(directory, 0x06054b50);
    zipPut16(directory, 0);
    zipPut16(directory, 0);
    // The number of entries stands twice, once for this disk and once for the whole archive, which
    // are the same here.
    zipPut16(directory, quint32(m_records.size()));
    zipPut16(directory, quint32(m_records.size()));
    zipPut32(directory, quint32(directorySize));
    zipPut32(directory, quint32(directoryStart));
    zipPut16(directory, 0);
    return put(directory);
}

namespace {

// An archive written into a hidden temporary beside zipPath and renamed over it once whole (as
// libzip does; no sync to disk for what is a copy of files that stay), readable by all.
class ZipOutputFile
{
public:
    explicit ZipOutputFile(const QString &zipPath) : m_zipPath(zipPath) {}
    bool open(OVError *error)
    {
        const QString folder = QFileInfo(m_zipPath).absolutePath();
        if (!QDir().mkpath(folder))
            return OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                                  QStringLiteral("The folder \"%1\" could not be created.").arg(folder)));
        // Made in the target's own folder, so that the rename in commit stays within one file
        // system.
        m_file.setFileTemplate(QDir(folder).filePath(QLatin1Char('.') + QFileInfo(m_zipPath).fileName() + QStringLiteral(".XXXXXX")));
        return m_file.open() || cannotWrite(error);
    }
    bool write(QByteArrayView bytes)
    {
        return !OVFaultSwitch::fails(OVFaultSwitch::Step::Write) && m_file.write(bytes.data(), bytes.size()) == bytes.size();
    }
    // Removes the temporary and gives the failure to return. A caller with a reason of its own
    // passes no error here and reports that reason afterwards.
    bool cannotWrite(OVError *error)
    {
        m_file.remove();
        return OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                              QStringLiteral("\"%1\" could not be written: %2").arg(m_zipPath, m_file.errorString())));
    }
    bool commit(OVError *error)
    {
        // Buffered bytes have to be out before the rename: a full disk then shows here, while an
        // older archive still stands under the name.
        if (!m_file.flush())
            return cannotWrite(error);
        m_file.close();
        const bool refused = OVFaultSwitch::fails(OVFaultSwitch::Step::Rename);
        // A step refused by the switch skips the rename itself. The reason is taken before the
        // temporary is removed, because the removal may change errno.
        if (refused || ::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_zipPath).constData()) != 0) {
            const QString reason = refused ? QString::fromLatin1(OVFaultSwitch::describe(OVFaultSwitch::Step::Rename))
                                           : QString::fromLocal8Bit(std::strerror(errno));
            m_file.remove();
            return OVError::fail(error, packError(OVZipArchive::ErrorCannotWrite,
                                                  QStringLiteral("\"%1\" could not be written: %2").arg(m_zipPath, reason)));
        }
        // After the rename nothing is left under the temporary name, so the object must not remove
        // a file of that name when it goes.
        m_file.setAutoRemove(false);
        ::chmod(QFile::encodeName(m_zipPath).constData(), OVPrivateFiles::withinCreationMask(0644));
        return true;
    }

private:
    QString m_zipPath;
    QTemporaryFile m_file;
};

// Pages of memory of its own, taken from the system and given back whole when it goes: the
// buffers packing reads and deflates through, so that what a thread used there never stays
// behind with the allocator (which keeps freed memory for its thread) once the thread is done.
class ZipPageBuffer
{
public:
    // The heap is the fallback when no pages can be mapped. Whether m_heap is set tells the
    // destructor which of the two it has to give back.
    explicit ZipPageBuffer(qsizetype size) : m_size(size)
    {
        void *pages = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED) {
            m_data = static_cast<char *>(pages);
        } else {
            m_heap = std::make_unique<char[]>(size_t(size));
            m_data = m_heap.get();
        }
    }
    ~ZipPageBuffer()
    {
        if (!m_heap)
            ::munmap(m_data, size_t(m_size));
    }
    // A copy would unmap the same pages a second time.
    ZipPageBuffer(const ZipPageBuffer &) = delete;
    ZipPageBuffer &operator=(const ZipPageBuffer &) = delete;
    char *data() const { return m_data; }
    qsizetype size() const { return m_size; }

private:
    qsizetype m_size = 0;
    char *m_data = nullptr;
    std::unique_ptr<char[]> m_heap; // where the system gave no pages
};

// Packing reads files through buffers of this size: large enough that a read costs little beside
// what is done with its bytes, small enough that a few threads' worth stay small (and room for the
// samples isWorthDeflating judges).
constexpr qsizetype zipReadBlock = 192 * 1024;

// Copies exactly size bytes of a file through write, checking that it is still the file that was
// measured: the same length and, when crc is given, the same CRC-32.
bool zipCopyCheckedFile(const QString &path, qint64 size, std::optional<quint32> crc, const ZipPageBuffer &buffer,
                        const std::function<bool(QByteArrayView)> &write, bool *writeFailed, OVError *error)
{
    *writeFailed = false;
    // The bytes go out while they are being checked, so a wrong CRC-32 shows only after they were
    // written: on false the caller has to give up the whole output. writeFailed tells a failing
    // output from a source that could not be read or has changed; error is filled only for the
    // source.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return OVError::fail(error, packError(OVZipArchive::ErrorInvalidSource,
                                              QStringLiteral("\"%1\" cannot be read: %2").arg(path, in.errorString())));
    qint64 left = size;
    quint32 read = 0;
    while (left > 0) {
        // Never asks for more than was measured, so a file that has grown cannot push extra bytes
        // into the archive.
        const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n <= 0)
            break;
        const QByteArrayView piece(buffer.data(), n);
        if (crc)
            read = OVZipArchive::crc32(read, piece);
        if (!write(piece)) {
            *writeFailed = true;
            return false;
        }
        left -= n;
    }
    // One byte more shows growth: of a file measured at 10 bytes that now has 12, ten are copied
    // and this read returns 1. A file that shrank leaves left above 0.
    char extra;
    if (left != 0 || in.read(&extra, 1) != 0 || (crc && read != *crc))
        return OVError::fail(error, packError(OVZipArchive::ErrorInvalidSource,
                                              QStringLiteral("\"%1\" changed while it was packed.").arg(path)));
    return true;
}

} // namespace

// Works in two rounds. The first finds each file's size, CRC-32 and, where asked, deflated bytes;
// the second writes headers and bodies strictly forward. The output file is not created until the
// first round has succeeded. written sees the archive's bytes in order, before the archive is in
// place, so they count only if the function returns true.
bool OVZipArchive::zipFilesInOnePass(const QList<OnePassFile> &files, const QString &zipPath,
                                     const std::function<void(QByteArrayView)> &written, OVError *error)
{
    // What the first round learned about a file. The list runs parallel to files, so one index
    // serves both in the second round.
    struct Prepared
    {
        qint64 size = 0;
        quint32 crc = 0;
        std::optional<QByteArray> deflated; // the data as written, when deflated
        QDateTime modified;
        quint32 mode = 0;
    };
    QList<Prepared> prepared;
    QSet<QString> names;
    const ZipPageBuffer buffer(zipReadBlock);
    for (const OnePassFile &file : files) {
        const QFileInfo info(file.path);
        if (!info.isFile())
            return OVError::fail(error, packError(ErrorInvalidSource, QStringLiteral("\"%1\" is not a file.").arg(file.path)));
        if (file.name.isEmpty() || names.contains(file.name))
            return OVError::fail(error, packError(ErrorInvalidSource,
                                                  QStringLiteral("Two files are named \"%1\".").arg(file.name)));
        names.insert(file.name);
        if (info.size() >= zipRecordLimit)
            return OVError::fail(error, packError(ErrorInvalidSource,
                                                  QStringLiteral("\"%1\" is too large to be stored.").arg(file.path)));
        Prepared entry;
        entry.size = info.size();
        entry.modified = info.lastModified();
        entry.mode = zipModeOf(file.path, S_IFREG, 0644);
        // Deflated data stays in memory until it is written, so a file above 16 MiB is stored even
        // when deflating was asked for.
        if (file.deflate && info.size() <= 16 * 1024 * 1024) {
            QFile in(file.path);
            if (!in.open(QIODevice::ReadOnly))
                return OVError::fail(error, packError(ErrorInvalidSource,
                                                      QStringLiteral("\"%1\" cannot be read: %2").arg(file.path, in.errorString())));
            const QByteArray plain = in.readAll();
            if (plain.size() != info.size())
                return OVError::fail(error, packError(ErrorInvalidSource, QStringLiteral("\"%1\" changed while it was packed.").arg(file.path)));
            entry.crc = crc32(0, plain);
            // Stays empty when deflating gains nothing; the second round then reads the file again
            // and stores it as it is.
            entry.deflated = OVZipRecordWriter::deflated(plain);
        } else if (file.crc32) {
            // A CRC-32 given by the caller saves reading the file in this round.
            entry.crc = *file.crc32;
        } else {
            QFile in(file.path);
            if (!in.open(QIODevice::ReadOnly))
                return OVError::fail(error, packError(ErrorInvalidSource,
                                                      QStringLiteral("\"%1\" cannot be read: %2").arg(file.path, in.errorString())));
            qint64 n;
            while ((n = in.read(buffer.data(), buffer.size())) > 0)
                entry.crc = crc32(entry.crc, QByteArrayView(buffer.data(), n));
            if (n < 0)
                return OVError::fail(error, packError(ErrorInvalidSource,
                                                      QStringLiteral("\"%1\" cannot be read: %2").arg(file.path, in.errorString())));
        }
        prepared.append(entry);
    }

    ZipOutputFile out(zipPath);
    if (!out.open(error))
        return false;
    // The sink writes first and reports afterwards, so written is not told of a piece the file did
    // not take.
    OVZipRecordWriter writer([&](QByteArrayView bytes) {
        if (!out.write(bytes))
            return false;
        if (written)
            written(bytes);
        return true;
    });
    // Removes the temporary without a message of its own and then reports the size as a matter of
    // the sources, not of the disk.
    const auto tooLarge = [&] {
        out.cannotWrite(nullptr);
        return OVError::fail(error, packError(ErrorInvalidSource, QStringLiteral("The files are too large to be stored together.")));
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Prepared &entry = prepared.at(i);
        const qint64 bodySize = entry.deflated ? entry.deflated->size() : entry.size;
        // The header carries the CRC-32 of the unpacked data; this one, of the bytes as stored,
        // lets the writer keep the CRC-32 of the whole archive.
        const quint32 bodyCrc = entry.deflated ? crc32(0, *entry.deflated) : entry.crc;
        if (!writer.beginEntry(files.at(i).name, entry.crc, entry.size, bodySize, bodyCrc, entry.deflated.has_value(),
                               entry.modified, entry.mode))
            return writer.tooLarge() ? tooLarge() : out.cannotWrite(error);
        if (entry.deflated) {
            if (!writer.writeBody(*entry.deflated))
                return out.cannotWrite(error);
            continue;
        }
        bool writeFailed = false;
        OVError copyError;
        // A CRC-32 computed in the first round is compared again as the file is copied. For one
        // that came from the caller the copy checks the length alone.
        if (!zipCopyCheckedFile(files.at(i).path, entry.size, files.at(i).crc32 ? std::nullopt : std::optional<quint32>(entry.crc),
                                buffer, [&](QByteArrayView piece) { return writer.writeBody(piece); }, &writeFailed, &copyError)) {
            // A failing output is reported as such. When the source is the cause, the temporary is
            // removed quietly and the copy's own error goes to the caller.
            if (writeFailed)
                return out.cannotWrite(error);
            out.cannotWrite(nullptr);
            return OVError::fail(error, copyError);
        }
    }
    if (!writer.finish())
        return writer.tooLarge() ? tooLarge() : out.cannotWrite(error);
    return out.commit(error);
}

// ---- A folder laid out before it is written ---------------------------------------------------

// The temporary files of a plan's deflated bytes beyond its memory budget: one for each thread
// that lays the folder out, so that each file's bytes lie together; removed with the plan.
struct OVZipFolderSpill
{
    // Guards the list, which may grow while another thread looks up its file. The files are held
    // by pointer, so growing the list does not move them, and each thread can write to its own
    // file without the lock.
    std::mutex mutex;
    std::vector<std::unique_ptr<QTemporaryFile>> files;

    // The thread's own file, made on first use; null when none can be made.
    QTemporaryFile *file(int index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (index >= int(files.size()))
            files.resize(size_t(index) + 1);
        std::unique_ptr<QTemporaryFile> &made = files[size_t(index)];
        if (!made) {
            made = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("orvanta-zip-XXXXXX")));
            if (!made->open()) {
                // Cleared so that the next call tries again instead of finding a file that was
                // never opened.
                made.reset();
                return nullptr;
            }
        }
        return made.get();
    }
};

namespace {

// zlib's memory from pages of the system as well (with the length in front, for the return).
voidpf zipPagesAlloc(voidpf, uInt items, uInt size)
{
    // The 16 bytes in front hold the length, which munmap needs and zlib does not pass back, and
    // keep the returned address aligned. 4 items of 100 bytes ask for 416. Multiplying as size_t
    // keeps a large product from wrapping at 32 bits.
    const size_t length = size_t(items) * size + 16;
    void *pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // zlib takes Z_NULL as out of memory: deflateInit2 then fails, and ZipDeflater stays not
    // ready.
    if (pages == MAP_FAILED)
        return Z_NULL;
    *static_cast<size_t *>(pages) = length;
    return static_cast<char *>(pages) + 16;
}

void zipPagesFree(voidpf, voidpf address)
{
    // Steps back over the 16 bytes to where zipPagesAlloc put the length.
    char *pages = static_cast<char *>(address) - 16;
    ::munmap(pages, *reinterpret_cast<size_t *>(pages));
}

// A raw deflate stream kept for many inputs: started again for each, at the level it is given,
// as a new stream would start.
struct ZipDeflater
{
    z_stream stream{};
    bool ready = false;
    ZipDeflater()
    {
        // The allocators have to be set before deflateInit2, which already takes the stream's
        // memory through them.
        stream.zalloc = zipPagesAlloc;
        stream.zfree = zipPagesFree;
        ready = deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ZipDeflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    // zlib's state keeps a pointer to its z_stream, so the stream cannot be used from a copy at
    // another address.
    ZipDeflater(const ZipDeflater &) = delete;
    ZipDeflater &operator=(const ZipDeflater &) = delete;
    // The reset drops whatever the last input left, finished or not. The level is set after it and
    // before new input, so it holds from the first byte on. False when the stream could not be set
    // up at all.
    bool start(int level)
    {
        return ready && deflateReset(&stream) == Z_OK && deflateParams(&stream, level, Z_DEFAULT_STRATEGY) == Z_OK;
    }
};

// At most three windows are sampled, so the room is 3 * 64 KiB = 196608 bytes, just what a read
// buffer of zipReadBlock holds.
constexpr qint64 zipSampleWindow = 64 * 1024;
constexpr qsizetype zipSampleRoom = 3 * zipSampleWindow;
static_assert(zipReadBlock >= zipSampleRoom, "a thread's read buffer holds the samples");

// What isWorthDeflating judges, from an open file at its start: its samples read into room (of
// zipSampleRoom bytes) and deflated at the fastest level through the stream, a piece of out at a
// time, for their length in zlib's own format (the raw bytes, a two-byte header and a four-byte
// check: what compress2 makes of them).
bool zipSamplesWorthDeflating(QFile &file, char *room, ZipDeflater &deflater, char *out, qsizetype outRoom)
{
    // Reading the samples moves the file's position, so a caller that goes on with the same file
    // has to seek back to its start.
    const qint64 size = file.size();
    qsizetype length = std::max<qint64>(0, file.read(room, zipSampleWindow));
    if (ovZipHasCompressedMagic(QByteArray::fromRawData(room, length)))
        return false;
    // Windows from the middle and the end as well: a file may start with a text header and go on
    // with compressed or random data (or the other way round).
    if (size > 3 * zipSampleWindow) {
        for (const qint64 at : {size / 2 - zipSampleWindow / 2, size - zipSampleWindow}) {
            if (!file.seek(at))
                break;
            // Each window is put right behind what was read before, so a short read leaves no gap
            // in the samples.
            length += std::max<qint64>(0, file.read(room + length, zipSampleWindow));
        }
    }
    if (length < 512)
        return true; // too little to judge; libzip stores what deflate would grow
    // The fastest level judges well enough: data it cannot shrink the usual level hardly does.
    if (!deflater.start(1))
        return true;
    z_stream &stream = deflater.stream;
    stream.next_in = reinterpret_cast<Bytef *>(room);
    stream.avail_in = uInt(length);
    int rc;
    // The output is overwritten round after round, as only total_out is of interest. Z_OK means
    // that the buffer was full and more is to come.
    do {
        stream.next_out = reinterpret_cast<Bytef *>(out);
        stream.avail_out = uInt(outRoom);
        rc = ::deflate(&stream, Z_FINISH);
    } while (rc == Z_OK);
    if (rc != Z_STREAM_END)
        return true;
    // Of 65536 sampled bytes a packed length of 64000 passes, since 6400000 is below 65536 * 98 =
    // 6422528, while 64500 gives 6450000 and does not.
    const qint64 packed = qint64(stream.total_out) + 2 + 4;
    // Less than 2 % saved does not pay for deflating here and inflating on every reader.
    return packed * 100 < qint64(length) * 98;
}

} // namespace

// Sets up buffers and a stream for a single question, as addPathEntry asks it. OVZipFolderPlan
// calls the sampling itself, with the buffers each of its threads keeps.
bool OVZipArchive::isWorthDeflating(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // libzip reports the unreadable file when it packs it
    QByteArray room(zipSampleRoom, Qt::Uninitialized);
    QByteArray out(64 * 1024, Qt::Uninitialized);
    ZipDeflater deflater;
    return zipSamplesWorthDeflating(file, room.data(), deflater, out.data(), out.size());
}

// What one thread that lays a folder out reads, deflates and holds through, kept for all its
// files (with the deflate stream's own half of it): about 600 KiB, taken once and given back
// whole when the thread is done.
struct OVZipFolderPlan::Scratch
{
    // Serves the samples first and the file's contents afterwards; the samples are done with
    // before the file is read from its start.
    ZipPageBuffer read{zipReadBlock};
    ZipPageBuffer out{64 * 1024};
    // Collects a file's first deflated bytes. A result that fits in here needs no spill file,
    // provided the shared budget has room for it.
    ZipPageBuffer held{heldPiece};
    ZipDeflater deflater;
};

// Reads a file once and records its CRC-32, its MD5 if wanted, and its deflated bytes, either in
// memory or as a range of the spill file. When deflating gains nothing it still returns true with
// neither of the two set, and writeWith stores the file from its path. False comes with the reason
// in why.
bool OVZipFolderPlan::deflateFile(File &file, QFile &in, Scratch &scratch, OVZipFolderSpill &spill, int spillIndex,
                                  std::atomic<qint64> &inMemory, QString *why)
{
    // A file's first deflated bytes are held in memory while the folder's budget has room; past
    // the piece held, or past the budget at the end, they go to the thread's spill file.
    if (!scratch.deflater.start(6)) {
        *why = QStringLiteral("it cannot be deflated");
        return false;
    }
    z_stream &stream = scratch.deflater.stream;
    std::optional<OVCryptoDigest> md5;
    if (file.wantsMd5)
        md5.emplace(OVCryptoDigest::Md5);
    // Only a first look, so that bytes are not held when the budget is already used up. The room
    // is claimed at the end, once the file's deflated size is known.
    const bool mayHold = inMemory.load() < deflatedInMemoryBudget;
    qsizetype held = 0;
    QTemporaryFile *spillFile = nullptr;
    qint64 spillStart = -1;
    quint32 deflatedCrc = 0;
    bool spillFailed = false;
    const auto toSpill = [&](QByteArrayView bytes) {
        // A file's bytes are put behind those of earlier files, and the start is kept so that
        // writeWith can find them again.
        if (!spillFile) {
            spillFile = spill.file(spillIndex);
            if (!spillFile || !spillFile->seek(spillFile->size()))
                return false;
            spillStart = spillFile->pos();
        }
        return spillFile->write(bytes.data(), bytes.size()) == bytes.size();
    };
    const auto emitBytes = [&](QByteArrayView bytes) {
        deflatedCrc = OVZipArchive::crc32(deflatedCrc, bytes);
        // Bytes are held while nothing has been spilled and they still fit. The first piece that
        // does not fit sends the held ones ahead of itself, and from then on all go straight to
        // the spill file, so their order is kept.
        if (!spillFile && mayHold && held + bytes.size() <= scratch.held.size()) {
            std::memcpy(scratch.held.data() + held, bytes.data(), size_t(bytes.size()));
            held += bytes.size();
            return;
        }
        if (!spillFile && !toSpill(QByteArrayView(scratch.held.data(), held)))
            spillFailed = true;
        held = 0;
        if (!spillFailed && !toSpill(bytes))
            spillFailed = true;
    };
    const auto run = [&](int flush) {
        int rc;
        // Repeats while the output buffer comes back full. If the last round filled it exactly,
        // one more call finds nothing to do and returns Z_BUF_ERROR; that ends the loop and is no
        // failure, which is why the reading loop tests for Z_STREAM_ERROR alone.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(scratch.out.data());
            stream.avail_out = uInt(scratch.out.size());
            rc = ::deflate(&stream, flush);
            emitBytes(QByteArrayView(scratch.out.data(), scratch.out.size() - qsizetype(stream.avail_out)));
        } while (stream.avail_out == 0 && rc == Z_OK);
        return rc;
    };
    quint32 crc = 0;
    qint64 total = 0;
    qint64 n;
    while ((n = in.read(scratch.read.data(), scratch.read.size())) > 0) {
        const QByteArrayView piece(scratch.read.data(), n);
        crc = OVZipArchive::crc32(crc, piece);
        if (md5)
            md5->addData(piece);
        total += n;
        stream.next_in = reinterpret_cast<Bytef *>(scratch.read.data());
        stream.avail_in = uInt(n);
        if (run(Z_NO_FLUSH) == Z_STREAM_ERROR || spillFailed)
            break;
    }
    if (n < 0 || total != file.size) {
        *why = n < 0 ? in.errorString() : QStringLiteral("it changed while it was packed");
        return false;
    }
    // Z_FINISH writes out what the stream still holds and its final block; without them the bytes
    // could not be unpacked.
    if (!spillFailed && run(Z_FINISH) != Z_STREAM_END)
        spillFailed = true;
    if (spillFailed) {
        *why = QStringLiteral("its packed bytes cannot be kept");
        return false;
    }
    file.crc = crc;
    if (md5)
        file.md5 = md5->result();
    const qint64 deflatedSize = qint64(stream.total_out);
    if (deflatedSize >= file.size) {
        // Stored as it is: what it wrote to the spill is given back.
        if (spillFile)
            spillFile->resize(spillStart);
        return true;
    }
    file.deflatedCrc = deflatedCrc;
    // Claims the room first and looks afterwards, so two threads cannot both take the last of it.
    // With a budget of 100, 70 in use and 40 held, the sum is 110: the claim is given back and the
    // bytes are spilled.
    if (!spillFile && inMemory.fetch_add(held) + held <= deflatedInMemoryBudget) {
        file.deflated = QByteArray(scratch.held.data(), held);
        return true;
    }
    // Without a spill file at this point the claim was made and did not fit, so it has to be
    // undone. A file that had spilled already never claimed anything.
    if (!spillFile) {
        inMemory -= held;
        if (!toSpill(QByteArrayView(scratch.held.data(), held))) {
            *why = QStringLiteral("its packed bytes cannot be kept");
            return false;
        }
    }
    // An offset of 0 or more is what marks the file as spilled for writeWith.
    file.spillIndex = spillIndex;
    file.spillOffset = spillStart;
    file.spillSize = deflatedSize;
    return true;
}

// Lays out an archive of folder without writing it. An empty return has two meanings: with
// suitable false and error untouched, the folder holds a link or a file too large for 32-bit
// sizes; with suitable true, something failed and error says what. On success the archive's size
// and CRC-32 are known before any of its bytes are sent.
std::optional<OVZipFolderPlan> OVZipFolderPlan::make(const QString &folder, const std::function<bool(const QString &)> &wantsMd5,
                                                     bool *suitable, OVError *error)
{
    *suitable = true;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        OVError::fail(error, packError(OVZipArchive::ErrorInvalidSource, QStringLiteral("\"%1\" is not a folder.").arg(folder)));
        return std::nullopt;
    }
    const QDir base(folderInfo.absoluteFilePath());
    // The same entries in the same order as zipFolder.
    QStringList paths;
    QDirIterator it(base.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    OVZipFolderPlan plan;
    plan.m_spill = std::make_shared<OVZipFolderSpill>();
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        if (info.isSymLink()) {
            *suitable = false;
            return std::nullopt;
        }
        File file;
        file.path = path;
        file.name = base.relativeFilePath(path);
        // The question is asked on the calling thread, before the helpers start, and with the path
        // relative to the folder. Folders are not asked about.
        file.wantsMd5 = !info.isDir() && wantsMd5 && wantsMd5(file.name);
        file.modified = info.lastModified();
        if (info.isDir()) {
            file.isDirectory = true;
            file.name += QLatin1Char('/');
            file.mode = zipModeOf(path, S_IFDIR, 0755);
        } else {
            // This length is what the entry's header will announce, so each later reading of the
            // file has to give exactly as many bytes.
            file.size = info.size();
            file.mode = zipModeOf(path, S_IFREG, 0644);
            if (file.size >= zipRecordLimit) {
                *suitable = false;
                return std::nullopt;
            }
        }
        plan.m_files.append(file);
    }

    // Each file read once, a few at a time, for its CRC-32 (and, when asked, its MD5); those
    // worth deflating are deflated as they are read.
    std::atomic<qsizetype> next{0};
    std::atomic<int> spillIndexes{0};
    std::atomic<qint64> inMemory{0};
    std::mutex failureMutex;
    std::optional<OVError> failure;
    // The threads take file numbers from one counter, so a file is handled by a single thread and
    // its fields need no lock. After a failure a thread finishes the file at hand and takes no
    // more.
    const auto work = [&] {
        Scratch scratch;
        // One number for each thread, so no two of them append to the same spill file.
        const int spillIndex = spillIndexes++;
        for (qsizetype i = next++; i < plan.m_files.size() && !failure; i = next++) {
            File &file = plan.m_files[i];
            if (file.isDirectory)
                continue;
            const auto cannotRead = [&](const QString &why) {
                std::lock_guard<std::mutex> lock(failureMutex);
                // The first failure is the one reported; later ones are dropped.
                if (!failure)
                    failure = packError(OVZipArchive::ErrorInvalidSource, QStringLiteral("\"%1\" cannot be read: %2").arg(file.path, why));
            };
            QFile in(file.path);
            if (!in.open(QIODevice::ReadOnly)) {
                cannotRead(in.errorString());
                continue;
            }
            // An empty file has nothing to deflate and is left as stored. Sampling moves the
            // position, hence the seek that follows.
            const bool deflate = file.size > 0
                && zipSamplesWorthDeflating(in, scratch.read.data(), scratch.deflater, scratch.out.data(), scratch.out.size());
            if (!in.seek(0)) {
                cannotRead(in.errorString());
                continue;
            }
            if (deflate) {
                QString why;
                if (!deflateFile(file, in, scratch, *plan.m_spill, spillIndex, inMemory, &why))
                    cannotRead(why);
                continue;
            }
            // A file that will be stored is read whole as well: its CRC-32 goes into the header
            // before the body, and writeWith compares with it when it reads the file again.
            std::optional<OVCryptoDigest> md5;
            if (file.wantsMd5)
                md5.emplace(OVCryptoDigest::Md5);
            qint64 total = 0;
            qint64 n;
            while ((n = in.read(scratch.read.data(), scratch.read.size())) > 0) {
                const QByteArrayView piece(scratch.read.data(), n);
                file.crc = OVZipArchive::crc32(file.crc, piece);
                if (md5)
                    md5->addData(piece);
                total += n;
            }
            if (n < 0 || total != file.size)
                cannotRead(n < 0 ? in.errorString() : QStringLiteral("it changed while it was packed"));
            else if (md5)
                file.md5 = md5->result();
        }
    };
    // The calling thread works too: ten files give 3 helpers, one file gives none, and an empty
    // folder gives -1, which starts none either.
    const qsizetype helpers = std::min<qsizetype>(plan.m_files.size(), 4) - 1;
    std::vector<std::thread> running;
    for (qsizetype i = 0; i < helpers; ++i)
        running.emplace_back(work);
    work();
    // Joined before failure is read and before any return, since the helpers use variables of this
    // function.
    for (std::thread &helper : running)
        helper.join();
    if (failure) {
        OVError::fail(error, *failure);
        return std::nullopt;
    }
    // A trial run without a sink through the code that later writes, so the size and the CRC-32
    // found here are those of the archive as it will be sent.
    OVZipRecordWriter measure;
    if (!plan.writeWith(measure, true, error, nullptr))
        return std::nullopt;
    plan.m_size = measure.size();
    plan.m_crc = measure.crc32();
    return plan;
}

// Gives the raw MD5s under their entry names, for the files that wantsMd5 chose in make.
QHash<QString, QByteArray> OVZipFolderPlan::md5s() const
{
    QHash<QString, QByteArray> md5s;
    for (const File &file : m_files) {
        if (file.wantsMd5)
            md5s.insert(file.name, file.md5);
    }
    return md5s;
}

// Sends the planned entries to writer in the order of the list. Measuring and writing share this
// code because both must give beginEntry the same values; otherwise the size and CRC-32 found by
// make would not fit the bytes sent.
bool OVZipFolderPlan::writeWith(OVZipRecordWriter &writer, bool measuring, OVError *error, QHash<QString, QByteArray> *md5s) const
{
    const auto cannotWrite = [&] {
        return OVError::fail(error, writer.tooLarge()
                                        ? packError(OVZipArchive::ErrorInvalidSource, QStringLiteral("The files are too large to be stored together."))
                                        : packError(OVZipArchive::ErrorCannotWrite, QStringLiteral("The archive could not be written.")));
    };
    // Measuring moves no file contents, so no pages are taken for it.
    std::optional<ZipPageBuffer> buffer;
    if (!measuring)
        buffer.emplace(zipReadBlock);
    for (const File &file : m_files) {
        const bool spilled = file.spillOffset >= 0;
        const bool deflated = file.deflated || spilled;
        // The length as stored: 0 for a folder, the deflated length for bytes in memory or in a
        // spill file, else the file's own. The unpacked length in file.size is announced beside
        // it.
        const qint64 body = file.isDirectory ? 0 : file.deflated ? file.deflated->size() : spilled ? file.spillSize : file.size;
        if (!writer.beginEntry(file.name, file.crc, file.size, body, deflated ? file.deflatedCrc : file.crc, deflated,
                               file.modified, file.mode))
            return cannotWrite();
        if (md5s && file.wantsMd5)
            md5s->insert(file.name, file.md5);
        if (body == 0)
            continue;
        if (measuring) {
            writer.skipBody();
        } else if (spilled) {
            // The position of a spill file is wherever its last use left it, so the body's own
            // start is sought before reading.
            QTemporaryFile *spill = m_spill ? m_spill->file(file.spillIndex) : nullptr;
            if (!spill || !spill->seek(file.spillOffset))
                return cannotWrite();
            for (qint64 left = file.spillSize; left > 0;) {
                const qint64 n = spill->read(buffer->data(), std::min<qint64>(left, buffer->size()));
                if (n <= 0 || !writer.writeBody(QByteArrayView(buffer->data(), n)))
                    return cannotWrite();
                left -= n;
            }
        } else if (file.deflated) {
            if (!writer.writeBody(*file.deflated))
                return cannotWrite();
        } else {
            // Read again as it is stored, and checked to be what was read for the layout and
            // its digest.
            bool writeFailed = false;
            // The header has already announced file.crc, and the writer joins it to the archive's
            // CRC-32 unseen, so a file that differs from the layout has to fail here.
            if (!zipCopyCheckedFile(file.path, file.size, file.crc, *buffer, [&](QByteArrayView piece) { return writer.writeBody(piece); },
                                    &writeFailed, error))
                return writeFailed ? cannotWrite() : false;
        }
    }
    return writer.finish() || cannotWrite();
}

// The bytes given to sink add up to the size and CRC-32 that make found. md5s, when given, is
// emptied first; after a false it may hold only some of the files.
bool OVZipFolderPlan::write(const OVZipRecordWriter::Sink &sink, OVError *error, QHash<QString, QByteArray> *md5s) const
{
    if (md5s)
        md5s->clear();
    OVZipRecordWriter writer(sink);
    return writeWith(writer, false, error, md5s);
}

// Finds where the bytes of a stored entry lie in the archive, as offset and length, the form
// unzipFileRange takes, so that they can be used in place. Nothing is returned for a name that is
// absent and for what this short reading does not cover: deflated, encrypted or doubled entries,
// 64-bit archives and records that do not fit together.
std::optional<std::pair<qint64, qint64>> OVZipArchive::storedEntryRange(const QString &zipPath, const QString &name)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // The bytes go through uchar because a signed char of 0xff would widen to -1 and fill the
    // upper bits.
    const auto u16 = [](const char *p) { return quint32(uchar(p[0])) | (quint32(uchar(p[1])) << 8); };
    const auto u32 = [&](const char *p) { return u16(p) | (u16(p + 2) << 16); };
    // The end record, within the last 64 KiB and its 22 bytes (the comment may precede it).
    const qint64 tail = std::min<qint64>(size, 0xffff + 22);
    if (tail < 22 || !file.seek(size - tail))
        return std::nullopt;
    const QByteArray end = file.read(tail);
    qsizetype at = -1;
    // Searched from the back, so in an archive without a comment the first try, 22 bytes before
    // the end, finds the record.
    for (qsizetype i = end.size() - 22; i >= 0; --i)
        if (u32(end.constData() + i) == 0x06054b50) {
            at = i;
            break;
        }
    if (at < 0)
        return std::nullopt;
    // The end record has the number of entries at byte 10, the directory's length at 12 and its
    // start at 16.
    const quint32 count = u16(end.constData() + at + 10);
    const quint32 directorySize = u32(end.constData() + at + 12);
    const quint32 directoryStart = u32(end.constData() + at + 16);
    // Start and length are added as 64-bit numbers, since two 32-bit values could wrap to a small
    // sum. The bound of 64 MiB limits what is read into memory next.
    if (count == 0xffff || directoryStart == 0xffffffffu || qint64(directoryStart) + directorySize > size
        || directorySize > 64 * 1024 * 1024 || !file.seek(directoryStart))
        return std::nullopt; // 64-bit archives are left to the general path
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != qsizetype(directorySize))
        return std::nullopt;
    const QByteArray wanted = name.toUtf8();
    qsizetype p = 0;
    std::optional<std::pair<qint64, qint64>> found;
    for (quint32 i = 0; i < count; ++i) {
        // Each record has to begin with its signature, so a wrong length in the one before it is
        // noticed here instead of being followed.
        if (p + 46 > directory.size() || u32(directory.constData() + p) != 0x02014b50)
            return std::nullopt;
        const char *record = directory.constData() + p;
        const quint32 flags = u16(record + 8), method = u16(record + 10);
        const quint32 compressed = u32(record + 20), plain = u32(record + 24);
        const quint32 nameLength = u16(record + 28), extraLength = u16(record + 30), commentLength = u16(record + 32);
        const quint32 localOffset = u32(record + 42);
        if (p + 46 + nameLength > directory.size())
            return std::nullopt;
        // The walk goes on after a match, because a second entry of the same name has to be
        // noticed.
        if (QByteArray(record + 46, nameLength) == wanted) {
            // Two entries of one name: the unpacking's last one wins; this path answers none.
            if (found || method != 0 || (flags & 0x1) || compressed != plain || compressed == 0xffffffffu)
                return std::nullopt;
            QFile local(zipPath);
            if (!local.open(QIODevice::ReadOnly) || !local.seek(localOffset))
                return std::nullopt;
            const QByteArray header = local.read(30);
            if (header.size() != 30 || u32(header.constData()) != 0x04034b50 || u16(header.constData() + 8) != 0)
                return std::nullopt;
            // The local header has name and extra lengths of its own, and its extra field may
            // differ from the directory's, so they are read from there. A header at 100 with a
            // name of 5 bytes and no extra field puts the data at 135.
            const qint64 start = qint64(localOffset) + 30 + u16(header.constData() + 26) + u16(header.constData() + 28);
            // The data has to end before the directory starts, or the range would take in bytes
            // that are not the entry's.
            if (start + qint64(compressed) > directoryStart)
                return std::nullopt;
            found = std::make_pair(start, qint64(compressed));
        }
        p += 46 + nameLength + extraLength + commentLength;
    }
    return found;
}

// Lists the entries under the names the archive gives them, without the path checks of unpacking,
// so a name may be absolute or contain "..". A single unreadable entry fails the whole list.
std::optional<QList<OVZipArchive::Entry>> OVZipArchive::entriesOfZipFile(const QString &zipPath, OVError *error)
{
    ZipHandle archive = openForReading(zipPath, error);
    if (!archive)
        return std::nullopt;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QList<Entry> entries;
    // The count comes from the archive, so at most 100000 places are set aside ahead of reading; a
    // longer list still grows as needed.
    entries.reserve(qsizetype(qMax<zip_int64_t>(0, qMin<zip_int64_t>(count, 100000))));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0) {
            OVError::fail(error, unzipError(ErrorCorruptEntry, libzipMessage(archive.get())));
            return std::nullopt;
        }
        Entry entry;
        entry.name = QString::fromUtf8(st.name);
        // 0 stands for a size the archive does not state as well as for an empty entry.
        entry.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        entry.isStored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        if (st.valid & ZIP_STAT_MTIME)
            entry.modified = QDateTime::fromSecsSinceEpoch(st.mtime, Qt::UTC);
        const EntryKind kind = kindOfEntry(archive.get(), zip_uint64_t(i), entry.name);
        entry.isDirectory = kind.isDirectory && !kind.isSymbolicLink;
        entry.isSymbolicLink = kind.isSymbolicLink;
        entries.append(entry);
    }
    return entries;
}

void OVZipReader::Closer::operator()(zip *archive) const
{
    if (archive)
        zip_discard(archive);
}

// Goes over the entries once and takes the archive over only when it gets to the end of them;
// after a failure m_archive stays empty and read() finds no file. No file is unpacked here, but
// link targets are read, as they have to be judged.
OVZipReader::OVZipReader(const QString &zipPath, const OVZipArchive::Limits &limits, OVError *error)
{
    ZipHandle archive = openForReading(zipPath, error);
    if (!archive)
        return;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) {
        OVError::fail(error, unzipError(OVZipArchive::ErrorCannotOpen, libzipMessage(archive.get())));
        return;
    }
    if (count > limits.maxEntries) {
        OVError::fail(error, unzipError(OVZipArchive::ErrorTooManyEntries,
                                        QStringLiteral("The archive holds %1 entries; at most %2 are accepted.").arg(count).arg(limits.maxEntries)));
        return;
    }
    qint64 declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        zip_stat_t st;
        const char *rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!rawName || zip_stat_index(archive.get(), index, 0, &st) != 0) {
            OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry, libzipMessage(archive.get())));
            return;
        }
        // The same capped sum as in extractEntries: limit + 1 stands for a size that is too large
        // by itself.
        if (st.valid & ZIP_STAT_SIZE)
            declaredTotal = st.size > zip_uint64_t(limits.maxTotalUncompressedSize) ? limits.maxTotalUncompressedSize + 1
                                                                                    : declaredTotal + qint64(st.size);
        if (declaredTotal > limits.maxTotalUncompressedSize) {
            OVError::fail(error, unzipError(OVZipArchive::ErrorTooLarge, QStringLiteral("The archive would unpack to more than %1 bytes.")
                                                                               .arg(limits.maxTotalUncompressedSize)));
            return;
        }
        const QString name = QString::fromUtf8(rawName);
        const std::optional<QString> relative = relativeEntryPath(name);
        const EntryKind kind = kindOfEntry(archive.get(), index, name);
        // An empty path is accepted for a folder such as "./", which names the top of the archive,
        // but not for a file.
        if (!relative || (relative->isEmpty() && !kind.isDirectory)) {
            OVLog::warning(QStringLiteral("Refused zip entry \"%1\": it would be written outside the destination folder.").arg(name));
            OVError::fail(error, unzipError(OVZipArchive::ErrorUnsafeEntry,
                                            QStringLiteral("The archive entry \"%1\" is not allowed.").arg(name)));
            return;
        }
        if (kind.isSymbolicLink && !kind.isDirectory) {
            // Not followed here, but an archive whose link could point out is refused as a whole.
            ZipFileHandle link(zip_fopen_index(archive.get(), index, 0));
            char target[4097];
            const zip_int64_t n = link ? zip_fread(link.get(), target, sizeof target - 1) : -1;
            if (n <= 0 || !isContainedLinkTarget(QByteArray(target, int(n)))) {
                OVError::fail(error, unzipError(OVZipArchive::ErrorUnsafeEntry,
                                                QStringLiteral("The archive entry \"%1\" is a link that could point outside the destination folder.").arg(name)));
                return;
            }
        }
        // Folders and links are not entered, so read() answers for them as it does for a name the
        // archive lacks.
        if (kind.isDirectory || kind.isSymbolicLink)
            continue;
        // A name is listed once, at the place of its first entry, while the index becomes that of
        // the last one, which wins as in unpacking. The key is the tidied path: an entry "a/./b"
        // is read as "a/b".
        if (!m_entries.contains(*relative))
            m_names.append(*relative);
        m_entries.insert(*relative, index);
    }
    m_archive.reset(archive.release());
}

OVZipReader::~OVZipReader() = default;

// Unpacks one file into memory, with maxSize as the bound for this file alone. The name has to be
// in the tidied form that the constructor stored.
std::optional<QByteArray> OVZipReader::read(const QString &name, qint64 maxSize, OVError *error) const
{
    const auto entry = m_entries.constFind(name);
    if (!m_archive || entry == m_entries.cend()) {
        OVError::fail(error, unzipError(OVZipArchive::ErrorCannotOpen, QStringLiteral("The archive holds no file \"%1\".").arg(name)));
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_index(m_archive.get(), *entry, 0, &st);
    // Capped at maxSize + 1 before the conversion, so an enormous declared size cannot turn
    // negative: with a maxSize of 100, a declared 5000 becomes 101 and is refused. -1 means that
    // the archive states no size.
    const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(maxSize) + 1)) : -1;
    const auto tooLarge = [&] {
        OVError::fail(error, unzipError(OVZipArchive::ErrorTooLarge,
                                        QStringLiteral("The entry \"%1\" unpacks to more than the archive declares or allows.").arg(name)));
        return std::nullopt;
    };
    if (declared > maxSize)
        return tooLarge();
    ZipFileHandle file(zip_fopen_index(m_archive.get(), *entry, 0));
    if (!file) {
        OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry,
                                        QStringLiteral("The entry \"%1\" cannot be read: %2").arg(name, libzipMessage(m_archive.get()))));
        return std::nullopt;
    }
    QByteArray data;
    // declared is at most maxSize here, so the archive's own figures cannot make this reserve more
    // than the caller allows.
    if (declared > 0)
        data.reserve(declared);
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            OVError::fail(error, unzipError(OVZipArchive::ErrorCorruptEntry, QStringLiteral("The entry \"%1\" is damaged: %2")
                                                                                  .arg(name, QString::fromUtf8(zip_file_strerror(file.get())))));
            return std::nullopt;
        }
        if (n == 0)
            return data;
        // Checked before the piece is added. With 10 bytes declared, pieces of 8 and 5 stop at the
        // second, as 13 is more than 10; without a declared size maxSize alone decides.
        if ((declared >= 0 && data.size() + n > declared) || data.size() + n > maxSize)
            return tooLarge();
        data.append(buffer, qsizetype(n));
    }
}
