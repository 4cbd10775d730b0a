#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

// Rectangle, size, point and rotation arithmetic of the PDF framework. Rects are (x, y, w, h);
// view rects live in a y-down space, page rects in the y-up space of a PDF page; edge insets are
// QMarginsF (left, top, right, bottom); rotations are whole degrees. Everything here is a pure
// computation and may run on any thread, except the pixel-rounding helpers, which read the
// primary screen's scale and belong to the GUI thread. Rounding is to the nearest whole number
// with halves away from zero.

// Where a rect is placed inside a bounding rect, named in a y-up space (top = largest y).
enum PVRectAlignment {
    PVRectAlignCenter = 0,
    PVRectAlignTop = 1,
    PVRectAlignTopLeft = 2,
    PVRectAlignTopRight = 3,
    PVRectAlignLeft = 4,
    PVRectAlignBottom = 5,
    PVRectAlignBottomLeft = 6,
    PVRectAlignBottomRight = 7,
    PVRectAlignRight = 8,
};

enum class PVRectEdge { MinX, MinY, MaxX, MaxY };

QMarginsF PVInvertEdgeInsets(const QMarginsF &insets);
QMarginsF PVAddEdgeInsets(const QMarginsF &a, const QMarginsF &b);
QMarginsF PVMultiplyEdgeInsets(const QMarginsF &a, const QMarginsF &b);
// The distance of p from the line through a and b; for a vertical line |px - ax|.
double PVDistanceFromPointToLine(const QPointF &p, const QPointF &a, const QPointF &b);

double PVScaleForSizeWithinSize(const QSizeF &size, const QSizeF &bounds);
double PVScaleForSizeWithinSizeWithOptions(const QSizeF &size, const QSizeF &bounds, bool allowUpscaling,
                                           bool fitWidthOnly);
QSizeF PVSizeScaledRounded(const QSizeF &size, double scale);
// The size in device pixels of an image shown over a view of pointSize points on a screen of
// screenScale device pixels per point (0: the primary screen's), magnified by zoom; whole pixels.
// Page images are asked for in device pixels, so pages and zoomed details are sharp at the
// screen's density.
QSizeF PVDevicePixelSize(const QSizeF &pointSize, double screenScale = 0, double zoom = 1);
// The primary screen's device pixels per point (1 without a screen).
double PVScreenScale();

// The smallest rect with whole-number origin and size that contains the rect.
QRectF PVRectIntegral(const QRectF &rect);
QRectF PVAlignRectInRect(int alignment, const QRectF &rect, const QRectF &bounds);
QRectF PVAlignAndFitRect(int alignment, const QSizeF &size, const QRectF &bounds, const QPointF &offset);
void PVDivideRect(QRectF *slice, QRectF *remainder, PVRectEdge edge, const QRectF &rect, double amount, double padding);
QRectF PVNormalizeRect(const QRectF &rect);
QRectF PVRectFromTwoPoints(const QPointF &a, const QPointF &b);
bool PVRectsEqualWithTolerance(const QRectF &a, const QRectF &b, double tolerance);

// 0, 90, 180 or 270.
int PVNormalizeRotation(int degrees);
QRectF PVApplyRotationToSize(int degrees, const QRectF &rect);
QRectF PVRotateRectAroundCenter(int degrees, const QRectF &rect);
QTransform PVPageTransformForRotation(int degrees, const QRectF &rect);
QPointF PVConvertViewPointToPDFPoint(int rotation, const QPointF &point, const QRectF &pageRect, const QRectF &viewBounds);
QPointF PVConvertPDFPointToViewPoint(int rotation, const QPointF &point, const QRectF &pageRect, const QRectF &viewBounds);
QRectF PVConvertPDFRectToViewRect(int rotation, const QRectF &rect, const QRectF &pageRect, const QRectF &viewBounds);
QRectF PVConvertViewRectToPDFRect(int rotation, const QRectF &rect, const QRectF &pageRect, const QRectF &viewBounds);

// Rounded to the device pixel grid of a screen of the given scale (the primary screen's when 0).
QRectF PVRoundRectToPixels(const QRectF &rect, double scale = 0);
QPointF PVRoundPointToPixels(const QPointF &point, double scale = 0);
