// Template images take the tint in their own shape: every pixel is the tint times its alpha, as a
// painter's "source in" fill gives it. A tinted icon draws nothing of its source until it is
// drawn itself, and tinting it again is tinting its source.
#include "support/TestAppHome.h"
#include "ui/OVTemplateImage.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage templateImageSourceInReference(const QImage &image, const QColor &tint)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    return result;
}

class TemplateImage : public TestAppHomeFixture
{
};

TEST_F(TemplateImage, TintIsThePaintersSourceInFill)
{
    // Every alpha from clear to opaque, in a straight and a premultiplied source, with opaque
    // and translucent tints.
    QImage straight(256, 3, QImage::Format_ARGB32);
    for (int x = 0; x < 256; ++x) {
        straight.setPixel(x, 0, qRgba(10, 200, 30, x));
        straight.setPixel(x, 1, qRgba(255, 255, 255, x));
        straight.setPixel(x, 2, qRgba(0, 0, 0, 255 - x));
    }
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const QColor &tint : {QColor(Qt::white), QColor(200, 40, 90), QColor(12, 130, 250, 128), QColor(0, 0, 0, 1)}) {
        for (const QImage &source : {straight, premultiplied}) {
            const QImage tinted = OVTemplateImage::tinted(source, tint);
            EXPECT_EQ(tinted.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(tinted, templateImageSourceInReference(source, tint)) << tint.name(QColor::HexArgb).toStdString();
        }
    }
    // Large enough that the painter would have split the fill across threads.
    QImage large(400, 300, QImage::Format_ARGB32);
    large.fill(qRgba(0, 0, 0, 200));
    EXPECT_EQ(OVTemplateImage::tinted(large, QColor(Qt::blue)), templateImageSourceInReference(large, QColor(Qt::blue)));
    QImage gray(4, 4, QImage::Format_Grayscale8);
    gray.fill(0);
    EXPECT_EQ(OVTemplateImage::tinted(gray, QColor(Qt::red)).pixel(0, 0), QColor(Qt::red).rgba()) << "no alpha: all tint";
    EXPECT_TRUE(OVTemplateImage::tinted(QImage(), QColor(Qt::red)).isNull());
    EXPECT_EQ(OVTemplateImage::tinted(straight, QColor()), straight) << "no tint: the image as it was";
}

// A source icon that counts its drawings: a square whose alpha runs from clear to opaque.
class CountingIconEngine : public QIconEngine
{
public:
    explicit CountingIconEngine(int *drawings) : m_drawings(drawings) {}
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        ++*m_drawings;
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, (x * 255) / qMax(1, size.width() - 1)));
        return QPixmap::fromImage(image);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QIconEngine *clone() const override { return new CountingIconEngine(m_drawings); }

private:
    int *m_drawings;
};

TEST_F(TemplateImage, ATintedIconDrawsItsSourceOnlyWhenDrawnAndIsTintedAgainFromItsSource)
{
    int drawings = 0;
    const QIcon source(new CountingIconEngine(&drawings));
    const QColor red(Qt::red);
    const QIcon tinted = OVTemplateImage::tinted(source, red);
    const QIcon states = OVTemplateImage::tintedForStates(source, red, QColor(Qt::blue));
    // Made, asked whether it is empty and for its sizes, as a button's layout asks: nothing drawn.
    EXPECT_FALSE(tinted.isNull());
    EXPECT_EQ(tinted.availableSizes(), (QList<QSize> {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(64, 64)}));
    EXPECT_EQ(states.availableSizes(QIcon::Selected, QIcon::On).size(), 4);
    EXPECT_TRUE(states.availableSizes(QIcon::Disabled).isEmpty());
    EXPECT_EQ(drawings, 0);

    // Drawn, every size is the tinted drawing of the source; the "on" state of the other icon
    // takes its own tint.
    for (const int side : {16, 24, 32, 64}) {
        const QSize size(side, side);
        EXPECT_EQ(tinted.pixmap(size).toImage(), OVTemplateImage::tinted(source.pixmap(size).toImage(), red)) << side;
        EXPECT_EQ(states.pixmap(size, QIcon::Normal, QIcon::On).toImage(),
                  OVTemplateImage::tinted(source.pixmap(size).toImage(), QColor(Qt::blue)))
            << side;
    }
    EXPECT_GT(drawings, 0);

    // Tinted again (a theme switch re-tints a control's icon): the new tint over the source's
    // alpha, as often as it happens.
    QIcon again = tinted;
    for (int i = 0; i < 50; ++i)
        again = OVTemplateImage::tinted(again, i % 2 ? red : QColor(Qt::green));
    EXPECT_EQ(again.pixmap(QSize(24, 24)).toImage(), OVTemplateImage::tinted(source.pixmap(QSize(24, 24)).toImage(), red));
    // A translucent tint takes away alpha, so a second tint goes over the first one's result.
    const QColor half(0, 0, 255, 128);
    const QIcon twice = OVTemplateImage::tinted(OVTemplateImage::tinted(source, half), half);
    const QImage once = OVTemplateImage::tinted(source.pixmap(QSize(24, 24)).toImage(), half);
    EXPECT_EQ(twice.pixmap(QSize(24, 24)).toImage(), OVTemplateImage::tinted(once, half));
}

// A source drawn at any size is drawn only in the size a question needs, and answers as the icon
// made of every size does: the pixmap it picks, scaled, measured and painted alike.
TEST_F(TemplateImage, ATintedIconOfASourceWithoutSizesDrawsOnlyTheSizeItPicks)
{
    int drawings = 0;
    const QIcon source(new CountingIconEngine(&drawings));
    const QColor tint(200, 40, 90);
    QIcon whole;
    for (const int side : {16, 24, 32, 64}) {
        const QPixmap drawn = OVTemplateImage::tinted(source.pixmap(QSize(side, side)), tint);
        whole.addPixmap(drawn, QIcon::Normal, QIcon::Off);
        whole.addPixmap(drawn, QIcon::Normal, QIcon::On);
    }
    for (const int side : {10, 16, 20, 24, 40, 64, 100}) {
        SCOPED_TRACE(side);
        const QSize asked(side, side);
        drawings = 0;
        const QIcon tinted = OVTemplateImage::tinted(source, tint);
        EXPECT_EQ(tinted.pixmap(asked).toImage(), whole.pixmap(asked).toImage());
        EXPECT_EQ(drawings, 1) << "the one size it picks";
        EXPECT_EQ(tinted.actualSize(asked), whole.actualSize(asked));
        EXPECT_EQ(tinted.pixmap(asked, QIcon::Disabled).toImage(), whole.pixmap(asked, QIcon::Disabled).toImage());
        // Painted into a rectangle it measures first.
        QImage painted(100, 100, QImage::Format_ARGB32_Premultiplied);
        QImage expected(100, 100, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            tinted.paint(&painter, QRect(QPoint(2, 3), asked.boundedTo(QSize(90, 90))));
        }
        {
            QPainter painter(&expected);
            whole.paint(&painter, QRect(QPoint(2, 3), asked.boundedTo(QSize(90, 90))));
        }
        EXPECT_EQ(painted, expected);
        EXPECT_LE(drawings, 2);
        // Its sizes, once it holds some, are those of the icon made whole.
        EXPECT_EQ(tinted.availableSizes(), whole.availableSizes());
        EXPECT_EQ(tinted.pixmap(QSize(24, 24)).toImage(), whole.pixmap(QSize(24, 24)).toImage());
    }
}

} // namespace
