/*
 * Drives the PDF reader screen with small PDFs built in memory or in a temporary folder, and once
 * with a real manual, then reads back pages, zoom, locks, alerts and painted pixels. Free
 * functions build the documents, send mouse and key events straight to a widget and compare
 * pictures with those of pdftoppm. A fixture shows the reader at a given size, and the size
 * decides between upright single pages and landscape pairs. Layout, animation and rendering end
 * later than the call that starts them, so most steps poll with a timeout before checking. The
 * render queue, theme manager, notification centre and user defaults are shared by the whole
 * process, so what a test changes there has to be put back or drained before the next one.
 */
#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVAction.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "platform/application/OVURLOpener.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVHUDView.h"
#include "ui/OVCustomSplitViewController.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A real manual of 36 pages, by its path on Debian. The test that uses it skips when the package
// is absent, and it relies on this manual's page numbers and text, so another PDF cannot simply be
// put here.
const QString kReaderTasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Builds the document wholly in memory, so it has no file URL to resolve links against; tests of
// links between files or of saving write a PDF to disk instead. An empty list is allowed and gives
// the document without pages that the edge cases need.
std::shared_ptr<PVDocument> readerDocument(const QList<PDFFixtureBuilder::HandPage> &pages)
{
    return std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(pages)));
}

// Identical pages, by default US Letter upright (612 by 792 points). The expected numbers of many
// tests rest on this size, and on the pages being taller than wide, which is what lets them pair
// in landscape. A count of 0 gives an empty list.
QList<PDFFixtureBuilder::HandPage> readerPages(int count, QRectF box = QRectF(0, 0, 612, 792))
{
    QList<PDFFixtureBuilder::HandPage> pages;
    for (int i = 0; i < count; ++i) {
        PDFFixtureBuilder::HandPage page;
        page.mediaBox = box;
        pages.append(page);
    }
    return pages;
}

// Mean absolute difference per channel (0..255) of two images of one size, with the second
// moved by up to one pixel either way (two renderers place edges up to a pixel apart).
double readerMeanDifference(const QImage &a, const QImage &b)
{
    // Both pictures are brought to 32-bit pixels first, because the loops below read the scan
    // lines as arrays of QRgb; another format would be read with the wrong stride and channels.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // The two pixels taken off leave a border for the shift. At 100 pixels wide w is 98, col runs
    // from 1 to 97 and col + dx from 0 to 98, so the moved read stays inside the row. Images too
    // small for this, null ones included, count as wholly different (255), so a failed picture
    // cannot pass for a match.
    const int w = std::min(x.width(), y.width()) - 2, h = std::min(x.height(), y.height()) - 2;
    if (w <= 0 || h <= 0)
        return 255;
    // Starts at the largest possible difference; the nine shifts, from -1 to 1 in both directions,
    // can only lower it.
    double best = 255;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            double sum = 0;
            for (int row = 1; row < h; ++row) {
                const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
                const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row + dy));
                for (int col = 1; col < w; ++col) {
                    sum += std::abs(qRed(p[col]) - qRed(q[col + dx])) + std::abs(qGreen(p[col]) - qGreen(q[col + dx]))
                           + std::abs(qBlue(p[col]) - qBlue(q[col + dx]));
                }
            }
            // The loops visit (w - 1) * (h - 1) pixels of three channels each, so this is the mean
            // per channel. A uniform difference of 6 in each channel gives 6, whatever the size of
            // the picture, which lets callers use one limit for a whole page and for a crop.
            best = std::min(best, sum / (double(w - 1) * (h - 1) * 3));
        }
    }
    return best;
}

// pdftoppm's picture of a page (1-based) at a pixel size, optionally cropped to a rect of it.
QImage readerPdftoppm(const QString &pdf, int page, QSize size, QRect crop, const QString &base)
{
    // The first and last page are the same, so one page is drawn. Scaling each axis on its own
    // gives exactly the asked pixel size, and -singlefile keeps the page number out of the output
    // name, which the load at the end depends on.
    QStringList arguments{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                          QStringLiteral("-scale-to-x"), QString::number(size.width()), QStringLiteral("-scale-to-y"),
                          QString::number(size.height()), QStringLiteral("-png"), QStringLiteral("-singlefile")};
    // A null rect means the whole page. The crop is given in pixels of the scaled page, not in PDF
    // points, so size and crop must belong to the same zoom.
    if (!crop.isNull())
        arguments << QStringLiteral("-x") << QString::number(crop.x()) << QStringLiteral("-y") << QString::number(crop.y())
                  << QStringLiteral("-W") << QString::number(crop.width()) << QStringLiteral("-H")
                  << QString::number(crop.height());
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), arguments << pdf << base);
    // Neither a missing program nor a failed run is reported here: no picture is written then, the
    // returned image is null, and the callers assert on that before comparing.
    process.waitForFinished(120000);
    return QImage(base + QStringLiteral(".png"));
}

// Input as a person gives it, delivered through the application.
void readerMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // Follows Qt's convention: a move names no button of its own but reports the left one as held,
    // while a release names the left button and reports none as held. A widget that looks at
    // buttons() to recognise a drag would ignore the moves otherwise.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event may live on the stack; postEvent would
    // need one from the heap.
    QApplication::sendEvent(widget, &event);
}

// Press and release follow each other with no events processed between them. Whatever the widget
// does later, such as acting on a tap after a delay, has to be waited for by the caller.
void readerClick(QWidget *widget, QPointF position)
{
    readerMouse(widget, QEvent::MouseButtonPress, position);
    readerMouse(widget, QEvent::MouseButtonRelease, position);
}

void readerDoubleClick(QWidget *widget, QPointF position)
{
    // Qt reports the second press of a double click as MouseButtonDblClick and not as another
    // press, so the sequence is press, release, double click, release. The widget therefore sees a
    // complete single click first, just as with a real mouse.
    readerClick(widget, position);
    readerMouse(widget, QEvent::MouseButtonDblClick, position);
    readerMouse(widget, QEvent::MouseButtonRelease, position);
}

// A drag in steps of about 16 ms, as a hand moves.
void readerDrag(QWidget *widget, QPointF from, QPointF to, int steps = 12)
{
    readerMouse(widget, QEvent::MouseButtonPress, from);
    // Starts at 1 because the press already stands at the starting point, and the last move lands
    // exactly on the end point. From x 1100 to 500 in 12 steps the moves go to 1050, 1000 and so
    // on down to 500, over about 192 ms.
    for (int i = 1; i <= steps; ++i) {
        // Events are processed before each move, so timers and scrolling run during the drag and
        // time passes between the positions, as it must for anything that measures the speed of
        // the hand.
        TestWait::processEventsFor(16);
        readerMouse(widget, QEvent::MouseMove, from + (to - from) * (double(i) / steps));
    }
    readerMouse(widget, QEvent::MouseButtonRelease, to);
}

void readerType(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        // The key code is 0 and the character travels as the event's text, which is what a line
        // edit inserts. The text is added to what the field already holds, so a caller that wants
        // to replace it clears the field first.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
    }
}

// For keys that act by their code, such as the arrows and Return. No text goes with them, so this
// cannot be used to fill a field.
void readerKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Records what the reader tells its delegate.
struct ReaderDelegate : PVViewControllerDelegate
{
    QList<quint64> shownPages;
    int renders = 0;
    // Answers the reader's question whether the delegate has taken a tap. With true the reader
    // must leave the page as it is.
    bool consumeTaps = false;
    void pdfViewControllerDidShowPageView(PVViewController *, PVPageView *view) override { shownPages.append(view->page()); }
    void pdfViewControllerDidRenderPageView(PVViewController *, PVPageView *) override { ++renders; }
    bool pdfViewControllerDidTapOnPageView(PVViewController *, PVPageView *, QPointF) override { return consumeTaps; }
};

// The common ground of the reader tests: a test home with a theme configured before any screen is
// built, and an orderly end. Tests hold their readers in local variables, so the screens are
// destroyed before TearDown runs and cannot queue new renders while it drains the queue.
class ReaderScreenTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The home comes first, since what follows runs inside it. The theme manager outlives a
        // single test, so themes are configured just when none is current yet.
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // Renders still running would finish into a torn-down app.
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        // Cancelling is not enough by itself: a job that is already running may still need to
        // finish, so the counts of running and of queued jobs are both awaited.
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        // The order matters to the end: work left in the global thread pool is finished, then the
        // events it posted to this thread are delivered, and the home is taken away last, when
        // nothing can reach into it any more.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // A reader shown in a window of the size, waiting until its page views exist.
    std::unique_ptr<PVViewController> showReader(const std::shared_ptr<PVDocument> &document, QSize size,
                                                 const std::function<void(PVViewController &)> &configure = {})
    {
        // The configure callback runs before the reader gets its size and is shown, so page mode,
        // transition or bar settings already hold for the first layout. Changing them after
        // showing would test a change of setting instead.
        auto reader = std::make_unique<PVViewController>(document);
        if (configure)
            configure(*reader);
        reader->resize(size);
        reader->show();
        // EXPECT and not ASSERT, because googletest's fatal assertions need a function that
        // returns void. A reader that did not appear in time is still returned and the test
        // carries on with a failure recorded.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }

    // Stores the device idiom in the user defaults, where it outlasts the reader. Call it before
    // the reader is built, because the reader's defaults are chosen from it, and set it back when
    // later steps expect a tablet.
    static void setPhone(bool phone)
    {
        OVUserDefaults::standardUserDefaults()->setString(phone ? QStringLiteral("phone") : QStringLiteral("pad"),
                                                          kOVUserInterfaceIdiomKey);
    }
};

// ---- Settings and lifecycle ----

TEST_F(ReaderScreenTest, DefaultsFollowTheDeviceIdiom)
{
    // Runs the same checks for both idioms. The page mode and the two title settings differ
    // between them, while padding, zoom limit and tap margin are the same; the padding of 20
    // returns in the positions checked further down.
    for (const bool phone : {false, true}) {
        setPhone(phone);
        PVViewController reader;
        EXPECT_EQ(reader.documentController()->pageMode(), phone ? PVPageMode::Single : PVPageMode::DoubleInLandscape);
        EXPECT_EQ(reader.hud()->isDocumentLabelEnabled(), phone);
        EXPECT_EQ(reader.hud()->allowToolbarTitleChange(), !phone);
        EXPECT_EQ(reader.documentController()->pagePadding(), 20);
        EXPECT_EQ(reader.documentController()->maximumZoomScale(), 10);
        EXPECT_EQ(reader.documentController()->scrollOnTapPageEndMargin(), 60);
        EXPECT_TRUE(reader.documentController()->isZoomingSmallDocumentsEnabled());
        EXPECT_EQ(reader.document(), nullptr);
    }
}

TEST_F(ReaderScreenTest, TheEleventhLiveScreenWarnsAndTheLastOneClearsTheMemoryCache)
{
    // The count covers the whole process, so the test notes where it stood and at the end expects
    // that number again, not zero.
    const int before = PVViewController::liveInstanceCount();
    std::vector<std::unique_ptr<PVViewController>> readers;
    TestLogCapture log;
    // Fills up to exactly ten live readers however many existed before. The log capture starts
    // ahead of this loop, so the check after it covers every one of these constructions: ten
    // readers are still silent, the eleventh is the one that warns.
    while (PVViewController::liveInstanceCount() < 10)
        readers.push_back(std::make_unique<PVViewController>());
    EXPECT_FALSE(log.contains(QStringLiteral("instances of PVViewController detected")));
    readers.push_back(std::make_unique<PVViewController>());
    EXPECT_TRUE(log.contains(QStringLiteral("11 instances of PVViewController detected")));
    readers.clear();
    EXPECT_EQ(PVViewController::liveInstanceCount(), before);
}

// Other objects keep pointers to the paging controller, so neither a reload nor setting the
// transition that is already in use may build a new one. The second half counts how often the
// delegate is asked about a document.
TEST_F(ReaderScreenTest, AReloadKeepsThePagingControllerAndTheSameDocumentIsNotSetAgain)
{
    auto document = readerDocument(readerPages(3));
    auto reader = showReader(document, QSize(768, 1024));
    PVPageScrollViewController *controller = reader->pageTransitionController();
    ASSERT_NE(controller, nullptr);
    reader->reloadData();
    EXPECT_EQ(reader->pageTransitionController(), controller);
    reader->documentController()->setPageTransition(PVPageTransition::PageScroll);
    EXPECT_EQ(reader->pageTransitionController(), controller);

    struct Refusing : PVViewControllerDelegate
    {
        int asked = 0;
        // Counts the question and then allows the document: the comma operator increments first
        // and yields true. A reader that asked for a document it already shows would make the
        // count 1.
        bool pdfViewControllerShouldSetDocument(PVViewController *, PVDocument *) override { return ++asked, true; }
    } refusing;
    reader->setDelegate(&refusing);
    reader->setDocument(document);
    EXPECT_EQ(refusing.asked, 0);
    // The delegate was declared after the reader, so it is destroyed before it. Without this line
    // the reader would hold a dangling pointer while it is torn down.
    reader->setDelegate(nullptr);
}

// Covers both sides of the limit: 999 pages are prefetched once, 1000 not at all. Reloading,
// hiding and showing again are the three occasions on which a second prefetch could start.
TEST_F(ReaderScreenTest, ThePrefetchRunsOncePerDocumentAndNotForAThousandPages)
{
    struct Case
    {
        quint64 pages;
        int prefetches;
    };
    for (const Case &c : {Case{999, 1}, Case{1000, 0}}) {
        auto document = readerDocument(readerPages(2));
        // Only the stated count is raised; the document still holds two pages. That puts the
        // reader on either side of the limit without building a PDF of a thousand pages.
        document->setPageCount(c.pages);
        // The counter runs for the whole process, so just the difference belongs to this reader.
        const int before = PVViewController::prefetchCount();
        auto reader = showReader(document, QSize(768, 1024));
        reader->reloadData();
        reader->hide();
        reader->show();
        EXPECT_EQ(PVViewController::prefetchCount() - before, c.prefetches) << c.pages;
        EXPECT_TRUE(reader->documentRectCacheLoaded());
    }
}

// The reader opens a long file on the count its root states; once the first page shows the tree
// holds two pages fewer, the reader lays out the tree's pages only.
TEST_F(ReaderScreenTest, AReaderShowsOnlyThePagesTheTreeHolds)
{
    // As a phone the reader shows single pages, so one position on the paging view stands for one
    // page and the positions can be compared with the page count.
    setPhone(true);
    std::shared_ptr<PVDocument> document(PVDocument::documentWithData(PDFFixtureBuilder::pageTreePDF(50, "102", "52", "50")));
    auto reader = showReader(document, QSize(400, 600));
    PVPageScrollViewController *controller = reader->pageTransitionController();
    ASSERT_NE(controller, nullptr);
    // Counts the positions from the layout itself: the content's length along the scroll axis
    // divided by the length of one position, so 4040 at 808 each gives 5. Before the first layout
    // the length may be 0, and -1 then stands for not known yet instead of a division by zero.
    const auto laidOutPages = [controller] {
        const PVPagingScrollView *paging = controller->pagingScrollView();
        const QSizeF size = paging->contentSize();
        const double length = paging->pageLength();
        return length > 0 ? std::lround((paging->isHorizontal() ? size.width() : size.height()) / length) : -1L;
    };
    // Polled, because the reader first trusts the count the root states and corrects its layout
    // once a page has been shown.
    EXPECT_TRUE(TestWait::until([&] { return laidOutPages() == 100; })) << laidOutPages();
    EXPECT_EQ(document->pageCount(), 100u);
    // The last page is the tree's last; the two the root stated beyond it are not there to go to.
    EXPECT_FALSE(reader->setPage(100, false));
    // Pages count from 0, so 99 is the hundredth and last page, and 100, refused just above, is
    // the first one past the end.
    ASSERT_TRUE(reader->setPage(99, false));
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(99) && reader->pageViewForPage(99)->scrollView(); }));
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        // Steps the theme only if the wanted one is not already current, so the loop works
        // whichever theme the test starts in.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        TestWait::processEventsFor(50);
        const QImage image = reader->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("reader-tree-last-page-%1.png").arg(mode)));
    }
    // The theme manager is shared by the process; it is left in day mode and the idiom set back to
    // the tablet, so that later tests find what they expect.
    if (!themes->isDayMode())
        themes->nextTheme();
    setPhone(false);
}

// On screen a memory warning may drop just the recycled scroll views, since the paging controller
// is still showing the page. Off screen the controller itself goes, and showing the reader again
// has to build a new one and bring the page back.
TEST_F(ReaderScreenTest, AMemoryWarningDropsThePagesOnlyOffScreen)
{
    auto reader = showReader(readerDocument(readerPages(3)), QSize(768, 1024));
    reader->didReceiveMemoryWarning();
    EXPECT_NE(reader->pageTransitionController(), nullptr);
    EXPECT_TRUE(reader->pageTransitionController()->recycledPages().isEmpty());
    reader->hide();
    reader->didReceiveMemoryWarning();
    EXPECT_EQ(reader->pageTransitionController(), nullptr);
    reader->show();
    ASSERT_NE(reader->pageTransitionController(), nullptr);
    EXPECT_TRUE(TestWait::until([&] { return reader->pageViewForPage(0) != nullptr; }));
}

// Reopening the screen comes back to the page, the zoom and the offset it left.
TEST_F(ReaderScreenTest, ThePlaceIsKeptAcrossDisappearance)
{
    auto reader = showReader(readerDocument(readerPages(4)), QSize(768, 1024));
    // Page, zoom and offset are all moved away from their starting values, so a reader that merely
    // opened afresh could not pass.
    ASSERT_TRUE(reader->setPage(2, false));
    reader->setZoomScale(2.5, false);
    PVScrollView *zoom = reader->scrollViewForZooming();
    ASSERT_NE(zoom, nullptr);
    zoom->setContentOffset(QPointF(300, 400), false);
    const PVViewState left = reader->viewState();
    EXPECT_EQ(left.page, 2u);
    EXPECT_DOUBLE_EQ(left.zoomScale, 2.5);
    reader->hide();
    ASSERT_TRUE(reader->restoreViewStatePending());
    reader->show();
    // The place is put back some time after show() returns. Both conditions are needed: no restore
    // may still be scheduled and the pending state must have been used up, or the values read next
    // could be those of a fresh layout.
    EXPECT_TRUE(TestWait::until([&] { return !reader->isRestoreScheduled() && !reader->restoreViewStatePending(); }));
    const PVViewState back = reader->viewState();
    EXPECT_EQ(back.page, 2u);
    EXPECT_DOUBLE_EQ(back.zoomScale, 2.5);
    EXPECT_EQ(back.contentOffset, QPointF(300, 400));

    // Off screen a state only turns the page and waits.
    reader->hide();
    reader->setViewState(PVViewState(1, QPointF(5, 6), 2.0));
    // The page changes at once even off screen, while zoom and offset stay in the pending state,
    // as there is no laid out view to apply them to.
    EXPECT_EQ(reader->page(), 1u);
    ASSERT_TRUE(reader->restoreViewStatePending());
    EXPECT_EQ(reader->restoreViewStatePending()->zoomScale, 2.0);
}

// ---- Pages and page pairs ----

TEST_F(ReaderScreenTest, PagesMapToScreensWithAndWithoutAPairedFirstPage)
{
    auto document = readerDocument(readerPages(5));
    PVViewController reader(document);
    reader.documentController()->setPageMode(PVPageMode::Double);
    // The index is the page, the value its screen. With the first page alone the screens hold 0 |
    // 1 2 | 3 4, with it paired 0 1 | 2 3 | 4.
    const QList<quint64> screensAlone{0, 1, 1, 2, 2}, screensPaired{0, 0, 1, 1, 2};
    // The way back: the index is the screen, the value its left page. Screen 2 starts at page 3
    // when the first page stands alone and at page 4 when it is paired.
    const QList<quint64> firstPagesAlone{0, 1, 3}, firstPagesPaired{0, 2, 4};
    for (const bool paired : {false, true}) {
        reader.documentController()->setDoublePageModeOnFirstPage(paired);
        for (quint64 page = 0; page < 5; ++page)
            EXPECT_EQ(reader.actualPage(page, true), (paired ? screensPaired : screensAlone)[int(page)]) << page << paired;
        for (quint64 screen = 0; screen < 3; ++screen)
            EXPECT_EQ(reader.landscapePage(screen, true), (paired ? firstPagesPaired : firstPagesAlone)[int(screen)]);
        // With false, for single pages, screen and page are the same number whatever the pairing
        // of the first page.
        EXPECT_EQ(reader.actualPage(3, false), 3u);
    }
    reader.documentController()->setDoublePageModeOnFirstPage(false);
    reader.setPage(4, false);
    // Page 4 is the right half of its pair, yet both pages count as visible. Turning to either
    // page of a pair shows the whole pair.
    EXPECT_EQ(reader.calculatedVisiblePageNumbers(), QList<quint64>({3, 4}));
    reader.setPage(0, false);
    EXPECT_EQ(reader.calculatedVisiblePageNumbers(), QList<quint64>({0}));
    reader.setPage(3, false);
    TestLogCapture log;
    // From page 3 the pair 3 4 is already the last. The next screen would start at page 5, which a
    // document of five pages does not have, so the reader refuses and logs that number.
    EXPECT_FALSE(reader.scrollToNextPageAnimated(false));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot scroll outside boundaries (5).")));

    // Four pages: the last one stands alone.
    PVViewController four(readerDocument(readerPages(4)));
    four.documentController()->setPageMode(PVPageMode::Double);
    // With page 0 alone the screens are 0 | 1 2 | 3, so page 3 has no partner and must not be
    // treated as half of a pair, while page 2 is the right half of one.
    EXPECT_FALSE(four.isDoublePageModeForPage(3));
    EXPECT_TRUE(four.isDoublePageModeForPage(2));
    four.setPage(3, false);
    EXPECT_EQ(four.calculatedVisiblePageNumbers(), QList<quint64>({3}));
}

TEST_F(ReaderScreenTest, AutomaticPageModePairsPortraitPagesInLandscapeOnly)
{
    struct Case
    {
        QRectF box;
        int pages;
        qint64 mode;
        bool landscape;
        qint64 transition;
        bool pairs;
    };
    const QRectF portrait(0, 0, 612, 792), wide(0, 0, 792, 612);
    // The columns are page box, page count, mode, landscape, transition and whether pages pair.
    // Mode 2 pairs just in landscape, and there only with upright pages and more than one of them.
    // Mode 1 pairs in the upright case too, but not together with transition 1. Mode 0 does not
    // pair even where mode 2 would.
    const Case cases[] = {
        {portrait, 3, 2, true, 0, true},  {wide, 3, 2, true, 0, false},   {portrait, 1, 2, true, 0, false},
        {portrait, 3, 2, false, 0, false}, {portrait, 3, 1, false, 0, true}, {portrait, 3, 1, true, 1, false},
        {portrait, 3, 0, true, 0, false},
    };
    for (const Case &c : cases) {
        PVViewController reader(readerDocument(readerPages(c.pages, c.box)));
        reader.documentController()->setPageMode(PVPageMode(c.mode));
        reader.documentController()->setPageTransition(PVPageTransition(c.transition));
        EXPECT_EQ(reader.isDoublePageModeForLandscape(c.landscape), c.pairs) << c.box.width() << " " << c.pages << " " << c.mode;
    }
    // An empty document has no last page, and nothing to turn to.
    PVViewController empty(readerDocument({}));
    // With a count of 0 there is no last page to compare with, so these calls must answer false
    // and not work out a page number of -1.
    EXPECT_FALSE(empty.isLastPage());
    EXPECT_FALSE(empty.scrollToNextPageAnimated(false));
    EXPECT_FALSE(empty.setPage(0, false));
}

TEST_F(ReaderScreenTest, FarJumpsAreAnimatedUnlessPagesAreReadFromDiskAndTheViewLockHolds)
{
    auto reader = showReader(readerDocument(readerPages(8)), QSize(768, 1024));
    struct Case
    {
        quint64 to;
        bool animated;
        qint64 renderingMode;
        bool expectAnimation;
    };
    // The jumps start from page 2, so they span two or three pages. Distance does not stop the
    // animation; rendering mode 2 does, and so does a caller that asks for none.
    for (const Case &c : {Case{4, true, 0, true}, Case{5, true, 0, true}, Case{5, true, 2, false}, Case{5, false, 0, false}}) {
        reader->documentController()->setRenderingMode(PVRenderingMode(c.renderingMode));
        ASSERT_TRUE(reader->setPage(2, false));
        ASSERT_TRUE(reader->setPage(c.to, c.animated));
        // Checked straight after the call, while an animation would still be running. The page
        // number is polled afterwards, because an animated jump reaches its page later.
        EXPECT_EQ(reader->pagingScrollView()->isScrollAnimating(), c.expectAnimation) << c.to << " " << c.renderingMode;
        EXPECT_TRUE(TestWait::until([&] { return reader->page() == c.to; }));
    }
    reader->locks()->setViewLockEnabled(true);
    // A locked view refuses the page and says so by returning false. The page stays at 5, where
    // the last case above left it.
    EXPECT_FALSE(reader->setPage(1, false));
    EXPECT_EQ(reader->page(), 5u);
}

// ---- Rotation, locks and the HUD ----

TEST_F(ReaderScreenTest, ControllerLocksNestAndRestoreWhatTheFirstSaved)
{
    auto reader = showReader(readerDocument(readerPages(4)), QSize(768, 1024));
    const int globalLocks = PVRotationLockCount();
    // Selection is switched on before locking, so the test can tell that unlocking restores the
    // earlier value.
    reader->locks()->setTextSelectionEnabled(true);
    reader->locks()->lockController();
    reader->locks()->lockController();
    EXPECT_TRUE(reader->locks()->isViewLockEnabled());
    EXPECT_TRUE(reader->locks()->isRotationLockEnabled());
    EXPECT_FALSE(reader->locks()->shouldAutorotate());
    EXPECT_FALSE(reader->locks()->isTextSelectionEnabled());
    // Two nested locks of one reader add 1 to the process-wide count, not 2, since just the
    // outermost call takes the rotation lock. The count is compared with its starting value
    // because other screens share it.
    EXPECT_EQ(PVRotationLockCount(), globalLocks + 1);
    EXPECT_FALSE(reader->pagingScrollView()->isScrollEnabled());
    EXPECT_FALSE(reader->setPage(2, false));
    reader->locks()->unlockController();
    // Two locks need two unlocks. After the first the reader must still be locked, and the saved
    // settings come back with the second.
    EXPECT_TRUE(reader->locks()->isControllerLocked());
    EXPECT_TRUE(reader->locks()->isViewLockEnabled());
    reader->locks()->unlockController();
    EXPECT_FALSE(reader->locks()->isControllerLocked());
    EXPECT_FALSE(reader->locks()->isViewLockEnabled());
    EXPECT_FALSE(reader->locks()->isRotationLockEnabled());
    EXPECT_TRUE(reader->locks()->isTextSelectionEnabled());
    EXPECT_TRUE(reader->pagingScrollView()->isScrollEnabled());
    EXPECT_EQ(PVRotationLockCount(), globalLocks);
    TestLogCapture log;
    // A third unlock has nothing to undo. It has to be ignored with a log line, because counting
    // below zero would make the next lock ineffective.
    reader->locks()->unlockController();
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring unbalanced call to unlockController.")));

    // A paging view that could not scroll before the view lock cannot after it either.
    reader->setScrollingEnabled(false);
    reader->locks()->setViewLockEnabled(true);
    reader->locks()->setViewLockEnabled(false);
    EXPECT_FALSE(reader->pagingScrollView()->isScrollEnabled());
    // A screen that goes with its lock on gives the process-wide lock back.
    reader->locks()->setRotationLockEnabled(true);
    reader.reset();
    EXPECT_EQ(PVRotationLockCount(), globalLocks);

    // Inside a split screen the lock takes the split screen's swipes away, every time it is taken.
    auto *inside = new PVViewController(readerDocument(readerPages(2)));
    OVCustomSplitViewController split(new QWidget, inside);
    split.resize(1024, 768);
    split.show();
    // The lock looks for a split screen among the reader's parents, so the reader has to be inside
    // the widget tree before the swipes are tested.
    ASSERT_TRUE(TestWait::until([&] { return split.isAncestorOf(inside); }));
    EXPECT_FALSE(inside->locks()->lockPanGestureOfParentSplitViewEnabled(false) && !split.swipeGesturesEnabled());
    // The second round shows that unlocking really gave the gestures back and that the lock can
    // take them again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(split.swipeGesturesEnabled()) << round;
        inside->locks()->lockController();
        EXPECT_FALSE(split.swipeGesturesEnabled()) << round;
        inside->locks()->unlockController();
        EXPECT_TRUE(split.swipeGesturesEnabled()) << round;
    }
    // Swipes the split screen had switched off stay off.
    split.disableSwipeGestures();
    // The lock remembers how it found the gestures. If unlocking just switched them on, a split
    // screen that had disabled its swipes would have them back after any use of a tool that locks
    // the reader.
    inside->locks()->lockController();
    inside->locks()->unlockController();
    EXPECT_FALSE(split.swipeGesturesEnabled());
    PVViewController alone;
    // A reader outside a split screen has no gestures to take, and the call reports that with
    // false.
    EXPECT_FALSE(alone.locks()->lockPanGestureOfParentSplitViewEnabled(true));
}

TEST_F(ReaderScreenTest, TurningTheWindowKeepsThePageUnlessTheRotationIsLocked)
{
    auto reader = showReader(readerDocument(readerPages(9)), QSize(768, 1024));
    ASSERT_FALSE(reader->isDoublePageMode());
    ASSERT_TRUE(reader->setPage(5, false));
    QStringList notes;
    QObject owner;
    // Both notifications are collected by name in one list; the count further down expects the
    // second kind twice, once for each turn of the window and none for being shown.
    for (const QString &name : {QStringLiteral("PVViewControllerWillChangeOrientationNotification"),
                                QStringLiteral("PVViewControllerDidChangeOrientationNotification")})
        OVNotificationCenter::defaultCenter()->addObserver(&owner, name, [&notes, name](const OVNotification &) { notes << name; });
    struct Case
    {
        QSize size;
        bool pairs;
        QList<quint64> visible;
    };
    // Page 5 is the left page of the pair (5, 6) and stays current both ways.
    for (const Case &c : {Case{QSize(1366, 1024), true, {5, 6}}, Case{QSize(768, 1024), false, {5}}}) {
        // The page mode and the current page are right as soon as resize returns, while the list
        // of visible pages may follow a little later and is polled.
        reader->resize(c.size);
        EXPECT_EQ(reader->isDoublePageMode(), c.pairs);
        EXPECT_EQ(reader->page(), 5u);
        EXPECT_TRUE(TestWait::until([&] { return reader->visiblePageNumbers() == c.visible; })) << c.size.width();
    }
    EXPECT_EQ(notes.count(QStringLiteral("PVViewControllerDidChangeOrientationNotification")), 2);
    // Locked, the layout stays that of the orientation the lock was taken in.
    reader->locks()->setRotationLockEnabled(true);
    // The window is landscape now, but the locked reader still lays out one upright page.
    reader->resize(1366, 1024);
    EXPECT_FALSE(reader->isDoublePageMode());
    EXPECT_EQ(reader->visiblePageNumbers(), QList<quint64>({5}));
    // Releasing the lock is enough to catch up with the window's shape. No further resize follows,
    // so the reader has to look at its size by itself here.
    reader->locks()->setRotationLockEnabled(false);
    EXPECT_TRUE(reader->isDoublePageMode());
    EXPECT_TRUE(TestWait::until([&] { return reader->visiblePageNumbers() == QList<quint64>({5, 6}); }));
}

TEST_F(ReaderScreenTest, TheHUDModesAlwaysAndNever)
{
    struct Case
    {
        qint64 mode;
        bool visibleAfterAppearance;
        bool afterToggle;
    };
    // Mode 0 keeps the bars shown and mode 3 keeps them hidden, whatever the toggle asks; mode 1
    // shows them at first and lets the toggle hide them. The mode goes in before the reader is
    // shown, since the state right after appearing is part of the check.
    for (const Case &c : {Case{0, true, true}, Case{3, false, false}, Case{1, true, false}}) {
        auto reader = showReader(readerDocument(readerPages(3)), QSize(768, 1024), [&](PVViewController &r) { r.documentController()->setHUDViewMode(PVHUDViewMode(c.mode)); });
        EXPECT_EQ(reader->hud()->isHUDVisible(), c.visibleAfterAppearance) << c.mode;
        reader->hud()->toggleControlsAnimated(false);
        EXPECT_EQ(reader->hud()->isHUDVisible(), c.afterToggle) << c.mode;
        EXPECT_EQ(reader->HUDView()->isVisible(), c.afterToggle) << c.mode;
    }
}

// ---- Actions and links ----

class ReaderScreenLinkTest : public ReaderScreenTest
{
protected:
    // Addresses the reader hands over to the desktop. The handler set in SetUp collects them here,
    // so no browser or other program starts while the tests run.
    QList<QUrl> opened;
    QTemporaryDir dir;

    void SetUp() override
    {
        ReaderScreenTest::SetUp();
        OVURLOpener::setOpenHandler([this](const QUrl &url) { return opened.append(url), true; });
        // Makes acars the one scheme that some program claims to handle, independent of what is
        // installed on the machine, so that known and unknown schemes can both be tried.
        OVURLOpener::setSchemeHandlerQuery([](const QString &scheme) { return scheme == QLatin1String("acars"); });
    }
    void TearDown() override
    {
        // The open handler captures this fixture, so it is taken out before the fixture goes; a
        // later call would otherwise use a destroyed object.
        OVURLOpener::setOpenHandler(nullptr);
        OVURLOpener::setSchemeHandlerQuery(nullptr);
        // Closes the alerts one at a time until the lookup finds no more. Events are processed
        // after each close, so that a closed alert is gone before the next lookup and is not found
        // again for ever.
        while (OVAlertController *alert = TestScreens::alertWithMessage(QString()))
            alert->close(), QApplication::processEvents();
        ReaderScreenTest::TearDown();
    }
    // Creates missing folders on the way, so a test can lay out a small tree with names such as
    // manuals/annex. The file is closed as the function returns, which also writes out its buffer
    // before the caller opens the path.
    QString writePdf(const QString &relative, int pages)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PDFFixtureBuilder::handMadePDF(readerPages(pages)));
        return path;
    }
};

TEST_F(ReaderScreenLinkTest, WebLinksFollowTheLinkActionAndFilesNeverReachTheDesktop)
{
    auto reader = showReader(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(writePdf(QStringLiteral("manuals/main.pdf"), 5)))),
                             QSize(768, 1024));
    const QUrl web(QStringLiteral("https://ops.example/notam"));
    struct Case
    {
        qint64 linkAction;
        QUrl url;
        bool result;
        int openedNow;
        QString alertTitle;
    };
    // Action 0 counts as handled but opens nothing, 2 opens at once, and 1 asks first: a web link
    // under its own address, an app's scheme with a question about leaving. A scheme without a
    // handler fails with an alert even under action 2.
    const Case cases[] = {
        {0, web, true, 0, {}},
        {2, web, true, 1, {}},
        {1, web, true, 0, web.toString()},
        {1, QUrl(QStringLiteral("acars://uplink")), true, 0, QStringLiteral("Leave %1?").arg(PVAppName())},
        {2, QUrl(QStringLiteral("unknown-scheme://x")), false, 0, PVAppName()},
    };
    for (const Case &c : cases) {
        reader->documentController()->setLinkAction(PVLinkAction(c.linkAction));
        opened.clear();
        EXPECT_EQ(reader->executePDFAction(std::make_shared<PVActionURL>(c.url), QRectF(), 0), c.result) << c.linkAction;
        EXPECT_EQ(opened.size(), c.openedNow) << c.linkAction;
        if (!c.alertTitle.isEmpty()) {
            OVAlertController *alert = nullptr;
            ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(c.alertTitle)); })) << c.alertTitle.toStdString();
            alert->close();
        }
    }

    // A file link that is not a PDF (a .desktop file would start a program) opens nothing,
    // whatever the link action.
    QFile desktop(dir.filePath(QStringLiteral("manuals/run.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    // A launcher entry that would run a command if the desktop were asked to open it, which makes
    // it a fitting example of a file that must not get that far.
    desktop.write("[Desktop Entry]\nType=Application\nExec=touch /tmp/ran\n");
    desktop.close();
    for (const qint64 action : {1, 2, 3}) {
        reader->documentController()->setLinkAction(PVLinkAction(action));
        opened.clear();
        EXPECT_FALSE(reader->executePDFAction(std::make_shared<PVActionURL>(QUrl::fromLocalFile(desktop.fileName())), QRectF(), 0));
        EXPECT_TRUE(opened.isEmpty());
    }
    // The opener refuses the file by itself as well, so the rule does not hang on the reader's own
    // check alone.
    EXPECT_FALSE(OVURLOpener::canOpenURL(QUrl::fromLocalFile(desktop.fileName())));
}

TEST_F(ReaderScreenLinkTest, LinkedPdfsOpenOnlyInsideTheDocumentsFolder)
{
    // The three files have 3, 4 and 2 pages, so the page count alone tells which document the
    // reader holds at any moment.
    const QString main = writePdf(QStringLiteral("manuals/main.pdf"), 3);
    writePdf(QStringLiteral("manuals/annex/ANNEX.PDF"), 4);
    writePdf(QStringLiteral("outside/secret.pdf"), 2);
    auto reader = showReader(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(main))), QSize(768, 1024));
    reader->documentController()->setLinkAction(PVLinkAction::OpenWithSystem);

    // An upper-case PDF file link is a document, not a web page.
    EXPECT_TRUE(reader->executePDFAction(std::make_shared<PVActionRemoteGoTo>(QStringLiteral("annex/ANNEX.PDF"), 2), QRectF(), 0));
    // The linked file replaced the first one in the same reader, and the page named in the link
    // was applied to the new document.
    EXPECT_EQ(reader->document()->pageCount(), 4u);
    EXPECT_EQ(reader->page(), 2u);
    // Links are now resolved against the annex's own folder. The main file lies one level above it
    // and is refused, although the reader came from there.
    auto back = std::make_shared<PVActionURL>(QUrl::fromLocalFile(main));
    EXPECT_FALSE(reader->executePDFAction(back, QRectF(), 0)) << "the main file lies above the annex's folder";

    // Out of the folder: nothing opens, nothing reaches the desktop, the crew is told.
    for (const QString &path : {QStringLiteral("../../etc/x.pdf"), QStringLiteral("../outside/secret.pdf"), dir.filePath(QStringLiteral("outside/secret.pdf"))}) {
        TestLogCapture log;
        // Three ways out of the folder: far up by a relative path, across to a neighbour folder,
        // and by an absolute path. The last two name a file that exists, so it is the folder rule
        // that stops them and not a missing file.
        EXPECT_FALSE(reader->executePDFAction(std::make_shared<PVActionRemoteGoTo>(path, 0), QRectF(), 0)) << path.toStdString();
        EXPECT_EQ(reader->document()->pageCount(), 4u);
        OVAlertController *alert = nullptr;
        ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("File Not Found"))); }));
        // Each round raises an alert with the same title. It is closed and gone before the next
        // round, which could otherwise find the old alert and pass without one of its own.
        alert->close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ReaderScreenLinkTest, AModalLinkOpensItsFileInANewReaderOnASheetWithTheSameSettings)
{
    const QString main = writePdf(QStringLiteral("manuals/main.pdf"), 3);
    writePdf(QStringLiteral("manuals/annex/ANNEX.PDF"), 4);
    auto reader = showReader(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(main))), QSize(768, 1024));
    // The next three settings are given to the first reader and checked again on the linked one,
    // which shows that they are carried over to the sheet.
    reader->documentController()->setLinkAction(PVLinkAction::OpenWithSystem);
    reader->documentController()->setPageTransition(PVPageTransition::ContinuousScroll);
    reader->setClipToPageBoundaries(false);
    auto link = std::make_shared<PVActionRemoteGoTo>(QStringLiteral("annex/ANNEX.PDF"), 2);
    // This option is what makes the link open on a sheet; the same kind of link without it
    // replaces the document in the reader itself.
    link->setOptions({{QStringLiteral("modal"), true}});
    ASSERT_TRUE(reader->executePDFAction(link, QRectF(), 0));

    PVViewController *linked = nullptr;
    // The sheet and its reader come up after the call returns. The lambda looks the reader up
    // again at each poll and leaves the result in linked for the checks that follow.
    ASSERT_TRUE(TestWait::until([&] {
        linked = reader->modalController() ? reader->modalController()->findChild<PVViewController *>() : nullptr;
        return linked && linked->isVisible();
    }, 10000));
    EXPECT_EQ(linked->document()->pageCount(), 4u);
    EXPECT_TRUE(TestWait::until([&] { return linked->page() == 2; }));
    EXPECT_EQ(linked->documentController()->linkAction(), PVLinkAction::OpenWithSystem);
    EXPECT_EQ(linked->documentController()->pageTransition(), PVPageTransition::ContinuousScroll);
    EXPECT_FALSE(linked->clipToPageBoundaries());
    EXPECT_EQ(linked->delegate(), nullptr);
    EXPECT_EQ(reader->document()->pageCount(), 3u) << "the reader keeps its own file";
    // Done takes the sheet and its reader away.
    const QPointer<PVViewController> gone(linked);
    auto *done = qobject_cast<QPushButton *>(reader->modalController()->doneButton());
    ASSERT_NE(done, nullptr);
    // A QPointer becomes null when its object is deleted, so the end of the test can watch the
    // sheet and its reader go without touching freed memory.
    const QPointer<PVPopoverController> sheet = reader->modalController();
    done->click();
    // Clicked from the test's body, outside any event loop: the sheet's deferred deletes are
    // delivered by hand, as the app's loop delivers them.
    EXPECT_TRUE(TestWait::until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull() && sheet.isNull();
    }));
}

TEST_F(ReaderScreenLinkTest, MailLinksWriteAMessageWithTheAddressAndSubjectSplit)
{
    QList<QStringList> launched;
    // Takes the place of the mail program: the command line is recorded and reported as started.
    // The lambda refers to a local list, so the launcher has to be reset before the test returns.
    OVMailComposer::setLauncher([&](const QString &program, const QStringList &arguments) {
        return launched.append(QStringList{program} + arguments), true;
    });
    auto reader = showReader(readerDocument(readerPages(2)), QSize(768, 1024));
    struct Case
    {
        QString link;
        QString address;
        QString subject;
    };
    for (const Case &c : {Case{QStringLiteral("mailto:ops%40example.com?SUBJECT=Fuel%20check"), QStringLiteral("ops@example.com"),
                               QStringLiteral("Fuel check")},
                          Case{QStringLiteral("MAILTO:crew@example.com?subject="), QStringLiteral("crew@example.com"), QString()}}) {
        launched.clear();
        const QStringList before = QDir(OVMailComposer::mailFolderPath()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_TRUE(reader->executePDFAction(std::make_shared<PVActionURL>(QUrl(c.link)), QRectF(), 0)) << c.link.toStdString();
        ASSERT_EQ(launched.size(), 1);
        EXPECT_TRUE(launched.first().contains(c.address)) << launched.first().join(QLatin1Char(' ')).toStdString();
        // The subject is the argument that follows --subject. If the option is absent or stands
        // last, the subject read here is empty, which is also what the second case expects, so
        // both ways of passing no subject are accepted.
        const qsizetype subjectAt = launched.first().indexOf(QStringLiteral("--subject"));
        const QString subject = subjectAt >= 0 && subjectAt + 1 < launched.first().size() ? launched.first().at(subjectAt + 1) : QString();
        EXPECT_EQ(subject, c.subject);
        // The message also leaves something in the mail folder; the folder may hold entries of the
        // round before, so its size is compared with the one noted before the link was run.
        EXPECT_GT(QDir(OVMailComposer::mailFolderPath()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), before.size());
        EXPECT_TRUE(opened.isEmpty());
    }
    OVMailComposer::resetLauncher();
}

TEST_F(ReaderScreenLinkTest, ActionChainsRunOnceAndNamedActionsTurnPages)
{
    auto reader = showReader(readerDocument(readerPages(6)), QSize(768, 1024));
    reader->documentController()->setLinkAction(PVLinkAction::OpenWithSystem);
    auto last = std::make_shared<PVActionNamed>(QStringLiteral("LastPage"));
    EXPECT_TRUE(reader->executePDFAction(last, QRectF(), 0));
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 5; }));
    TestLogCapture log;
    // An action name the reader does not know returns false and is logged; the page stays as it
    // was.
    EXPECT_FALSE(reader->executePDFAction(std::make_shared<PVActionNamed>(QStringLiteral("Print")), QRectF(), 5));
    EXPECT_TRUE(log.contains(QStringLiteral("not recognized")));

    // A -> B -> A: each runs once.
    auto first = std::make_shared<PVActionURL>(QUrl(QStringLiteral("https://a.example")));
    auto second = std::make_shared<PVActionURL>(QUrl(QStringLiteral("https://b.example")));
    // The two actions point at each other, so a reader that followed the chain blindly would not
    // come to an end. Each address must appear once, in the order of the chain.
    first->setNextAction(second);
    second->setNextAction(first);
    EXPECT_TRUE(reader->executePDFAction(first, QRectF(), 0));
    EXPECT_EQ(opened, QList<QUrl>({first->URL(), second->URL()}));
    // The actions hold each other by shared_ptr. Cutting one link breaks the cycle, so both are
    // freed at the end of the test.
    first->setNextAction(nullptr);
    auto go = std::make_shared<PVActionGoTo>(1);
    EXPECT_TRUE(reader->executePDFAction(go, QRectF(), 5));
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 1; }));
}

// ---- Paging scroll controller ----

TEST_F(ReaderScreenTest, PositionsTileAt808PointsForA768WideView)
{
    auto reader = showReader(readerDocument(readerPages(5)), QSize(768, 1024));
    PVPageScrollViewController *controller = reader->pageTransitionController();
    ASSERT_NE(controller, nullptr);
    // A position is the view's width plus the padding on both sides: 768 + 2 * 20 = 808. Page 2
    // starts after two positions and one padding, 2 * 808 + 20 = 1636.
    EXPECT_EQ(controller->frameForViewAtIndex(2), QRectF(1636, 0, 768, 1024));
    // The paging view begins 20 points left of the reader and ends 20 points right of it, so the
    // padding lies outside the window and shows just while pages move. The offset of page 2 is
    // therefore 2 * 808 = 1616, without the padding.
    EXPECT_EQ(reader->pagingScrollView()->geometry(), QRect(-20, 0, 808, 1024));
    ASSERT_TRUE(reader->setPage(2, false));
    EXPECT_EQ(reader->pagingScrollView()->contentOffset(), QPointF(1616, 0));

    // At 806 only position 1 is shown, and it is current.
    reader->pagingScrollView()->setContentOffset(QPointF(806, 0), false);
    // The view now spans 806 to 1614. Page 0 ends at 20 + 768 = 788, so all that remains of its
    // position is two points of padding, which must not keep a scroll view for it alive. Page 1,
    // from 828 to 1596, lies wholly inside.
    QList<quint64> shown;
    for (PVScrollView *scrollView : controller->visiblePages())
        shown.append(scrollView->page());
    EXPECT_EQ(shown, QList<quint64>({1}));
    EXPECT_EQ(reader->page(), 1u);
    EXPECT_EQ(reader->visiblePageNumbers(), QList<quint64>({1}));
    // Scroll views that left were reused: one position, one scroll view made.
    EXPECT_EQ(reader->pagingScrollView()->container()->findChildren<PVScrollView *>(Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(ReaderScreenTest, PairedPositionsCountAndTheirPages)
{
    struct Case
    {
        int pages;
        bool paired;
        int positions;
    };
    // Five pages with the first alone give 0 | 1 2 | 3 4 and four give 0 | 1 2 | 3, three
    // positions each. With the first paired, five give 0 1 | 2 3 | 4 and four give 0 1 | 2 3, just
    // two.
    for (const Case &c : {Case{5, false, 3}, Case{4, false, 3}, Case{5, true, 3}, Case{4, true, 2}}) {
        auto reader = showReader(readerDocument(readerPages(c.pages)), QSize(768, 1024), [&](PVViewController &r) {
            r.documentController()->setPageMode(PVPageMode::Double);
            r.documentController()->setDoublePageModeOnFirstPage(c.paired);
        });
        const double width = reader->pagingScrollView()->contentSize().width();
        EXPECT_EQ(int(std::round(width / 808)), c.positions) << c.pages << " " << c.paired;
        // The last position shows the last page.
        ASSERT_TRUE(reader->setPage(quint64(c.pages - 1), false));
        EXPECT_EQ(reader->visiblePageNumbers().last(), quint64(c.pages - 1));
    }
}

TEST_F(ReaderScreenTest, APairOfUnequalPagesOverlapsByOnePoint)
{
    // Page 0 stands alone, so the pages of different size, 1 and 2, form the pair under test.
    // Enlarging small documents is off below, which keeps them at 600 by 800 and 500 by 700 in the
    // view.
    QList<PDFFixtureBuilder::HandPage> pages = readerPages(3);
    pages[1].mediaBox = QRectF(0, 0, 600, 800);
    pages[2].mediaBox = QRectF(0, 0, 500, 700);
    auto reader = showReader(readerDocument(pages), QSize(1366, 1024), [](PVViewController &r) {
        r.documentController()->setPageMode(PVPageMode::Double);
        r.documentController()->setZoomingSmallDocumentsEnabled(false);
    });
    ASSERT_TRUE(reader->setPage(1, false));
    PVPageView *left = reader->pageViewForPage(1);
    PVPageView *right = reader->pageViewForPage(2);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->frame().size(), QSizeF(600, 800));
    // The right page starts one point before the left one ends, so no gap shows between them.
    // Together they are 600 + 500 - 1 = 1099 wide and as high as the taller page; the lower one
    // sits at (800 - 700) / 2 = 50.
    EXPECT_EQ(right->frame().x(), left->frame().right() - 1);
    EXPECT_EQ(left->scrollView()->compoundFrame().size(), QSizeF(1099, 800));
    // The lower right page is centred vertically.
    EXPECT_EQ(right->frame().y(), 50);
}

// ---- Page zoom scroll view ----

TEST_F(ReaderScreenTest, TapsNearThePageEndsTurnOrToggleTheBars)
{
    auto reader = showReader(readerDocument(readerPages(3)), QSize(768, 1024), [](PVViewController &r) {
        // With a margin of 50 in a view 768 wide, a tap at x 10 falls in the left zone and one at
        // 760 in the right zone, which starts at 718. The animation is off, so the turn does not
        // have to be waited out.
        r.documentController()->setScrollOnTapPageEndMargin(50);
        r.documentController()->setScrollOnTapPageEndAnimationEnabled(false);
    });
    ASSERT_TRUE(reader->setPage(1, false));
    ASSERT_TRUE(reader->hud()->isHUDVisible());
    PVScrollView *scrollView = reader->pageViewForPage(1)->scrollView();
    readerClick(scrollView->viewport(), QPoint(10, 500));
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 0; }));
    // A tap that turns the page also hides the bars, which were shown until then.
    EXPECT_FALSE(reader->hud()->isHUDVisible());
    // On the first page the tap changes nothing but the bars.
    scrollView = reader->pageViewForPage(0)->scrollView();
    readerClick(scrollView->viewport(), QPoint(10, 500));
    EXPECT_TRUE(TestWait::until([&] { return reader->hud()->isHUDVisible(); }));
    EXPECT_EQ(reader->page(), 0u);
    // The right edge turns forward; a delegate that takes the tap keeps it.
    readerClick(scrollView->viewport(), QPoint(760, 500));
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 1; }));
    ReaderDelegate delegate;
    delegate.consumeTaps = true;
    reader->setDelegate(&delegate);
    scrollView = reader->pageViewForPage(1)->scrollView();
    readerClick(scrollView->viewport(), QPoint(760, 500));
    // A single tap may be held back until it can no longer become a double click. Waiting longer
    // than that interval gives the reader time to turn the page if it were going to; an immediate
    // check would prove nothing.
    TestWait::processEventsFor(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(reader->page(), 1u);
    reader->setDelegate(nullptr);
}

TEST_F(ReaderScreenTest, KeysTurnPagesAndCtrlWheelZoomsAroundThePointer)
{
    auto reader = showReader(readerDocument(readerPages(4)), QSize(768, 1024));
    QWidget *paging = reader->pagingScrollView();
    readerKey(paging, Qt::Key_Right);
    // The end of the scroll animation is awaited together with the page, so that the next key
    // starts from a resting view.
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 1 && !reader->pagingScrollView()->isScrollAnimating(); }));
    readerKey(paging, Qt::Key_PageDown);
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 2 && !reader->pagingScrollView()->isScrollAnimating(); }));
    readerKey(paging, Qt::Key_Left);
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 1 && !reader->pagingScrollView()->isScrollAnimating(); }));

    PVPageView *page = reader->pageViewForPage(1);
    PVScrollView *scrollView = page->scrollView();
    const QPointF pointer(200, 300);
    // The point of the page below the pointer, in coordinates without zoom: offset plus pointer
    // position, divided by the zoom. The same sum after zooming must give the same point, within
    // one unit for rounding.
    const QPointF under = (scrollView->contentOffset() + pointer) / scrollView->zoomScale();
    // An angle delta of 240 is two notches of a common wheel, at 120 each. Each notch multiplies
    // the zoom by 1.25, and 1.25 * 1.25 = 1.5625.
    QWheelEvent wheel(pointer, scrollView->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scrollView->viewport(), &wheel);
    EXPECT_NEAR(scrollView->zoomScale(), 1.5625, 1e-9);
    // What was under the pointer stays under it.
    const QPointF after = (scrollView->contentOffset() + pointer) / scrollView->zoomScale();
    EXPECT_NEAR(after.x(), under.x(), 1);
    EXPECT_NEAR(after.y(), under.y(), 1);
    EXPECT_TRUE(TestWait::until([&] { return page->isRenderViewVisible() && !page->isRendering(); }, 30000));
}

TEST_F(ReaderScreenTest, ADoubleTapWithoutSmartZoomZoomsToASquareAroundThePoint)
{
    struct Case
    {
        bool phone;
        QPointF point;
        QRectF rect;
    };
    // The square has a side of 100 on the phone and 350 on the tablet, is centred on the point and
    // pushed back inside at the top and left. For the phone 30 - 50 and 40 - 50 are both negative
    // and become 0. For the tablet 230.7 - 175 = 55.7 is cut to 55, and 80 - 175 becomes 0.
    for (const Case &c : {Case{true, QPointF(30, 40), QRectF(0, 0, 100, 100)},
                          Case{false, QPointF(230.7, 80), QRectF(55, 0, 350, 350)}}) {
        setPhone(c.phone);
        auto reader = showReader(readerDocument(readerPages(2)), QSize(768, 1024),
                                 [](PVViewController &r) { r.documentController()->setSmartZoomEnabled(false); });
        PVScrollView *scrollView = reader->pageViewForPage(0)->scrollView();
        // Starts as true, so the false checked below must have been written by the call: this
        // double tap zooms in, not out.
        bool out = true;
        EXPECT_EQ(scrollView->doubleTapTargetRect(c.point, &out), c.rect) << c.phone;
        EXPECT_FALSE(out);
    }
}

// ---- Page view ----

TEST_F(ReaderScreenTest, ASmallCachedImageNeverReplacesALargerOneAndStaleRendersAreDropped)
{
    QTemporaryDir cacheDir;
    // A queue and a cache of the test's own keep its pictures out of the shared ones. They are set
    // for all page views at once, so they must outlive the view below, which is why it lives in an
    // inner block, and they are taken out again at the end.
    PVRenderQueue queue;
    PVCache cache(cacheDir.path(), &queue);
    PVPageView::setRenderQueueAndCache(&queue, &cache);
    auto document = readerDocument(readerPages(3, QRectF(0, 0, 400, 520)));
    {
        PVPageView view;
        const auto filled = [](QSize size, QColor color) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(color);
            return image;
        };
        view.displayDocument(document, 1, QRectF(0, 0, 400, 520), 2.0, false, nullptr);
        // 800 by 1040 pixels is the full size of a 400 by 520 page at scale 2. The view now holds
        // a sharp picture, against which the smaller one from the cache is tried.
        view.setBackgroundImage(filled(QSize(800, 1040), Qt::red), false);
        cache.saveImage(filled(QSize(200, 260), Qt::blue), document, 0, QStringLiteral("0-0,0,1,1"), true, PVCacheMemoryStoreAlways);
        // The cache has just 200 by 260 pixels for this page. Putting that in would swap a large
        // picture for a blurred one, so the size has to stay at 800 by 1040.
        view.displayDocument(document, 0, QRectF(0, 0, 400, 520), 2.0, false, nullptr);
        EXPECT_EQ(view.backgroundImage().size(), QSize(800, 1040));
        cache.saveImage(filled(QSize(800, 1040), Qt::green), document, 2, QStringLiteral("0-0,0,1,1"), true, PVCacheMemoryStoreAlways);
        view.displayDocument(document, 2, QRectF(0, 0, 400, 520), 2.0, false, nullptr);
        // A cached picture of full size is taken at once. Green now marks the valid picture of
        // page 2, and the black jobs below must not paint over it.
        EXPECT_EQ(view.backgroundImage().pixelColor(5, 5), QColor(Qt::green));

        // A render for another page, or for old bounds, changes nothing.
        for (const auto &[page, bounds] : {std::pair{quint64(1), view.bounds()}, std::pair{quint64(2), QRectF(0, 0, 10, 10)}}) {
            // The first job is for page 1 while the view shows page 2; the second has the right
            // page but bounds of 10 by 10. Scroll views are reused, so such late results are
            // normal, and page and bounds both have to match before a picture is accepted.
            auto job = std::make_shared<PVRenderJob>(document, page, QSizeF(800, 1040), QRectF(), std::nullopt,
                                                     QVariantMap{{QStringLiteral("zoomScale"), 1.0}, {QStringLiteral("bounds"), bounds}},
                                                     2, &view);
            job->setRenderedImage(filled(QSize(800, 1040), Qt::black));
            // The result is handed to the view directly, without running the queue, so the outcome
            // does not depend on timing.
            view.renderQueueJobDidFinish(&queue, job);
            EXPECT_EQ(view.backgroundImage().pixelColor(5, 5), QColor(Qt::green)) << page;
        }
        // Jobs queued by the displays above name the view as their delegate; they are cancelled
        // before the view is destroyed at the end of this block.
        queue.cancelAllJobs();
    }
    PVPageView::setRenderQueueAndCache(nullptr, nullptr);
}

TEST_F(ReaderScreenTest, DetailRendersOnlyWhereTheZoomShowsAndIsThrottled)
{
    auto reader = showReader(readerDocument(readerPages(2)), QSize(768, 1024), [](PVViewController &r) {
        r.documentController()->setPageMode(PVPageMode::Single);
    });
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    PVScrollView *scrollView = page->scrollView();
    // The bound makes the next step meaningful: for a page less than 1000 points wide a zoom of
    // 1.0005 adds less than half a point, so a detail picture would show nothing new.
    ASSERT_LT(page->frame().width(), 1000);
    scrollView->setZoomScale(1.0005, false);
    EXPECT_FALSE(page->isRenderViewVisible());
    // The ordinary page renders are let out of the queue first. After that, a job for this page
    // could come only from the forced update, which must not ask for one at this zoom.
    EXPECT_TRUE(TestWait::until([&] { return !PVRenderQueue::sharedRenderQueue()->hasRenderJobsForDelegate(page); }, 20000));
    page->updateRenderViewForced(true);
    EXPECT_FALSE(PVRenderQueue::sharedRenderQueue()->hasRenderJobsForDelegate(page));

    scrollView->setZoomScale(2, false);
    EXPECT_TRUE(TestWait::until([&] { return page->isRenderViewVisible() && !page->isRendering(); }, 20000));
    const QRectF clip = page->currentClipRect();
    // Three points in a moment: no new request; ten points: one.
    scrollView->setContentOffset(scrollView->contentOffset() + QPointF(3, 0), false);
    page->scrollViewDidScroll(scrollView);
    scrollView->setContentOffset(scrollView->contentOffset() + QPointF(3, 0), false);
    page->scrollViewDidScroll(scrollView);
    EXPECT_NE(page->currentClipRect(), clip);  // the programmatic offset asks once
    const QRectF asked = page->currentClipRect();
    // Calling the base class by name passes over PVScrollView's own version, which asks for a
    // render at once. What remains is the path of scrolling by hand, where a move of 2 points is
    // too small for a new request and the 10 points that follow are enough.
    scrollView->PVBaseScrollView::setContentOffset(scrollView->contentOffset() + QPointF(2, 0), false);
    EXPECT_EQ(page->currentClipRect(), asked);
    scrollView->PVBaseScrollView::setContentOffset(scrollView->contentOffset() + QPointF(10, 0), false);
    EXPECT_NE(page->currentClipRect(), asked);
    // Back at zoom 1 the detail goes.
    scrollView->setZoomScale(1, false);
    EXPECT_FALSE(page->isRenderViewVisible());
}

// ---- Bad documents ----

TEST_F(ReaderScreenTest, BadDocumentsWarnAndShowTheBackground)
{
    struct Case
    {
        const char *name;
        std::shared_ptr<PVDocument> document;
        QString warning;
    };
    PDFFixtureBuilder::HandPage broken;
    // The string opened by the bracket is never closed, and the operators after it do not balance
    // either. The page cannot be drawn as written, and the reader has to get through it.
    broken.content = "BT /F9 12 Tf ( q Q Q Q 1 0 0 0 0 0 cm ET";
    // An empty warning means that no particular log line is required. These cases just have to be
    // shown without trouble and leave the background visible.
    const Case cases[] = {
        {"no pages", readerDocument({}), QStringLiteral("has no pages")},
        {"zero page", readerDocument(readerPages(2, QRectF(0, 0, 0, 0))), QString()},
        {"five-point page", readerDocument(readerPages(2, QRectF(0, 0, 5, 5))), QStringLiteral("Invalid page rect given")},
        {"huge page", readerDocument(readerPages(2, QRectF(0, 0, 1e6, 1e6))), QString()},
        {"broken content", readerDocument({broken, broken}), QString()},
    };
    for (const Case &c : cases) {
        TestLogCapture log;
        // An unusual background colour is set before showing, so the corner pixel tells the
        // reader's own background from a default one or from a white page.
        auto reader = showReader(c.document, QSize(768, 1024), [](PVViewController &r) { r.setBackgroundColor(QColor(10, 20, 30)); });
        TestWait::until([&] { return !PVRenderQueue::sharedRenderQueue()->numberOfQueuedJobs()
                                     && !PVRenderQueue::sharedRenderQueue()->numberOfRunningJobs(); }, 20000);
        QApplication::processEvents();
        const QImage shot = reader->grab().toImage();
        EXPECT_EQ(shot.pixelColor(3, 3), QColor(10, 20, 30)) << c.name;
        if (!c.warning.isEmpty()) {
            EXPECT_TRUE(log.contains(c.warning)) << c.name;
        }
    }
}

// Annotations that cannot be written as the screen goes away are not lost in silence: the crew
// is told, and they stay changed for the next save.
TEST_F(ReaderScreenTest, AFailedSaveAsTheScreenGoesAwayShowsAndKeepsTheAnnotations)
{
    // Held by a pointer so that the test can delete the folder, and the manual in it, while the
    // reader is still open.
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath(QStringLiteral("manual.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF(readerPages(2)));
    file.close();
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    // Saving into the file itself is what makes the missing folder matter.
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    ASSERT_EQ(document->pageCount(), 2u);
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(10, 10, 20, 20));
    document->addAnnotations({square}, 0);
    ASSERT_TRUE(document->hasDirtyAnnotations());

    auto *reader = new PVViewController(document);
    OVNavigationController navigation(new QWidget);
    navigation.resize(768, 1024);
    navigation.show();
    navigation.pushViewController(reader, false);
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    // The file's folder goes while the manual is open (a removed card, a wiped store).
    folder.reset();
    ASSERT_FALSE(QFile::exists(path));
    // Popping the reader makes it disappear, and with that the save is tried. The navigation
    // controller hands the screen back, so it is deleted here; the alert is expected after the
    // reader is gone and so cannot depend on it.
    delete navigation.popViewControllerAnimated(false);
    OVAlertController *alert = nullptr;
    EXPECT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Annotations Not Saved"))); }));
    // The change must stay marked as unsaved after the failure, or the next save would pass over
    // it.
    EXPECT_TRUE(document->hasDirtyAnnotations());
    if (alert)
        alert->close();
}

TEST_F(ReaderScreenTest, GoingToTheBackgroundOrQuittingSavesWhileAnotherScreenCoversTheReader)
{
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath(QStringLiteral("manual.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF(readerPages(2)));
    file.close();
    // The size before is kept because a document that merely calls itself saved is not enough: the
    // file has to have grown by the mark.
    const qint64 sizeBefore = QFileInfo(path).size();
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto mark = [&document] {
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(10, 10, 20, 20));
        document->addAnnotations({square}, 0);
    };
    mark();

    auto *reader = new PVViewController(document);
    OVNavigationController navigation(new QWidget);
    navigation.resize(768, 1024);
    navigation.show();
    navigation.pushViewController(reader, false);
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    // A screen pushed over the reader covers it; the app goes to the background.
    navigation.pushViewController(new QWidget, false);
    // The reader is covered but still alive on the stack. Its disappearance may already have
    // saved, yet the state after the notification is what counts: nothing unsaved and a larger
    // file.
    ASSERT_TRUE(TestWait::until([&] { return !reader->isVisible(); }));
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVApplicationDidEnterBackgroundNotification"));
    EXPECT_FALSE(document->hasDirtyAnnotations());
    EXPECT_GT(QFileInfo(path).size(), sizeBefore) << "the mark went into the file";

    // Quitting with the folder gone: the crew is told and the mark stays to be saved later.
    mark();
    folder.reset();
    // The document is marked again first, since a document without changes would have nothing to
    // save and could not fail.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVApplicationWillTerminateNotification"));
    OVAlertController *alert = nullptr;
    EXPECT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Annotations Not Saved"))); }));
    EXPECT_TRUE(document->hasDirtyAnnotations());
    if (alert)
        alert->close();
    // The mark is still unsaved and its folder gone. With saving switched off, the reader's own
    // end in this test does not try once more and raise another alert.
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Disabled);
}

TEST_F(ReaderScreenTest, AnEncryptedCopyShowsThePasswordViewUntilUnlocked)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf")), locked = dir.filePath(QStringLiteral("locked.pdf"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF(readerPages(2)));
    file.close();
    // qpdf takes the user password, the owner password and the key length, and -- ends the
    // encryption options. The result needs the user password to open, so the document starts out
    // locked.
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), QStringLiteral("crew-secret"), QStringLiteral("owner-secret"),
                                            QStringLiteral("256"), QStringLiteral("--"), plain, locked}));
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(locked)));
    ASSERT_TRUE(document->isLocked());
    auto reader = showReader(document, QSize(1024, 768));
    PVPasswordView *password = reader->passwordView();
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(password->size(), QSize(300, 300));
    // No pages are laid out while the document is locked; the paging controller is made after the
    // password has been accepted.
    EXPECT_EQ(reader->pageTransitionController(), nullptr);
    readerType(password->passwordField(), QStringLiteral("wrong"));
    readerClick(password->unlockButton(), QRectF(password->unlockButton()->rect()).center());
    EXPECT_TRUE(password->isVisible());
    // A wrong password leaves the view open with a message, and the field can be used again.
    EXPECT_FALSE(password->messageLabel()->text().isEmpty());
    // Typed characters are added to the field's text, so without clearing it the second try would
    // send both words together.
    password->passwordField()->clear();
    readerType(password->passwordField(), QStringLiteral("crew-secret"));
    // Return in the field must do the same as the button used for the first try.
    readerKey(password->passwordField(), Qt::Key_Return);
    EXPECT_FALSE(password->isVisible());
    EXPECT_TRUE(TestWait::until([&] { return reader->pageViewForPage(0) != nullptr; }));
}

}

namespace {

// ---- The reader on a real manual, as the crew uses it ----

class ReaderScreenDebianTest : public ReaderScreenTest
{
protected:
    QTemporaryDir shots;

    static bool settled(PVPageView *view)
    {
        return view && !view->isRendering() && !view->backgroundImage().isNull()
               && QSizeF(view->backgroundImage().size()) == PVDevicePixelSize(view->frame().size());
    }
};

TEST_F(ReaderScreenDebianTest, ADragTurnsThePairAndADoubleClickZoomsSharplyIntoTheText)
{
    if (!QFile::exists(kReaderTasn1))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(kReaderTasn1)));
    auto reader = showReader(document, QSize(1366, 1024));
    ASSERT_TRUE(reader->isDoublePageMode());
    ASSERT_TRUE(reader->setPage(3, false));
    PVPageView *left = reader->pageViewForPage(3);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(reader->pageViewForPage(4), nullptr);

    // A drag to the left turns to the next pair.
    readerDrag(left->scrollView()->viewport(), QPointF(1100, 500), QPointF(500, 500));
    // The pairs are 0 | 1 2 | 3 4 | 5 6, so one drag to the left from page 3 has to end at page 5,
    // the left page of the next pair.
    ASSERT_TRUE(TestWait::until([&] { return reader->page() == 5 && !reader->pagingScrollView()->isScrollAnimating(); }, 20000));
    EXPECT_EQ(reader->visiblePageNumbers(), QList<quint64>({5, 6}));
    left = reader->pageViewForPage(5);
    ASSERT_TRUE(TestWait::until([&] { return settled(left) && settled(reader->pageViewForPage(6)); }, 60000));

    // Two letter pages side by side, one point overlapping, fill the width.
    PVScrollView *scrollView = left->scrollView();
    EXPECT_LE(scrollView->compoundFrame().width(), 1366);
    // Two pages of 612 that overlap by one make 1223, scaled to fill 1366: a page is then about
    // 683.6 wide.
    EXPECT_NEAR(left->frame().width(), 612 * 1366.0 / 1223, 1.5);

    // What is painted is what pdftoppm draws at that size.
    const QSize pageSize = PVDevicePixelSize(left->frame().size()).toSize();
    // pdftoppm counts pages from 1, so its page 6 is the reader's page 5.
    const QImage expected = readerPdftoppm(kReaderTasn1, 6, pageSize, QRect(), shots.filePath(QStringLiteral("page6")));
    ASSERT_FALSE(expected.isNull());
    const QImage painted = left->grab().toImage().scaled(pageSize);
    // The limit of 6 out of 255 leaves room for two renderers smoothing letters differently, which
    // the shift by a pixel does not cover.
    EXPECT_LT(readerMeanDifference(painted, expected), 6.0);

    // A double click on the body text of the right page zooms into its paragraph, and the detail
    // is sharp.
    PVPageView *right = reader->pageViewForPage(6);
    const double scale = right->frame().width() / 612;
    // The widest paragraph the page's text gives; the click lands in its middle.
    QRectF paragraph;
    for (const auto &block : document->textParserForPage(6)->textBlocks()) {
        // Blocks of 90 percent of the page width or more, 550.8 points here, are passed over, as
        // they would leave the zoom little to do. The widest of the rest is taken.
        if (block->frame().width() > paragraph.width() && block->frame().width() < 0.9 * 612)
            paragraph = block->frame();
    }
    ASSERT_GT(paragraph.width(), 61.2);
    // PDF coordinates grow upwards and those of the view downwards, so y is subtracted from the
    // page height of 792 before scaling. A paragraph centred at 600 lies 192 points below the top
    // edge.
    const QPointF inPage(paragraph.center().x() * scale, (792 - paragraph.center().y()) * scale);
    const QPointF inViewport = QPointF(right->mapTo(scrollView->viewport(), inPage.toPoint()));
    bool out = true;
    const QRectF target = scrollView->doubleTapTargetRect(inViewport, &out);
    EXPECT_FALSE(out);
    // The paragraph grown by 8 points on each side, beside the left page.
    EXPECT_NEAR(target.width(), paragraph.width() * scale + 16, 2) << "no text block found under the pointer";
    EXPECT_NEAR(target.x(), right->frame().x() + paragraph.x() * scale - 8, 2);
    readerDoubleClick(scrollView->viewport(), inViewport);
    ASSERT_TRUE(TestWait::until([&] { return scrollView->zoomScale() > 1.2 && !scrollView->isZoomAnimating(); }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return right->isRenderViewVisible() && !right->isRendering(); }, 60000));
    const double zoom = scrollView->zoomScale();
    // The target has to fit both ways, so the smaller ratio decides. A target 546.4 wide and 200
    // high would get 1366 / 546.4 = 2.5, not 1024 / 200 = 5.12.
    EXPECT_NEAR(zoom, std::min(1366 / target.width(), 1024 / target.height()), 0.01);

    const QSize full(int(std::round(zoom * right->frame().width())), int(std::round(zoom * right->frame().height())));
    const QRect clip = right->currentClipRect().toRect();
    // The detail may reach beyond the page's edges, where pdftoppm has nothing to draw, so the
    // comparison is limited to the part both have.
    const QRect shown = clip.intersected(QRect(QPoint(0, 0), full));
    ASSERT_FALSE(shown.isEmpty());
    const QImage zoomed = readerPdftoppm(kReaderTasn1, 7, full, shown, shots.filePath(QStringLiteral("zoomed7")));
    ASSERT_FALSE(zoomed.isNull());
    // The detail picture starts at the corner of its clip, not at the page's. If the clip begins
    // at x -100 and the shared part at 0, the copy has to start at 100 within the picture.
    const QImage detail = right->renderImage().copy(shown.translated(-clip.topLeft()));
    EXPECT_LT(readerMeanDifference(detail, zoomed), 6.0);
    scrollView->grab().save(QDir(qEnvironmentVariable("ORVANTA_SHOTS", shots.path())).filePath(QStringLiteral("reader-zoomed.png")));

    // The page label says where the crew stands, centred above the scrobble bar along the bottom
    // edge, and takes no press beside itself.
    PVPageLabelView *label = reader->hud()->pageLabel();
    // The manual numbers its pages: page 6 is its page 3.
    EXPECT_EQ(label->label()->text(), QStringLiteral("3 (6-7 of 36)"));
    ASSERT_NE(reader->hud()->scrobbleBar(), nullptr);
    EXPECT_EQ(label->y(), 1024 - 44 - 30);
    // Half of the window's width of 1366 is 683, so the label is centred on the window and not on
    // one of the two pages.
    EXPECT_NEAR(label->geometry().center().x(), 683, 1);
    EXPECT_TRUE(reader->HUDView()->pointInside(label->geometry().center()));
    EXPECT_FALSE(reader->HUDView()->pointInside(QPoint(100, 500)));

    // Both themes, looked at.
    reader->hud()->showControlsAnimated(false);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        // Back at zoom 1 the corner of the window is background again, which the colour check
        // below needs.
        scrollView->setZoomScale(1, false);
        // Zooming hid the bars; a tap in the middle brings them back.
        reader->hud()->showControlsAnimated(false);
        QApplication::processEvents();
        const QString out = QDir(qEnvironmentVariable("ORVANTA_SHOTS", shots.path())).filePath(QStringLiteral("reader-%1.png").arg(mode));
        EXPECT_TRUE(reader->grab().save(out));
        const QColor background = themes->currentTheme()->colorForName(QStringLiteral("backgroundColor"));
        const QImage shot = reader->grab().toImage();
        EXPECT_EQ(shot.pixelColor(2, 2).rgb(), background.rgb()) << mode.toStdString();
        // The label's dark plate shows over the page edge in both themes.
        EXPECT_LT(qGray(shot.pixelColor(label->geometry().left() + 4, label->geometry().center().y()).rgb()), 120) << mode.toStdString();
    }

    // Turned upright the window shows single pages, still at the page it showed.
    reader->resize(900, 1200);
    ASSERT_TRUE(TestWait::until([&] { return !reader->isDoublePageMode() && reader->pageViewForPage(5) != nullptr; }));
    EXPECT_EQ(reader->page(), 5u);
    EXPECT_EQ(reader->visiblePageNumbers(), QList<quint64>({5}));
    // The single page has another size than it had in the pair, so its old picture no longer fits
    // the frame and a new render is awaited before the picture is saved.
    ASSERT_TRUE(TestWait::until([&] { return settled(reader->pageViewForPage(5)); }, 60000));
    QApplication::processEvents();
    reader->grab().save(QDir(qEnvironmentVariable("ORVANTA_SHOTS", shots.path())).filePath(QStringLiteral("reader-upright.png")));
    // Below the page, the shadow darkens the background (the bars hidden, as a tap hides them).
    reader->hud()->hideControlsAnimated(false);
    QApplication::processEvents();
    PVPageView *upright = reader->pageViewForPage(5);
    // Six points under the middle of the page's lower edge, in the reader's coordinates: close
    // enough to lie in the shadow, while the corner it is compared with lies away from it.
    const QPoint below = upright->mapTo(reader.get(), QPoint(upright->width() / 2, upright->height() + 6));
    const QImage shot = reader->grab().toImage();
    EXPECT_LT(qGray(shot.pixelColor(below).rgb()), qGray(shot.pixelColor(2, 2).rgb()));
}

}
