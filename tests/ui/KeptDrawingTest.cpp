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
#include <QPainter>
#include <QSvgRenderer>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class KeptDrawing : public TestAppHomeFixture
{
protected:
    QString folder() const { return appHome().path(QStringLiteral("drawings")); }
};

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
    const struct
    {
        const char *name;
        QByteArray content;
    } damages[] = {
        {"empty", {}},
        {"cut in the header", bytes.left(5)},
        {"cut in the pixels", bytes.left(bytes.size() - 7)},
        {"longer", bytes + "xx"},
        {"a header past any drawing", huge},
    };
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
