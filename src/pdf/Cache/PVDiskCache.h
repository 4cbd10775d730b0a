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
    // Changes to the index are written at most once per this delay (longer on old devices).
    static constexpr qint64 IndexSaveDelayMs = 30000;
    static constexpr qint64 IndexSaveDelayOldDeviceMs = 50000;

    using EncryptionHelper = std::function<QByteArray(const QImage &)>;
    using DecryptionHelper = std::function<QImage(const QString &path)>;

    // fullCacheDirectory: the absolute cache folder; fileFormat "jpg" or "png".
    PVDiskCache(const QString &fullCacheDirectory, const QString &fileFormat, QObject *parent = nullptr);
    ~PVDiskCache() override;

    QString fullCacheDirectory() const { return m_fullCacheDirectory; }
    QString cacheFilePath() const;
    // The file of an image; a UID that is not one safe file name component is replaced by its MD5.
    QString pathForImage(const QString &uid, quint64 page, const QSizeF &size) const;
    QString pathForCacheInfo(const PVCacheInfo &info) const;

    // The container, loaded from the index on first use.
    PVCacheData *cacheData();

    PVCacheInfoRef cacheInfoForImage(const QString &uid, quint64 page, const QSizeF &size,
                                     const PVCacheInfoSelector &selector = {});
    // Synchronous load; a pending write's image is served without touching the disk.
    QImage imageWithUID(const QString &uid, quint64 page, const QSizeF &size, const PVCacheInfoSelector &selector = {},
                        const DecryptionHelper &decryption = {}, PVCacheInfoRef *cacheInfo = nullptr);
    void storeImage(const QImage &image, const QString &uid, quint64 page, const QString &renderFingerprintString,
                    const EncryptionHelper &encryption = {});
    void cancelWriteRequestsWithUID(const QString &uid, quint64 page);
    bool invalidateAllImagesWithUID(const QString &uid);

    void saveDiskCache();
    // Marks the index as changed; the first mark after a save schedules one save after the delay.
    void setCacheInfoNeedsSaving();
    void clearCache();
    void clearCacheFolder();
    void performDiskMaintenance();
    void didReceiveMemoryWarning();
    // Waits until every write has finished (tests, teardown).
    void waitForWrites();

    quint64 usedDiskSpace() const;
    quint64 allowedDiskSpace() const { return m_allowedDiskSpace; }
    void setAllowedDiskSpace(quint64 bytes) { m_allowedDiskSpace = bytes; }
    int waitingWriteCount() const;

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
    std::shared_ptr<PVCacheData> m_cacheData;
    OVOperationQueue *m_writerQueue = nullptr;
    OVClockTimer *m_saveTimer = nullptr;
    int m_memoryWarningToken = 0;
    // The newest write of each file; an older one that ends leaves the record to it.
    std::mutex m_latestWriteMutex;
    QHash<QString, PVDiskWriteOperation *> m_latestWrites;
};
