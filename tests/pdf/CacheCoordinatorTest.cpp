/*
 * Puts a page image cache with a memory tier, a disk tier and a render queue through its paces
 * inside a test home folder. Most tests request an image, look at the immediate answer, then wait
 * for a delegate that logs what arrives later; documents that count their renders show which
 * answers cost one. Delegate calls arrive through the main thread's event loop, so tests run
 * events and wait for background work before they read logs or files. Delayed work, such as saving
 * the index or evicting files, is triggered by a replaced clock instead of by sleeping.
 */
#include "core/OVPathUtilities.h"
#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/Cache/PVDiskCache.h"
#include "pdf/Cache/PVMemoryCache.h"
#include "pdf/Cache/PVOperationStack.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>

namespace {

// A document without a file: every render is counted and gives a plain image of the size, with
// the receipt of the document's current annotations and render options.
class CacheCoordinatorDocument : public PVDocument
{
public:
    // The uid is the document's key in the cache and the name of its folder below the cache
    // directory, as in doc/2-120x150.jpg. Two documents made with the same uid therefore share
    // cached images, which the restart test relies on.
    CacheCoordinatorDocument(const QString &uid, quint64 pages)
    {
        setUID(uid);
        setPageCount(pages);
    }
    // May run on a worker thread. The annotations argument is ignored: the receipt is built from
    // annotationsForPage and renderOptions as they are at the time of the call, the same inputs
    // that currentFingerprint uses.
    QImage renderImageForPage(quint64 page, QSizeF size, QRectF clip, const std::optional<QList<PVAnnotationRef>> &,
                              const QVariantMap &options, std::shared_ptr<PVRenderReceipt> *receipt, OVError *) override
    {
        {
            // The render is logged when it starts, not when it ends. The lock is released before
            // beforeRender, which may block on a semaphore, so the main thread can still read the
            // log while a render is held.
            std::lock_guard guard(m_lock);
            m_renders << QStringLiteral("%1@%2x%3").arg(page).arg(size.width()).arg(size.height());
        }
        if (beforeRender)
            beforeRender(page);
        if (receipt)
            *receipt = std::make_shared<PVRenderReceipt>(this, page, size, clip, annotationsForPage(page, renderAnnotationTypes()),
                                                         renderOptions());
        Q_UNUSED(options);
        QImage image(size.toSize(), QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
    // Called on the rendering thread with the page number, after the render is logged and before
    // the image is made. Blocking in it keeps the render running for as long as a test needs. It
    // is read without the lock, so set it before requesting images.
    std::function<void(quint64)> beforeRender;
    // Returns a copy taken under the lock, so a test can compare it while other renders still
    // append.
    QStringList renders()
    {
        std::lock_guard guard(m_lock);
        return m_renders;
    }

private:
    std::mutex m_lock;
    QStringList m_renders;
};

// Logs each delivered image as text. The log has no lock, because it is written and read on the
// main thread.
class CacheCoordinatorDelegate : public PVCacheDelegate
{
public:
    void didCacheImage(const QImage &image, const PVDocumentRef &, quint64 page, const QSizeF &size) override
    {
        // Guards the assumption behind the unlocked log: a delivery from a worker thread would
        // race with waitForCalls.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        // The requested size and the pixels really delivered are logged apart. "6@768x1004 image
        // 768x1004" thus shows that the downsized image arrived, where a 1536x2008 source passed
        // on unchanged would show up in the second half.
        calls << QStringLiteral("%1@%2x%3 image %4x%5")
                     .arg(page)
                     .arg(size.width())
                     .arg(size.height())
                     .arg(image.width())
                     .arg(image.height());
    }
    QStringList calls;
};

QImage coordinatorImage(int w, int h, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Owns the queue, the cache, one document and one registered delegate per test. The delegate is
// declared after the cache and would be destroyed before it, so TearDown resets the cache by hand
// while the delegate is still alive.
class CacheCoordinatorTest : public TestAppHomeFixture
{
protected:
    QString folder() const { return homePath() + QStringLiteral("/Caches/ZAZUVEda/Pages"); }
    std::unique_ptr<PVRenderQueue> queue = std::make_unique<PVRenderQueue>();
    std::unique_ptr<PVCache> cache;
    // Twenty pages leave room for pages both near the displayed one and far from it, which the
    // memory rule treats differently.
    std::shared_ptr<CacheCoordinatorDocument> document = std::make_shared<CacheCoordinatorDocument>(QStringLiteral("doc"), 20);
    CacheCoordinatorDelegate delegate;

    void SetUp() override
    {
        // The base goes first, since folder() is built on its homePath().
        TestAppHomeFixture::SetUp();
        cache = std::make_unique<PVCache>(folder(), queue.get());
        cache->addDelegate(&delegate);
    }
    void TearDown() override
    {
        // Some tests reset the cache themselves, so it may be null here.
        if (cache)
            cache->waitForBackgroundWork();
        // The cache was given a raw pointer to the queue, so it has to go before the queue does.
        cache.reset();
        queue.reset();
        // Work left in the global pool could still touch the home folder, so it ends before the
        // base fixture tears down.
        QThreadPool::globalInstance()->waitForDone();
        // The clock is shared by the whole process; a time source set by one test would otherwise
        // carry over into the next.
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // The count runs from the start of the test, as the log is not cleared: a test with several
    // steps waits for 1, then 2, then 3. It also needs the queue to have no running job, so while
    // a render is held on purpose waitForCallsOnly has to be used instead.
    bool waitForCalls(int count)
    {
        return TestWait::until([&] { return delegate.calls.size() >= count && queue->numberOfRunningJobs() == 0; });
    }
    // The fingerprint a render of the page would carry now.
    QString currentFingerprint(quint64 page)
    {
        // Size and clip are left empty, so the result is the same for every size of the page. It
        // is a snapshot: once the render options change, an image stored under it counts as
        // outdated.
        return PVRenderReceipt(document.get(), page, {}, {}, document->annotationsForPage(page, document->renderAnnotationTypes()),
                               document->renderOptions())
            .renderFingerprintString();
    }
    bool waitForCallsOnly(int count)
    {
        return TestWait::until([&] { return delegate.calls.size() >= count; });
    }
    // An image in the disk tier only, written to its file.
    void putOnDisk(quint64 page, int w, int h, QColor color = Qt::blue)
    {
        // Stores straight into the disk tier, past the cache's own saving path, so the memory tier
        // stays without the image.
        cache->diskCache()->storeImage(coordinatorImage(w, h, color), document->UID(), page, currentFingerprint(page));
        // Writes run in the background; without the wait, a test that goes on to load or remove
        // the file could get ahead of it.
        cache->diskCache()->waitForWrites();
    }
    // Searches subfolders too. A folder that does not exist gives an empty list.
    QStringList filesBelow(const QString &path)
    {
        QStringList files;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
};

TEST_F(CacheCoordinatorTest, MissingPageRendersOnceAndReachesEveryDelegateWhilePauseHoldsIt)
{
    // The two ints serve only as distinct addresses to name the services. Pausing twice under one
    // address counts once: serviceA pauses twice and resumes once, and after that serviceB's
    // resume alone is enough to start rendering.
    int serviceA = 0, serviceB = 0;
    EXPECT_TRUE(cache->pauseCachingForService(&serviceA));
    EXPECT_FALSE(cache->pauseCachingForService(&serviceB)) << "only the first pause answers true";
    EXPECT_FALSE(cache->pauseCachingForService(&serviceA));
    CacheCoordinatorDelegate second;
    cache->addDelegate(&second);

    // A null image is the answer for now, not a failure: the request is queued and the image comes
    // through the delegates.
    EXPECT_TRUE(cache->imageFromDocument(document, 2, {120, 150}, 0).isNull());
    EXPECT_TRUE(cache->imageFromDocument(document, 2, {120, 150}, 0).isNull());
    EXPECT_EQ(queue->numberOfQueuedJobs(), 1u) << "the second request merges with the first";
    EXPECT_EQ(queue->renderJobsForDocument(document.get(), 2, cache.get()).first()->priority(), quint64(PVRenderQueuePriorityLow));

    EXPECT_FALSE(cache->resumeCachingForService(&serviceA)) << "one service still holds the pause";
    // Gives a wrongly started render 100 ms to show itself before the log is checked for being
    // empty.
    TestWait::processEventsFor(100);
    EXPECT_TRUE(document->renders().isEmpty());
    EXPECT_TRUE(cache->resumeCachingForService(&serviceB));
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("2@120x150 image 120x150")});
    // The one render is reported to both delegates with the same values.
    EXPECT_EQ(second.calls, delegate.calls);
    EXPECT_EQ(document->renders(), QStringList{QStringLiteral("2@120x150")});
    // The second delegate is a local variable while the cache lives until TearDown, so it has to
    // be removed before the test returns. Removing it again answers false.
    EXPECT_TRUE(cache->removeDelegate(&second));
    EXPECT_FALSE(cache->removeDelegate(&second));
    EXPECT_EQ(cache->cacheStatusForImageFromDocument(document, 2, {120, 150}, 0x1000), PVCacheStatusInMemory)
        << "a small image is kept in memory";
    cache->waitForBackgroundWork();
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/doc/2-120x150.jpg"))) << "and written to disk";
}

// The steps share one delegate log, so the expected number of calls grows from step to step. They
// mostly use different pages, to keep the images of one step from answering the next.
TEST_F(CacheCoordinatorTest, OptionCombinationsOfTheReaderScreens)
{
    // Pages within three of the displayed one are kept in memory whatever their size. With page 15
    // on display, pages 1 to 10 are far enough away for a large image to get in only when the
    // options ask for it.
    document->setDisplayingPage(15);

    // 0x00d8: synchronous load without decoding, no render: the disk image at once, into memory
    // although it is large and far from the displayed page.
    putOnDisk(1, 768, 1004);
    QImage image = cache->imageFromDocument(document, 1, {768, 1004}, 0x00d8);
    EXPECT_EQ(image.size(), QSize(768, 1004));
    EXPECT_EQ(cache->memoryCache()->cacheInfoForImage(QStringLiteral("doc"), 1, {768, 1004}) != nullptr, true);

    // 0xc0: nothing cached, nothing rendered.
    EXPECT_TRUE(cache->imageFromDocument(document, 4, {768, 1004}, 0x00c0).isNull());

    // 0x5008: the small memory image now, the larger disk one to the delegates.
    cache->memoryCache()->storeImage(coordinatorImage(85, 110), QStringLiteral("doc"), 5, currentFingerprint(5));
    // Both tiers now hold page 5 in different sizes: 85x110 in memory and 768x1004 on disk. The
    // size returned tells which tier answered.
    putOnDisk(5, 768, 1004);
    image = cache->imageFromDocument(document, 5, {768, 1004}, 0x5008);
    EXPECT_EQ(image.size(), QSize(85, 110));
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("5@768x1004 image 768x1004"));

    // 0x0008: the same request in the exact mode answers nil and reports the loaded image.
    cache->clearMemoryCache();
    // After the clearing, the small image goes back in, so that the null below means it was passed
    // over and not that memory was empty.
    cache->memoryCache()->storeImage(coordinatorImage(85, 110), QStringLiteral("doc"), 5, currentFingerprint(5));
    EXPECT_TRUE(cache->imageFromDocument(document, 5, {768, 1004}, 0x0008).isNull());
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("5@768x1004 image 768x1004"));

    // 0x4001: a larger memory image now; the downsized one later, then kept in memory.
    cache->memoryCache()->storeImage(coordinatorImage(1536, 2008), QStringLiteral("doc"), 6, currentFingerprint(6));
    // The stored image is exactly twice the requested size, 1536x2008 against 768x1004. It is
    // returned unscaled at first, and the halved one follows through the delegate.
    image = cache->imageFromDocument(document, 6, {768, 1004}, 0x4001);
    EXPECT_EQ(image.size(), QSize(1536, 2008));
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("6@768x1004 image 768x1004"));
    EXPECT_NE(cache->memoryCache()->cacheInfoForImage(QStringLiteral("doc"), 6, {768, 1004}), nullptr);

    // 0x1001 (thumbnail cells): exact size, always into memory, rendered when missing.
    EXPECT_TRUE(cache->imageFromDocument(document, 9, {170, 220}, 0x1001).isNull());
    ASSERT_TRUE(waitForCalls(4));
    EXPECT_NE(cache->memoryCache()->cacheInfoForImage(QStringLiteral("doc"), 9, {170, 220}), nullptr);

    // 0x0080: a synchronous render is the answer.
    image = cache->imageFromDocument(document, 10, {400, 500}, 0x0080);
    EXPECT_EQ(image.size(), QSize(400, 500));
    // The synchronous render must not be followed by a queued one for the same request.
    EXPECT_EQ(document->renders().count(QStringLiteral("10@400x500")), 1);
    // Checked at the end, after the waits, so that a render started late by an earlier step would
    // be seen as well. Page 4 was not to be rendered at all, and page 5 had its file on disk.
    EXPECT_FALSE(document->renders().contains(QStringLiteral("4@768x1004")));
    EXPECT_FALSE(document->renders().contains(QStringLiteral("5@768x1004")));
}

TEST_F(CacheCoordinatorTest, UnreadableDiskFileIsRenderedAgain)
{
    putOnDisk(3, 300, 400);
    // The file goes without the cache being told, so its record still promises an image. The
    // request has to get from the failed load to a render.
    QFile::remove(folder() + QStringLiteral("/doc/3-300x400.jpg"));
    EXPECT_TRUE(cache->imageFromDocument(document, 3, {300, 400}, 0x0200).isNull());
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(document->renders(), QStringList{QStringLiteral("3@300x400")});
}

TEST_F(CacheCoordinatorTest, OutdatedFingerprintRendersExactlyOnce)
{
    cache->memoryCache()->storeImage(coordinatorImage(170, 220), QStringLiteral("doc"), 3, currentFingerprint(3));
    EXPECT_FALSE(cache->imageFromDocument(document, 3, {170, 220}, 0x1000).isNull());
    // The image is returned before its fingerprint is compared, as the comparison runs on the
    // receipt queue. Waiting for that queue and then running events gives an unwanted render the
    // chance to appear.
    cache->receiptQueue()->waitUntilAllOperationsAreFinished();
    TestWait::processEventsFor(50);
    EXPECT_TRUE(document->renders().isEmpty()) << "a current image is not rendered again";

    // Changes what a render would look like now, so the fingerprint stored with the image no
    // longer matches.
    document->setRenderOptions({{QStringLiteral("kPVInvertRendering"), true}});
    // The outdated image is still handed out at once, so the reader has something to show; the new
    // render follows through the delegate.
    EXPECT_FALSE(cache->imageFromDocument(document, 3, {170, 220}, 0x1000).isNull());
    cache->receiptQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(document->renders(), QStringList{QStringLiteral("3@170x220")});
    EXPECT_FALSE(cache->imageFromDocument(document, 3, {170, 220}, 0x1200).isNull()) << "receipt checks can be skipped";
    cache->receiptQueue()->waitUntilAllOperationsAreFinished();
    TestWait::processEventsFor(50);
    EXPECT_EQ(document->renders().size(), 1);
}

TEST_F(CacheCoordinatorTest, MemoryStoreRuleAndDiskStrategies)
{
    const QString fp = QStringLiteral("f");
    document->setDisplayingPage(10);
    struct Case
    {
        quint64 page;
        int w, h;
        quint64 mode;
        bool stored;
    };
    // Without a forcing mode, an image is stored when it is small or its page is at most three
    // from the displayed page 10, in either direction: 7 and 13 pass, 6 does not. Small goes by
    // the sides and not the area: 300x200 has 60000 pixels and counts as large, while 299x299 has
    // 89401 and counts as small. Mode 1 overrides both tests in favour of storing, modes 2 and 5
    // against it.
    const QList<Case> cases{
        {0, 299, 299, 0, true},   // small
        {1, 300, 200, 0, false},  // large and far
        {7, 800, 800, 0, true},   // three pages from the displayed one
        {6, 800, 800, 0, false},  // four pages away
        {13, 800, 800, 0, true},
        {1, 800, 800, 1, true},   // always
        {0, 10, 10, 2, false},    // never
        {0, 10, 10, 5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cache->saveImageToMemoryCache(coordinatorImage(c.w, c.h), document, c.page, fp, c.mode), c.stored)
            << c.page << " " << c.w << "x" << c.h << " mode " << c.mode;

    // Strategy 0 on the document keeps rendered pages in memory only.
    auto memoryOnly = std::make_shared<CacheCoordinatorDocument>(QStringLiteral("memonly"), 3);
    memoryOnly->setDiskCacheStrategy(0);
    cache->imageFromDocument(memoryOnly, 0, {100, 100}, 0);
    ASSERT_TRUE(waitForCalls(1));
    // The missing folder means something only once the background work has ended; a pending write
    // could still create it afterwards.
    cache->waitForBackgroundWork();
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/memonly")));
    EXPECT_NE(cache->memoryCache()->cacheInfoForImage(QStringLiteral("memonly"), 0, {100, 100}), nullptr);

    // A password-opened document is kept in memory only, whatever its strategy says.
    auto locked = std::make_shared<CacheCoordinatorDocument>(QStringLiteral("locked"), 3);
    locked->setPassword(QStringLiteral("secret"));
    locked->setDiskCacheStrategy(3);
    // This is the strategy in effect, not the one set: the 3 given to the locked document comes
    // back as 0, while the plain document, on which nothing was set, answers 3.
    EXPECT_EQ(cache->diskCacheStrategyForDocument(locked.get()), 0);
    EXPECT_EQ(cache->diskCacheStrategyForDocument(document.get()), 3);
}

TEST_F(CacheCoordinatorTest, EncryptedPdfPagesNeverReachTheCacheFolder)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString encrypted = dir.filePath(QStringLiteral("encrypted.pdf"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage(), PDFFixtureBuilder::HandPage()}));
    file.close();
    // Runs qpdf on the plain file with a user password, an owner password and a key length of 256
    // bits; the bare "--" ends the encryption options. The test stops here if the tool cannot be
    // run.
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                            QStringLiteral("256"), QStringLiteral("--"), plain, encrypted}));
    std::shared_ptr<PVDocument> pdf = PVDocument::documentWithURL(QUrl::fromLocalFile(encrypted));
    ASSERT_TRUE(pdf->unlockWithPassword(QStringLiteral("user")));
    ASSERT_EQ(pdf->pageCount(), 2u);

    // The synchronous render first: the drawing backend loads on the main thread.
    const QImage synchronous = cache->imageFromDocument(pdf, 1, {612, 792}, 0x0081);
    EXPECT_FALSE(synchronous.isNull());
    EXPECT_TRUE(cache->imageFromDocument(pdf, 0, {170, 220}, 0).isNull());
    ASSERT_TRUE(waitForCalls(1));
    cache->waitForBackgroundWork();
    // Shows that the page was rendered and cached, so the missing files below are not simply the
    // result of nothing having happened.
    EXPECT_NE(cache->memoryCache()->cacheInfoForImage(pdf->UID(), 0, {170, 220}), nullptr);
    // Searches the whole Caches folder and not just the document's own, so a page image written to
    // some other place in it would be found too.
    EXPECT_TRUE(filesBelow(homePath() + QStringLiteral("/Caches")).filter(QStringLiteral(".jpg")).isEmpty());
    cache->diskCache()->saveDiskCache();
    // The index must not mention the pages either, even after it has been saved explicitly.
    EXPECT_EQ(cache->diskCache()->cacheData()->count(), 0u);
}

TEST_F(CacheCoordinatorTest, AnnotationChangesDropOnlyLargeImagesOfTheirPages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("five.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(5)));
    file.close();
    std::shared_ptr<PVDocument> pdf = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    ASSERT_EQ(pdf->pageCount(), 5u);
    const QString uid = pdf->UID();
    // Pages 1 and 3 get the same three sizes. Of these, 1024x1325 is over 400 on both sides and
    // may be dropped; 170x220 is over on neither, and 401x300 on one only, so both of those have
    // to stay.
    for (quint64 page : {1, 3}) {
        cache->saveImage(coordinatorImage(1024, 1325), pdf, page, QStringLiteral("f"), false, 1);
        cache->saveImage(coordinatorImage(170, 220), pdf, page, QStringLiteral("f"), false, 1);
        cache->saveImage(coordinatorImage(401, 300), pdf, page, QStringLiteral("f"), false, 1);
    }
    // The files must exist before the notification, or a write still waiting could put an image
    // back after the drop.
    cache->diskCache()->waitForWrites();

    // The annotation is not added to the document. The cache hears of it through the notification
    // alone and has to find the document and page from the provider and page number set here.
    auto annotation = PVAnnotation::create();
    annotation->setDocumentProvider(pdf->documentProviders().first());
    annotation->setPage(3);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationAddedNotification, QVariant::fromValue(annotation));

    // Asked without waiting, so the drop has to be complete when the post returns. These options
    // render nothing, so a null image means that both tiers missed.
    EXPECT_TRUE(cache->imageFromDocument(pdf, 3, {1024, 1325}, 0x10c0).isNull()) << "the large image is gone from both tiers";
    EXPECT_FALSE(QFile::exists(cache->diskCache()->pathForImage(uid, 3, {1024, 1325})));
    EXPECT_FALSE(cache->imageFromDocument(pdf, 3, {170, 220}, 0x10c0).isNull()) << "the thumbnail survives";
    EXPECT_FALSE(cache->imageFromDocument(pdf, 3, {401, 300}, 0x10c0).isNull()) << "only wider and taller than 400";
    EXPECT_FALSE(cache->imageFromDocument(pdf, 1, {1024, 1325}, 0x10c0).isNull()) << "other pages keep theirs";

    // A change that moved the annotation drops the large images of its old page too.
    auto moved = PVAnnotation::create();
    moved->setDocumentProvider(pdf->documentProviders().first());
    moved->setPage(4);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(
        kPVAnnotationChangedNotification, QVariant::fromValue(moved),
        {{kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(PVAnnotationRef(annotation))}});
    // Page 3 gets its large image back so that the second post can tell the pages apart. The
    // original annotation now says page 1 and the moved one page 4, so page 1 loses its large
    // image, while page 3, named by neither, keeps the new one.
    cache->saveImage(coordinatorImage(1024, 1325), pdf, 3, QStringLiteral("f"), false, 1);
    annotation->setPage(1);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(
        kPVAnnotationChangedNotification, QVariant::fromValue(moved),
        {{kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(PVAnnotationRef(annotation))}});
    EXPECT_TRUE(cache->imageFromDocument(pdf, 1, {1024, 1325}, 0x10c0).isNull());
    EXPECT_FALSE(cache->imageFromDocument(pdf, 3, {1024, 1325}, 0x10c0).isNull());
}

// Checks what precaching requests by listing the paused queue, then that fully cached pages
// request nothing, and last that stopping reaches the writes too.
TEST_F(CacheCoordinatorTest, PrecachingCountsAndStopping)
{
    struct Case
    {
        const char *name;
        QList<QSizeF> sizes;
        qint64 strategy;
        quint64 startAt;
        QStringList expected;
    };
    QStringList all;
    for (int page = 0; page < 20; ++page)
        all << QStringLiteral("%1@170x220").arg(page);
    // Strategy 2 requests the first six pages for one size, but for two sizes just the first two
    // pages, each in both sizes, which makes four requests. Strategy 3 goes through all twenty
    // pages. A start page of 10 does not change the outcome under strategy 2: pages 0 to 5 are
    // still the ones queued.
    const QList<Case> cases{
        {"one size, strategy 2", {{170, 220}}, 2, 0, all.mid(0, 6)},
        {"one size, strategy 3", {{170, 220}}, 3, 0, all},
        {"two sizes, strategy 2", {{170, 220}, {50, 65}}, 2, 0,
         {QStringLiteral("0@170x220"), QStringLiteral("0@50x65"), QStringLiteral("1@170x220"), QStringLiteral("1@50x65")}},
        {"start at 10 still begins with page 0", {{170, 220}}, 2, 10, all.mid(0, 6)},
    };
    int service = 0;
    for (const Case &c : cases) {
        // The case name becomes part of the uid, for example "preone_size_strategy_2". Each case
        // thus has an empty cache of its own, and no page is skipped because an earlier case left
        // it there.
        auto doc = std::make_shared<CacheCoordinatorDocument>(QStringLiteral("pre%1").arg(c.name).replace(' ', '_').remove(','), 20);
        // The pause keeps the jobs in the queue, where they can be listed. Without it, some could
        // be rendered and gone before the loop below looks.
        cache->pauseCachingForService(&service);
        cache->cacheDocument(doc, c.startAt, c.sizes, c.strategy);
        // The requests are made on the precache queue, so the list is complete only after this
        // wait.
        cache->precacheQueue()->waitUntilAllOperationsAreFinished();
        QStringList queued;
        for (quint64 page = 0; page < 20; ++page)
            for (const auto &job : queue->renderJobsForDocument(doc.get(), page, cache.get()))
                queued << QStringLiteral("%1@%2x%3").arg(page).arg(job->size().width()).arg(job->size().height());
        EXPECT_EQ(queued, c.expected) << c.name;
        // Stopping comes before the resume, while the jobs are still queued; the other way round
        // they would start to render.
        cache->stopCachingDocument(doc);
        EXPECT_TRUE(queue->renderJobsForDocument(doc.get(), 0, cache.get()).isEmpty()) << c.name;
        cache->resumeCachingForService(&service);
    }

    // A document whose pages are all cached: every page looked at, nothing requested.
    auto cached = std::make_shared<CacheCoordinatorDocument>(QStringLiteral("cached"), 20);
    // 170x220 is the default thumbnail size, so the thumbnail request below finds every page
    // present. The fingerprint "f" is made up, and still no render may follow.
    for (quint64 page = 0; page < 20; ++page)
        cache->memoryCache()->storeImage(coordinatorImage(170, 220), QStringLiteral("cached"), page, QStringLiteral("f"));
    cache->cacheThumbnailsForDocument(cached);
    cache->precacheQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->numberOfQueuedJobs() + queue->numberOfRunningJobs(), 0u);
    EXPECT_TRUE(cached->renders().isEmpty());

    // Stopping cancels waiting writes of the document as well.
    QSemaphore gate;
    // The block is called while a file is being written, and the semaphore starts without permits,
    // so the first write to get here stands still.
    cache->setEncryptDataBlock([&](PVDocument *, QByteArray &) { gate.acquire(); });
    cache->saveImage(coordinatorImage(60, 60), document, 0, QStringLiteral("f"));
    cache->saveImage(coordinatorImage(60, 60), document, 1, QStringLiteral("f"));
    cache->saveImage(coordinatorImage(60, 60), document, 2, QStringLiteral("f"));
    // Three writes were requested. At most two waiting means that at least one has left the
    // waiting list, so stopping meets both a started write and waiting ones.
    ASSERT_TRUE(TestWait::until([&] { return cache->diskCache()->waitingWriteCount() <= 2; }));
    cache->stopCachingDocument(document);
    // More permits than there are writes, so that none stays blocked during the wait below.
    gate.release(10);
    cache->diskCache()->waitForWrites();
    EXPECT_LE(cache->diskCache()->cacheData()->count(), 1u) << "only the write already running may land";
}

TEST_F(CacheCoordinatorTest, RestartServesPagesFromDiskWithoutARender)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Time stands still until the test moves it, so a delayed save cannot fall due by itself.
    OVClock::setTimeSource([&now] { return now; });
    for (quint64 page = 0; page < 4; ++page)
        cache->imageFromDocument(document, page, {600, 800}, 0);
    ASSERT_TRUE(waitForCalls(4));
    cache->waitForBackgroundWork();
    // Events run before the clock moves, so that work posted to the main thread still sees the old
    // time and counts its delay from there.
    TestWait::processEventsFor(50);
    // The index is saved after a delay; a jump of 31 seconds is enough to make it due, and
    // timeDidChange makes the change of time known.
    now = now.addSecs(31);
    OVClock::timeDidChange();
    // The next cache has nothing but the folder to learn from, so the index must be written before
    // this one goes.
    ASSERT_TRUE(TestWait::until([&] { return QFile::exists(folder() + QStringLiteral("/PVCache.data")); }));
    cache.reset();

    auto again = std::make_unique<PVCache>(folder(), queue.get());
    // The same uid finds the old files, while a new document object starts with an empty render
    // log.
    auto fresh = std::make_shared<CacheCoordinatorDocument>(QStringLiteral("doc"), 20);
    for (quint64 page = 0; page < 4; ++page) {
        const QImage image = again->imageFromDocument(fresh, page, {600, 800}, 0x1010);
        EXPECT_EQ(image.size(), QSize(600, 800)) << page;
    }
    again->waitForBackgroundWork();
    TestWait::processEventsFor(50);
    EXPECT_TRUE(fresh->renders().isEmpty());
    EXPECT_EQ(again->cacheStatusForImageFromDocument(fresh, 0, {600, 800}, 0x1000), PVCacheStatusInMemory);
    again.reset();
}

TEST_F(CacheCoordinatorTest, FinishedRenderDownsizesSmallerWaitingRequestsOfItsPage)
{
    QSemaphore gate;
    // Holds page 5 in its render until the semaphore is released; other pages pass straight
    // through.
    document->beforeRender = [&](quint64 page) {
        if (page == 5)
            gate.acquire();
    };
    cache->setAllowImageResize(true);
    // With a single slot, the held page 5 keeps the small page 4 request from being rendered by
    // itself.
    queue->setConcurrentRunningRenderRequests(1);
    int service = 0;
    cache->pauseCachingForService(&service);
    // Queued as next, the last comes first: the large page 4, page 5 (held), the small page 4.
    cache->imageFromDocument(document, 4, {300, 400}, 0);
    cache->imageFromDocument(document, 5, {300, 400}, 0);
    cache->imageFromDocument(document, 4, {600, 800}, 0);
    EXPECT_EQ(queue->numberOfQueuedJobs(), 3u);
    cache->resumeCachingForService(&service);
    // The first call is the large page 4. While page 5 still holds the slot, the second can only
    // be the small page 4, scaled down from 600x800 to 300x400. waitForCalls would time out here,
    // because a render is running.
    ASSERT_TRUE(waitForCallsOnly(2));
    gate.release(10);
    ASSERT_TRUE(waitForCalls(3));
    cache->waitForBackgroundWork();
    TestWait::processEventsFor(50);
    QStringList calls = delegate.calls;
    // The set of deliveries matters here, not their order.
    calls.sort();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("4@300x400 image 300x400"), QStringLiteral("4@600x800 image 600x800"),
                                  QStringLiteral("5@300x400 image 300x400")}));
    EXPECT_FALSE(document->renders().contains(QStringLiteral("4@300x400"))) << "the smaller request was served by downsizing";
}

TEST_F(CacheCoordinatorTest, CacheMadeOnAWorkerThreadStillSavesItsIndex)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    OVClock::setTimeSource([&now] { return now; });
    // Two caches on one folder would both write the same index file, so the fixture's own goes
    // first. TearDown copes with the null pointer.
    cache.reset();
    std::unique_ptr<PVCache> made;
    // The worker runs this one function without an event loop and then ends, so timers or posted
    // events tied to it would not be served.
    QThread *worker = QThread::create([&] { made = std::make_unique<PVCache>(folder(), queue.get()); });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    // Moves the cache to a thread with a running event loop, where its delayed save can fire.
    // Whatever the cache created on the worker has to come along, or the index would not appear.
    made->moveToThread(QCoreApplication::instance()->thread());
    made->saveImage(coordinatorImage(60, 60), document, 0, QStringLiteral("f"), false, 2);
    made->waitForBackgroundWork();
    TestWait::processEventsFor(50);
    now = now.addSecs(31);
    OVClock::timeDidChange();
    EXPECT_TRUE(TestWait::until([&] { return QFile::exists(folder() + QStringLiteral("/PVCache.data")); }));
    made.reset();
}

TEST_F(CacheCoordinatorTest, SmallHelpersAndErrors)
{
    struct SizeCase
    {
        QSizeF size;
        int expected;
    };
    // A side of 401 gives 0, whether it is the width or the height. 50x70 still gives 2 although
    // it is taller than the 50x65 that 2 stands for, while 51x66, one more each way, gives 1.
    for (const SizeCase &c : QList<SizeCase>{{{401, 10}, 0}, {{60, 70}, 1}, {{50, 70}, 2}, {{10, 401}, 0}, {{51, 66}, 1}})
        EXPECT_EQ(cache->enumSizeFromSize(c.size), c.expected) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(cache->sizeFromEnumSize(1), QSizeF(170, 220));
    EXPECT_EQ(cache->sizeFromEnumSize(2), QSizeF(50, 65));
    // A number that stands for no size gives an empty size.
    EXPECT_EQ(cache->sizeFromEnumSize(7), QSizeF(0, 0));

    OVError error;
    EXPECT_FALSE(cache->removeCacheForDocument(nullptr, false, &error));
    EXPECT_EQ(error.code(), 700);

    // 0x1019 is 0x1000 + 0x18 + 0x1. The disk strategy keeps its bits where they are and reads
    // 0x18, not 3; the memory strategy reads 1. With options of 0, the memory key is left out
    // instead of being set to 0.
    const QVariantMap options = cache->renderOptionsForCacheOptions(0x1019);
    EXPECT_EQ(options.value(QStringLiteral("kPVPreserveAspectRatio")).toBool(), true);
    EXPECT_EQ(options.value(kPVMemoryCacheStrategy).toULongLong(), 1u);
    EXPECT_EQ(options.value(kPVDiskCacheStrategy).toULongLong(), 0x18u);
    EXPECT_FALSE(cache->renderOptionsForCacheOptions(0).contains(kPVMemoryCacheStrategy));

    // A resize cancelled before it starts tells nobody.
    QSemaphore gate;
    // With one slot, taken by the blocked operation added next, the resize cannot start before it
    // is cancelled.
    cache->resizeStack()->setMaxConcurrentOperationCount(1);
    cache->resizeStack()->addOperationWithBlock([&] { gate.acquire(); });
    auto resize = std::make_shared<PVImageResizeOperation>(cache.get(), document, 0, QSizeF(50, 60), coordinatorImage(100, 120),
                                                           QStringLiteral("f"), 0);
    cache->resizeStack()->addOperation(resize);
    cache->resizeStack()->cancelOperation(resize);
    gate.release();
    cache->resizeStack()->waitUntilAllOperationsAreFinished();
    // A delivery posted by mistake would sit in the event queue, so events run before the log is
    // checked.
    TestWait::processEventsFor(50);
    EXPECT_TRUE(delegate.calls.isEmpty());

    // A cache folder that would leave the caches folder is refused; a good one replaces the old,
    // whose files go.
    putOnDisk(0, 20, 20);
    cache->setCacheDirectory(QStringLiteral("../../x"));
    EXPECT_EQ(cache->cacheDirectory(), folder());
    cache->setCacheDirectory(QStringLiteral("ZAZUVEda/Other"));
    EXPECT_EQ(cache->cacheDirectory(), QDir(OVPathUtilities::applicationCachesFolderPath()).filePath(QStringLiteral("ZAZUVEda/Other")));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/doc")));

    // Removing a document's cache drops both tiers and its folder.
    cache->saveImage(coordinatorImage(60, 60), document, 0, QStringLiteral("f"), false, 1);
    cache->diskCache()->waitForWrites();
    EXPECT_TRUE(cache->removeCacheForDocument(document, false, &error));
    EXPECT_EQ(cache->cacheStatusForImageFromDocument(document, 0, {60, 60}, 0x1000), PVCacheStatusNotCached);
    EXPECT_FALSE(QFile::exists(cache->cacheDirectory() + QStringLiteral("/doc")));
}

// ---- A real document at the screen's density --------------------------------------------------------

// A PDF file whose renders are counted and pass through to the real rendering.
class CacheCoordinatorFileDocument : public PVDocument
{
public:
    CacheCoordinatorFileDocument(const QString &path, const QString &uid) : PVDocument(QUrl::fromLocalFile(path), uid) {}
    QImage renderImageForPage(quint64 page, QSizeF size, QRectF clip, const std::optional<QList<PVAnnotationRef>> &annotations,
                              const QVariantMap &options, std::shared_ptr<PVRenderReceipt> *receipt, OVError *error) override
    {
        ++renders;
        // The base class does the drawing and fills in the receipt, so cached images carry real
        // fingerprints.
        return PVDocument::renderImageForPage(page, size, clip, annotations, options, receipt, error);
    }
    // Atomic because renders may count on worker threads while the test reads on the main thread.
    std::atomic<int> renders{0};
};

class CacheScreenScaleTest : public TestAppHomeFixture
{
protected:
    QString folder() const { return homePath() + QStringLiteral("/Caches/ZAZUVEda/Pages"); }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        TestAppHomeFixture::TearDown();
    }
};

// A reader going through 40 A4 pages in views of 600 x 849 points asks for their images in device
// pixels, one page after the other; on the second time through, the cache serves every page (from
// memory near the page on screen, from disk further away) without a single render, at every screen
// scale, and each image has the pixels that were asked for.
TEST_F(CacheScreenScaleTest, SecondRoundOverFortyPagesRendersNothingAtEveryScale)
{
    const QString path = appHome().path(QStringLiteral("forty.pdf"));
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, 40));
    for (const double scale : {1.0, 1.5, 2.0}) {
        // The queue is declared before the cache that points to it, so it is also the last of the
        // two to be destroyed.
        PVRenderQueue queue;
        auto cache = std::make_unique<PVCache>(folder(), &queue);
        CacheCoordinatorDelegate delegate;
        cache->addDelegate(&delegate);
        // The scale is part of the uid, as in "forty-1.5", so each scale begins with nothing
        // cached although they share the file and the cache folder.
        auto document = std::make_shared<CacheCoordinatorFileDocument>(path, QStringLiteral("forty-%1").arg(scale));
        // At scale 2 the view is 1200x1698 pixels. At 1.5 the height comes to 1273.5 before any
        // rounding, so that is where a difference between requested and delivered pixels would
        // show.
        const QSizeF size = PVDevicePixelSize(QSizeF(600, 849), scale);
        const QSize pixels = size.toSize();
        int hits = 0;
        int fromDisk = 0;
        for (int round = 0; round < 2; ++round) {
            const int rendersBefore = document->renders.load();
            for (quint64 page = 0; page < 40; ++page) {
                // Moves the window of pages that are kept in memory despite their size; pages left
                // behind have to come from disk later.
                document->setDisplayingPage(page);
                // Read before the request, because the request itself can change where the image
                // is held.
                const PVCacheStatus status = cache->cacheStatusForImageFromDocument(document, page, size, 0);
                if (round == 1) {
                    hits += status != PVCacheStatusNotCached;
                    fromDisk += status == PVCacheStatusOnDisk;
                }
                // The log keeps growing over both rounds, so the wait below has to compare with
                // its length before this request.
                const qsizetype callsBefore = delegate.calls.size();
                const QImage image = cache->imageFromDocument(document, page, size, 0);
                // A null answer means that the image comes later through the delegate, from a
                // render or a load. Its pixels are checked in the log after the rounds; an
                // immediate image is checked here.
                if (image.isNull())
                    ASSERT_TRUE(TestWait::until([&] { return delegate.calls.size() > callsBefore; }, 30000)) << scale << " page " << page;
                else
                    EXPECT_EQ(image.size(), pixels) << scale << " page " << page;
                // The reader reads the page meanwhile: the cache's work on it is done.
                cache->waitForBackgroundWork();
            }
            // One render per page in the first round also rules out double rendering, not just a
            // second round that fails to use the cache.
            EXPECT_EQ(document->renders.load() - rendersBefore, round == 0 ? 40 : 0) << scale << " round " << round;
        }
        std::cout << "screen scale " << scale << ": " << hits << " of 40 pages served by the cache in the second round ("
                  << fromDisk << " from disk), " << document->renders.load() << " renders in all" << std::endl;
        EXPECT_EQ(hits, 40) << scale;
        EXPECT_GT(fromDisk, 0) << scale << ": the disk's files are read";
        const QString expected = QStringLiteral("image %1x%2").arg(pixels.width()).arg(pixels.height());
        for (const QString &call : std::as_const(delegate.calls))
            EXPECT_TRUE(call.endsWith(expected)) << call.toStdString() << " at " << scale;
        // The delegate is declared after the cache and would be destroyed first, so it is taken
        // off before the cache goes.
        cache->removeDelegate(&delegate);
        cache.reset();
    }
}

// ---- Disk tier: background loads, delayed eviction --------------------------------------------------

class DiskCacheLoadTest : public TestAppHomeFixture
{
protected:
    QString folder() const { return homePath() + QStringLiteral("/Caches/ZAZUVEda/Pages"); }
    void TearDown() override
    {
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
};

TEST_F(DiskCacheLoadTest, WaitingLoadOfTheSameFileIsReplacedAndUnreadableFilesDropTheirRecord)
{
    PVDiskCache cache(folder(), QStringLiteral("png"));
    for (quint64 page = 0; page < 5; ++page)
        cache.storeImage(coordinatorImage(40, 50), QStringLiteral("doc"), page, QStringLiteral("f"));
    cache.waitForWrites();
    EXPECT_TRUE(cache.pathForImage(QStringLiteral("doc"), 0, {40, 50}).endsWith(QStringLiteral("/doc/0-40x50.png")))
        << "no @2x suffix on a screen of scale 1";
    EXPECT_GT(cache.freeDiskSpace(), 0u);

    QSemaphore gate;
    std::atomic<int> entered{0};
    std::mutex lock;
    QStringList completions;
    // Stands in for the reading step of a load: it reports its arrival, waits for a permit and
    // then decodes as usual. This lets the test hold loads in the middle.
    auto decryption = [&](const QString &path) {
        ++entered;
        gate.acquire();
        return cache.decode(path);
    };
    // Makes a callback that logs under the given name. The name is copied, since the parameter is
    // gone by the time the load ends; the lock is there because several loads may finish at once.
    auto completion = [&](const QString &name) {
        return [&, name](const QImage &image, const PVCacheInfoRef &) {
            std::lock_guard guard(lock);
            completions << QStringLiteral("%1:%2").arg(name).arg(image.isNull() ? QStringLiteral("nil") : QStringLiteral("image"));
        };
    };
    // Three loads occupy the reader stack; the fourth and fifth wait.
    for (quint64 page = 0; page < 3; ++page)
        EXPECT_NE(cache.scheduleLoadImageWithUID(QStringLiteral("doc"), page, {40, 50}, {}, decryption,
                                                 completion(QStringLiteral("busy%1").arg(page))),
                  nullptr);
    // Once three loads are known to be inside, later ones are sure to wait, and a waiting load is
    // what the next request has to replace.
    ASSERT_TRUE(TestWait::until([&] { return entered.load() == 3; }));
    cache.scheduleLoadImageWithUID(QStringLiteral("doc"), 3, {40, 50}, {}, decryption, completion(QStringLiteral("first")));
    // Takes the place of the waiting load of the same file. The replaced completion is not called
    // at all, not even with a null image, so "first" is missing from the expected list.
    cache.scheduleLoadImageWithUID(QStringLiteral("doc"), 3, {40, 50}, {}, decryption, completion(QStringLiteral("second")));
    // The record of page 4 stays while its file is gone, so the load is accepted and then ends
    // with a null image.
    QFile::remove(cache.pathForImage(QStringLiteral("doc"), 4, {40, 50}));
    cache.scheduleLoadImageWithUID(QStringLiteral("doc"), 4, {40, 50}, {}, decryption, completion(QStringLiteral("gone")));
    // Page 9 was never stored. Without a record nothing is scheduled, the answer is null and the
    // completion is not called.
    EXPECT_EQ(cache.scheduleLoadImageWithUID(QStringLiteral("doc"), 9, {40, 50}, {}, decryption, completion(QStringLiteral("none"))),
              nullptr);
    gate.release(100);
    // No completion is left to run after this, so the list is read without the lock.
    cache.waitForLoads();
    completions.sort();
    EXPECT_EQ(completions, (QStringList{QStringLiteral("busy0:image"), QStringLiteral("busy1:image"), QStringLiteral("busy2:image"),
                                        QStringLiteral("gone:nil"), QStringLiteral("second:image")}));
    EXPECT_EQ(cache.cacheInfoForImage(QStringLiteral("doc"), 4, {40, 50}), nullptr) << "the unreadable file's record is dropped";
}

TEST_F(DiskCacheLoadTest, EvictionWaitsHalfASecond)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    OVClock::setTimeSource([&now] { return now; });
    PVDiskCache cache(folder(), QStringLiteral("png"));
    // Waiting after each store makes the pages finish in order, so page 0 is the least recently
    // used.
    for (quint64 page = 0; page < 3; ++page) {
        cache.storeImage(coordinatorImage(40, 40), QStringLiteral("doc"), page, QStringLiteral("f"));
        cache.waitForWrites();
    }
    // The images are identical, so a third of the space used is the size of one file. The limit is
    // two files and one byte; with the fourth file stored, at least two have to go.
    const quint64 one = cache.usedDiskSpace() / 3;
    cache.setAllowedDiskSpace(one * 2 + 1);
    cache.storeImage(coordinatorImage(40, 40), QStringLiteral("doc"), 3, QStringLiteral("f"));
    cache.waitForWrites();
    TestWait::processEventsFor(50);
    EXPECT_GT(cache.usedDiskSpace(), cache.allowedDiskSpace()) << "nothing is evicted before the delay";
    EXPECT_TRUE(cache.cacheNeedsClearing());
    // The steps of 499 ms and then 2 ms land on either side of the half second, at 499 and 501.
    now = now.addMSecs(499);
    OVClock::timeDidChange();
    TestWait::processEventsFor(50);
    EXPECT_GT(cache.usedDiskSpace(), cache.allowedDiskSpace());
    now = now.addMSecs(2);
    OVClock::timeDidChange();
    ASSERT_TRUE(TestWait::until([&] { return !cache.cacheNeedsClearing(); }));
    EXPECT_LE(cache.usedDiskSpace(), cache.allowedDiskSpace());
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/doc/0-40x40.png"))) << "least recently used first";
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/doc/3-40x40.png")));
}

} // namespace

// Precaching workers read the thumbnail size while a reader sets it: each read is one size set,
// never the width of one and the height of another.
TEST_F(CacheCoordinatorTest, TheThumbnailSizeSetWhileWorkersReadItIsAlwaysOneWholeSize)
{
    // A mix of the two would be 100x600 or 300x200, which equals neither size and breaks the 1:2
    // proportion too.
    const QSizeF small(100, 200);
    const QSizeF large(300, 600);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    QList<QThread *> readers;
    for (int i = 0; i < 3; ++i)
        readers.append(QThread::create([&] {
            while (!done.load()) {
                // The size may change between these two reads, so each is judged by itself and
                // they are not compared with each other.
                const QSizeF size = cache->thumbnailSize();
                const QSizeF pixels = cache->sizeFromEnumSize(1);
                // Device pixels keep the size's proportions: 1:2 as set, 170:220 before the first set.
                const bool whole = std::abs(pixels.height() - 2 * pixels.width()) < 0.01
                    || std::abs(pixels.height() * 170 - pixels.width() * 220) < 0.01;
                // The thumbnail size can be compared exactly. The pixel size depends on the
                // screen's scale, so its proportion is tested instead: 300x200 gives |200 - 600| =
                // 400 and is counted as torn.
                torn += (size != small && size != large && size != QSizeF(170, 220)) || !whole;
                ++reads;
            }
        }));
    for (QThread *thread : readers)
        thread->start();
    // Round 0 sets the large size, after which the two alternate, so that readers meet a change as
    // often as possible.
    for (int round = 0; round < 20000; ++round)
        cache->setThumbnailSize(round % 2 ? small : large);
    // Keeps the readers going until they have made a fair number of reads, as the setting loop
    // could end before they get under way.
    TestWait::until([&] { return reads.load() > 1000; });
    // Must come before the waits, since the readers loop until they see it.
    done = true;
    for (QThread *thread : readers) {
        // The readers use local variables by reference, so they have to end before the test
        // returns.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    cache->setThumbnailSize(small);
    EXPECT_EQ(cache->thumbnailSize(), small);
    // No size is no thumbnail size: the one set stays.
    cache->setThumbnailSize(QSizeF(0, 0));
    EXPECT_EQ(cache->thumbnailSize(), small);
}
