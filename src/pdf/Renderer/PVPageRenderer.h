#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVPageInfo.h"
#include "platform/foundation/OVError.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QPainter;

// Render option keys. The option dictionary may hold other keys: they pass on unchanged.
inline const QString kPVPDFBox = QStringLiteral("kPVPDFBox");
inline const QString kPVAllowAntiAliasing = QStringLiteral("kPVAllowAntiAliasing");
inline const QString kPVInterpolationQuality = QStringLiteral("kPVInterpolationQuality");
inline const QString kPVIgnorePageClip = QStringLiteral("kPVIgnorePageClip");
inline const QString kPVBackgroundFillColor = QStringLiteral("kPVBackgroundFillColor");
inline const QString kPVContentOpacity = QStringLiteral("kPVContentOpacity");
inline const QString kPVDisablePageRendering = QStringLiteral("kPVDisablePageRendering");
inline const QString kPVRenderOverlayAnnotations = QStringLiteral("kPVRenderOverlayAnnotations");
inline const QString kPVPageColor = QStringLiteral("kPVPageColor");
inline const QString kPVInvertRendering = QStringLiteral("kPVInvertRendering");
inline const QString kPVPreserveAspectRatio = QStringLiteral("kPVPreserveAspectRatio");
inline const QString kPVIgnoreDisplaySettings = QStringLiteral("kPVIgnoreDisplaySettings");

// A page handed to the renderer: the provider it came from (which owns the open document) and
// the page itself.
struct PVRenderPage
{
    PVDocumentProvider *provider = nullptr;
    PVPageRef pageRef;
};

// Draws a PDF page with its annotations and the render options into a painter whose origin is
// top left with y growing downwards; it flips into PDF space (y up) itself. Page content is
// rasterised by the PDF drawing backend for just the visible part at the painter's scale and
// drawn under its transform; background, opacity, page colour and inversion are composition
// modes of the painter; annotations draw themselves. Also draws an annotation's appearance
// stream.
//
// Thread contract: stateless; any thread may use it at once on painters of its own.
class PVPageRenderer
{
public:
    static PVPageRenderer *sharedPageRenderer();
    virtual ~PVPageRenderer() = default;

    // Maps page space (0, 0)-(w, h) of the box onto the painter at point, scaled by zoom percent
    // and turned by rotation degrees; returns the rounded size it covers there, (0, 0) for a
    // rotation it cannot handle. The box origin is not applied.
    QSizeF setupGraphicsContext(QPainter &painter, const QPointF &point, double zoom, const QRectF &cropBox, bool clipCropBox,
                                qint64 rotation) const;
    // Fits the page of the page info into the rectangle (centred) with clipping on.
    QSizeF setupGraphicsContext(QPainter &painter, const QRectF &rectangle, const PVPageInfo &pageInfo) const;

    // The page entry: background, page content, annotations and colour effects; returns the size
    // covered as the set-up returns it.
    QSizeF renderPage(const PVRenderPage &page, QPainter &painter, const QPointF &point, double zoom, const PVPageInfo *pageInfo,
                      const std::optional<QList<PVAnnotationRef>> &annotations, const QVariantMap &options) const;
    // The rectangle entry: fits the page into the rectangle and draws it; returns the rectangle
    // covered.
    QRectF renderPageRef(const PVRenderPage &page, QPainter &painter, const QRectF &rectangle, const PVPageInfo *pageInfo,
                         const std::optional<QList<PVAnnotationRef>> &annotations, const QVariantMap &options) const;

    // Draws the annotation's normal appearance stream into its bounding box (painter in PDF page
    // space); returns whether it drew. The error only reports a page that cannot be had.
    bool renderAppearanceStream(const PVAnnotation &annotation, QPainter &painter, OVError *error = nullptr) const;
    // The second way, for an appearance the first cannot draw: an in-memory copy of a file of at
    // most 2 MiB gets an update whose page object has the appearance stream as its content, and
    // that page is drawn into the bounding box. Returns whether it drew.
    bool drawAppearanceStreamFallback(const PVAnnotation &annotation, QPainter &painter) const;
    static constexpr quint64 kAppearanceFallbackMaxFileSize = 2097152;

    // Point and zoom percent that fit a page of the size (rotation applied) into the rectangle;
    // with fill the page fills it instead.
    static void fitPageInRectangle(const QRectF &rectangle, QSizeF pageSize, qint64 rotation, bool fill, QPointF *point,
                                   double *zoom);

private:
    void drawPageContent(const PVRenderPage &page, QPainter &painter, const QRectF &box, qint64 rotation, double opacity) const;
    bool drawAppearanceStreamPrimary(const PVAnnotation &annotation, QPainter &painter, OVError *error) const;
};
