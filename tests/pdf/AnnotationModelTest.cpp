/*
 * Exercises the annotation code end to end: small PDFs are built from raw object bodies, opened as
 * a PVDocument, read through the annotation parser of its document provider, edited, saved and
 * read again. Saves to the PDF itself are judged on the bytes left on disk, by qpdf and by what
 * poppler sees, so that a writer and a reader that agree only with each other do not pass.
 * Re-reading goes through a newly opened document, because the one that was edited would answer
 * from memory. The other tests work on annotation objects alone: drawing, hit testing, number
 * formatting, clipboard archives. A fake provider stands beside the file's own where the parser's
 * merging, saving and notification rules are checked.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"

#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "viewers/OVPVWatermarkAnnotation.h"

#include "AnnotationTestSupport.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

using PDFFixtureBuilder::classicPDF;

// A file that cannot be opened gives the same empty array as an empty file; a caller that cares
// about the difference has to check it.
QByteArray annotationModelReadAll(const QString &path)
{
    // The file object is local, so the handle is closed on return and a later save or rename meets
    // no open handle from here.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One 300 × 300 page with the given annotation dictionaries as objects 4, 5, ...
QByteArray annotationModelPage(const QList<QByteArray> &annotations, const QList<QByteArray> &extra = {})
{
    // Builds the /Annots entries by object number: the catalog, page tree and page take 1 to 3, so
    // two annotations give "4 0 R 5 0 R ".
    QByteArray references;
    for (int i = 0; i < annotations.size(); ++i)
        references += QByteArray::number(4 + i) + " 0 R ";
    // The order of the bodies is their numbering, so an object put in before the annotations would
    // shift the references built above.
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + references + "] >>"};
    // Extra objects follow the annotations: with two annotations the first extra one is object 6,
    // which is the number an annotation has to use to refer to it.
    return classicPDF(bodies + annotations + extra);
}

// Opaque pixels of an image.
int annotationModelInk(const QImage &image, QRect *bounds = nullptr)
{
    // Counts pixels whose alpha is above 128, so the faint edge pixels of antialiasing count
    // neither as ink nor towards the bounds.
    int count = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                ++count;
                // Uniting with a null rectangle gives the other one, so the first hit starts the
                // box. Without any ink the box stays null. As a QRect its bottom right is the last
                // painted pixel itself, not the one beyond.
                box |= QRect(x, y, 1, 1);
            }
    if (bounds)
        *bounds = box;
    return count;
}

// A second source of annotations: hands out its list, takes what it is given when it accepts,
// and saves with the outcome it is told.
class AnnotationModelStore : public PVAnnotationProvider
{
public:
    // The parser learns from this mask which calls a provider takes part in; it is a plain field
    // so that a test can withdraw an ability half way.
    quint32 capabilities() const override { return m_capabilities; }
    QList<PVAnnotationRef> annotationsForPage(quint64 page) override { return m_pages.value(page); }
    bool addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page) override
    {
        // A refusal leaves the list as it was, so the annotation is not in the store afterwards.
        if (!m_accepts)
            return false;
        m_pages[page] += annotations;
        return true;
    }
    bool saveAnnotationsWithError(OVError *error) override
    {
        // Counted before the outcome is decided, so a failing save still shows that the provider
        // was asked.
        ++m_saves;
        // The error text and the return value are set separately: a store may succeed or fail with
        // or without a message. A store without a message leaves the caller's error as it is.
        if (!m_saveError.isEmpty())
            OVError::fail(error, OVError(OVError::appDomain(), 7, m_saveError));
        return m_saveSucceeds;
    }
    PVAnnotationsByPageIndex dirtyAnnotations() const override
    {
        // Worked out afresh from the annotations' own flags. The page key appears with the first
        // dirty annotation, so a page without changes is absent from the result instead of present
        // with an empty list.
        PVAnnotationsByPageIndex dirty;
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
            for (const auto &annotation : it.value())
                if (annotation->isDirty())
                    dirty[it.key()] << annotation;
        return dirty;
    }
    void didChangeAnnotation(const PVAnnotationRef &annotation, const PVAnnotationRef &original, const QStringList &,
                             const QVariantMap &) override
    {
        // Keeps annotation and original as a pair, so a test can see what the parser passes as the
        // original when the notification names none.
        m_changes << std::make_pair(annotation, original);
    }

    // Starts with the abilities to add, save, report dirty annotations, hear of changes and hold a
    // delegate.
    quint32 m_capabilities = AnswersAdd | AnswersSave | AnswersDirty | AnswersChanges | TakesDelegate;
    QHash<quint64, QList<PVAnnotationRef>> m_pages;
    // Refuses additions unless a test says otherwise, which is what makes an addition with this
    // store alone fail.
    bool m_accepts = false;
    bool m_saveSucceeds = true;
    QString m_saveError;
    int m_saves = 0;
    QList<std::pair<PVAnnotationRef, PVAnnotationRef>> m_changes;
};

// Gives the tests an application home to write into, and two helpers that put a PDF there and
// return its path.
class AnnotationModelTest : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
    QString copyOf(const QString &source, const QString &name)
    {
        // Tests that save into the PDF need a copy of their own, since an installed file must stay
        // as it is.
        const QString path = QDir(appHome().rootPath()).filePath(name);
        // QFile::copy does not overwrite, so a leftover of the same name would make the copy fail.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        // The copy takes over the permissions of its source, and installed documents are usually
        // read-only; without write permission the save under test could not append to it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
};

} // namespace

// ---- The model ----------------------------------------------------------------------------------

TEST_F(AnnotationModelTest, CapabilitiesDescriptionAndMigration)
{
    // Registration fills the table from subtype to class; the lookups below, "Watermark" above
    // all, depend on it.
    PVRegisterAnnotationClasses();
    OVPVWatermarkAnnotation::registerAnnotationClass();
    const struct
    {
        PVAnnotationRef annotation;
        bool editable, movable, resizable, overlay;
    } kinds[] = {
        {PVAnnotation::create(), false, false, true, false},
        {std::make_shared<PVLinkAnnotation>(), true, true, true, true},
        {std::make_shared<PVHighlightAnnotation>(), true, false, true, false},
        {std::make_shared<PVShapeAnnotation>(), true, true, true, false},
        {std::make_shared<OVPVWatermarkAnnotation>(), true, true, true, false},
    };
    // The rows show that the three abilities are independent: a plain annotation is resizable
    // without being editable, and a highlight is editable and resizable but cannot be moved.
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.annotation->className().toStdString());
        EXPECT_EQ(kind.annotation->isEditable(), kind.editable);
        EXPECT_EQ(kind.annotation->isMovable(), kind.movable);
        EXPECT_EQ(kind.annotation->isResizable(), kind.resizable);
        EXPECT_EQ(kind.annotation->isOverlay(), kind.overlay);
    }

    // The subtype table: the least derived class of each subtype, "Link" always the link.
    EXPECT_EQ(PVAnnotationClassForSubtype("Underline"), "PVHighlightAnnotation");
    EXPECT_EQ(PVAnnotationClassForSubtype("Circle"), "PVShapeAnnotation");
    EXPECT_EQ(PVAnnotationClassForSubtype("Watermark"), "OVPVWatermarkAnnotation");
    // A subtype without a class of its own falls back to the base class instead of giving an empty
    // name.
    EXPECT_EQ(PVAnnotationClassForSubtype("Popup"), "PVAnnotation");

    // The setters are what mark the annotation as changed, which is why the description is
    // expected to contain DIRTY.
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(10, 20, 30, 40));
    square->setContents(QStringLiteral("Fuel"));
    square->setAlpha(0.5);
    const QString description = square->description();
    EXPECT_TRUE(description.startsWith("<PVShapeAnnotation 0x")) << description.toStdString();
    // The box is printed as two corners, not as origin and size: x 10 with width 30 gives 40, and
    // y 20 with height 40 gives 60. The index has a text of its own until the annotation has been
    // saved to a page.
    for (const char *piece : {"type:32(Square)", " DIRTY", " EDITABLE", " contents:Fuel", " indexOnPage:<NONE YET - NOT SAVED>",
                              " boundingBox:[10.000 20.000 40.000 60.000]", " alpha:0.5", " lineWidth:1.0", " page:0"})
        EXPECT_TRUE(description.contains(QLatin1String(piece))) << piece << " in " << description.toStdString();
    EXPECT_TRUE(description.endsWith(">"));

    // Archives before version 2 carry no usable flags; version 3 passes unchanged.
    const QVariantMap stored{{"flags", 0}, {"contents", "x"}};
    // The same map gives two results depending on the version passed: stored flags of 0 become 4
    // when it is said to come from version 1, and stay 0 for version 3.
    EXPECT_EQ(square->migrateExternalRepresentation(stored, PVModel::keyedArchiveFormat(), 1)->value("flags").toInt(), 4);
    EXPECT_EQ(*square->migrateExternalRepresentation(stored, PVModel::keyedArchiveFormat(), 3), stored);
}

// The date of the last edit is the edit's; loading or saving (clearing the flag) keeps it.
TEST_F(AnnotationModelTest, LastModifiedIsTheDateOfTheEdit)
{
    const QString path = write("dated.pdf", annotationModelPage({"<< /Type /Annot /Subtype /Square /Rect [10 10 60 40] /IC [0 1 0] "
                                                                  "/M (D:20200102030405Z) /C [1 0 0] >>"}));
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const QList<PVAnnotationRef> read = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(read.size(), 1);
    // The trailing Z of the file's date means UTC, so the expected value has to be built in UTC
    // too; in local time the comparison would depend on the machine's time zone.
    const QDateTime fileDate(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_EQ(read.first()->lastModified(), fileDate);
    EXPECT_FALSE(read.first()->isDirty());

    auto fresh = std::make_shared<PVShapeAnnotation>();
    // The old date is set first because setDirty(true) replaces it with the present time; the
    // other way round the stamp would be overwritten and the comparison below would fail.
    fresh->setLastModified(fileDate);
    fresh->setDirty(true);
    const QDateTime edited = fresh->lastModified();
    EXPECT_GT(edited, fileDate);
    fresh->setLastModified(fileDate);
    // Clearing the flag has to leave the date alone, since that is what happens after a load or a
    // save.
    fresh->setDirty(false);
    EXPECT_EQ(fresh->lastModified(), fileDate);

    // Saving another annotation leaves the square's /M as the file has it.
    auto added = std::make_shared<PVShapeAnnotation>();
    added->setBoundingBox(QRectF(100, 100, 20, 20));
    // Only the new square is changed here; the one read from the file is clean, so its dictionary
    // has no reason to be written again.
    ASSERT_TRUE(provider->annotationParser()->addAnnotations({added}, 0));
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    auto reread = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    const auto again = reread->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again.first()->lastModified(), fileDate);
    // A PDF date holds whole seconds. The expected value therefore drops the milliseconds: an edit
    // at 12:00:05.678 is read back as 12:00:05.000.
    EXPECT_EQ(again.at(1)->lastModified(), added->lastModified().addMSecs(-added->lastModified().time().msec()));
}

// ---- Drawing and page geometry ------------------------------------------------------------------

TEST_F(AnnotationModelTest, BorderDashesImagesHitsAndReadingOrder)
{
    // Dash lengths are the stored dashes times the line width: {3, 1, 2} at width 2 gives {6, 2,
    // 4}, and a single 3 gives a dash and a gap of 6. A dashed border without dashes still gets a
    // pattern, and a solid one gives none even if dashes are stored.
    const struct
    {
        PVAnnotationBorderStyle style;
        double width;
        QList<double> dashes;
        QList<double> expected;
    } dashes[] = {
        {PVAnnotationBorderStyleDashed, 2, {}, {60, 60}},
        {PVAnnotationBorderStyleDashed, 2, {3}, {6, 6}},
        {PVAnnotationBorderStyleDashed, 2, {3, 1, 2}, {6, 2, 4}},
        {PVAnnotationBorderStyleSolid, 2, {3}, {}},
    };
    for (const auto &row : dashes) {
        PVShapeAnnotation shape;
        shape.setBorderStyle(row.style);
        shape.setLineWidth(row.width);
        shape.setDashArray(row.dashes);
        EXPECT_EQ(shape.borderDashLengths(), row.expected);
        // The image is only there to carry a painter. Its pixels are neither filled nor read; what
        // counts is the pen left on the painter.
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        shape.prepareBorderStyleInContext(painter);
        // Qt counts in pen widths, and repeats an odd pattern.
        QList<qreal> pattern;
        // For {6, 2, 4} at width 2 this gives 3, 1, 2. Qt wants an even number of entries, so the
        // pattern is written out twice: 3, 1, 2, 3, 1, 2. Doubling keeps dashes and gaps
        // alternating as they would if the odd pattern ran on.
        for (const double length : row.expected)
            pattern << length / row.width;
        if (pattern.size() % 2)
            pattern += QList<qreal>(pattern);
        // A solid border has no expected dashes, so only its pen width is compared.
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(painter.pen().dashPattern(), pattern);
        }
        EXPECT_EQ(painter.pen().widthF(), row.width);
    }

    // A filled box fitted into 220 × 120 with a margin of 10: 100 × 50 is scaled by 2 and fills
    // the area; 100 × 100 is scaled by 1 and, centred, shifted by 50 across.
    const QVariantMap margin{{kPVAnnotationMargin, QVariant::fromValue(QMarginsF(10, 10, 10, 10))}};
    // Starts from the same margin, so the rows differ in centring alone.
    QVariantMap centred = margin;
    centred.insert(kPVAnnotationDrawCentered, true);
    const struct
    {
        QRectF box;
        QVariantMap options;
        QRect painted;
    } images[] = {
        {QRectF(0, 0, 100, 50), margin, QRect(10, 10, 200, 100)},
        {QRectF(40, 40, 100, 50), centred, QRect(10, 10, 200, 100)},
        {QRectF(0, 0, 100, 100), centred, QRect(60, 10, 100, 100)},
        {QRectF(0, 0, 100, 100), margin, QRect(10, 10, 100, 100)},
    };
    // The second row's box starts at (40, 40) yet fills the same area as the first: where a box
    // lies on its page has no effect on its image.
    for (const auto &row : images) {
        PVShapeAnnotation shape;
        shape.setBoundingBox(row.box);
        shape.setColor(Qt::blue);
        shape.setFillColor(Qt::blue);
        shape.setBorderStyle(PVAnnotationBorderStyleSolid);
        QImage image = shape.imageWithSize(QSizeF(220, 120), row.options);
        ASSERT_FALSE(image.isNull());
        // The image may have more pixels than the size asked for, for example 440 × 240 at a ratio
        // of 2. Setting the ratio to 1 and scaling to 220 × 120 brings it to the units of the
        // expected rectangles.
        image.setDevicePixelRatio(1);
        image = image.scaled(220, 120);
        QRect painted;
        annotationModelInk(image, &painted);
        // Border and edge smoothing may move a corner slightly, so two pixels of distance, across
        // and down together, are allowed.
        EXPECT_LE((painted.topLeft() - row.painted.topLeft()).manhattanLength(), 2) << row.box.width();
        EXPECT_LE((painted.bottomRight() - row.painted.bottomRight()).manhattanLength(), 2) << row.box.width();
    }
    // There is no scale that fits a box without area, so the result is a null image instead of a
    // blank one; a width of 0 is enough even when the height is 40.
    PVShapeAnnotation empty;
    EXPECT_TRUE(empty.imageWithSize(QSizeF(100, 100)).isNull());
    empty.setBoundingBox(QRectF(10, 10, 0, 40));
    EXPECT_TRUE(empty.imageWithSize(QSizeF(100, 100)).isNull());

    // A deleted annotation draws nothing, not even its border.
    PVShapeAnnotation deleted;
    deleted.setBoundingBox(QRectF(0, 0, 50, 50));
    deleted.setBorderStyle(PVAnnotationBorderStyleSolid);
    deleted.setLineWidth(4);
    // Shows first that this border does leave ink; otherwise the zero after deletion would prove
    // nothing.
    EXPECT_GT(annotationModelInk(deleted.imageWithSize(QSizeF(50, 50))), 0);
    deleted.setDeleted(true);
    EXPECT_EQ(annotationModelInk(deleted.imageWithSize(QSizeF(50, 50))), 0);

    PVShapeAnnotation box;
    box.setBoundingBox(QRectF(10, 10, 20, 20));
    // The far edge belongs to the box: 10 + 20 = 30 is a hit and 31 is not.
    EXPECT_TRUE(box.hitTest(QPointF(30, 20)));
    EXPECT_TRUE(box.hitTest(QPointF(10, 10)));
    EXPECT_FALSE(box.hitTest(QPointF(31, 20)));
    // Half the line width goes on each side: with a width of 4 the origin moves from 10 to 8 and
    // the size grows from 20 to 24.
    EXPECT_EQ(PVOutsetRectForLineWidth(QRectF(10, 10, 20, 20), 4), QRectF(8, 8, 24, 24));

    // Tops 700, 700, 500 with x 50, 300, 10: x 300, x 50, then the lower one.
    QList<PVAnnotationRef> order;
    // Page coordinates grow upwards, so the top is y plus height: 600 + 100 and 650 + 50 are both
    // 700, 400 + 100 is 500. Comparing y alone would put the box at x 300 before the one at x 50
    // for the wrong reason.
    for (const QRectF &rect : {QRectF(50, 600, 10, 100), QRectF(10, 400, 10, 100), QRectF(300, 650, 10, 50)}) {
        auto shape = std::make_shared<PVShapeAnnotation>();
        shape->setBoundingBox(rect);
        order << shape;
    }
    // std::sort needs a strict order, so the three-way result counts as "before" only when it is
    // negative; accepting 0 would break that requirement.
    std::sort(order.begin(), order.end(), [](const PVAnnotationRef &a, const PVAnnotationRef &b) { return a->compareByPositionOnPage(*b) < 0; });
    EXPECT_EQ(order.at(0)->boundingBox().x(), 300);
    EXPECT_EQ(order.at(1)->boundingBox().x(), 50);
    EXPECT_EQ(order.at(2)->boundingBox().x(), 10);
}

// A subtype without a kind shows the file's appearance, unless its flags make it invisible; its
// rectangle on a turned page is found in view space.
TEST_F(AnnotationModelTest, PlainAnnotationsShowTheirAppearanceUnlessInvisible)
{
    // The form's /BBox is 40 × 20, the same size as both annotation rectangles, so it is drawn
    // without being stretched.
    const QByteArray appearance = "<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Length 28 >>\nstream\n0 0 1 rg 0 0 40 20 re f\nendstream";
    // Both annotations share the appearance in object 6 and differ only in /F: 5 is 4 with the
    // lowest bit added, which PDF defines as Invisible. A difference in ink can therefore come
    // only from that flag.
    const QString path = write("plain.pdf", classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 /Annots [4 0 R 5 0 R] >>",
                                                        "<< /Type /Annot /Subtype /Projection /F 4 /Rect [10 10 50 30] /AP << /N 6 0 R >> >>",
                                                        "<< /Type /Annot /Subtype /Projection /F 5 /Rect [10 10 50 30] /AP << /N 6 0 R >> >>",
                                                        appearance}));
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    const auto annotations = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(annotations.size(), 2);
    int painted[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(annotations.at(i)->type(), PVAnnotationTypeUndefined);
        EXPECT_TRUE(annotations.at(i)->hasAppearanceStream());
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so without the fill the ink count would be
        // meaningless.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        annotations.at(i)->drawInContext(painter);
        // Painting has to be finished before the pixels are read.
        painter.end();
        painted[i] = annotationModelInk(image);
    }
    // The whole box would be 40 × 20 = 800 pixels. Asking for more than half leaves room for
    // smoothed edges while still telling a drawn appearance from a stray border.
    EXPECT_GT(painted[0], 400);
    EXPECT_EQ(painted[1], 0);

    EXPECT_EQ(annotations.first()->pageRotation(), 90u);
    // On the turned page (200 wide, 300 high in view) the 40 × 20 box stands 20 × 40.
    const QRectF view = annotations.first()->rectForPageRect(QRectF(0, 0, 200, 300));
    EXPECT_NEAR(view.width(), 20, 0.01);
    EXPECT_NEAR(view.height(), 40, 0.01);
    // A page without size gives no scale to convert with, so the result is an empty rectangle.
    EXPECT_EQ(annotations.first()->rectForPageRect(QRectF()), QRectF());
}

// ---- The parser ---------------------------------------------------------------------------------

TEST_F(AnnotationModelTest, ParserMergesItsProvidersAndReportsSaving)
{
    const QString path = write("parser.pdf", annotationModelPage({"<< /Type /Annot /Subtype /Highlight /Rect [0 0 10 10] /QuadPoints [0 10 10 10 0 0 10 0] >>",
                                                                  "<< /Type /Annot /Subtype /Ink /Rect [20 20 40 40] >>"}));
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    PVAnnotationParser *parser = provider->annotationParser();

    // Mask 68 (highlight and line) keeps the highlight only; the second provider's marks join.
    auto store = std::make_shared<AnnotationModelStore>();
    auto line = std::make_shared<PVShapeAnnotation>();
    store->m_pages[0] << line;
    // The provider made by the document is kept in a shared pointer, because it is taken out of
    // the parser's list further down and put back later.
    const auto file = parser->annotationProviders().value(0);
    parser->setAnnotationProviders({file, store});
    // Setting the list makes the parser the delegate of its providers, the newcomer as well as the
    // one already there.
    EXPECT_EQ(store->providerDelegate(), parser);
    EXPECT_EQ(file->providerDelegate(), parser);
    const auto masked = parser->annotationsForPage(0, 68);
    ASSERT_EQ(masked.size(), 1);
    EXPECT_EQ(masked.first()->type(), PVAnnotationTypeHighlight);
    const auto all = parser->annotationsForPage(0, PVAnnotationTypeAll);
    // The highlight and ink of the file plus the one shape of the store make three.
    ASSERT_EQ(all.size(), 3);
    // The store hands out its shape with no document provider set, so it is the parser that
    // attaches it on the way out. Change notifications further down depend on this link.
    for (const auto &annotation : all)
        EXPECT_EQ(annotation->documentProvider(), provider);

    // Added annotations get page and provider even when no provider takes them.
    parser->setAnnotationProviders({store});
    // A provider dropped from the list must not keep pointing at a parser it no longer belongs to.
    EXPECT_EQ(file->providerDelegate(), nullptr);
    auto orphan = std::make_shared<PVShapeAnnotation>();
    // The store refuses additions here, so the call reports failure, yet page and provider are
    // already set on the annotation.
    EXPECT_FALSE(parser->addAnnotations({orphan}, 0));
    EXPECT_EQ(orphan->page(), 0u);
    EXPECT_EQ(orphan->documentProvider(), provider);

    // Every saving provider is asked; the last error comes out.
    auto second = std::make_shared<AnnotationModelStore>();
    store->m_saveSucceeds = false;
    store->m_saveError = "first";
    // The failing store comes first, so the second one's save count of 1 shows that a failure does
    // not end the round. The second succeeds without an error of its own, and "first" remains in
    // place.
    parser->setAnnotationProviders({store, second});
    OVError error;
    EXPECT_FALSE(parser->saveAnnotationsWithError(&error));
    EXPECT_EQ(error.title(), "first");
    EXPECT_EQ(second->m_saves, 1);
    // Now both fail, and the later message replaces the earlier one.
    second->m_saveSucceeds = false;
    second->m_saveError = "second";
    EXPECT_FALSE(parser->saveAnnotationsWithError(&error));
    EXPECT_EQ(error.title(), "second");

    // No provider that saves: fine without changes, an error with them.
    store->m_capabilities = PVAnnotationProvider::AnswersDirty;
    parser->setAnnotationProviders({store});
    EXPECT_TRUE(parser->saveAnnotationsWithError(&error));
    // The error still held "second" from the call before; a save that succeeds clears it.
    EXPECT_TRUE(error.domain().isEmpty());
    // The setter alone makes the shape dirty, and that turns the same call from success into an
    // error.
    line->setAlpha(0.5);
    EXPECT_FALSE(parser->saveAnnotationsWithError(&error));
    EXPECT_FALSE(error.domain().isEmpty());

    // The same provider in the new list keeps the parser as its delegate.
    parser->setAnnotationProviders({file});
    // A provider in both the old and the new list is released and taken on in one call. Releasing
    // it after taking it on would leave its delegate null.
    parser->setAnnotationProviders({file});
    EXPECT_EQ(file->providerDelegate(), parser);

    // Changes of this document's annotations reach the providers that listen.
    auto listener = std::make_shared<AnnotationModelStore>();
    parser->setAnnotationProviders({file, listener});
    // The first annotation came through this parser and so belongs to its document provider; the
    // stranger below belongs to none and must not be passed on.
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(all.first()));
    auto stranger = std::make_shared<PVShapeAnnotation>();
    // The conversion to PVAnnotationRef matters: QVariant keeps the exact static type, and a
    // pointer to the derived class would be stored as a different one.
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(PVAnnotationRef(stranger)));
    ASSERT_EQ(listener->m_changes.size(), 1);
    EXPECT_EQ(listener->m_changes.first().first, all.first());
    // A notification that names no original makes the annotation stand for its own original.
    EXPECT_EQ(listener->m_changes.first().second, all.first());

    // A mismatch of annotations and originals posts nothing.
    int posted = 0;
    QObject owner;
    // Registered only now, so the two notifications posted above are not counted.
    OVNotificationCenter::defaultCenter()->addObserver(&owner, kPVAnnotationChangedNotification, [&](const OVNotification &) { ++posted; });
    // Two annotations against one original cannot be paired, so the whole update is dropped
    // instead of handling the one pair that fits.
    parser->updateAnnotations({all.at(0), all.at(1)}, {all.at(0)}, false);
    EXPECT_EQ(posted, 0);
}

// Checks two lookups of the parser: from an annotation to the name of its view class, and from a
// file extension to a number that decides whether the extension counts as media.
TEST_F(AnnotationModelTest, ViewClassesAndFileTypes)
{
    auto document = PVDocument::documentWithData(annotationModelPage({}));
    PVAnnotationParser *parser = document->documentProviders().value(0)->annotationParser();
    const struct
    {
        int linkType;
        QString view;
    } links[] = {{0, "PVLinkAnnotationView"}, {2, "PVLinkAnnotationView"}, {3, "PVVideoAnnotationView"}, {4, "PVYouTubeAnnotationView"},
                 {5, "PVVideoAnnotationView"}, {6, "PVImageAnnotationView"}, {7, "PVWebAnnotationView"}, {8, "PVLinkAnnotationView"},
                 {9, QString()}};
    // Several link types share a view, 3 and 5 the video view for instance. A number outside the
    // known ones, here 9, gives an empty name instead of falling back to the link view.
    for (const auto &row : links) {
        PVLinkAnnotation link;
        link.setLinkType(row.linkType);
        EXPECT_EQ(parser->annotationViewClassForAnnotation(link), row.view) << row.linkType;
    }
    EXPECT_EQ(parser->annotationViewClassForAnnotation(PVShapeAnnotation()), "PVHostingAnnotationView");

    EXPECT_EQ(PVAnnotationParser::defaultFileTypeTranslationTable().size(), 25);
    EXPECT_EQ(PVAnnotationParser::defaultFileTypeTranslationTable().value("caf"), 5);
    QStringList media = parser->mediaFileTypes();
    EXPECT_EQ(media.size(), 13);
    // The new table replaces the default one, and the media list follows from the values in it:
    // "mkv" with 3 is listed, "txt" with 8 is not, so thirteen entries shrink to one.
    parser->setFileTypeTranslationTable({{"mkv", 3}, {"txt", 8}});
    EXPECT_EQ(parser->mediaFileTypes(), QStringList({"mkv"}));
}

// ---- Real files ---------------------------------------------------------------------------------

// A link of a Debian manual edited the way the reader edits: a copy replaces it; the update keeps
// the old bytes, passes qpdf and poppler reads the new text, not the old; a save with nothing
// changed appends nothing.
TEST_F(AnnotationModelTest, EditedCopyOfADebianManualsLinkIsWhatOthersRead)
{
    const QString path = copyOf(QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"), "manual.pdf");
    const QByteArray before = annotationModelReadAll(path);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    PVAnnotationParser *parser = provider->annotationParser();
    // Pages count from 0, so this is the manual's fifth page; poppler is asked for the same index
    // below.
    const auto links = parser->annotationsForPage(4, PVAnnotationTypeLink);
    ASSERT_EQ(links.size(), 1);
    const PVAnnotationRef original = links.first();
    ASSERT_EQ(original->indexOnPage(), 0);
    const QRectF box = original->boundingBox();

    OVError error;
    // Reading alone marks nothing as changed, so this save leaves the file identical byte for
    // byte.
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error));
    EXPECT_EQ(annotationModelReadAll(path), before);

    // The copy takes the original's place: the original is marked as deleted and the copy is known
    // to the parser at once, without a call to addAnnotations.
    const PVAnnotationRef copy = original->copyAndDeleteOriginalIfNeeded();
    ASSERT_NE(copy, original);
    // Parentheses and the backslash have a meaning inside a PDF string and need escaping; the
    // Greek capital omega lies outside Latin-1 and needs a Unicode string. An error in either
    // shows up in what poppler reads.
    const QString text = QString::fromUtf8("a(b)\\c \xce\xa9");
    copy->setContents(text);
    EXPECT_TRUE(parser->annotationsForPage(4, PVAnnotationTypeLink).contains(copy));
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    const QByteArray after = annotationModelReadAll(path);
    // The save is an incremental update: the old bytes stay as a prefix and the new objects are
    // appended after them.
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_GT(after.size(), before.size());
    QString check;
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path, &check)) << check.toStdString();

    const QJsonArray seen = AnnotationTestSupport::popplerAnnotations(path, 4);
    int linkAnnotations = 0;
    for (const QJsonValue &value : seen) {
        const QJsonObject entry = value.toObject();
        if (entry.value("type").toString() != "POPPLER_ANNOT_LINK")
            continue;
        ++linkAnnotations;
        // Checking the text of each link and then their number proves two things: the copy was
        // written, and the replaced original is no longer reachable from the page.
        EXPECT_EQ(entry.value("contents").toString(), text);
        const QJsonArray area = entry.value("area").toArray();
        EXPECT_NEAR(area.at(0).toDouble(), box.left(), 0.01);
        EXPECT_NEAR(area.at(2).toDouble(), box.right(), 0.01);
    }
    EXPECT_EQ(linkAnnotations, 1);

    // Nothing changed since: nothing is appended.
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error));
    // The save before this one cleared the changed state; otherwise each further save would append
    // the same objects again.
    EXPECT_EQ(annotationModelReadAll(path).size(), after.size());
}

// Dictionaries a hostile file may hold: read with warnings, edited, saved into a valid file.
TEST_F(AnnotationModelTest, HostileDictionariesReadAndSaveBackValid)
{
    QByteArray quads = "/QuadPoints [";
    // One quad is 22 bytes of text, so 125000 of them take 2750000; the reserve avoids repeated
    // growth.
    quads.reserve(3000000);
    for (int i = 0; i < 125000; ++i)
        quads += "10 20 30 20 10 5 30 5 ";
    quads += "]";
    const QByteArray bigContents = "/Contents (" + QByteArray(10 * 1024 * 1024, 'x') + ")";
    // The six become objects 4 to 9. The first hides a space and two ">" in its subtype name,
    // which unescaped would end the dictionary. The last names object 9 as its popup, and that is
    // the annotation itself.
    const QString path = write("hostile.pdf", annotationModelPage({
                                                  "<< /Type /Annot /Subtype /A#20B#3E#3E /Rect [1 2 3 4] >>",
                                                  "<< /Type /Annot /Subtype /Square /Rect [(a) (b) (c) (d)] >>",
                                                  "<< /Type /Annot /Subtype /Highlight /Rect [0 0 40 40] " + quads + " >>",
                                                  "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] " + bigContents + " >>",
                                                  "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /Rotate 1000000000000 >>",
                                                  "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /Popup 9 0 R >>",
                                              }));
    const QByteArray before = annotationModelReadAll(path);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    // The list is the test's own, so the copies added to the parser in the loop below do not
    // disturb the iteration.
    const auto read = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(read.size(), 6);
    EXPECT_EQ(read.at(0)->typeString(), "A B>>");
    // Strings where numbers belong make the rectangle empty; they do not cost the page the
    // annotation.
    EXPECT_EQ(read.at(1)->boundingBox(), QRectF());
    EXPECT_EQ(read.at(2)->rects().size(), 125000);
    EXPECT_EQ(read.at(3)->contents().size(), 10 * 1024 * 1024);
    // The stored angle of 1000000000000 does not fit 32 bits; what is asked is that the value read
    // stays in a small range.
    EXPECT_LT(read.at(4)->rotation(), 1024u);
    // The reference is turned into a position in /Annots: object 9 is the sixth entry, index 5.
    EXPECT_EQ(read.at(5)->popupIndex(), 5);

    // Each that can be edited is replaced by an edited copy; the plain one stays as it was.
    EXPECT_FALSE(read.at(0)->isEditable());
    for (const auto &annotation : read) {
        // The base kind is not editable and gets no copy, so its dictionary has to come through
        // the save untouched.
        if (annotation->isEditable())
            annotation->copyAndDeleteOriginalIfNeeded()->setBoundingBox(QRectF(50, 50, 20, 20));
    }
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(annotationModelReadAll(path).startsWith(before));
    QString check;
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path, &check)) << check.toStdString();
    // Opened anew so that the values below come from the saved bytes, not from the annotations
    // still in memory.
    auto reread = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    const auto saved = reread->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    // Still six: each copy took the place of its original, and positions did not change, so the
    // same indexes can be used as before the save.
    ASSERT_EQ(saved.size(), 6);
    EXPECT_EQ(saved.at(0)->typeString(), "A B>>");
    // (A highlight's box is that of its quads.)
    for (const qsizetype i : {1, 3, 4, 5})
        EXPECT_EQ(saved.at(i)->boundingBox(), QRectF(50, 50, 20, 20)) << i;
    EXPECT_EQ(saved.at(2)->rects().size(), 125000);
    EXPECT_EQ(saved.at(3)->contents().size(), 10 * 1024 * 1024);
    EXPECT_EQ(PVPDFName("A B>>"), "/A#20B#3E#3E");
    // Names are escaped byte by byte in UTF-8: "#" becomes #23, the two bytes of "é" become #C3#A9
    // and "/" becomes #2F. The "#" has to be escaped too, or a reader would take it for the start
    // of an escape.
    EXPECT_EQ(PVPDFName(QString::fromUtf8("#\xc3\xa9/")), "/#23#C3#A9#2F");
}

// A box that is not a number is not written ("/Rect [nan ...]" would break the file for every
// reader); the save says so and the annotation stays changed.
TEST_F(AnnotationModelTest, NonFiniteNumbersAreRefusedWithAnError)
{
    const QString path = write("nan.pdf", annotationModelPage({}));
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const double nan = std::nan("");
    const struct
    {
        // One row for each place a number can come from: the box, the line width and the alpha;
        // infinity is refused just as "not a number" is.
        QRectF box;
        double width, alpha;
    } rows[] = {{QRectF(nan, 0, nan, 10), 1, 1}, {QRectF(0, 0, 10, 10), INFINITY, 1}, {QRectF(0, 0, 10, 10), 1, nan}};
    for (const auto &row : rows) {
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(row.box);
        square->setLineWidth(row.width);
        square->setAlpha(row.alpha);
        square->setBorderStyle(PVAnnotationBorderStyleSolid);
        ASSERT_TRUE(provider->annotationParser()->addAnnotations({square}, 0));
        OVError error;
        EXPECT_FALSE(provider->saveChangedAnnotationsWithError(&error));
        EXPECT_EQ(error.code(), PVDocumentParser::kErrorInvalidAnnotation);
        // The annotation stays changed after the refusal, so the edit is still pending and is not
        // taken for saved.
        EXPECT_TRUE(square->isDirty());
        EXPECT_FALSE(annotationModelReadAll(path).contains("nan"));
        EXPECT_FALSE(annotationModelReadAll(path).contains("inf"));
        // The refusal comes before anything harmful reaches the file, so it is still the valid
        // document written at the start.
        EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
        // All rows share one provider. Left in place, this square would make the next row's save
        // fail too and hide whether that row's own value is refused.
        square->setDeleted(true);
    }
}

// Numbers are written with a point under a locale that writes a comma.
TEST_F(AnnotationModelTest, UpdatesWritePointsUnderACommaLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // Copied into a string because the pointer from setlocale may be overwritten by the next call.
    // Both Qt's default locale and the C locale are switched, since formatting could go through
    // either.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    PVShapeAnnotation square;
    square.setBoundingBox(QRectF(1.5, 2.25, 3, 4));
    square.setAlpha(0.5);
    square.setLineWidth(1.5);
    square.setBorderStyle(PVAnnotationBorderStyleSolid);
    const QByteArray data = square.pdfDataRepresentationsWithOptions({{"kPVGenerateAPForShape", false}}).value(0);
    // Put back before the checks, as both settings are global to the process and would leak into
    // the tests that follow.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    // The rectangle is written as two corners with three decimals: 1.5 + 3 = 4.500 and 2.25 + 4 =
    // 6.250. A comma as decimal sign would break the array's numbers.
    EXPECT_TRUE(data.contains("/Rect [1.500 2.250 4.500 6.250]")) << data.toStdString();
    EXPECT_TRUE(data.contains("/CA 0.500"));
    EXPECT_TRUE(data.contains("/W 1.5"));
}

// ---- Clipboard ----------------------------------------------------------------------------------

TEST_F(AnnotationModelTest, ClipboardCopiesPasteBackAndRefuseStrangers)
{
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(10, 20, 30, 40));
    square->setColor(Qt::red);
    square->setContents(QStringLiteral("Checked"));
    // An index that a pasted annotation must not inherit: it is on no page yet, so -1 is expected
    // below.
    square->setIndexOnPage(2);
    ASSERT_TRUE(square->copyToClipboard());
    // Besides its own archive type the clipboard carries plain text, so the contents can be pasted
    // into other programs.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Checked"));
    const PVAnnotationRef pasted = PVAnnotation::annotationFromClipboard();
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, square);
    EXPECT_TRUE(dynamic_cast<PVShapeAnnotation *>(pasted.get()));
    EXPECT_EQ(pasted->boundingBox(), square->boundingBox());
    EXPECT_EQ(pasted->color(), QColor(Qt::red));
    EXPECT_EQ(pasted->contents(), "Checked");
    EXPECT_EQ(pasted->indexOnPage(), -1);

    const QByteArray archive = QGuiApplication::clipboard()->mimeData()->data(kPVAnnotationPasteboardType);
    // Each variant starts from a valid archive and changes a single entry, so a refusal can be put
    // down to that entry alone.
    QVariantMap decoded = OVPropertyList::read(archive)->toMap();
    QVariantMap stranger = decoded;
    stranger.insert("$class", "PVRogueAnnotation");
    QVariantMap newer = decoded;
    // One above version 3, the one the migration passes through unchanged; an archive from a newer
    // model is refused rather than read in part.
    newer.insert("PVModelVersion", 4);
    QVariantMap notAnnotation = decoded;
    notAnnotation.insert("$class", "PVViewState");
    // The length of 10 is given because the text holds a zero byte: 8 characters of "garbage " and
    // two bytes, of which the plain constructor would keep only the first 8. The last entry is a
    // good archive padded beyond the size limit, so its length alone is the reason to refuse it.
    const QByteArray refused[] = {
        QByteArray("garbage \x00\x01", 10),
        OVPropertyList::write(stranger, OVPropertyList::Format::Binary),
        OVPropertyList::write(newer, OVPropertyList::Format::Binary),
        OVPropertyList::write(notAnnotation, OVPropertyList::Format::Binary),
        archive + QByteArray(PVAnnotation::kPVPasteboardMaxSize, ' '),
    };
    for (const QByteArray &data : refused)
        EXPECT_EQ(PVAnnotation::annotationFromPasteboardData(data), nullptr) << data.left(40).toStdString();
    // The counterpart: the unchanged archive is accepted, so the refusals are not simply the
    // answer to any data.
    EXPECT_NE(PVAnnotation::annotationFromPasteboardData(archive), nullptr);
}

// ---- The viewers' watermark kind ----------------------------------------------------------------

TEST_F(AnnotationModelTest, WatermarksAreReadAsPolygonsOfTheirSubtypeAndSavedBack)
{
    // Has to come before the page is read, because the class for a subtype is looked up while
    // parsing.
    OVPVWatermarkAnnotation::registerAnnotationClass();
    const QString path = write("watermark.pdf", annotationModelPage({"<< /Type /Annot /Subtype /Watermark /Rect [10 10 200 60] /C [1 0 0] >>"}));
    const QByteArray before = annotationModelReadAll(path);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const auto read = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(dynamic_cast<OVPVWatermarkAnnotation *>(read.first().get()));
    // The type depends on where the annotation comes from: read from a file it is a polygon that
    // keeps "Watermark" as its subtype string, while a newly constructed one has the watermark
    // type.
    EXPECT_EQ(read.first()->type(), PVAnnotationTypePolygon);
    EXPECT_EQ(read.first()->typeString(), "Watermark");
    EXPECT_EQ(OVPVWatermarkAnnotation().type(), PVAnnotationTypeWatermark);

    read.first()->copyAndDeleteOriginalIfNeeded()->setBoundingBox(QRectF(20, 20, 100, 30));
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(annotationModelReadAll(path).startsWith(before));
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
    const QJsonArray seen = AnnotationTestSupport::popplerAnnotations(path, 0);
    // One entry only: the moved copy has replaced the original in what poppler sees as well.
    ASSERT_EQ(seen.size(), 1);
    // The left edge is 20 from the new box, not 10 from the file's first one.
    EXPECT_EQ(seen.first().toObject().value("area").toArray().at(0).toDouble(), 20);
}

// ---- Links --------------------------------------------------------------------------------------

// Each action a link may carry survives copy, move, save and reading back, by us and by poppler.
TEST_F(AnnotationModelTest, LinkActionsSurviveCopyMoveAndSave)
{
    // Objects 3 to 7 are the five pages and 8 to 12 the links, all of them on the first page.
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>"};
    for (int i = 0; i < 4; ++i)
        bodies << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>";
    // The closing parenthesis in the address is escaped for PDF and %C3%A9 is "é" percent-encoded,
    // so string escapes and URL escapes are both tested.
    bodies << "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /A << /S /URI /URI (https://example.invalid/a\\)b%C3%A9) >> >>"
           << "<< /Type /Annot /Subtype /Link /Rect [10 40 60 60] /A << /S /GoToR /F (../x.pdf) /D [2 /Fit] >> >>"
           << "<< /Type /Annot /Subtype /Link /Rect [10 70 60 90] /A << /S /Named /N /NextPage >> >>"
           << "<< /Type /Annot /Subtype /Link /Rect [10 100 60 120] /A << /S /GoTo /D [7 0 R /Fit] >> >>"
           << "<< /Type /Annot /Subtype /Link /Rect [10 130 60 150] /A << /S /JavaScript /JS (app.alert\\(1\\)) >> >>";
    const QString path = write("links.pdf", classicPDF(bodies));
    const QByteArray before = annotationModelReadAll(path);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    const auto read = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeLink);
    ASSERT_EQ(read.size(), 5);
    // Moves the links from x 10 to x 100 and spaces them by 30, so link 2 lands at y 70; the
    // position read back later shows which link is which.
    for (qsizetype i = 0; i < read.size(); ++i)
        read.at(i)->copyAndDeleteOriginalIfNeeded()->setBoundingBox(QRectF(100, 10 + 30 * i, 50, 20));
    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(annotationModelReadAll(path).startsWith(before));
    QString check;
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path, &check)) << check.toStdString();

    auto reread = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    const auto saved = reread->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeLink);
    ASSERT_EQ(saved.size(), 5);
    QList<std::shared_ptr<PVLinkAnnotation>> links;
    for (const auto &annotation : saved)
        links << std::dynamic_pointer_cast<PVLinkAnnotation>(annotation);
    // QUrl::toString decodes the percent escapes and shows "é", whereas poppler below reports the
    // bytes as stored, with %C3%A9.
    EXPECT_EQ(links.at(0)->URL().toString(), QString::fromUtf8("https://example.invalid/a)b\xc3\xa9"));
    EXPECT_EQ(links.at(0)->linkType(), 1);
    ASSERT_TRUE(links.at(1)->action());
    // The type is asserted before the static casts below, which do no check of their own.
    ASSERT_EQ(links.at(1)->action()->type(), PVActionTypeRemoteGoTo);
    EXPECT_EQ(std::static_pointer_cast<PVActionRemoteGoTo>(links.at(1)->action())->relativePath(), "../x.pdf");
    // A remote destination holds a page number that counts from 0, so the 2 of the file is read as
    // it stands.
    EXPECT_EQ(std::static_pointer_cast<PVActionRemoteGoTo>(links.at(1)->action())->pageIndex(), 2);
    EXPECT_EQ(links.at(1)->linkType(), 2);
    ASSERT_TRUE(links.at(2)->action());
    ASSERT_EQ(links.at(2)->action()->type(), PVActionTypeNamed);
    EXPECT_EQ(std::static_pointer_cast<PVActionNamed>(links.at(2)->action())->namedAction(), "NextPage");
    // Object 7 is the fifth page, so the index is 4; poppler counts from 1 and reports the same
    // target as 5.
    EXPECT_EQ(links.at(3)->pageIndex(), 4);
    ASSERT_TRUE(links.at(4)->action());
    EXPECT_EQ(links.at(4)->action()->type(), PVActionTypeJavaScript);
    for (qsizetype i = 0; i < links.size(); ++i)
        EXPECT_EQ(links.at(i)->boundingBox(), QRectF(100, 10 + 30 * i, 50, 20)) << i;

    QStringList seen;
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(path, 0)) {
        const QJsonObject entry = value.toObject();
        // Only the link actions are gathered; a JavaScript action comes with no target, hence the
        // empty text after its "=".
        if (entry.value("type") == "link-action")
            seen << entry.value("action").toString() + "=" + entry.value("target").toVariant().toString();
    }
    // Sorted so that the comparison does not depend on the order in which poppler lists the links.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"POPPLER_ACTION_GOTO_DEST=5", "POPPLER_ACTION_GOTO_REMOTE=../x.pdf", "POPPLER_ACTION_JAVASCRIPT=",
                                 "POPPLER_ACTION_NAMED=NextPage", QString::fromUtf8("POPPLER_ACTION_URI=https://example.invalid/a)b%C3%A9")}))
        << seen.join(", ").toStdString();
}

// ---- The side file ------------------------------------------------------------------------------

// "annotations.zazuveda" serves a document's first file only; in mode 3 a save that reaches the
// file drops its pages from the side file, so that they do not stand in for the file's again.
TEST_F(AnnotationModelTest, SideFilesBelongToTheirFileAndGiveWayToEmbeddedPages)
{
    const QString folder = QDir(appHome().rootPath()).filePath("pair");
    QDir().mkpath(folder);
    // Both PDFs are copied into one folder because the document is opened from a base folder with
    // two file names, and its files share one data folder.
    QFile::copy(write("a.pdf", annotationModelPage({"<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>"})), folder + "/a.pdf");
    QFile::copy(write("b.pdf", annotationModelPage({})), folder + "/b.pdf");
    QString shared;
    {
        auto document = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(folder + "/"), {"a.pdf", "b.pdf"});
        document->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
        ASSERT_EQ(document->documentProviders().size(), 2);
        PVFileAnnotationProvider *first = document->documentProviders().at(0)->annotationParser()->fileAnnotationProvider();
        PVFileAnnotationProvider *second = document->documentProviders().at(1)->annotationParser()->fileAnnotationProvider();
        OVError folderError;
        // The data folder has to exist before its path is used for the side file.
        ASSERT_TRUE(document->ensureDataDirectoryExistsWithError(&folderError));
        shared = QDir(document->dataFolderPath()).filePath("annotations.zazuveda");
        // A side file of the old naming for the document's first file.
        ASSERT_EQ(first->annotationsForPage(0).size(), 1);
        // The edit is needed for more than the later comparison: it marks the annotation as
        // changed, which gives the side file something to hold.
        first->annotationsForPage(0).first()->setContents(QStringLiteral("a's mark"));
        ASSERT_TRUE(first->saveAnnotationsWithError());
        // Renaming succeeds only if the provider saved under another name first. The path is
        // looked up anew at each call, so the provider switches to the old name as soon as that
        // file is there.
        ASSERT_TRUE(QFile::rename(first->annotationsPath(), shared));
        EXPECT_EQ(first->annotationsPath(), shared);
        // The second file gets a name with its own number and does not fall back to the shared
        // one.
        EXPECT_EQ(QFileInfo(second->annotationsPath()).fileName(), "annotations_1.zazuveda");
    }
    // The first document is gone by now, so its marks can only come from the side file on disk.
    auto document = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(folder + "/"), {"a.pdf", "b.pdf"});
    document->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
    PVAnnotationParser *a = document->documentProviders().at(0)->annotationParser();
    PVAnnotationParser *b = document->documentProviders().at(1)->annotationParser();
    // One and not two: a page held in the side file replaces that page of the PDF, it is not added
    // to it.
    ASSERT_EQ(a->annotationsForPage(0, PVAnnotationTypeAll).size(), 1);
    EXPECT_EQ(a->annotationsForPage(0, PVAnnotationTypeAll).first()->contents(), "a's mark");
    EXPECT_TRUE(b->annotationsForPage(0, PVAnnotationTypeAll).isEmpty());
    auto mark = std::make_shared<PVShapeAnnotation>();
    mark->setBoundingBox(QRectF(5, 5, 5, 5));
    ASSERT_TRUE(b->addAnnotations({mark}, 0));
    ASSERT_TRUE(b->saveAnnotationsWithError());
    auto again = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(folder + "/"), {"a.pdf", "b.pdf"});
    again->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
    // Saving the second file's mark has to leave the first file's side file alone; a shared path
    // would have overwritten it.
    EXPECT_EQ(again->documentProviders().at(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll).first()->contents(), "a's mark");
    EXPECT_EQ(again->documentProviders().at(1)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll).size(), 1);

    // Mode 3: the side file holds page 0 from an earlier save; an embedded save of page 0 drops
    // it, so the deletion and the new mark are what the next opening shows.
    const QString single = write("three.pdf", annotationModelPage({"<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>"}));
    {
        // Fills the side file while the PDF keeps its plain square; the next block needs this
        // difference to show which of the two is read.
        auto first = PVDocument::documentWithURL(QUrl::fromLocalFile(single));
        first->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
        first->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll).first()->setContents("side");
        ASSERT_TRUE(first->documentProviders().value(0)->saveChangedAnnotationsWithError());
    }
    {
        auto embedding = PVDocument::documentWithURL(QUrl::fromLocalFile(single));
        embedding->setAnnotationSaveMode(PVAnnotationSaveMode::EmbeddedOrSideFile);
        PVAnnotationParser *parser = embedding->documentProviders().value(0)->annotationParser();
        const auto read = parser->annotationsForPage(0, PVAnnotationTypeAll);
        ASSERT_EQ(read.size(), 1);
        // In this mode too the side file wins over the PDF for a page it holds, as the text "side"
        // exists nowhere else.
        EXPECT_EQ(read.first()->contents(), "side");
        // The deletion applies to the annotation from the side file, but it has to reach the
        // square in the PDF, or that square would be back at the next opening.
        read.first()->setDeleted(true);
        auto added = std::make_shared<PVShapeAnnotation>();
        added->setBoundingBox(QRectF(100, 100, 20, 20));
        parser->addAnnotations({added}, 0);
        OVError error;
        ASSERT_TRUE(embedding->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
        // Page 0 was the only page in the side file, so dropping it removes the file as a whole.
        EXPECT_FALSE(QFileInfo::exists(parser->fileAnnotationProvider()->annotationsPath()));
    }
    auto reopened = PVDocument::documentWithURL(QUrl::fromLocalFile(single));
    reopened->setAnnotationSaveMode(PVAnnotationSaveMode::EmbeddedOrSideFile);
    const auto shown = reopened->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    // A side file left behind would bring back the old square with its text instead of the one new
    // mark.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->boundingBox(), QRectF(100, 100, 20, 20));
}
