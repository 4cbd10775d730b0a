// Marks read back from a saved file and flattened into an export (what e-mail and print send):
// lines stay vectors and typed words stay text, where their appearances would come as pictures.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/Processor/PVProcessor.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString flattenedRun(const QString &program, const QStringList &arguments, bool withErrors = false)
{
    QProcess process;
    if (withErrors)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class FlattenedMarksTest : public TestAppHomeFixture
{
protected:
    // Saves the marks into a one-page file of that name and opens it again; null on failure.
    std::unique_ptr<PVDocument> savedAndReopened(const QString &name, const QList<PVAnnotationRef> &marks)
    {
        const QString path = appHome().writeFile(name, PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
        {
            auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
            document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
            PVDocumentProvider *provider = document->documentProviders().first().get();
            EXPECT_TRUE(provider->annotationParser()->addAnnotations(marks, 0));
            OVError error;
            EXPECT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
        }
        return reopened(path);
    }

    static std::unique_ptr<PVDocument> reopened(const QString &path)
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        return document && document->isValid() ? std::move(document) : nullptr;
    }

    // The document's first page flattened with its marks into a file of that name.
    QString flattened(PVDocument *document, const QString &name)
    {
        const QString output = QDir(appHome().rootPath()).filePath(name);
        OVError error;
        EXPECT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document, {0}, QUrl::fromLocalFile(output),
                                                                             {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeAll)}}, &error))
            << error.description().toStdString();
        return output;
    }

    // The first page drawn by pdftoppm at 144 dpi.
    QImage rendered(const QString &pdf)
    {
        const QString png = pdf + QStringLiteral("-page");
        flattenedRun(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
        return QImage(png + QStringLiteral(".png"));
    }

    // The pixels of that colour (red mostly, little green and blue) in the image.
    static int redPixels(const QImage &image)
    {
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 120 && c.blue() < 120;
            }
        return red;
    }
};

}

// A note, a free text, an ink stroke, a rectangle and a highlight, saved and read back (so each
// comes with the appearance the file holds): the export's text holds the note's and the free
// text's words and the page's own, and it holds no picture at all.
TEST_F(FlattenedMarksTest, SavedMarksFlattenAsVectorsAndText)
{
    PDFFixtureBuilder::HandPage page;
    page.content = "BT /F1 18 Tf 72 700 Td (Runway closed for works) Tj ET";
    const QString path = appHome().writeFile(QStringLiteral("marks.pdf"), PDFFixtureBuilder::handMadePDF({page}));
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        auto note = std::make_shared<PVNoteAnnotation>();
        note->setBoundingBox(QRectF(300, 500, 32, 32));
        note->setContents(QStringLiteral("Fuel check at top of climb"));
        auto freeText = std::make_shared<PVFreeTextAnnotation>();
        freeText->setBoundingBox(QRectF(72, 400, 300, 40));
        freeText->setContents(QStringLiteral("Expect vectors"));
        freeText->setColor(Qt::blue);
        auto ink = std::make_shared<PVInkAnnotation>();
        ink->setLines({{QPointF(80, 200), QPointF(150, 260), QPointF(220, 210)}});
        ink->setLineWidth(3);
        ink->setColor(Qt::red);
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(300, 150, 80, 60));
        square->setColor(Qt::darkGreen);
        auto highlight = std::make_shared<PVHighlightAnnotation>();
        const QRectF words(70, 695, 250, 24);
        highlight->setRects({words});
        highlight->setBoundingBox(words);
        highlight->setColor(Qt::yellow);
        PVDocumentProvider *provider = document->documentProviders().first().get();
        ASSERT_TRUE(provider->annotationParser()->addAnnotations({note, freeText, ink, square, highlight}, 0));
        OVError error;
        ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    }
    auto reopened = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(reopened && reopened->isValid());
    const QList<PVAnnotationRef> read =
        reopened->documentProviders().first()->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(read.size(), 5);
    for (const PVAnnotationRef &annotation : read)
        EXPECT_TRUE(annotation->hasAppearanceStream()) << annotation->description().toStdString();

    // Every kind: the words of the note and of the free text are text, beside the page's own.
    const QString output = QDir(appHome().rootPath()).filePath(QStringLiteral("flattened.pdf"));
    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(reopened.get(), {0}, QUrl::fromLocalFile(output),
                                                                         {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeAll)}}, &error))
        << error.description().toStdString();
    const QString text = flattenedRun(QStringLiteral("pdftotext"), {output, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Fuel check at top of climb"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Expect vectors"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Runway closed for works"))) << text.toStdString();

    // The marks without the note (whose icon is a picture in its own appearance): no picture at
    // all, only the header of the list and its rule.
    const QString marksOnly = QDir(appHome().rootPath()).filePath(QStringLiteral("marks-only.pdf"));
    const quint64 marks = PVAnnotationTypeFreeText | PVAnnotationTypeInk | PVAnnotationTypeShape | PVAnnotationTypeHighlight;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(reopened.get(), {0}, QUrl::fromLocalFile(marksOnly),
                                                                         {{kPVProcessorAnnotationTypes, marks}}, &error))
        << error.description().toStdString();
    const QStringList images = flattenedRun(QStringLiteral("pdfimages"), {QStringLiteral("-list"), marksOnly}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
    EXPECT_TRUE(flattenedRun(QStringLiteral("pdftotext"), {marksOnly, QStringLiteral("-")}).contains(QStringLiteral("Expect vectors")));

    // And the marks are there, drawn: red ink, the green box, the yellow highlight.
    const QString png = QDir(appHome().rootPath()).filePath(QStringLiteral("flattened"));
    flattenedRun(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"), output, png});
    const QImage drawn(png + QStringLiteral(".png"));
    ASSERT_FALSE(drawn.isNull());
    int red = 0, green = 0, yellow = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            green += c.green() > 80 && c.red() < 60 && c.blue() < 60;
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 100;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    EXPECT_GT(yellow, 500);
    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
        drawn.save(QDir(shots).filePath(QStringLiteral("flattened-marks.png")));
}

// A rectangle, an ellipse, a line and a polygon of width 3 read back from their saved file: each
// has /BS /W 3, the model reads width 3, and flattened each stroke is as wide as in pdftoppm's
// drawing of the saved page (by its count of red pixels). The same marks written as an older
// build wrote them, without /BS, flatten as their appearance draws them.
TEST_F(FlattenedMarksTest, StrokedMarksKeepTheirWidthOnceSavedAndFlattened)
{
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(80, 500, 160, 120));
    auto circle = std::make_shared<PVShapeAnnotation>();
    circle->setShapeType(PVShapeAnnotation::Circle);
    circle->setBoundingBox(QRectF(300, 500, 160, 120));
    auto line = std::make_shared<PVLineAnnotation>();
    line->setLinePoints({QPointF(80, 400), QPointF(480, 420)});
    auto polygon = std::make_shared<PVPolygonAnnotation>(PVPolygonAnnotation::Polygon);
    polygon->setVertices({QPointF(100, 150), QPointF(300, 320), QPointF(480, 160)});
    const QList<PVAnnotationRef> marks{square, circle, line, polygon};
    for (const PVAnnotationRef &mark : marks) {
        mark->setColor(Qt::red);
        mark->setLineWidth(3);
    }
    std::unique_ptr<PVDocument> document = savedAndReopened(QStringLiteral("widths.pdf"), marks);
    ASSERT_TRUE(document);
    const QString saved = document->fileURL().toLocalFile();
    static const char *script = R"PY(
import sys
from pypdf import PdfReader
for ref in PdfReader(sys.argv[1]).pages[0].get('/Annots') or []:
    a = ref.get_object()
    bs = a.get('/BS')
    print(a.get('/Subtype'), float(bs.get('/W')) if bs is not None and '/W' in bs else 'none')
)PY";
    EXPECT_EQ(flattenedRun(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), saved}, true).toStdString(),
              "/Square 3.0\n/Circle 3.0\n/Line 3.0\n/Polygon 3.0\n");
    for (const PVAnnotationRef &read : document->documentProviders().first()->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll))
        EXPECT_EQ(read->lineWidth(), 3) << read->description().toStdString();

    const auto compare = [&](PVDocument *marked, const char *label) {
        SCOPED_TRACE(label);
        const QString source = marked->fileURL().toLocalFile();
        const int inFile = redPixels(rendered(source));
        const int inCopy = redPixels(rendered(flattened(marked, QFileInfo(source).completeBaseName() + QStringLiteral("-flattened.pdf"))));
        ASSERT_GT(inFile, 1000);
        EXPECT_GT(inCopy, inFile * 0.8) << inCopy << " red pixels flattened, " << inFile << " in the saved page";
        EXPECT_LT(inCopy, inFile * 1.25) << inCopy << " red pixels flattened, " << inFile << " in the saved page";
    };
    compare(document.get(), "saved with /BS");

    // The same file as an older build wrote it: each /BS blanked out, offsets kept.
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray border = "/BS <</Type /Border /W 3 /S/S>>";
    ASSERT_EQ(bytes.count(border), 4);
    bytes.replace(border, QByteArray(border.size(), ' '));
    const QString old = appHome().writeFile(QStringLiteral("widths-without-bs.pdf"), bytes);
    std::unique_ptr<PVDocument> older = reopened(old);
    ASSERT_TRUE(older);
    for (const PVAnnotationRef &read : older->documentProviders().first()->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll))
        EXPECT_FALSE(read->hasWidthFromFile());
    compare(older.get(), "saved without /BS");
}

// A note, the stamp "Approved" and a caret, saved and read back, then flattened: whatever
// pictures the copy holds of them are at print resolution, 300 pixels per inch or more.
TEST_F(FlattenedMarksTest, PlacedMarksFlattenAtPrintResolution)
{
    auto note = std::make_shared<PVNoteAnnotation>();
    note->setBoundingBox(QRectF(100, 600, 24, 24));
    auto stamp = std::make_shared<PVStampAnnotation>(QStringLiteral("Approved"));
    stamp->setBoundingBox(QRectF(200, 500, 160, 50));
    auto caret = std::make_shared<PVCaretAnnotation>();
    caret->setColor(Qt::blue);
    caret->setBoundingBox(QRectF(400, 600, 16, 20));
    std::unique_ptr<PVDocument> document = savedAndReopened(QStringLiteral("placed.pdf"), {note, stamp, caret});
    ASSERT_TRUE(document);
    const QString copy = flattened(document.get(), QStringLiteral("placed-flattened.pdf"));
    const QStringList lines = flattenedRun(QStringLiteral("pdfimages"), {QStringLiteral("-list"), copy}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << "the list's header";
    // "page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio"
    for (const QString &line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(u' ');
        ASSERT_GE(fields.size(), 14) << line.toStdString();
        EXPECT_GE(fields.at(12).toInt(), 299) << line.toStdString();
        EXPECT_GE(fields.at(13).toInt(), 299) << line.toStdString();
    }
}
