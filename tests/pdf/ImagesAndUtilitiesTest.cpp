/*
 * Exercises the image helpers, the small free functions and the widget search helpers with tiny
 * inputs whose results can be worked out by hand. Image checks mostly build a picture in memory,
 * pass it through one helper and then read back its size or single pixels. Where a helper reports
 * trouble through the log, a capture object is created before the call so that the message can be
 * checked along with the result. The rotation lock count outlives a single call, so the order of
 * the lock and unlock calls matters there.
 */
#include "pdf/Helper/PVImage.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdfreader/PVViewUtilities.h"

#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"

#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <gtest/gtest.h>

namespace {

class PVImagesAndUtilitiesTest : public TestAppHomeFixture {};

// Four plain colours let one pixel tell which part of the source ended up at a position after a
// crop or a turn.
QImage pvImagesTestQuadrants()
{
    // Red top left, green top right, blue bottom left, white bottom right.
    QImage image(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, y < 50 ? (x < 100 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (x < 100 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    }
    return image;
}

TEST_F(PVImagesAndUtilitiesTest, ResizingCroppingAndOrientation)
{
    const QImage image = pvImagesTestQuadrants();
    // The 200x100 source needs a factor of 0.5 to fit the width and 1 to fit the height. Fitting
    // takes the smaller factor and gives 100x50. Filling takes the larger one and gives 200x100,
    // so the result may exceed the requested size and is not cut to it.
    EXPECT_EQ(PVImage::resizedImageWithContentMode(image, PVImage::AspectFit, QSizeF(100, 100), false)->size(), QSize(100, 50));
    EXPECT_EQ(PVImage::resizedImageWithContentMode(image, PVImage::AspectFill, QSizeF(100, 100), false)->size(), QSize(200, 100));
    EXPECT_EQ(PVImage::resizedImageWithContentMode(image, PVImage::ScaleToFill, QSizeF(30, 40), false)->size(), QSize(30, 40));
    {
        TestLogCapture capture;
        // A mode outside the supported ones yields an empty result as well as a log line, so
        // callers have to test the result before using it.
        EXPECT_FALSE(PVImage::resizedImageWithContentMode(image, 3, QSizeF(100, 100), false));
        EXPECT_TRUE(capture.contains(QStringLiteral("Unsupported content mode: 3")));
    }

    const QImage cut = PVImage::croppedImage(image, QRectF(100, 0, 100, 50));
    EXPECT_EQ(cut.size(), QSize(100, 50));
    // Pixel (50, 25) of the cut is pixel (150, 25) of the source, which lies in the green
    // quadrant.
    EXPECT_EQ(cut.pixel(50, 25), qRgb(0, 255, 0));

    // An image stored upside down shows its bottom right quadrant at the top left.
    const QImage upright = PVImage::resizedImage(image, QSizeF(200, 100), false, false, PVImage::Down);
    EXPECT_EQ(upright.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(upright.pixel(190, 90), qRgb(255, 0, 0));

    const QImage thumbnail = PVImage::thumbnailImage(image, 40);
    // A 2:1 source still gives a square, so the thumbnail does not keep the proportions of the
    // whole picture.
    EXPECT_EQ(thumbnail.size(), QSize(40, 40));

    // The red 100x50 region is scaled by 0.6 to 60x30, which leaves 30 of the 60 rows to the fill
    // colour. Row 2 falls into that band and row 30 into the picture.
    const auto fitted = PVImage::cropImageWithCropRect(image, QRectF(0, 0, 100, 50), QSize(60, 60), Qt::black);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->pixel(30, 2), qRgb(0, 0, 0));
    EXPECT_EQ(fitted->pixel(30, 30), qRgb(255, 0, 0));
}

TEST_F(PVImagesAndUtilitiesTest, TintPreloadFilesAndGIFs)
{
    QImage icon(10, 10, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int x = 0; x < 5; ++x)
        icon.setPixel(x, 5, qRgba(0, 0, 0, 255));
    // Tinting replaces the colour but respects alpha: the opaque black pixels at x 0 to 4 turn
    // red, while x 8 stays fully transparent.
    const QImage tinted = PVImage::imageTintedWithColor(icon, QColor(Qt::red), 0);
    EXPECT_EQ(QColor::fromRgba(tinted.pixel(2, 5)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(tinted.pixel(8, 5)), 0);

    const QImage preloaded = PVImage::preloadedImage(pvImagesTestQuadrants());
    EXPECT_TRUE(PVImage::isPreloaded(preloaded));
    // Equal cache keys show that an image which is already preloaded comes back as it is, without
    // another copy of its pixels.
    EXPECT_EQ(PVImage::preloadedImage(preloaded).cacheKey(), preloaded.cacheKey());
    {
        TestLogCapture capture;
        EXPECT_FALSE(PVImage::preloadedImageWithContentsOfFile(appHome().path(QStringLiteral("missing.png"))));
        EXPECT_TRUE(capture.contains(QStringLiteral("Could not open")));
    }
    EXPECT_FALSE(PVImage::preloadedImageWithData(QByteArrayLiteral("no image")));

    const QString plain = appHome().path(QStringLiteral("icon.png"));
    const QString retina = appHome().path(QStringLiteral("icon@2x.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(plain));
    // This lookup has to run before the @2x file exists, because it checks the fallback to the
    // plain file at scale 2. Once the 8 pixel file is saved, scale 2 picks it and scale 1 stays
    // with the 4 pixel one.
    EXPECT_EQ(PVImage::imageWithContentsOfResolutionIndependentFile(appHome().path(QStringLiteral("icon")), 2).width(), 4);
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(retina));
    EXPECT_EQ(PVImage::imageWithContentsOfResolutionIndependentFile(appHome().path(QStringLiteral("icon")), 2).width(), 8);
    EXPECT_EQ(PVImage::imageWithContentsOfResolutionIndependentFile(appHome().path(QStringLiteral("icon")), 1).width(), 4);

    // The data starts with a valid GIF signature, so recognising the header is not enough to get
    // an animation.
    EXPECT_FALSE(PVImage::animatedGIFWithData(QByteArrayLiteral("GIF89a-truncated")));

    // Locks are counted: two locks and one unlock leave 1. An unlock at zero is logged and the
    // count stays at 0 instead of going negative.
    PVLockRotation();
    PVLockRotation();
    PVUnlockRotation();
    EXPECT_EQ(PVRotationLockCount(), 1);
    PVUnlockRotation();
    TestLogCapture capture;
    PVUnlockRotation();
    EXPECT_EQ(PVRotationLockCount(), 0);
    EXPECT_TRUE(capture.contains(QStringLiteral("rotation lock is not active")));
}

TEST_F(PVImagesAndUtilitiesTest, SmallUtilities)
{
    EXPECT_EQ(PVClamp(1, 5, 3), 3);
    // The value is the middle argument, between the lower and the upper bound. When the bounds
    // cross, as with 3 and 1, the lower one wins, and a NaN value also ends at the lower bound.
    EXPECT_EQ(PVClamp(3, 2, 1), 3);
    EXPECT_EQ(PVClamp(0, std::nan(""), 1), 0);
    EXPECT_EQ(PVToolbarHeightForOrientation(PVInterfaceOrientation::Portrait), 44);
    EXPECT_EQ(PVToolbarHeightForOrientation(PVInterfaceOrientation::LandscapeLeft, true), 33);

    // The pattern has no anchors of its own. Each use adds ^ and $, since a match would otherwise
    // succeed on part of a longer name.
    const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    const QString print = PVTempFileURLWithPathExtension(QStringLiteral("print"), QStringLiteral("pdf")).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^print_") + uuid.pattern() + QStringLiteral("\\.pdf$")).match(print).hasMatch()) << qPrintable(print);
    EXPECT_TRUE(PVTempFileURLWithPathExtension(QStringLiteral("print"), QStringLiteral(".pdf")).fileName().endsWith(QStringLiteral(".pdf")));
    const QUrl bare = PVTempFileURLWithPathExtension();
    EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + uuid.pattern() + QLatin1Char('$')).match(bare.fileName()).hasMatch());
    EXPECT_EQ(QFileInfo(bare.toLocalFile()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());

    // A hyphen before a line break joins the two halves of a word, while the other line break
    // becomes a space. The quotes, the possessive ending and the final full stop are dropped.
    EXPECT_EQ(PVTrimSelectedText(QStringLiteral("\"air-\ncraft's\nmanual.\"")), QStringLiteral("aircraft manual"));
    // Endings are removed repeatedly and in either case, so both .pdf and .PDF go.
    EXPECT_EQ(PVStripPDFFileEnding(QStringLiteral("Ops.PDF.pdf")), QStringLiteral("Ops"));
    EXPECT_EQ(PVPathFromFileLocalhostURL(QStringLiteral("file://localhost/a/b%20c.pdf")), QStringLiteral("/a/b c.pdf"));
    EXPECT_EQ(PVPathFromFileLocalhostURL(QStringLiteral("/a")), QStringLiteral("/a"));

    EXPECT_TRUE(PVSizeFitsInSize(QSizeF(100, 200.4), QSizeF(100, 150)));
    EXPECT_FALSE(PVSizeFitsInSize(QSizeF(100, 200.4), QSizeF(101, 150)));
    // The rectangle is first halved to 100x25 to fit the bounds. The margin then wants the right
    // edge at 95, which puts x at -5: the right limit wins over the left one when both cannot
    // hold.
    EXPECT_EQ(PVPositionRectInBounds(QRectF(0, 0, 200, 50), QRectF(0, 0, 100, 100), 5), QRectF(-5, 5, 100, 25));
    // Right and bottom edges at 110 are pulled back to 95, so the 20 wide rectangle starts at 75.
    EXPECT_EQ(PVPositionRectInBounds(QRectF(90, 90, 20, 20), QRectF(0, 0, 100, 100), 5), QRectF(75, 75, 20, 20));

    EXPECT_TRUE(PVEqualObjects(QVariant(), QVariant()));
    EXPECT_FALSE(PVEqualObjects(QVariant(), QVariant(1)));
    EXPECT_EQ(PVCompareUnsigned(1, 2), -1);
    EXPECT_EQ(PVIndexSetFromArray({3, 1, 3}), (std::set<quint64>{1, 3}));
    EXPECT_EQ(PVPerformBlockMeasured([] {}, false), 0);
}

TEST_F(PVImagesAndUtilitiesTest, ViewHelpers)
{
    QWidget root;
    auto *frame = new QFrame(&root);
    auto *button = new QPushButton(frame);
    auto *label = new QLabel(&root);
    EXPECT_EQ(PVFindSubviewOfClass<QLabel>(&root), label);
    EXPECT_EQ(PVFindSubviewOfClass<QPushButton>(&root), button);
    EXPECT_EQ(PVFindSubviewWithClassPrefix(&root, QStringLiteral("QPush")), button);
    // Every class name starts with an empty prefix, so this case has to be turned away instead of
    // returning the first child.
    EXPECT_EQ(PVFindSubviewWithClassPrefix(&root, QString()), nullptr);
    EXPECT_TRUE(PVViewIsInHierarchyOfClass(button, {QStringLiteral("QFrame")}));
    EXPECT_FALSE(PVViewIsInHierarchyOfClass(label, {QStringLiteral("QFrame")}));

    bool animated = false, completed = false;
    // With a duration of 0 both callbacks run before the call returns; the flags are read without
    // any event processing in between.
    PVAnimateViewWithBlock(&root, 0, [&] { animated = true; }, [&](bool finished) { completed = finished; });
    EXPECT_TRUE(animated && completed);

    // A target starting at 80 is extended upwards by 60 while its bottom edge stays at 100. One
    // starting at 120 is left alone.
    EXPECT_EQ(PVEditMenuTargetRect(QRect(10, 80, 50, 20)), QRect(10, 20, 50, 80));
    EXPECT_EQ(PVEditMenuTargetRect(QRect(10, 120, 50, 20)), QRect(10, 120, 50, 20));
}

} // namespace
