// Marks read back from a saved file and flattened into an export (what e-mail and print send):
// lines stay vectors and typed words stay text, where their appearances would come as pictures.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/Processor/PVProcessor.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString flattenedRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class FlattenedMarksTest : public TestAppHomeFixture
{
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
