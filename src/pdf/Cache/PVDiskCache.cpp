/*
 * Keeps page images as files in one directory, together with an index file of their records, and
 * trims them to a byte allowance. Storing puts a record holding the image into the index at once
 * and queues the file write; the write's completion settles the record's disk size and lets the
 * image go. Loading finds a record first, then answers from that pending image or reads the file,
 * directly or on the reader stack. The record index calls back into the cache as its delegate,
 * which keeps the byte total and the files in step with the records. m_objectMutex guards the
 * index pointer and its loading, m_diskSpaceLock the byte total. Saving the index and evicting are
 * requested through atomic flags and carried out later by timers.
 */
#include "pdf/Cache/PVDiskCache.h"

#include "pdf/Cache/PVOperationStack.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperation.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVPropertyList.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QStorageInfo>
#include <QThreadPool>

#include <cmath>

// One image file written on the writer queue.
class PVDiskWriteOperation : public OVOperation
{
public:
    PVDiskWriteOperation(const QImage &image, const QString &path, PVDiskCache::EncryptionHelper encryption)
        : m_image(image), m_path(path), m_encryption(std::move(encryption))
    {
    }
    // These fields let the cache match queued writes by file or document; storeImage fills them
    // before the operation is queued. main() writes to the const m_path.
    QString path;
    QString uid;
    quint64 page = 0;
    QSizeF size;

    void main() override
    {
        if (isCancelled())
            return;
        QImage image;
        {
            // cancel() can drop m_image from another thread, so a local copy is taken and the slow
            // encoding runs without the lock.
            std::lock_guard lock(m_imageMutex);
            image = m_image;
        }
        const QByteArray bytes = m_encryption(image);
        // Encoding can take long, so cancellation is checked again before the disk is touched.
        // Empty bytes mean encoding failed; m_diskSize then stays 0, which the completion block
        // treats as no file.
        if (isCancelled() || bytes.isEmpty() || !PVCreateFoldersFromPath(QFileInfo(m_path).absolutePath()) || isCancelled())
            return;
        // QSaveFile writes to a temporary file and replaces the target on commit, so an
        // interrupted write does not leave half an image at m_path.
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            PVLogWarning(QStringLiteral("Error while writing image: %1").arg(file.errorString()));
            m_failed = true;
            return;
        }
        m_diskSize = quint64(QFileInfo(m_path).size());
    }
    // Frees the pixels of a write that is still waiting. The flag is set before the image is
    // dropped, so a main() that copies the emptied image still sees the cancel at its next check
    // and writes nothing.
    void cancel() override
    {
        OVOperation::cancel();
        std::lock_guard lock(m_imageMutex);
        m_image = QImage();
    }
    bool failed() const { return m_failed; }
    quint64 diskSize() const { return m_diskSize; }

private:
    std::mutex m_imageMutex;
    QImage m_image;
    const QString m_path;
    PVDiskCache::EncryptionHelper m_encryption;
    std::atomic<bool> m_failed{false};
    std::atomic<quint64> m_diskSize{0};
};

// One image file read on the reader stack.
class PVDiskLoadOperation : public OVOperation
{
public:
    PVDiskLoadOperation(const QString &path, PVDiskCache::DecryptionHelper decryption)
        : path(path), m_decryption(std::move(decryption))
    {
    }
    const QString path;

    void main() override
    {
        if (isCancelled())
            return;
        QImage loaded = m_decryption(path);
        if (loaded.isNull())
            PVLogWarning(QStringLiteral("Failed to load image at path: %1").arg(path));
        // A null result is stored too; the completion block takes it as a failed read and
        // invalidates the record.
        std::lock_guard lock(m_imageMutex);
        m_image = loaded;
    }
    QImage image() const
    {
        std::lock_guard lock(m_imageMutex);
        return m_image;
    }

private:
    mutable std::mutex m_imageMutex;
    QImage m_image;
    PVDiskCache::DecryptionHelper m_decryption;
};

PVDiskCache::PVDiskCache(const QString &fullCacheDirectory, const QString &fileFormat, QObject *parent)
    : QObject(parent), m_fullCacheDirectory(QDir::cleanPath(fullCacheDirectory)), m_fileFormat(fileFormat),
      m_writerQueue(new OVOperationQueue(this))
{
    m_writerQueue->setName(QStringLiteral("com.orvanta.pdf.writerQueue"));
    // One write at a time, so two writes do not run side by side on the same file.
    m_writerQueue->setMaxConcurrentOperationCount(1);
    m_readerStack = new PVOperationStack(this);
    m_readerStack->setName(QStringLiteral("com.orvanta.pdf.readerStack"));
    m_readerStack->setMaxConcurrentOperationCount(PVIsCrappyDevice() ? 1 : 3);
    m_maintenancePool = new QThreadPool(this);
    // A single thread keeps maintenance passes from overlapping.
    m_maintenancePool->setMaxThreadCount(1);
    m_evictionTimer = new OVClockTimer(this);
    connect(m_evictionTimer, &OVClockTimer::timeout, this, [this] {
        if (!m_cacheNeedsClearing.load())
            return;
        // Eviction deletes files, so it runs on the pool instead of blocking the thread that
        // handles the timer.
        m_maintenancePool->start([this] {
            performDiskMaintenance();
            m_cacheNeedsClearing = false;
        }, QThread::LowPriority);
    });
    m_saveTimer = new OVClockTimer(this);
    connect(m_saveTimer, &OVClockTimer::timeout, this, [this] {
        // A save made in the meantime, for example when the application was hidden, has cleared
        // the flag, and the timer then has nothing to do.
        if (m_cacheInfoNeedsSaving.load())
            saveDiskCache();
    });
    m_memoryWarningToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification),
        [this](const OVNotification &) { didReceiveMemoryWarning(); });
    // Without a QGuiApplication the cast gives null and these extra saves are not connected. A
    // suspended application may be ended without aboutToQuit, hence the save on the state change.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                saveDiskCache();
        });
        connect(app, &QCoreApplication::aboutToQuit, this, &PVDiskCache::saveDiskCache);
    }
}

void PVDiskCache::setCacheInfoNeedsSaving()
{
    // The first request starts the timer and later ones return here until saveDiskCache clears the
    // flag, so a burst of changes costs one save and does not keep pushing it back.
    if (m_cacheInfoNeedsSaving.exchange(true))
        return;
    const qint64 delay = PVIsCrappyDevice() ? IndexSaveDelayOldDeviceMs : IndexSaveDelayMs;
    // Requests also come from completion blocks, so the start is posted to the thread this object
    // lives in.
    QMetaObject::invokeMethod(this, [this, delay] { m_saveTimer->start(delay); }, Qt::QueuedConnection);
}

PVDiskCache::~PVDiskCache()
{
    if (m_memoryWarningToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_memoryWarningToken);
    // Queued operations and the maintenance job use this object, so they are cancelled or waited
    // for before its members go.
    m_readerStack->cancelAllOperations();
    m_writerQueue->cancelAllOperations();
    m_readerStack->waitUntilAllOperationsAreFinished();
    m_writerQueue->waitUntilAllOperationsAreFinished();
    m_evictionTimer->stop();
    m_maintenancePool->waitForDone();
    // Taken after the waits: a running job may call cacheData(), which needs this mutex, and
    // holding it earlier could deadlock. The index is shared and may outlive the cache, so its
    // delegate pointer is cleared.
    std::lock_guard lock(m_objectMutex);
    if (m_cacheData)
        m_cacheData->setDelegate(nullptr);
}

QString PVDiskCache::cacheFilePath() const
{
    return m_fullCacheDirectory + QStringLiteral("/PVCache.data");
}

// A UID that is not a safe path component is replaced by the hex MD5 of its UTF-8 form, so it
// cannot lead out of the cache directory and still maps to the same folder on each call.
QString PVDiskCache::folderForUID(const QString &uid) const
{
    const QString folder = OVSafePath::isSafeComponent(uid)
        ? uid
        : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Md5).toHex());
    return m_fullCacheDirectory + QLatin1Char('/') + folder;
}

QString PVDiskCache::scaleSuffix()
{
    // Computed once per process, so file names stay the same if the primary screen changes later.
    // The ratio must be exactly 2; 1.5 or 3 gives no suffix.
    static const QString suffix = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen && screen->devicePixelRatio() == 2.0 ? QStringLiteral("@2x") : QString();
    }();
    return suffix;
}

QString PVDiskCache::pathForImage(const QString &uid, quint64 page, const QSizeF &size) const
{
    // Page 3 at 611.6x792 in png without a suffix becomes "3-612x792.png". Sizes that round to the
    // same numbers share one file.
    const QString name = QString::asprintf("%llu-%.0fx%.0f%s.%s", static_cast<unsigned long long>(page),
                                           std::round(size.width()), std::round(size.height()),
                                           qUtf8Printable(scaleSuffix()), qUtf8Printable(m_fileFormat));
    return folderForUID(uid) + QLatin1Char('/') + name;
}

QString PVDiskCache::pathForCacheInfo(const PVCacheInfo &info) const
{
    return pathForImage(info.UID(), info.page(), info.size());
}

QByteArray PVDiskCache::encode(const QImage &image) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A format other than "png" is encoded as JPEG, though the file name keeps m_fileFormat as its
    // extension.
    QImageWriter writer(&buffer, m_fileFormat == QLatin1String("png") ? "png" : "jpg");
    writer.setQuality(90);
    if (!writer.write(image))
        return {};
    return bytes;
}

QImage PVDiskCache::decode(const QString &path) const
{
    QImageReader reader(path);
    return reader.read();
}

// Loads the index on first use, under m_objectMutex. The delegate is set after loading, so
// removals made while loading do not call back here; checkIfCacheEntriesExistOnDisk therefore
// adjusts the byte total itself.
PVCacheData *PVDiskCache::cacheData()
{
    std::lock_guard lock(m_objectMutex);
    if (!m_cacheData) {
        m_cacheData = loadDiskCache();
        m_cacheData->setDelegate(this);
    }
    return m_cacheData.get();
}

// Runs with m_objectMutex held by cacheData(), so it must not call cacheData(), clearCacheFolder()
// or saveDiskCache(), which lock it again.
std::shared_ptr<PVCacheData> PVDiskCache::loadDiskCache()
{
    std::shared_ptr<PVCacheData> loaded;
    QFileInfo indexInfo(cacheFilePath());
    // An oversized index is not read at all and is handled like a missing one.
    if (indexInfo.exists() && indexInfo.size() <= MaxIndexFileSize) {
        OVError error;
        const auto root = OVPropertyList::readFile(cacheFilePath(), &error);
        if (!root || root->typeId() != QMetaType::QVariantMap) {
            PVLogWarning(QStringLiteral("Unarchived to loadDiskCache failed: %1").arg(cacheFilePath()));
        } else {
            const QVariantMap map = root->toMap();
            // A missing version reads as 0.
            const quint64 version = map.value(QStringLiteral("version"), 0).toULongLong();
            const QVariantList records = map.value(QStringLiteral("lruCachedObjects")).toList();
            if (version != PVCacheData::CurrentVersion) {
                PVLog(QStringLiteral("Upgrading from an earlier version (%1) of the cache, clearing current folder.").arg(version));
            } else if (records.size() <= MaxIndexRecords) {
                QList<PVCacheInfoRef> kept;
                quint64 sum = 0;
                for (const QVariant &entry : records) {
                    const auto info = PVCacheInfo::fromArchive(entry.toMap());
                    // Records whose file would lie outside the folder are dropped.
                    if (!info || info->UID().isEmpty() || !OVSafePath::isSafeComponent(info->UID()))
                        continue;
                    // One record may claim up to twice the allowance: with 100 MB allowed, a 150
                    // MB record is kept and left to eviction, a 250 MB one is dropped.
                    if (info->diskSize() > m_allowedDiskSpace.load() * 2)
                        continue;
                    sum += info->diskSize();
                    kept.append(info);
                }
                loaded = std::make_shared<PVCacheData>(kept, PVCacheData::CurrentVersion);
                {
                    std::lock_guard spaceLock(m_diskSpaceLock);
                    m_usedDiskSpace = sum;
                }
                // Needs the total set just before, since it subtracts the size of each record
                // whose file is gone.
                checkIfCacheEntriesExistOnDisk(*loaded);
                if (usedDiskSpace() > m_allowedDiskSpace.load())
                    setCacheNeedsClearing(true);
                return loaded;
            }
        }
    }
    {
        std::lock_guard spaceLock(m_diskSpaceLock);
        m_usedDiskSpace = 0;
    }
    // Without a usable index the files on disk would be neither found nor counted, so the folder
    // is emptied and an empty index returned.
    clearCacheFolderLocked();
    return std::make_shared<PVCacheData>();
}

void PVDiskCache::checkIfCacheEntriesExistOnDisk(PVCacheData &data)
{
    // One walk of the folder collects the paths, and each record is then a set lookup instead of a
    // file system query. The directory was cleaned in the constructor, so the walked paths and
    // those of pathForCacheInfo compare as equal strings.
    QSet<QString> present;
    QDirIterator it(m_fullCacheDirectory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        present.insert(it.next());
    for (const auto &info : data.lruObjects()) {
        if (present.contains(pathForCacheInfo(*info)))
            continue;
        {
            std::lock_guard spaceLock(m_diskSpaceLock);
            // The total is unsigned, so the subtraction is clamped: 5 used minus 8 gives 0 instead
            // of wrapping to a huge number.
            m_usedDiskSpace -= std::min(m_usedDiskSpace, info->diskSize());
        }
        data.invalidateCacheInfo(info);
    }
}

// A lookup counts as a use: a hit updates the access time and asks for an index save. An empty
// selector means an exact size match.
PVCacheInfoRef PVDiskCache::cacheInfoForImage(const QString &uid, quint64 page, const QSizeF &size,
                                              const PVCacheInfoSelector &selector)
{
    PVAssert(!uid.isNull(), QStringLiteral("UID != nil"));
    PVCacheData *data = cacheData();
    const auto info = data->cacheInfoForUID(
        uid, page, selector ? selector : PVCacheInfoSelectorForSize(PVCacheSizeExact, size.width(), size.height()));
    if (info) {
        data->updateAccessTimeForInfo(info);
        setCacheInfoNeedsSaving();
    }
    return info;
}

QImage PVDiskCache::imageWithUID(const QString &uid, quint64 page, const QSizeF &size, const PVCacheInfoSelector &selector,
                                 const DecryptionHelper &decryption, PVCacheInfoRef *cacheInfo)
{
    const auto info = cacheInfoForImage(uid, page, size, selector);
    if (!info)
        return {};
    // Filled before the file is read, so the caller gets the record even if decoding then gives a
    // null image.
    if (cacheInfo)
        *cacheInfo = info;
    // While the write is pending the file may not exist yet, so the image comes from the record.
    if (info->hasImage())
        return info->image();
    const QString path = pathForCacheInfo(*info);
    return decryption ? decryption(path) : decode(path);
}

void PVDiskCache::storeImage(const QImage &image, const QString &uid, quint64 page, const QString &renderFingerprintString,
                             const EncryptionHelper &encryption)
{
    PVAssert(!image.isNull(), QStringLiteral("image != nil"));
    PVAssert(!uid.isNull(), QStringLiteral("UID != nil"));
    PVAssert(!renderFingerprintString.isNull(), QStringLiteral("renderFingerprintString != nil"));
    // Records are keyed in device-independent size: 1200x1600 pixels at ratio 2 are stored as
    // 600x800. A ratio of 0 or less counts as 1.
    const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const QSizeF size(image.width() / scale, image.height() / scale);
    // The same page, size and fingerprint is already cached, or being written, and needs no new
    // write. Another fingerprint goes on and replaces the record and its file.
    if (const auto existing = cacheInfoForImage(uid, page, size))
        if (existing->renderFingerprintString() == renderFingerprintString)
            return;
    if (m_allowedDiskSpace.load() == 0)
        return;
    const QString path = pathForImage(uid, page, size);
    QList<std::shared_ptr<PVDiskWriteOperation>> waiting;
    for (const auto &operation : m_writerQueue->operations()) {
        auto write = std::dynamic_pointer_cast<PVDiskWriteOperation>(operation);
        if (!write)
            continue;
        // The new image will overwrite this file, so an earlier write to it is pointless.
        if (write->path == path)
            write->cancel();
        else if (!write->isCancelled())
            waiting.append(write);
    }
    // Every waiting write holds a full image, so at most 6 older ones are kept; with 8 in the
    // list, the first 2 are cancelled.
    while (waiting.size() > 6)
        waiting.takeFirst()->cancel();

    auto operation = std::make_shared<PVDiskWriteOperation>(
        image, path, encryption ? encryption : [this](const QImage &img) { return encode(img); });
    operation->path = path;
    operation->uid = uid;
    operation->page = page;
    operation->size = size;
    auto info = std::make_shared<PVCacheInfo>(uid, page, size, renderFingerprintString);
    // Lookups can serve the image from memory until the completion block releases it.
    info->setImage(image);
    PVCacheData *data = cacheData();
    data->storeCacheInfo(info, true);
    {
        std::lock_guard lock(m_latestWriteMutex);
        // Registered before the operation is queued, so its completion block finds the entry. The
        // raw pointer serves as an identity to compare and is not dereferenced.
        m_latestWrites.insert(path, operation.get());
    }
    // The operation owns its completion block; a shared pointer captured there would form a cycle
    // and keep it alive.
    std::weak_ptr<PVDiskWriteOperation> weak = operation;
    PVDiskWriteOperation *raw = operation.get();
    operation->setCompletionBlock([this, data, uid, page, size, path, raw, weak] {
        {
            // A newer write of the same file took the record over; it settles it.
            std::lock_guard lock(m_latestWriteMutex);
            if (m_latestWrites.value(path) != raw)
                return;
            m_latestWrites.remove(path);
        }
        // The record may have been removed or replaced during the write, so it is looked up again,
        // and its size must match exactly.
        const auto current = data->cacheInfoForUID(uid, page, PVCacheInfoSelectorForSize(PVCacheSizeExact, size.width(), size.height()));
        if (!current || current->size() != size)
            return;
        const auto op = weak.lock();
        // A cancelled, failed or empty write takes the other branch, which drops the record
        // because no file stands behind it.
        if (op && !op->isCancelled() && !op->failed() && op->diskSize() > 0) {
            current->setDiskSize(op->diskSize());
            data->addCacheInfoToLRU(current);
            setCacheInfoNeedsSaving();
            bool over = false;
            {
                // Adding and comparing happen under one lock, so the comparison sees the total
                // just made. Eviction is requested after the lock is released.
                std::lock_guard spaceLock(m_diskSpaceLock);
                m_usedDiskSpace += op->diskSize();
                over = m_usedDiskSpace > m_allowedDiskSpace.load();
            }
            if (over)
                setCacheNeedsClearing(true);
        } else {
            data->invalidateCacheInfo(current);
        }
        // The image is dropped after either outcome; later loads of a written record read the
        // file.
        current->setImage(QImage());
    });
    m_writerQueue->addOperation(operation);
}

// Returns the matching record, or null when nothing matches. If the image is still in memory,
// completion runs at once on the caller's thread, before this method returns.
PVCacheInfoRef PVDiskCache::scheduleLoadImageWithUID(const QString &uid, quint64 page, const QSizeF &size,
                                                     const PVCacheInfoSelector &selector, const DecryptionHelper &decryption,
                                                     const LoadCompletion &completion)
{
    PVAssert(!uid.isNull(), QStringLiteral("UID != nil"));
    const auto info = cacheInfoForImage(uid, page, size, selector);
    if (!info)
        return nullptr;
    if (const QImage pending = info->image(); !pending.isNull()) {
        if (completion)
            completion(pending, info);
        return info;
    }
    const QString path = pathForCacheInfo(*info);
    for (const auto &operation : m_readerStack->operations()) {
        auto load = std::dynamic_pointer_cast<PVDiskLoadOperation>(operation);
        if (!load || load->path != path)
            continue;
        // A read of this file that is already running is left to finish and no second one is
        // queued. One still waiting is cancelled in favour of the new read, which goes to the
        // front.
        if (load->isExecuting())
            return info;
        if (!load->isFinished())
            m_readerStack->cancelOperation(load);
    }
    auto operation = std::make_shared<PVDiskLoadOperation>(
        path, decryption ? decryption : [this](const QString &file) { return decode(file); });
    std::weak_ptr<PVDiskLoadOperation> weak = operation;
    PVCacheData *data = cacheData();
    operation->setCompletionBlock([weak, data, info, completion] {
        const auto op = weak.lock();
        // A cancelled read ends without calling completion.
        if (!op || op->isCancelled())
            return;
        const QImage image = op->image();
        // The file is missing or cannot be decoded, so its record is invalidated and later lookups
        // do not return it. Completion still runs, with the null image.
        if (image.isNull())
            data->invalidateCacheInfo(info);
        if (completion)
            completion(image, info);
    });
    m_readerStack->addOperationAtFrontOfQueue(operation);
    data->updateAccessTimeForInfo(info);
    return info;
}

// Cancels queued writes of one document, on one page or, with PVCacheData::NotFound, on every
// page. Without a selector the matching writes are all cancelled.
void PVDiskCache::cancelWriteRequestsWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector)
{
    QList<std::shared_ptr<PVDiskWriteOperation>> collected;
    QList<PVCacheInfoRef> asRecords;
    for (const auto &operation : m_writerQueue->operations()) {
        auto write = std::dynamic_pointer_cast<PVDiskWriteOperation>(operation);
        if (!write || write->uid != uid || (page != PVCacheData::NotFound && write->page != page) || collected.contains(write))
            continue;
        collected << write;
        // Selectors work on records, so each write gets a temporary one. The fingerprint is a
        // placeholder, since the constructor asserts that it is not null.
        asRecords << std::make_shared<PVCacheInfo>(write->uid, write->page, write->size, QStringLiteral("-"));
    }
    if (!selector) {
        for (const auto &write : collected)
            write->cancel();
        return;
    }
    const QList<PVCacheInfoRef> chosen = selector(asRecords);
    // Both lists share their indexes. contains() compares shared pointers by identity, so the
    // selector has to return the very records it was given.
    for (qsizetype i = 0; i < asRecords.size(); ++i)
        if (chosen.contains(asRecords.at(i)))
            collected.at(i)->cancel();
}

bool PVDiskCache::invalidateAllImagesWithUID(const QString &uid)
{
    // Writes are cancelled before the records and the folder go, so those still waiting do not put
    // files back afterwards.
    cancelWriteRequestsWithUID(uid, PVCacheData::NotFound);
    const bool removed = cacheData()->invalidateAllImagesWithUID(uid, PVCacheData::NotFound, {});
    clearCacheFolderWithUID(uid);
    return removed;
}

bool PVDiskCache::invalidateAllImagesWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector)
{
    // The selector runs twice, first on temporary records of the pending writes and later on the
    // stored ones.
    cancelWriteRequestsWithUID(uid, page, selector);
    if (page == PVCacheData::NotFound)
        clearCacheFolderWithUID(uid);
    return cacheData()->invalidateAllImagesWithUID(uid, page, selector);
}

void PVDiskCache::clearCacheFolderWithUID(const QString &uid)
{
    const QString folder = folderForUID(uid);
    QDir dir(folder);
    // Recursive deletion is limited to folders inside the cache directory. A failure is logged and
    // not reported to the caller.
    if (dir.exists() && OVSafePath::isInside(m_fullCacheDirectory, folder) && !dir.removeRecursively())
        PVLog(QStringLiteral("Path deletion failed: %1").arg(folder));
}

void PVDiskCache::saveDiskCache()
{
    // Cleared before archiving, so a change made meanwhile sets the flag again and gets a save of
    // its own.
    m_cacheInfoNeedsSaving = false;
    std::shared_ptr<PVCacheData> data;
    {
        std::lock_guard lock(m_objectMutex);
        data = m_cacheData;
    }
    // An index that was not loaded has no changes to save, and saving does not load it.
    if (!data)
        return;
    const QVariantMap archive = data->archive();
    // Archiving ran without the mutex; it is held for the file write, so that two saves or
    // clearCacheFolder do not interleave.
    std::lock_guard lock(m_objectMutex);
    OVError error;
    if (!PVCreateFoldersFromPath(m_fullCacheDirectory)
        || !OVPropertyList::writeFile(archive, cacheFilePath(), OVPropertyList::Format::Binary, &error)) {
        PVLogWarning(QStringLiteral("Error while writing disk cache: %1").arg(cacheFilePath()));
        // Marks the index again, so the save is retried after the usual delay.
        setCacheInfoNeedsSaving();
    }
}

// Removes the whole folder, the index file included, without taking m_objectMutex, because
// loadDiskCache calls it with that mutex held. Folders are created again by the next write or
// save.
void PVDiskCache::clearCacheFolderLocked()
{
    QDir dir(m_fullCacheDirectory);
    if (dir.exists() && !dir.removeRecursively())
        PVLogError(QStringLiteral("Failed to delete cache folder: %1").arg(m_fullCacheDirectory));
}

void PVDiskCache::clearCacheFolder()
{
    std::lock_guard lock(m_objectMutex);
    clearCacheFolderLocked();
}

void PVDiskCache::clearCache()
{
    PVCacheData *data = cacheData();
    PVLog(QStringLiteral("Clearing the disk cache (#%1 items)").arg(data->count()));
    // Cancelling alone does not stop a running write, so both queues are drained before the
    // records and files go; otherwise a late write could leave a file behind.
    m_writerQueue->cancelAllOperations();
    m_readerStack->cancelAllOperations();
    m_writerQueue->waitUntilAllOperationsAreFinished();
    m_readerStack->waitUntilAllOperationsAreFinished();
    data->clearCache();
    clearCacheFolder();
}

void PVDiskCache::setCacheNeedsClearing(bool needsClearing)
{
    if (!needsClearing) {
        m_cacheNeedsClearing = false;
        return;
    }
    // While a request is pending, further ones return here, so the eviction timer is not restarted
    // again and again.
    if (m_cacheNeedsClearing.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] { m_evictionTimer->start(EvictionDelayMs); }, Qt::QueuedConnection);
}

quint64 PVDiskCache::freeDiskSpace() const
{
    QString existing = m_fullCacheDirectory;
    // The cache folder may not exist yet, so the nearest existing ancestor is queried: with just
    // /a present, /a/b/c ends at /a. The last test stops the climb at the root, which is its own
    // parent.
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady()) {
        PVLogWarning(QStringLiteral("Error Obtaining System Memory Info: Domain = %1, Code = %2").arg(existing).arg(0));
        // A volume that cannot be queried gives 0, the same as a full one.
        return 0;
    }
    const quint64 total = quint64(storage.bytesTotal());
    const quint64 free = quint64(storage.bytesAvailable());
    PVLogVerbose(QStringLiteral("Memory Capacity of %1 MiB with %2 MiB Free memory available.").arg(total / 1048576).arg(free / 1048576));
    return free;
}

QString PVDiskCache::description() const
{
    const double allowed = double(m_allowedDiskSpace.load());
    const double used = double(usedDiskSpace());
    // The percentage is guarded against a zero allowance; 50 MB used of 200 MB prints 25.0%.
    return QString::asprintf("<PVDiskCache: %p allowedDiskSpace:%.2fMB used:%.2fMB (%.1f%%) free:%.2fMB readerStack:(#%lld) writerQueue: (#%lld)>",
                             static_cast<const void *>(this), allowed / 1048576.0, used / 1048576.0,
                             allowed > 0 ? used * 100.0 / allowed : 0.0, double(freeDiskSpace()) / 1048576.0,
                             static_cast<long long>(m_readerStack->operations().size()),
                             static_cast<long long>(m_writerQueue->operations().size()));
}

void PVDiskCache::performDiskMaintenance()
{
    if (usedDiskSpace() <= m_allowedDiskSpace.load())
        return;
    // The predicate reads the live total, which willRemoveCacheInfo lowers as records go. It takes
    // m_diskSpaceLock, so that lock must not be held here.
    cacheData()->iterateLRUUntilConstraintsAreSatisfied(
        [this](const PVCacheInfoRef &) { return usedDiskSpace() > m_allowedDiskSpace.load(); });
}

void PVDiskCache::didReceiveMemoryWarning()
{
    // Cancelling a waiting write frees its copy of the image; one already running is left to
    // finish.
    for (const auto &operation : m_writerQueue->operations())
        if (!operation->isExecuting())
            operation->cancel();
}

void PVDiskCache::waitForWrites()
{
    m_writerQueue->waitUntilAllOperationsAreFinished();
}

void PVDiskCache::waitForLoads()
{
    m_readerStack->waitUntilAllOperationsAreFinished();
}

quint64 PVDiskCache::usedDiskSpace() const
{
    std::lock_guard lock(m_diskSpaceLock);
    return m_usedDiskSpace;
}

int PVDiskCache::waitingWriteCount() const
{
    int count = 0;
    for (const auto &operation : m_writerQueue->operations())
        if (!operation->isCancelled() && !operation->isExecuting())
            ++count;
    return count;
}

void PVDiskCache::willSetCacheInfo(const PVCacheInfoRef &info, const PVCacheInfoRef &previous)
{
    std::lock_guard lock(m_diskSpaceLock);
    const quint64 before = previous ? previous->diskSize() : 0;
    // The new size is added before the old one is taken off, as the total is unsigned: 100 used,
    // 30 new and 50 old give 80. A record fresh from storeImage has size 0, and its bytes are
    // added when the write completes.
    m_usedDiskSpace = m_usedDiskSpace + info->diskSize() - std::min(m_usedDiskSpace + info->diskSize(), before);
}

void PVDiskCache::didSetCacheInfo(const PVCacheInfoRef &)
{
    if (usedDiskSpace() > m_allowedDiskSpace.load())
        setCacheNeedsClearing(true);
}

void PVDiskCache::willRemoveCacheInfo(const PVCacheInfoRef &info)
{
    {
        // The lock covers the total alone, so deleting the file does not hold up other users of
        // the count.
        std::lock_guard lock(m_diskSpaceLock);
        m_usedDiskSpace -= std::min(m_usedDiskSpace, info->diskSize());
    }
    const QString path = pathForCacheInfo(*info);
    // The path must lie inside the cache directory before it is deleted. A file that is already
    // gone is not an error, for instance when its write was cancelled.
    if (OVSafePath::isInside(m_fullCacheDirectory, path) && QFile::exists(path) && !QFile::remove(path))
        PVLogWarning(QStringLiteral("Failed to delete %1").arg(path));
}

void PVDiskCache::didClearCache()
{
    {
        std::lock_guard lock(m_diskSpaceLock);
        // Reset outright instead of subtracting record by record, since the whole folder goes
        // next.
        m_usedDiskSpace = 0;
    }
    clearCacheFolderLocked();
}
