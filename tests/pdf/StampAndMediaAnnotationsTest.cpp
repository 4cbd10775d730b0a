/*
 * Tests how stamp, polyline, caret, sound, rich media and screen annotations are read from PDF
 * files, drawn and saved back. Most tests write a one-page PDF from raw object text into the
 * test's home folder, open it again and check the annotations parsed from page 0. Object numbers
 * tie the helpers together: annotations start at object 4 and extra objects follow, so references
 * typed into a fixture depend on how many annotations it has. Files that come out are also checked
 * by their bytes and by outside tools such as qpdf and pdftoppm.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Annotations/PVStampAnnotation.h"

#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVPageInfo.h"
#include "platform/media/OVAudioFileWriter.h"

#include "AnnotationTestSupport.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using PDFFixtureBuilder::classicPDF;

// Bodies are numbered from 1 in list order: catalog 1, page tree 2, page 3, then the annotations
// from 4 and the others after them. With three annotations the first extra object is 7, so adding
// an annotation shifts the extra objects and the references to them must move too.
QByteArray stampMediaPage(const QList<QByteArray> &annotations, const QList<QByteArray> &others = {})
{
    QByteArray references;
    for (int i = 0; i < annotations.size(); ++i)
        references += QByteArray::number(4 + i) + " 0 R ";
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + references + "] >>"};
    return classicPDF(bodies + annotations + others);
}

// /Length counts data alone; the line break before endstream lies outside it. The entries go in
// unescaped and must already be valid dictionary text.
QByteArray stampMediaStream(const QByteArray &entries, const QByteArray &data)
{
    return "<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A file that cannot be opened gives empty bytes, the same as an empty file; the CAF reader then
// reports it as invalid.
QByteArray stampMediaRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels of an area that are clearly not white.
int stampMediaInk(const QImage &image, const QRect &area)
{
    int count = 0;
    // pixel() needs coordinates inside the image. An area wholly outside becomes an empty
    // rectangle, so the loops do not run and the count is 0.
    const QRect where = area & image.rect();
    for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // One channel below 220 is enough: pure yellow (255, 255, 0) counts as ink, a pale
            // grey of 230 does not.
            if (qRed(pixel) < 220 || qGreen(pixel) < 220 || qBlue(pixel) < 220)
                ++count;
        }
    return count;
}

struct StampMediaCaf
{
    bool valid = false;
    double rate = 0;
    quint32 flags = 0, bytesPerPacket = 0, framesPerPacket = 0, channels = 0, bits = 0;
    // Sample bytes alone, without the four-byte edit count that CAF includes in the size of its
    // data chunk.
    qint64 dataBytes = 0;
};

// Our own read of a CAF file's description and data chunks.
StampMediaCaf stampMediaReadCaf(const QByteArray &file)
{
    StampMediaCaf caf;
    // The smallest layout accepted is 68 bytes: file header 8, chunk header 12, description 32,
    // chunk header 12, edit count 4. The size is tested first because the fixed offsets below read
    // straight from the buffer.
    if (file.size() < 8 + 12 + 32 + 12 + 4 || !file.startsWith("caff") || file.mid(8, 4) != "desc")
        return caf;
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    // The description starts at 20, after the file header and its own chunk header. The rate is a
    // big-endian double, so its bits are swapped as an integer and then copied into the double,
    // without reading one type through a pointer to another.
    const quint64 rate = qFromBigEndian<quint64>(bytes + 20);
    std::memcpy(&caf.rate, &rate, sizeof(rate));
    caf.flags = qFromBigEndian<quint32>(bytes + 32);
    caf.bytesPerPacket = qFromBigEndian<quint32>(bytes + 36);
    caf.framesPerPacket = qFromBigEndian<quint32>(bytes + 40);
    caf.channels = qFromBigEndian<quint32>(bytes + 44);
    caf.bits = qFromBigEndian<quint32>(bytes + 48);
    // 52 is 20 + 32, the end of the description. Another chunk in between makes the result
    // invalid, even though the description fields are already filled in.
    if (file.mid(52, 4) != "data")
        return caf;
    caf.dataBytes = qint64(qFromBigEndian<quint64>(bytes + 56)) - 4;
    // Holds when the data chunk runs to the end of the file. 400 sample bytes give a chunk size of
    // 404 and a file of 468 bytes, and 404 - 4 equals 468 - 68.
    caf.valid = caf.dataBytes == file.size() - 68;
    return caf;
}

class StampAndMediaAnnotationsTest : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
    // The document is handed to keep, so it stays alive while the caller checks the annotations.
    // Annotations of all types are requested, and the tests rely on list positions following the
    // order of /Annots.
    QList<PVAnnotationRef> readPage(const QString &path, std::unique_ptr<PVDocument> &keep, quint64 page = 0)
    {
        keep = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        return keep->documentProviders().value(0)->annotationParser()->annotationsForPage(page, PVAnnotationTypeAll);
    }
};

} // namespace

// ---- Stamps -------------------------------------------------------------------------------------

TEST_F(StampAndMediaAnnotationsTest, StampSubjectsColoursAndNames)
{
    const QColor red = PVStampAnnotation::stampColorForSubject(QStringLiteral("Void"));
    const QColor blue = PVStampAnnotation::stampColorForSubject(QString());
    EXPECT_NEAR(red.redF(), 0.481, 0.002);
    EXPECT_NEAR(blue.blueF(), 0.310, 0.002);
    // Case, spaces and hyphens do not matter when a subject is looked up, so these spellings all
    // get the same red as Void.
    for (const char *subject : {"not approved", "Not-Approved", "NotApproved"})
        EXPECT_EQ(PVStampAnnotation::stampColorForSubject(QLatin1String(subject)), red) << subject;
    for (const char *subject : {"", "Top"})
        EXPECT_EQ(PVStampAnnotation::stampColorForSubject(QLatin1String(subject)), blue) << subject;
    // One group of standard subjects has the prefix SH and another SB. Reviewed belongs to neither
    // and gets an empty prefix; further down it is also written without a /Name.
    EXPECT_EQ(PVStampAnnotation::PDFNamePrefixForSubject(QStringLiteral("sign-here")), "SH");
    EXPECT_EQ(PVStampAnnotation::PDFNamePrefixForSubject(QStringLiteral("Information Only")), "SB");
    EXPECT_EQ(PVStampAnnotation::PDFNamePrefixForSubject(QStringLiteral("Reviewed")), "");
    EXPECT_TRUE(PVStampAnnotation::isSignatureSubject(QStringLiteral("Initial Here")));
    EXPECT_FALSE(PVStampAnnotation::isSignatureSubject(QStringLiteral("Approved")));

    // Written: the name of a standard subject (lower case kept), never for another; always blue.
    const struct
    {
        const char *subject;
        const char *name;
    } names[] = {{"Sign Here", "/Name/SHSignHere"}, {"Not Approved", "/Name/SBNotApproved"}, {"accepted", "/Name/SHaccepted"},
                 {"Reviewed", nullptr}};
    for (const auto &row : names) {
        PVStampAnnotation stamp{QLatin1String(row.subject)};
        stamp.setBoundingBox(QRectF(10, 10, 100, 40));
        const QByteArray data = stamp.pdfDataRepresentationsWithOptions({{kPVRepresentationAPStreamNumber, 9}}).value(0);
        EXPECT_TRUE(data.contains("/C[0 0 1]/CA 1")) << row.subject;
        if (row.name)
            EXPECT_TRUE(data.contains(row.name)) << data.constData();
        else
            EXPECT_FALSE(data.contains("/Name")) << data.constData();
    }

    // Read: the subject from /Subj, else the name without its prefix.
    const QString path = write("names.pdf", stampMediaPage({
                                                "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Name /SBFinal >>",
                                                "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Name /Custom >>",
                                                "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Name /SBFinal /Subj (Reviewed) >>",
                                                "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Subj (Approved) /PVSubtext (Dec 19) >>",
                                            }));
    std::unique_ptr<PVDocument> document;
    // In /Annots order: SBFinal loses its prefix and gives Final, Custom has no prefix and stays
    // whole, Reviewed in /Subj wins over SBFinal, and Approved comes from /Subj with no /Name
    // present.
    const auto read = readPage(path, document);
    ASSERT_EQ(read.size(), 4);
    QStringList subjects;
    for (const auto &annotation : read) {
        const auto *stamp = dynamic_cast<const PVStampAnnotation *>(annotation.get());
        ASSERT_TRUE(stamp);
        subjects << stamp->subject();
    }
    EXPECT_EQ(subjects, QStringList({"Final", "Custom", "Reviewed", "Approved"}));
    const auto *dated = static_cast<const PVStampAnnotation *>(read.at(3).get());
    EXPECT_EQ(dated->subtext(), "Dec 19");
    // Approved is a standard subject, but the subtext makes this a dated stamp, which does not
    // count as standard.
    EXPECT_FALSE(dated->isStandardStamp());
    EXPECT_TRUE(static_cast<const PVStampAnnotation *>(read.at(0).get())->isStandardStamp());
}

TEST_F(StampAndMediaAnnotationsTest, StandardAndDatedStampsDrawTheirLook)
{
    // The standard stamp keeps its own colour whatever is set; the dated one draws in its colour.
    auto drawn = [](const PVStampAnnotation &stamp) {
        QImage image(220, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Sets up PDF axes, with the origin at the lower left and y upwards: y = 10 lands on row
        // 80 - 10 = 70. Without the translation the flip would put the drawing above the image.
        painter.translate(0, 80);
        painter.scale(1, -1);
        stamp.drawInContext(painter);
        return image;
    };
    auto dominant = [](const QImage &image) {
        // The darkest pixel is the outline or text colour.
        QColor darkest = Qt::white;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A blank image returns white, whose channels are equal, so the colour margins
                // checked below fail when nothing was drawn.
                if (c.lightness() < darkest.lightness())
                    darkest = c;
            }
        return darkest;
    };
    PVStampAnnotation standard(QStringLiteral("Sign Here"));
    standard.setBoundingBox(QRectF(10, 10, 200, 60));
    standard.setColor(QColor(0, 200, 0));
    const QColor standardInk = dominant(drawn(standard));
    // If the green set above were used, the ink would have red 0 and green 200. Red leading by
    // more than 40 shows that the stamp kept its own colour.
    EXPECT_GT(standardInk.red(), standardInk.green() + 40);
    PVStampAnnotation dated(QStringLiteral("Approved"));
    dated.setSubtext(QStringLiteral("19 Dec 2026 16:31"));
    dated.setBoundingBox(QRectF(10, 10, 200, 60));
    dated.setColor(QColor(0, 0, 200));
    const QImage datedImage = drawn(dated);
    const QColor datedInk = dominant(datedImage);
    EXPECT_GT(datedInk.blue(), datedInk.green() + 40);
    // Two lines: text in the upper and in the lower half of the inner box.
    EXPECT_GT(stampMediaInk(datedImage, QRect(30, 20, 160, 18)), 100);
    // The stamp covers image rows 10 to 69. The first area takes rows 20 to 37 and this one rows
    // 44 to 61, on either side of the middle at 40; both begin 20 pixels inside the left edge, so
    // the sides of the outline are not taken for text.
    EXPECT_GT(stampMediaInk(datedImage, QRect(30, 44, 160, 18)), 100);
    // The picture stamps and an empty stamp draw something in their box.
    for (const char *subject : {"Accepted", "Rejected", ""}) {
        PVStampAnnotation picture{QLatin1String(subject)};
        picture.setBoundingBox(QRectF(10, 10, 60, 60));
        // 200 of 3,600 pixels is a low bar: it tells a picture from an empty box without fixing
        // its shape.
        EXPECT_GT(stampMediaInk(drawn(picture), QRect(10, 10, 60, 60)), 200) << subject;
    }
}

TEST_F(StampAndMediaAnnotationsTest, StampsPolyLineAndCaretSavedIntoFilesAreReadByQpdfPopplerAndUs)
{
    const QString painted = QDir(appHome().rootPath()).filePath("painted.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(painted, 1));
    const QString manual = QDir(appHome().rootPath()).filePath("manual.pdf");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf"), manual));
    // QFile::copy carries over the permissions of the source, and a system file may be read-only,
    // while the save below has to write into this copy.
    QFile::setPermissions(manual, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &path : {painted, manual}) {
        SCOPED_TRACE(path.toStdString());
        // Taken before the document is opened. The file must later begin with exactly these bytes,
        // which shows that the save appends an incremental update and does not rewrite the file.
        const QByteArray before = stampMediaRead(path);
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        const auto provider = document->documentProviders().value(0);
        const double pageHeight = provider->pageInfoForPage(0)->pageRect().height();

        auto sign = std::make_shared<PVStampAnnotation>(QStringLiteral("Sign Here"));
        sign->setBoundingBox(QRectF(60, 60, 200, 60));
        auto approved = std::make_shared<PVStampAnnotation>(QStringLiteral("Approved"));
        approved->setSubtext(QStringLiteral("19 Dec 2026"));
        approved->setBoundingBox(QRectF(60, 200, 200, 60));
        auto accepted = std::make_shared<PVStampAnnotation>(QStringLiteral("Accepted"));
        accepted->setBoundingBox(QRectF(300, 60, 80, 80));
        auto polyline = std::make_shared<PVPolygonAnnotation>(PVPolygonAnnotation::PolyLine);
        polyline->setVertices({QPointF(300, 200), QPointF(350, 260), QPointF(400, 200)});
        // The first line end is left alone, so /LE is expected as the pair /None, /ClosedArrow.
        polyline->setLineEnd2(PVLineEndTypeClosedArrow);
        polyline->setColor(Qt::blue);
        auto caret = std::make_shared<PVCaretAnnotation>();
        caret->setBoundingBox(QRectF(450, 60, 20, 20));
        caret->setColor(Qt::red);
        ASSERT_TRUE(provider->annotationParser()->addAnnotations({sign, approved, accepted, polyline, caret}, 0));
        OVError error;
        ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
        const QByteArray after = stampMediaRead(path);
        EXPECT_TRUE(after.startsWith(before));
        QString check;
        EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path, &check)) << check.toStdString();

        // qpdf: every stamp blue and opaque in its dictionary, with an appearance; names, subtext.
        QSet<QString> names, subtexts;
        int stamps = 0, polylines = 0, carets = 0;
        const QJsonObject objects = AnnotationTestSupport::qpdfObjects(path);
        for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
            // Entries that are not dictionaries turn into empty JSON objects here; their subtype
            // is then an empty string and matches none of the branches.
            const QJsonObject value = it.value().toObject().value("value").toObject();
            const QString subtype = value.value("/Subtype").toString();
            if (subtype == "/Stamp") {
                ++stamps;
                EXPECT_EQ(value.value("/C").toArray(), QJsonArray({0, 0, 1}));
                EXPECT_EQ(value.value("/CA").toDouble(), 1);
                EXPECT_TRUE(value.value("/AP").toObject().contains("/N"));
                names << value.value("/Name").toString();
                subtexts << value.value("/PVSubtext").toString();
            } else if (subtype == "/PolyLine") {
                ++polylines;
                EXPECT_EQ(value.value("/LE").toArray(), QJsonArray({"/None", "/ClosedArrow"}));
                // Three points are written as x and y: 3 x 2 = 6 numbers.
                EXPECT_EQ(value.value("/Vertices").toArray().size(), 6);
            } else if (subtype == "/Caret") {
                ++carets;
            }
        }
        EXPECT_EQ(stamps, 3);
        EXPECT_EQ(polylines, 1);
        EXPECT_EQ(carets, 1);
        EXPECT_TRUE(names.contains("/SHSignHere"));
        EXPECT_TRUE(names.contains("/SBApproved"));
        EXPECT_TRUE(names.contains("/SHAccepted"));
        // Depending on its JSON format, qpdf marks text strings with u: or leaves them bare, so
        // both forms are accepted.
        EXPECT_TRUE(subtexts.contains("u:19 Dec 2026") || subtexts.contains("19 Dec 2026")) << QStringList(subtexts.values()).join(",").toStdString();

        // pdftoppm shows the stamps (their appearance streams) where they were placed.
        QProcess pdftoppm;
        const QString base = QDir(appHome().rootPath()).filePath("shown");
        // At 72 dots per inch one pixel is one PDF point, so annotation boxes can serve as pixel
        // areas. With -singlefile the output is shown.png, without a page number in its name.
        pdftoppm.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path, base});
        ASSERT_TRUE(pdftoppm.waitForFinished(120000));
        const QImage shown(base + ".png");
        ASSERT_FALSE(shown.isNull());
        for (const auto &stamp : {sign, approved, accepted}) {
            const QRectF box = stamp->boundingBox();
            // In PDF y runs upwards, so QRectF::bottom(), the larger y, is the upper edge on the
            // page. On a page 792 points high, a box from y = 60 to 120 starts at row 792 - 120 =
            // 672.
            const QRect area(int(box.left()), int(pageHeight - box.bottom()), int(box.width()), int(box.height()));
            // An eighth of the box must be inked: 200 x 60 / 8 = 1,500 pixels for the two text
            // stamps and 80 x 80 / 8 = 800 for the picture stamp.
            EXPECT_GT(stampMediaInk(shown, area), area.width() * area.height() / 8) << stamp->subject().toStdString();
        }

        // Reopened: each mark once, as its kind; a second save appends nothing.
        std::unique_ptr<PVDocument> reread;
        const auto read = readPage(path, reread);
        QStringList subjects;
        int readPolylines = 0, readCarets = 0;
        for (const auto &annotation : read) {
            if (const auto *stamp = dynamic_cast<const PVStampAnnotation *>(annotation.get())) {
                subjects << stamp->subject();
                EXPECT_TRUE(stamp->hasAppearanceStream());
            }
            // A polyline is a mode of the polygon class and reports the polygon type. The
            // comparison adds 0 or 1.
            readPolylines += annotation->type() == PVAnnotationTypePolygon;
            readCarets += annotation->type() == PVAnnotationTypeCaret;
        }
        subjects.sort();
        EXPECT_EQ(subjects, QStringList({"Accepted", "Approved", "Sign Here"}));
        EXPECT_EQ(readPolylines, 1);
        EXPECT_EQ(readCarets, 1);
        reread->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        // Nothing has changed since reading, so an equal file size shows that parsed annotations
        // are not taken for new ones.
        ASSERT_TRUE(reread->documentProviders().value(0)->saveChangedAnnotationsWithError(&error));
        EXPECT_EQ(stampMediaRead(path).size(), after.size());
    }
}

TEST_F(StampAndMediaAnnotationsTest, AStampsPictureIsFoundInItsAppearanceAndLoopsOrDepthsEndTheSearch)
{
    // 4: a stamp whose appearance places an image; 5: one whose forms loop; 6: one 10,000 forms deep.
    const QByteArray pixels(12, '\x80');
    // These become objects 7 to 10. Form 7 paints image 10 over 10 units of its 20-unit box, forms
    // 8 and 9 name each other and so make the loop, and image 10 has 2 x 2 pixels of 3 bytes,
    // hence the 12 bytes above.
    QList<QByteArray> others{
        stampMediaStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /Im 10 0 R >> >>", "q 10 0 0 10 0 0 cm /Im Do Q"),
        stampMediaStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /F 9 0 R >> >>", ""),
        stampMediaStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /F 8 0 R >> >>", ""),
        stampMediaStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", pixels),
    };
    constexpr int depth = 10000;
    for (int i = 0; i < depth; ++i) {
        // Form i is object 11 + i and names object 12 + i, the next in the chain. The last one, i
        // = 9999, has no resources, so the chain ends without an image. A search that recursed
        // once for each form could run out of stack here.
        const QByteArray next = i + 1 < depth ? "/Resources << /XObject << /F " + QByteArray::number(12 + i) + " 0 R >> >>" : QByteArray();
        others << stampMediaStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20] " + next, "");
    }
    const QString path = write("pictures.pdf", stampMediaPage({
                                                   "<< /Type /Annot /Subtype /Stamp /Rect [10 10 30 30] /AP << /N 7 0 R >> >>",
                                                   "<< /Type /Annot /Subtype /Stamp /Rect [40 10 60 30] /AP << /N 8 0 R >> >>",
                                                   "<< /Type /Annot /Subtype /Stamp /Rect [70 10 90 30] /AP << /N 11 0 R >> >>",
                                               },
                                               others));
    std::unique_ptr<PVDocument> document;
    const auto read = readPage(path, document);
    ASSERT_EQ(read.size(), 3);
    auto *picture = dynamic_cast<PVStampAnnotation *>(read.at(0).get());
    ASSERT_TRUE(picture);
    const QImage found = picture->loadImageWithError();
    EXPECT_EQ(found.size(), QSize(2, 2));
    // The image covers 10 of 20 units in each direction: 10 / 20 = 0.5.
    EXPECT_NEAR(picture->imageTransform().m11(), 0.5, 1e-6);
    EXPECT_NEAR(picture->imageTransform().m22(), 0.5, 1e-6);
    QElapsedTimer timer;
    timer.start();
    // Index 1 is the looping stamp and 2 the deep one. The time limit covers both searches
    // together, so work that grows much faster than the number of forms fails the test.
    for (int i = 1; i < 3; ++i) {
        auto *stamp = static_cast<PVStampAnnotation *>(read.at(i).get());
        EXPECT_TRUE(stamp->loadImageWithError().isNull()) << i;
    }
    EXPECT_LT(timer.elapsed(), 60000);
}

// ---- Sound, rich media, screen ------------------------------------------------------------------

TEST_F(StampAndMediaAnnotationsTest, SoundsBecomeCafFilesOnlyInAFormatAPlayerTakes)
{
    const QByteArray samples(400, '\x10');
    // The rows that do not play each break one condition: 12 bits, no /B, no /C, rate 0, rate
    // 500000 and 9 channels. A missing value is refused and not filled with a default, though a
    // missing /E is accepted, as the second row shows.
    const struct
    {
        const char *entries;
        bool plays;
        quint32 channels, bits;
    } rows[] = {
        {"/R 8000 /C 1 /B 16 /E /Signed", true, 1, 16},
        {"/R 44100 /C 2 /B 8", true, 2, 8},
        {"/R 22050 /C 3 /B 24", true, 3, 24}, // 400 bytes: 44 whole frames of 9
        {"/R 8000 /C 1 /B 12", false, 0, 0},
        {"/R 8000 /C 1", false, 0, 0},
        {"/R 8000 /B 16", false, 0, 0},
        {"/R 0 /C 1 /B 16", false, 0, 0},
        {"/R 500000 /C 1 /B 16", false, 0, 0},
        {"/R 8000 /C 9 /B 16", false, 0, 0},
    };
    QList<QByteArray> annotations, others;
    const int count = int(std::size(rows));
    for (int i = 0; i < count; ++i) {
        // The nine annotations take objects 4 to 12, so sound i is object 4 + 9 + i and the first
        // annotation points to 13. Both lists must stay in step for this pairing.
        annotations << "<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /Name /Speaker /Sound " + QByteArray::number(4 + count + i)
                           + " 0 R >>";
        others << stampMediaStream("/Type /Sound " + QByteArray(rows[i].entries), samples);
    }
    const QString path = write("sounds.pdf", stampMediaPage(annotations, others));
    std::unique_ptr<PVDocument> document;
    const auto read = readPage(path, document);
    ASSERT_EQ(read.size(), count);
    // An optional second judge: where the tool is not installed, the files are checked by
    // stampMediaReadCaf alone.
    const bool haveSndfile = !QStandardPaths::findExecutable(QStringLiteral("sndfile-info")).isEmpty();
    QSet<QString> files;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].entries);
        const auto *sound = dynamic_cast<const PVSoundAnnotation *>(read.at(i).get());
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->iconName(), "Speaker");
        EXPECT_EQ(sound->linkType(), 5);
        if (!rows[i].plays) {
            EXPECT_TRUE(sound->URL().isEmpty());
            continue;
        }
        ASSERT_FALSE(sound->URL().isEmpty());
        const QString file = sound->URL().toLocalFile();
        files << file;
        EXPECT_EQ(QFileInfo(file).dir().dirName(), "ZAZUVEda");
        EXPECT_TRUE(file.endsWith(".caf"));
        const StampMediaCaf caf = stampMediaReadCaf(stampMediaRead(file));
        ASSERT_TRUE(caf.valid);
        // Bytes in one frame: 3 channels of 24 bits give 72 / 8 = 9. A packet holds one frame, so
        // bytesPerPacket must have the same value.
        const quint32 frame = rows[i].channels * rows[i].bits / 8;
        EXPECT_EQ(caf.channels, rows[i].channels);
        EXPECT_EQ(caf.bits, rows[i].bits);
        EXPECT_EQ(caf.bytesPerPacket, frame);
        EXPECT_EQ(caf.framesPerPacket, 1u);
        EXPECT_EQ(caf.flags, 0u);
        // Integer division drops an incomplete last frame: 400 / 9 = 44 and 44 x 9 = 396, so the
        // last 4 bytes are left out. With 2-byte frames all 400 bytes remain.
        EXPECT_EQ(caf.dataBytes, qint64(samples.size() / frame * frame));
        if (haveSndfile) {
            QProcess info;
            info.start("sndfile-info", {file});
            ASSERT_TRUE(info.waitForFinished(60000));
            const QString text = QString::fromUtf8(info.readAllStandardOutput());
            EXPECT_TRUE(text.contains(QStringLiteral("Frames      : %1").arg(samples.size() / frame))) << text.toStdString();
        }
    }
    // Each playable sound needs a path of its own; a shared name would let one overwrite another.
    EXPECT_EQ(files.size(), 3);

    // The writer alone: a path that cannot be written leaves nothing and says so.
    OVError error;
    EXPECT_FALSE(OVAudioFileWriter::writeFile(QDir(appHome().rootPath()).filePath("missing/x.caf"), {8000, 1, 16}, samples, &error));
    EXPECT_FALSE(error.domain().isEmpty());
    // With no channels a frame has 0 bytes, and the answer must be 0 frames instead of a division
    // by zero.
    EXPECT_EQ(OVAudioFileWriter::frameCount({8000, 0, 16}, 400), 0u);
}

TEST_F(StampAndMediaAnnotationsTest, RichMediaAndScreensFindTheirVideoAndKeepItInTheTemporaryFolder)
{
    const QByteArray clip = "RIFF....AVI fake clip";
    // The annotations are objects 4 to 7, so the embedded file they share is object 8. In the
    // second one player.swf comes first but has no /EF data, so the search must go on to clip.avi.
    const QString path = write(
        "media.pdf",
        stampMediaPage(
            {
                "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 100 80] /RichMediaContent << /Configurations [ << /Instances [ << /Params "
                "<< /FlashVars (autoPlay=true&source=https://example.com/clip.mp4&skin=SkinOverAll.swf) >> >> ] >> ] "
                "/Assets << /Names [ (a.mp4) << /F (a.mp4) /EF << /F 8 0 R >> >> ] >> >> >>",
                "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 100 80] /NM (intro) /RichMediaContent << /Assets << /Names [ "
                "(player.swf) << /F (player.swf) >> (clip.avi) << /F (clip.avi) /EF << /F 8 0 R >> >> ] >> >> "
                "/RichMediaSettings << /Activation << /Condition /PO >> >> >>",
                "<< /Type /Annot /Subtype /Screen /Rect [0 0 100 80] /A << /S /Rendition /R << /C << /N (Clip one) "
                "/D << /F (movie.avi) /EF << /F 8 0 R >> >> >> >> >> >>",
                "<< /Type /Annot /Subtype /Screen /Rect [0 0 100 80] /A << /S /Rendition /R << /C << /N (../../../../etc/hostname.avi) "
                "/D << /F (x) /EF << /F 8 0 R >> >> >> >> >> >>",
            },
            {stampMediaStream("/Type /EmbeddedFile", clip)}));
    std::unique_ptr<PVDocument> document;
    const auto read = readPage(path, document);
    ASSERT_EQ(read.size(), 4);
    const auto *linked = dynamic_cast<const PVRichMediaAnnotation *>(read.at(0).get());
    const auto *embedded = dynamic_cast<const PVRichMediaAnnotation *>(read.at(1).get());
    const auto *screen = dynamic_cast<const PVScreenAnnotation *>(read.at(2).get());
    const auto *hostile = dynamic_cast<const PVScreenAnnotation *>(read.at(3).get());
    ASSERT_TRUE(linked && embedded && screen && hostile);
    // This annotation offers both a source address in its FlashVars and an embedded a.mp4; the
    // address wins.
    EXPECT_EQ(linked->URL(), QUrl("https://example.com/clip.mp4"));
    EXPECT_TRUE(linked->controlsEnabled());
    EXPECT_FALSE(linked->autoplayEnabled());
    EXPECT_EQ(linked->linkType(), 3);

    const QString uid = document->UID();
    const QString ours = QDir(QFileInfo(embedded->URL().toLocalFile()).path()).dirName();
    EXPECT_EQ(ours, "ZAZUVEda");
    // The name joins /NM, here intro, with the base name of the asset, clip. The part between the
    // underscores is left open by these checks.
    EXPECT_TRUE(QFileInfo(embedded->URL().toLocalFile()).fileName().startsWith("introclip_")) << embedded->URL().toString().toStdString();
    EXPECT_TRUE(embedded->URL().toLocalFile().endsWith("_0.avi"));
    EXPECT_FALSE(embedded->controlsEnabled());
    // Autoplay follows /Condition /PO, which in PDF activates the media when its page opens. The
    // linked annotation has autoPlay=true among its FlashVars but no such condition, and its
    // autoplay stays off.
    EXPECT_TRUE(embedded->autoplayEnabled());
    EXPECT_EQ(stampMediaRead(embedded->URL().toLocalFile()), clip);

    // The clip's name has no extension: the file name of its data is used.
    EXPECT_TRUE(QFileInfo(screen->URL().toLocalFile()).fileName().startsWith("movie_")) << screen->URL().toString().toStdString();
    EXPECT_FALSE(screen->controlsEnabled());
    EXPECT_EQ(screen->linkType(), 3);
    // A name that climbs out becomes letters and digits inside the folder.
    ASSERT_FALSE(hostile->URL().isEmpty());
    // Folder, file name and content are checked together, so a name that was made harmless but
    // lost its data would fail too.
    const QFileInfo confined(hostile->URL().toLocalFile());
    EXPECT_EQ(confined.dir().dirName(), "ZAZUVEda");
    EXPECT_FALSE(confined.fileName().contains(".."));
    EXPECT_EQ(stampMediaRead(confined.filePath()), clip);
}

TEST_F(StampAndMediaAnnotationsTest, RenditionsFindTheScreenTheyPlayAndThePageListCanBeReplaced)
{
    // 4 plays screen 5 on its page; 6 names a screen of no page.
    const QString path = write("renditions.pdf",
                               stampMediaPage({
                                   "<< /Type /Annot /Subtype /Screen /Rect [0 0 50 50] /A << /S /Rendition /OP 0 /AN 5 0 R >> >>",
                                   "<< /Type /Annot /Subtype /Screen /Rect [60 0 110 50] >>",
                                   "<< /Type /Annot /Subtype /Screen /Rect [120 0 170 50] /A << /S /Rendition /OP 0 /AN 7 0 R >> >>",
                               },
                                              {"<< /Type /Annot /Subtype /Screen /Rect [0 0 1 1] >>"}));
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    const auto provider = document->documentProviders().value(0);
    PVFileAnnotationProvider *store = provider->annotationParser()->fileAnnotationProvider();
    const auto read = store->annotationsForPage(0);
    ASSERT_EQ(read.size(), 3);
    const auto *player = dynamic_cast<const PVScreenAnnotation *>(read.at(0).get());
    ASSERT_TRUE(player && player->action());
    const auto rendition = std::dynamic_pointer_cast<PVActionMedia>(player->action());
    ASSERT_TRUE(rendition);
    // This compares shared pointers: the action must refer to the very object in the page's list,
    // not to a second one parsed from object 5.
    EXPECT_EQ(rendition->annotation(), read.at(1));
    EXPECT_EQ(rendition->annotationAddress(), nullptr);
    const auto lost = std::dynamic_pointer_cast<PVActionMedia>(static_cast<const PVScreenAnnotation *>(read.at(2).get())->action());
    ASSERT_TRUE(lost);
    // Object 7 exists in the file, but the page does not list it. The action is kept with neither
    // an annotation nor an address, so code that plays it must expect null.
    EXPECT_EQ(lost->annotation(), nullptr);
    EXPECT_EQ(lost->annotationAddress(), nullptr);

    // A replaced list takes the page; none drops it, and the next read parses the file again.
    auto caret = std::make_shared<PVCaretAnnotation>();
    // Besides storing the list, this must tie the caret to its page and document provider, which
    // the test does not set itself.
    store->setAnnotations(QList<PVAnnotationRef>{caret}, 0);
    EXPECT_EQ(store->annotationsForPage(0), QList<PVAnnotationRef>{caret});
    EXPECT_EQ(caret->page(), 0u);
    EXPECT_EQ(caret->documentProvider(), provider);
    store->setAnnotations(std::nullopt, 0);
    const auto again = store->annotationsForPage(0);
    EXPECT_EQ(again.size(), 3);
    // Removing the deleted ones counts them.
    again.at(0)->setDeleted(true);
    again.at(2)->setDeleted(true);
    // Two of three are marked, so one is left. The next read must return that shortened list;
    // parsing the file again would bring back three.
    EXPECT_EQ(store->removeDeletedAnnotations(), 2);
    EXPECT_EQ(store->annotationsForPage(0).size(), 1);
}
