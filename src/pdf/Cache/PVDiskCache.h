#pragma once

#include "pdf/Cache/PVCacheData.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class OVClockTimer;
class OVOperationQueue;
class PVDiskWriteOperation;
class PVOperationStack;
class QThreadPool;

// The second tier of the page-image cache: encoded page images as files below one folder (one
// sub-folder per document UID) within a byte budget, and an index "PVCache.data" (a binary
// property list) that survives restarts. Writes run one at a time on a writer queue; a newer
// write of a file supersedes a waiting one and at most 7 writes wait.
class PVDiskCache : public QObject, public PVCacheDataDelegate
{
    Q_OBJECT
public:
    static constexpr quint64 DefaultAllowedDiskSpace = 524288000;
    // An index beyond these counts as unreadable: the cache starts empty.
    static constexpr qint64 MaxIndexFileSize = 64 * 1024 * 1024;
    static constexpr int MaxIndexRecords = 200000;
    // An eviction pass runs this long after the budget was first exceeded.
    static constexpr qint64 EvictionDelayMs = 500;
    // Changes to the index are written at most once per this delay (longer on old devices).
    static constexpr qint64 IndexSaveDelayMs = 30000;
    static constexpr qint64 IndexSaveDelayOldDeviceMs = 50000;

    using EncryptionHelper = std::function<QByteArray(const QImage &)>;
    using DecryptionHelper = std::function<QImage(const QString &path)>;
    // Called on a reader thread with the image (null when the file could not be read) and its record.
    using LoadCompletion = std::function<void(const QImage &image, const PVCacheInfoRef &info)>;

    // fullCacheDirectory: the absolute cache folder; fileFormat "jpg" or "png".
    PVDiskCache(const QString &fullCacheDirectory, const QString &fileFormat, QObject *parent = nullptr);
    ~PVDiskCache() override;

    QString fullCacheDirectory() const { return m_fullCacheDirectory; }
    QString cacheFilePath() const;
    // The file of an image; a UID that is not one safe file name component is replaced by its MD5.
    QString pathForImage(const QString &uid, quint64 page, const QSizeF &size) const;
    // The folder of a UID's images (the UID, or its MD5 when it is not one safe name component).
    QString folderForUID(const QString &uid) const;
    QString pathForCacheInfo(const PVCacheInfo &info) const;

    // The container, loaded from the index on first use.
    PVCacheData *cacheData();

    PVCacheInfoRef cacheInfoForImage(const QString &uid, quint64 page, const QSizeF &size,
                                     const PVCacheInfoSelector &selector = {});
    // Synchronous load; a pending write's image is served without touching the disk.
    QImage imageWithUID(const QString &uid, quint64 page, const QSizeF &size, const PVCacheInfoSelector &selector = {},
                        const DecryptionHelper &decryption = {}, PVCacheInfoRef *cacheInfo = nullptr);
    // Answers the record at once (null when none: the completion never runs) and delivers the
    // image later from the reader stack, newest request first. A waiting load of the same file is
    // cancelled (its completion does not run); a running one absorbs the request.
    PVCacheInfoRef scheduleLoadImageWithUID(const QString &uid, quint64 page, const QSizeF &size,
                                            const PVCacheInfoSelector &selector, const DecryptionHelper &decryption,
                                            const LoadCompletion &completion);
    void storeImage(const QImage &image, const QString &uid, quint64 page, const QString &renderFingerprintString,
                    const EncryptionHelper &encryption = {});
    // page NotFound: every page. The selector picks among the waiting writes (by their image size).
    void cancelWriteRequestsWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector = {});
    bool invalidateAllImagesWithUID(const QString &uid);
    bool invalidateAllImagesWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector);
    void clearCacheFolderWithUID(const QString &uid);

    void saveDiskCache();
    // Marks the index as changed; the first mark after a save schedules one save after the delay.
    void setCacheInfoNeedsSaving();
    void clearCache();
    void clearCacheFolder();
    void performDiskMaintenance();
    void didReceiveMemoryWarning();
    // Waits until every write has finished (tests, teardown).
    void waitForWrites();
    // Waits until every load has finished (tests, teardown).
    void waitForLoads();
    // Free bytes of the volume that holds the cache folder; 0 when it cannot be read.
    quint64 freeDiskSpace() const;
    // "@2x" when the primary screen's pixel ratio is exactly 2, else empty; decided once.
    static QString scaleSuffix();

    quint64 usedDiskSpace() const;
    quint64 allowedDiskSpace() const { return m_allowedDiskSpace; }
    void setAllowedDiskSpace(quint64 bytes) { m_allowedDiskSpace = bytes; }
    int waitingWriteCount() const;
    bool cacheNeedsClearing() const { return m_cacheNeedsClearing.load(); }
    // A false-to-true change schedules one eviction pass after EvictionDelayMs.
    void setCacheNeedsClearing(bool needsClearing);
    QString description() const;

    void willSetCacheInfo(const PVCacheInfoRef &info, const PVCacheInfoRef &previous) override;
    void didSetCacheInfo(const PVCacheInfoRef &info) override;
    void willRemoveCacheInfo(const PVCacheInfoRef &info) override;
    void didClearCache() override;

    QByteArray encode(const QImage &image) const;
    QImage decode(const QString &path) const;

private:
    std::shared_ptr<PVCacheData> loadDiskCache();
    void checkIfCacheEntriesExistOnDisk(PVCacheData &data);
    void clearCacheFolderLocked();

    const QString m_fullCacheDirectory;
    const QString m_fileFormat;
    std::recursive_mutex m_objectMutex;
    mutable std::mutex m_diskSpaceLock;
    quint64 m_usedDiskSpace = 0;
    std::atomic<quint64> m_allowedDiskSpace{DefaultAllowedDiskSpace};
    std::atomic<bool> m_cacheInfoNeedsSaving{false};
    std::atomic<bool> m_cacheNeedsClearing{false};
    std::shared_ptr<PVCacheData> m_cacheData;
    OVOperationQueue *m_writerQueue = nullptr;
    PVOperationStack *m_readerStack = nullptr;
    OVClockTimer *m_saveTimer = nullptr;
    OVClockTimer *m_evictionTimer = nullptr;
    QThreadPool *m_maintenancePool = nullptr;
    int m_memoryWarningToken = 0;
    // The newest write of each file; an older one that ends leaves the record to it.
    std::mutex m_latestWriteMutex;
    QHash<QString, PVDiskWriteOperation *> m_latestWrites;
};
