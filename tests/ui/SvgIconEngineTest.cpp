// The app's SVG icons: drawn from the file in its own proportions, in the style's look for the
// disabled mode, nothing for a file that is not an image, and every shipped icon draws. A size
// drawn once is kept, read back by a later icon of the same file, and drawn anew for a changed file;
// so is the file's own size, which measures the icon.
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "ui/OVKeptDrawing.h"
#include "ui/OVSvgIconEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class SvgIconEngine : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = appHome().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

// Opaque black, twice as wide as high.
const QByteArray kWideIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"40\" height=\"20\"/></svg>";

TEST_F(SvgIconEngine, DrawsTheFileInItsProportionsAndTheDisabledLookOfTheStyle)
{
    QIcon icon(new OVSvgIconEngine(write(QStringLiteral("wide.svg"), kWideIcon)));
    ASSERT_FALSE(icon.isNull());
    icon.setIsMask(true); // a copy of the engine, sharing the file
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 16));
    const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
    ASSERT_EQ(normal.size(), QSize(32, 16));
    EXPECT_EQ(normal.pixelColor(16, 8), QColor(Qt::black));
    // Asked again, the same rendering.
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage(), normal);
    // At twice the pixels for a dense screen.
    const QPixmap dense = icon.pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(dense.size(), QSize(64, 32));
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);

    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    ASSERT_EQ(disabled.size(), QSize(32, 16));
    EXPECT_NE(disabled.pixelColor(16, 8), normal.pixelColor(16, 8)) << "the style's disabled look";
}

TEST_F(SvgIconEngine, AFileThatIsNotAnImageDrawsNothing)
{
    QIcon missing(new OVSvgIconEngine(appHome().path(QStringLiteral("missing.svg"))));
    EXPECT_TRUE(missing.isNull());

    QIcon broken(new OVSvgIconEngine(write(QStringLiteral("broken.svg"), "not an image")));
    EXPECT_FALSE(broken.isNull()) << "the file is not read before the icon is drawn";
    EXPECT_TRUE(broken.pixmap(QSize(24, 24)).isNull());
    EXPECT_TRUE(broken.isNull());
}

TEST_F(SvgIconEngine, EveryShippedIconDraws)
{
    const QDir icons(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../resources/icons")));
    const QStringList files = icons.entryList({QStringLiteral("*.svg")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QIcon icon(new OVSvgIconEngine(icons.filePath(file)));
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        ASSERT_FALSE(image.isNull());
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted);
    }
}

TEST_F(SvgIconEngine, ASizeDrawnOnceIsKeptAndReadBackUntilTheFileChanges)
{
    const QString path = write(QStringLiteral("kept.svg"), kWideIcon);
    const QString kept = OVKeptDrawing::keptPath(path, QSize(32, 32), OVKeptDrawing::appFolder());
    const QImage drawn = QIcon(new OVSvgIconEngine(path)).pixmap(QSize(32, 32)).toImage();
    ASSERT_EQ(drawn.size(), QSize(32, 16));
    const QImage stored = OVKeptDrawing::read(kept);
    ASSERT_FALSE(stored.isNull()) << "kept once drawn (nothing waits for a first paint here)";
    EXPECT_EQ(stored, drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // A later start (no drawing in memory): the kept pixels, whatever the file would draw. A
    // marked drawing in its place shows it is read and not drawn.
    QImage marked(32, 16, QImage::Format_ARGB32_Premultiplied);
    marked.fill(QColor(Qt::red));
    ASSERT_TRUE(OVKeptDrawing::keep(kept, marked));
    QPixmapCache::clear();
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).pixmap(QSize(32, 32)).toImage().convertToFormat(marked.format()), marked);
    // Another size is drawn from the file.
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).pixmap(QSize(20, 20)).toImage().pixelColor(10, 5), QColor(Qt::black));

    // The file changed: drawn anew, not answered with the old drawing.
    QFile::remove(path);
    write(QStringLiteral("kept.svg"), QByteArray(kWideIcon).replace("<rect", "<rect fill=\"#00ff00\""));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    QPixmapCache::clear();
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).pixmap(QSize(32, 32)).toImage().pixelColor(16, 8), QColor(Qt::green));
}

// The tab bar measures its icons at a size it never draws: a later start answers that from the
// file's kept size, and reads the file again only when it changed or the kept size is damaged.
TEST_F(SvgIconEngine, ItsOwnSizeIsKeptOnceMeasuredAndMeasuresLaterIcons)
{
    const QString path = write(QStringLiteral("measured.svg"), kWideIcon);
    const QString kept = OVKeptDrawing::keptSizePath(path, OVKeptDrawing::appFolder());
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).actualSize(QSize(32, 32)), QSize(32, 16));
    EXPECT_EQ(OVKeptDrawing::readSize(kept), QSize(40, 20));

    // A kept size of another shape shows that a later icon is measured without the file.
    ASSERT_TRUE(OVKeptDrawing::keepSize(kept, QSize(10, 40)));
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).actualSize(QSize(32, 32)), QSize(8, 32));

    const struct
    {
        const char *name;
        QByteArray content;
    } damages[] = {{"empty", {}}, {"cut off", QByteArray(5, 'x')}, {"longer", QByteArray(12, 'x')}};
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.name);
        ASSERT_TRUE(FixtureBuilders::writeFile(kept, damage.content));
        EXPECT_FALSE(OVKeptDrawing::readSize(kept).isValid());
        EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).actualSize(QSize(32, 32)), QSize(32, 16));
        EXPECT_EQ(OVKeptDrawing::readSize(kept), QSize(40, 20)) << "replaced by a whole one";
    }

    // The file changed: measured anew, under another name.
    ASSERT_TRUE(OVKeptDrawing::keepSize(kept, QSize(10, 40)));
    write(QStringLiteral("measured.svg"), QByteArray(kWideIcon).replace("width=\"40\"", "width=\"20\""));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_NE(OVKeptDrawing::keptSizePath(path, OVKeptDrawing::appFolder()), kept);
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).actualSize(QSize(32, 32)), QSize(32, 32));
    // A file that is no image keeps no size.
    const QString broken = write(QStringLiteral("broken.svg"), "not an image");
    EXPECT_EQ(QIcon(new OVSvgIconEngine(broken)).actualSize(QSize(24, 24)), QSize(24, 24));
    EXPECT_FALSE(QFileInfo::exists(OVKeptDrawing::keptSizePath(broken, OVKeptDrawing::appFolder())));
}

// A first start finds the build's prepared drawing and size of the file and uses them as kept
// ones, writing nothing; a damaged one reads as none and the icon is drawn from the file.
TEST_F(SvgIconEngine, AFirstStartUsesThePreparedDrawingAndSizeAndDrawsOverDamagedOnes)
{
    qputenv("ORVANTA_PREPARED_DIR", QFile::encodeName(appHome().path(QStringLiteral("prepared"))));
    const QString path = write(QStringLiteral("prepared.svg"), kWideIcon);
    const QString kept = OVKeptDrawing::keptPath(path, QSize(32, 32), OVKeptDrawing::appFolder());
    const QString keptSize = OVKeptDrawing::keptSizePath(path, OVKeptDrawing::appFolder());
    QImage marked(32, 16, QImage::Format_ARGB32_Premultiplied);
    marked.fill(QColor(Qt::red));
    ASSERT_TRUE(OVKeptDrawing::keep(OVKeptDrawing::preparedPath(kept), marked));
    ASSERT_TRUE(OVKeptDrawing::keepSize(OVKeptDrawing::preparedPath(keptSize), QSize(10, 40)));

    QPixmapCache::clear();
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).actualSize(QSize(32, 32)), QSize(8, 32));
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).pixmap(QSize(32, 32)).toImage().convertToFormat(marked.format()), marked);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(keptSize));

    ASSERT_TRUE(FixtureBuilders::writeFile(OVKeptDrawing::preparedPath(kept), "cut"));
    ASSERT_TRUE(FixtureBuilders::writeFile(OVKeptDrawing::preparedPath(keptSize), "cut"));
    QPixmapCache::clear();
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).actualSize(QSize(32, 32)), QSize(32, 16));
    EXPECT_EQ(QIcon(new OVSvgIconEngine(path)).pixmap(QSize(32, 32)).toImage().pixelColor(16, 8), QColor(Qt::black));
    EXPECT_EQ(OVKeptDrawing::readSize(keptSize), QSize(40, 20)) << "kept in the app's folder";
    EXPECT_FALSE(OVKeptDrawing::read(kept).isNull());
}

}
