/*
 * Draws a PDF page onto a QPainter in layers: background, page content, annotations, then a
 * multiplied page colour and an inversion. setupGraphicsContext moves the painter into the page's
 * space, with y up, and the later layers rely on that transform and clip. renderPageRef works out
 * position and zoom, then hands over to renderPage. The page content comes from the backend as an
 * image placed in device pixels. An annotation is drawn from its appearance stream, with a second
 * way to get at it when the first fails, or by its own drawing code.
 */
#include "pdf/Renderer/PVPageRenderer.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/Processor/PVProcessor.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QPainter>
#include <QRegularExpression>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>

#include <cmath>

namespace {

// The kinds whose own drawing is what their appearance shows: lines, boxes, marks over text and
// typed text.
constexpr quint64 kPVPageRendererSelfDrawnKinds = PVAnnotationTypeHighlight | PVAnnotationTypeFreeText | PVAnnotationTypeInk
                                                  | PVAnnotationTypeShape | PVAnnotationTypeLine | PVAnnotationTypePolygon;

// Appearances drawn as pictures into a PDF: 300 pixels per inch at least.
constexpr double kPVPageRendererPrintDotsPerPoint = 300.0 / 72.0;

// The kinds that stroke an outline as wide as their /BS says.
constexpr quint64 kPVPageRendererWidthlessKinds = PVAnnotationTypeShape | PVAnnotationTypeLine | PVAnnotationTypePolygon;

// An invalid colour is the answer for both an absent value and one that is no colour; callers test
// isValid() and skip the fill.
QColor pvPageRendererColor(const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (value.canConvert<QColor>())
        return value.value<QColor>();
    return {};
}

// 0 or absent counts as 1.
double pvPageRendererOpacity(const QVariantMap &options)
{
    // Out-of-range values are clamped, so 1.5 gives 1 and -0.5 gives 0. Since a plain 0 means "not
    // set", it draws at full strength; kPVDisablePageRendering is what leaves the content out.
    const double opacity = options.value(kPVContentOpacity).toDouble();
    return opacity == 0 ? 1.0 : std::clamp(opacity, 0.0, 1.0);
}

void pvPageRendererApplyQuality(QPainter &painter, const QVariantMap &options)
{
    // An absent key means on; looking the value up without this test would read it as false.
    const bool antiAliasing = options.contains(kPVAllowAntiAliasing) ? options.value(kPVAllowAntiAliasing).toBool() : true;
    // Qualities up to 3 (high) are raised to 3; above it they stand as given. The painter knows
    // only smooth or not, and high is smooth.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, antiAliasing);
    painter.setRenderHint(QPainter::TextAntialiasing, antiAliasing);
}

// The page's box and rotation: from the page info, else from the document.
bool pvPageRendererBox(const PVRenderPage &page, const PVPageInfo *pageInfo, const QVariantMap &options, QRectF *box,
                       qint64 *rotation)
{
    // Page info wins outright: the box option below then has no effect, and the document is not
    // asked.
    if (pageInfo) {
        *box = pageInfo->pageRect();
        *rotation = qint64(pageInfo->pageRotation());
        return true;
    }
    if (!page.provider || page.pageRef.isNull())
        return false;
    bool found = false;
    const int boxKind = options.contains(kPVPDFBox) ? options.value(kPVPDFBox).toInt() : 1;
    // The block writes to this function's locals by reference and found is read right after, so
    // the call has to have run the block by the time it returns. Without a document found stays
    // false and the caller draws nothing.
    page.provider->performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *documentRef) {
        if (!documentRef)
            return;
        *box = documentRef->boxRect(qint64(page.pageRef.pageNumber), OVPDFBox(std::clamp(boxKind, 0, 4)));
        *rotation = PVNormalizeRotation(documentRef->rotationAngle(qint64(page.pageRef.pageNumber)));
        found = true;
    });
    return found;
}

}

PVPageRenderer *PVPageRenderer::sharedPageRenderer()
{
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // ends; callers must not delete it.
    static PVPageRenderer renderer;
    return &renderer;
}

// Leaves the painter changed on purpose, so the caller has to save and restore around it.
// Afterwards one unit is one page unit, y points up, and the lower left corner of the box is at
// (0, 0) whatever its origin in the file. The result is the size the page takes up in the
// painter's former units, rounded, with the sides swapped for a quarter turn.
QSizeF PVPageRenderer::setupGraphicsContext(QPainter &painter, const QPointF &point, double zoom, const QRectF &cropBox,
                                            bool clipCropBox, qint64 rotation) const
{
    const double w = cropBox.width();
    const double h = cropBox.height();
    // Zoom is a percentage: 150 gives a scale of 1.5, so a 595 x 842 box comes out as 893 x 1263
    // when not turned.
    const double s = zoom * 0.01;
    painter.translate(point);
    painter.scale(s, s);
    QSizeF size;
    switch (rotation) {
    // Painter calls act on a point in reverse order, the last one first. Here (x, y) is flipped to
    // (x, -y) and then moved to (x, h - y), so the page's lower left corner lands at the bottom of
    // the area.
    case 0:
        painter.translate(0, h);
        painter.scale(1, -1);
        size = QSizeF(std::round(w * s), std::round(h * s));
        break;
    // Together these take (x, y) to (y, x): the page's lower left corner goes to the top left,
    // which is a clockwise quarter turn. No translation is needed because the result already lies
    // in positive coordinates.
    case 90:
        painter.scale(1, -1);
        painter.rotate(-90);
        size = QSizeF(std::round(h * s), std::round(w * s));
        break;
    case 180:
    case -180:
        painter.scale(1, -1);
        painter.translate(w, 0);
        painter.rotate(180);
        size = QSizeF(std::round(w * s), std::round(h * s));
        break;
    // Here (x, y) goes to (h - y, w - x), so the page's lower left corner ends up at the bottom
    // right.
    case 270:
    case -90:
        painter.translate(h, w);
        painter.rotate(90);
        painter.scale(-1, 1);
        size = QSizeF(std::round(h * s), std::round(w * s));
        break;
    // For any other angle the painter has already been moved and scaled but is not turned, and the
    // returned size is 0 x 0.
    default:
        PVLogWarning(QStringLiteral("Weird page rotation: %1 - can't handle.").arg(rotation));
        size = QSizeF(0, 0);
        break;
    }
    // The clip is set in the turned space, before the box's origin in the file is taken into
    // account, hence it starts at (0, 0). Intersecting keeps a narrower clip the caller may have
    // set.
    if (clipCropBox)
        painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    return size;
}

void PVPageRenderer::fitPageInRectangle(const QRectF &rectangle, QSizeF pageSize, qint64 rotation, bool fill, QPointF *point,
                                        double *zoom)
{
    const double W = rectangle.width();
    const double H = rectangle.height();
    // These sizes would lead to a division by zero below, so the page is placed at the origin at
    // 100 percent.
    if (W == 0 || H == 0 || pageSize.isEmpty()) {
        *point = QPointF(0, 0);
        *zoom = 100;
        return;
    }
    // A quarter turn swaps the sides first, so that the page is fitted as it will be seen.
    if (rotation == 90 || rotation == 270 || rotation == -90)
        pageSize.transpose();
    const double pw = pageSize.width();
    const double ph = pageSize.height();
    // The smaller factor shows the whole page, the larger one covers the rectangle. A 595 x 842
    // page in a 200 x 200 rectangle without fill gets min(0.336, 0.238), thus a zoom of about
    // 23.75; it is 141 wide, and the spare 59 is halved to start it at x = 29.
    const double f = fill ? std::max(W / pw, H / ph) : std::min(W / pw, H / ph);
    if (pw / ph >= W / H)
        *point = QPointF(std::round(rectangle.x()), std::round(rectangle.y() + (H - f * ph) / 2));
    else
        *point = QPointF(std::round(rectangle.x() + (W - f * pw) / 2), std::round(rectangle.y()));
    *zoom = f * 100;
}

QSizeF PVPageRenderer::setupGraphicsContext(QPainter &painter, const QRectF &rectangle, const PVPageInfo &pageInfo) const
{
    QPointF point;
    double zoom = 100;
    const qint64 rotation = qint64(pageInfo.pageRotation());
    fitPageInRectangle(rectangle, pageInfo.pageRect().size(), rotation, false, &point, &zoom);
    return setupGraphicsContext(painter, point, zoom, pageInfo.pageRect(), true, rotation);
}

QRectF PVPageRenderer::renderPageRef(const PVRenderPage &page, QPainter &painter, const QRectF &rectangle,
                                     const PVPageInfo *pageInfo, const std::optional<QList<PVAnnotationRef>> &annotations,
                                     const QVariantMap &options) const
{
    QRectF box;
    qint64 rotation = 0;
    if (!pvPageRendererBox(page, pageInfo, options, &box, &rotation))
        return {};
    QPointF point;
    double zoom = 100;
    // Box and rotation are read here just to work out the fit; renderPage gets the same arguments
    // and finds the same box again, so the two agree.
    fitPageInRectangle(rectangle, box.size(), rotation, options.value(kPVPreserveAspectRatio).toBool(), &point, &zoom);
    const QSizeF size = renderPage(page, painter, point, zoom, pageInfo, annotations, options);
    return QRectF(point, size);
}

QSizeF PVPageRenderer::renderPage(const PVRenderPage &page, QPainter &painter, const QPointF &point, double zoom,
                                  const PVPageInfo *pageInfo, const std::optional<QList<PVAnnotationRef>> &annotations,
                                  const QVariantMap &options) const
{
    QRectF box;
    qint64 rotation = 0;
    if (!pvPageRendererBox(page, pageInfo, options, &box, &rotation))
        return {};

    painter.save();
    pvPageRendererApplyQuality(painter, options);
    // This has to come before every fill and draw below, as they are all given in page
    // coordinates.
    const QSizeF size = setupGraphicsContext(painter, point, zoom, box, !options.value(kPVIgnorePageClip).toBool(), rotation);

    const QRectF pageArea(0, 0, box.width(), box.height());
    const QVariant backgroundValue = options.value(kPVBackgroundFillColor);
    // An absent option gives white, while a value that is not a colour, or a fully transparent
    // one, leaves what is under the page visible.
    const QColor background = backgroundValue.isValid() ? pvPageRendererColor(backgroundValue) : QColor(Qt::white);
    if (background.isValid() && background.alpha() != 0)
        painter.fillRect(pageArea, background);

    // From here on coordinates are those of the file, where a box may start at (20, 30) instead of
    // (0, 0); annotations' bounding boxes are in that space. The background was filled before this
    // shift because its rectangle starts at (0, 0).
    painter.translate(std::round(-box.x()), std::round(-box.y()));
    const double opacity = pvPageRendererOpacity(options);
    if (!options.value(kPVDisablePageRendering).toBool())
        drawPageContent(page, painter, box, rotation, opacity);

    if (annotations) {
        painter.save();
        pvPageRendererApplyQuality(painter, options);
        // Annotations get smooth edges even when the option turned them off for the page; their
        // text still follows the option.
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The clip comes back in the painter's current coordinates, which are the file's, so it
        // can be compared with bounding boxes directly.
        const QRectF clipBox = painter.hasClipping() ? painter.clipBoundingRect() : box;
        const bool overlays = options.value(kPVRenderOverlayAnnotations).toBool();
        for (const PVAnnotationRef &annotation : *annotations) {
            if (!annotation || annotation->isDeleted())
                continue;
            if (annotation->isOverlay() && !overlays)
                continue;
            // A bounding box with no width or no height intersects nothing in Qt's terms, so such
            // an annotation is skipped as well.
            if (!annotation->boundingBox().normalized().intersects(clipBox)) {
                PVLogVerbose(QStringLiteral("Skipping rendering of %1").arg(annotation->description()));
                continue;
            }
            // What the file shows for an annotation that has not changed since it was read is its
            // appearance stream; a changed one draws itself. Flattened into a new document, the
            // kinds that draw themselves do so even when unchanged: their lines stay lines and
            // their words text, where the appearance would come as a picture of them. A note
            // adds the text box to its icon there.
            const bool flattened = options.value(kPVAnnotationDrawFlattened).toBool();
            // A box or a line saved without its width (/BS) shows it only in its appearance: read
            // back it has the default width, so its appearance is what is drawn of it.
            const bool unchangedFromFile = annotation->hasAppearanceStream() && !annotation->isDirty() && annotation->indexOnPage() >= 0;
            const bool widthOnlyInAppearance = unchangedFromFile && !annotation->hasWidthFromFile()
                                               && (annotation->type() & kPVPageRendererWidthlessKinds) != 0;
            const bool ownDrawing = flattened && (annotation->type() & kPVPageRendererSelfDrawnKinds) != 0 && !widthOnlyInAppearance;
            bool drawn = false;
            // When the stream cannot be drawn, drawn stays false and the annotation draws itself
            // instead. So an unchanged highlight shows its stream on screen but its own drawing
            // when flattened, and an edited one draws itself in both cases.
            if (!ownDrawing && annotation->hasAppearanceStream() && !annotation->isDirty() && annotation->indexOnPage() >= 0)
                drawn = renderAppearanceStream(*annotation, painter);
            if (!drawn || (flattened && annotation->type() == PVAnnotationTypeNote)) {
                // Each annotation gets its own save and restore, so a pen, transform or blend mode
                // set by one does not reach the next.
                painter.save();
                // The options reach the kinds that draw differently for an export (a note's text).
                annotation->drawInContextWithOptions(painter, options);
                painter.restore();
            }
        }
        painter.restore();
    }

    // The page colour and the inversion come after the annotations and so change them too. The
    // clip is read again after the restore above, which brings back the page's own clip.
    const QRectF visible = painter.hasClipping() ? painter.clipBoundingRect() : box;
    const QColor pageColor = pvPageRendererColor(options.value(kPVPageColor));
    if (pageColor.isValid()) {
        painter.save();
        // Multiplying turns white into the page colour and leaves black as it is, so text stays
        // readable on the tint.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.setOpacity(opacity);
        painter.fillRect(visible, pageColor);
        painter.restore();
    }
    if (options.value(kPVInvertRendering).toBool()) {
        painter.save();
        // The difference from white is 255 minus each channel: (255, 240, 200) becomes (0, 15,
        // 55). Coming last, it inverts the tinted page.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(visible, Qt::white);
        painter.restore();
    }
    painter.restore();
    return size;
}

// Asks the backend for just the visible part of the page at the exact device resolution and draws
// it pixel for pixel, so a page at high zoom does not need an image of its full size. The painter
// must already hold the page's transform and clip.
void PVPageRenderer::drawPageContent(const PVRenderPage &page, QPainter &painter, const QRectF &box, qint64 rotation,
                                     double opacity) const
{
    if (!page.provider || page.pageRef.isNull())
        return;
    // Where the page lies on the device, and the part of it that is visible there.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF pageOnDevice = toDevice.mapRect(box);
    QRectF visibleOnDevice = pageOnDevice;
    if (painter.hasClipping())
        visibleOnDevice &= toDevice.mapRect(painter.clipBoundingRect());
    if (QPaintDevice *device = painter.device())
        visibleOnDevice &= QRectF(0, 0, device->width() * device->devicePixelRatioF(), device->height() * device->devicePixelRatioF());
    if (visibleOnDevice.isEmpty() || pageOnDevice.isEmpty())
        return;
    const QPoint origin = pageOnDevice.topLeft().toPoint();
    const QSize fullSize(qMax(1, int(std::lround(pageOnDevice.width()))), qMax(1, int(std::lround(pageOnDevice.height()))));
    // The visible part relative to the page's top left pixel, rounded outwards so that partly
    // covered pixels are included. A 595 x 842 page at (100, 50) on a 400 x 400 device gives (0,
    // 0, 300, 350).
    const QRect clip = visibleOnDevice.translated(-origin).toAlignedRect() & QRect(QPoint(0, 0), fullSize);
    if (clip.isEmpty())
        return;

    QImage content;
    page.provider->performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *documentRef) {
        if (!documentRef)
            return;
        // The backend turns the page by the file's own rotation; a page shown otherwise is turned
        // by the difference.
        const int fileRotation = documentRef->rotationAngle(qint64(page.pageRef.pageNumber));
        // The remainder of a negative number is negative in C++, so 360 is added and the remainder
        // taken again. A page shown at 0 whose file says 90 gives -90 and then 270.
        const int extra = int(((rotation - fileRotation) % 360 + 360) % 360);
        OVError error;
        content = documentRef->renderPageArea(int(page.pageRef.pageNumber) - 1, fullSize, clip, extra, &error);
        if (content.isNull())
            PVLogWarning(QStringLiteral("Page %1 not drawn: %2").arg(page.pageRef.pageNumber).arg(error.text()));
    });
    if (content.isNull())
        return;
    // Clearing the world transform leaves the device pixel ratio's scale in place, so pixel
    // positions are divided by it: at a ratio of 2, pixel 300 is drawn at 150. The image is
    // already turned and upright, which is why the page transform must be gone here.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setOpacity(opacity);
    painter.drawImage(QRectF((origin.x() + clip.x()) / ratio, (origin.y() + clip.y()) / ratio, clip.width() / ratio,
                             clip.height() / ratio),
                      content);
    painter.restore();
}

// ---- Appearance streams ---------------------------------------------------------------------------

bool PVPageRenderer::renderAppearanceStream(const PVAnnotation &annotation, QPainter &painter, OVError *error) const
{
    // The fallback runs just when the first way drew nothing. It does not report into error, so
    // error can be set although the result is true.
    return drawAppearanceStreamPrimary(annotation, painter, error) || drawAppearanceStreamFallback(annotation, painter);
}

// Builds a copy of the file in which the annotation's page is replaced by one that has the
// appearance stream as its content, then renders that page as a picture. Any part that cannot be
// found in the file's text ends the attempt with false before the painter is touched.
bool PVPageRenderer::drawAppearanceStreamFallback(const PVAnnotation &annotation, QPainter &painter) const
{
    const std::shared_ptr<PVDocumentProvider> provider = annotation.documentProvider();
    if (!provider)
        return false;
    const quint64 pageIndex = annotation.page();
    PVDocumentParser *parser = provider->documentParser();
    // The search below reads objects as plain text, which compressed ones do not offer, and the
    // whole file is held in memory, hence the size limit.
    if (!parser || parser->isObjectCompressedForPageIndex(pageIndex) || provider->fileSize() > kAppearanceFallbackMaxFileSize)
        return false;
    // Everything below works on a copy; the file itself is never touched.
    OVError error;
    QByteArray buffer = provider->dataRepresentationWithError(&error);
    if (buffer.isEmpty())
        return false;
    const std::unique_ptr<PVDocumentParser> copy = PVDocumentParser::createWithData(buffer);
    if (!copy->parseDocument(&error))
        return false;

    // An annotation that no longer has a place on the page is looked up by its former one.
    const qint64 index = annotation.indexOnPage() >= 0 ? annotation.indexOnPage() : annotation.previousIndexOnPage();
    if (index < 0)
        return false;
    const qint64 annotationNumber = copy->objectNumberForAnnotationIndex(quint64(index), pageIndex);
    if (annotationNumber <= 0 || annotationNumber == PVDocumentParser::kNotFound)
        return false;
    // Latin-1 maps each byte to one character and back, so binary strings in a dictionary survive
    // the trip through QString.
    const QString annotationText = QString::fromLatin1(copy->objectDictionaryForNumber(quint64(annotationNumber)));
    const qint64 streamNumber = PVFirstMatchSubstring(QStringLiteral("/AP[ <]*/n[ ]*([\\d]*)"), annotationText, 0).value_or(QString()).toLongLong();
    if (streamNumber <= 0)
        return false;
    const QString streamText = QString::fromLatin1(copy->objectDictionaryForNumber(quint64(streamNumber)));
    const QString streamDictionary = PVFirstMatchSubstring(QStringLiteral("<<([\\S\\s]+)>>"), streamText, 0).value_or(QString());
    if (streamDictionary.isEmpty())
        return false;
    // The pattern takes digits, dots and spaces alone; a box with a negative number does not match
    // and ends here for want of four parts.
    const QStringList boxParts = PVFirstMatchSubstring(QStringLiteral("/BBox[ ]*\\[([\\d .]+)\\]"), streamDictionary, 0)
                                     .value_or(QString())
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (boxParts.size() != 4)
        return false;
    const double boxWidth = boxParts.at(2).toDouble();
    const double boxHeight = boxParts.at(3).toDouble();
    const QString pageText = QString::fromLatin1(copy->objectDictionaryForPageIndex(pageIndex));
    const qint64 parentNumber = PVFirstMatchSubstring(QStringLiteral("/Parent[ ]*([\\d]*)"), pageText, 0).value_or(QString()).toLongLong();
    const qint64 pageNumber = copy->objectNumberForPageIndex(pageIndex);
    if (parentNumber <= 0 || pageNumber <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return false;

    // The page's replacement: same parent, the appearance stream as content. The form's own /Type
    // and /Subtype are left out, so that the object is a page to every reader.
    QString formKeys = streamDictionary;
    formKeys.remove(QRegularExpression(QStringLiteral("/Type\\s*/XObject|/Subtype\\s*/Form")));
    const QRectF bounds = annotation.boundingBox().normalized();
    // The form's keys, its resources among them, are filled in last: a "%1" inside them would
    // otherwise be replaced by a later arg(). The object takes the old page's number so that the
    // page tree leads to it.
    const QByteArray object = QStringLiteral("%1 0 obj <</Type /Page /Parent %2 0 R /Contents %3 0 R /CropBox [0 0 %4 %5] %6>> endobj\n")
                                  .arg(pageNumber)
                                  .arg(parentNumber)
                                  .arg(streamNumber)
                                  .arg(bounds.width(), 0, 'f', 6)
                                  .arg(bounds.height(), 0, 'f', 6)
                                  .arg(formKeys)
                                  .toLatin1();
    PVObjectsToWrite objects;
    objects.setObject(object, pageNumber);
    // Appended like an incremental update, where the later object of the same number replaces the
    // earlier one; the bytes before it stay as they were.
    buffer += copy->generateTrailerWithObjects(objects, copy->numberForNewObject());

    const std::shared_ptr<OVPDFDocumentRef> synthetic = OVPDFDocumentRef::createWithData(buffer, &error);
    // A differing page count means the pages cannot be matched by index, and another page might be
    // drawn in place of the appearance.
    if (!synthetic || quint64(synthetic->pageCount()) != provider->pageCountUnfiltered())
        return false;
    // Boxes are asked for by page number, counted from 1, whereas renderPageArea below takes the
    // index from 0.
    const QRectF page = synthetic->boxRect(qint64(pageIndex) + 1, OVPDFBox::Crop);
    if (page.isEmpty())
        return false;
    painter.save();
    painter.translate(bounds.x(), bounds.y());
    painter.scale(bounds.width() / boxWidth, bounds.height() / boxHeight);
    const double resolution = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const QSize pixels(qBound(1, int(std::ceil(page.width() * resolution)), 4000), qBound(1, int(std::ceil(page.height() * resolution)), 4000));
    const QImage image = synthetic->renderPageArea(int(pageIndex), pixels, QRect(QPoint(0, 0), pixels), 0, &error);
    const bool drawn = !image.isNull();
    if (drawn) {
        // The page image is y down; the painter is in PDF space (y up).
        painter.translate(0, page.height());
        painter.scale(1, -1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, page.width(), page.height()), image);
    } else {
        PVLogWarning(QStringLiteral("Appearance page not drawn: %1").arg(error.text()));
    }
    painter.restore();
    return drawn;
}

namespace {

// An appearance that blends by multiplying (a highlight's) asks so in its graphics states: the
// form drawn on its own loses the blend, so its picture is multiplied onto the page instead of
// covering the words under it.
bool pvFormBlendsByMultiplying(const OVPDFObject &stream)
{
    const OVPDFObject states = stream.streamDictionary().dictionaryValue("Resources").dictionaryValue("ExtGState");
    for (const QByteArray &key : states.dictionaryKeys()) {
        const OVPDFObject blend = states.dictionaryValue(key).dictionaryValue("BM");
        // The blend mode may be a single name or a list of names; of a list the first alone is
        // looked at.
        const OVPDFObject first = blend.type() == OVPDFObjectType::Array ? blend.arrayItem(0) : blend;
        if (first.nameValue() == QByteArray("Multiply"))
            return true;
    }
    return false;
}

}

// Takes the annotation's normal appearance out of the open document as a one-page PDF, renders it
// and fits the picture into the annotation's bounding box. Once the page reference is held, the
// code nests its conditions rather than returning early, so that the release at the end is reached
// on every path.
bool PVPageRenderer::drawAppearanceStreamPrimary(const PVAnnotation &annotation, QPainter &painter, OVError *error) const
{
    const std::shared_ptr<PVDocumentProvider> provider = annotation.documentProvider();
    if (!provider)
        return false;
    const PVPageRef pageRef = provider->requestPageRefForPageNumber(annotation.page() + 1, error);
    if (pageRef.isNull())
        return false;
    const qint64 index = annotation.indexOnPage() >= 0 ? annotation.indexOnPage() : annotation.previousIndexOnPage();
    const OVPDFObject dictionary = pageRef.page.dictionaryValue("Annots").arrayItem(index);
    bool drawn = false;
    if (dictionary.type() == OVPDFObjectType::Dictionary) {
        OVPDFObject stream = dictionary.dictionaryValue("AP").dictionaryValue("N");
        // An appearance with states picks the one the annotation is in.
        if (stream.type() == OVPDFObjectType::Dictionary) {
            // With /N << /On 12 0 R /Off 13 0 R >> and /AS /On, object 12 is used. Without /AS
            // there is no stream, and nothing is drawn here.
            const std::optional<QByteArray> state = dictionary.dictionaryValue("AS").nameValue();
            stream = state ? stream.dictionaryValue(*state) : OVPDFObject();
        }
        QRectF covered;
        OVError formError;
        const QByteArray pageData = stream.type() == OVPDFObjectType::Stream
                                        ? OVPDFDocumentRef::formXObjectAsPage(stream, &covered, &formError)
                                        : QByteArray();
        if (!pageData.isEmpty()) {
            double a = 1, b = 0;
            // Just the turn is taken from the form's matrix: [0 1 -1 0 0 0] gives atan2(1, 0), or
            // 90 degrees. A missing matrix counts as no turn.
            const OVPDFObject matrix = stream.streamDictionary().dictionaryValue("Matrix");
            if (matrix.count().value_or(0) == 6) {
                a = matrix.arrayItem(0).numberValue().value_or(1);
                b = matrix.arrayItem(1).numberValue().value_or(0);
            }
            const QRectF bounds = annotation.boundingBox().normalized();
            painter.save();
            painter.translate(bounds.x(), bounds.y());
            // Moving to the middle and back makes the turn go around the centre of the bounding
            // box instead of its corner.
            painter.translate(bounds.width() / 2, bounds.height() / 2);
            painter.rotate(std::atan2(b, a) * 180.0 / M_PI);
            painter.translate(-bounds.width() / 2, -bounds.height() / 2);
            // One factor, from the widths, serves both axes and keeps the form's proportions: 50
            // wide in a box of 100 gives 2.
            const double scale = covered.isEmpty() ? 1.0 : bounds.width() / covered.width();
            painter.scale(scale, scale);
            // The form's page drawn at the painter's resolution into the box it covers (y up). Into
            // a PDF (a flattened copy, a print to file) the picture stays in the file and is printed:
            // at print resolution, whatever the resolution of the page it is drawn into.
            const QTransform device = painter.deviceTransform();
            // The root of the determinant is the number of device pixels per unit, whatever the
            // rotation: a scale of 2 on both axes has a determinant of 4 and gives 2.
            double resolution = std::sqrt(std::abs(device.determinant()));
            if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf && painter.device()) {
                const double dotsPerPoint = std::max(1, painter.device()->logicalDpiX()) / 72.0;
                // Dividing by the dots per point leaves the form's scale on paper. At 72 dpi and
                // scale 1 this raises 1 to about 4.17, so a 200 x 100 form becomes 834 x 417
                // pixels; a device already finer keeps its own resolution.
                resolution = std::max(resolution, resolution / dotsPerPoint * kPVPageRendererPrintDotsPerPoint);
            }
            // The upper bound limits the memory a huge or strongly zoomed form can take; beyond it
            // the picture is stretched when drawn.
            const QSize pixels(qBound(1, int(std::ceil(covered.width() * resolution)), 4000),
                               qBound(1, int(std::ceil(covered.height() * resolution)), 4000));
            const std::shared_ptr<OVPDFDocumentRef> formDocument = OVPDFDocumentRef::createWithData(pageData, &formError);
            const QImage image = formDocument ? formDocument->renderPageArea(0, pixels, QRect(QPoint(0, 0), pixels), 0, &formError)
                                              : QImage();
            if (!image.isNull()) {
                // The image's first row is its top, so the origin goes to the upper edge of the
                // covered box and y is flipped to run downwards.
                painter.translate(covered.x(), covered.y() + covered.height());
                painter.scale(1, -1);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                // The blend mode has to be set before drawImage, and the restore below undoes it
                // for whatever is drawn next.
                if (pvFormBlendsByMultiplying(stream))
                    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
                painter.drawImage(QRectF(0, 0, covered.width(), covered.height()), image);
                drawn = true;
            } else {
                PVLogWarning(QStringLiteral("Exception while drawing: %1").arg(formError.text()));
            }
            painter.restore();
        }
    }
    // Pairs with requestPageRefForPageNumber above. The objects read from the page are used before
    // this point and not after it.
    provider->releasePageRef(pageRef);
    return drawn;
}
