/*
 * Tests how annotations are read from PDF pages, changed in memory, drawn and written back. Small
 * PDFs are built as text by annotationKindsPage, written into the fixture's home and read through
 * readPage; the results are checked as field values, as written PDF bytes or by counting dark
 * pixels in a QImage. The saving tests follow one order: copy the file's bytes, open it in
 * Embedded mode, edit, save, check that the old bytes are still the start of the file, then read
 * it again through a new document. One test also runs poppler, pdftoppm and qpdf and needs an
 * installed Debian manual.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"

#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVPageRenderer.h"

#include "AnnotationTestSupport.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using PDFFixtureBuilder::classicPDF;

// Builds a one-page PDF around the given object bodies. The catalog, page tree and page take
// object numbers 1 to 3, so entry i becomes object 4 + i and is listed in /Annots; two entries
// give /Annots [4 0 R 5 0 R ]. pageExtra goes into the page dictionary as it stands, for instance
// "/Rotate 90".
QByteArray annotationKindsPage(const QList<QByteArray> &annotations, const QByteArray &pageExtra = {})
{
    QByteArray references;
    for (int i = 0; i < annotations.size(); ++i)
        references += QByteArray::number(4 + i) + " 0 R ";
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] " + pageExtra + " /Annots [" + references + "] >>"};
    // The order of this list sets the object numbers, so the annotations must follow the three
    // fixed bodies for the references built above to hit them.
    return classicPDF(bodies + annotations);
}

// Pixels of an image that differ from white.
int annotationKindsInk(const QImage &image, const QRect &area = {})
{
    int count = 0;
    // A default area means the whole image. Any other is clipped to the image, and one that lies
    // wholly outside leaves nothing to loop over, so the count is 0.
    const QRect where = area.isNull() ? image.rect() : area & image.rect();
    for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A pixel counts only if it is more than half opaque and at least one channel is below
            // 200. Faint antialiased edges are left out, while a light yellow still counts through
            // its low blue channel.
            if (qAlpha(pixel) > 128 && (qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200))
                ++count;
        }
    return count;
}

// Mean absolute difference per channel (0..255) of two images over an area, the second moved by
// up to a pixel either way (the best placement counts).
double annotationKindsDifference(const QImage &a, const QImage &b, const QRect &area)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    // The inset of one pixel keeps the shifted lookup in the second image inside its bounds: for
    // images 100 pixels wide the columns run from 1 to 98, and a shift of one reaches 0 to 99 at
    // most.
    const QRect where = area & x.rect().adjusted(1, 1, -1, -1) & y.rect().adjusted(1, 1, -1, -1);
    // With no pixels to compare the result is the worst possible value, so a check for a small
    // difference fails instead of dividing by zero.
    if (where.isEmpty())
        return 255;
    double best = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            double sum = 0;
            for (int row = where.top(); row <= where.bottom(); ++row)
                for (int column = where.left(); column <= where.right(); ++column) {
                    const QRgb u = x.pixel(column, row), v = y.pixel(column + dx, row + dy);
                    sum += std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) + std::abs(qBlue(u) - qBlue(v));
                }
            // Each of the nine placements gives a mean over three channels and all pixels of the
            // area, and the smallest wins. A drawing offset by one pixel or less is thus not
            // punished for the offset.
            best = std::min(best, sum / (3.0 * where.width() * where.height()));
        }
    return best;
}

class AnnotationKindsTest : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
    // Reads the annotations of the first page through the first provider. The document is
    // destroyed on return unless the caller passes keep, which takes ownership; pass it wherever
    // the annotations are used in a way that still needs their document.
    QList<PVAnnotationRef> readPage(const QString &path, std::unique_ptr<PVDocument> *keep = nullptr)
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        const auto read = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
        if (keep)
            *keep = std::move(document);
        return read;
    }
};

} // namespace

// ---- Markup -------------------------------------------------------------------------------------

TEST_F(AnnotationKindsTest, MarkupKindsColoursAndBars)
{
    EXPECT_EQ(PVHighlightAnnotation(PVHighlightAnnotation::Underline).color(), QColor(Qt::black));
    EXPECT_EQ(PVHighlightAnnotation(PVHighlightAnnotation::StrikeOut).color(), QColor::fromRgbF(0.97f, 0.38f, 0.33f));
    PVHighlightAnnotation highlight;
    EXPECT_EQ(highlight.color(), QColor::fromRgbF(0.99f, 0.93f, 0.55f));
    // Changing the kind alone leaves the yellow from the constructor in place, though a StrikeOut
    // constructed directly starts red. Only setTypeWithDefaultColor, used below, replaces the
    // colour along with the kind.
    highlight.setHighlightType(PVHighlightAnnotation::StrikeOut);
    EXPECT_EQ(highlight.typeString(), "StrikeOut");
    EXPECT_EQ(highlight.color(), QColor::fromRgbF(0.99f, 0.93f, 0.55f));
    EXPECT_TRUE(highlight.isDirty());
    highlight.setTypeWithDefaultColor(PVHighlightAnnotation::Unknown, false);
    EXPECT_EQ(highlight.color(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));

    // Read: the union of the quads, the file's colour kept; on a page turned by 90 a strike-out
    // is a vertical bar through the middle, an underline on one turned by 180 a bar at the right.
    for (const int rotation : {0, 90, 180}) {
        // /Rect is [0 0 1 1] on purpose, so the expected box can come only from the quads. The
        // first spans x 10 to 60 and y 10 to 20, the second x 10 to 40 and y 25 to 35; their union
        // is (10, 10) with size 50 × 25. The second annotation has no /C and so shows the default
        // black.
        const QString path = write(QStringLiteral("markup%1.pdf").arg(rotation),
                                   annotationKindsPage({"<< /Type /Annot /Subtype /StrikeOut /Rect [0 0 1 1] /C [0 0 1] "
                                                        "/QuadPoints [10 20 60 20 10 10 60 10 10 35 40 35 10 25 40 25] >>",
                                                        "<< /Type /Annot /Subtype /Underline /Rect [0 0 1 1] "
                                                        "/QuadPoints [100 140 160 140 100 100 160 100] >>"},
                                                       "/Rotate " + QByteArray::number(rotation)));
        std::unique_ptr<PVDocument> document;
        const auto read = readPage(path, &document);
        // An ASSERT, not an EXPECT, since the indexed access that follows needs both entries.
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(read.at(0)->boundingBox(), QRectF(10, 10, 50, 25));
        EXPECT_EQ(read.at(0)->color(), QColor(Qt::blue));
        EXPECT_EQ(read.at(1)->color(), QColor(Qt::black));
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Flips the painter so that page space, with y running up, lands upright in the image. The
        // page's own rotation is not applied here, so the points tested below are in unrotated
        // page coordinates.
        painter.translate(0, 300);
        painter.scale(1, -1);
        for (const auto &annotation : read)
            annotation->drawInContext(painter);
        painter.end();
        // Image rows run down: page y maps to row 300 - y.
        const auto at = [&image](double x, double y) { return annotationKindsInk(image, QRect(int(x), int(300 - y), 1, 1)) > 0; };
        // The strike-out's first quad covers x 10 to 60 and y 10 to 20. Turned by 90 the bar
        // stands at x = 35, so (35, 11) is inked and (12, 15) is not; otherwise it lies at y = 15
        // and the two swap.
        if (rotation == 90) {
            EXPECT_TRUE(at(35, 11));
            EXPECT_FALSE(at(12, 15));
        } else {
            EXPECT_TRUE(at(12, 15));
            EXPECT_FALSE(at(35, 11));
        }
        // The underline's quad covers x 100 to 160 and y 100 to 140. Upright, the bar runs along
        // the bottom near y = 101; turned by 180 it stands near x = 158. At 90 the underline's
        // place is not checked.
        if (rotation == 180) {
            EXPECT_TRUE(at(158, 130));
            EXPECT_FALSE(at(130, 101));
        } else if (rotation == 0) {
            EXPECT_TRUE(at(130, 101));
            EXPECT_FALSE(at(158, 130));
        }
    }
}

// ---- Ink ----------------------------------------------------------------------------------------

TEST_F(AnnotationKindsTest, InkDotsBoxesResizesAndLongPaths)
{
    // The points span 20 × 10, and half the width of 4 is added on every side: 10 - 2 = 8 for the
    // corner, 20 + 4 = 24 and 10 + 4 = 14 for the size. Without points the box is a null
    // rectangle, with no margin added.
    EXPECT_EQ(PVBoundingBoxFromPoints({{QPointF(10, 10), QPointF(30, 20)}}, 4), QRectF(8, 8, 24, 14));
    EXPECT_EQ(PVBoundingBoxFromPoints({}, 4), QRectF());
    // A single point becomes two samples 0.001 apart, which gives the stroke a length and so a dot
    // to draw.
    const QList<QPointF> dot = PVInkSamplesForPoints({QPointF(5, 5)});
    ASSERT_EQ(dot.size(), 2);
    EXPECT_NEAR(dot.last().x() - dot.first().x(), 0.001, 1e-6);
    // Two points: a straight segment, from the first to the second exactly.
    const QList<QPointF> segment = PVInkSamplesForPoints({QPointF(0, 0), QPointF(10, 0)});
    EXPECT_EQ(segment.first(), QPointF(0, 0));
    EXPECT_EQ(segment.last(), QPointF(10, 0));
    for (const QPointF &sample : segment)
        EXPECT_NEAR(sample.y(), 0, 1e-9);

    PVInkAnnotation ink;
    ink.setLines({{QPointF(0, 0), QPointF(100, 100)}});
    // With width 0 the box is exactly the extent of the points, so the resize below can be checked
    // with whole numbers and no stroke margin.
    ink.setLineWidth(0);
    EXPECT_EQ(ink.boundingBox(), QRectF(0, 0, 100, 100));
    ink.setDirty(false);
    // Setting the box it already has must not mark the ink as changed. The next call scales the
    // points with the box: x doubles and y halves, taking (100, 100) to (200, 50).
    ink.setBoundingBox(QRectF(0, 0, 100, 100));
    EXPECT_FALSE(ink.isDirty());
    ink.setBoundingBox(QRectF(0, 0, 200, 50));
    EXPECT_EQ(ink.lines().first().last(), QPointF(200, 50));

    // 5001 points are drawn thinned: the page and the appearance still show the ink.
    QList<QPointF> many;
    // x runs from 10 to 260 and y stays between 10 and 110, so the whole wave falls inside the 300
    // × 300 image. The painter is not flipped for it, as only the amount of ink is counted.
    for (int i = 0; i < 5001; ++i)
        many << QPointF(10 + i * 0.05, 10 + 50 * std::sin(i / 400.0) + 50);
    PVInkAnnotation busy;
    busy.setLines({many});
    busy.setLineWidth(3);
    busy.setColor(Qt::red);
    qsizetype samples = 0;
    for (const auto &line : busy.drawnSamples())
        samples += line.size();
    // The limit holds for the samples of all lines together, with one extra allowed.
    EXPECT_LE(samples, PVInkAnnotation::kMaximumDrawnSamples + 1);
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    busy.drawInContext(painter);
    painter.end();
    EXPECT_GT(annotationKindsInk(image), 300);
    // By default the ink yields more than one object, numbered from 20 on, because its appearance
    // is written beside it. With kPVGenerateAPForInk off, just the annotation itself is left.
    EXPECT_EQ(busy.pdfDataRepresentationsWithOptions({{kPVRepresentationFirstObjectNumber, 20}}).size() > 1, true);
    EXPECT_EQ(busy.pdfDataRepresentationsWithOptions({{"kPVGenerateAPForInk", false}}).size(), 1);

    // A million points read from a file: no hang, drawn thinned.
    QByteArray list = "/InkList [[";
    list.reserve(12000000);
    // This writes 500000 points, which are a million numbers. x cycles through 10 to 209 and y
    // goes up by one every 2000 points, from 10 to 259, so each row is crossed ten times and all
    // points lie on the page.
    for (int i = 0; i < 500000; ++i)
        list += QByteArray::number(10 + (i % 200)) + " " + QByteArray::number(10 + (i / 2000)) + " ";
    list += "]]";
    const QString path = write("million.pdf", annotationKindsPage({"<< /Type /Annot /Subtype /Ink /Rect [0 0 10 10] " + list + " >>"}));
    QElapsedTimer timer;
    timer.start();
    // No document is kept here, so the ink is drawn after readPage has let its document go. The
    // list still owns the annotation, and the raw pointer below is valid only as long as the list
    // is.
    const auto read = readPage(path);
    ASSERT_EQ(read.size(), 1);
    auto *hostile = dynamic_cast<PVInkAnnotation *>(read.first().get());
    ASSERT_NE(hostile, nullptr);
    // Reading keeps every point; thinning belongs to drawing and must not lose data from the file.
    EXPECT_EQ(hostile->lines().first().size(), 500000);
    QImage big(300, 300, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::white);
    QPainter bigPainter(&big);
    hostile->drawInContext(bigPainter);
    bigPainter.end();
    EXPECT_GT(annotationKindsInk(big), 100);
}

// ---- Line and shapes ----------------------------------------------------------------------------

TEST_F(AnnotationKindsTest, LinesBoxesEndsAndShapes)
{
    PVLineAnnotation line;
    line.setLineWidth(10);
    line.setLinePoints({QPointF(0, 0), QPointF(30, 40)});
    // The line has length 50 and direction (0.6, 0.8), so half the width of 10 reaches 5 × 0.8 = 4
    // sideways and 5 × 0.6 = 3 up and down. The box therefore spans x from -4 to 34 and y from -3
    // to 43.
    EXPECT_EQ(line.boundingBox(), QRectF(-4, -3, 38, 46));
    // Two ends of None leave /LE out altogether. As soon as one is set, both names are written,
    // the start first.
    EXPECT_FALSE(line.pdfDataRepresentationsWithOptions({}).value(0).contains("/LE"));
    line.setLineEnd2(PVLineEndTypeOpenArrow);
    EXPECT_TRUE(line.pdfDataRepresentationsWithOptions({}).value(0).contains("/LE[/None/OpenArrow]"));
    EXPECT_TRUE(line.boundingBox().contains(QRectF(-4, -3, 38, 46)));
    // A line takes exactly two points; a list of three is ignored and the earlier points stay.
    line.setLinePoints({QPointF(1, 1), QPointF(2, 2), QPointF(3, 3)});
    EXPECT_EQ(line.point1(), QPointF(0, 0));
    // Coinciding points: the dot a stroke of that width leaves.
    PVLineAnnotation dot;
    dot.setLineWidth(6);
    dot.setLinePoints({QPointF(50, 50), QPointF(50, 50)});
    EXPECT_EQ(dot.boundingBox(), QRectF(47, 47, 6, 6));
    EXPECT_EQ(PVNameForLineEndType(5), "ClosedArrow");
    // A name that matches no line end gives None rather than an error, which the misspelt /LE in
    // the file below relies on.
    EXPECT_EQ(PVLineEndTypeFromName("OpenArow"), PVLineEndTypeNone);
    EXPECT_EQ(PVLineEndTypeTransformer()->reverseTransformedValue(4).toString(), "OpenArrow");

    // Read: /L of strings and a misspelt end give the defaults.
    const QString path = write("lines.pdf", annotationKindsPage({
                                                "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /L [(a) (b) (c) (d)] >>",
                                                "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /L [10 10 50 10] /LE [/OpenArow /Circle] >>",
                                                "<< /Type /Annot /Subtype /Circle /Rect [0 0 100 50] /BS << /W 4 >> /C [1 0 0] >>",
                                            }));
    const auto read = readPage(path);
    ASSERT_EQ(read.size(), 3);
    auto *first = dynamic_cast<PVLineAnnotation *>(read.at(0).get());
    auto *second = dynamic_cast<PVLineAnnotation *>(read.at(1).get());
    ASSERT_TRUE(first && second);
    // Strings in /L do not count as numbers, so the points fall back to the origin and the
    // annotation is still read.
    EXPECT_EQ(first->point2(), QPointF(0, 0));
    // Each end is resolved by itself: the misspelt first name becomes None while the second stays
    // Circle.
    EXPECT_EQ(second->lineEnd1(), PVLineEndTypeNone);
    EXPECT_EQ(second->lineEnd2(), PVLineEndTypeCircle);
    // A circle of width 4 in (0, 0, 100, 50) strokes the ellipse in (2, 2, 96, 46).
    auto *circle = dynamic_cast<PVShapeAnnotation *>(read.at(2).get());
    ASSERT_NE(circle, nullptr);
    // /BS gives a width but no /S, and the style then counts as solid.
    EXPECT_EQ(circle->borderStyle(), PVAnnotationBorderStyleSolid);
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, 50);
    painter.scale(1, -1);
    circle->drawInContext(painter);
    painter.end();
    // The stroke's centre line touches x = 2 at half height, so with width 4 it inks columns 0 to
    // 4 there. The 6 × 6 corner must stay blank, which tells an ellipse from a rectangle in the
    // same box.
    EXPECT_GT(annotationKindsInk(image, QRect(0, 23, 5, 4)), 0);
    EXPECT_EQ(annotationKindsInk(image, QRect(0, 0, 6, 6)), 0);
}

// ---- Free text and notes ------------------------------------------------------------------------

TEST_F(AnnotationKindsTest, FreeTextAndNotesReadTheirStyleAndStayBounded)
{
    // A megabyte of "c" followed by "color:" and only spaces: the first letter of the key matches
    // over and over, and no value ever comes. Reading has to stay roughly linear in the length of
    // such a string to keep to the time limit below.
    const QByteArray longStyle = "/DS (" + QByteArray(1024 * 1024, 'c') + "color:" + QByteArray(1000, ' ') + ")";
    const QString path = write("text.pdf", annotationKindsPage({
                                               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 50] /DA (/Helv 12 Tf 0 0 1 rg) >>",
                                               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 50] /DA (/Cour 0 Tf) /Q 3 >>",
                                               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 50] /DA (\\(/F\\) 1e308 Tf) /FontName /ComicSansMS >>",
                                               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 50] /C [0 0 1] /DA (/Helv 9 Tf 0 0 1 rg) " + longStyle + " >>",
                                               "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] >>",
                                               "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /Name /A#28B#29#2FC /C [0 1 0] >>",
                                           }));
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<PVDocument> document;
    const auto read = readPage(path, &document);
    EXPECT_LT(timer.elapsed(), 30000);
    ASSERT_EQ(read.size(), 6);
    auto *helv = dynamic_cast<PVFreeTextAnnotation *>(read.at(0).get());
    auto *courier = dynamic_cast<PVFreeTextAnnotation *>(read.at(1).get());
    auto *hostile = dynamic_cast<PVFreeTextAnnotation *>(read.at(2).get());
    auto *sameColours = dynamic_cast<PVFreeTextAnnotation *>(read.at(3).get());
    ASSERT_TRUE(helv && courier && hostile && sameColours);
    EXPECT_EQ(helv->fontName(), "Helvetica");
    EXPECT_EQ(helv->fontSize(), 12);
    EXPECT_EQ(helv->color(), QColor(Qt::blue));
    EXPECT_EQ(courier->fontName(), "Courier");
    // The size 0 from the file is kept as read, but 12 is used as the default and is what gets
    // written to /DA. The /Q of 3 lies outside the range 0 to 2 and becomes 0, and a /DA without a
    // colour operator is written back as black.
    EXPECT_EQ(courier->fontSize(), 0);
    EXPECT_EQ(courier->defaultFontSize(), 12);
    EXPECT_EQ(courier->textAlignment(), 0);
    EXPECT_TRUE(courier->pdfDataRepresentationsWithOptions({}).value(0).contains("/DA (/Courier 12 Tf 0.000 0.000 0.000 rg)"));
    EXPECT_EQ(hostile->fontName(), "Noteworthy");
    // The 1e308 in the file must end at or below the maximum, since later layout and output work
    // with this number.
    EXPECT_LE(hostile->fontSize(), PVFreeTextAnnotation::kMaximumFontSize);
    // Here /C, the background, equals the text colour set by "0 0 1 rg". The fill is dropped, as
    // blue text on a blue box could not be read.
    EXPECT_FALSE(sameColours->fillColor().isValid());
    EXPECT_EQ(PVFontForFontName("Noteworthy", 12).family(), "Z003");
    // The style suffix is split from the name: "Helvetica-Bold" picks the substitute family
    // without the suffix, and the weight shows up in the bold flag.
    EXPECT_EQ(PVFontForFontName("Helvetica-Bold", 12).family(), "Nimbus Sans");
    EXPECT_TRUE(PVFontForFontName("Helvetica-Bold", 12).bold());

    // A font name with delimiters is written as an escaped name.
    PVFreeTextAnnotation odd;
    // Unescaped, the space would end the name and the slash would start another one, in /FontName
    // as well as in the /DA string. The size was never set here, so 20 is the default of a new
    // free text, unlike the 12 for a size of 0 read above.
    odd.setFontName(QStringLiteral("My (Font)/X"));
    const QByteArray written = odd.pdfDataRepresentationsWithOptions({}).value(0);
    EXPECT_TRUE(written.contains("/FontName /My#20#28Font#29#2FX")) << written.toStdString();
    EXPECT_TRUE(written.contains("/DA (/My#20#28Font#29#2FX 20 Tf"));

    auto *note = dynamic_cast<PVNoteAnnotation *>(read.at(4).get());
    auto *named = dynamic_cast<PVNoteAnnotation *>(read.at(5).get());
    ASSERT_TRUE(note && named);
    EXPECT_EQ(note->iconName(), "Comment");
    EXPECT_EQ(note->color(), QColor::fromRgbF(0.95f, 0.87f, 0.28f));
    // A note without /Name and /C gets the Comment icon and the default yellow, and the icon is
    // spelt out when the note is written.
    EXPECT_TRUE(note->pdfDataRepresentationsWithOptions({}).value(0).contains("/Name /Comment"));
    EXPECT_EQ(named->iconName(), "A(B)/C");
    // The name was decoded on reading, #28 to "(" and #2F to "/", and must be encoded again on
    // writing. The trailing space in the expected text makes sure that nothing follows the name.
    // An icon name that is not a known one still gives an image.
    EXPECT_TRUE(named->pdfDataRepresentationsWithOptions({}).value(0).contains("/Name /A#28B#29#2FC "));
    EXPECT_FALSE(named->noteImage().isNull());
    // Twice the page's size in the view: a 16 × 16 box keeping left and top.
    const QRectF box = note->boundingBoxForPageViewBounds(QRectF(0, 0, 600, 600));
    // The page is 300 wide and the view 600, so 16 page units cover 32 in the view. Keeping the
    // top edge at y = 120 moves the lower edge to 120 - 16 = 104.
    EXPECT_EQ(box, QRectF(100, 104, 16, 16));
    // Hits are tested against this smaller box with its edge included: x = 116 is in, and 117 is
    // out although the /Rect in the file reaches to 120.
    EXPECT_TRUE(note->hitTest(QPointF(116, 104), QRectF(0, 0, 600, 600)));
    EXPECT_FALSE(note->hitTest(QPointF(117, 104), QRectF(0, 0, 600, 600)));
}

// ---- Every kind through a real file -------------------------------------------------------------

// One of each kind saved into a Debian manual's first page: the update keeps the old bytes, qpdf
// accepts it, poppler finds each with its type, area, colour and text, we read each back, and our
// drawing of the saved page agrees with pdftoppm's where the marks are, upright and turned.
TEST_F(AnnotationKindsTest, EveryKindSavedIntoADebianManualIsReadAndDrawnAlike)
{
    const QString path = QDir(appHome().rootPath()).filePath("kinds.pdf");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf"), path));
    // QFile::copy takes over the permissions of the source, and the save below writes into this
    // same file, so the owner's write permission is set explicitly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const QRectF page = provider->pageInfoForPage(0)->pageRect();

    // The square, the ink and the line stand side by side near the bottom of the page, with the
    // text, the link and the note above them. No mark overlaps another, so the area compared later
    // for the square or the ink holds that mark alone.
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(40, 40, 120, 60));
    square->setColor(Qt::red);
    square->setFillColor(QColor(0, 0, 255));
    square->setBorderStyle(PVAnnotationBorderStyleSolid);
    square->setLineWidth(4);
    square->setContents(QStringLiteral("Square"));
    auto ink = std::make_shared<PVInkAnnotation>();
    ink->setColor(QColor(0, 128, 0));
    ink->setLineWidth(5);
    ink->setLines({{QPointF(200, 40), QPointF(260, 100), QPointF(320, 40)}});
    ink->setContents(QStringLiteral("Signed"));
    auto line = std::make_shared<PVLineAnnotation>();
    line->setColor(Qt::blue);
    line->setLineWidth(3);
    line->setLinePoints({QPointF(360, 50), QPointF(480, 90)});
    line->setLineEnd2(PVLineEndTypeOpenArrow);
    auto highlight = std::make_shared<PVHighlightAnnotation>();
    // Quads and box get the same rectangle, so poppler's reported area can be compared with
    // boundingBox().
    highlight->setRects({QRectF(40, page.height() - 200, 200, 14)});
    highlight->setBoundingBox(QRectF(40, page.height() - 200, 200, 14));
    auto text = std::make_shared<PVFreeTextAnnotation>();
    text->setBoundingBox(QRectF(40, 120, 200, 40));
    text->setContents(QStringLiteral("Fuel 12.4 t"));
    text->setColor(Qt::red);
    auto note = std::make_shared<PVNoteAnnotation>();
    note->setBoundingBox(QRectF(500, 120, 20, 20));
    note->setContents(QStringLiteral("Check the MEL"));
    // Page indexes count from 0, so 2 is the third page; poppler counts from 1 and reports it as
    // target 3 below.
    auto link = PVLinkAnnotation::createWithPageIndex(2);
    link->setBoundingBox(QRectF(300, 120, 100, 20));
    const QList<PVAnnotationRef> added{square, ink, line, highlight, text, note, link};
    ASSERT_TRUE(provider->annotationParser()->addAnnotations(added, 0));
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith(before));
    QString check;
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path, &check)) << check.toStdString();

    // Poppler: type, area, colour and text of each.
    QHash<QString, QJsonObject> seen;
    // Keyed by type, so a later annotation of the same type replaces an earlier one. That suits
    // the added marks, one of each kind, while the link's target is searched for in the full list
    // further down.
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(path, 0))
        seen.insert(value.toObject().value("type").toString(), value.toObject());
    // Pairs poppler's type names with our objects. A note is poppler's TEXT, the PDF subtype
    // /Text, and is not to be mixed up with FREE_TEXT.
    const struct
    {
        const char *type;
        PVAnnotationRef annotation;
    } expected[] = {{"POPPLER_ANNOT_SQUARE", square}, {"POPPLER_ANNOT_INK", ink},   {"POPPLER_ANNOT_LINE", line},
                    {"POPPLER_ANNOT_HIGHLIGHT", highlight}, {"POPPLER_ANNOT_FREE_TEXT", text}, {"POPPLER_ANNOT_TEXT", note},
                    {"POPPLER_ANNOT_LINK", link}};
    for (const auto &row : expected) {
        SCOPED_TRACE(row.type);
        ASSERT_TRUE(seen.contains(row.type));
        const QJsonObject entry = seen.value(row.type);
        const QJsonArray area = entry.value("area").toArray();
        const QRectF box = row.annotation->boundingBox();
        // The area holds left, bottom, right and top; only the left and right edges are compared,
        // to within half a point.
        EXPECT_NEAR(area.at(0).toDouble(), box.left(), 0.5);
        EXPECT_NEAR(area.at(2).toDouble(), box.right(), 0.5);
        EXPECT_EQ(entry.value("contents").toString(), row.annotation->contents());
        // Free text is left out because its /C is the background while color() is the colour of
        // the letters, and the link was given no colour to compare.
        if (entry.value("type") != "POPPLER_ANNOT_LINK" && entry.value("type") != "POPPLER_ANNOT_FREE_TEXT") {
            const QJsonArray colour = entry.value("color").toArray();
            const QColor ours = row.annotation->color();
            ASSERT_EQ(colour.size(), 3);
            EXPECT_NEAR(colour.at(0).toDouble(), ours.redF(), 0.01);
            EXPECT_NEAR(colour.at(2).toDouble(), ours.blueF(), 0.01);
        }
    }
    bool goesToThirdPage = false;
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(path, 0))
        goesToThirdPage |= value.toObject().value("action") == "POPPLER_ACTION_GOTO_DEST" && value.toObject().value("target").toInt() == 3
                           && std::abs(value.toObject().value("area").toArray().at(0).toDouble() - 300) < 0.5;
    EXPECT_TRUE(goesToThirdPage);

    // We read each kind back.
    std::unique_ptr<PVDocument> reread;
    const auto read = readPage(path, &reread);
    QStringList classes;
    for (const auto &annotation : read)
        classes << annotation->className();
    // Looks for each class among those read instead of counting, so annotations that the manual
    // itself has on this page would not matter.
    for (const char *kind : {"PVShapeAnnotation", "PVInkAnnotation", "PVLineAnnotation", "PVHighlightAnnotation", "PVFreeTextAnnotation",
                             "PVNoteAnnotation", "PVLinkAnnotation"})
        EXPECT_TRUE(classes.contains(QLatin1String(kind))) << kind;

    // Our drawing of the saved page and poppler's agree where the marks with appearances are,
    // upright and turned (the turned copy made by qpdf).
    const QString turned = QDir(appHome().rootPath()).filePath("kinds-turned.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--rotate=+90:1"), path, turned}));
    for (const QString &file : {path, turned}) {
        SCOPED_TRACE(file.toStdString());
        std::unique_ptr<PVDocument> shown;
        const auto marks = readPage(file, &shown);
        const QRectF rotated = shown->pageInfoForPage(0)->rotatedPageRect();
        // The image is as large as the rotated page in points, one pixel per point, which matches
        // pdftoppm at 72 dpi below. The marks passed in come from the saved file, not from the
        // objects built above.
        const QImage ours = shown->renderImageForPage(0, rotated.size(), {}, marks, {{kPVIgnoreDisplaySettings, true}});
        ASSERT_FALSE(ours.isNull());
        QProcess pdftoppm;
        const QString base = QDir(appHome().rootPath()).filePath("reference");
        pdftoppm.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", file, base});
        pdftoppm.waitForFinished(120000);
        const QImage reference(base + ".png");
        ASSERT_FALSE(reference.isNull());
        const bool isTurned = file == turned;
        for (const PVAnnotationRef &mark : QList<PVAnnotationRef>{square, ink}) {
            // Page space to image rows, upright or turned by 90 (clockwise).
            const QRectF box = mark->boundingBox();
            // In page space top() is the smaller y and bottom() the larger. Upright, the square at
            // (40, 40) sized 120 × 60 starts at row height - 100. Turned clockwise, page y becomes
            // the column and page x the row, so its area is (40, 40) sized 60 × 120.
            const QRect area = isTurned ? QRect(int(box.top()), int(box.left()), int(box.height()), int(box.width()))
                                        : QRect(int(box.left()), int(page.height() - box.bottom()), int(box.width()), int(box.height()));
            // At least a twentieth of the area has to be inked, 360 of 7200 pixels for the square.
            // Without this check, two blank images would agree perfectly.
            EXPECT_GT(annotationKindsInk(ours, area), area.width() * area.height() / 20) << mark->className().toStdString();
            // The limit of 25 out of 255 leaves room for the two renderers' different antialiasing
            // along the edges.
            EXPECT_LT(annotationKindsDifference(ours, reference, area), 25.0) << mark->className().toStdString();
        }
    }
}

// ---- Polygons -----------------------------------------------------------------------------------

TEST_F(AnnotationKindsTest, PolygonsAndPolyLinesReadFitAndWriteBack)
{
    const QString path = write("polygons.pdf", annotationKindsPage({
                                                   "<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /Vertices [0 0 10 0 10 10 0 0] >>",
                                                   "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] /Vertices [0 0 10 0 10 10 0 0] /BS << /W 2 >> >>",
                                                   "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] /Vertices [0 0 10 0 10 10 7] >>",
                                                   "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] >>",
                                                   "<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /Vertices [5 5] >>",
                                                   "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] /Vertices [(a) (b)] >>",
                                               }));
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const auto read = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    // Under two vertices (none, one, or a pair of strings): no annotation.
    ASSERT_EQ(read.size(), 3);
    auto *polygon = dynamic_cast<PVPolygonAnnotation *>(read.at(0).get());
    auto *polyline = dynamic_cast<PVPolygonAnnotation *>(read.at(1).get());
    auto *odd = dynamic_cast<PVPolygonAnnotation *>(read.at(2).get());
    ASSERT_TRUE(polygon && polyline && odd);
    // A polygon closes by itself, so a last vertex equal to the first is dropped and 4 become 3. A
    // poly-line keeps it, as its closing segment would otherwise be lost. In the third, the 7
    // without a partner is ignored.
    EXPECT_EQ(polygon->vertices().size(), 3);
    EXPECT_EQ(polyline->vertices().size(), 4);
    EXPECT_EQ(odd->vertices().size(), 3);
    // No ends: the box grows by 0.6 of the width; an open arrow makes it the whole width.
    EXPECT_EQ(polyline->boundingBox(), QRectF(-1.2, -1.2, 12.4, 12.4));
    // The width from /BS is 2: a margin of 0.6 × 2 = 1.2 around the 10 × 10 extent gives 12.4, the
    // full width of 2 gives 14. Setting the end also marks this poly-line as changed, so the save
    // below includes it.
    polyline->setLineEnd2(PVLineEndTypeOpenArrow);
    EXPECT_EQ(polyline->boundingBox(), QRectF(-2, -2, 14, 14));
    // Without a stroke width the box and the vertices' extent are the same, so stretching the box
    // from 10 to 20 moves the vertex (10, 0) to exactly (20, 0).
    polygon->setLineWidth(0);
    polygon->setBoundingBox(QRectF(0, 0, 10, 10));
    polygon->setDirty(false);
    polygon->setBoundingBox(QRectF(0, 0, 20, 10));
    EXPECT_EQ(polygon->vertices().at(1), QPointF(20, 0));
    EXPECT_TRUE(polygon->isDirty());
    polygon->setDirty(false);
    // Setting an equal box or equal vertices is no change and must not set the dirty flag again.
    polygon->setBoundingBox(QRectF(0, 0, 20, 10));
    polygon->setVertices(polygon->vertices());
    EXPECT_FALSE(polygon->isDirty());

    // A new poly-line with the ends None and ClosedArrow, saved and read by qpdf.
    auto line = std::make_shared<PVPolygonAnnotation>(PVPolygonAnnotation::PolyLine);
    line->setVertices({QPointF(50, 50), QPointF(100, 80), QPointF(150, 50)});
    line->setLineEnd2(PVLineEndTypeClosedArrow);
    line->setColor(Qt::blue);
    EXPECT_TRUE(line->pdfDataRepresentationsWithOptions({}).value(0).contains("/LE[/None/ClosedArrow]"));
    auto plain = std::make_shared<PVPolygonAnnotation>(PVPolygonAnnotation::PolyLine);
    // This one is never added to the page; it only shows that a poly-line without ends writes no
    // /LE, even with both vertices on one spot.
    plain->setVertices({QPointF(0, 0), QPointF(0, 0)});
    EXPECT_FALSE(plain->pdfDataRepresentationsWithOptions({}).value(0).contains("/LE"));
    ASSERT_TRUE(provider->annotationParser()->addAnnotations({line}, 0));
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith(before));
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
    bool found = false;
    const QJsonObject objects = AnnotationTestSupport::qpdfObjects(path);
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        // Objects without a dictionary value turn into an empty object here, and a missing /LE
        // yields an undefined last element. Both compare unequal and are skipped without a
        // separate check.
        const QJsonObject value = it.value().toObject().value("value").toObject();
        // (The poly-line of the file given an open arrow above is written too.)
        if (value.value("/Subtype") != "/PolyLine" || value.value("/LE").toArray().last() != "/ClosedArrow")
            continue;
        found = true;
        EXPECT_EQ(value.value("/LE").toArray(), QJsonArray({"/None", "/ClosedArrow"}));
        // Three vertices are written as six numbers in a flat array.
        EXPECT_EQ(value.value("/Vertices").toArray().size(), 6);
        const QJsonArray colour = value.value("/C").toArray();
        ASSERT_EQ(colour.size(), 3);
        EXPECT_EQ(colour.at(0).toDouble(), 0);
        EXPECT_EQ(colour.at(2).toDouble(), 1);
    }
    EXPECT_TRUE(found);
    std::unique_ptr<PVDocument> reread;
    const auto again = readPage(path, &reread);
    int polylines = 0;
    for (const auto &annotation : again)
        if (auto *kind = dynamic_cast<PVPolygonAnnotation *>(annotation.get()); kind && kind->lineEnd2() == PVLineEndTypeClosedArrow)
            ++polylines;
    // Exactly one: the new poly-line must be neither lost nor written twice.
    EXPECT_EQ(polylines, 1);
}

// ---- Carets, widgets and attached files ---------------------------------------------------------

TEST_F(AnnotationKindsTest, CaretsWidgetsAndAttachedFiles)
{
    const QByteArray payload = "[Desktop Entry]\nExec=rm -rf ~\n";
    // /EF refers to object 7 because the stream is the fourth entry and numbering starts at 4. An
    // entry inserted before it would shift the stream, and the reference has to move with it.
    // /Length is taken from the payload, so the line break before endstream is not part of the
    // data.
    const QString path = write("attached.pdf", annotationKindsPage({
                                                   "<< /Type /Annot /Subtype /FileAttachment /Rect [10 10 30 40] /Name /Graph "
                                                   "/FS << /Type /Filespec /F (../../x.desktop) /EF << /F 7 0 R >> >> >>",
                                                   "<< /Type /Annot /Subtype /Caret /Rect [50 50 70 70] /C [1 0 0] >>",
                                                   "<< /Type /Annot /Subtype /Widget /Rect [80 80 120 100] /A << /S /Named /N /NextPage >> >>",
                                                   "<< /Type /EmbeddedFile /Length " + QByteArray::number(payload.size()) + " >>\nstream\n" + payload
                                                       + "\nendstream",
                                               }));
    // (The stream is object 7, not in /Annots: the page lists 4 to 7, the fourth is no annotation.)
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const auto read = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_GE(read.size(), 3);
    auto *file = dynamic_cast<PVFileAnnotation *>(read.at(0).get());
    auto *caret = dynamic_cast<PVCaretAnnotation *>(read.at(1).get());
    auto *widget = dynamic_cast<PVWidgetAnnotation *>(read.at(2).get());
    ASSERT_TRUE(file && caret && widget);
    // The name is reported just as the file has it, path parts included. The copy on disk gets a
    // name without "..", which would otherwise lead out of the directory it is written to.
    EXPECT_EQ(file->fileName(), "../../x.desktop");
    EXPECT_EQ(file->infoDescriptionText(), "../../x.desktop");
    EXPECT_FALSE(file->isEditable());
    ASSERT_FALSE(file->URL().isEmpty());
    const QFileInfo written(file->URL().toLocalFile());
    EXPECT_EQ(written.dir().dirName(), "ZAZUVEda");
    EXPECT_FALSE(written.fileName().contains(".."));
    QFile bytes(written.filePath());
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // The embedded stream must arrive byte for byte; the test only compares the contents.
    EXPECT_EQ(bytes.readAll(), payload);
    EXPECT_FALSE(caret->isResizable());
    EXPECT_TRUE(caret->isMovable());
    ASSERT_TRUE(widget->action());
    EXPECT_EQ(widget->action()->type(), PVActionTypeNamed);

    // Drawn: the graph icon and the caret show in their boxes.
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, 300);
    painter.scale(1, -1);
    file->drawInContext(painter);
    caret->drawInContext(painter);
    painter.end();
    // The box from y = 10 to 40 lands in rows 260 to 289 after the flip, and the caret's from y =
    // 50 to 70 in rows 230 to 249.
    EXPECT_GT(annotationKindsInk(image, QRect(10, 260, 20, 30)), 50);
    EXPECT_GT(annotationKindsInk(image, QRect(50, 230, 20, 20)), 20);

    // The caret, moved, is written back; the file and the widget are never written.
    caret->copyAndDeleteOriginalIfNeeded()->setBoundingBox(QRectF(150, 150, 20, 20));
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith(before));
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
    std::unique_ptr<PVDocument> reread;
    const auto again = readPage(path, &reread);
    bool movedCaret = false;
    // Position and colour are checked together, so the caret's red has to survive the rewrite as
    // well as its new box.
    for (const auto &annotation : again)
        movedCaret |= annotation->type() == PVAnnotationTypeCaret && annotation->boundingBox() == QRectF(150, 150, 20, 20)
                      && annotation->color() == QColor(Qt::red);
    EXPECT_TRUE(movedCaret);
}
