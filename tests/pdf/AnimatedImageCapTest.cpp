/*
 * Checks two rules for GIFs: one that would take too much once decoded is cut to its first frame,
 * and one missing beside the PDF is found by name in the app's resources. Both tests use GIF bytes
 * built here. The first hands them straight to PVImage, the second writes them to disk and reads
 * the frames from an annotation view.
 */
#include "pdf/Helper/PVImage.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Annotations/PVImageAnnotationView.h"

#include "support/PDFFixtureBuilder.h"

#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A GIF of a logical screen of size × size whose frames each paint one pixel: tiny as a file,
// a full screen per frame once decoded.
QByteArray gifCapFrames(int size, int frames)
{
    QByteArray gif("GIF89a");
    // GIF stores 16-bit numbers with the low byte first: 1000 is 0x03E8 and is written as E8 03.
    auto little = [&](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    little(size);
    little(size);
    // The lengths are given because these literals contain zero bytes, at which a plain C string
    // would end.
    gif.append("\x80\x00\x00", 3);                      // a global table of two colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);          // black, white
    // Makes the animation repeat; the count of 0 means without end.
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        // The delay 0x0A is 10 hundredths of a second, so five frames last the 0.5 s expected
        // below.
        gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 0.1 s
        // The frame covers 1 × 1 pixel whatever the screen size, so each frame adds 8 + 10 + 5 =
        // 23 bytes to the file.
        gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        gif.append("\x02\x02\x44\x01\x00", 5);
    }
    gif.append('\x3B');
    return gif;
}

class AnimatedImageCapTest : public TestAppHomeFixture
{
};

} // namespace

TEST_F(AnimatedImageCapTest, AGifThatWouldDecodeToGigabytesShowsItsFirstFrameStill)
{
    // A few frames of a small screen animate as written.
    const auto small = PVImage::animatedGIFWithData(gifCapFrames(10, 5));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->frames.size(), 5);
    EXPECT_NEAR(small->duration, 0.5, 0.01);

    // 200 frames of a 1000 × 1000 screen (a file of a few kilobytes; 800 MB decoded) and 100,000
    // frames of a small one: the first frame, still.
    for (const auto &[size, frames] : {std::pair{1000, 200}, std::pair{10, 100000}}) {
        SCOPED_TRACE(frames);
        const QByteArray gif = gifCapFrames(size, frames);
        // 100,000 frames of 23 bytes make about 2.3 MB. At four bytes a pixel they decode to just
        // 40 MB, so a limit near the 800 MB of the first case would not catch them.
        EXPECT_LT(gif.size(), 3'000'000);
        const auto capped = PVImage::animatedGIFWithData(gif);
        ASSERT_TRUE(capped.has_value());
        // Hitting the cap is no failure: an image still comes back, with one frame at full screen
        // size and no duration.
        EXPECT_EQ(capped->frames.size(), 1);
        EXPECT_EQ(capped->frames.first().size(), QSize(size, size));
        EXPECT_EQ(capped->duration, 0);
    }
}

TEST_F(AnimatedImageCapTest, AGifMissingBesideTheDocumentIsTakenFromTheAppsResourcesByNameAndStillImagesAreNot)
{
    // This folder gets the PDF only, so every image link below points to a file that is not there.
    const QString folder = QDir(appHome().rootPath()).filePath(QStringLiteral("flight"));
    const QString resources = QDir(appHome().rootPath()).filePath(QStringLiteral("resources"));
    QDir().mkpath(folder);
    QDir().mkpath(resources);
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QDir(folder).filePath("chart.pdf"), PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    write(QDir(resources).filePath("beacon.gif"), gifCapFrames(10, 5));
    QImage still(8, 8, QImage::Format_RGB32);
    still.fill(Qt::red);
    ASSERT_TRUE(still.save(QDir(resources).filePath("apron.png")));
    qputenv("ORVANTA_RESOURCES_DIR", resources.toUtf8());
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(QDir(folder).filePath("chart.pdf"))));
    // The link says "images/beacon.gif" while the resource lies directly in its folder, so the
    // match is by file name alone. apron.png exists there too but is a still image and gives no
    // frames; unknown.gif is in neither place.
    const struct
    {
        const char *name;
        int frames;
    } cases[] = {{"images/beacon.gif", 5}, {"apron.png", 0}, {"images/unknown.gif", 0}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        const QUrl url = QUrl::fromLocalFile(QDir(folder).filePath(QString::fromLatin1(each.name)));
        auto link = PVLinkAnnotation::createWithURLString(url.toString());
        link->setURL(url);
        link->setLinkType(6);
        link->setBoundingBox(QRectF(50, 50, 100, 100));
        link->setValueForKey(QVariant::fromValue(std::shared_ptr<PVAction>(std::make_shared<PVActionURL>(url))), QStringLiteral("action"));
        document->addAnnotations({link}, 0);
        PVImageAnnotationView view;
        view.resize(100, 100);
        view.setAnnotation(link);
        // The frames are read only after the view has been told that its page is shown.
        view.didShowPage(0);
        EXPECT_EQ(view.frames().size(), each.frames);
    }
    // The variable holds for the whole process, so it is removed for the tests that follow.
    qunsetenv("ORVANTA_RESOURCES_DIR");
}
