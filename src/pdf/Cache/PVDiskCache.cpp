#include "pdf/Cache/PVDiskCache.h"

#include "pdf/PVGlobals.h"
#include "platform/files/OVSafePath.h"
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
#include <QSet>

#include <cmath>

// One image file written on the writer queue.
class PVDiskWriteOperation : public OVOperation
{
public:
    PVDiskWriteOperation(const QImage &image, const QString &path, PVDiskCache::EncryptionHelper encryption)
        : m_image(image), m_path(path), m_encryption(std::move(encryption))
    {
    }
    QString path;
    QString uid;
    quint64 page = 0;

    void main() override
    {
        if (isCancelled())
            return;
        QImage image;
        {
            std::lock_guard lock(m_imageMutex);
            image = m_image;
        }
        const QByteArray bytes = m_encryption(image);
        if (isCancelled() || bytes.isEmpty() || !PVCreateFoldersFromPath(QFileInfo(m_path).absolutePath()) || isCancelled())
            return;
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            PVLogWarning(QStringLiteral("Error while writing image: %1").arg(file.errorString()));
            m_failed = true;
            return;
        }
        m_diskSize = quint64(QFileInfo(m_path).size());
    }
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

PVDiskCache::PVDiskCache(const QString &fullCacheDirectory, const QString &fileFormat, QObject *parent)
    : QObject(parent), m_fullCacheDirectory(QDir::cleanPath(fullCacheDirectory)), m_fileFormat(fileFormat),
      m_writerQueue(new OVOperationQueue(this))
{
    m_writerQueue->setName(QStringLiteral("com.orvanta.pdf.writerQueue"));
    m_writerQueue->setMaxConcurrentOperationCount(1);
    m_saveTimer = new OVClockTimer(this);
    connect(m_saveTimer, &OVClockTimer::timeout, this, [this] {
        if (m_cacheInfoNeedsSaving.load())
            saveDiskCache();
    });
    m_memoryWarningToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification),
        [this](const OVNotification &) { didReceiveMemoryWarning(); });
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
    if (m_cacheInfoNeedsSaving.exchange(true))
        return;
    const qint64 delay = PVIsCrappyDevice() ? IndexSaveDelayOldDeviceMs : IndexSaveDelayMs;
    QMetaObject::invokeMethod(this, [this, delay] { m_saveTimer->start(delay); }, Qt::QueuedConnection);
}

PVDiskCache::~PVDiskCache()
{
    if (m_memoryWarningToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_memoryWarningToken);
    m_writerQueue->cancelAllOperations();
    m_writerQueue->waitUntilAllOperationsAreFinished();
    std::lock_guard lock(m_objectMutex);
    if (m_cacheData)
        m_cacheData->setDelegate(nullptr);
}

QString PVDiskCache::cacheFilePath() const
{
    return m_fullCacheDirectory + QStringLiteral("/PVCache.data");
}

QString PVDiskCache::pathForImage(const QString &uid, quint64 page, const QSizeF &size) const
{
    const QString folder = OVSafePath::isSafeComponent(uid)
        ? uid
        : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString name = QString::asprintf("%llu-%.0fx%.0f.%s", static_cast<unsigned long long>(page),
                                           std::round(size.width()), std::round(size.height()), qUtf8Printable(m_fileFormat));
    return m_fullCacheDirectory + QLatin1Char('/') + folder + QLatin1Char('/') + name;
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

PVCacheData *PVDiskCache::cacheData()
{
    std::lock_guard lock(m_objectMutex);
    if (!m_cacheData) {
        m_cacheData = loadDiskCache();
        m_cacheData->setDelegate(this);
    }
    return m_cacheData.get();
}

std::shared_ptr<PVCacheData> PVDiskCache::loadDiskCache()
{
    std::shared_ptr<PVCacheData> loaded;
    QFileInfo indexInfo(cacheFilePath());
    if (indexInfo.exists() && indexInfo.size() <= MaxIndexFileSize) {
        OVError error;
        const auto root = OVPropertyList::readFile(cacheFilePath(), &error);
        if (!root || root->typeId() != QMetaType::QVariantMap) {
            PVLogWarning(QStringLiteral("Unarchived to loadDiskCache failed: %1").arg(cacheFilePath()));
        } else {
            const QVariantMap map = root->toMap();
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
                checkIfCacheEntriesExistOnDisk(*loaded);
                return loaded;
            }
        }
    }
    {
        std::lock_guard spaceLock(m_diskSpaceLock);
        m_usedDiskSpace = 0;
    }
    clearCacheFolderLocked();
    return std::make_shared<PVCacheData>();
}

void PVDiskCache::checkIfCacheEntriesExistOnDisk(PVCacheData &data)
{
    QSet<QString> present;
    QDirIterator it(m_fullCacheDirectory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        present.insert(it.next());
    for (const auto &info : data.lruObjects()) {
        if (present.contains(pathForCacheInfo(*info)))
            continue;
        {
            std::lock_guard spaceLock(m_diskSpaceLock);
            m_usedDiskSpace -= std::min(m_usedDiskSpace, info->diskSize());
        }
        data.invalidateCacheInfo(info);
    }
}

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
    if (cacheInfo)
        *cacheInfo = info;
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
    const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const QSizeF size(image.width() / scale, image.height() / scale);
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
        if (write->path == path)
            write->cancel();
        else if (!write->isCancelled())
            waiting.append(write);
    }
    while (waiting.size() > 6)
        waiting.takeFirst()->cancel();

    auto operation = std::make_shared<PVDiskWriteOperation>(
        image, path, encryption ? encryption : [this](const QImage &img) { return encode(img); });
    operation->path = path;
    operation->uid = uid;
    operation->page = page;
    auto info = std::make_shared<PVCacheInfo>(uid, page, size, renderFingerprintString);
    info->setImage(image);
    PVCacheData *data = cacheData();
    data->storeCacheInfo(info, true);
    {
        std::lock_guard lock(m_latestWriteMutex);
        m_latestWrites.insert(path, operation.get());
    }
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
        const auto current = data->cacheInfoForUID(uid, page, PVCacheInfoSelectorForSize(PVCacheSizeExact, size.width(), size.height()));
        if (!current || current->size() != size)
            return;
        const auto op = weak.lock();
        if (op && !op->isCancelled() && !op->failed() && op->diskSize() > 0) {
            current->setDiskSize(op->diskSize());
            data->addCacheInfoToLRU(current);
            setCacheInfoNeedsSaving();
            bool over = false;
            {
                std::lock_guard spaceLock(m_diskSpaceLock);
                m_usedDiskSpace += op->diskSize();
                over = m_usedDiskSpace > m_allowedDiskSpace.load();
            }
            if (over)
                performDiskMaintenance();
        } else {
            data->invalidateCacheInfo(current);
        }
        current->setImage(QImage());
    });
    m_writerQueue->addOperation(operation);
}

void PVDiskCache::cancelWriteRequestsWithUID(const QString &uid, quint64 page)
{
    for (const auto &operation : m_writerQueue->operations())
        if (auto write = std::dynamic_pointer_cast<PVDiskWriteOperation>(operation))
            if (write->uid == uid && (page == PVCacheData::NotFound || write->page == page))
                write->cancel();
}

bool PVDiskCache::invalidateAllImagesWithUID(const QString &uid)
{
    cancelWriteRequestsWithUID(uid, PVCacheData::NotFound);
    return cacheData()->invalidateAllImagesWithUID(uid, PVCacheData::NotFound, {});
}

void PVDiskCache::saveDiskCache()
{
    m_cacheInfoNeedsSaving = false;
    std::shared_ptr<PVCacheData> data;
    {
        std::lock_guard lock(m_objectMutex);
        data = m_cacheData;
    }
    if (!data)
        return;
    const QVariantMap archive = data->archive();
    std::lock_guard lock(m_objectMutex);
    OVError error;
    if (!PVCreateFoldersFromPath(m_fullCacheDirectory)
        || !OVPropertyList::writeFile(archive, cacheFilePath(), OVPropertyList::Format::Binary, &error)) {
        PVLogWarning(QStringLiteral("Error while writing disk cache: %1").arg(cacheFilePath()));
        setCacheInfoNeedsSaving();
    }
}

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
    m_writerQueue->cancelAllOperations();
    m_writerQueue->waitUntilAllOperationsAreFinished();
    data->clearCache();
    clearCacheFolder();
}

void PVDiskCache::performDiskMaintenance()
{
    if (usedDiskSpace() <= m_allowedDiskSpace.load())
        return;
    cacheData()->iterateLRUUntilConstraintsAreSatisfied(
        [this](const PVCacheInfoRef &) { return usedDiskSpace() > m_allowedDiskSpace.load(); });
}

void PVDiskCache::didReceiveMemoryWarning()
{
    for (const auto &operation : m_writerQueue->operations())
        if (!operation->isExecuting())
            operation->cancel();
}

void PVDiskCache::waitForWrites()
{
    m_writerQueue->waitUntilAllOperationsAreFinished();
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
    m_usedDiskSpace = m_usedDiskSpace + info->diskSize() - std::min(m_usedDiskSpace + info->diskSize(), before);
}

void PVDiskCache::didSetCacheInfo(const PVCacheInfoRef &) {}

void PVDiskCache::willRemoveCacheInfo(const PVCacheInfoRef &info)
{
    {
        std::lock_guard lock(m_diskSpaceLock);
        m_usedDiskSpace -= std::min(m_usedDiskSpace, info->diskSize());
    }
    const QString path = pathForCacheInfo(*info);
    if (OVSafePath::isInside(m_fullCacheDirectory, path) && QFile::exists(path) && !QFile::remove(path))
        PVLogWarning(QStringLiteral("Failed to delete %1").arg(path));
}

void PVDiskCache::didClearCache()
{
    {
        std::lock_guard lock(m_diskSpaceLock);
        m_usedDiskSpace = 0;
    }
    clearCacheFolderLocked();
}
