// Template images take the tint in their own shape: every pixel is the tint times its alpha, as a
// painter's "source in" fill gives it.
#include "support/TestAppHome.h"
#include "ui/OVTemplateImage.h"

#include <QGuiApplication>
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

} // namespace
