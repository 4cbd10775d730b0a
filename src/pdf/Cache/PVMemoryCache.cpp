/*
 * Keeps decoded page images in a PVCacheData container and holds their summed cost,
 * m_numberOfPixels, within a budget. The object is the container's delegate: its callbacks add and
 * subtract costs as entries come and go, and storing an image then evicts the least recently used
 * ones until the sum fits. Reductions and clears run on the calling thread or, on request, as jobs
 * on a pool. A memory warning applies the smaller stress budget at once, while going to the
 * background applies the normal budget in a job.
 */
#include "pdf/Cache/PVMemoryCache.h"

#include "pdf/Helper/PVGlobalLock.h"
#include "pdf/PVGlobals.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QGuiApplication>
#include <QThreadPool>

PVMemoryCache::PVMemoryCache(QObject *parent) : PVMemoryCache(PVIsCrappyDevice(), parent) {}

PVMemoryCache::PVMemoryCache(bool oldDevice, QObject *parent)
    : QObject(parent),
      m_maxNumberOfPixels(oldDevice ? MaxPixelsOldDevice : MaxPixels),
      m_maxNumberOfPixelsUnderStress(oldDevice ? MaxPixelsUnderStressOldDevice : MaxPixelsUnderStress),
      m_cacheData(std::make_shared<PVCacheData>()),
      m_backgroundPool(new QThreadPool(this))
{
    // With one thread the background jobs run one after another, so a queued clear and a queued
    // reduction do not overlap. Synchronous calls still run on their callers' threads.
    m_backgroundPool->setMaxThreadCount(1);
    m_cacheData->setDelegate(this);
    observeApplication();
}

// The order matters: the observer goes first so that no further warning starts a reduction, then
// the pool is drained because reduction jobs capture this, and the delegate is unset last so that
// those jobs can still correct the count.
PVMemoryCache::~PVMemoryCache()
{
    if (m_memoryWarningToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_memoryWarningToken);
    m_backgroundPool->waitForDone();
    m_cacheData->setDelegate(nullptr);
}

void PVMemoryCache::observeApplication()
{
    // The handler runs on the notifying thread; the token is removed before this object goes.
    m_memoryWarningToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification),
        [this](const OVNotification &) { didReceiveMemoryWarning(); });
    // Without a QGuiApplication the cast gives null and the memory warning alone is observed.
    // Passing this as the context ends the connection together with the object.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                didEnterBackgroundNotification();
        });
    }
}

// A 200 × 100 pixel image with ratio 2 measures 100 × 50 points and costs 100 × 50 × 2 = 10000;
// with ratio 1 the same bitmap costs 20000. A null image costs 0, so records without an image
// leave the count alone.
quint64 PVMemoryCache::costOfImage(const QImage &image)
{
    if (image.isNull())
        return 0;
    const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const double widthPoints = image.width() / scale, heightPoints = image.height() / scale;
    return quint64(widthPoints * heightPoints * scale);
}

PVCacheInfoRef PVMemoryCache::cacheInfoForImage(const QString &uid, quint64 page, const QSizeF &size,
                                                const PVCacheInfoSelector &selector)
{
    PVAssert(!uid.isNull(), QStringLiteral("UID != nil"));
    // The size matters just for this default; a caller's own selector replaces it and has to bring
    // its own size test.
    const PVCacheInfoSelector chooser =
        selector ? selector : PVCacheInfoSelectorForSize(PVCacheSizeExact, size.width(), size.height());
    const PVCacheInfoRef info = m_cacheData->cacheInfoForUID(uid, page, chooser);
    if (info)
        m_cacheData->updateAccessTimeForInfo(info);
    return info;
}

void PVMemoryCache::storeImage(const QImage &image, const QString &uid, quint64 page, const QString &renderFingerprintString)
{
    PVAssert(!image.isNull(), QStringLiteral("image != nil"));
    PVAssert(!uid.isNull(), QStringLiteral("UID != nil"));
    PVAssert(!renderFingerprintString.isNull(), QStringLiteral("renderFingerprintString != nil"));
    const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    // The record's size is in points, so an exact-size lookup for a 200 × 100 pixel image with
    // ratio 2 must ask for 100 × 50.
    auto info = std::make_shared<PVCacheInfo>(uid, page, QSizeF(image.width() / scale, image.height() / scale),
                                              renderFingerprintString);
    // The image has to be in the record before it is stored, because willSetCacheInfo reads the
    // cost from it.
    info->setImage(image);
    m_cacheData->storeCacheInfo(info, false);
    reduceMemoryUsageWithLimit(m_maxNumberOfPixels, false);
}

quint64 PVMemoryCache::count() const
{
    return m_cacheData->count();
}

void PVMemoryCache::clearCacheAsync(bool async)
{
    // The job holds its own reference to the container instead of this.
    auto work = [data = m_cacheData] {
        PVLog(QStringLiteral("Clearing the memory cache. (#%1 items)").arg(data->count()));
        data->clearCache();
    };
    if (async)
        m_backgroundPool->start(work);
    else
        work();
}

void PVMemoryCache::clearCache()
{
    // The clear is merely queued here, so entries can still be found after this method returns;
    // waitForBackgroundWork waits until they are gone.
    clearCacheAsync(true);
    PVGlobalLock::sharedGlobalLock()->freeAllDocumentProviders();
}

bool PVMemoryCache::invalidateAllImagesWithUID(const QString &uid)
{
    // NotFound in place of a page and an empty selector leave the UID as the one criterion.
    return m_cacheData->invalidateAllImagesWithUID(uid, PVCacheData::NotFound, {});
}

bool PVMemoryCache::invalidateAllImagesWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector)
{
    return m_cacheData->invalidateAllImagesWithUID(uid, page, selector);
}

void PVMemoryCache::reduceMemoryUsageWithLimit(quint64 limit, bool async)
{
    // The limit is copied into the job, so a budget changed later does not affect a reduction
    // already queued.
    auto work = [this, limit] {
        if (m_numberOfPixels.load() <= limit)
            return;
        // The block reads the count afresh at each call and so sees what willRemoveCacheInfo has
        // subtracted in the meantime.
        m_cacheData->iterateLRUUntilConstraintsAreSatisfied(
            [this, limit](const PVCacheInfoRef &) { return m_numberOfPixels.load() > limit; });
    };
    if (async)
        m_backgroundPool->start(work, QThread::HighPriority);
    else
        work();
}

void PVMemoryCache::reduceMemoryUsage()
{
    // Synchronous, so the eviction is done before the warning handler returns. On an old device
    // the default stress limit is 0, which asks for eviction until no cost is left.
    reduceMemoryUsageWithLimit(m_maxNumberOfPixelsUnderStress, false);
}

void PVMemoryCache::reduceMemoryUsageIfCacheIsOverLimit()
{
    reduceMemoryUsageWithLimit(m_maxNumberOfPixels, true);
}

void PVMemoryCache::didReceiveMemoryWarning()
{
    PVLog(QStringLiteral("Received Memory Warning."));
    reduceMemoryUsage();
}

void PVMemoryCache::didEnterBackgroundNotification()
{
    reduceMemoryUsageIfCacheIsOverLimit();
}

void PVMemoryCache::waitForBackgroundWork()
{
    m_backgroundPool->waitForDone();
}

quint64 PVMemoryCache::numberOfPixels() const
{
    return m_numberOfPixels.load();
}

// Replacing an image swaps its cost: with a count of 10000, an old image of 4000 and a new one of
// 6000 the count becomes 12000. The lock is needed although the counter is atomic, since reading
// it for the clamp and subtracting are two steps.
void PVMemoryCache::willSetCacheInfo(const PVCacheInfoRef &info, const PVCacheInfoRef &previous)
{
    std::lock_guard lock(m_pixelLock);
    if (previous && previous->hasImage())
        m_numberOfPixels -= std::min<quint64>(m_numberOfPixels.load(), costOfImage(previous->image()));
    m_numberOfPixels += costOfImage(info->image());
}

void PVMemoryCache::didSetCacheInfo(const PVCacheInfoRef &)
{
    reduceMemoryUsageWithLimit(m_maxNumberOfPixels, false);
}

void PVMemoryCache::willRemoveCacheInfo(const PVCacheInfoRef &info)
{
    std::lock_guard lock(m_pixelLock);
    // The count is unsigned, so the subtraction is capped at its present value: taking 150 from
    // 100 gives 0 instead of wrapping round to a huge number that would trigger evictions.
    m_numberOfPixels -= std::min<quint64>(m_numberOfPixels.load(), costOfImage(info->image()));
}

void PVMemoryCache::didClearCache()
{
    std::lock_guard lock(m_pixelLock);
    m_numberOfPixels = 0;
}

QString PVMemoryCache::description() const
{
    const double pixels = double(numberOfPixels());
    const double max = double(m_maxNumberOfPixels.load());
    // Megabytes are reckoned at 4 bytes per counted pixel, so a full default budget of 13107200
    // shows as 50.0MB.
    return QString::asprintf("<%s: %p pixelCached:%.1fk (~%.1fMB) max:%.1fk (%.1f%%) maxStress:%lu cachedObjects:#%lu>",
                             "PVMemoryCache", static_cast<const void *>(this), pixels * 0.001, pixels * 4 / 1048576.0,
                             max * 0.001, max > 0 ? pixels * 100 / max : 0.0,
                             static_cast<unsigned long>(m_maxNumberOfPixelsUnderStress.load()),
                             static_cast<unsigned long>(count()));
}

QString PVMemoryCache::debugDescription() const
{
    // Both texts go into one arg call, which fills the places in a single pass; the percent sign
    // inside the description is therefore not taken for a placeholder.
    return QStringLiteral("%1 %2").arg(description(), m_cacheData->debugDescription());
}
