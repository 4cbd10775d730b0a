/*
 * Answers requests for page images from a memory tier, then from a disk tier, and turns to the
 * render queue when neither can help. The central lookup returns what it has at once; what comes
 * later, be it a finished render, an asynchronous load or a resize, goes to the registered
 * delegates. Images are stored with the fingerprint of the receipt they were rendered from, and a
 * serial queue compares it with a fresh receipt to find outdated pages. Annotation notifications
 * drop the large images of the pages concerned. The disk tier can be swapped while the cache runs,
 * so its users take a shared reference under a lock. Destruction cancels and awaits the queues
 * before the tiers go.
 */
#include "pdf/Cache/PVCache.h"

#include "core/OVPathUtilities.h"
#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Cache/PVDiskCache.h"
#include "pdf/Cache/PVMemoryCache.h"
#include "pdf/Cache/PVOperationStack.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <cmath>

namespace {

// False when there is no application object, in which case callDelegatesForDocument queues its
// call instead of making it directly.
bool PVCacheIsMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The images wider and taller than 400 points (sizes are device pixels, screenScale per point):
// the ones an annotation change makes stale; thumbnails survive.
PVCacheInfoArraySelector PVCacheLargeImages(double screenScale)
{
    // The comparison is strict and needs both sides: at a scale of 2 the limit is 800, so 801 ×
    // 1000 is selected while 800 × 1000 and 700 × 2000 stay. The limit is captured by value, so
    // the selector may outlive this call.
    const double limit = 400 * screenScale;
    return [limit](const QList<PVCacheInfoRef> &infos) {
        QList<PVCacheInfoRef> large;
        for (const auto &info : infos)
            if (info->size().width() > limit && info->size().height() > limit)
                large << info;
        return large;
    };
}

} // namespace

// ---- Operations -------------------------------------------------------------------------------------

PVCacheOperation::PVCacheOperation(PVCache *cache, const PVDocumentRef &document, quint64 page, const QSizeF &size,
                                   const QString &receipt, quint64 cacheOptions)
    : m_cache(cache), m_document(document), m_page(page), m_size(size), m_receipt(receipt), m_cacheOptions(cacheOptions)
{
}

// Builds the receipt that a render of this page and size would have now, with the current
// annotations and render options, and compares its fingerprint with that of the cached image. A
// difference means the cached image is outdated: a new render is queued, and
// renderQueueJobDidFinish delivers and stores it. The caller has its older image by then.
void PVCheckImageReceiptOperation::main()
{
    if (isCancelled())
        return;
    const PVRenderReceipt current(m_document.get(), m_page, m_size, QRectF(),
                                  m_document->annotationsForPage(m_page, m_document->renderAnnotationTypes()),
                                  m_document->renderOptions());
    // Collecting the annotations and building the receipt can take a while, so cancellation is
    // looked at again before a render is asked for.
    if (isCancelled())
        return;
    if (current.renderFingerprintString() != m_receipt)
        m_cache->renderQueue()->requestRenderedImage(m_document, m_page, m_size, QRectF(), std::nullopt,
                                                     m_cache->renderOptionsForCacheOptions(m_cacheOptions),
                                                     PVRenderQueuePriorityLow, true, m_cache);
}

PVImageResizeOperation::PVImageResizeOperation(PVCache *cache, const PVDocumentRef &document, quint64 page, const QSizeF &size,
                                               const QImage &image, const QString &receipt, quint64 memoryStoreOption)
    : PVCacheOperation(cache, document, page, size, receipt, memoryStoreOption), m_image(image)
{
}

// The resize itself stores its result in the tiers, so cancelling after it only keeps the
// delegates from being called; the resized image stays cached.
void PVImageResizeOperation::main()
{
    if (isCancelled())
        return;
    const QImage resized = m_cache->resizeImage(m_image, m_receipt, m_document, m_page, m_size, m_cacheOptions);
    if (isCancelled())
        return;
    m_cache->callDelegatesForDocument(m_document, m_page, resized, m_size);
}

PVCacheDocumentOperation::PVCacheDocumentOperation(PVCache *cache, const PVDocumentRef &document, quint64 startAtPage,
                                                   const QList<QSizeF> &sizes, qint64 diskCacheStrategy)
    : m_cache(cache), m_document(document), m_startAtPage(startAtPage), m_sizes(sizes), m_diskCacheStrategy(diskCacheStrategy)
{
}

void PVCacheDocumentOperation::main()
{
    // Precaching yields to interactive work: its thread runs at the lowest priority meanwhile.
    QThread *thread = QThread::currentThread();
    // The thread may serve other operations afterwards, so its priority is remembered and put back
    // after the walk.
    const QThread::Priority previous = thread->priority();
    thread->setPriority(QThread::LowestPriority);
    walkPages();
    // QThread::setPriority does not accept InheritPriority, which priority() may report for a
    // thread started without one of its own; NormalPriority takes its place.
    thread->setPriority(previous == QThread::InheritPriority ? QThread::NormalPriority : previous);
}

void PVCacheDocumentOperation::walkPages()
{
    const quint64 pages = m_document->pageCount();
    // The marker for a page count not yet computed must not reach the loop, which would take it
    // for a number of pages.
    if (pages == 0 || pages == PVDocument::kPageCountNotComputed)
        return;
    const quint64 n = quint64(m_sizes.size());
    const quint64 limit = m_diskCacheStrategy == 3 ? 1000 : 5;
    // Every page from the first, whatever the start page says: the cap keeps the walk short.
    for (quint64 page = 0; page < pages; ++page) {
        for (const QSizeF &size : m_sizes) {
            if (isCancelled()) {
                PVLogVerbose(QStringLiteral("Cancelled precaching."));
                return;
            }
            // The size is fitted to the page's shape before the lookup, so that the lookup and the
            // request agree on one size. resizeImage fits its sizes in the same way.
            const QSizeF target = m_cache->targetSizeForPage(m_document.get(), page, size);
            if (m_cache->cacheStatusForImageFromDocument(m_document, page, target, 0) == PVCacheStatusNotCached) {
                m_cache->renderQueue()->requestRenderedImage(m_document, page, target, QRectF(), std::nullopt,
                                                             m_cache->renderOptionsForCacheOptions(0),
                                                             PVRenderQueuePriorityLow, false, m_cache);
                ++m_requests;
            }
        }
        // Checked after a whole page, so the sizes of one page are not split. With one size and a
        // limit of 5 the walk ends after the page that brings the sixth request. Images already
        // cached add nothing to the count, so a partly cached document is walked further.
        if (m_requests.load() * n > limit)
            return;
    }
}

// ---- Cache ------------------------------------------------------------------------------------------

PVCache *PVCache::sharedCache()
{
    return OVSharedInstance<PVCache>::get([] {
        return new PVCache(QDir(OVPathUtilities::applicationCachesFolderPath()).filePath(QStringLiteral("ZAZUVEda/Pages")));
    });
}

PVCache::PVCache(const QString &fullCacheDirectory, PVRenderQueue *renderQueue, QObject *parent)
    : QObject(parent), m_renderQueue(renderQueue ? renderQueue : PVRenderQueue::sharedRenderQueue()),
      m_allowImageResize(PVIsCrappyDevice()), m_screenScale(PVScreenScale()), m_memoryCache(new PVMemoryCache(this)),
      m_cacheDirectory(QDir::cleanPath(fullCacheDirectory))
{
    // Made in the body because it reads the cache directory, which the initializer list has set by
    // now.
    m_diskCache = makeDiskCache();
    m_resizeStack = new PVOperationStack(this);
    m_resizeStack->setName(QStringLiteral("com.orvanta.pdf.cacheResizeStack"));
    m_resizeStack->setMaxConcurrentOperationCount(2);
    m_receiptQueue = new OVOperationQueue(this);
    m_receiptQueue->setName(QStringLiteral("com.orvanta.pdf.renderReceiptIsCurrent"));
    m_receiptQueue->setMaxConcurrentOperationCount(1);
    m_precacheQueue = new OVOperationQueue(this);
    m_precacheQueue->setName(QStringLiteral("com.orvanta.pdf.precacheDocumentQueue"));
    m_precacheQueue->setMaxConcurrentOperationCount(1);
    m_backgroundPool = new QThreadPool(this);

    auto *center = OVNotificationCenter::defaultCenter();
    // One handler serves both notifications. A change can carry the annotation as it was before,
    // which the handler needs when the annotation went to another page.
    for (const QString &name : {kPVAnnotationAddedNotification, kPVAnnotationChangedNotification})
        m_observerTokens << center->addObserver(this, name, [this](const OVNotification &notification) {
            annotationAddedOrChanged(notification.value,
                                     notification.userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey));
        });
}

PVCache::~PVCache()
{
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    m_precacheQueue->cancelAllOperations();
    m_receiptQueue->cancelAllOperations();
    m_resizeStack->cancelAllOperations();
    // A pause may have left this queue suspended. It is released before the wait below, which
    // would otherwise depend on a resume that no longer comes.
    m_receiptQueue->setSuspended(false);
    m_precacheQueue->waitUntilAllOperationsAreFinished();
    m_receiptQueue->waitUntilAllOperationsAreFinished();
    m_resizeStack->waitUntilAllOperationsAreFinished();
    // Comes after the waits, because receipt checks and precaching ask for renders with this cache
    // as the delegate right up to their end; cancelling earlier would miss those requests.
    m_renderQueue->cancelRenderingForDelegate(this);
    m_backgroundPool->waitForDone();
    {
        std::lock_guard lock(m_pauseLock);
        // The render queue may be shared and outlive this cache. Without this a pause still in
        // force would leave its minimum priority raised for the other users.
        if (!m_pauseServices.isEmpty())
            m_renderQueue->setMinimumProcessPriority(0);
    }
    // The disk tier's writes and loads call back into this cache: it goes while all is alive.
    std::shared_ptr<PVDiskCache> disk;
    {
        std::lock_guard lock(m_diskCacheLock);
        disk = std::move(m_diskCache);
    }
    disk.reset();
    m_memoryCache->waitForBackgroundWork();
}

// Reads the directory field directly instead of calling cacheDirectory(): setCacheDirectory and
// setUseJPGFormat call this with the disk tier's lock already held, and cacheDirectory() would
// take it again.
std::shared_ptr<PVDiskCache> PVCache::makeDiskCache() const
{
    auto disk = std::make_shared<PVDiskCache>(m_cacheDirectory, fileFormat());
    // Its save and eviction timers need an event loop: the main thread's, wherever this runs.
    if (QCoreApplication *application = QCoreApplication::instance())
        disk->moveToThread(application->thread());
    return disk;
}

// The returned reference keeps the tier alive while the caller works with it, even if another
// thread swaps in a new one meanwhile. Take it once per task, so that all steps of the task see
// the same tier.
std::shared_ptr<PVDiskCache> PVCache::diskCacheRef() const
{
    std::lock_guard lock(m_diskCacheLock);
    return m_diskCache;
}

PVDiskCache *PVCache::diskCache() const
{
    // The raw pointer keeps nothing alive. After setCacheDirectory or setUseJPGFormat it may point
    // to a tier that is gone, so don't hold on to it; code in this class uses diskCacheRef().
    return diskCacheRef().get();
}

QString PVCache::cacheDirectory() const
{
    std::lock_guard lock(m_diskCacheLock);
    return m_cacheDirectory;
}

void PVCache::setCacheDirectory(const QString &relativeFolder)
{
    OVError error;
    const QString full = OVSafePath::resolveUnder(OVPathUtilities::applicationCachesFolderPath(), relativeFolder, &error);
    // An empty result means the folder could not be resolved under the application's caches
    // folder. The present directory and tier then stay as they are, and only the log tells of it.
    if (full.isEmpty()) {
        PVLogWarning(QStringLiteral("Refused cache folder: %1").arg(relativeFolder));
        return;
    }
    std::shared_ptr<PVDiskCache> old;
    {
        std::lock_guard lock(m_diskCacheLock);
        // Setting the present folder again must end here: the clearing at the end would otherwise
        // wipe the folder that is still in use.
        if (QDir::cleanPath(full) == m_cacheDirectory)
            return;
        m_cacheDirectory = QDir::cleanPath(full);
        old = m_diskCache;
        m_diskCache = makeDiskCache();
    }
    // The new tier works in another folder, so the images of the old one are dropped. This runs
    // after the lock is released, and other threads can reach the new tier meanwhile.
    old->clearCache();
}

void PVCache::setUseJPGFormat(bool useJPG)
{
    // The exchange stores the new value and yields the old one in a single step, so of two threads
    // setting the same value only one goes on to swap the tier.
    if (m_useJPGFormat.exchange(useJPG) == useJPG)
        return;
    // The disk tier names its files by the format: a new tier over the same folder, whose index
    // then names files of the other extension; their loads fail and the pages render again.
    std::shared_ptr<PVDiskCache> old;
    {
        std::lock_guard lock(m_diskCacheLock);
        old = m_diskCache;
        // The index is written out before the new tier is made over the same folder, so that the
        // new tier can start from the current entries.
        old->saveDiskCache();
        m_diskCache = makeDiskCache();
    }
}

void PVCache::setDecryptFromPathBlock(std::function<QByteArray(PVDocument *, const QString &)> block)
{
    std::lock_guard lock(m_blocksLock);
    m_decryptFromPathBlock = std::move(block);
}

void PVCache::setEncryptDataBlock(std::function<void(PVDocument *, QByteArray &)> block)
{
    std::lock_guard lock(m_blocksLock);
    m_encryptDataBlock = std::move(block);
}

qint64 PVCache::diskCacheStrategyForDocument(PVDocument *document) const
{
    // Pages of a document that needed a password stay in memory: never decrypted onto disk.
    if (!document->password().isEmpty() || document->isEncrypted())
        return 0;
    const qint64 own = document->diskCacheStrategy();
    // A negative strategy on the document means it has none of its own and the cache's applies.
    // Zero is a choice of its own: such a document is not written to disk even if the cache's
    // strategy is not zero.
    return own >= 0 ? own : m_diskCacheStrategy.load();
}

QVariantMap PVCache::renderOptionsForCacheOptions(quint64 options) const
{
    // Sizes are device pixels: an image has as many pixels as it was asked for, whatever the
    // screen's scale.
    QVariantMap renderOptions{{kPVPreserveAspectRatio, true}, {kPVIgnoreDisplaySettings, true}};
    // Zero bits are left out, not written as zero. For the disk strategy the difference counts:
    // renderQueueJobDidFinish takes one that is present and zero as an order to skip the disk,
    // while a missing one lets the image be written. A missing memory strategy is read there as
    // zero.
    if (const quint64 memory = options & PVCacheMemoryStoreMask)
        renderOptions.insert(kPVMemoryCacheStrategy, memory);
    if (const quint64 disk = options & PVCacheDiskLoadMask)
        renderOptions.insert(kPVDiskCacheStrategy, disk);
    return renderOptions;
}

void PVCache::requestRender(const PVDocumentRef &document, quint64 page, const QSizeF &size, quint64 options,
                            quint64 priority, bool queueAsNext)
{
    // This cache is the delegate, so the finished job comes back through renderQueueJobDidFinish,
    // which tells the delegates and fills the tiers.
    m_renderQueue->requestRenderedImage(document, page, size, QRectF(), std::nullopt, renderOptionsForCacheOptions(options),
                                        priority, queueAsNext, this);
}

// Works in five steps: find an entry in memory or on disk, load its image as the disk mode says,
// queue a receipt check, resize an image of another size if asked, and render if there is nothing
// to go by. The result may be null, or of another size than requested, while better work is still
// under way; the delegates hear of that later. The four parts of the options (size, disk load,
// render, memory store) are masked out once and steer the steps independently.
QImage PVCache::imageFromDocument(const PVDocumentRef &document, quint64 page, const QSizeF &size, quint64 options)
{
    PVAssert(document != nullptr, QStringLiteral("document != nil"));
    const QString uid = document->UID();
    const quint64 sizeMode = options & PVCacheSizeMask;
    const quint64 diskMode = options & PVCacheDiskLoadMask;
    const quint64 renderMode = options & PVCacheRenderMask;
    const quint64 memoryMode = options & PVCacheMemoryStoreMask;
    const PVCacheInfoSelector selector = PVCacheInfoSelectorForSize(options, size.width(), size.height());
    const auto disk = diskCacheRef();

    const PVCacheInfoRef memory = m_memoryCache->cacheInfoForImage(uid, page, size, selector);
    QString fingerprint = memory ? memory->renderFingerprintString() : QString();
    QImage image = memory ? memory->image() : QImage();
    bool preferDisk = false;
    // The disk is consulted here only when the requested size does not fit in the memory image.
    // Asked for 800 × 1000 with 300 × 400 in memory and 600 × 800 on disk, the disk image is
    // preferred; one of 600 × 400 on disk is not, as both sides must be larger.
    if (memory && !PVSizeFitsInSize(size, memory->size())) {
        const auto onDisk = disk->cacheData()->cacheInfoForUID(uid, page, selector);
        preferDisk = onDisk && onDisk->size().width() > memory->size().width()
                     && onDisk->size().height() > memory->size().height();
    }

    // The entry the answer rests on. It stays null when neither tier has one, and that is what
    // leads to a render at the end.
    PVCacheInfoRef reference;
    if (!image.isNull() && !preferDisk) {
        reference = memory;
    } else if (diskMode == PVCacheDiskLoadAsync || diskMode == PVCacheDiskLoadAsyncNoDecode) {
        std::weak_ptr<PVDiskCache> weakDisk = disk;
        // Returns the entry at once and the image later. If a smaller memory image was found
        // before, it is still in hand and is returned meanwhile.
        reference = disk->scheduleLoadImageWithUID(
            uid, page, size, selector,
            [this, document](const QString &path) { return decryptedImageWithDocument(document.get(), path); },
            [this, document, page, size, options, sizeMode, diskMode, renderMode, memoryMode](const QImage &loaded,
                                                                                              const PVCacheInfoRef &info) {
                // An entry existed but its file gave no image. The caller has returned long since
                // and started no render because of the entry, so the render is requested here,
                // unless the render mode rules it out.
                if (loaded.isNull()) {
                    if (renderMode < PVCacheRenderNever)
                        requestRender(document, page, size, options, PVRenderQueuePriorityLow, true);
                    return;
                }
                QImage result;
                // The loaded image is kept as it is when no resize was asked for or its size is
                // already right. Otherwise resizeImage makes the requested size and stores it
                // itself, which is why only the first branch stores.
                if ((sizeMode != PVCacheSizeAtLeastResize && sizeMode != PVCacheSizeAtLeastResizeAsync) || info->size() == size) {
                    result = diskMode == PVCacheDiskLoadAsync ? PVImage::preloadedImage(loaded) : loaded;
                    saveImageToMemoryCache(result, document, page, info->renderFingerprintString(), memoryMode);
                } else {
                    result = resizeImage(loaded, info->renderFingerprintString(), document, page, size, memoryMode);
                }
                callDelegatesForDocument(document, page, result, size);
            });
        if (reference)
            fingerprint = reference->renderFingerprintString();
    } else if (diskMode == PVCacheDiskLoadSkip) {
        // Only the entry is looked up. It lets the receipt check run and keeps the last step from
        // rendering a page that is on disk, so the result can be null without a render being
        // requested.
        reference = disk->cacheInfoForImage(uid, page, size, selector);
        if (reference)
            fingerprint = reference->renderFingerprintString();
    } else {
        PVCacheInfoRef info;
        QImage loaded = disk->imageWithUID(
            uid, page, size, selector, [this, document](const QString &path) { return decryptedImageWithDocument(document.get(), path); },
            &info);
        reference = info;
        if (info)
            fingerprint = info->renderFingerprintString();
        if (!loaded.isNull()) {
            if (diskMode == PVCacheDiskLoadSync)
                loaded = PVImage::preloadedImage(loaded);
            // Stored in memory directly, whatever the memory mode says, unlike the images that go
            // through saveImageToMemoryCache.
            m_memoryCache->storeImage(loaded, uid, page, fingerprint);
            image = loaded;
        }
    }

    // A check is of use only where its consequence, a render in the background, is allowed. With
    // the other render modes an outdated image is returned without a check.
    if ((options & PVCacheReceiptMask) != PVCacheReceiptSkip
        && (renderMode == PVCacheRenderAsync || renderMode == PVCacheRenderAsyncVeryLow) && reference)
        m_receiptQueue->addOperation(
            std::make_shared<PVCheckImageReceiptOperation>(this, document, page, size, fingerprint, options));

    if (!image.isNull() && reference && !PVSizeFitsInSize(size, reference->size())) {
        // The asynchronous way returns the image in its present size and sends the resized one to
        // the delegates. It goes to the front of the stack, ahead of the resizes already waiting.
        if (sizeMode == PVCacheSizeAtLeastResizeAsync) {
            auto operation = std::make_shared<PVImageResizeOperation>(this, document, page, size, image,
                                                                      reference->renderFingerprintString(), memoryMode);
            m_resizeStack->addOperationAtFrontOfQueue(operation);
        } else if (sizeMode == PVCacheSizeAtLeastResize) {
            image = resizeImage(image, reference->renderFingerprintString(), document, page, size, memoryMode);
        }
    }

    // An entry whose image is still being loaded asynchronously does not count as missing: its
    // callback requests the render if the load fails, and doing it here as well would render the
    // page twice. After a synchronous load a null image is final, so the render starts here.
    if (!reference || ((diskMode == PVCacheDiskLoadSync || diskMode == PVCacheDiskLoadSyncNoDecode) && image.isNull())) {
        switch (renderMode) {
        case PVCacheRenderAsync:
            requestRender(document, page, size, options, PVRenderQueuePriorityLow, true);
            break;
        case PVCacheRenderAsyncVeryLow:
            requestRender(document, page, size, options, PVRenderQueuePriorityVeryLow, false);
            break;
        case PVCacheRenderSync: {
            std::shared_ptr<PVRenderReceipt> receipt;
            const QImage rendered = document->renderImageForPage(page, size, QRectF(), std::nullopt,
                                                                 renderOptionsForCacheOptions(options), &receipt);
            // Without a receipt there is no fingerprint to store the image under, so the render is
            // neither cached nor returned.
            if (!rendered.isNull() && receipt) {
                saveImage(rendered, document, page, receipt->renderFingerprintString(), false, memoryMode);
                image = rendered;
            }
            break;
        }
        default:
            break;
        }
    }
    return image;
}

// Asks the tiers for their entries, not for images, so a status of on disk does not promise that
// the file loads.
PVCacheStatus PVCache::cacheStatusForImageFromDocument(const PVDocumentRef &document, quint64 page, const QSizeF &size,
                                                       quint64 options)
{
    PVAssert(document != nullptr, QStringLiteral("document != nil"));
    const QString uid = document->UID();
    const PVCacheInfoSelector selector = PVCacheInfoSelectorForSize(options, size.width(), size.height());
    if (m_memoryCache->cacheInfoForImage(uid, page, size, selector))
        return PVCacheStatusInMemory;
    if (diskCacheRef()->cacheInfoForImage(uid, page, size, selector))
        return PVCacheStatusOnDisk;
    return PVCacheStatusNotCached;
}

bool PVCache::saveImageToMemoryCache(const QImage &image, const PVDocumentRef &document, quint64 page,
                                     const QString &renderFingerprint, quint64 memoryStoreOption)
{
    bool store = false;
    if (memoryStoreOption == PVCacheMemoryStoreAlways) {
        store = true;
    } else if (memoryStoreOption == PVCacheMemoryStoreAutomatic) {
        // The automatic mode measures in points: 500 × 580 pixels at a ratio of 2 are 250 × 290
        // and count as small. A ratio of zero or less is taken as 1 to keep the division sound.
        const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
        const bool small = image.width() / scale < 300 && image.height() / scale < 300;
        const quint64 displaying = document->displayingPage();
        // The page numbers are unsigned, so the smaller is subtracted from the larger; the other
        // way round would wrap to a huge number. With page 10 on display, pages 7 to 13 are near.
        // With no page on display none is, and only small images are kept.
        const bool near = displaying != PVDocument::kNotFound
                          && (page > displaying ? page - displaying : displaying - page) <= 3;
        store = small || near;
    }
    if (store)
        m_memoryCache->storeImage(image, document->UID(), page, renderFingerprint);
    return store;
}

bool PVCache::shouldSaveImageToDisk(const QImage &image, qint64 diskCacheStrategy) const
{
    PVAssert(!image.isNull(), QStringLiteral("image != nil"));
    return diskCacheStrategy != 0;
}

// Stores the image in memory if the memory option allows it, then on disk unless the caller or the
// document's strategy forbids that. The two decisions are independent: an image too large or too
// far away for memory can still go to disk.
void PVCache::saveImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QString &renderFingerprint,
                        bool skipDisk, quint64 memoryStoreOption)
{
    PVAssert(!image.isNull(), QStringLiteral("image != nil"));
    PVAssert(document != nullptr, QStringLiteral("document != nil"));
    PVAssert(!renderFingerprint.isNull(), QStringLiteral("renderReceipt != nil"));
    saveImageToMemoryCache(image, document, page, renderFingerprint, memoryStoreOption);
    if (skipDisk || !shouldSaveImageToDisk(image, diskCacheStrategyForDocument(document.get())))
        return;
    // The encoding runs later, so it holds the document weakly and does not keep a closed one
    // alive. If the document is gone by then it yields no bytes.
    std::weak_ptr<PVDocument> weak = document;
    diskCacheRef()->storeImage(image, document->UID(), page, renderFingerprint, [this, weak](const QImage &img) {
        const auto strong = weak.lock();
        return strong ? encryptImage(img, strong.get()) : QByteArray();
    });
}

QSizeF PVCache::targetSizeForPage(PVDocument *document, quint64 page, const QSizeF &size) const
{
    const QRectF box = document->rectBoxForPage(page);
    // Both tests guard the divisions below against a height of zero. The size is then used as it
    // was given.
    if (box.isEmpty() || size.height() <= 0)
        return size;
    const double boxRatio = box.width() / box.height();
    const double ratio = size.width() / size.height();
    // Sizes that nearly have the page's shape are left alone, so small roundings don't lead to new
    // sizes. For a 612 × 792 page (ratio 0.7727) 300 × 388 (0.7732) is kept, while 400 × 400 is
    // replaced by the scaled box. At a scale of 0.5 that box would become 306 × 396.
    if (std::abs(boxRatio - ratio) < 0.005)
        return size;
    const double scale = PVScaleForSizeWithinSizeWithOptions(box.size(), size, true, false);
    return QSizeF(std::round(box.width() * scale), std::round(box.height() * scale));
}

QImage PVCache::resizeImage(const QImage &image, const QString &renderFingerprint, const PVDocumentRef &document, quint64 page,
                            const QSizeF &size, quint64 memoryStoreOption)
{
    const QSizeF target = targetSizeForPage(document.get(), page, size);
    const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const QSizeF imageSize(image.width() / scale, image.height() / scale);
    QImage result;
    // A difference under 2 on both sides is not worth a resize: 300 × 400 serves a target of 301 ×
    // 399 unchanged.
    if (std::abs(imageSize.width() - target.width()) >= 2 || std::abs(imageSize.height() - target.height()) >= 2)
        result = PVImage::resizedImageWithContentMode(image, PVImage::ScaleToFill, target, true, true).value_or(QImage());
    // Reached when no resize was needed and also when it failed; the source image is used in both
    // cases, so a result larger or smaller than asked for is possible.
    if (result.isNull())
        result = PVImage::preloadedImage(image);
    // The result keeps the fingerprint of its source. A later receipt check therefore judges it by
    // the state of the page it was rendered from, not by the time of the resize.
    saveImage(result, document, page, renderFingerprint, false, memoryStoreOption);
    return result;
}

void PVCache::cancelRequestForImageFromDocument(const PVDocumentRef &document, quint64 page, const QSizeF &)
{
    // The size is not looked at: the requests this cache has for the page are cancelled in all
    // sizes.
    m_renderQueue->cancelRenderingForDocument(document.get(), page, this);
}

void PVCache::invalidateImageFromDocument(PVDocument *document, quint64 page, const PVCacheInfoArraySelector &selector)
{
    if (!document)
        return;
    const QString uid = document->UID();
    // The cache and its tiers each have their own marker for all pages, so it is translated here;
    // other page numbers pass through.
    const quint64 cachePage = page == kNotFound ? PVCacheData::NotFound : page;
    m_memoryCache->invalidateAllImagesWithUID(uid, cachePage, selector);
    diskCacheRef()->invalidateAllImagesWithUID(uid, cachePage, selector);
}

void PVCache::clearCache()
{
    m_memoryCache->clearCacheAsync(false);
    diskCacheRef()->clearCache();
}

void PVCache::clearMemoryCache()
{
    m_memoryCache->clearCacheAsync(false);
}

quint64 PVCache::currentDiskUsage()
{
    return diskCacheRef()->usedDiskSpace();
}

bool PVCache::removeCacheForDocument(const PVDocumentRef &document, bool deleteDocument, OVError *error)
{
    if (!document) {
        PVError(700, QStringLiteral("Document is nil."), error);
        return false;
    }
    // Precaching, renders and pending writes are stopped before the images are dropped, since they
    // would otherwise put images back after the removal.
    stopCachingDocument(document);
    invalidateImageFromDocument(document.get(), kNotFound);
    bool ok = true;
    if (deleteDocument) {
        for (qint64 index = 0; index < qint64(document->files().size()); ++index) {
            const QUrl url = document->URLForFileIndex(index);
            // Only local files are deleted, and one that is already gone is no failure. A file
            // that can't be removed is recorded in the error, and the loop goes on with the rest.
            if (url.isLocalFile() && QFile::exists(url.toLocalFile()) && !QFile::remove(url.toLocalFile())) {
                PVLogWarning(QStringLiteral("Document deletion failed: %1").arg(url.toLocalFile()));
                PVError(1, QStringLiteral("Document deletion failed."), error);
                ok = false;
            }
            QDir folder(document->dataFolderPath());
            if (folder.exists() && !folder.removeRecursively()) {
                PVError(1, QStringLiteral("Document deletion failed."), error);
                ok = false;
            }
        }
    }
    PVLogVerbose(QStringLiteral("Cache deletion for %1 complete.").arg(document->title()));
    if (ok && error)
        *error = OVError();
    return ok;
}

void PVCache::addDelegate(PVCacheDelegate *delegate)
{
    if (!delegate)
        return;
    // Delegates are kept as plain pointers and not owned, so one must be removed before it is
    // destroyed. Adding one twice has no effect, and one removal is enough.
    std::lock_guard lock(m_delegatesLock);
    if (!m_delegates.contains(delegate))
        m_delegates << delegate;
}

bool PVCache::removeDelegate(PVCacheDelegate *delegate)
{
    std::lock_guard lock(m_delegatesLock);
    return m_delegates.removeAll(delegate) > 0;
}

void PVCache::callDelegatesForDocument(const PVDocumentRef &document, quint64 page, const QImage &image, const QSizeF &size)
{
    PVAssert(document != nullptr, QStringLiteral("document != nil"));
    PVAssert(!image.isNull(), QStringLiteral("image != nil"));
    auto call = [this, document, page, image, size] {
        QList<PVCacheDelegate *> delegates;
        {
            std::lock_guard lock(m_delegatesLock);
            // The loop runs over a copy and the lock is not held during the calls, so a delegate
            // may add or remove delegates, itself included, from within its callback.
            delegates = m_delegates;
        }
        for (PVCacheDelegate *delegate : delegates) {
            {
                // A delegate removed by an earlier one is not called.
                std::lock_guard lock(m_delegatesLock);
                if (!m_delegates.contains(delegate))
                    continue;
            }
            delegate->didCacheImage(image, document, page, size);
        }
    };
    // On the main thread the delegates have been called by the time this returns. From other
    // threads the call is queued to the thread this object lives in, and Qt drops it if the object
    // is destroyed first. The document and the image are captured, so they live until then.
    if (PVCacheIsMainThread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
}

bool PVCache::pauseCachingForService(const void *service)
{
    PVAssert(service != nullptr, QStringLiteral("service"));
    std::lock_guard lock(m_pauseLock);
    PVLogVerbose(QStringLiteral("Adding %1 to the pause list.").arg(quintptr(service), 0, 16));
    // The pointer only identifies the service. Pauses are not counted: a service that pauses twice
    // gets false the second time, and a single resume ends its pause.
    if (m_pauseServices.contains(service))
        return false;
    m_pauseServices << service;
    // Raising the minimum holds back the low priority renders of lookups and precaching. The
    // receipt checks stop as well, since all they do is lead to more such renders.
    m_renderQueue->setMinimumProcessPriority(PVRenderQueuePriorityNormal);
    m_receiptQueue->setSuspended(true);
    return m_pauseServices.size() == 1;
}

bool PVCache::resumeCachingForService(const void *service)
{
    PVAssert(service != nullptr, QStringLiteral("service"));
    std::lock_guard lock(m_pauseLock);
    PVLogVerbose(QStringLiteral("Removing %1 from the pause list.").arg(quintptr(service), 0, 16));
    // Caching goes on only when the last service leaves. If A and B have paused, the resume of A
    // returns false and changes nothing else, and that of B returns true. A service that never
    // paused gets false.
    if (!m_pauseServices.removeAll(service) || !m_pauseServices.isEmpty())
        return false;
    m_renderQueue->setMinimumProcessPriority(0);
    m_receiptQueue->setSuspended(false);
    return true;
}

bool PVCache::isPaused() const
{
    std::lock_guard lock(m_pauseLock);
    return !m_pauseServices.isEmpty();
}

QByteArray PVCache::encryptImage(const QImage &image, PVDocument *document) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, m_useJPGFormat ? "jpg" : "png");
    // The writer takes a quality from 0 to 100, the setting is a fraction: 0.8 becomes 80.
    if (m_useJPGFormat)
        writer.setQuality(int(std::lround(m_JPGFormatCompression.load() * 100)));
    if (!writer.write(image))
        return {};
    std::function<void(PVDocument *, QByteArray &)> block;
    {
        // The block is copied under the lock and called without it, so a slow block does not hold
        // up others and may itself set a new one. decryptedImageWithDocument does the same.
        std::lock_guard lock(m_blocksLock);
        block = m_encryptDataBlock;
    }
    // The block changes the encoded bytes in place. Without one the plain encoded image is what
    // gets written.
    if (block)
        block(document, bytes);
    return bytes;
}

QImage PVCache::decryptedImageWithDocument(PVDocument *document, const QString &path) const
{
    std::function<QByteArray(PVDocument *, const QString &)> block;
    {
        std::lock_guard lock(m_blocksLock);
        block = m_decryptFromPathBlock;
    }
    // The counterpart of encryptImage: whatever one block does to the bytes the other has to undo,
    // so the two must be set as a pair. Bytes that are no image give a null image, which the
    // lookup treats as a failed load.
    if (block)
        return QImage::fromData(block(document, path));
    return QImage(path);
}

// Called by the render queue for jobs with this cache as delegate. The delegates are told before
// the image is stored, so the display does not wait for the tiers; a job without an image, receipt
// or document is dropped silently.
void PVCache::renderQueueJobDidFinish(PVRenderQueue *, const PVRenderJobRef &job)
{
    const QImage image = job->renderedImage();
    const PVRenderReceiptRef receipt = job->renderReceipt();
    const PVDocumentRef document = job->document();
    if (image.isNull() || !receipt || !document)
        return;
    callDelegatesForDocument(document, job->page(), image, job->size());
    const QVariantMap options = job->options();
    const bool skipDisk = options.contains(kPVDiskCacheStrategy) && options.value(kPVDiskCacheStrategy).toULongLong() == 0;
    const quint64 memoryMode = options.value(kPVMemoryCacheStrategy, 0).toULongLong();
    saveImage(image, document, job->page(), receipt->renderFingerprintString(), skipDisk, memoryMode);

    if (!m_allowImageResize.load() || document->pageCount() > 999)
        return;
    const quint64 page = job->page();
    const QString fingerprint = receipt->renderFingerprintString();
    const QSizeF renderedSize = job->size();
    // Other sizes of the page may still be waiting, and shrinking this image is cheaper than
    // rendering them. The work goes to the pool so that the queue's callback returns soon; the
    // destructor waits for the pool, so the cache outlives the task.
    m_backgroundPool->start([this, document, page, image, fingerprint, renderedSize] {
        for (const PVRenderJobRef &waiting : m_renderQueue->renderJobsForDocument(document.get(), page, this)) {
            const QSizeF size = waiting->size();
            // Only sizes no larger on either side can be made without losing sharpness. After a
            // render of 800 × 1000 a job of 200 × 250 is replaced, while one of 900 × 900 stays in
            // the queue because of its width.
            if (size.width() > renderedSize.width() || size.height() > renderedSize.height() || size == renderedSize)
                continue;
            // Only a job that was really cancelled is replaced by a resize; otherwise its own
            // render would deliver the same page again.
            if (m_renderQueue->cancelJob(waiting, true))
                m_resizeStack->addOperation(
                    std::make_shared<PVImageResizeOperation>(this, document, page, size, image, fingerprint, 0));
        }
    });
}

void PVCache::annotationAddedOrChanged(const QVariant &annotation, const QVariant &originalAnnotation)
{
    const auto changed = annotation.value<PVAnnotationRef>();
    // An annotation without a document has no cached page to drop.
    if (!changed || !changed->document())
        return;
    PVDocument *document = changed->document();
    invalidateImageFromDocument(document, changed->absolutePage(), PVCacheLargeImages(m_screenScale));
    const auto original = originalAnnotation.value<PVAnnotationRef>();
    // An annotation that moved to another page makes both pages stale: the new one was dropped
    // above, the old one is dropped here. Nothing is rendered now; the next lookup finds no large
    // image and asks for it.
    if (original && original->absolutePage() != changed->absolutePage())
        invalidateImageFromDocument(document, original->absolutePage(), PVCacheLargeImages(m_screenScale));
}

QSizeF PVCache::thumbnailSize() const
{
    // A size is two numbers, so it is read and written under a lock; without it a reader could get
    // the new width with the old height.
    const std::lock_guard lock(m_thumbnailSizeLock);
    return m_thumbnailSize;
}

void PVCache::setThumbnailSize(const QSizeF &size)
{
    // Empty sizes are ignored and the old one stays, since thumbnail requests and precaching take
    // their target from it.
    if (!size.isValid() || size.isEmpty())
        return;
    const std::lock_guard lock(m_thumbnailSizeLock);
    m_thumbnailSize = size;
}

QSizeF PVCache::sizeFromEnumSize(int size) const
{
    switch (size) {
    case PVCacheImageSizeScreen: {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a screen the result is an invalid size, not 0 × 0 as for an unknown value.
        return screen ? PVDevicePixelSize(QSizeF(screen->size()), screen->devicePixelRatio()) : QSizeF();
    }
    // Sizes are device pixels: the named sizes in points times the screen's scale.
    case PVCacheImageSizeThumbnail:
        return PVDevicePixelSize(thumbnailSize(), m_screenScale);
    case PVCacheImageSizeTiny:
        return PVDevicePixelSize(m_tinySize, m_screenScale);
    default:
        return QSizeF(0, 0);
    }
}

int PVCache::enumSizeFromSize(const QSizeF &pixels) const
{
    // Back from device pixels to points before comparing. At a scale of 2, 900 × 600 pixels are
    // 450 × 300 points and count as screen, as one side over 400 is enough. A thumbnail must
    // exceed the tiny size on both sides, so a long narrow image falls to tiny.
    const QSizeF size(pixels.width() / m_screenScale, pixels.height() / m_screenScale);
    if (size.width() > 400 || size.height() > 400)
        return PVCacheImageSizeScreen;
    if (size.width() > m_tinySize.width() && size.height() > m_tinySize.height())
        return PVCacheImageSizeThumbnail;
    return PVCacheImageSizeTiny;
}

QImage PVCache::cachedImageForDocument(const PVDocumentRef &document, quint64 page, int size)
{
    return imageFromDocument(document, page, sizeFromEnumSize(size), 0x1018);
}

QImage PVCache::renderAndCacheImageForDocument(const PVDocumentRef &document, quint64 page, int size)
{
    return imageFromDocument(document, page, sizeFromEnumSize(size), 0x1098);
}

void PVCache::cacheDocument(const PVDocumentRef &document, quint64 startAtPage, const QList<QSizeF> &sizes,
                            qint64 diskCacheStrategy)
{
    // Requests that can't be carried out are dropped without a word. Otherwise the call returns at
    // once, and documents are precached one after the other, as the queue runs a single operation.
    if (!document || sizes.isEmpty() || !document->isValid())
        return;
    auto operation = std::make_shared<PVCacheDocumentOperation>(this, document, startAtPage, sizes, diskCacheStrategy);
    m_precacheQueue->addOperation(operation);
}

void PVCache::cacheDocument(const PVDocumentRef &document, quint64 startAtPage, int size)
{
    cacheDocument(document, startAtPage, {sizeFromEnumSize(size)}, 2);
}

void PVCache::cacheThumbnailsForDocument(const PVDocumentRef &document)
{
    // Strategy 3 raises the walk's limit from 5 to 1000, so thumbnails are fetched for far more
    // pages than the images of the overload above.
    cacheDocument(document, 0, {PVDevicePixelSize(thumbnailSize(), m_screenScale)}, 3);
}

void PVCache::stopCachingDocument(const PVDocumentRef &document)
{
    PVAssert(document != nullptr, QStringLiteral("document != nil"));
    if (!document->isValid())
        return;
    // The walks are cancelled before the renders, since a walk still going would add new requests
    // behind the cancellation. Pending disk writes come last. Only this document's operations are
    // touched.
    for (const auto &operation : m_precacheQueue->operations())
        if (auto precache = std::dynamic_pointer_cast<PVCacheDocumentOperation>(operation); precache && precache->document() == document)
            precache->cancel();
    m_renderQueue->cancelRenderingForDocument(document.get(), PVRenderQueue::kNotFound, this);
    diskCacheRef()->cancelWriteRequestsWithUID(document->UID(), PVCacheData::NotFound);
}

bool PVCache::settleForExit(int timeoutMs)
{
    bool settled = true;
    quint64 queued = 0;
    quint64 running = 0;
    // The queue and the cache are only looked up, not made: an exit that never showed a page
    // should not create them now. Without a queue the result is true.
    if (PVRenderQueue *queue = PVRenderQueue::sharedRenderQueueIfMade()) {
        queued = queue->numberOfQueuedJobs();
        running = queue->numberOfRunningJobs();
        settled = queue->cancelAllJobsAndWait(timeoutMs);
    }
    qsizetype precaching = 0;
    // The counts are taken before cancelling, for the log below. The timeout covers the render
    // jobs only; the wait for the cache's own work has no limit and does not affect the result.
    if (PVCache *cache = OVSharedInstance<PVCache>::peek()) {
        precaching = cache->m_precacheQueue->operations().size();
        cache->m_precacheQueue->cancelAllOperations();
        cache->waitForBackgroundWork();
    }
    // What the exit found under way, for a look at the log after a quit.
    if (queued + running > 0 || precaching > 0)
        OVLog::info(QStringLiteral("Exit with page renders under way: %1 queued dropped, %2 running awaited, %3 precaches cancelled")
                        .arg(queued)
                        .arg(running)
                        .arg(precaching));
    return settled;
}

void PVCache::waitForBackgroundWork()
{
    // The order follows the work: pool tasks add resizes, resizes store images, and so the disk
    // comes after both. Loads are awaited before writes because a finished load can resize its
    // image and start a new write.
    m_backgroundPool->waitForDone();
    m_precacheQueue->waitUntilAllOperationsAreFinished();
    m_receiptQueue->waitUntilAllOperationsAreFinished();
    m_resizeStack->waitUntilAllOperationsAreFinished();
    const auto disk = diskCacheRef();
    disk->waitForLoads();
    disk->waitForWrites();
    m_memoryCache->waitForBackgroundWork();
}

QString PVCache::description() const
{
    return QString::asprintf("<PVCache: %p resizeStack:%lld annotationCheckQueue:%lld>", static_cast<const void *>(this),
                             static_cast<long long>(m_resizeStack->operations().size()),
                             static_cast<long long>(m_receiptQueue->operations().size()));
}
