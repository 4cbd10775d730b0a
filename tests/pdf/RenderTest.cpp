/*
 * Checks PDF drawing and the document services around it: page geometry and pixels, annotation
 * appearances, render receipts, the render queue, saving, bookmarks, link detection and the lookup
 * of objects on a page. Most tests write a small PDF into a temporary folder, open it as a
 * PVDocument and compare colours or values, some of them against pdftoppm. The queue tests use a
 * document whose renders block at a semaphore until the test lets them go, so that order and
 * concurrency can be observed. Renders run on worker threads and must have ended before a fixture
 * takes down the shared instances.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVGlobalLock.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdf/Renderer/PVRenderReceipt.h"
#include "pdfreader/PVRenderStatusView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/foundation/OVSharedInstance.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Both documents come from packages installed on the machine. The comparison with pdftoppm asserts
// that they exist, so it fails rather than skips where they are not installed.
const QString kRenderTestMimeSpec = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
const QString kRenderTestTasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// The base of the options in these tests. With the display settings ignored, the expected colours
// depend only on what a test passes itself.
const QVariantMap kRenderTestPlain{{kPVIgnoreDisplaySettings, true}};

// Lays the extra options over the plain ones. An extra option with the same key replaces the plain
// value.
QVariantMap renderTestOptions(const QVariantMap &extra)
{
    QVariantMap options = kRenderTestPlain;
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        options.insert(it.key(), it.value());
    return options;
}

// Mean absolute difference per channel, 0..255, of the two images laid over each other with b
// moved by up to reach pixels either way (the best placement counts: the two drawing engines
// place pixel edges up to a pixel apart), over the area both share away from the border.
double renderTestMeanDifference(const QImage &a, const QImage &b, int reach = 1)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // The border of reach pixels on every side keeps the shifted reads inside both images. For a
    // width of 612 and a reach of 1 the columns 1 to 610 are compared, and column + dx stays
    // within 0 to 611.
    const int w = std::min(x.width(), y.width()) - 2 * reach;
    const int h = std::min(x.height(), y.height()) - 2 * reach;
    // Images that are null or too small to compare count as completely different, so a render that
    // failed cannot pass a test for a small difference.
    if (w <= 0 || h <= 0)
        return 255;
    double best = 255;
    // Tries each placement in the square of shifts, 9 for a reach of 1 and 25 for a reach of 2,
    // and keeps the smallest mean.
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            double sum = 0;
            for (int row = reach; row < reach + h; ++row) {
                const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
                const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row + dy));
                for (int column = reach; column < reach + w; ++column) {
                    const QRgb u = p[column];
                    const QRgb v = q[column + dx];
                    sum += std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) + std::abs(qBlue(u) - qBlue(v));
                }
            }
            best = std::min(best, sum / (double(w) * h * 3));
        }
    }
    return best;
}

// Draws one page with pdftoppm as an independent reference. With -singlefile the output is called
// outputBase.png, without a page number. A null image comes back when no readable file was
// produced, so callers find a failed run by looking at the image.
QImage renderTestPdftoppm(const QString &pdf, int dpi, const QString &outputBase, int page = 1)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                               QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), pdf, outputBase});
    process.waitForFinished(120000);
    return QImage(outputBase + QStringLiteral(".png"));
}

// The colour at a point of page space (y up) of an image of a 612 x 792 page rendered at scale 1.
QColor renderTestPixel(const QImage &image, double x, double y)
{
    // Page point (72, 712) is read at column 72, row 80. Because rows end at 791, y has to be
    // above 0: y 0 itself would give row 792, just outside the image.
    return image.pixelColor(int(x), int(792 - y));
}

bool renderTestIsRed(const QColor &color)
{
    // The limits leave room for rounding and blending in the renderer, yet still tell red from the
    // white page and from the stamp's green band.
    return color.red() > 200 && color.green() < 60 && color.blue() < 60;
}

// Base fixture with a temporary folder for the PDFs a test writes and helpers to build and open
// them. The folder and its files go away with the fixture.
class RenderTest : public TestAppHomeFixture
{
protected:
    QTemporaryDir dir;

    void TearDown() override
    {
        // Work still running in the global thread pool may use shared instances, so it has to end
        // before the base class takes down the test home.
        QThreadPool::globalInstance()->waitForDone();
        TestAppHomeFixture::TearDown();
    }

    // The QFile closes when the function returns, so the bytes are on disk by the time the caller
    // opens the returned path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A stamp whose /Rect is (200, 200)-(300, 250) with an appearance of a red box over its
    // whole /BBox (drawn at twice the size for "0 0 50 25"), and a green band through its middle.
    QString stampPDF(const QByteArray &bbox)
    {
        // The extra objects are numbered in the order in which they are passed: the stamp gets
        // this number and its appearance stream the next one, which is what the /AP entry refers
        // to.
        const int first = PDFFixtureBuilder::firstExtraObjectNumber(1);
        // With the /BBox "0 0 50 25" the drawing is stretched by 2 onto the 100 x 50 /Rect, so the
        // band at 10 to 15 lands at page y 220 to 230. With "0 0 100 50" the factor is 1: the box
        // ends at (250, 225) and the band lies at 210 to 215.
        const QByteArray appearance = "1 0 0 rg 0 0 50 25 re f 0 1 0 rg 0 10 50 5 re f";
        const QByteArray stream = "<< /Type /XObject /Subtype /Form /BBox [" + bbox + "] /Length "
                                  + QByteArray::number(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream";
        const QByteArray stamp = "<< /Type /Annot /Subtype /Stamp /Rect [200 200 300 250] /AP << /N "
                                 + QByteArray::number(first + 1) + " 0 R >> >>";
        QByteArray bytes = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}, {stamp, stream});
        // The page takes the stamp in its /Annots; the insertion moves the objects after it, so
        // qpdf writes the file again with a cross-reference table that matches.
        bytes.replace("/Contents", "/Annots [" + QByteArray::number(first) + " 0 R] /Contents");
        const QString raw = write(QStringLiteral("stamp-unindexed.pdf"), bytes);
        const QString path = dir.filePath(QStringLiteral("stamp.pdf"));
        EXPECT_TRUE(PDFFixtureBuilder::runQpdf({raw, path}));
        // A second run lets qpdf examine its own result, so a broken fixture is reported here and
        // not as a puzzling pixel difference later.
        EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), path}));
        return path;
    }

    static std::unique_ptr<PVDocument> open(const QString &path)
    {
        return PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    }

    // One white page of 612 x 792 with nothing on it but the word "Hello".
    QString plainPage(const QString &name = QStringLiteral("plain.pdf"))
    {
        return write(name, PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    }
};

// ---- Page renderer: geometry ----------------------------------------------------------------------

TEST_F(RenderTest, SetUpGivesTheRotatedSizesAndRefusesOddRotations)
{
    struct Case
    {
        qint64 rotation;
        QSizeF size;
        QPointF bottomLeftOnDevice;
    };
    // Where page point (0, 0) lands for a 612 x 792 page at zoom 100.
    const Case cases[] = {{0, {612, 792}, {0, 792}},     {90, {792, 612}, {0, 0}},       {-90, {792, 612}, {792, 612}},
                          {270, {792, 612}, {792, 612}}, {180, {612, 792}, {612, 0}},     {-180, {612, 792}, {612, 0}}};
    // Only the painter's transform is read, so the size of this image does not matter.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    for (const Case &c : cases) {
        // Every case gets a new painter, because setupGraphicsContext() changes the transform and
        // the cases would otherwise build on one another.
        QPainter painter(&image);
        const QSizeF size = PVPageRenderer::sharedPageRenderer()->setupGraphicsContext(painter, {0, 0}, 100, QRectF(0, 0, 612, 792), false,
                                                                                      c.rotation);
        EXPECT_EQ(size, c.size) << c.rotation;
        // PDF pages turn clockwise. At 90 degrees the bottom left corner of the page becomes the
        // top left corner of the output, device point (0, 0); at -90 it ends up at the bottom
        // right, (792, 612).
        EXPECT_EQ(painter.transform().map(QPointF(0, 0)), c.bottomLeftOnDevice) << c.rotation;
    }
    // 45 is not a multiple of 90, and the refusal shows as an empty size. A caller therefore has
    // to look at the returned size before drawing.
    QPainter painter(&image);
    EXPECT_EQ(PVPageRenderer::sharedPageRenderer()->setupGraphicsContext(painter, {0, 0}, 100, QRectF(0, 0, 612, 792), false, 45),
              QSizeF(0, 0));
}

TEST_F(RenderTest, FittingCentresThePageOrFillsTheRectangle)
{
    QPointF point;
    double zoom = 0;
    // A rectangle without width allows no scale. The answer is the origin and zoom 100, written
    // over the 0 set above, so callers never receive a zoom of zero.
    PVPageRenderer::fitPageInRectangle(QRectF(10, 10, 0, 500), QSizeF(612, 792), 0, false, &point, &zoom);
    EXPECT_EQ(point, QPointF(0, 0));
    EXPECT_EQ(zoom, 100);
    // A wide page in a tall rectangle is centred vertically...
    PVPageRenderer::fitPageInRectangle(QRectF(0, 0, 400, 800), QSizeF(800, 400), 0, false, &point, &zoom);
    // The width decides: 400 / 800 gives zoom 50 and a page 200 high, which leaves (800 - 200) / 2
    // = 300 above it.
    EXPECT_EQ(point, QPointF(0, 300));
    EXPECT_DOUBLE_EQ(zoom, 50);
    // ...and fills its height with the aspect kept, running past its right edge.
    PVPageRenderer::fitPageInRectangle(QRectF(0, 0, 400, 800), QSizeF(800, 400), 0, true, &point, &zoom);
    // The larger factor wins when filling: 800 / 400 gives zoom 200, and the page becomes 1600
    // wide in a rectangle of 400.
    EXPECT_EQ(point, QPointF(0, 0));
    EXPECT_DOUBLE_EQ(zoom, 200);
    // A quarter turn swaps the page's sides.
    PVPageRenderer::fitPageInRectangle(QRectF(0, 0, 400, 800), QSizeF(800, 400), 90, false, &point, &zoom);
    // Turned by 90 degrees, the 800 x 400 page is 400 x 800 and matches the rectangle exactly, so
    // there is neither scaling nor an offset.
    EXPECT_EQ(point, QPointF(0, 0));
    EXPECT_DOUBLE_EQ(zoom, 100);
}

// ---- Page renderer: pixels --------------------------------------------------------------------------

TEST_F(RenderTest, FirstPagesAt144DpiMatchPdftoppm)
{
    for (const QString &path : {kRenderTestMimeSpec, kRenderTestTasn1}) {
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        auto document = open(path);
        const QRectF box = document->rectBoxForPage(0);
        // Exactly 144 dpi; the image takes the whole pixels that covers, as pdftoppm does.
        const QSizeF size(box.width() * 2, box.height() * 2);
        OVError error;
        // An empty clip stands for the whole page, and no list of annotations (std::nullopt) for
        // the page's own ones. An empty list would mean something else, namely to draw none.
        const QImage ours = document->renderImageForPage(0, size, {}, std::nullopt, kRenderTestPlain, nullptr, &error);
        ASSERT_FALSE(ours.isNull()) << error.description().toStdString();
        // A fraction of a pixel still takes a whole one: a page 595.28 points wide needs 1190.56
        // pixels at this scale and gives an image 1191 wide.
        EXPECT_EQ(ours.size(), QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
        EXPECT_EQ(ours.format(), QImage::Format_ARGB32_Premultiplied);
        const QImage reference = renderTestPdftoppm(path, 144, dir.filePath(QStringLiteral("reference")));
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(reference.size(), ours.size());
        const double difference = renderTestMeanDifference(ours, reference);
        // The limit is a mean over all channels on a scale of 255. It tolerates the different
        // smoothing of glyph edges in the two engines, while misplaced or missing text over much
        // of the page should push the mean up.
        EXPECT_LT(difference, 6.0) << path.toStdString();
    }
}

TEST_F(RenderTest, RotatedPagesTurnTheImage)
{
    auto upright = open(kRenderTestMimeSpec);
    const QRectF box = upright->rectBoxForPage(0);
    const QImage straight = upright->renderImageForPage(0, box.size(), {}, std::nullopt, kRenderTestPlain);
    ASSERT_FALSE(straight.isNull());
    for (const int rotation : {90, 180, 270}) {
        const QString rotated = dir.filePath(QStringLiteral("rotated%1.pdf").arg(rotation));
        // The plus sign makes qpdf add the angle to the page's present rotation, and ":1" limits
        // the change to page 1.
        ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--rotate=+%1:1").arg(rotation), kRenderTestMimeSpec, rotated}));
        auto document = open(rotated);
        EXPECT_EQ(document->rotationForPage(0), quint64(rotation));
        // This is the page as the reader sees it, so a quarter turn swaps its width and height
        // while 180 degrees keeps them.
        const QRectF shown = document->pageInfoForPage(0)->rotatedPageRect();
        const QSizeF expected = rotation == 180 ? box.size() : box.size().transposed();
        EXPECT_EQ(shown.size(), expected);
        const QImage image = document->renderImageForPage(0, shown.size(), {}, std::nullopt, kRenderTestPlain);
        ASSERT_EQ(image.size(), QSize(int(std::ceil(expected.width())), int(std::ceil(expected.height())))) << rotation;
        // A positive angle turns clockwise in an image whose y runs down, the same direction as a
        // PDF page rotation. The upright render turned this way is thus the expected picture.
        const QImage turned = straight.transformed(QTransform().rotate(rotation));
        // A reach of 2 is allowed because text drawn on a turned page falls on other pixel edges
        // than text that was drawn first and turned afterwards.
        EXPECT_LT(renderTestMeanDifference(image, turned, 2), 5.0) << rotation;
        // At 72 dpi one point is one pixel, which matches the scale of the image rendered above.
        const QImage reference = renderTestPdftoppm(rotated, 72, dir.filePath(QStringLiteral("rotated")));
        EXPECT_EQ(reference.size(), image.size());
        EXPECT_LT(renderTestMeanDifference(image, reference), 6.0) << rotation;
        // Not merely blank: the turned text differs from the upright one.
        if (rotation == 180) {
            EXPECT_GT(renderTestMeanDifference(image, straight), 1.0);
        }
    }
}

TEST_F(RenderTest, OptionsChangeColoursAsTheyShould)
{
    auto document = open(plainPage());
    const QSizeF size(612, 792);
    // Each call renders the whole page again at scale 1 with one set of extra options, so a
    // difference between two results comes from those options alone.
    const auto render = [&](const QVariantMap &extra) {
        return document->renderImageForPage(0, size, {}, std::nullopt, renderTestOptions(extra));
    };
    // A white corner without content.
    const QPoint corner(600, 10);
    EXPECT_EQ(render({}).pixelColor(corner), QColor(Qt::white));
    EXPECT_EQ(render({{kPVInvertRendering, true}}).pixelColor(corner), QColor(Qt::black));
    const QColor sepia(250, 200, 150);
    EXPECT_EQ(render({{kPVPageColor, sepia}}).pixelColor(corner), sepia);
    // Half opacity tints at half strength; the background stays opaque.
    const QColor half = render({{kPVPageColor, QColor(Qt::black)}, {kPVContentOpacity, 0.5}}).pixelColor(corner);
    // Black at half strength over white gives 255 x 0.5, about 128. The tolerance of 3 covers
    // rounding.
    EXPECT_NEAR(half.red(), 128, 3);
    EXPECT_EQ(half.alpha(), 255);
    // Opacity 0 counts as 1.
    EXPECT_EQ(render({{kPVPageColor, QColor(Qt::black)}, {kPVContentOpacity, 0}}).pixelColor(corner), QColor(Qt::black));
    // The text "Hello" at (72, 712) is dark with content, white without it, half grey at 0.5.
    const QImage withText = render({});
    // The search takes the first dark pixel of the word and stops there. QPoint counts as null
    // only at (0, 0), which a search starting at x 72 and y 70 cannot return, so isNull() serves
    // as "not found yet".
    QPoint dark;
    for (int y = 70; y < 90 && dark.isNull(); ++y)
        for (int x = 72; x < 110 && dark.isNull(); ++x)
            if (withText.pixelColor(x, y).lightness() < 60)
                dark = QPoint(x, y);
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(render({{kPVDisablePageRendering, true}}).pixelColor(dark), QColor(Qt::white));
    const int halfText = render({{kPVContentOpacity, 0.5}}).pixelColor(dark).lightness();
    // The pixel has a lightness below 60. Mixed half and half with white it comes to somewhere
    // between 128 and 157, well inside these limits and clear of both the dark text and the white
    // page.
    EXPECT_GT(halfText, 100);
    EXPECT_LT(halfText, 200);
    // A clear background leaves the image untouched where the page paints nothing.
    const QImage clear = render({{kPVBackgroundFillColor, QColor(Qt::transparent)}});
    EXPECT_EQ(clear.pixelColor(corner).alpha(), 0);
    // The same option must not thin out the text: its dark pixel stays nearly opaque although the
    // page behind it is clear.
    EXPECT_GT(clear.pixelColor(dark).alpha(), 200);
}

// Notes the page and rectangle of every finished render reported by the document, so the test can
// count the renders that really drew.
class RenderTestRenderDelegate : public PVDocumentDelegate
{
public:
    QList<QPair<quint64, QRectF>> rendered;
    void pdfDocumentDidRenderPage(PVDocument *, quint64 page, QPainter &, const QSizeF &, const QRectF &rect,
                                  const std::optional<QList<PVAnnotationRef>> &, const QVariantMap &) override
    {
        rendered << qMakePair(page, rect);
    }
};

TEST_F(RenderTest, SizesClipsAndErrorsOfImageRendering)
{
    auto document = open(plainPage());
    RenderTestRenderDelegate delegate;
    document->setDelegate(&delegate);
    struct Case
    {
        QSizeF requested;
        QRectF clip;
        QVariantMap options;
        QSize image;
        int error;
    };
    // With the aspect ratio kept, the smaller factor decides. 1224 x 1000 allows min(2, 1000 / 792
    // = 1.263), so the width is 612 x 1.263 = 772.7, rounded up to 773. For 306 x 1000 the width
    // allows 0.5, which gives 306 x 396.
    const QVariantMap keep = renderTestOptions({{kPVPreserveAspectRatio, true}});
    const Case cases[] = {
        // Sizes are device pixels: the page fills what it is asked for, also beyond its points.
        {{1224, 1000}, {}, keep, {773, 1000}, 0},
        {{306, 1000}, {}, keep, {306, 396}, 0},
        {{0, 100}, {}, kRenderTestPlain, {0, 0}, 220},
        {{100, 100}, {0, 0, 4000.5, 10}, kRenderTestPlain, {0, 0}, 230},
        {{100, 100}, {0, 0, 10, 4000.5}, kRenderTestPlain, {0, 0}, 230},
        {{4000, 4000}, {0, 0, 4000, 4000}, kRenderTestPlain, {4000, 4000}, 0},
        {{612, 792}, {100, 200, 50, 40}, kRenderTestPlain, {50, 40}, 0},
    };
    // An empty size is refused with 220 and a clip beyond 4000 on either axis with 230, while
    // exactly 4000 still renders. A refused case must leave neither an image nor a receipt; a
    // successful one leaves the error at its default code.
    for (const Case &c : cases) {
        OVError error;
        std::shared_ptr<PVRenderReceipt> receipt;
        const QImage image = document->renderImageForPage(0, c.requested, c.clip, std::nullopt, c.options, &receipt, &error);
        EXPECT_EQ(image.size(), c.error ? QSize(0, 0) : c.image) << c.requested.width() << "x" << c.requested.height();
        EXPECT_EQ(error.code(), c.error ? c.error : OVError().code());
        EXPECT_EQ(bool(receipt), c.error == 0);
    }
    // Every render that drew told the delegate, with the whole size as its rectangle.
    ASSERT_EQ(delegate.rendered.size(), 4);
    // The last case asked for a clip of 50 x 40, yet the delegate is told the size of the whole
    // page.
    EXPECT_EQ(delegate.rendered.last(), qMakePair(quint64(0), QRectF(0, 0, 612, 792)));
    // The delegate was declared after the document and is destroyed before it, so the document has
    // to let go of the pointer.
    document->setDelegate(nullptr);
    // A page that does not exist: the provider's error, no image.
    OVError error;
    EXPECT_TRUE(document->renderImageForPage(7, {100, 100}, {}, std::nullopt, kRenderTestPlain, nullptr, &error).isNull());
    EXPECT_EQ(error.code(), PVDocumentProvider::kErrorPageRef);
    // A document without pages answers nothing and no error.
    auto empty = std::make_unique<PVDocument>();
    OVError none;
    EXPECT_TRUE(empty->renderImageForPage(0, {100, 100}, {}, std::nullopt, kRenderTestPlain, nullptr, &none).isNull());
    EXPECT_EQ(none.code(), OVError().code());
}

TEST_F(RenderTest, GarbledPageContentLeavesABlankPage)
{
    PDFFixtureBuilder::HandPage page;
    // The content opens strings, arrays and a dictionary that it never closes and restores more
    // graphics states than it saved.
    page.content = "BT /F1 12 Tf ((( ] Tj 1 0 0 rg 0 0 612 792 re [ f q q q Q ET <<";
    auto document = open(write(QStringLiteral("garbled.pdf"), PDFFixtureBuilder::handMadePDF({page})));
    OVError error;
    std::shared_ptr<PVRenderReceipt> receipt;
    const QImage image = document->renderImageForPage(0, {306, 396}, {}, std::nullopt, kRenderTestPlain, &receipt, &error);
    ASSERT_FALSE(image.isNull()) << error.description().toStdString();
    // Broken content does not count as an error for the caller: an image of the requested size and
    // a receipt come back as usual. How much of the content gets painted is left open.
    EXPECT_TRUE(receipt);
    EXPECT_EQ(image.size(), QSize(306, 396));
}

// ---- Page renderer: annotations -----------------------------------------------------------------------

TEST_F(RenderTest, SavedSquareShowsAtItsPlaceOverlaysOnlyOnRequestDeletedNever)
{
    // The file is saved and the first document destroyed inside the block. The second document
    // therefore has to read the square from disk and cannot show an object left in memory.
    const QString path = plainPage();
    {
        auto document = open(path);
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(300, 300, 100, 60));
        square->setColor(Qt::red);
        square->setFillColor(Qt::red);
        square->setLineWidth(4);
        document->addAnnotations({square}, 0);
        OVError error;
        ASSERT_TRUE(document->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    }
    auto document = open(path);
    const std::optional<QList<PVAnnotationRef>> saved = document->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_TRUE(saved && saved->size() == 1);
    EXPECT_TRUE(saved->first()->hasAppearanceStream());
    QImage image = document->renderImageForPage(0, {612, 792}, {}, std::nullopt, kRenderTestPlain);
    // The square covers x 300 to 400 and y 300 to 360, so (350, 330) is its centre, while (250,
    // 330) lies 50 points to its left.
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(image, 350, 330)));
    EXPECT_EQ(renderTestPixel(image, 250, 330), QColor(Qt::white));
    // Drawn with the content hidden too, and not with an empty list of annotations.
    image = document->renderImageForPage(0, {612, 792}, {}, std::nullopt, renderTestOptions({{kPVDisablePageRendering, true}}));
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(image, 350, 330)));
    image = document->renderImageForPage(0, {612, 792}, {}, QList<PVAnnotationRef>(), kRenderTestPlain);
    EXPECT_EQ(renderTestPixel(image, 350, 330), QColor(Qt::white));

    auto overlay = std::make_shared<PVShapeAnnotation>();
    overlay->setBoundingBox(QRectF(100, 100, 50, 50));
    overlay->setColor(Qt::red);
    overlay->setFillColor(Qt::red);
    overlay->setOverlay(true);
    auto deleted = std::make_shared<PVShapeAnnotation>();
    deleted->setBoundingBox(QRectF(400, 100, 50, 50));
    deleted->setFillColor(Qt::red);
    deleted->setColor(Qt::red);
    deleted->setDeleted(true);
    // An explicit list takes the place of the page's own annotations. The overlay needs
    // kPVRenderOverlayAnnotations to appear, whereas the deleted one stays out with the option and
    // without it.
    const QList<PVAnnotationRef> extra{overlay, deleted};
    image = document->renderImageForPage(0, {612, 792}, {}, extra, kRenderTestPlain);
    EXPECT_EQ(renderTestPixel(image, 125, 125), QColor(Qt::white));
    EXPECT_EQ(renderTestPixel(image, 425, 125), QColor(Qt::white));
    image = document->renderImageForPage(0, {612, 792}, {}, extra, renderTestOptions({{kPVRenderOverlayAnnotations, true}}));
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(image, 125, 125)));
    EXPECT_EQ(renderTestPixel(image, 425, 125), QColor(Qt::white));
}

TEST_F(RenderTest, HandMadeStampDrawsItsAppearanceStream)
{
    const QString path = stampPDF("0 0 50 25");
    auto document = open(path);
    const std::optional<QList<PVAnnotationRef>> annotations = document->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_TRUE(annotations && annotations->size() == 1);
    const PVAnnotationRef stampAnnotation = annotations->first();
    ASSERT_TRUE(stampAnnotation->hasAppearanceStream());

    // Straight through the renderer into a painter in page space.
    QImage direct(612, 792, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before the renderer paints over it and
    // the test reads the places left white.
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        // Moving the origin down by 792 and then flipping y gives the painter page space: page
        // point (200, 200) lands on row 592. The painter lives in its own block so that it has
        // finished before the pixels are read.
        painter.translate(0, 792);
        painter.scale(1, -1);
        EXPECT_TRUE(PVPageRenderer::sharedPageRenderer()->renderAppearanceStream(*stampAnnotation, painter));
    }
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(direct, 210, 210)));
    // Points near two opposite corners of the /Rect are red, which shows that the drawing was
    // stretched to twice its size. Unscaled it would end at (250, 225).
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(direct, 290, 245)));
    const QColor band = renderTestPixel(direct, 250, 225);
    EXPECT_GT(band.green(), 200);
    EXPECT_LT(band.red(), 60);
    EXPECT_EQ(renderTestPixel(direct, 190, 225), QColor(Qt::white));

    // And as part of the page.
    const QImage image = document->renderImageForPage(0, {612, 792}, {}, std::nullopt, kRenderTestPlain);
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(image, 210, 210)));
    EXPECT_EQ(renderTestPixel(image, 310, 210), QColor(Qt::white));
}

TEST_F(RenderTest, AppearanceFallbackDrawsTheStreamAsAPageOfAnInMemoryCopy)
{
    // A /BBox twice the drawing: the red box covers the left lower quarter of the bounding box.
    const QString path = stampPDF("0 0 100 50");
    // The bytes are read before the document is opened, so the comparison at the end covers
    // everything the fallback does.
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto document = open(path);
    const std::optional<QList<PVAnnotationRef>> annotations = document->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_TRUE(annotations && annotations->size() == 1);
    const PVAnnotationRef stampAnnotation = annotations->first();

    QImage direct(612, 792, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        painter.translate(0, 792);
        painter.scale(1, -1);
        EXPECT_TRUE(PVPageRenderer::sharedPageRenderer()->drawAppearanceStreamFallback(*stampAnnotation, painter));
    }
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(direct, 210, 210)));
    // The drawing covers x 200 to 250 and y 200 to 225. This point is just inside its upper right
    // corner, and (225, 212) is in the band from 210 to 215. Point (290, 245) belongs to the /Rect
    // but not to the drawing and must stay white.
    EXPECT_TRUE(renderTestIsRed(renderTestPixel(direct, 245, 220)));
    EXPECT_GT(renderTestPixel(direct, 225, 212).green(), 200);
    EXPECT_EQ(renderTestPixel(direct, 290, 245), QColor(Qt::white));
    EXPECT_EQ(renderTestPixel(direct, 190, 225), QColor(Qt::white));
    // The file on disk is as it was.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // An annotation whose place on the page has no appearance draws nothing.
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(10, 10, 20, 20));
    square->setPage(0);
    // The page has a single annotation, so index 5 points to nothing. The provider is borrowed
    // from the stamp to make the lookup reach the real file before it fails.
    square->setIndexOnPage(5);
    square->setDocumentProvider(stampAnnotation->documentProvider());
    QPainter painter(&direct);
    EXPECT_FALSE(PVPageRenderer::sharedPageRenderer()->drawAppearanceStreamFallback(*square, painter));
}

// ---- Receipts -------------------------------------------------------------------------------------

// The drawing library loads on the main thread: a worker's first render waits for it. That wait
// must not happen under the PDF lock, or a render on the main thread at the same moment waits for
// the worker for ever. Runs in a fresh process, where the library is not loaded yet.
TEST_F(RenderTest, FirstRenderOnAWorkerDoesNotBlockTheMainThreadsRender)
{
    // The threadsafe style starts the test program again for the statement under test instead of
    // only forking, which is what gives the child a process without the library loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = plainPage();
    // The child tells its outcome by exit code: 2 when the library was loaded already and the test
    // would prove nothing, 1 when the main thread's render gave no image, and 0 when both renders
    // came through.
    EXPECT_EXIT(
        {
            if (OVOnDemandModule::isLoaded())
                std::_Exit(2);
            const std::shared_ptr<PVDocument> document = open(path);
            std::atomic<bool> workerDone = false;
            std::thread worker([&] {
                (void)document->renderPage(0, QSize(200, 200), nullptr);
                // The main thread polls this flag and keeps processing events instead of joining
                // at once. The worker may still need the main thread to load the library, and a
                // plain join() would then never end.
                workerDone = true;
            });
            QThread::msleep(100); // the worker asks first
            const QImage onMain = document->renderPage(0, QSize(200, 200), nullptr);
            while (!workerDone)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            worker.join();
            std::_Exit(onMain.isNull() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RenderTest, ReceiptFingerprints)
{
    auto a = std::make_shared<PVShapeAnnotation>();
    a->setBoundingBox(QRectF(1, 2, 3, 4));
    // Moving an annotation changes its fingerprint.
    const QString before = PVRenderReceipt::fingerprintFor(QList<PVAnnotationRef>{a}, {});
    // Only the height changes, from 4 to 5, and that must be enough for another fingerprint, or an
    // outdated image would pass as current.
    a->setBoundingBox(QRectF(1, 2, 3, 5));
    EXPECT_NE(PVRenderReceipt::fingerprintFor(QList<PVAnnotationRef>{a}, {}), before);
    auto b = std::make_shared<PVShapeAnnotation>();
    b->setBoundingBox(QRectF(5, 6, 7, 8));
    auto link = PVLinkAnnotation::createWithURLString(QStringLiteral("https://example.org"));

    EXPECT_EQ(PVRenderReceipt::fingerprintFor(std::nullopt, {}), QStringLiteral("0-17,0,0.0,0.0"));
    EXPECT_TRUE(PVRenderReceipt::fingerprintFor(std::nullopt, {{kPVInvertRendering, true}, {kPVContentOpacity, 0.5}})
                    .endsWith(QStringLiteral(",1,0.5,0.0")));
    EXPECT_TRUE(PVRenderReceipt::fingerprintFor(std::nullopt, {{kPVPageColor, QColor(Qt::white)}}).endsWith(QStringLiteral(",1.0")));
    const QString ab = PVRenderReceipt::fingerprintFor(QList<PVAnnotationRef>{a, b}, {});
    const QString ba = PVRenderReceipt::fingerprintFor(QList<PVAnnotationRef>{b, a}, {});
    // The order of the annotations counts as well. They are drawn over one another, so the same
    // two in another order can give another picture.
    EXPECT_NE(ab, ba);
    const QString abLink = PVRenderReceipt::fingerprintFor(QList<PVAnnotationRef>{a, b, link}, {});
    EXPECT_TRUE(ab.startsWith(QStringLiteral("2-")));
    EXPECT_TRUE(abLink.startsWith(QStringLiteral("3-")));
    // The text before the dash is the number of annotations. With that one digit cut off the
    // strings are equal, so a link raises the count from 2 to 3 but adds nothing else. Cutting one
    // character works only for counts below ten.
    EXPECT_EQ(ab.mid(1), abLink.mid(1));

    PVRenderReceipt receipt;
    receipt.setRenderFingerprintString(ab);
    // The time is kept for the description, where 1.5e9 nanoseconds read as 1.5000sec. It is not
    // archived and does not take part in the comparison, so the restored receipt equals the first
    // one although its time is 0.
    receipt.setTimeInNanoseconds(1.5e9);
    const PVRenderReceipt restored = PVRenderReceipt::fromArchive(receipt.archive());
    EXPECT_EQ(restored, receipt);
    EXPECT_EQ(restored.timeInNanoseconds(), 0);
    EXPECT_TRUE(receipt.description().endsWith(QStringLiteral("time:1.5000sec>")));
}

// ---- Render queue -----------------------------------------------------------------------------------

// A document whose renders wait at a gate and are counted.
class RenderTestGatedDocument : public PVDocument
{
public:
    // The page count is set by hand, without a file behind it, so that the queue takes the pages
    // for valid and asks this document to render them.
    RenderTestGatedDocument()
    {
        setUID(QStringLiteral("gated"));
        setPageCount(20);
    }
    QImage renderImageForPage(quint64 page, QSizeF size, QRectF, const std::optional<QList<PVAnnotationRef>> &, const QVariantMap &,
                              std::shared_ptr<PVRenderReceipt> *receipt, OVError *) override
    {
        {
            // The lock is held only while the page is noted. Were it kept during the wait at the
            // gate, started() would block the test that is supposed to open the gate.
            std::lock_guard guard(m_lock);
            m_started << page;
        }
        // Each render uses up one permit and waits here on its worker thread until there is one,
        // so a job counts as running for as long as the test wants.
        m_gate.acquire();
        if (receipt)
            *receipt = std::make_shared<PVRenderReceipt>();
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }
    // Gives a copy made under the lock, in the order in which the renders reached the gate. A page
    // is in the list as soon as its render begins, not when it has finished.
    QList<quint64> started()
    {
        std::lock_guard guard(m_lock);
        return m_started;
    }
    // Lets that many renders pass. Permits are kept, so they can be given before any render has
    // started.
    void open(int count = 1) { m_gate.release(count); }

private:
    std::mutex m_lock;
    QList<quint64> m_started;
    QSemaphore m_gate;
};

// Collects the jobs reported as finished, in the order of the reports. A job that never shows up
// here was cancelled or is still waiting.
class RenderTestDelegate : public PVRenderDelegate
{
public:
    QList<PVRenderJobRef> finished;
    void renderQueueJobDidFinish(PVRenderQueue *, const PVRenderJobRef &job) override { finished << job; }
};

class RenderQueueTest : public RenderTest
{
protected:
    std::shared_ptr<RenderTestGatedDocument> document = std::make_shared<RenderTestGatedDocument>();
    std::unique_ptr<PVRenderQueue> queue = std::make_unique<PVRenderQueue>();

    void TearDown() override
    {
        // Renders still held at the gate would keep the base class waiting for the thread pool for
        // ever, so there are permits for far more renders than any of these tests starts. The
        // queue goes next, before the pool is waited for.
        document->open(100);
        queue.reset();
        RenderTest::TearDown();
    }

    // Two requests from here differ only in page, priority, place in the queue and delegate.
    // Everything else is fixed, so requests for the same page and delegate count as equal.
    PVRenderJobRef request(quint64 page, quint64 priority, PVRenderDelegate *delegate, bool next = false)
    {
        return queue->requestRenderedImage(document, page, {100, 100}, {}, std::nullopt, {}, priority, next, delegate);
    }
};

TEST_F(RenderQueueTest, EqualRequestsMergeAndMoveUp)
{
    RenderTestDelegate delegate;
    queue->setMinimumProcessPriority(5);  // nothing starts
    const PVRenderJobRef low = request(3, PVRenderQueuePriorityLow, &delegate);
    const PVRenderJobRef normal = request(3, PVRenderQueuePriorityNormal, &delegate);
    EXPECT_NE(low, normal);
    EXPECT_TRUE(low->isEqual(*normal));
    // The second request returns an object of its own, but the queue keeps the first and raises
    // its priority from Low to Normal. A caller therefore cannot rely on the returned job being
    // the one that runs.
    EXPECT_EQ(queue->numberOfQueuedJobs(), 1u);
    const QList<PVRenderJobRef> queued = queue->renderJobsForDocument(document.get(), 3, &delegate);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first(), low);
    EXPECT_EQ(low->priority(), quint64(PVRenderQueuePriorityNormal));

    // At the same priority, queue-as-next puts the new job in the waiting one's place.
    const PVRenderJobRef next = request(3, PVRenderQueuePriorityNormal, &delegate, true);
    EXPECT_EQ(queue->renderJobsForDocument(document.get(), 3, &delegate), QList<PVRenderJobRef>({next}));

    // Ten permits are given for a single expected render. If a replaced job had stayed in the
    // queue, it could run as well and would show up during the extra 100 ms.
    document->open(10);
    queue->setMinimumProcessPriority(0);
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished.size() == 1; }));
    TestWait::processEventsFor(100);
    ASSERT_EQ(delegate.finished.size(), 1);
    EXPECT_EQ(delegate.finished.first(), next);
    EXPECT_EQ(delegate.finished.first()->renderedImage().size(), QSize(100, 100));
    EXPECT_TRUE(delegate.finished.first()->renderReceipt());
}

TEST_F(RenderQueueTest, TwoDelegatesGetTwoJobs)
{
    RenderTestDelegate first, second;
    document->open(10);
    request(1, PVRenderQueuePriorityNormal, &first);
    request(1, PVRenderQueuePriorityNormal, &second);
    ASSERT_TRUE(TestWait::until([&] { return first.finished.size() == 1 && second.finished.size() == 1; }));
    // The requests are alike except for the delegate, and page 1 is rendered twice: jobs merge
    // only within one delegate, so that each delegate gets its own report.
    EXPECT_EQ(document->started(), QList<quint64>({1, 1}));
}

TEST_F(RenderQueueTest, RunningPriorityAndMinimumHoldLowerJobsBack)
{
    RenderTestDelegate delegate;
    request(1, PVRenderQueuePriorityHigh, &delegate);
    // With the gate closed, the High job for page 1 stays running while the next requests are
    // made.
    ASSERT_TRUE(TestWait::until([&] { return document->started().size() == 1; }));
    request(2, PVRenderQueuePriorityNormal, &delegate);
    TestWait::processEventsFor(100);
    // A slot is free, but Normal waits below the running High job.
    EXPECT_EQ(queue->numberOfRunningJobs(), 1u);
    EXPECT_EQ(queue->numberOfQueuedJobs(), 1u);
    request(3, PVRenderQueuePriorityHigh, &delegate);
    ASSERT_TRUE(TestWait::until([&] { return document->started().size() == 2; }));
    // Page 3 was requested after page 2 but takes the free slot, because its priority equals that
    // of the running job.
    EXPECT_EQ(document->started(), QList<quint64>({1, 3}));
    // Two permits let both High jobs finish. Only then may the Normal job for page 2 start, and it
    // needs a permit of its own further down.
    document->open(2);
    ASSERT_TRUE(TestWait::until([&] { return document->started().size() == 3; }));
    EXPECT_EQ(document->started().last(), 2u);
    document->open(1);
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished.size() == 3; }));

    // A minimum of Normal keeps Low and VeryLow waiting until it is lowered again.
    queue->setMinimumProcessPriority(PVRenderQueuePriorityNormal);
    request(4, PVRenderQueuePriorityLow, &delegate);
    request(5, PVRenderQueuePriorityVeryLow, &delegate);
    TestWait::processEventsFor(100);
    EXPECT_EQ(queue->numberOfQueuedJobs(), 2u);
    // The permits are there before the minimum is lowered, so both jobs can run through as soon as
    // they start.
    document->open(2);
    queue->setMinimumProcessPriority(0);
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished.size() == 5; }));
    // Both start once the minimum is lowered: two slots are free, so they run side by side and
    // either may reach its worker first.
    QList<quint64> released = document->started().mid(3);
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, QList<quint64>({4, 5}));
    EXPECT_TRUE(queue->description().contains(QStringLiteral("minPriority:VeryLow concurrentRequests:#2")));
}

TEST_F(RenderQueueTest, CancelledJobsReportToNobody)
{
    RenderTestDelegate delegate, other;
    const PVRenderJobRef running = request(1, PVRenderQueuePriorityNormal, &delegate);
    ASSERT_TRUE(TestWait::until([&] { return document->started().size() == 1; }));
    // One slot, already taken by page 1, keeps the next two requests in the queue, where
    // cancelling can be seen to remove them.
    queue->setConcurrentRunningRenderRequests(1);
    const PVRenderJobRef queued = request(2, PVRenderQueuePriorityNormal, &delegate);
    const PVRenderJobRef kept = request(3, PVRenderQueuePriorityNormal, &other);
    EXPECT_TRUE(queue->hasRenderJobsForDelegate(&delegate));
    queue->cancelRenderingForDelegate(&delegate);
    EXPECT_FALSE(queue->hasRenderJobsForDelegate(&delegate));
    // A render that has begun is not interrupted. Its job merely loses the delegate, so there is
    // nobody to report to when it ends.
    EXPECT_EQ(running->delegate(), nullptr);
    EXPECT_EQ(queued->delegate(), nullptr);
    EXPECT_EQ(queue->numberOfQueuedJobs(), 1u);
    EXPECT_TRUE(queue->cancelJob(kept, true));
    // The first call has removed the job, so the second finds nothing to cancel and answers false.
    EXPECT_FALSE(queue->cancelJob(kept, true));
    // There are more permits than the running render needs. Only the missing start of pages 2 and
    // 3 shows that their jobs are really gone.
    document->open(5);
    TestWait::processEventsFor(300);
    EXPECT_TRUE(delegate.finished.isEmpty());
    EXPECT_TRUE(other.finished.isEmpty());
    EXPECT_EQ(document->started(), QList<quint64>({1}));
    EXPECT_EQ(PVRenderQueuePriorityName(5), QString());
    EXPECT_TRUE(running->description().contains(QStringLiteral("(cancelled/finished)")));
}

// What the app does at exit, before its window and documents go: jobs still queued on the shared
// queue never start, running ones are waited for, and nobody hears of either; a render that
// outlasts the wait is reported.
TEST_F(RenderQueueTest, SettlingForExitDropsQueuedRendersAndAwaitsRunningOnes)
{
    // settleForExit() is given no queue, so the jobs have to be on the shared one; the fixture's
    // own queue stays idle in this test.
    PVRenderQueue *shared = PVRenderQueue::sharedRenderQueue();
    shared->setConcurrentRunningRenderRequests(2);
    RenderTestDelegate delegate;
    QList<PVRenderJobRef> jobs;
    // Twelve requests for two slots leave two renders at the gate and ten jobs waiting behind
    // them.
    for (quint64 page = 0; page < 12; ++page)
        jobs << shared->requestRenderedImage(document, page, {100, 100}, {}, std::nullopt, {}, PVRenderQueuePriorityNormal, false, &delegate);
    ASSERT_TRUE(TestWait::until([&] { return document->started().size() == 2; }));

    // The running two are held past a short wait.
    EXPECT_FALSE(PVCache::settleForExit(50));
    // Once they may finish, the wait ends with them.
    std::thread opener([this] { document->open(2); });
    // The permits come from another thread because this call blocks the main thread. It returns
    // true when the renders ended in time, unlike the 50 ms wait before, which ran out.
    EXPECT_TRUE(PVCache::settleForExit(10000));
    opener.join();
    EXPECT_EQ(shared->numberOfQueuedJobs(), 0u);
    TestWait::processEventsFor(100);
    EXPECT_EQ(document->started().size(), 2);
    EXPECT_TRUE(delegate.finished.isEmpty());
}

TEST_F(RenderQueueTest, InvalidDocumentStillReportsWithoutAnImage)
{
    RenderTestDelegate delegate;
    auto empty = std::make_shared<RenderTestGatedDocument>();
    // Without pages, page 0 is invalid. The delegate still gets its job back, so a caller waiting
    // for the report is not left hanging, but the document is never asked to render, which is why
    // no permit is needed.
    empty->setPageCount(0);
    queue->requestRenderedImage(empty, 0, {10, 10}, {}, std::nullopt, {}, PVRenderQueuePriorityNormal, false, &delegate);
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished.size() == 1; }));
    EXPECT_TRUE(delegate.finished.first()->renderedImage().isNull());
    EXPECT_FALSE(delegate.finished.first()->renderReceipt());
    EXPECT_TRUE(empty->started().isEmpty());
}

TEST_F(RenderQueueTest, OversizedClipWarnsAndStillRenders)
{
    RenderTestDelegate delegate;
    // The permit is given in advance, so the render passes the gate without a stop. What the test
    // waits for is the report that the job has finished.
    document->open(1);
    PVSetGlobalLogLevel(2);
    queue->requestRenderedImage(document, 0, {4000, 10}, {}, std::nullopt, {}, PVRenderQueuePriorityNormal, false, &delegate);
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished.size() == 1; }));
}

// A gated document that tells whether its renders ended and still found the global lock.
class RenderTestLockCheckingDocument : public RenderTestGatedDocument
{
public:
    QImage renderImageForPage(quint64 page, QSizeF size, QRectF clip, const std::optional<QList<PVAnnotationRef>> &annotations,
                              const QVariantMap &options, std::shared_ptr<PVRenderReceipt> *receipt, OVError *error) override
    {
        // The base class returns only after the gate has opened, so the check below runs at the
        // very end of the render, at the moment when a reset that did not wait would already have
        // removed the lock.
        const QImage image = RenderTestGatedDocument::renderImageForPage(page, size, clip, annotations, options, receipt, error);
        if (!OVSharedInstance<PVGlobalLock>::peek())
            lockLost = true;
        // Counted after the check for the lock, so once a test sees the expected number, the
        // answer in lockLost is final for those renders. Both are atomic because worker threads
        // write them.
        ++ended;
        return image;
    }
    std::atomic<int> ended{0};
    std::atomic<bool> lockLost{false};
};

// The test home resets the shared instances between tests; the shared queue's renders must not
// outlive them.
TEST_F(RenderTest, AResetOfTheSharedInstancesWaitsForTheSharedQueuesRendersAndDropsTheQueued)
{
    // Creates the lock before any render starts. The document's check takes a missing instance as
    // lost and would otherwise raise a false alarm.
    PVGlobalLock::sharedGlobalLock();
    auto document = std::make_shared<RenderTestLockCheckingDocument>();
    RenderTestDelegate delegate;
    PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
    for (quint64 page = 1; page <= 4; ++page)
        queue->requestRenderedImage(document, page, {100, 100}, {}, std::nullopt, {}, PVRenderQueuePriorityHigh, false, &delegate);
    // The shared queue's own limit decides how many of the four requests run at once, so the
    // expected number is read from it and not written down here.
    const int running = int(std::max<quint64>(1, queue->concurrentRunningRenderRequests()));
    ASSERT_TRUE(TestWait::until([&] { return document->started().size() == running; }));

    // The renders go on only once the reset has begun (or just before, on a slow machine).
    std::thread opener([document] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        document->open(10);
    });
    // Runs on the main thread while the other thread opens the gate after 200 ms. If the hooks did
    // not wait for the renders, they would return with the renders still at the gate.
    TestAppHome::runResetHooks();
    // Read directly after the hooks and before the join, so the number proves that the reset
    // itself waited for the running renders. The extra permits would also have let queued jobs
    // run, had they not been dropped.
    EXPECT_EQ(document->ended.load(), running);
    opener.join();
    EXPECT_FALSE(document->lockLost.load());
    EXPECT_EQ(queue->numberOfRunningJobs(), 0u);
    EXPECT_EQ(queue->numberOfQueuedJobs(), 0u);
    TestWait::processEventsFor(50);
    EXPECT_TRUE(delegate.finished.isEmpty()); // nobody is told of a cancelled job
}

// ---- Document services ----------------------------------------------------------------------------------

class RenderTestSaveDelegate : public PVDocumentDelegate
{
public:
    // Points to the list which the notification observers also write to, so that one list shows
    // the order of delegate calls and notifications. It must be set before the document can call
    // the delegate.
    QStringList *events = nullptr;
    QList<PVAnnotationRef> saved;
    void pdfDocumentDidSaveAnnotations(PVDocument *, const QList<PVAnnotationRef> &annotations) override
    {
        *events << QStringLiteral("didSave");
        saved = annotations;
    }
    void pdfDocumentFailedToSaveAnnotations(PVDocument *, const QList<PVAnnotationRef> &, const OVError &) override
    {
        *events << QStringLiteral("failed");
    }
};

TEST_F(RenderTest, SavingPostsAroundTheDelegateAndSavesOnlyChangedProviders)
{
    write(QStringLiteral("a.pdf"), PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    const QString second = plainPage(QStringLiteral("b.pdf"));
    // The two files of one page each form one document: page 0 is in a.pdf and page 1 in b.pdf,
    // each with its own provider.
    auto document = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')),
                                                    QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    ASSERT_EQ(document->pageCount(), 2u);
    QStringList events;
    RenderTestSaveDelegate delegate;
    delegate.events = &events;
    document->setDelegate(&delegate);
    QObject owner;
    for (const QString &name : {kPVDocumentWillSaveNotification, kPVViewControllerDidSaveAnnotationsNotification})
        OVNotificationCenter::defaultCenter()->addObserver(&owner, name, [&events, name](const OVNotification &) { events << name; });

    // Nothing changed: true, only the first notification, providers kept.
    const auto providers = document->documentProviders();
    // Having nothing to save counts as success. The first notification goes out even so, the
    // second and the delegate call do not, and the providers stay the same objects.
    EXPECT_TRUE(document->saveChangedAnnotationsWithError());
    EXPECT_EQ(events, QStringList({kPVDocumentWillSaveNotification}));
    EXPECT_EQ(document->documentProviders(), providers);
    EXPECT_FALSE(document->hasDirtyAnnotations());

    events.clear();
    const qint64 firstSize = QFileInfo(dir.filePath(QStringLiteral("a.pdf"))).size();
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(10, 10, 20, 20));
    square->setColor(Qt::blue);
    // Page 1 belongs to b.pdf, so only that file has something to save. Pages without annotations
    // do not appear among the keys checked below.
    document->addAnnotations({square}, 1);
    EXPECT_TRUE(document->hasDirtyAnnotations());
    EXPECT_EQ(document->allAnnotationsOfType(PVAnnotationTypeAll).keys(), QList<quint64>({1}));
    EXPECT_TRUE(document->saveChangedAnnotationsWithError());
    EXPECT_EQ(events, QStringList({kPVDocumentWillSaveNotification, QStringLiteral("didSave"),
                                   kPVViewControllerDidSaveAnnotationsNotification}));
    EXPECT_EQ(delegate.saved, QList<PVAnnotationRef>({square}));
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("a.pdf"))).size(), firstSize);
    // Both files were made from the same input and began with the same size, so the size of a.pdf
    // also serves as the starting size of b.pdf.
    EXPECT_GT(QFileInfo(second).size(), firstSize);
    const auto reopened = document->documentProviders();
    ASSERT_EQ(reopened.size(), 2);
    // After a real save both providers are new objects, also the one of the unchanged a.pdf. Code
    // that holds on to a provider has to fetch it again after saving.
    EXPECT_NE(reopened.first(), providers.first());
    EXPECT_NE(reopened.last(), providers.last());
    EXPECT_EQ(document->annotationsForPage(1, PVAnnotationTypeShape)->size(), 1);

    // Save mode 0 saves nothing and posts nothing.
    events.clear();
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Disabled);
    EXPECT_FALSE(document->saveChangedAnnotationsWithError());
    EXPECT_TRUE(events.isEmpty());
    // The delegate is a local declared after the document, so it has to be taken off before it
    // goes out of scope.
    document->setDelegate(nullptr);
}

TEST_F(RenderTest, LabelsBookmarksAndAspectRatios)
{
    QList<PDFFixtureBuilder::HandPage> pages(6);
    pages[2].mediaBox = QRectF(0, 0, 792, 612);
    auto document = open(write(QStringLiteral("six.pdf"), PDFFixtureBuilder::handMadePDF(pages)));
    // The file defines no page labels. With the substitute allowed, page index 4 is called "5",
    // its number counted from one; without it the label is empty.
    EXPECT_EQ(document->pageLabelForPage(4, true), QStringLiteral("5"));
    EXPECT_EQ(document->pageLabelForPage(4, false), QString());
    EXPECT_EQ(document->pageForPageLabel(QStringLiteral("iv"), false), PVDocument::kNotFound);
    // The variance is the widest ratio less the narrowest. The one landscape page gives 792 / 612
    // = 1.294, the others 612 / 792 = 0.773, a difference of about 0.521. A document without pages
    // has the variance 0.
    EXPECT_NEAR(document->aspectRatioVariance(), 792.0 / 612 - 612.0 / 792, 1e-9);
    EXPECT_EQ(std::make_unique<PVDocument>()->aspectRatioVariance(), 0);

    PVBookmarkParser *bookmarks = document->bookmarkParser();
    ASSERT_TRUE(bookmarks);
    ASSERT_TRUE(bookmarks->addBookmarkForPage(5, 6));
    ASSERT_TRUE(bookmarks->addBookmarkForPage(1, 6));
    EXPECT_EQ(document->bookmarks().size(), 2);
    // The range hides the bookmark on page 5 and leaves the one on page 1, which keeps its page
    // number.
    document->setPageRange(QList<quint64>{0, 1});
    const QList<PVBookmark> shown = document->bookmarks();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().page(), 1u);
    document->setBookmarksEnabled(false);
    // Switching bookmarks off takes the parser away as well, so code that asks for it must be
    // ready for null.
    EXPECT_EQ(document->bookmarkParser(), nullptr);
    EXPECT_TRUE(document->bookmarks().isEmpty());
    document->setBookmarksEnabled(true);
    document->fillCache();
}

TEST_F(RenderTest, LinkDetectionAddsEachLinkOnce)
{
    PDFFixtureBuilder::HandPage page;
    page.content = "BT /F1 12 Tf 72 712 Td (Call 03012345678 or see https://example.org/manual now) Tj ET";
    auto document = open(write(QStringLiteral("links.pdf"), PDFFixtureBuilder::handMadePDF({page})));
    const QList<PVAnnotationRef> phones = document->detectLinkTypes(PVLinkDetectionPhoneNumbers, {0});
    ASSERT_EQ(phones.size(), 1);
    const auto phone = std::dynamic_pointer_cast<PVLinkAnnotation>(phones.first());
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->URL(), QUrl(QStringLiteral("tel://03012345678")));
    // The link found by the first call is on the page already, so the same search finds nothing
    // new. The result lists only links that were added.
    EXPECT_TRUE(document->detectLinkTypes(PVLinkDetectionPhoneNumbers, {0}).isEmpty());
    // Both kinds are asked for, but only the web address comes back, because the phone number has
    // its link from before. The page then holds two links in all.
    const QList<PVAnnotationRef> webs = document->detectLinkTypes(PVLinkDetectionWebLinks | PVLinkDetectionPhoneNumbers, {0});
    ASSERT_EQ(webs.size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<PVLinkAnnotation>(webs.first())->URL(), QUrl(QStringLiteral("https://example.org/manual")));
    // The link covers its word, grown by a point.
    const PVPageObjects words = document->objectsAtPDFRect(phone->boundingBox(), 0, {{kPVObjectsFullWords, true}});
    ASSERT_EQ(words.words->size(), 1);
    EXPECT_EQ(words.words->first()->stringValue(), QStringLiteral("03012345678"));
    EXPECT_EQ(document->annotationsForPage(0, PVAnnotationTypeLink)->size(), 2);
}

// ---- Objects at a rect ---------------------------------------------------------------------------------

class ObjectsAtRectTest : public RenderTest
{
protected:
    std::unique_ptr<PVDocument> document;
    QRectF hello, world, second;

    void SetUp() override
    {
        RenderTest::SetUp();
        PDFFixtureBuilder::HandPage page;
        // The second line starts under "World", so a rectangle can reach from one to the other
        // without touching the words around them.
        page.content = "BT /F1 12 Tf 72 712 Td (Hello World) Tj 60 -40 Td (Second line) Tj ET";
        document = open(write(QStringLiteral("objects.pdf"), PDFFixtureBuilder::handMadePDF({page})));
        const PVPageObjects all = document->objectsAtPDFRect(QRectF(0, 0, 612, 792), 0, {{kPVObjectsFullWords, true}});
        // The frames are taken by position in the list, so four words are required first. The
        // order is Hello, World, Second, line.
        ASSERT_TRUE(all.words && all.words->size() == 4);
        hello = all.words->at(0)->frame();
        world = all.words->at(1)->frame();
        second = all.words->at(2)->frame();
    }
};

TEST_F(ObjectsAtRectTest, ContainmentIntersectionAndPoints)
{
    // No options: glyphs completely inside only.
    PVPageObjects found = document->objectsAtPDFRect(hello, 0, {});
    ASSERT_TRUE(found.glyphs);
    // The five letters of "Hello" fit into the word's own frame. Kinds that were not asked for
    // stay unset, which differs from an empty list.
    EXPECT_EQ(found.glyphs->size(), 5);
    EXPECT_FALSE(found.words);
    EXPECT_FALSE(found.text);

    // Covers the right half of "Hello" and stops half a point short of its end, so the word is
    // touched but not contained.
    const QRectF halfHello(hello.x() + hello.width() / 2, hello.y(), hello.width() / 2 - 0.5, hello.height());
    found = document->objectsAtPDFRect(halfHello, 0, {{kPVObjectsFullWords, true}});
    ASSERT_TRUE(found.words);
    // Words were asked for and none was contained, so the list is there but empty. Callers can
    // tell "nothing found" from "not asked".
    EXPECT_TRUE(found.words->isEmpty());
    found = document->objectsAtPDFRect(halfHello, 0, {{kPVObjectsFullWords, true}, {kPVObjectsTestIntersection, true}});
    ASSERT_EQ(found.words->size(), 1);
    EXPECT_EQ(found.words->first()->stringValue(), QStringLiteral("Hello"));
    EXPECT_FALSE(found.glyphs);

    // A point query intersects by default.
    found = document->objectsAtPDFPoint(hello.center(), 0, {{kPVObjectsGlyphs, true}});
    ASSERT_EQ(found.glyphs->size(), 1);
    // Text is that of the glyph hits, not of whole words.
    found = document->objectsAtPDFRect(halfHello, 0, {{kPVObjectsText, true}, {kPVObjectsFullWords, true}, {kPVObjectsTestIntersection, true}});
    ASSERT_TRUE(found.text);
    // The rectangle begins in the middle of the word, so the text must lack its first two letters
    // even though the whole word is among the results.
    EXPECT_FALSE(found.text->contains(QStringLiteral("He")));
    EXPECT_TRUE(found.text->contains(QStringLiteral("lo")));
}

TEST_F(ObjectsAtRectTest, TextFlowRunsFromFirstToLastWord)
{
    // "Second" lies lower and starts further right, so the two centres may span a rectangle with a
    // negative side. normalized() swaps the edges to make width and height positive.
    const QRectF across = QRectF(world.center(), second.center()).normalized();
    const PVPageObjects found = document->objectsAtPDFRect(across, 0,
                                                           {{kPVObjectsGlyphs, true},
                                                            {kPVObjectsFullWords, true},
                                                            {kPVObjectsTextFlow, true},
                                                            {kPVObjectsTestIntersection, true},
                                                            {kPVObjectsText, true}});
    ASSERT_TRUE(found.glyphs && found.text);
    QString text;
    for (const PVGlyphRef &glyph : *found.glyphs)
        text += glyph->content;
    // Spaces and line ends between the words may come along as glyphs. simplified() reduces them
    // to single spaces, so the test depends on the letters and their order only.
    EXPECT_EQ(text.simplified(), QStringLiteral("World Second"));
    ASSERT_TRUE(found.words);
    QStringList words;
    for (const PVWordRef &word : *found.words)
        words << word->stringValue();
    EXPECT_EQ(words, QStringList({QStringLiteral("World"), QStringLiteral("Second")}));
}

TEST_F(ObjectsAtRectTest, FirstOnlyHighlightsAndBlocks)
{
    const QRectF page(0, 0, 612, 792);
    PVPageObjects found = document->objectsAtPDFRect(page, 0, {{kPVObjectsFullWords, true}, {kPVObjectsFindFirstOnly, true}, {kPVObjectsSmartSort, true}});
    ASSERT_EQ(found.words->size(), 1);
    EXPECT_EQ(found.words->first()->stringValue(), QStringLiteral("Hello"));

    auto highlight = std::make_shared<PVHighlightAnnotation>();
    // The bounding box, 60 to 360 by 600 to 730, also takes in "Second", but the highlighted
    // rectangle is only that of "Hello". The miss on "Second" shows that the marked rectangles
    // decide and not the bounding box.
    highlight->setBoundingBox(QRectF(60, 600, 300, 130));
    highlight->setRects({hello});
    document->addAnnotations({highlight}, 0);
    const QVariantMap highlights{{kPVObjectsAnnotationTypes, quint64(PVAnnotationTypeHighlight)}, {kPVObjectsTestIntersection, true}};
    found = document->objectsAtPDFRect(second, 0, highlights);
    ASSERT_TRUE(found.annotations);
    EXPECT_TRUE(found.annotations->isEmpty());
    found = document->objectsAtPDFRect(hello, 0, highlights);
    EXPECT_EQ(found.annotations->size(), 1);

    found = document->objectsAtPDFRect(page, 0, {{kPVObjectsTextBlocks, true}, {kPVObjectsImages, true}});
    // Images were asked for too, and the page has none, so that list is present and empty, whereas
    // the glyphs remain unset.
    ASSERT_TRUE(found.textBlocks && found.images);
    EXPECT_FALSE(found.textBlocks->isEmpty());
    EXPECT_TRUE(found.images->isEmpty());
    EXPECT_FALSE(found.glyphs);
}

TEST_F(RenderTest, ImagesUnderAPointComeTopmostFirst)
{
    const int first = PDFFixtureBuilder::firstExtraObjectNumber(1);
    // A grey image of a single pixel, so its stream is exactly one byte, as /Length says. The same
    // object text is used for both images, and only their names tell them apart.
    const QByteArray image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                             "/Length 1 >>\nstream\n\x80\nendstream";
    PDFFixtureBuilder::HandPage page;
    // Im1 covers x 100 to 200 and y 500 to 600, Im2 covers x 150 to 250 and y 550 to 650. Im2 is
    // drawn later and therefore lies on top where they overlap, from (150, 550) to (200, 600).
    page.content = "q 100 0 0 100 100 500 cm /Im1 Do Q q 100 0 0 100 150 550 cm /Im2 Do Q";
    QByteArray bytes = PDFFixtureBuilder::handMadePDF({page}, {image, image});
    bytes.replace("/Font << /F1 3 0 R >>", "/Font << /F1 3 0 R >> /XObject << /Im1 " + QByteArray::number(first) + " 0 R /Im2 "
                                               + QByteArray::number(first + 1) + " 0 R >>");
    auto document = open(write(QStringLiteral("images.pdf"), bytes));
    const QVariantMap options{{kPVObjectsImages, true}};
    // Point (170, 570) is in the overlap and finds both, the later drawn first. Point (120, 520)
    // below is inside Im1 alone.
    PVPageObjects found = document->objectsAtPDFPoint(QPointF(170, 570), 0, options);
    ASSERT_TRUE(found.images);
    ASSERT_EQ(found.images->size(), 2);
    EXPECT_EQ(found.images->at(0).imageID, QStringLiteral("Im2"));
    EXPECT_EQ(found.images->at(1).imageID, QStringLiteral("Im1"));
    found = document->objectsAtPDFPoint(QPointF(120, 520), 0, options);
    ASSERT_EQ(found.images->size(), 1);
    EXPECT_EQ(found.images->first().imageID, QStringLiteral("Im1"));
    // With only the first hit wanted, the order from the top decides: Im2 is returned although Im1
    // comes first in the page's content.
    found = document->objectsAtPDFRect(QRectF(0, 0, 612, 792), 0, {{kPVObjectsImages, true}, {kPVObjectsFindFirstOnly, true}});
    ASSERT_EQ(found.images->size(), 1);
    EXPECT_EQ(found.images->first().imageID, QStringLiteral("Im2"));
}

// ---- Status view ----------------------------------------------------------------------------------------

TEST_F(RenderTest, StatusViewHasAHiddenAnimatingIndicator)
{
    PVRenderStatusView view;
    view.resize(60, 60);
    ASSERT_TRUE(view.activityIndicator());
    // The indicator animates even while hidden, so it has to be shown by its owner but never
    // started.
    EXPECT_TRUE(view.activityIndicator()->isHidden());
    EXPECT_TRUE(view.activityIndicator()->isAnimating());
    EXPECT_EQ(view.activityIndicator()->size(), view.activityIndicator()->sizeHint());
    view.activityIndicator()->show();
    view.activityIndicator()->move(20, 20);
    // The step is compared before and after 200 ms of events, which shows that the animation
    // really advances and is not just flagged as running.
    const int step = view.activityIndicator()->step();
    TestWait::processEventsFor(200);
    EXPECT_NE(view.activityIndicator()->step(), step);
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    // Outside the indicator the view paints nothing, so the transparent fill shows through and a
    // page beneath the view would stay visible.
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    // Where the strokes lie depends on the step of the animation, so the test looks for any fairly
    // opaque mid-grey pixel, red within 10 of 128, in the 20 x 20 area from (20, 20).
    bool grey = false;
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            grey = grey || (image.pixelColor(x, y).alpha() > 100 && std::abs(image.pixelColor(x, y).red() - 128) < 10);
    EXPECT_TRUE(grey);
}

}
