#pragma once

#include "pdf/Cache/PVCacheInfo.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "platform/foundation/OVOperation.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class OVError;
class OVOperationQueue;
class PVCache;
class PVDiskCache;
class PVDocument;
class PVMemoryCache;
class PVOperationStack;
class QThreadPool;

using PVDocumentRef = std::shared_ptr<PVDocument>;

// Cache options: five fields of an unsigned number.
enum PVCacheOptions : quint64 {
    // Bits 0-2: whether an image goes into memory.
    PVCacheMemoryStoreAutomatic = 0x0,
    PVCacheMemoryStoreAlways = 0x1,
    PVCacheMemoryStoreNever = 0x2,
    PVCacheMemoryStoreMask = 0x7,
    // Bits 3-5: how the disk is read.
    PVCacheDiskLoadAsync = 0x00,
    PVCacheDiskLoadAsyncNoDecode = 0x08,
    PVCacheDiskLoadSync = 0x10,
    PVCacheDiskLoadSyncNoDecode = 0x18,
    PVCacheDiskLoadSkip = 0x20,
    PVCacheDiskLoadMask = 0x38,
    // Bits 6-8: whether and how a missing image is rendered.
    PVCacheRenderAsync = 0x00,
    PVCacheRenderAsyncVeryLow = 0x40,
    PVCacheRenderSync = 0x80,
    PVCacheRenderNever = 0xc0,
    PVCacheRenderMask = 0x1c0,
    // Bits 9-11: whether a cached image's fingerprint is checked in the background.
    PVCacheReceiptCheck = 0x000,
    PVCacheReceiptSkip = 0x200,
    PVCacheReceiptMask = 0xe00,
    // Bits 12-14: the size-match modes of PVCacheSizeMode.
};

enum PVCacheStatus { PVCacheStatusNotCached = 0, PVCacheStatusInMemory = 1, PVCacheStatusOnDisk = 2 };
enum PVCacheImageSize { PVCacheImageSizeScreen = 0, PVCacheImageSizeThumbnail = 1, PVCacheImageSizeTiny = 2 };

inline const QString kPVMemoryCacheStrategy = QStringLiteral("kPVMemoryCacheStrategy");
inline const QString kPVDiskCacheStrategy = QStringLiteral("kPVDiskCacheStrategy");

// Told on the main thread when an image arrives later than the request that asked for it.
class PVCacheDelegate
{
public:
    virtual ~PVCacheDelegate() = default;
    virtual void didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size) = 0;
};

// Background work of the cache on one page: a fingerprint check or a downsizing.
class PVCacheOperation : public OVOperation
{
public:
    PVCacheOperation(PVCache *cache, const PVDocumentRef &document, quint64 page, const QSizeF &size,
                     const QString &receipt, quint64 cacheOptions);
    const PVDocumentRef &document() const { return m_document; }
    quint64 page() const { return m_page; }
    QSizeF size() const { return m_size; }
    QString receipt() const { return m_receipt; }
    quint64 cacheOptions() const { return m_cacheOptions; }

protected:
    PVCache *const m_cache;
    const PVDocumentRef m_document;
    const quint64 m_page;
    const QSizeF m_size;
    const QString m_receipt;
    const quint64 m_cacheOptions;
};

// Renders the page again when its annotations or render options no longer match the fingerprint.
class PVCheckImageReceiptOperation : public PVCacheOperation
{
public:
    using PVCacheOperation::PVCacheOperation;
    void main() override;
};

// Downsizes a larger image to the size, saves it and tells the delegates.
class PVImageResizeOperation : public PVCacheOperation
{
public:
    PVImageResizeOperation(PVCache *cache, const PVDocumentRef &document, quint64 page, const QSizeF &size,
                           const QImage &image, const QString &receipt, quint64 memoryStoreOption);
    void main() override;

private:
    QImage m_image;
};

// Walks a whole document and asks for a render of every page and size in neither tier, within
// a request limit.
class PVCacheDocumentOperation : public OVOperation
{
public:
    PVCacheDocumentOperation(PVCache *cache, const PVDocumentRef &document, quint64 startAtPage, const QList<QSizeF> &sizes,
                             qint64 diskCacheStrategy);
    const PVDocumentRef &document() const { return m_document; }
    quint64 startAtPage() const { return m_startAtPage; }
    QList<QSizeF> sizes() const { return m_sizes; }
    qint64 diskCacheStrategy() const { return m_diskCacheStrategy; }
    // Render requests made so far.
    quint64 requestCount() const { return m_requests.load(); }
    void main() override;

private:
    void walkPages();

    PVCache *const m_cache;
    const PVDocumentRef m_document;
    const quint64 m_startAtPage;
    const QList<QSizeF> m_sizes;
    const qint64 m_diskCacheStrategy;
    std::atomic<quint64> m_requests{0};
};

// The page-image cache: a request for "page P of document D at size S" answers at once with what
// memory (or, when asked, disk) holds, loads from disk or renders in the background what is
// missing or outdated, and tells the delegates on the main thread when the image arrives.
// Sizes are device pixels, the screen's scale and any zoom taken in (PVDevicePixelSize): an image
// has the pixels it was asked for (the page fitted into them), and serves the requests of that size.
// Thread contract: requests, saves and invalidations from any thread; delegates on the main thread.
class PVCache : public QObject, public PVRenderDelegate
{
    Q_OBJECT
public:
    static constexpr quint64 kNotFound = 9223372036854775807ULL;

    // Caches folder + "/ZAZUVEda/Pages", rendering through the shared render queue.
    static PVCache *sharedCache();
    // A cache over a folder of its own and a render queue (tests and benchmarks); null: the shared one.
    explicit PVCache(const QString &fullCacheDirectory, PVRenderQueue *renderQueue = nullptr, QObject *parent = nullptr);
    ~PVCache() override;

    QImage imageFromDocument(const PVDocumentRef &document, quint64 page, const QSizeF &size, quint64 options);
    PVCacheStatus cacheStatusForImageFromDocument(const PVDocumentRef &document, quint64 page, const QSizeF &size,
                                                  quint64 options);
    void saveImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QString &renderFingerprint,
                   bool skipDisk = false, quint64 memoryStoreOption = PVCacheMemoryStoreAutomatic);
    bool saveImageToMemoryCache(const QImage &image, const PVDocumentRef &document, quint64 page,
                                const QString &renderFingerprint, quint64 memoryStoreOption);
    bool shouldSaveImageToDisk(const QImage &image, qint64 diskCacheStrategy) const;
    // The strategy that applies to a document: its own when set, else the cache's; always 0 for a
    // document opened with a password, whose pages must never reach the disk.
    qint64 diskCacheStrategyForDocument(PVDocument *document) const;
    QImage resizeImage(const QImage &image, const QString &renderFingerprint, const PVDocumentRef &document, quint64 page,
                       const QSizeF &size, quint64 memoryStoreOption);
    QVariantMap renderOptionsForCacheOptions(quint64 options) const;
    void cancelRequestForImageFromDocument(const PVDocumentRef &document, quint64 page, const QSizeF &size);
    // page kNotFound: every page; no selector: every image.
    void invalidateImageFromDocument(PVDocument *document, quint64 page, const PVCacheInfoArraySelector &selector = {});
    void clearCache();
    void clearMemoryCache();
    quint64 currentDiskUsage();
    // Stops precaching, drops the document's images and, when asked, deletes its files and data
    // folder. Without a document: error 700.
    bool removeCacheForDocument(const PVDocumentRef &document, bool deleteDocument, OVError *error = nullptr);

    void addDelegate(PVCacheDelegate *delegate);
    bool removeDelegate(PVCacheDelegate *delegate);
    void callDelegatesForDocument(const PVDocumentRef &document, quint64 page, const QImage &image, const QSizeF &size);

    // While any service has paused, the cache's own renders and fingerprint checks wait.
    bool pauseCachingForService(const void *service);
    bool resumeCachingForService(const void *service);
    bool isPaused() const;

    QByteArray encryptImage(const QImage &image, PVDocument *document) const;
    QImage decryptedImageWithDocument(PVDocument *document, const QString &path) const;
    QString fileFormat() const { return m_useJPGFormat ? QStringLiteral("jpg") : QStringLiteral("png"); }
    QString cacheDirectory() const;
    // A folder relative to the caches folder; one that would leave it is refused.
    void setCacheDirectory(const QString &relativeFolder);
    bool useJPGFormat() const { return m_useJPGFormat; }
    void setUseJPGFormat(bool useJPG);
    qint64 diskCacheStrategy() const { return m_diskCacheStrategy; }
    void setDiskCacheStrategy(qint64 strategy) { m_diskCacheStrategy = strategy; }
    bool allowImageResize() const { return m_allowImageResize; }
    void setAllowImageResize(bool allow) { m_allowImageResize = allow; }
    double JPGFormatCompression() const { return m_JPGFormatCompression; }
    void setJPGFormatCompression(double compression) { m_JPGFormatCompression = compression; }
    void setDecryptFromPathBlock(std::function<QByteArray(PVDocument *, const QString &)> block);
    void setEncryptDataBlock(std::function<void(PVDocument *, QByteArray &)> block);
    // In points; sizeFromEnumSize gives them in device pixels. The thumbnail size is process-wide
    // (every reader's grid and the precaching workers read it) and may be set from any thread.
    QSizeF thumbnailSize() const;
    void setThumbnailSize(const QSizeF &size);
    QSizeF tinySize() const { return m_tinySize; }

    void renderQueueJobDidFinish(PVRenderQueue *queue, const PVRenderJobRef &job) override;
    void annotationAddedOrChanged(const QVariant &annotation, const QVariant &originalAnnotation);

    QSizeF sizeFromEnumSize(int size) const;
    int enumSizeFromSize(const QSizeF &size) const;
    QImage cachedImageForDocument(const PVDocumentRef &document, quint64 page, int size);
    QImage renderAndCacheImageForDocument(const PVDocumentRef &document, quint64 page, int size);

    // Whole-document precaching.
    void cacheDocument(const PVDocumentRef &document, quint64 startAtPage, const QList<QSizeF> &sizes,
                       qint64 diskCacheStrategy);
    void cacheDocument(const PVDocumentRef &document, quint64 startAtPage, int size);
    void cacheThumbnailsForDocument(const PVDocumentRef &document);
    void stopCachingDocument(const PVDocumentRef &document);

    PVMemoryCache *memoryCache() const { return m_memoryCache; }
    PVDiskCache *diskCache() const;
    PVRenderQueue *renderQueue() const { return m_renderQueue; }
    OVOperationQueue *receiptQueue() const { return m_receiptQueue; }
    PVOperationStack *resizeStack() const { return m_resizeStack; }
    OVOperationQueue *precacheQueue() const { return m_precacheQueue; }
    // Waits for the background work of the cache and its tiers (tests, benchmarks).
    void waitForBackgroundWork();
    // Before the app's window and documents go at exit: renders still queued on the shared
    // render queue are dropped, running ones end (false when they outlast timeoutMs), then the
    // shared cache's precaching is cancelled and its background work ends. Makes neither the
    // queue nor the cache. Main thread.
    static bool settleForExit(int timeoutMs);

    QString description() const;
    // The size, or the page box scaled into it when their aspect ratios differ by 0.005 or more.
    QSizeF targetSizeForPage(PVDocument *document, quint64 page, const QSizeF &size) const;

private:
    void requestRender(const PVDocumentRef &document, quint64 page, const QSizeF &size, quint64 options,
                       quint64 priority, bool queueAsNext);
    std::shared_ptr<PVDiskCache> diskCacheRef() const;
    std::shared_ptr<PVDiskCache> makeDiskCache() const;

    PVRenderQueue *const m_renderQueue;
    mutable std::mutex m_delegatesLock;
    QList<PVCacheDelegate *> m_delegates;
    mutable std::mutex m_pauseLock;
    QList<const void *> m_pauseServices;
    std::atomic<bool> m_useJPGFormat{true};
    std::atomic<bool> m_allowImageResize;
    // The primary screen's scale when the cache was made: named sizes in device pixels.
    const double m_screenScale;
    PVMemoryCache *m_memoryCache = nullptr;
    mutable std::mutex m_diskCacheLock;
    std::shared_ptr<PVDiskCache> m_diskCache;
    QString m_cachesRoot;
    QString m_cacheDirectory;
    std::atomic<qint64> m_diskCacheStrategy{3};
    std::atomic<double> m_JPGFormatCompression{double(0.9f)};
    mutable std::mutex m_blocksLock;
    std::function<QByteArray(PVDocument *, const QString &)> m_decryptFromPathBlock;
    std::function<void(PVDocument *, QByteArray &)> m_encryptDataBlock;
    PVOperationStack *m_resizeStack = nullptr;
    OVOperationQueue *m_receiptQueue = nullptr;
    OVOperationQueue *m_precacheQueue = nullptr;
    QThreadPool *m_backgroundPool = nullptr;
    mutable std::mutex m_thumbnailSizeLock;
    QSizeF m_thumbnailSize{170, 220};
    QSizeF m_tinySize{50, 65};
    QList<int> m_observerTokens;
};
