// Drawings of SVG files kept on disk: the shipped logo read back is pixel for pixel what drawing
// the file gives, a damaged kept file is drawn anew and replaced, and a changed file is never
// answered with the drawing of the old one.
#include "core/OVBundle.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "ui/OVKeptDrawing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class KeptDrawing : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // This home's own prepared folder, empty until a test fills it: the build's would answer
        // for the shipped files.
        qputenv("ORVANTA_PREPARED_DIR", QFile::encodeName(appHome().path(QStringLiteral("prepared"))));
    }

    QString folder() const { return appHome().path(QStringLiteral("drawings")); }
    QString prepared() const { return OVKeptDrawing::preparedFolder(); }
    // Each file of the folder with its bytes: what a look at it must leave as it was.
    static QMap<QString, QByteArray> contents(const QString &path)
    {
        QMap<QString, QByteArray> files;
        for (const QFileInfo &info : QDir(path).entryInfoList(QDir::Files)) {
            QFile file(info.absoluteFilePath());
            files.insert(info.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
        }
        return files;
    }
};

const QByteArray kKeptDrawingLogo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                                    "<rect width=\"40\" height=\"20\" fill=\"#0a64c8\"/></svg>";

// What the screen showed before drawings were kept: the file drawn now.
QImage keptDrawingDrawnNow(const QString &svg, const QSize &box)
{
    QSvgRenderer renderer(svg);
    QImage image(renderer.defaultSize().scaled(box, Qt::KeepAspectRatio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage keptDrawingFilled(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A kept file damaged in the ways a cut write or another writer leaves it.
struct KeptDrawingDamage
{
    const char *name;
    QByteArray content;
};

QList<KeptDrawingDamage> keptDrawingDamages(const QByteArray &whole)
{
    return {{"empty", {}},
            {"cut in the header", whole.left(5)},
            {"cut in the pixels", whole.left(whole.size() - 7)},
            {"longer", whole + "xx"}};
}

}

TEST_F(KeptDrawing, TheShippedLogoIsKeptAndReadBackAsItIsDrawn)
{
    const QSize box(448, 112);
    for (const QString &name : {QStringLiteral("OrvantaLogoNew_day"), QStringLiteral("OrvantaLogoNew_night")}) {
        SCOPED_TRACE(name.toStdString());
        const QString svg = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
        ASSERT_FALSE(svg.isEmpty());
        const QImage expected = keptDrawingDrawnNow(svg, box);
        const QString kept = OVKeptDrawing::keptPath(svg, box, folder());
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), expected);
        ASSERT_TRUE(QFileInfo::exists(kept));
        EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral(".part")));
        EXPECT_EQ(OVKeptDrawing::read(kept), expected);

        // The kept file is what a later start shows: a marked one proves it is read, not drawn.
        const QImage marked = keptDrawingFilled(expected.size(), Qt::red);
        ASSERT_TRUE(OVKeptDrawing::keep(kept, marked));
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), marked);
        // Another box is another drawing.
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box / 2, folder()), keptDrawingDrawnNow(svg, box / 2));
    }
}

TEST_F(KeptDrawing, ADamagedKeptFileIsDrawnAnewAndReplaced)
{
    const QString svg = appHome().writeFile(QStringLiteral("logo.svg"),
                                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                                            "<rect width=\"40\" height=\"20\" fill=\"#0a64c8\"/></svg>");
    const QSize box(80, 80);
    const QImage expected = keptDrawingDrawnNow(svg, box);
    const QString kept = OVKeptDrawing::keptPath(svg, box, folder());
    ASSERT_FALSE(OVKeptDrawing::svgImage(svg, box, folder()).isNull());
    QFile whole(kept);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();

    QByteArray huge = bytes;
    const qint32 side = 1 << 30;
    std::memcpy(huge.data(), &side, sizeof side);
    QList<KeptDrawingDamage> damages = keptDrawingDamages(bytes);
    damages.append({"a header past any drawing", huge});
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.name);
        ASSERT_TRUE(FixtureBuilders::writeFile(kept, damage.content));
        EXPECT_TRUE(OVKeptDrawing::read(kept).isNull());
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), expected);
        EXPECT_EQ(OVKeptDrawing::read(kept), expected) << "replaced by a whole one";
    }

    // A changed file is kept under another name: its old drawing never answers for it.
    OVKeptDrawing::keep(kept, keptDrawingFilled(expected.size(), Qt::red));
    QFile changed(svg);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    changed.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\"><rect width=\"20\" height=\"20\"/></svg>");
    changed.close();
    EXPECT_NE(OVKeptDrawing::keptPath(svg, box, folder()), kept);
    EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), keptDrawingDrawnNow(svg, box));
    // A file that is no image draws nothing and keeps nothing.
    const QString broken = appHome().writeFile(QStringLiteral("broken.svg"), "not an image");
    EXPECT_TRUE(OVKeptDrawing::svgImage(broken, box, folder()).isNull());
    EXPECT_FALSE(QFileInfo::exists(OVKeptDrawing::keptPath(broken, box, folder())));
}

// The build's prepared drawing answers where the app's folder has none, and is only read: nothing
// is kept for it, and the app's own drawing wins over it. A file that changed since the build (in
// size or time) is never answered with it.
TEST_F(KeptDrawing, APreparedDrawingIsUsedAsAKeptOneUntilTheFileChanges)
{
    const struct
    {
        const char *change;
        QByteArray content;
        int secondsLater;
    } changes[] = {
        {"another size", QByteArray(kKeptDrawingLogo).replace("#0a64c8", "#000"), 0},
        {"another time", kKeptDrawingLogo, 60},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        QDir(folder()).removeRecursively();
        QDir(prepared()).removeRecursively();
        const QString svg = appHome().writeFile(QStringLiteral("logo.svg"), kKeptDrawingLogo);
        const QSize box(80, 80);
        const QString kept = OVKeptDrawing::keptPath(svg, box, folder());
        const QString preparedDrawing = QDir(prepared()).filePath(QFileInfo(kept).fileName());
        EXPECT_EQ(OVKeptDrawing::preparedPath(kept), preparedDrawing);
        const QImage marked = keptDrawingFilled(keptDrawingDrawnNow(svg, box).size(), Qt::red);
        ASSERT_TRUE(OVKeptDrawing::keep(preparedDrawing, marked));
        const QMap<QString, QByteArray> shipped = contents(prepared());

        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), marked);
        EXPECT_FALSE(QFileInfo::exists(kept)) << "nothing kept for a prepared drawing";
        const QImage own = keptDrawingFilled(marked.size(), Qt::blue);
        ASSERT_TRUE(OVKeptDrawing::keep(kept, own));
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), own);
        QFile::remove(kept);

        ASSERT_TRUE(FixtureBuilders::writeFile(svg, change.content));
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(change.secondsLater), QFileDevice::FileModificationTime));
        file.close();
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), keptDrawingDrawnNow(svg, box));
        EXPECT_TRUE(QFileInfo::exists(OVKeptDrawing::keptPath(svg, box, folder()))) << "kept in the app's folder";
        EXPECT_EQ(contents(prepared()), shipped) << "the prepared folder is only read";
    }
}

// The prepared drawings a start reads ahead answer their lookups as their files do, and one
// changed after it was read ahead is read again.
TEST_F(KeptDrawing, PreparedDrawingsReadAheadAnswerAsTheirFiles)
{
    const QString svg = appHome().writeFile(QStringLiteral("logo.svg"), kKeptDrawingLogo);
    const QSize box(80, 80);
    const QString preparedDrawing = OVKeptDrawing::preparedPath(OVKeptDrawing::keptPath(svg, box, folder()));
    const QImage marked = keptDrawingFilled(keptDrawingDrawnNow(svg, box).size(), Qt::red);
    ASSERT_TRUE(OVKeptDrawing::keep(preparedDrawing, marked));
    const QString keptSize = OVKeptDrawing::keptSizePath(svg, folder());
    ASSERT_TRUE(OVKeptDrawing::keepSize(OVKeptDrawing::preparedPath(keptSize), QSize(40, 20)));

    OVKeptDrawing::readPreparedAhead();
    EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), marked);
    EXPECT_EQ(OVKeptDrawing::readKeptSize(keptSize), QSize(40, 20));

    // Read ahead again, then damaged in place (its size stays) before anyone asks for it.
    OVKeptDrawing::readPreparedAhead();
    QThread::msleep(200);
    {
        QFile file(preparedDrawing);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(QByteArray(8, '\xff')), 8);
    }
    EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), keptDrawingDrawnNow(svg, box));
}

TEST_F(KeptDrawing, ADamagedPreparedDrawingReadsAsNoneAndTheFileIsDrawn)
{
    const QString svg = appHome().writeFile(QStringLiteral("logo.svg"), kKeptDrawingLogo);
    const QSize box(80, 80);
    const QImage expected = keptDrawingDrawnNow(svg, box);
    const QString kept = OVKeptDrawing::keptPath(svg, box, folder());
    const QString preparedDrawing = OVKeptDrawing::preparedPath(kept);
    ASSERT_TRUE(OVKeptDrawing::keep(preparedDrawing, expected));
    QFile whole(preparedDrawing);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const QList<KeptDrawingDamage> damages = keptDrawingDamages(bytes);
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.name);
        QFile::remove(kept);
        ASSERT_TRUE(FixtureBuilders::writeFile(preparedDrawing, damage.content));
        EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), expected);
        EXPECT_EQ(OVKeptDrawing::read(kept), expected) << "drawn and kept in the app's folder";
        QFile left(preparedDrawing);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), damage.content) << "the prepared folder is only read";
    }
}

// A build or install without a prepared folder: its drawings are drawn and kept as before, and
// no lookup there opens a file with no name (Qt would warn about each).
TEST_F(KeptDrawing, WithoutAPreparedFolderNothingIsLookedUpThere)
{
    qputenv("ORVANTA_PREPARED_DIR", QByteArray()); // the test home puts it back
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler handler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings << text;
    });
    const QString svg = appHome().writeFile(QStringLiteral("logo.svg"), kKeptDrawingLogo);
    const QSize box(80, 80);
    const QString kept = OVKeptDrawing::keptPath(svg, box, folder());
    EXPECT_TRUE(OVKeptDrawing::preparedPath(kept).isEmpty());
    EXPECT_TRUE(OVKeptDrawing::read(OVKeptDrawing::preparedPath(kept)).isNull());
    EXPECT_FALSE(OVKeptDrawing::readSize(OVKeptDrawing::preparedPath(kept)).isValid());
    EXPECT_EQ(OVKeptDrawing::svgImage(svg, box, folder()), keptDrawingDrawnNow(svg, box));
    qInstallMessageHandler(handler);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A shipped file is named by its path in the resources, so the drawings a build prepared answer
// for the same files installed elsewhere (the install keeps their times); any other file by its
// absolute path, so a copy in another place is another drawing.
TEST_F(KeptDrawing, AShippedFileIsNamedByItsPathInTheResourcesWhereverTheyAre)
{
    const QSize box(80, 80);
    appHome().useOwnResources();
    QDir().mkpath(appHome().path(QStringLiteral("resources/icons")));
    const QString built = appHome().writeFile(QStringLiteral("resources/icons/logo.svg"), kKeptDrawingLogo);
    const QString name = QFileInfo(OVKeptDrawing::keptPath(built, box, folder())).fileName();
    const QDateTime time = QFileInfo(built).lastModified();

    const auto copy = [&](const QString &relativePath) {
        QDir().mkpath(QFileInfo(appHome().path(relativePath)).absolutePath());
        const QString path = appHome().writeFile(relativePath, kKeptDrawingLogo);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        return path;
    };
    const QString installed = copy(QStringLiteral("prefix/share/orvanta/resources/icons/logo.svg"));
    const QString elsewhere = copy(QStringLiteral("elsewhere/icons/logo.svg"));
    EXPECT_NE(QFileInfo(OVKeptDrawing::keptPath(elsewhere, box, folder())).fileName(), name);
    qputenv("ORVANTA_RESOURCES_DIR", QFile::encodeName(appHome().path(QStringLiteral("prefix/share/orvanta/resources"))));
    EXPECT_EQ(QFileInfo(OVKeptDrawing::keptPath(installed, box, folder())).fileName(), name);
    EXPECT_NE(QFileInfo(OVKeptDrawing::keptPath(built, box, folder())).fileName(), name) << "now outside the resources";
    EXPECT_NE(QFileInfo(OVKeptDrawing::keptSizePath(installed, folder())).fileName(), name) << "a size is another name";
}
