#pragma once

#include "pdf/Cache/PVCacheData.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

class QThreadPool;

// The first tier of the page-image cache: decoded images in memory within a budget counted in
// pixels (points × scale), least recently used first out when the budget is exceeded, when the
// app warns about memory and when it goes to the background.
class PVMemoryCache : public QObject, public PVCacheDataDelegate
{
    Q_OBJECT
public:
    static constexpr quint64 MaxPixels = 13107200;
    static constexpr quint64 MaxPixelsOldDevice = 5242880;
    static constexpr quint64 MaxPixelsUnderStress = 2621440;
    static constexpr quint64 MaxPixelsUnderStressOldDevice = 0;

    // Budgets from PVIsCrappyDevice().
    explicit PVMemoryCache(QObject *parent = nullptr);
    // Budgets of an old or a capable device, whatever this one is (tests).
    PVMemoryCache(bool oldDevice, QObject *parent);
    ~PVMemoryCache() override;

    // The cost of an image in pixels: width × height in points × its scale, truncated.
    static quint64 costOfImage(const QImage &image);

    // A hit is marked as used. Without a selector the exact-size mode chooses.
    PVCacheInfoRef cacheInfoForImage(const QString &uid, quint64 page, const QSizeF &size,
                                     const PVCacheInfoSelector &selector = {});
    // Returns with the cache already within its budget (the new image may be evicted at once).
    void storeImage(const QImage &image, const QString &uid, quint64 page, const QString &renderFingerprintString);

    quint64 count() const;
    void clearCacheAsync(bool async);
    // Clears asynchronously and asks every open document provider to flush its document.
    void clearCache();
    bool invalidateAllImagesWithUID(const QString &uid);
    bool invalidateAllImagesWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector);

    void reduceMemoryUsageWithLimit(quint64 limit, bool async);
    void reduceMemoryUsage();
    void reduceMemoryUsageIfCacheIsOverLimit();
    void didReceiveMemoryWarning();
    void didEnterBackgroundNotification();
    // Waits for background reductions and clears (tests, teardown).
    void waitForBackgroundWork();

    quint64 numberOfPixels() const;
    quint64 maxNumberOfPixels() const { return m_maxNumberOfPixels; }
    void setMaxNumberOfPixels(quint64 value) { m_maxNumberOfPixels = value; }
    quint64 maxNumberOfPixelsUnderStress() const { return m_maxNumberOfPixelsUnderStress; }
    void setMaxNumberOfPixelsUnderStress(quint64 value) { m_maxNumberOfPixelsUnderStress = value; }
    PVCacheData *cacheData() const { return m_cacheData.get(); }

    QString description() const;
    QString debugDescription() const;

    void willSetCacheInfo(const PVCacheInfoRef &info, const PVCacheInfoRef &previous) override;
    void didSetCacheInfo(const PVCacheInfoRef &info) override;
    void willRemoveCacheInfo(const PVCacheInfoRef &info) override;
    void didClearCache() override;

private:
    void observeApplication();

    mutable std::mutex m_pixelLock;
    std::atomic<quint64> m_numberOfPixels{0};
    std::atomic<quint64> m_maxNumberOfPixels;
    std::atomic<quint64> m_maxNumberOfPixelsUnderStress;
    std::shared_ptr<PVCacheData> m_cacheData;
    QThreadPool *m_backgroundPool = nullptr;
    int m_memoryWarningToken = 0;
};
