/*
 * Unpacks a briefing's stored package into its working folder and packs that folder into a package
 * again. Expansion runs in a staging folder: the outer zip yields eff.dat and eff.lst, eff.dat
 * yields the documents, their digests are compared with eff.lst, eff.xml becomes the ArincEFF
 * model, and then the tree is swapped into place. Packing first saves notes, state and eff.xml,
 * then writes eff.dat, eff.lst and the package under a lock on the folder. Folder paths derive
 * from the package hash, so a briefing without one has none. Finished one-pass packings are
 * remembered per working folder, process-wide.
 */
#include "briefings/model/BriefingPackage.h"

#include "briefings/model/BriefingEffWriter.h"
#include "briefings/model/BriefingNotesOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/HashedFile.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/files/OVFileCopy.h"
#include "platform/files/OVPrivateFiles.h"
#include "platform/foundation/OVFaultSwitch.h"
#include "platform/foundation/OVFileIdentity.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVSaveFile.h"
#include "platform/files/OVZipArchive.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomic because the inner expansion reads it on a thread of its own while the setter may run on
// another.
std::atomic<qint64> briefingPackageMaximumSize{BriefingPackage::defaultMaximumExpandedSize};

// Gives log lines a name even when the briefing is null or its display name is empty.
QString briefingPackageName(const Briefing *briefing)
{
    const QString name = briefing ? briefing->displayName() : QString();
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

// The code doubles as the index into the titles, with an empty title at 0 so that codes 1 to 3 fit
// directly: code 2 gives the "not ARINC conform" title.
OVError briefingPackageError(const Briefing *briefing, int code)
{
    static const char *const titles[] = {"", "Hash verification failed", "Briefing package is not ARINC conform",
                                         "Briefing package could not be unpacked"};
    // The range test keeps the index inside the four titles; a code such as 0 or 7 falls back to
    // the unpacking title.
    const char *title = (code >= 1 && code <= 3) ? titles[code] : "Briefing package could not be unpacked";
    return OVError(BriefingPackage::errorDomain(), code, OVLocalizedString(title),
                   briefing ? briefing->displayName() : QString());
}

// Callers return its result as their own failure. The cause, when there is one, travels as the
// underlying error, so the title stays general while the detail is kept.
bool briefingPackageFail(OVError *out, const Briefing *briefing, int code, const std::optional<OVError> &cause = {})
{
    OVError error = briefingPackageError(briefing, code);
    if (cause)
        error.setUnderlyingError(*cause);
    return OVError::fail(out, error);
}

// Every name in the folder, hidden ones included.
QStringList briefingPackageEntries(const QString &folder)
{
    // Hidden names matter to the ARINC check, which counts entries: eff.dat, eff.lst and one dot
    // file make three, and the package is refused.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Adds up the sizes the archive's directory declares, before anything is unpacked. An archive
// whose entries cannot be listed gives 0, which passes the free-space test and leaves the real
// error to the unzip that follows.
qint64 briefingPackageDeclaredSize(const QString &zipPath)
{
    const std::optional<QList<OVZipArchive::Entry>> entries = OVZipArchive::entriesOfZipFile(zipPath);
    if (!entries)
        return 0;
    qint64 total = 0;
    // A negative size counts as 0, so that it cannot lower the total.
    for (const OVZipArchive::Entry &entry : *entries)
        total += std::max<qint64>(0, entry.size);
    return total;
}

// Unpacks within what is left of the size budget and of the free space of the target's volume.
bool briefingPackageUnzip(const QString &zipPath, const QString &folder, qint64 &budget, OVError *error,
                          QHash<QString, QByteArray> *fileMd5s = nullptr, const QStringList &leftOut = {})
{
    const qint64 declared = briefingPackageDeclaredSize(zipPath);
    // The target may not exist yet (the "eff" folder does not when eff.dat is unpacked), and
    // QStorageInfo needs an existing path, so the parent is asked instead.
    QStorageInfo volume(QFileInfo(folder).exists() ? folder : QFileInfo(folder).path());
    // Refuses before the first byte is written: 300 MB declared with 200 MB free fails here and
    // leaves no half-filled volume. When the volume cannot be determined, the test is skipped and
    // unpacking goes ahead.
    if (volume.isValid() && volume.bytesAvailable() >= 0 && declared > volume.bytesAvailable())
        return OVError::fail(error, OVError(OVError::appDomain(), OVZipArchive::ErrorTooLarge,
                                            QStringLiteral("Could not unzip the archive"),
                                            QStringLiteral("The archive needs %1 bytes, but only %2 are free.")
                                                .arg(declared)
                                                .arg(volume.bytesAvailable())));
    OVZipArchive::Limits limits;
    limits.maxTotalUncompressedSize = std::max<qint64>(0, budget);
    if (!OVZipArchive::unzipFileRange(zipPath, -1, -1, folder, limits, error, {}, fileMd5s, leftOut))
        return false;
    // The budget falls by what really lies in the folder, not by the declared sizes. Files that
    // were there before the call count as well, so the folder should start out empty. After a
    // failed unzip the budget is unchanged.
    qint64 used = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        used += it.fileInfo().size();
    }
    budget -= used;
    return true;
}

// The working folders being packed, each with the thread that holds it and how often.
struct BriefingPackageFolderHolds
{
    // Guards the table; the constructor and destructor of WorkingFolderLock touch it under this
    // mutex.
    std::mutex mutex;
    std::condition_variable released;
    // Keyed by folder path. A missing key means the folder is free, so an entry must be erased
    // when its count returns to 0.
    QHash<QString, std::pair<std::thread::id, int>> held;
};

// One table for the whole process, made on first use. It orders threads of this process and says
// nothing to another process.
BriefingPackageFolderHolds &briefingPackageFolderHolds()
{
    static BriefingPackageFolderHolds holds;
    return holds;
}

// Returns true only when something was there and is now gone; a missing path gives false.
bool briefingPackageRemove(const QString &path)
{
    const QFileInfo info(path);
    // QFileInfo::exists() follows links, so a link whose target is gone reports false; the second
    // test still finds it.
    if (!info.exists() && !info.isSymLink())
        return false;
    // A link to a folder is removed as a link by the last line. Treating it as a folder would
    // empty the folder it points to.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// A hidden sibling of the target: /a/H gives /a/.H.previous. Being in the same folder keeps the
// move a plain rename, and the fixed name lets briefingPackageRemoveStaleStaging() find it after a
// crash.
QString briefingPackagePreviousPath(const QString &target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".previous");
}

// Puts the staging folder in the place of the target: one atomic exchange when the target
// exists (the old tree then sits at the staging path), one rename when it does not. Where the
// file system cannot exchange, the old tree steps aside under a fixed name first, and the next
// expansion puts it back should the process die between the two renames.
bool briefingPackageSwapIntoPlace(const QString &staging, const QString &target)
{
    // The system calls take the file system's byte encoding, not UTF-16. On failure errno is part
    // of the result: the caller turns it into the message, so nothing may overwrite it on the way
    // out.
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(target);
    if (!QFileInfo::exists(target))
        return ::rename(from.constData(), to.constData()) == 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true;
    // These three codes mean that the exchange itself is not supported here, so the two-step way
    // is tried. With another error the target still stands as it was and the swap is given up.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    const QString previous = briefingPackagePreviousPath(target);
    const QByteArray aside = QFile::encodeName(previous);
    // A rename onto a folder that is not empty fails, so a leftover of an earlier run has to go
    // first.
    QDir(previous).removeRecursively();
    if (::rename(to.constData(), aside.constData()) != 0)
        return false;
    // Between the rename above and this one there is no folder at the target path. If this one
    // fails, the old tree is moved back.
    if (::rename(from.constData(), to.constData()) != 0) {
        // The rename that moves the old tree back can set errno itself; the caller should see why
        // the swap failed.
        const int saved = errno;
        ::rename(aside.constData(), to.constData());
        errno = saved;
        return false;
    }
    // The staging path takes the old tree, so its owner removes it as in the exchange.
    ::rename(aside.constData(), from.constData());
    return true;
}

// Staging folders of earlier expansions that were killed half-way.
void briefingPackageRemoveStaleStaging(const QString &extractedFolder, const QString &hash)
{
    // Must run before an expansion makes its own staging folders, since it removes the folders of
    // this hash that carry the staging prefix.
    const QString working = QDir(extractedFolder).filePath(hash);
    const QString previous = briefingPackagePreviousPath(working);
    // With no working folder beside it, the set-aside tree is the last good expansion and goes
    // back into place. With a working folder there, the swap had got through and the set-aside
    // tree is a leftover.
    if (QFileInfo::exists(previous)) {
        if (!QFileInfo::exists(working))
            QFile::rename(previous, working);
        else
            QDir(previous).removeRecursively();
    }
    // The prefix holds the hash, so staging folders of other briefings are left alone. It matches
    // both the staging folder and the one of the inner expansion, which are named by the same
    // pattern.
    const QString prefix = QLatin1Char('.') + hash + QStringLiteral(".expand-");
    for (const QString &name : briefingPackageEntries(extractedFolder)) {
        if (name.startsWith(prefix))
            QDir(QDir(extractedFolder).filePath(name)).removeRecursively();
    }
}

QString briefingPackageLocalFile(const QString &localURL)
{
    if (localURL.startsWith(QLatin1String("file:")))
        return QUrl(localURL).toLocalFile();
    return localURL;
}

// commit() is reached only after the whole content has been accepted; a failed open or a short
// write returns false before it.
bool briefingPackageWriteAtomically(const QString &path, const QByteArray &data)
{
    OVSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Working folder lock

BriefingPackage::WorkingFolderLock::WorkingFolderLock(const Briefing *briefing) : WorkingFolderLock(workingFolderPath(briefing)) {}

// Waits until no other thread holds the folder, then counts one more hold for this thread. The
// same thread may hold a folder several times: compressWorkingFolderAtPath() takes it and
// packWorkingFolder(), called further down, takes it again, making the count 2. An empty path
// locks nothing.
BriefingPackage::WorkingFolderLock::WorkingFolderLock(const QString &workingFolder)
    : m_path(workingFolder)
{
    if (m_path.isEmpty())
        return;
    BriefingPackageFolderHolds &holds = briefingPackageFolderHolds();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(holds.mutex);
    // The condition is tested under the mutex, before waiting and after each wake-up, so a wake-up
    // meant for another folder just leads back to waiting.
    holds.released.wait(lock, [&] {
        const auto it = holds.held.constFind(m_path);
        return it == holds.held.constEnd() || it->first == self;
    });
    // A new key starts with a count of 0, so the first hold makes it 1; a nested hold finds its
    // own thread id there and adds to the count.
    auto &entry = holds.held[m_path];
    entry.first = self;
    ++entry.second;
}

// Undoes one hold. The folder becomes free when the outermost lock of the holding thread goes.
BriefingPackage::WorkingFolderLock::~WorkingFolderLock()
{
    if (m_path.isEmpty())
        return;
    BriefingPackageFolderHolds &holds = briefingPackageFolderHolds();
    {
        std::lock_guard<std::mutex> lock(holds.mutex);
        const auto it = holds.held.find(m_path);
        if (it != holds.held.end() && --it->second == 0)
            holds.held.erase(it);
    }
    // Threads waiting for different folders share one condition variable, so all are woken; waking
    // a single one could pick a thread whose folder is still held.
    holds.released.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Limits and folders

qint64 BriefingPackage::maximumExpandedSize()
{
    return briefingPackageMaximumSize.load();
}

// Zero or a negative number brings back the default limit. An expansion that has already loaded
// the old value keeps it for that level.
void BriefingPackage::setMaximumExpandedSize(qint64 bytes)
{
    briefingPackageMaximumSize.store(bytes > 0 ? bytes : defaultMaximumExpandedSize);
}

// The stored package is named by its hash, as in "<hash>.zip". An empty result means there is no
// usable package path, and callers test for that.
QString BriefingPackage::localPath(const Briefing *briefing)
{
    const QString hash = briefing ? briefing->packageHash() : QString();
    if (hash.isEmpty())
        return {};
    return OVSafePath::childPath(OVPathUtilities::orvantaBriefingsFolderPath(), hash + QStringLiteral(".zip"));
}

// An empty result has two causes: a briefing without a hash, which is not logged, and a hash
// childPath() refuses as a folder name, which is.
QString BriefingPackage::workingFolderPath(const Briefing *briefing)
{
    const QString hash = briefing ? briefing->packageHash() : QString();
    if (hash.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaTmpBriefingsFolderPath(), hash, &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the working folder name \"%1\" of a briefing: %2").arg(hash, error.description()));
    return path;
}

QString BriefingPackage::effWorkingFolderPath(const Briefing *briefing)
{
    const QString working = workingFolderPath(briefing);
    // Without the test an empty working path would turn into "/eff", an absolute path at the root
    // of the file system.
    return working.isEmpty() ? QString() : working + QStringLiteral("/eff");
}

// Named by the same hash as the working folder but under another root. Documents put here reach
// the working folder through copyArincFilesToWorkingFolder() when the briefing is packed.
QString BriefingPackage::temporaryFolderPath(const Briefing *briefing)
{
    const QString hash = briefing ? briefing->packageHash() : QString();
    if (hash.isEmpty())
        return {};
    return OVSafePath::childPath(OVPathUtilities::orvantaTmpBriefingsTemporaryFolderPath(), hash);
}

// ---------------------------------------------------------------------------------------------
// Expansion

namespace {

// Copies the bytes [offset, offset + length) of a file into a new file at target, in the kernel
// where the file system can, through user space where it cannot.
bool briefingPackageCopyRange(const QString &source, const std::pair<qint64, qint64> &range, const QString &target, OVError *error)
{
    QFile in(source);
    QFile out(target);
    // Removes the partly written target before reporting, so no short eff.dat is left in the
    // package folder.
    const auto failed = [&](const QString &why) {
        out.remove();
        return OVError::fail(error, OVError(OVError::appDomain(), OVZipArchive::ErrorCannotWrite, QStringLiteral("Could not unzip the archive"),
                                            QStringLiteral("\"%1\" could not be written: %2").arg(QFileInfo(target).fileName(), why)));
    };
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(in.isOpen() ? out.errorString() : in.errorString());
    // The kernel advances this source position itself, while the target, given no position, moves
    // on by its own file offset.
    loff_t from = range.first;
    qint64 left = range.second;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(int(in.handle()), &from, int(out.handle()), nullptr, size_t(left), 0);
        // An error and a call that copies nothing both end this loop without failing; whatever is
        // still left goes through the loop below.
        if (n <= 0)
            break;
        left -= n;
    }
    if (left > 0) {
        // Continues where the kernel stopped. For a range starting at 100 with length 1000 and 600
        // bytes copied, 400 are left: the source is read on from 700 and the target written on
        // from 600.
        if (!in.seek(range.first + (range.second - left)) || !out.seek(range.second - left))
            return failed(in.errorString());
        QByteArray block(1 << 20, Qt::Uninitialized);
        while (left > 0) {
            const qint64 n = in.read(block.data(), std::min<qint64>(left, block.size()));
            // The source ending before the range does is a failure here, not a normal end, because
            // bytes of eff.dat would be missing.
            if (n <= 0 || out.write(block.constData(), n) != n)
                return failed(n <= 0 ? in.errorString() : out.errorString());
            left -= n;
        }
    }
    // QFile buffers its writes, so a full disk may show only now; without the flush that error
    // would be lost when the file closes.
    if (!out.flush())
        return failed(out.errorString());
    return true;
}

// The flight folder unpacked straight from the package's stored eff.dat while the package itself
// is unpacked beside it (each level reads what it needs once; neither waits for the other).
struct BriefingPackageInnerExpansion
{
    // Owns the temporary folder and deletes it with the struct. Once "eff" has been renamed out of
    // it, just the empty shell goes.
    std::unique_ptr<QTemporaryDir> folder; // holds "eff"
    // Stays false when the folder could not be made or the unzip failed; the receiver then unpacks
    // eff.dat itself.
    bool unpacked = false;
    // Digests by path relative to "eff"; they describe this tree and are used only when it is the
    // one taken.
    QHash<QString, QByteArray> md5s;
};

// Starts the unpacking on its own thread and returns at once. The lambda holds copies of its
// arguments, since references could end before the thread does.
std::future<BriefingPackageInnerExpansion> briefingPackageStartInnerExpansion(const QString &packageFile,
                                                                              const std::pair<qint64, qint64> &range,
                                                                              const QString &extracted, const QString &hash)
{
    return std::async(std::launch::async, [packageFile, extracted, hash, range] {
        BriefingPackageInnerExpansion inner;
        // Made beside the staging folder, so that "eff" can later be moved over with a rename
        // instead of a copy.
        inner.folder = std::make_unique<QTemporaryDir>(QDir(extracted).filePath(QLatin1Char('.') + hash + QStringLiteral(".expand-XXXXXX")));
        if (!inner.folder->isValid())
            return inner;
        OVZipArchive::Limits limits;
        limits.maxTotalUncompressedSize = BriefingPackage::maximumExpandedSize();
        // No error is collected: a failure here is not final, because the later unpacking of
        // eff.dat reports its own.
        inner.unpacked = OVZipArchive::unzipFileRange(packageFile, range.first, range.second, inner.folder->filePath(QStringLiteral("eff")),
                                                      limits, nullptr, {}, &inner.md5s);
        return inner;
    });
}

bool briefingPackageExpandEffDat(Briefing *briefing, const QString &packageFolder, const QString &effFolder, OVError *error,
                                 const QHash<QString, QByteArray> &packageMd5s, std::future<BriefingPackageInnerExpansion> *inner);

// Unpack, verify and read in a staging folder, then swap it into the working folder. The
// briefing and its context change only once the new tree is in place.
bool briefingPackageExpandFile(Briefing *briefing, const QString &packageFile, OVError *error, bool plainNames)
{
    const QString working = BriefingPackage::workingFolderPath(briefing);
    // The plain form takes the display name as it is, so a log line for an unnamed briefing shows
    // nothing where the other form shows "(no name)".
    const QString name = plainNames ? briefing->displayName() : briefingPackageName(briefing);
    if (working.isEmpty() || packageFile.isEmpty()) {
        OVLog::error(QStringLiteral("Failed to unzip briefing %1").arg(name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorCannotUnpack,
                                   OVError(OVError::appDomain(), -1, OVLocalizedString("Briefing package could not be unpacked"),
                                           QStringLiteral("The briefing has no stored package.")));
    }
    // The folder that holds the working folders. It has to exist before QTemporaryDir can make a
    // folder in it.
    const QString extracted = QFileInfo(working).path();
    QDir().mkpath(extracted);
    briefingPackageRemoveStaleStaging(extracted, briefing->packageHash());

    // A sibling of the working folder, so that the swap is a rename within one file system. The
    // object deletes the folder on each early return below.
    QTemporaryDir staging(QDir(extracted).filePath(QLatin1Char('.') + briefing->packageHash() + QStringLiteral(".expand-XXXXXX")));
    if (!staging.isValid()) {
        OVLog::error(QStringLiteral("Failed to unzip briefing %1").arg(name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorCannotUnpack,
                                   OVError(OVError::appDomain(), OVZipArchive::ErrorCannotWrite,
                                           QStringLiteral("Could not unzip the archive"), staging.errorString()));
    }
    // A stored eff.dat is read where it lies in the package: the flight folder unpacks from there,
    // its digest is made from there, and the package folder's copy is made in the kernel; the
    // package's own unpacking leaves it out.
    const std::optional<std::pair<qint64, qint64>> datRange = OVZipArchive::storedEntryRange(packageFile, QStringLiteral("eff.dat"));
    // Both futures come from std::async, whose destructor waits for the thread. They are declared
    // after the staging folder and so end before it, which lets the error returns below leave
    // without stopping the threads by hand.
    std::future<BriefingPackageInnerExpansion> inner;
    std::future<std::optional<QByteArray>> datDigest;
    // Without a range (eff.dat is compressed or missing) nothing runs ahead: eff.dat is unpacked
    // with the rest, and the flight folder and digest are made from it later.
    if (datRange) {
        inner = briefingPackageStartInnerExpansion(packageFile, *datRange, extracted, briefing->packageHash());
        // A read error gives no digest rather than a failure. eff.dat is then missing from the
        // digest table, and briefingPackageExpandEffDat() reads the copied file instead.
        datDigest = std::async(std::launch::async, [packageFile, datRange]() -> std::optional<QByteArray> {
            QFile file(packageFile);
            if (!file.open(QIODevice::ReadOnly) || !file.seek(datRange->first))
                return std::nullopt;
            OVCryptoDigest md5(OVCryptoDigest::Md5);
            QByteArray block(1 << 20, Qt::Uninitialized);
            qint64 left = datRange->second;
            while (left > 0) {
                const qint64 n = file.read(block.data(), std::min<qint64>(left, block.size()));
                if (n <= 0)
                    return std::nullopt;
                md5.addData(QByteArrayView(block.constData(), n));
                left -= n;
            }
            const QByteArray result = md5.result();
            return result.isEmpty() ? std::nullopt : std::optional<QByteArray>(result);
        });
    }
    qint64 budget = BriefingPackage::maximumExpandedSize();
    OVError zipError;
    QHash<QString, QByteArray> packageMd5s;
    // The range copy comes second because it puts back the eff.dat that the unzip left out. Both
    // files must be there for the conformity check, which wants exactly two.
    if (!briefingPackageUnzip(packageFile, staging.path(), budget, &zipError, &packageMd5s,
                              datRange ? QStringList{QStringLiteral("eff.dat")} : QStringList())
        || (datRange && !briefingPackageCopyRange(packageFile, *datRange, staging.filePath(QStringLiteral("eff.dat")), &zipError))) {
        OVLog::error(QStringLiteral("Failed to unzip briefing %1: %2").arg(name, zipError.description()));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorCannotUnpack, zipError);
    }
    // Waits for the digest thread, then enters the result under the key an ordinary unpacking
    // would have used, so the next step need not know where it came from.
    if (datDigest.valid()) {
        if (const std::optional<QByteArray> md5 = datDigest.get())
            packageMd5s.insert(QStringLiteral("eff.dat"), *md5);
    }

    const QString effFolder = staging.path() + QStringLiteral("/eff");
    OVError expandError;
    if (!briefingPackageExpandEffDat(briefing, staging.path(), effFolder, &expandError, packageMd5s, inner.valid() ? &inner : nullptr)) {
        OVLog::error(QStringLiteral("Could not expand eff.dat (briefing: %1): %2")
                         .arg(briefingPackageName(briefing), expandError.title()));
        return OVError::fail(error, expandError);
    }

    const QString effXml = effFolder + QStringLiteral("/eff.xml");
    // The hash list has matched by now, but that does not show that the flight folder has its
    // index; without eff.xml there is no model to build.
    if (!QFileInfo(effXml).isFile()) {
        OVLog::error(QStringLiteral("Cannot find file eff.xml (briefing: %1)").arg(briefingPackageName(briefing)));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorNotArincConform);
    }
    OVError readError;
    // Read from the staging folder, before the swap, so that a file the model cannot read leaves
    // the earlier expansion in place.
    ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(effXml), briefing->managedObjectContext(), &readError);
    if (!eff) {
        OVLog::error(QStringLiteral("expandArchive: arincEFF is nil (briefing: %1)").arg(briefingPackageName(briefing)));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorNotArincConform, readError);
    }

    if (!briefingPackageSwapIntoPlace(staging.path(), working)) {
        // Taken first, because logging and deleting the object could change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        OVLog::error(QStringLiteral("Could not move the expanded briefing %1 into place: %2").arg(name, reason));
        // The model was already made in the context; without this it would stay there belonging to
        // no briefing.
        briefing->managedObjectContext()->deleteObject(eff);
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorCannotUnpack,
                                   OVError(OVError::appDomain(), OVZipArchive::ErrorCannotWrite,
                                           QStringLiteral("Could not unzip the archive"), reason));
    }
    // The staging path now holds the previous expansion (or nothing); the folder object removes it.
    briefing->setArincEFF(eff);
    // Sets the other side of the link as well. The notes are read last, when the model is attached
    // and the files are at their final paths.
    eff->setBriefing_(briefing);
    BriefingNotesOperations::readNotes(briefing);
    return true;
}

} // namespace

// Finds the package by the hash, while expandArchive() goes by the stored local URL. The error is
// reset first, so a value left from an earlier call cannot be taken for a new one; a null briefing
// returns false with the error empty.
bool BriefingPackage::expandArchiveWithError(Briefing *briefing, OVError *error)
{
    if (error)
        *error = OVError();
    if (!briefing)
        return false;
    return briefingPackageExpandFile(briefing, localPath(briefing), error, false);
}

// Has no way to hand an error back, so the reason for a failure is found in the log alone.
bool BriefingPackage::expandArchive(Briefing *briefing)
{
    if (!briefing)
        return false;
    return briefingPackageExpandFile(briefing, briefingPackageLocalFile(briefing->localURL_()), nullptr, true);
}

bool BriefingPackage::isARINCConformPackageContents(const QStringList &fileNames)
{
    // With exactly two names and both suffixes required, there must be one of each. "X1.DAT" with
    // "x1.lst" passes; two .dat files fail, and so does a pair with a third file beside it.
    if (fileNames.size() != 2)
        return false;
    const auto hasSuffix = [&](const QString &suffix) {
        return std::any_of(fileNames.cbegin(), fileNames.cend(), [&](const QString &name) {
            return QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
        });
    };
    return hasSuffix(QStringLiteral("dat")) && hasSuffix(QStringLiteral("lst"));
}

// Gives the two files the names the expansion looks for: "ABC.DAT" is copied to "eff.dat". The
// originals stay, so the folder may hold four entries afterwards; the conformity check therefore
// has to come before this call.
void BriefingPackage::normalizeExtractedEFFPackageAtPath(const QString &packageFolder)
{
    const QStringList names = briefingPackageEntries(packageFolder);
    if (names.size() != 2)
        return;
    const QDir folder(packageFolder);
    for (const QString &name : names) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != QLatin1String("dat") && suffix != QLatin1String("lst"))
            continue;
        const QString standard = QStringLiteral("eff.") + suffix;
        if (name.compare(standard, Qt::CaseInsensitive) == 0)
            continue;
        const QString target = folder.filePath(standard);
        // The copy is made under a side name and renamed when complete, so a copy that breaks off
        // does not appear as eff.dat. QFile::copy() and QFile::rename() do not overwrite, which is
        // why old files are removed first.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (QFile::copy(folder.filePath(name), partial)) {
            QFile::remove(target);
            QFile::rename(partial, target);
        }
        // Clears what a failed copy or rename left; after success there is nothing under this
        // name.
        QFile::remove(partial);
    }
}

namespace {
// The 16 bytes a hash list's Base64 digest names: strict Base64 (no white space, length a multiple
// of 4); nothing for any other text, which then matches no file.
std::optional<QByteArray> briefingPackageDecodedMd5(const QString &base64MD5)
{
    if (base64MD5.isEmpty() || base64MD5.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : base64MD5) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(base64MD5.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test sorts out other notations: 16 bytes make 24 Base64 characters, while an MD5
    // in hex has 32, which pass the multiple-of-4 test but decode to 24 bytes and are refused
    // here.
    if (!decoded || decoded.decoded.size() != 16)
        return std::nullopt;
    return decoded.decoded;
}

// Both sides must exist. An unreadable file and an undecodable text are both "nothing", and
// comparing the two optionals directly would call them equal.
bool briefingPackageDigestMatches(const std::optional<QByteArray> &digest, const QString &base64MD5)
{
    const std::optional<QByteArray> expected = briefingPackageDecodedMd5(base64MD5);
    return digest && expected && *digest == *expected;
}

// The digests of files, a few at once: each file is read by one thread, none twice.
QList<std::optional<QByteArray>> briefingPackageDigestsOfFiles(const QStringList &paths)
{
    // Sized in advance, so each thread writes to its own slot and the results keep the order of
    // the paths.
    QList<std::optional<QByteArray>> digests(paths.size());
    // The threads share this counter: taking an index and advancing it is one step, so no two get
    // the same file, and a thread busy with a large file does not hold up the rest.
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++)
            digests[i] = BriefingPackage::md5BytesFromFileAtPath(paths.at(i));
    };
    // The calling thread works too, hence the minus one: 10 files give 3 helpers, 1 file gives
    // none. An empty list gives -1, and the loop does not run.
    const qsizetype helpers = std::min<qsizetype>(paths.size(), 4) - 1;
    std::vector<std::future<void>> running;
    for (qsizetype i = 0; i < helpers; ++i)
        running.push_back(std::async(std::launch::async, work));
    work();
    // The helpers work on local variables through references, so they must be finished before the
    // function returns.
    for (std::future<void> &helper : running)
        helper.get();
    return digests;
}
} // namespace

// The entry for a package folder that is already unpacked: without an inner expansion, eff.dat is
// unpacked here. Digests passed in, keyed by path relative to the package folder, save reading
// eff.dat once more.
bool BriefingPackage::expandEffDatInFolder(Briefing *briefing, const QString &packageFolder, const QString &effFolder,
                                           OVError *error, const QHash<QString, QByteArray> &packageMd5s)
{
    return briefingPackageExpandEffDat(briefing, packageFolder, effFolder, error, packageMd5s, nullptr);
}

namespace {
// Checks the two files, unpacks eff.dat into effFolder, then verifies eff.dat and the listed
// documents against eff.lst. The verification comes after the unpacking, so a false result can
// leave unverified documents in effFolder; in briefingPackageExpandFile() they go with the staging
// folder.
bool briefingPackageExpandEffDat(Briefing *briefing, const QString &packageFolder, const QString &effFolder, OVError *error,
                                 const QHash<QString, QByteArray> &packageMd5s, std::future<BriefingPackageInnerExpansion> *inner)
{
    if (error)
        *error = OVError();
    const QString name = briefingPackageName(briefing);
    const QStringList entries = briefingPackageEntries(packageFolder);
    // Has to come before the unpacking: effFolder may lie inside this folder, and "eff" would be a
    // third entry.
    if (!BriefingPackage::isARINCConformPackageContents(entries)) {
        OVLog::error(QStringLiteral("Briefing package not ARINC conform (briefing: %1): expected exactly .lst and .dat, got %2 file(s)")
                         .arg(name)
                         .arg(entries.size()));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorNotArincConform);
    }
    const QString datFile = QDir(packageFolder).filePath(QStringLiteral("eff.dat"));
    const QString lstFile = QDir(packageFolder).filePath(QStringLiteral("eff.lst"));
    if (!QFileInfo::exists(datFile))
        BriefingPackage::normalizeExtractedEFFPackageAtPath(packageFolder);

    // Each level has the whole budget: the outer level holds little more than eff.dat, whose
    // contents are the inner level, so a shared budget would refuse half-size packages. The free
    // space is checked against what is really left.
    qint64 budget = BriefingPackage::maximumExpandedSize();
    OVError zipError;
    // Tested again after the renaming, since the copy may have failed or eff.dat may be a folder.
    if (!QFileInfo(datFile).isFile()) {
        OVLog::error(QStringLiteral("Could not expand eff.dat (briefing: %1)").arg(name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorCannotUnpack, zipError);
    }
    // The check code is the digest of eff.dat: made as the package was unpacked, or else read
    // while eff.dat unpacks (which only reads it).
    const QString realPackageFolder = QFileInfo(packageFolder).canonicalFilePath();
    // The digests are keyed by relative path, so both sides are brought to their real paths first;
    // "eff.dat" is then the key. A copy just made by the renaming is not in the table and is read
    // below.
    const QString realDat = QFileInfo(datFile).canonicalFilePath();
    const auto knownDat = realPackageFolder.isEmpty() || realDat.isEmpty()
                              ? packageMd5s.cend()
                              : packageMd5s.constFind(QDir(realPackageFolder).relativeFilePath(realDat));
    std::future<std::optional<QByteArray>> datDigest;
    if (knownDat == packageMd5s.cend())
        datDigest = std::async(std::launch::async, [datFile] { return BriefingPackage::md5BytesFromFileAtPath(datFile); });
    // The documents are digested as they are unpacked, so they need not be read again. The flight
    // folder unpacked from the package meanwhile is taken when it is whole; else eff.dat is unpacked.
    QHash<QString, QByteArray> unpackedMd5s;
    bool unpacked = false;
    // Waits for the thread that started with the outer unpacking.
    if (inner && inner->valid()) {
        BriefingPackageInnerExpansion expansion = inner->get();
        const QString expanded = expansion.folder ? expansion.folder->filePath(QStringLiteral("eff")) : QString();
        // The tree is taken only when it is whole and effFolder does not exist yet, so it cannot
        // mix with other files. If the rename fails, unpacked stays false and the tree is deleted
        // with its temporary folder.
        if (expansion.unpacked && !QFileInfo::exists(effFolder)
            && ::rename(QFile::encodeName(expanded).constData(), QFile::encodeName(effFolder).constData()) == 0) {
            // Copied only after the rename, so the digests belong to the files now in effFolder.
            // On the other way the unzip below fills the table.
            unpackedMd5s = expansion.md5s;
            unpacked = true;
        }
    }
    if (!unpacked && !briefingPackageUnzip(datFile, effFolder, budget, &zipError, &unpackedMd5s)) {
        OVLog::error(QStringLiteral("Could not expand eff.dat (briefing: %1)").arg(name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorCannotUnpack, zipError);
    }
    // knownDat is read only when no digest thread was started, and that is exactly when the entry
    // was found.
    const std::optional<QByteArray> datMd5 = datDigest.valid() ? datDigest.get() : std::optional<QByteArray>(*knownDat);

    // The hash list is checked in every build and setting: a package that cannot prove its
    // content is refused.
    QFile list(lstFile);
    QByteArray listData;
    if (list.open(QIODevice::ReadOnly))
        listData = list.readAll();
    // A missing, an unreadable and an empty eff.lst end the same way, as a failed verification.
    if (listData.isEmpty()) {
        OVLog::error(QStringLiteral("No check codes in eff.lst (briefing: %1)").arg(name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorHashVerificationFailed);
    }
    const OVXMLDocument document(listData);
    const QList<OVXMLNode> checkcodes = document.isNull() ? QList<OVXMLNode>()
                                                          : document.nodesForXPath(QStringLiteral("//hashfilelist/checkcode"));
    // Exactly one check code: with none there is nothing to compare, and with two it would be open
    // which one counts. A list that is not valid XML gives an empty result and is refused as well.
    if (checkcodes.size() != 1) {
        OVLog::error(QStringLiteral("No check codes in eff.lst (briefing: %1)").arg(name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorHashVerificationFailed);
    }
    // Compared before the list's entries are followed; this one digest covers the whole of
    // eff.dat.
    if (!briefingPackageDigestMatches(datMd5, checkcodes.first().stringValue())) {
        OVLog::error(QStringLiteral("CRC-Fail %1 (briefing: %2)").arg(datFile, name));
        return briefingPackageFail(error, briefing, BriefingPackage::ErrorHashVerificationFailed);
    }

    // Every listed entry is confined first; the files' digests are then made side by side.
    QStringList filePaths;
    QStringList fileDigests;
    for (const OVXMLNode &node : document.nodesForXPath(QStringLiteral("//hashfilelist/hashedfile"))) {
        const OVXMLElement element = node.toElement();
        const QString href = element.attributeValue(QStringLiteral("href"));
        const QString text = node.stringValue();
        OVError confineError;
        // The path comes from the package's own text. An empty href and one that resolveUnder()
        // turns down both end as an empty path, and the package is refused before a file is
        // opened.
        const QString path = href.isEmpty() ? QString() : OVSafePath::resolveUnder(effFolder, href, &confineError);
        if (path.isEmpty()) {
            OVLog::error(QStringLiteral("Refused hashed file \"%1\" (briefing: %2)").arg(href, name));
            return briefingPackageFail(error, briefing, BriefingPackage::ErrorNotArincConform, confineError);
        }
        const QFileInfo info(path);
        // The packer lists folders with an empty digest; a listed file must be there and match.
        if (info.isDir()) {
            if (text.isEmpty())
                continue;
            OVLog::error(QStringLiteral("CRC-Fail, file %1 (briefing: %2)").arg(path, name));
            return briefingPackageFail(error, briefing, BriefingPackage::ErrorHashVerificationFailed);
        }
        // A text that is no MD5 digest cannot match, so the refusal comes before time is spent on
        // reading files. A listed file with an empty digest ends here too.
        if (!briefingPackageDecodedMd5(text)) {
            OVLog::error(QStringLiteral("CRC-Fail, file %1 (briefing: %2)").arg(path, name));
            return briefingPackageFail(error, briefing, BriefingPackage::ErrorHashVerificationFailed);
        }
        filePaths.append(path);
        fileDigests.append(text);
    }
    // Files the unpacking digested by their real path; any other is read (none, normally).
    const QString realEffFolder = QFileInfo(effFolder).canonicalFilePath();
    // Runs parallel to filePaths and fileDigests: the same index means the same document in all
    // three.
    QList<std::optional<QByteArray>> digests(filePaths.size());
    QStringList unknownPaths;
    QList<qsizetype> unknownSlots;
    for (qsizetype i = 0; i < filePaths.size(); ++i) {
        // The real path makes different spellings meet: "./A.pdf" and "A.pdf" both lead to the key
        // "A.pdf". A file that does not exist has no real path; it goes to the unknown ones, gets
        // no digest and fails the comparison below.
        const QString real = QFileInfo(filePaths.at(i)).canonicalFilePath();
        const auto known = real.isEmpty() || realEffFolder.isEmpty() ? unpackedMd5s.cend()
                                                                     : unpackedMd5s.constFind(QDir(realEffFolder).relativeFilePath(real));
        if (known != unpackedMd5s.cend()) {
            digests[i] = *known;
        } else {
            unknownPaths.append(filePaths.at(i));
            unknownSlots.append(i);
        }
    }
    const QList<std::optional<QByteArray>> readDigests = briefingPackageDigestsOfFiles(unknownPaths);
    // Puts the read digests back in their places: if documents 1 and 3 were unknown, unknownSlots
    // is {1, 3} and the second digest goes to index 3.
    for (qsizetype k = 0; k < unknownSlots.size(); ++k)
        digests[unknownSlots.at(k)] = readDigests.at(k);
    for (qsizetype i = 0; i < filePaths.size(); ++i) {
        if (!briefingPackageDigestMatches(digests.at(i), fileDigests.at(i))) {
            OVLog::error(QStringLiteral("CRC-Fail, file %1 (briefing: %2)").arg(filePaths.at(i), name));
            return briefingPackageFail(error, briefing, BriefingPackage::ErrorHashVerificationFailed);
        }
    }
    return true;
}
} // namespace

// Builds the model from a flight folder that is already laid out, without unpacking or verifying.
bool BriefingPackage::readEFFDataAtPath(Briefing *briefing, const QString &effFolder)
{
    if (!briefing)
        return false;
    const QString effXml = QDir(effFolder).filePath(QStringLiteral("eff.xml"));
    if (!QFileInfo(effXml).isFile()) {
        OVLog::error(QStringLiteral("Cannot find file eff.xml (briefing: %1)").arg(briefingPackageName(briefing)));
        return false;
    }
    ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(effXml), briefing->managedObjectContext());
    // Set before the test for null: when eff.xml cannot be read the briefing loses its previous
    // model, whereas a missing eff.xml returns earlier and leaves it attached.
    briefing->setArincEFF(eff);
    if (!eff) {
        OVLog::error(QStringLiteral("expandArchive: arincEFF is nil (briefing: %1)").arg(briefingPackageName(briefing)));
        return false;
    }
    eff->setBriefing_(briefing);
    BriefingNotesOperations::readNotes(briefing);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Packing

namespace {
std::optional<QList<HashedFile>> briefingPackageDigests(const QString &effFolder);
QByteArray briefingPackageHashList(QList<HashedFile> files, const QString &checkcode);
} // namespace

// Does the whole packing in one call, on the thread that may use the briefing. The lock spans
// saving and packing, so another thread's packing of this folder cannot come in between.
bool BriefingPackage::compressWorkingFolderAtPath(Briefing *briefing, const QString &targetPath, OVError *error, QByteArray *packageMd5)
{
    if (!briefing || targetPath.isEmpty())
        return false;
    const WorkingFolderLock hold(briefing);
    // Removed first, so that after a failure no older package stands at the target looking like
    // the new one.
    if (QFileInfo::exists(targetPath))
        QFile::remove(targetPath);
    // The saves and the copying come before the packing because the zip takes what lies in the
    // folder at that moment; later changes would miss the package.
    BriefingNotesOperations::saveNotes(briefing);
    BriefingStateOperations::saveBriefingState(briefing);
    copyArincFilesToWorkingFolder(briefing);
    return packEFFBriefingToPath(briefing, targetPath, error, packageMd5);
}

// The first half of a packing in two steps. What needs the briefing happens here, and the job
// returned holds nothing but strings, so packWorkingFolder() can run on another thread without the
// briefing. The lock ends with this call and is taken anew there.
std::optional<BriefingPackage::PackingJob> BriefingPackage::prepareWorkingFolderForPacking(Briefing *briefing, const QString &targetPath,
                                                                                          OVError *error)
{
    const auto refused = [&](const QString &why) -> std::optional<PackingJob> {
        OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Briefing could not be packed"), why));
        return std::nullopt;
    };
    if (!briefing || targetPath.isEmpty())
        return refused(QStringLiteral("No briefing or no target was given."));
    PackingJob job;
    job.workingFolder = workingFolderPath(briefing);
    job.effFolder = effWorkingFolderPath(briefing);
    job.targetPath = targetPath;
    job.name = briefingPackageName(briefing);
    if (job.workingFolder.isEmpty() || !QFileInfo(job.effFolder).isDir())
        return refused(QStringLiteral("The briefing has no expanded package."));
    const WorkingFolderLock hold(job.workingFolder);
    if (QFileInfo::exists(targetPath))
        QFile::remove(targetPath);
    BriefingNotesOperations::saveNotes(briefing);
    BriefingStateOperations::saveBriefingState(briefing);
    copyArincFilesToWorkingFolder(briefing);
    // Written here because packWorkingFolder() has no model to write it from. On failure there is
    // no job, so an outdated eff.xml is not packed.
    if (!persistEFFIntoWorkingFolder(briefing)) {
        OVLog::error(QStringLiteral("Could not pack briefing %1: eff.xml could not be written.").arg(job.name));
        return refused(QStringLiteral("eff.xml could not be written."));
    }
    return job;
}

namespace {
// The package written in one pass from a laid-out flight folder: eff.dat's bytes go straight into
// the package (its length and CRC-32 are known from the layout) and into the working folder's
// eff.dat, while threads digest them as eff.dat (the check code) and, when the caller asks for its
// digest, as the package; each top document's digest (the hash list) was made as it was read for
// the layout. eff.lst, which needs the check code, follows eff.dat in the file; the central
// directory names eff.lst first, as packages of this system list them.
bool briefingPackageWriteInOnePass(const BriefingPackage::PackingJob &job, const OVZipFolderPlan &plan, const QString &datFile,
                                   const QString &lstFile, OVError *error, QByteArray *packageMd5)
{
    const auto failed = [&](const QString &why) {
        OVLog::error(QStringLiteral("Could not pack briefing %1: %2").arg(job.name, why));
        QFile::remove(job.targetPath);
        return OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Briefing could not be packed"), why));
    };
    const QString folder = QFileInfo(job.targetPath).absolutePath();
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("The folder \"%1\" could not be created.").arg(folder));
    // Both files are written beside their places and renamed into them once whole (not synced:
    // the package is a copy of what the folder holds).
    QTemporaryFile out(QDir(folder).filePath(QLatin1Char('.') + QFileInfo(job.targetPath).fileName() + QStringLiteral(".XXXXXX")));
    QTemporaryFile dat(datFile + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return failed(out.errorString());
    if (!dat.open())
        return failed(dat.errorString());
    // Digesting the package costs time, so it is done only when the caller asked for the result.
    std::optional<OVBackgroundDigest> packageDigest;
    if (packageMd5)
        packageDigest.emplace(OVCryptoDigest::Md5);
    OVBackgroundDigest datDigest(OVCryptoDigest::Md5);
    // The package's bytes pass through here in file order, which is why the digest can be made on
    // the way without reading the file again. Returning false stops the writer.
    OVZipRecordWriter package([&](QByteArrayView bytes) {
        if (OVFaultSwitch::fails(OVFaultSwitch::Step::Write) || out.write(bytes.data(), bytes.size()) != bytes.size())
            return false;
        if (packageDigest)
            packageDigest->addData(bytes);
        return true;
    });
    const QDateTime now = QDateTime::currentDateTime();
    // The entry's header goes ahead of the body, so length and CRC must be known already; the plan
    // supplies them. eff.dat is stored uncompressed, hence the same size twice.
    if (!package.beginEntry(QStringLiteral("eff.dat"), plan.crc32(), plan.size(), plan.size(), plan.crc32(), false, now, S_IFREG | 0644))
        return failed(out.errorString());
    OVError writeError;
    QHash<QString, QByteArray> md5s;
    // Produces eff.dat's bytes once and hands each block to three receivers: the check code's
    // digest, the working folder's eff.dat and the package. If this fails while writeError has
    // code 0, the files' own error texts are reported instead.
    if (!plan.write([&](QByteArrayView bytes) {
            datDigest.addData(bytes);
            return !OVFaultSwitch::fails(OVFaultSwitch::Step::Write) && dat.write(bytes.data(), bytes.size()) == bytes.size()
                   && package.writeBody(bytes);
        }, &writeError, &md5s))
        return failed(writeError.code() == 0 ? out.errorString() + QLatin1Char(' ') + dat.errorString() : writeError.description());
    // One entry per visible top-level name: files with the digest from the layout, folders with an
    // empty one. A file without a digest stops the packing, since the list could not vouch for it.
    QList<HashedFile> files;
    for (const QString &name : briefingPackageEntries(job.effFolder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const auto md5 = md5s.constFind(name);
        if (md5 != md5s.cend())
            files.append(HashedFile(name, *md5));
        else if (QFileInfo(QDir(job.effFolder).filePath(name)).isDir())
            files.append(HashedFile(name, QByteArray()));
        else
            return failed(QStringLiteral("A file of the briefing could not be read."));
    }
    // The result is complete only after the last block, which is why eff.lst is built at this
    // point and follows eff.dat.
    const QString checkcode = QString::fromLatin1(datDigest.result().toBase64());
    const QByteArray hashList = checkcode.isEmpty() ? QByteArray() : briefingPackageHashList(files, checkcode);
    if (hashList.isEmpty())
        return failed(QStringLiteral("A file of the briefing could not be read."));
    if (!briefingPackageWriteAtomically(lstFile, hashList))
        return failed(QStringLiteral("eff.lst could not be written."));
    // The numbers give the order in the central directory: entry 1 (eff.lst) before entry 0
    // (eff.dat). The flush brings write errors out before the file is renamed.
    if (!package.addBytes(QStringLiteral("eff.lst"), hashList, true, now, S_IFREG | 0644) || !package.finish({1, 0}) || !out.flush())
        return failed(out.errorString());
    if (!dat.flush())
        return failed(dat.errorString());
    out.close();
    dat.close();
    // eff.dat goes first and the package last, so a package appears at the target only when the
    // working folder's eff.dat is in place too.
    for (QTemporaryFile *file : {&dat, &out}) {
        const QString target = file == &dat ? datFile : job.targetPath;
        if (OVFaultSwitch::fails(OVFaultSwitch::Step::Rename))
            return failed(QString::fromLatin1(OVFaultSwitch::describe(OVFaultSwitch::Step::Rename)));
        if (::rename(QFile::encodeName(file->fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            return failed(QString::fromLocal8Bit(std::strerror(errno)));
        // The temporary name is gone after the rename, so the object has nothing left to delete.
        // QTemporaryFile creates files for the owner alone; the chmod gives the usual 0644, less
        // what the creation mask forbids.
        file->setAutoRemove(false);
        ::chmod(QFile::encodeName(target).constData(), OVPrivateFiles::withinCreationMask(0644));
    }
    if (packageMd5)
        *packageMd5 = packageDigest->result();
    return true;
}
} // namespace

namespace {
// What a working folder held when it was last packed, and the package made of it: a later packing
// of the same contents gives that package a second name instead of writing it again (the store's
// rows repack an active briefing after each save, and a send that follows packs the same folder).
// The package's digest, when the packing that made it was asked for it.
struct BriefingPackageLastPacking
{
    // The digest made by briefingPackageFolderContents(); comparing it shows whether the folder
    // has changed.
    QByteArray contents;
    QString package;
    // Empty when that packing was not asked for it; it is then computed at the first reuse that
    // needs it.
    QByteArray md5;
    // The package file as last seen. A different identity means the file was replaced, changed or
    // removed, and it is not reused.
    OVFileIdentity identity;
};

// To be held for each access to the table below, though not during file work.
std::mutex &briefingPackageLastPackingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Keyed by working folder, one packing each. It lives in memory, so the first packing after a
// start writes the package anew.
QHash<QString, BriefingPackageLastPacking> &briefingPackageLastPackings()
{
    static QHash<QString, BriefingPackageLastPacking> packings;
    return packings;
}

// A digest of what the folder holds: every entry's name, type and permissions; a small file's
// bytes (packing rewrites eff.xml and the state file each time, mostly with the same bytes); a
// larger file's identity, size and times, which any write changes. Empty when an entry cannot be
// read. knownMd5s: the digests of files by their relative paths that were just read for packing,
// which are not read again.
QByteArray briefingPackageFolderContents(const QString &folder, const QHash<QString, QByteArray> &knownMd5s)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    // A directory iterator promises no order; without sorting, the same folder could give two
    // different digests.
    paths.sort();
    OVCryptoDigest digest(OVCryptoDigest::Sha256);
    for (const QString &path : std::as_const(paths)) {
        struct stat st;
        // lstat describes a link itself, not its target. One entry that cannot be read empties the
        // whole result, which rules out both reuse and remembering.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        const QByteArray name = QDir(folder).relativeFilePath(path).toUtf8();
        QByteArray record = name + '\0' + QByteArray::number(quint32(st.st_mode)) + ' ' + QByteArray::number(qint64(st.st_size));
        // Up to 1 MiB the content counts, so a file rewritten with the same bytes is still the
        // same. Above that, reading would cost too much time and the file's metadata stands in for
        // it.
        if (S_ISREG(st.st_mode) && st.st_size <= 1024 * 1024) {
            const auto known = knownMd5s.constFind(QString::fromUtf8(name));
            const std::optional<QByteArray> md5 =
                known != knownMd5s.cend() && known->size() == 16 ? *known : BriefingPackage::md5BytesFromFileAtPath(path);
            if (!md5)
                return {};
            record += ' ' + md5->toHex();
        } else if (!S_ISDIR(st.st_mode)) {
            // The change time is included because the system sets it on each write, even when a
            // program puts the modification time back.
            record += ' ' + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
                + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' '
                + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
        }
        // The length in front keeps neighbouring records apart: "ab" and "c" give "2:ab1:c", while
        // "a" and "bc" give "1:a2:bc"; simply joined, both would be "abc".
        digest.addData(QByteArray::number(record.size()) + ':' + record);
    }
    return digest.result();
}

// The last package of the folder under a second name at target, when it still holds what it held
// and the folder's contents are the same.
bool briefingPackageReuseLastPacking(const BriefingPackage::PackingJob &job, const QByteArray &contents, QByteArray *packageMd5)
{
    if (contents.isEmpty())
        return false;
    BriefingPackageLastPacking last;
    {
        std::lock_guard<std::mutex> lock(briefingPackageLastPackingMutex());
        const auto it = briefingPackageLastPackings().constFind(job.workingFolder);
        if (it == briefingPackageLastPackings().cend())
            return false;
        // Copied out, so that the lock is free again before the file work below.
        last = *it;
    }
    // Both must hold: the folder unchanged and the old package still the file that was remembered.
    // A package that is gone has no identity and fails the second test.
    if (last.contents != contents || OVFileIdentity::of(last.package) != last.identity)
        return false;
    // The digest of a package made without one is read from it (it is still what was written).
    const QByteArray md5 = !packageMd5 || !last.md5.isEmpty() ? last.md5 : OVCrypto::md5OfFile(last.package);
    if (packageMd5 && md5.isEmpty())
        return false;
    // When the target is the remembered package itself there is nothing to do, and removing it
    // would destroy the one copy. A missing target has an empty real path and so counts as
    // different.
    if (QFileInfo(last.package).canonicalFilePath() != QFileInfo(job.targetPath).canonicalFilePath()) {
        QFile::remove(job.targetPath);
        // A false result is no failure of the packing; the caller then writes the package from the
        // documents.
        if (!OVFileCopy::linkOrCopyWithoutReplacing(last.package, job.targetPath))
            return false;
    }
    // The new name changed the package's change time (and the digest may be known now): what is
    // remembered follows, so that the next packing of the same folder finds it as well.
    {
        std::lock_guard<std::mutex> lock(briefingPackageLastPackingMutex());
        // Looked up again because another thread may have changed the table meanwhile; the entry
        // is updated only if it still names the same package.
        const auto it = briefingPackageLastPackings().find(job.workingFolder);
        const std::optional<OVFileIdentity> renamed = OVFileIdentity::of(last.package);
        if (it != briefingPackageLastPackings().end() && it->package == last.package && renamed) {
            it->identity = *renamed;
            it->md5 = md5;
        }
    }
    if (packageMd5)
        *packageMd5 = md5;
    return true;
}

// Called after a successful packing, with the contents digest taken before it. When the folder or
// the new package could not be read, the old entry is dropped, since it no longer describes the
// last packing.
void briefingPackageRememberPacking(const BriefingPackage::PackingJob &job, const QByteArray &contents, const QByteArray &md5)
{
    BriefingPackageLastPacking last;
    last.contents = contents;
    last.package = job.targetPath;
    last.md5 = md5;
    const std::optional<OVFileIdentity> identity = OVFileIdentity::of(job.targetPath);
    std::lock_guard<std::mutex> lock(briefingPackageLastPackingMutex());
    if (contents.isEmpty() || !identity) {
        briefingPackageLastPackings().remove(job.workingFolder);
        return;
    }
    last.identity = *identity;
    briefingPackageLastPackings().insert(job.workingFolder, last);
}
} // namespace

// Works from the job alone, without the briefing or its context. It tries three ways in turn:
// reuse the last package, write in one pass from a layout, or zip eff.dat first and the package
// after it. On failure the target is removed.
bool BriefingPackage::packWorkingFolder(const PackingJob &job, OVError *error, QByteArray *packageMd5)
{
    const WorkingFolderLock hold(job.workingFolder);
    const auto failed = [&](const QString &why) {
        OVLog::error(QStringLiteral("Could not pack briefing %1: %2").arg(job.name, why));
        QFile::remove(job.targetPath);
        return OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Briefing could not be packed"), why));
    };
    if (job.workingFolder.isEmpty() || !QFileInfo(job.effFolder).isDir())
        return failed(QStringLiteral("The briefing has no expanded package."));
    const QString datFile = QDir(job.workingFolder).filePath(QStringLiteral("eff.dat"));
    const QString lstFile = QDir(job.workingFolder).filePath(QStringLiteral("eff.lst"));
    // Most flight folders are laid out first and written once, straight into the package.
    bool suitable = true;
    OVError planError;
    // The predicate picks the documents named in the hash list: "a.pdf" qualifies, "maps/a.pdf"
    // and ".a.pdf" do not.
    const std::optional<OVZipFolderPlan> plan = OVZipFolderPlan::make(
        job.effFolder, [](const QString &relative) { return !relative.contains(QLatin1Char('/')) && !relative.startsWith(QLatin1Char('.')); },
        &suitable, &planError);
    if (plan) {
        // Passes on the digests from the layout, so that small documents are not read a second
        // time.
        const QByteArray contents = briefingPackageFolderContents(job.effFolder, plan->md5s());
        if (briefingPackageReuseLastPacking(job, contents, packageMd5)) {
            return true;
        }
        // Stays empty when the caller wants no digest, and is remembered that way.
        QByteArray md5;
        if (!briefingPackageWriteInOnePass(job, *plan, datFile, lstFile, error, packageMd5 ? &md5 : nullptr))
            return false;
        briefingPackageRememberPacking(job, contents, md5);
        if (packageMd5)
            *packageMd5 = md5;
        return true;
    }
    // No plan has two meanings: with suitable still true something went wrong and the packing
    // fails; with false the folder merely does not fit the one-pass way, and the steps below take
    // over. They neither look up nor remember a last packing.
    if (suitable)
        return failed(planError.description());
    // The documents' digests are made while they are zipped: both only read the same files.
    auto digests = std::async(std::launch::async, [folder = job.effFolder] { return briefingPackageDigests(folder); });
    OVError zipError;
    const bool zipped = OVZipArchive::zipFolder(job.effFolder, datFile, false, &zipError);
    // Fetched before the zip result is tested, so the digest thread has finished reading the
    // folder on both outcomes.
    const std::optional<QList<HashedFile>> files = digests.get();
    if (!zipped)
        return failed(zipError.description());
    // One read of eff.dat gives its check code and the CRC the package's entry needs.
    QString checkcode;
    quint32 datCrc = 0;
    {
        QFile dat(datFile);
        OVBackgroundDigest md5(OVCryptoDigest::Md5);
        QByteArray block(256 * 1024, Qt::Uninitialized);
        // Ends at 0 only when the file was read to its end. A failed open or a read error leaves
        // -1, the check code stays empty, and the packing stops instead of listing the digest of
        // half a file.
        qint64 n = -1;
        if (dat.open(QIODevice::ReadOnly)) {
            while ((n = dat.read(block.data(), block.size())) > 0) {
                md5.addData(QByteArrayView(block.constData(), n));
                datCrc = OVZipArchive::crc32(datCrc, QByteArrayView(block.constData(), n));
            }
        }
        if (n == 0)
            checkcode = QString::fromLatin1(md5.result().toBase64());
    }
    const QByteArray hashList = files && !checkcode.isEmpty() ? briefingPackageHashList(*files, checkcode) : QByteArray();
    if (hashList.isEmpty())
        return failed(QStringLiteral("A file of the briefing could not be read."));
    if (!briefingPackageWriteAtomically(lstFile, hashList))
        return failed(QStringLiteral("eff.lst could not be written."));
    // eff.dat is a zip itself: stored, not deflated once more. One pass writes the package and
    // makes its digest.
    OVBackgroundDigest packageDigest(OVCryptoDigest::Md5);
    const auto digestWritten = [&packageDigest](QByteArrayView bytes) { packageDigest.addData(bytes); };
    // eff.lst can come first here because eff.dat is already on disk and its check code known. The
    // CRC from the read above goes along with eff.dat's entry.
    if (!OVZipArchive::zipFilesInOnePass({{lstFile, QStringLiteral("eff.lst"), std::nullopt, true},
                                          {datFile, QStringLiteral("eff.dat"), datCrc, false}},
                                         job.targetPath, digestWritten, &zipError))
        return failed(zipError.description());
    if (packageMd5)
        *packageMd5 = packageDigest.result();
    return true;
}

// Writes the model back over the folder's own eff.xml, which is both template and target. Without
// a folder or a model it returns false and leaves the file untouched.
bool BriefingPackage::persistEFFIntoWorkingFolder(Briefing *briefing, OVError *error)
{
    const QString effFolder = effWorkingFolderPath(briefing);
    const QString path = effFolder + QStringLiteral("/eff.xml");
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    // What the model does not read of the file stays in it.
    if (effFolder.isEmpty() || !eff || !BriefingEffWriter::writeEFF(eff, path, path, error)) {
        OVLog::error(QStringLiteral("could not write to URL:'%1'").arg(QUrl::fromLocalFile(path).toString()));
        return false;
    }
    return true;
}

namespace {
// The top-level entries of an EFF folder with the digests of its files (folders have none); none
// when a file cannot be read, which would make a package that cannot be verified.
std::optional<QList<HashedFile>> briefingPackageDigests(const QString &effFolder)
{
    QList<HashedFile> files;
    QStringList paths;
    QList<qsizetype> fileSlots;
    for (const QString &name : briefingPackageEntries(effFolder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = QDir(effFolder).filePath(name);
        // Notes the position the entry is about to take. For A.pdf, the folder Maps and Z.pdf,
        // fileSlots is {0, 2}, so the second digest later goes to entry 2 and Maps keeps its empty
        // one.
        if (!QFileInfo(path).isDir()) {
            paths.append(path);
            fileSlots.append(files.size());
        }
        files.append(HashedFile(name, QByteArray()));
    }
    const QList<std::optional<QByteArray>> digests = briefingPackageDigestsOfFiles(paths);
    for (qsizetype i = 0; i < digests.size(); ++i) {
        if (!digests.at(i))
            return std::nullopt;
        files[fileSlots.at(i)].setHashData(*digests.at(i));
    }
    return files;
}
} // namespace

// Builds the list for an eff.dat that already exists and must have been made from the same folder,
// since the two are read separately. An empty result stands for an unreadable file on either side.
QByteArray BriefingPackage::hashListForFolder(const QString &effFolder, const QString &datFile)
{
    const QString checkcode = base64md5FromFileAtPath(datFile);
    if (checkcode.isEmpty())
        return {};
    const std::optional<QList<HashedFile>> files = briefingPackageDigests(effFolder);
    return files ? briefingPackageHashList(*files, checkcode) : QByteArray();
}

namespace {
// Takes the list by value because it sorts it. The check code comes first, then one element per
// entry, in the form that briefingPackageExpandEffDat() reads back.
QByteArray briefingPackageHashList(QList<HashedFile> files, const QString &checkcode)
{
    // Plain order of UTF-16 code units: capitals before small letters, no locale.
    std::sort(files.begin(), files.end(), [](const HashedFile &a, const HashedFile &b) {
        return QString::compare(a.hrefString(), b.hrefString(), Qt::CaseSensitive) < 0;
    });
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("hashfilelist"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    root.setAttribute(QStringLiteral("toolVersion"), QStringLiteral("1.0"));
    root.addChild(OVXMLElement::elementWithName(QStringLiteral("checkcode"), checkcode));
    for (const HashedFile &file : files) {
        OVXMLElement entry = root.addChildElementWithName(QStringLiteral("hashedfile"));
        entry.setAttribute(QStringLiteral("href"), file.hrefString());
        // A folder's element stays without text; on expansion an empty text is accepted for
        // folders and refused for files.
        if (!file.hashData().isEmpty())
            entry.setStringValue(QString::fromLatin1(file.hashData().toBase64()));
    }
    OVXMLDocument document(root);
    document.setCharacterEncoding(QStringLiteral("UTF-8"));
    return document.XMLData();
}
} // namespace

// Writes eff.xml and then packs, leaving the notes and the state file as they are.
// compressWorkingFolderAtPath() already holds the folder's lock when it calls this;
// packWorkingFolder() takes it again for the packing itself.
bool BriefingPackage::packEFFBriefingToPath(Briefing *briefing, const QString &targetPath, OVError *error, QByteArray *packageMd5)
{
    const QString working = workingFolderPath(briefing);
    const QString effFolder = effWorkingFolderPath(briefing);
    if (working.isEmpty() || !QFileInfo(effFolder).isDir())
        return OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Briefing could not be packed"),
                                            QStringLiteral("The briefing has no expanded package.")));
    const auto failed = [&](const QString &why) {
        OVLog::error(QStringLiteral("Could not pack briefing %1: %2").arg(briefingPackageName(briefing), why));
        return OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Briefing could not be packed"), why));
    };
    if (!persistEFFIntoWorkingFolder(briefing))
        return failed(QStringLiteral("eff.xml could not be written."));
    return packWorkingFolder(PackingJob{working, effFolder, targetPath, briefingPackageName(briefing)}, error, packageMd5);
}

// Brings documents from the temporary folder into the flight folder, replacing those of the same
// path. Without a model or one of the folders it does nothing.
void BriefingPackage::copyArincFilesToWorkingFolder(Briefing *briefing)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    const QString temporary = temporaryFolderPath(briefing);
    const QString effFolder = effWorkingFolderPath(briefing);
    if (!eff || temporary.isEmpty() || effFolder.isEmpty())
        return;
    for (ArincDocument *document : eff->allArincDocuments()) {
        const QString file = document->file();
        // The file name comes from the model, so it is resolved under both folders; if either
        // result is empty, the document is skipped.
        const QString source = file.isEmpty() ? QString() : OVSafePath::resolveUnder(temporary, file);
        const QString target = file.isEmpty() ? QString() : OVSafePath::resolveUnder(effFolder, file);
        // A document with no file in the temporary folder keeps the copy the working folder has.
        if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isFile())
            continue;
        // Copied under a side name first, so that a failed copy leaves the existing document as it
        // was.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (QFile::copy(source, partial)) {
            QFile::remove(target);
            QFile::rename(partial, target);
        }
        QFile::remove(partial);
    }
}

QString BriefingPackage::compressWorkingFolderSimple(Briefing *briefing)
{
    const QString temporary = temporaryFolderPath(briefing);
    if (temporary.isEmpty())
        return {};
    // The zip lies next to the folder being zipped, not inside it, so it cannot take itself in.
    // The name is the same for all briefings: use or move the file before the next call.
    const QString target = QDir(OVPathUtilities::orvantaTmpBriefingsTemporaryFolderPath()).filePath(QStringLiteral("workingDir.zip"));
    if (!OVZipArchive::zipFolder(temporary, target))
        return {};
    return target;
}

// Deletes the stored package and forgets its URL. The file is found by the hash; the URL serves
// only as the sign that a package is recorded.
bool BriefingPackage::removeArchive(Briefing *briefing)
{
    if (!briefing || briefing->localURL_().isEmpty())
        return false;
    const QString path = localPath(briefing);
    if (path.isEmpty() || !QFileInfo::exists(path) || !QFile::remove(path))
        return false;
    // Cleared only after the file is really gone, so a failed removal keeps the briefing pointing
    // at its package.
    briefing->setLocalURL_(QString());
    return true;
}

// False also when there was no folder, so the result says whether something was removed, not
// whether the path is free now.
bool BriefingPackage::removeWorkingFolder(Briefing *briefing)
{
    const QString path = workingFolderPath(briefing);
    return !path.isEmpty() && briefingPackageRemove(path);
}

bool BriefingPackage::removeTemporaryFolder(Briefing *briefing)
{
    const QString path = temporaryFolderPath(briefing);
    return !path.isEmpty() && briefingPackageRemove(path);
}

// ---------------------------------------------------------------------------------------------
// Digests

std::optional<QByteArray> BriefingPackage::md5BytesFromFileAtPath(const QString &path)
{
    // Folders and missing files give nothing, which the comparisons treat as a mismatch. An empty
    // file does have a digest.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    file.close();
    const QByteArray digest = OVCrypto::md5OfFile(path);
    // An MD5 digest has 16 bytes; another length means the file could not be digested.
    if (digest.size() != 16)
        return std::nullopt;
    return digest;
}

// The notation used in eff.lst: 16 bytes become 24 characters. Empty when the file has no digest.
QString BriefingPackage::base64md5FromFileAtPath(const QString &path)
{
    const std::optional<QByteArray> digest = md5BytesFromFileAtPath(path);
    return digest ? QString::fromLatin1(digest->toBase64()) : QString();
}

// The same digest as 32 capital hex digits; empty when the file cannot be read.
QString BriefingPackage::MD5HashFromFile(const QString &path)
{
    const std::optional<QByteArray> digest = md5BytesFromFileAtPath(path);
    return digest ? hexStringFromData(*digest) : QString();
}

// Two digits per byte with leading zeros kept: the bytes 10 and 255 give "0AFF".
QString BriefingPackage::hexStringFromData(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

// Empty text on either side is a mismatch, so an unreadable file does not pass against a missing
// expected value. Small and capital hex digits count as equal.
bool BriefingPackage::checkFileAtPath(const QString &path, const QString &md5HexString)
{
    const QString actual = MD5HashFromFile(path);
    return !actual.isEmpty() && !md5HexString.isEmpty() && actual.compare(md5HexString, Qt::CaseInsensitive) == 0;
}

// Compares the decoded bytes, not the texts, so an expected value that is not strict Base64 of 16
// bytes gives false.
bool BriefingPackage::checkFileAtPathWithBase64MD5(const QString &path, const QString &base64MD5)
{
    return briefingPackageDigestMatches(md5BytesFromFileAtPath(path), base64MD5);
}
