/*
 * Exercises the PDF processor by exporting real files and letting outside tools judge them: qpdf
 * for validity and structure, pdfinfo for boxes, titles and destinations, pdftotext for words,
 * pdftoppm for pixels. Each test builds a source PDF, opens it as a document, mostly adds
 * annotations or options, exports to one shared output path and then inspects what was written.
 * The free functions at the top wrap those tools and measure the rendered images. Later tests
 * cover refused requests, output that cannot be opened, and progress calls made from a worker
 * thread. Page lists given to the processor count from 0, while the tools and the printed "Page n"
 * texts count from 1.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Processor/PVProcessor.h"
#include "platform/foundation/OVDispatch.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>

namespace {

// The "-" argument sends the text to standard output, so no file has to be cleaned up. If
// pdftotext cannot run, the result is empty: a check that some text is present then fails, but a
// check that text is absent would pass, so pair the second kind with the first.
QString processorTestText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Page 1 (or another) as poppler draws it, small.
QImage processorTestRender(const QString &path, int page = 1, const QString &password = {}, int dpi = 24)
{
    // The picture is written beside the PDF. With -singlefile pdftoppm adds only ".png" to the
    // prefix and no page number, which is what makes the name to load and remove predictable.
    const QString prefix = path + QStringLiteral(".render");
    // At the default 24 dpi a point is a third of a pixel, so a page of 612 by 792 points becomes
    // 204 by 264 pixels: enough to compare large areas of colour, and quick to walk pixel by
    // pixel.
    QStringList arguments = {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                             QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile")};
    if (!password.isEmpty())
        arguments << QStringLiteral("-upw") << password;
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), arguments << path << prefix);
    pdftoppm.waitForFinished(60000);
    // The constructor reads the whole picture into memory, so the file can be removed straight
    // after. When nothing was rendered the image is null and stays null through the conversion,
    // which callers can test with isNull().
    QImage image(prefix + QStringLiteral(".png"));
    QFile::remove(prefix + QStringLiteral(".png"));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The mean difference of the colour channels, 0 to 255.
double processorTestDifference(const QImage &a, const QImage &b)
{
    // Both images must have the same size, since b is read at a's coordinates; callers assert that
    // first. A pixel that is red in one and white in the other adds 0 + 255 + 255 = 510, which the
    // final division by 3 turns into 170 for that pixel.
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * a.width() * a.height());
}

// Share of the pixels within the rect (image pixels) that are clearly red.
double processorTestRedShare(const QImage &image, const QRect &rect)
{
    int red = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison counts as 1 or 0. The limits leave room for smoothed edges and slight
            // colour shifts, while white paper and black text both fail them: white on green and
            // blue, black on red.
            red += qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) < 100;
            ++all;
        }
    // An empty rect has no pixels to count and gives 0 instead of a division by zero.
    return all ? double(red) / all : 0;
}

// The file decrypted and uncompressed, as text to look into.
QByteArray processorTestPlainFile(const QString &path, const QString &password = {})
{
    // Turning object streams off matters as much as uncompressing: dictionaries packed into such a
    // stream would not stand as plain objects where the callers search for names like /Annots. For
    // an encrypted file the password and --decrypt go together, so that the strings can be read
    // too.
    const QString plain = path + QStringLiteral(".qdf");
    QStringList arguments = {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password << QStringLiteral("--decrypt");
    PDFFixtureBuilder::runQpdf(arguments << path << plain);
    QFile file(plain);
    file.open(QIODevice::ReadOnly);
    // If qpdf wrote nothing, the result is empty, and every "does not contain" check on it would
    // pass. Tests that rest on something being absent therefore also check that the bytes are not
    // empty.
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(plain);
    return bytes;
}

// Hands back standard output only. The exit status and the error output are dropped, so a program
// that fails shows up as text lacking what the caller looks for.
QString processorTestRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Sources and exports both lie in the root of the test's app home. The names are fixed, so files
// are told apart only by page count or by being the output.
class ProcessorTest : public TestAppHomeFixture
{
protected:
    // The count is part of the name, so sources of different lengths can stand side by side, while
    // a second call with the same count writes the same file again.
    QString paintedPath(int count)
    {
        const QString path = QDir(appHome().rootPath()).filePath(QStringLiteral("painted%1.pdf").arg(count));
        EXPECT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, count));
        return path;
    }
    // One path serves all exports of a test. Read or check a result before the next export to it,
    // because a later run replaces the file.
    QString outputPath() const { return QDir(appHome().rootPath()).filePath(QStringLiteral("out.pdf")); }
};

// Indexes 1 and 3 are the pages that print "Page 2" and "Page 4", so {3, 1, 3} must give two pages
// with "Page 2" first. The last file check makes sure that the ".part" file used while writing is
// gone after success.
TEST_F(ProcessorTest, ChosenPagesBecomeAValidPdfWithTheirText)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(5)));
    // The dash lies outside ASCII, so the title comes back right only if it is written in an
    // encoding that holds it.
    document->setTitle(QStringLiteral("Approach charts – LSZH"));
    OVError error;
    // Given out of order and twice: each page once, in ascending order.
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {3, 1, 3},
                                                                         QUrl::fromLocalFile(outputPath()), QVariantMap(), &error))
        << error.description().toStdString();
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(outputPath()), 2);
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();
    const QString text = processorTestText(outputPath());
    // The positions carry the order: "Page 4" must be found after "Page 2". Had it not been found,
    // its index of -1 would fail the same comparison.
    const qsizetype second = text.indexOf(QStringLiteral("Page 2"));
    const qsizetype fourth = text.indexOf(QStringLiteral("Page 4"));
    EXPECT_GE(second, 0) << text.toStdString();
    EXPECT_GT(fourth, second) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(QFile::exists(outputPath() + QStringLiteral(".part")));

    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {outputPath()});
    ASSERT_TRUE(pdfinfo.waitForFinished(60000));
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    // pdfinfo pads its labels to a fixed column, so the run of spaces is part of the text searched
    // for and has to stay exactly as long as it is.
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Approach charts – LSZH"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:         ") + PVVersionString())) << info.toStdString();
}

TEST_F(ProcessorTest, TurnedPagesStandUprightAndLookAsBefore)
{
    // A red block near one corner and text, on a page whose box does not start at the origin:
    // each turn must give the picture poppler shows of the turned source, upright.
    PDFFixtureBuilder::HandPage page;
    page.mediaBox = QRectF(20, 30, 612, 792);
    // The red block covers x 60 to 210 and y 640 to 760, the blue one x 450 to 550 and y 60 to
    // 120. With different sizes and colours near opposite corners, a turn the wrong way, a
    // mirrored page or a lost box origin all change the picture.
    page.content = "1 0 0 rg 60 640 150 120 re f 0 0 1 rg 450 60 100 60 re f BT /F1 24 Tf 0 g 80 400 Td (Upright) Tj ET";
    for (const int rotate : {0, 90, 180, 270}) {
        page.rotate = rotate;
        const QString source = QDir(appHome().rootPath()).filePath(QStringLiteral("turned%1.pdf").arg(rotate));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The second page is there so that the source has more pages than are asked for; the
        // export of index 0 must still list exactly one.
        file.write(PDFFixtureBuilder::handMadePDF({page, PDFFixtureBuilder::HandPage()}));
        file.close();
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(source));
        OVError error;
        ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0},
                                                                             QUrl::fromLocalFile(outputPath()), QVariantMap(), &error))
            << error.description().toStdString();
        const QList<PDFFixtureBuilder::InfoPage> pages = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
        ASSERT_EQ(pages.size(), 1) << rotate;
        // The turn has to be worked into the page content, not passed on as a /Rotate entry. So
        // the exported page reports rotation 0, its box starts at the origin, and width and height
        // change places for quarter turns: 612 by 792 becomes 792 by 612.
        EXPECT_EQ(pages.at(0).rotation, 0) << rotate;
        const bool turned = rotate == 90 || rotate == 270;
        EXPECT_EQ(pages.at(0).mediaBox, turned ? QRectF(0, 0, 792, 612) : QRectF(0, 0, 612, 792)) << rotate;
        EXPECT_TRUE(processorTestText(outputPath()).contains(QStringLiteral("Upright"))) << rotate;
        QString check;
        EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();

        const QImage before = processorTestRender(source);
        const QImage after = processorTestRender(outputPath());
        ASSERT_FALSE(before.isNull());
        // This has to stop the test on unequal sizes, because the comparison after it reads both
        // images at the same coordinates. The limit of 2.0 out of 255 allows for differences in
        // edge smoothing but not for a block in another place.
        ASSERT_EQ(before.size(), after.size()) << rotate;
        EXPECT_LT(processorTestDifference(before, after), 2.0) << rotate;
    }
}

// A filled red square over (100, 100)-(300, 250) in page space.
std::shared_ptr<PVShapeAnnotation> processorTestSquare()
{
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(100, 100, 200, 150));
    square->setColor(Qt::red);
    // The fill matches the outline so that the whole area is red and the share of red pixels comes
    // close to 1 wherever the square is drawn.
    square->setFillColor(Qt::red);
    return square;
}

// Where that square lies in a 24 dpi rendering of a page of the given height, a little inside.
QRect processorTestSquarePixels(double pageHeight)
{
    // The top edge comes from the larger y because PDF space counts upwards and images downwards.
    // The inset is 10 points, a little over 3 pixels. On a page 842 points high the rect runs from
    // (842 - 240) / 3, about 201, to (842 - 110) / 3 = 244 down, and from about 37 to 97 across.
    const double scale = 24.0 / 72.0;
    return QRectF(QPointF(110 * scale, (pageHeight - 240) * scale), QPointF(290 * scale, (pageHeight - 110) * scale)).toRect();
}

TEST_F(ProcessorTest, FlattenedAnnotationsAreDrawnOverTheTextAndAreNoObjects)
{
    struct Case
    {
        const char *name;
        QVariantMap options;
        bool shown;
    };
    // The last case asks for the square's type but also hands over a dictionary whose list for
    // page index 1 is empty. The dictionary has to win over gathering from the document, so
    // nothing is drawn although the document holds a matching square.
    const QList<Case> cases = {
        {"no options: what the document draws", {}, true},
        {"the square's type", {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeShape)}}, true},
        {"only links, which the page has none of", {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeLink)}}, false},
        {"given instead of gathered",
         {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeShape)},
          {kPVProcessorAnnotationDict, QVariant::fromValue(PVAnnotationsByPageIndex{{1, {}}})}},
         false},
    };
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(3)));
    // The square is added once and the document is used for every case, so differences between the
    // cases can come only from their options.
    document->addAnnotations({processorTestSquare()}, 1);
    const double height = document->rectBoxForPage(1).height();
    for (const Case &entry : cases) {
        OVError error;
        ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {1}, QUrl::fromLocalFile(outputPath()),
                                                                             entry.options, &error))
            << entry.name << error.description().toStdString();
        EXPECT_TRUE(processorTestText(outputPath()).contains(QStringLiteral("Page 2"))) << entry.name;
        const QByteArray plain = processorTestPlainFile(outputPath());
        // A flattened annotation is part of the page content, so no case may leave an /Annots
        // entry, whether or not the square shows. The check for empty bytes that follows keeps
        // this one from passing when qpdf produced nothing.
        EXPECT_FALSE(plain.contains("/Annots")) << entry.name;
        EXPECT_FALSE(plain.isEmpty()) << entry.name;
        // The two limits lie far apart on purpose: a drawn square fills nearly the whole inset
        // rect, an undrawn one leaves it almost without red, and a value between them fails either
        // way.
        const double red = processorTestRedShare(processorTestRender(outputPath()), processorTestSquarePixels(height));
        if (entry.shown)
            EXPECT_GT(red, 0.9) << entry.name;
        else
            EXPECT_LT(red, 0.05) << entry.name;
    }
}

// A note flattened into an export shows its text in a box by its corner, as text other readers
// find; a note without text adds nothing.
TEST_F(ProcessorTest, FlattenedNotesShowTheirText)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(2)));
    auto note = std::make_shared<PVNoteAnnotation>();
    note->setBoundingBox(QRectF(200, 300, 32, 32));
    note->setContents(QStringLiteral("Fuel check at top of climb"));
    auto silent = std::make_shared<PVNoteAnnotation>();
    silent->setBoundingBox(QRectF(400, 600, 32, 32));
    document->addAnnotations({note, silent}, 0);
    OVError error;
    // The note's words must be found by pdftotext, so they have to be exported as real text; an
    // image of them would not do. The page's own "Page 1" must survive beside them.
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0}, QUrl::fromLocalFile(outputPath()),
                                                                         {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeNote)}}, &error))
        << error.description().toStdString();
    const QString text = processorTestText(outputPath());
    EXPECT_TRUE(text.contains(QStringLiteral("Fuel check at top of climb"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(processorTestPlainFile(outputPath()).contains("/Annots"));
    // Runs only when the variable names a folder, and saves a larger picture for someone to look
    // at. No check depends on it.
    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
        processorTestRender(outputPath(), 1, {}, 72).save(QDir(shots).filePath(QStringLiteral("flattened-note.png")));
}

// A highlight flattened into an exported page lies on the words as a marker does: the letters under
// it stay as dark as they were, the paper between them takes its colour.
TEST_F(ProcessorTest, FlattenedHighlightsKeepTheWordsUnderThemReadable)
{
    const QString source = QDir(appHome().rootPath()).filePath(QStringLiteral("words.pdf"));
    {
        // The inner block matters: at its end the painter and then the writer are destroyed, which
        // completes the PDF. The document opened below would otherwise read an unfinished file.
        QPdfWriter writer(source);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one painter unit is one point, so the font size and the text
        // position can be given in the same measure as the highlight's rect.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(QPointF(60, 120), QStringLiteral("Runway closed"));
    }
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(source));
    // The height is needed to turn distances from the top into PDF coordinates. On an A4 page of
    // 842 points, 80 to 135 down becomes y 707 to 762.
    const double height = document->rectBoxForPage(0).height();
    // Over the words: from 60 to 360 across, from 80 to 135 down the page (PDF space flips y).
    const QRectF marked(60, height - 135, 300, 55);
    auto highlight = std::make_shared<PVHighlightAnnotation>();
    highlight->setRects({marked});
    highlight->setBoundingBox(marked);
    highlight->setColor(Qt::yellow);
    document->addAnnotations({highlight}, 0);
    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(
        document.get(), {0}, QUrl::fromLocalFile(outputPath()), {{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeHighlight)}},
        &error))
        << error.description().toStdString();
    EXPECT_TRUE(processorTestText(outputPath()).contains(QStringLiteral("Runway closed")));

    // Both pictures are taken at 72 dpi, one pixel to the point, so positions measured down the
    // page serve directly as pixel positions. The rect examined below stays 2 pixels inside the
    // highlight to keep its edges out of the count.
    const QImage before = processorTestRender(source, 1, {}, 72);
    const QImage after = processorTestRender(outputPath(), 1, {}, 72);
    ASSERT_EQ(before.size(), after.size());
    const QRect pixels = QRectF(QPointF(62, 82), QPointF(358, 133)).toRect();
    int letters = 0, readable = 0, paper = 0, marker = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb was = before.pixel(x, y), now = after.pixel(x, y);
            // The source picture decides what a pixel is: below 60 a letter, above 240 paper, and
            // the smoothed edges between are left out. Yellow multiplied with black stays black
            // and with white gives yellow. Yellow painted opaquely over a letter would have a grey
            // value of about 215, far above the 90 allowed, and fail.
            if (qGray(was) < 60) {
                ++letters;
                readable += qGray(now) < 90;
            } else if (qGray(was) > 240) {
                ++paper;
                marker += qRed(now) > 200 && qGreen(now) > 200 && qBlue(now) < 80;
            }
        }
    // Without enough pixels of both kinds the shares below would mean little, and with none they
    // would divide by zero, so the test stops here if the text was not drawn where expected.
    ASSERT_GT(letters, 500);
    ASSERT_GT(paper, 5000);
    EXPECT_GT(double(readable) / letters, 0.95) << readable << " of " << letters << " letter pixels still dark";
    EXPECT_GT(double(marker) / paper, 0.95) << marker << " of " << paper << " paper pixels marked";
}

TEST_F(ProcessorTest, KeptAnnotationsBecomeObjectsOnTheirNewPages)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(3)));
    // The square sits on source index 2. Exporting {1, 2} makes that page index 1 of the new file,
    // so the annotation has to move with its page and not keep its old index.
    document->addAnnotations({processorTestSquare()}, 2);
    const QVariantMap options{{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeAll)},
                              {kPVProcessorAnnotationAsDictionary, true}};
    const double height = document->rectBoxForPage(2).height();

    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {1, 2}, QUrl::fromLocalFile(outputPath()),
                                                                         options, &error))
        << error.description().toStdString();
    // The same request through the overload that returns bytes. The loop below holds both results
    // to the same checks, so the two ways out cannot drift apart unnoticed.
    const std::optional<QByteArray> data = PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {1, 2}, options,
                                                                                                   &error);
    ASSERT_TRUE(data) << error.description().toStdString();
    QFile file(outputPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fromFile = file.readAll();
    file.close();
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();

    for (const QByteArray &bytes : {fromFile, *data}) {
        std::unique_ptr<PVDocument> written = PVDocument::documentWithData(bytes);
        ASSERT_EQ(written->pageCount(), 2u);
        // A failed read and an empty list look alike here because of value_or. The size check on
        // the second page is what shows that annotations can be read from the written file at all.
        EXPECT_TRUE(written->annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>()).isEmpty());
        const QList<PVAnnotationRef> second = written->annotationsForPage(1, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>());
        ASSERT_EQ(second.size(), 1);
        EXPECT_EQ(second.first()->type(), quint64(PVAnnotationTypeShape));
        EXPECT_EQ(second.first()->boundingBox().toRect(), QRect(100, 100, 200, 150));
    }
    // The page itself is bare: what shows is the annotation object.
    EXPECT_GT(processorTestRedShare(processorTestRender(outputPath(), 2), processorTestSquarePixels(height)), 0.9);
    EXPECT_TRUE(processorTestPlainFile(outputPath()).contains("/Square"));
}

TEST_F(ProcessorTest, PasswordGivesAes256WithDestinationsAndLinksOnly)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(3)));
    document->setTitle(QStringLiteral("Briefing pack"));
    // One link leads out to the web and one to a page inside the document, since they are written
    // differently: the first as a /URI, the second as a named destination, "Page_0" for page index
    // 0.
    auto web = PVLinkAnnotation::createWithURLString(QStringLiteral("https://example.org/chart"));
    web->setBoundingBox(QRectF(100, 500, 200, 40));
    auto back = PVLinkAnnotation::createWithPageIndex(0);
    back->setBoundingBox(QRectF(100, 400, 200, 40));
    document->addAnnotations({web, back, processorTestSquare()}, 1);
    const QString password = QStringLiteral("s3cret-pw");
    // All types are asked for, yet with a password only links may come through, as the checks at
    // the end show. "Author" has to reach the file's information and "Producer" must not, so extra
    // keys are taken selectively.
    const QVariantMap options{{kPVProcessorAnnotationTypes, quint64(PVAnnotationTypeAll)},
                              {kPVProcessorAnnotationAsDictionary, true},
                              {kPVProcessorUserPassword, password},
                              {QStringLiteral("Author"), QStringLiteral("Flight crew")},
                              {QStringLiteral("Producer"), QStringLiteral("not an info key here")}};
    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0, 1}, QUrl::fromLocalFile(outputPath()),
                                                                         options, &error))
        << error.description().toStdString();

    const QString encryption =
        processorTestRun(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + password,
                                                  outputPath()});
    // Revision 6 with AESv3 is how qpdf reports 256-bit AES, so these two lines tell it apart from
    // the older, weaker schemes.
    EXPECT_TRUE(encryption.contains(QStringLiteral("R = 6"))) << encryption.toStdString();
    EXPECT_TRUE(encryption.contains(QStringLiteral("AESv3"))) << encryption.toStdString();
    // Opening without the password must fail, for which the helper gives -1; with it, both pages
    // are counted. Checking only the second would not show that a password is needed.
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(outputPath()), -1);
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(outputPath(), password), 2);
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), QStringLiteral("--password=") + password, outputPath()}, &check))
        << check.toStdString();

    const QString dests = processorTestRun(QStringLiteral("pdfinfo"), {QStringLiteral("-dests"), QStringLiteral("-upw"), password,
                                                                       outputPath()});
    EXPECT_TRUE(dests.contains(QStringLiteral("\"Page_0\""))) << dests.toStdString();
    EXPECT_TRUE(dests.contains(QStringLiteral("\"Page_1\""))) << dests.toStdString();
    const QString info = processorTestRun(QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), password, outputPath()});
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Briefing pack"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Author:          Flight crew"))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("not an info key"))) << info.toStdString();

    const QByteArray plain = processorTestPlainFile(outputPath(), password);
    // Has to come before the absence checks: on empty bytes the password and the square would both
    // count as absent.
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_FALSE(plain.contains(password.toUtf8()));
    EXPECT_TRUE(plain.contains("/URI (https://example.org/chart)"));
    EXPECT_TRUE(plain.contains("/Dest (Page_0)"));
    EXPECT_FALSE(plain.contains("/Square"));
    // Links only: the square is neither an object nor drawn.
    const double height = document->rectBoxForPage(1).height();
    EXPECT_LT(processorTestRedShare(processorTestRender(outputPath(), 2, password), processorTestSquarePixels(height)), 0.05);
}

TEST_F(ProcessorTest, HtmlIsLaidOutOnA4PagesOrTheGivenRect)
{
    QString html = QStringLiteral("<html><body><h1>Crew notes</h1>");
    for (int i = 0; i < 400; ++i)
        html += QStringLiteral("<p>Line %1 of the notice to airmen</p>").arg(i);
    html += QStringLiteral("</body></html>");
    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromHTMLString(
        html, QUrl::fromLocalFile(outputPath()), {{kPVProcessorDocumentTitle, QStringLiteral("NOTAM")}}, &error))
        << error.description().toStdString();
    const QList<PDFFixtureBuilder::InfoPage> pages = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
    ASSERT_GT(pages.size(), 10); // as many pages as the text needs
    for (const PDFFixtureBuilder::InfoPage &page : pages)
        EXPECT_EQ(page.mediaBox, QRectF(0, 0, 595, 842));
    const QString text = processorTestText(outputPath());
    EXPECT_TRUE(text.contains(QStringLiteral("Crew notes"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 399 of the notice")));
    const QString info = processorTestRun(QStringLiteral("pdfinfo"), {outputPath()});
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           NOTAM"))) << info.toStdString();
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();

    // A page rect and zero margins given as options replace the A4 layout. The short text must
    // then fit one page of exactly 300 by 200 points.
    const QVariantMap small{{kPVProcessorPageRect, QRectF(0, 0, 300, 200)},
                            {kPVProcessorPageBorderMargin, QVariant::fromValue(QMarginsF(0, 0, 0, 0))}};
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromHTMLString(QStringLiteral("<p>Short</p>"),
                                                                           QUrl::fromLocalFile(outputPath()), small, &error));
    const QList<PDFFixtureBuilder::InfoPage> one = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().mediaBox, QRectF(0, 0, 300, 200));

    // The two failures are told apart by code: 810 for a target that is not a local file, 800 for
    // a local path whose folder does not exist. The folder must not be created along the way.
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromHTMLString(
        html, QUrl(QStringLiteral("http://127.0.0.1/out.pdf")), {}, &error));
    EXPECT_EQ(error.code(), 810);
    const QString missing = QDir(appHome().rootPath()).filePath(QStringLiteral("missing/out.pdf"));
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromHTMLString(html, QUrl::fromLocalFile(missing), {}, &error));
    EXPECT_EQ(error.code(), 800);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ProcessorTest, GarbledAndEmptyPagesStillGiveAValidFile)
{
    PDFFixtureBuilder::HandPage garbled;
    // The string opened by the parenthesis is never closed, so the operators after it fall inside
    // it and BT is never ended. The page names the font F9 as well, and whatever the drawing
    // leaves open must not leak into the pages that follow.
    garbled.content = "BT /F9 12 Tf (unclosed Tj ] >> 1 2 re q q q";
    PDFFixtureBuilder::HandPage empty;
    empty.content = "";
    PDFFixtureBuilder::HandPage text;
    std::unique_ptr<PVDocument> document = PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF({garbled, empty, text}));
    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0, 1, 2}, QUrl::fromLocalFile(outputPath()),
                                                                         QVariantMap(), &error))
        << error.description().toStdString();
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(outputPath()), 3);
    // "Hello" is in neither the garbled nor the empty content, so it can only come from the
    // default third page, which shows that export carried on properly after the bad ones.
    EXPECT_TRUE(processorTestText(outputPath()).contains(QStringLiteral("Hello")));
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();
}

TEST_F(ProcessorTest, BadRequestsAreRefusedAndWriteNothing)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(3)));
    std::unique_ptr<PVDocument> notPdf = PVDocument::documentWithData(QByteArray("not a pdf"));
    const QUrl output = QUrl::fromLocalFile(outputPath());
    // The document is held as a plain pointer, so the owners declared above must outlive the list.
    struct Case
    {
        const char *name;
        PVDocument *document;
        QList<quint64> pages;
        QUrl url;
        int code;
        QString message;
    };
    // In a document of three pages the last valid index is 2, so {0, 3} is one step too far. A
    // single bad index refuses the whole request instead of exporting the pages that do exist.
    const QList<Case> cases = {
        {"empty range", document.get(), {}, output, 810, QStringLiteral("Called with invalid arguments")},
        {"past the end", document.get(), {0, 3}, output, 810, QStringLiteral("Called with invalid arguments")},
        {"not a file", document.get(), {0}, QUrl(QStringLiteral("http://127.0.0.1/out.pdf")), 810,
         QStringLiteral("Need either fileURL or data to proceed.")},
        {"invalid document", notPdf.get(), {0}, output, 820, QStringLiteral("Document is not valid.")},
    };
    for (const Case &entry : cases) {
        OVError error;
        EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(entry.document, entry.pages, entry.url, QVariantMap(), &error))
            << entry.name;
        EXPECT_EQ(error.code(), entry.code) << entry.name;
        EXPECT_EQ(error.title(), entry.message) << entry.name;
        // All rows share one output path and none may create it, so a file left by one row would
        // be reported for the later ones too.
        EXPECT_FALSE(QFile::exists(outputPath())) << entry.name;
    }
    OVError error;
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(notPdf.get(), {0}, QVariantMap(), &error));
    EXPECT_EQ(error.code(), 820);
}

TEST_F(ProcessorTest, UnwritableOutputFailsAndKeepsTheEarlierFile)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(2)));
    // A folder that is missing, and a ".part" place that is taken by a folder.
    const QString missing = QDir(appHome().rootPath()).filePath(QStringLiteral("missing/out.pdf"));
    OVError error;
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0}, QUrl::fromLocalFile(missing),
                                                                          QVariantMap(), &error));
    EXPECT_EQ(error.code(), 800);
    // The message shows the path with the platform's own separators, so the expected text has to
    // be built the same way.
    EXPECT_EQ(error.title(),
              QStringLiteral("Context is nil, file location %1 could not be opened.").arg(QDir::toNativeSeparators(missing)));
    EXPECT_FALSE(QFile::exists(missing));

    QFile earlier(outputPath());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // A folder standing at the ".part" name keeps the working file from being opened. The export
    // must then fail before it touches the finished file already at the output path.
    ASSERT_TRUE(QDir().mkpath(outputPath() + QStringLiteral(".part")));
    // The earlier failure left code 800 in this object. Without the reset, the next check for 800
    // would pass even if the second call reported nothing.
    error = OVError();
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0, 1},
                                                                          QUrl::fromLocalFile(outputPath()), QVariantMap(), &error));
    EXPECT_EQ(error.code(), 800);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

TEST_F(ProcessorTest, ProgressReachesTheMainThreadForEveryPage)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(6)));
    using Call = std::tuple<quint64, quint64, quint64>;
    // Each entry holds the page index, the pages written before it and the total. Though the first
    // run is given {4, 2, 1}, calls come in ascending order, so {4, 2, 3} means index 4, with two
    // pages done out of three.
    const QList<Call> expected = {{1, 0, 3}, {2, 1, 3}, {4, 2, 3}};

    QList<Call> calls;
    bool allOnMain = true;
    // Captures by reference, so any copy of the callback still fills this one list. The list has
    // no lock and relies on every call arriving on the main thread, which the flag records; once
    // false, it stays false through both runs.
    auto record = [&calls, &allOnMain](quint64 page, quint64 written, quint64 count) {
        allOnMain = allOnMain && OVDispatch::isMainThread();
        calls.append({page, written, count});
    };
    // Started on the main thread, the export must have made all its calls by the time it returns,
    // since the list is compared at once without waiting.
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {4, 2, 1},
                                                                         QUrl::fromLocalFile(outputPath()), QVariantMap(), record));
    EXPECT_EQ(calls, expected);

    calls.clear();
    // Written by the worker and read by the main thread while it waits, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {1, 2, 4}, QUrl::fromLocalFile(outputPath()),
                                                                 QVariantMap(), record);
        done = true;
    });
    // The main thread waits here before joining, because the calls are due on this very thread and
    // join() alone would block it. Both conditions are needed: the export may finish before its
    // last call has been delivered.
    EXPECT_TRUE(TestWait::until([&] { return done && calls.size() == 3; }));
    worker.join();
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(allOnMain);
}

} // namespace
