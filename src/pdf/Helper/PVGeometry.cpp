#include "pdf/Helper/PVGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

double pvGeometryRound(double value)
{
    return std::round(value); // halves away from zero
}

// Empty as the platform counts it: zero width or height, or a null rect.
bool pvGeometryIsEmpty(const QRectF &rect)
{
    return rect.width() == 0 || rect.height() == 0 || std::isnan(rect.x()) || std::isnan(rect.y());
}

double pvGeometryScreenScale(double scale)
{
    if (scale > 0)
        return scale;
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

QSizeF PVDevicePixelSize(const QSizeF &pointSize, double screenScale, double zoom)
{
    const double factor = pvGeometryScreenScale(screenScale) * (zoom > 0 ? zoom : 1.0);
    return QSizeF(std::round(pointSize.width() * factor), std::round(pointSize.height() * factor));
}

double PVScreenScale()
{
    return pvGeometryScreenScale(0);
}

QMarginsF PVInvertEdgeInsets(const QMarginsF &insets)
{
    return QMarginsF(-insets.left(), -insets.top(), -insets.right(), -insets.bottom());
}

QMarginsF PVAddEdgeInsets(const QMarginsF &a, const QMarginsF &b)
{
    return a + b;
}

QMarginsF PVMultiplyEdgeInsets(const QMarginsF &a, const QMarginsF &b)
{
    return QMarginsF(a.left() * b.left(), a.top() * b.top(), a.right() * b.right(), a.bottom() * b.bottom());
}

double PVDistanceFromPointToLine(const QPointF &p, const QPointF &a, const QPointF &b)
{
    // The slope form has no value for a vertical line; the distance there is the horizontal one.
    if (b.x() == a.x())
        return std::abs(p.x() - a.x());
    const double m = (b.y() - a.y()) / (b.x() - a.x());
    return std::abs(m * (b.x() - p.x()) + (p.y() - b.y())) / std::sqrt(m * m + 1);
}

double PVScaleForSizeWithinSize(const QSizeF &size, const QSizeF &bounds)
{
    if (size.width() == 0 && size.height() == 0)
        return 1;
    return std::min(bounds.width() / size.width(), bounds.height() / size.height());
}

double PVScaleForSizeWithinSizeWithOptions(const QSizeF &size, const QSizeF &bounds, bool allowUpscaling,
                                           bool fitWidthOnly)
{
    if (size.width() == 0 && size.height() == 0)
        return 1;
    const double scale = fitWidthOnly ? bounds.width() / size.width()
                                      : std::min(bounds.width() / size.width(), bounds.height() / size.height());
    return scale > 1 && !allowUpscaling ? 1 : scale;
}

QSizeF PVSizeScaledRounded(const QSizeF &size, double scale)
{
    return QSizeF(pvGeometryRound(size.width() * scale), pvGeometryRound(size.height() * scale));
}

QRectF PVRectIntegral(const QRectF &rect)
{
    if (std::isnan(rect.x()) || std::isnan(rect.y()))
        return rect;
    const QRectF normal = PVNormalizeRect(rect);
    const double x = std::floor(normal.x());
    const double y = std::floor(normal.y());
    return QRectF(x, y, std::ceil(normal.x() + normal.width()) - x, std::ceil(normal.y() + normal.height()) - y);
}

QRectF PVAlignRectInRect(int alignment, const QRectF &rect, const QRectF &bounds)
{
    const double X = bounds.x(), Y = bounds.y(), W = bounds.width(), H = bounds.height();
    const double w = rect.width(), h = rect.height();
    double x = X + (W - w) / 2;
    double y = Y + (H - h) / 2;
    switch (alignment) {
    case PVRectAlignTop: y = Y + H - h; break;
    case PVRectAlignTopLeft: x = X; y = Y + H - h; break;
    case PVRectAlignTopRight: x = X + W - w; y = Y + H - h; break;
    case PVRectAlignLeft: x = X; break;
    case PVRectAlignBottom: y = Y; break;
    case PVRectAlignBottomLeft: x = X; y = Y; break;
    case PVRectAlignBottomRight: x = X + W - w; y = Y; break;
    case PVRectAlignRight: x = X + W - w; break;
    default: break;
    }
    return PVRectIntegral(QRectF(x, y, w, h));
}

QRectF PVAlignAndFitRect(int alignment, const QSizeF &size, const QRectF &bounds, const QPointF &offset)
{
    const double m = size.width() == 0 && size.height() == 0
                         ? 1
                         : std::min({bounds.width() / size.width(), bounds.height() / size.height(), 1.0});
    QRectF placed = PVAlignRectInRect(
        alignment, QRectF(0, 0, pvGeometryRound(m * size.width()), pvGeometryRound(m * size.height())), bounds);
    placed.translate(m * offset.x(), m * offset.y());
    return PVRectIntegral(placed);
}

void PVDivideRect(QRectF *slice, QRectF *remainder, PVRectEdge edge, const QRectF &rect, double amount, double padding)
{
    // Cuts amount off the rect at the edge, as the platform's division does (clamped to the rect).
    const auto divide = [edge](const QRectF &r, double by, QRectF *cut, QRectF *rest) {
        const double extent = (edge == PVRectEdge::MinX || edge == PVRectEdge::MaxX) ? r.width() : r.height();
        by = std::clamp(by, 0.0, std::max(extent, 0.0));
        switch (edge) {
        case PVRectEdge::MinX:
            *cut = QRectF(r.x(), r.y(), by, r.height());
            *rest = QRectF(r.x() + by, r.y(), r.width() - by, r.height());
            break;
        case PVRectEdge::MaxX:
            *cut = QRectF(r.x() + r.width() - by, r.y(), by, r.height());
            *rest = QRectF(r.x(), r.y(), r.width() - by, r.height());
            break;
        case PVRectEdge::MinY:
            *cut = QRectF(r.x(), r.y(), r.width(), by);
            *rest = QRectF(r.x(), r.y() + by, r.width(), r.height() - by);
            break;
        case PVRectEdge::MaxY:
            *cut = QRectF(r.x(), r.y() + r.height() - by, r.width(), by);
            *rest = QRectF(r.x(), r.y(), r.width(), r.height() - by);
            break;
        }
    };
    QRectF cut, rest, dropped, left;
    divide(PVNormalizeRect(rect), amount, &cut, &rest);
    divide(rest, padding, &dropped, &left);
    if (slice)
        *slice = cut;
    if (remainder)
        *remainder = left;
}

QRectF PVNormalizeRect(const QRectF &rect)
{
    QRectF r = rect;
    if (r.width() < 0)
        r = QRectF(r.x() + r.width(), r.y(), -r.width(), r.height());
    if (r.height() < 0)
        r = QRectF(r.x(), r.y() + r.height(), r.width(), -r.height());
    return r;
}

QRectF PVRectFromTwoPoints(const QPointF &a, const QPointF &b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

bool PVRectsEqualWithTolerance(const QRectF &a, const QRectF &b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance
           && std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

int PVNormalizeRotation(int degrees)
{
    int r = degrees % 360;
    if (r < 0)
        r += 360;
    if (r % 90 == 0)
        return r;
    if (r <= 45 || r >= 315)
        return 0;
    if (r <= 135)
        return 90;
    if (r <= 225)
        return 180;
    return 270;
}

QRectF PVApplyRotationToSize(int degrees, const QRectF &rect)
{
    const int r = PVNormalizeRotation(degrees);
    if (r == 90 || r == 270)
        return QRectF(rect.y(), rect.x(), rect.height(), rect.width());
    return rect;
}

QRectF PVRotateRectAroundCenter(int degrees, const QRectF &rect)
{
    const QPointF mid = rect.center();
    const double radians = degrees * 0.017453292519943295;
    const QTransform transform = QTransform::fromTranslate(-mid.x(), -mid.y())
                                 * QTransform(std::cos(radians), std::sin(radians), -std::sin(radians),
                                              std::cos(radians), 0, 0)
                                 * QTransform::fromTranslate(mid.x(), mid.y());
    return transform.mapRect(rect);
}

QTransform PVPageTransformForRotation(int degrees, const QRectF &rect)
{
    // Applied left to right: a point goes through the first transform first.
    const auto rotation = [](double radians) {
        return QTransform(std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0);
    };
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    switch (PVNormalizeRotation(degrees)) {
    case 90:
        return QTransform::fromTranslate(0, -h) * rotation(1.5707963267948966);
    case 180:
        return QTransform::fromTranslate(-(x + w), -(y + h)) * rotation(-3.141592653589793);
    case 270:
        return QTransform::fromTranslate(-(x + y + w), 0) * rotation(-1.5707963267948966)
               * QTransform::fromTranslate(0, x - y);
    default:
        return QTransform();
    }
}

QPointF PVConvertViewPointToPDFPoint(int rotation, const QPointF &v, const QRectF &P, const QRectF &B)
{
    if (pvGeometryIsEmpty(P) || pvGeometryIsEmpty(B))
        return QPointF(0, 0);
    switch (rotation) {
    case 90:
    case -270:
        return QPointF(P.x() + (v.y() - B.y()) * P.width() / B.height(), P.y() + (v.x() - B.x()) * P.height() / B.width());
    case 180:
    case -180:
        return QPointF(P.x() + (B.x() + B.width() - v.x()) * P.width() / B.width(),
                       P.y() + (v.y() - B.y()) * P.height() / B.height());
    case 270:
    case -90:
        return QPointF(P.x() + (B.y() + B.height() - v.y()) * P.width() / B.height(),
                       P.y() + (B.x() + B.width() - v.x()) * P.height() / B.width());
    default:
        return QPointF(P.x() + (v.x() - B.x()) * P.width() / B.width(),
                       P.y() + (B.y() + B.height() - v.y()) * P.height() / B.height());
    }
}

QPointF PVConvertPDFPointToViewPoint(int rotation, const QPointF &p, const QRectF &P, const QRectF &B)
{
    if (pvGeometryIsEmpty(P) || pvGeometryIsEmpty(B))
        return QPointF(0, 0);
    switch (rotation) {
    case 90:
    case -270:
        return QPointF(B.x() + B.width() * (p.y() - P.y()) / P.height(), B.y() + B.height() * (p.x() - P.x()) / P.width());
    case 180:
    case -180:
        return QPointF(B.x() + B.width() * (P.x() + P.width() - p.x()) / P.width(),
                       B.y() + B.height() * (p.y() - P.y()) / P.height());
    case 270:
    case -90:
        return QPointF(B.x() + B.width() * (P.y() + P.height() - p.y()) / P.height(),
                       B.y() + B.height() * (P.x() + P.width() - p.x()) / P.width());
    default:
        return QPointF(B.x() + B.width() * (p.x() - P.x()) / P.width(),
                       B.y() + B.height() * (P.y() + P.height() - p.y()) / P.height());
    }
}

namespace {

QRectF pvGeometryRectFromCorners(const QPointF &first, const QPointF &second)
{
    const double x = second.x() - first.x() >= 0 ? first.x() : second.x();
    const double y = second.y() - first.y() >= 0 ? first.y() : second.y();
    return QRectF(x, y, std::abs(second.x() - first.x()), std::abs(second.y() - first.y()));
}

} // namespace

QRectF PVConvertPDFRectToViewRect(int rotation, const QRectF &rect, const QRectF &P, const QRectF &B)
{
    if (pvGeometryIsEmpty(P) || pvGeometryIsEmpty(B))
        return QRectF(0, 0, 0, 0);
    return pvGeometryRectFromCorners(
        PVConvertPDFPointToViewPoint(rotation, rect.topLeft(), P, B),
        PVConvertPDFPointToViewPoint(rotation, QPointF(rect.x() + rect.width(), rect.y() + rect.height()), P, B));
}

QRectF PVConvertViewRectToPDFRect(int rotation, const QRectF &rect, const QRectF &P, const QRectF &B)
{
    if (pvGeometryIsEmpty(P) || pvGeometryIsEmpty(B))
        return QRectF(0, 0, 0, 0);
    return pvGeometryRectFromCorners(
        PVConvertViewPointToPDFPoint(rotation, rect.topLeft(), P, B),
        PVConvertViewPointToPDFPoint(rotation, QPointF(rect.x() + rect.width(), rect.y() + rect.height()), P, B));
}

QRectF PVRoundRectToPixels(const QRectF &rect, double scale)
{
    const double s = pvGeometryScreenScale(scale);
    if (s == 1)
        return QRectF(pvGeometryRound(rect.x()), pvGeometryRound(rect.y()), pvGeometryRound(rect.width()),
                      pvGeometryRound(rect.height()));
    const double inverse = 1 / s;
    return QRectF(pvGeometryRound(rect.x() * s) * inverse, pvGeometryRound(rect.y() * s) * inverse,
                  pvGeometryRound(rect.width() * s) * inverse, pvGeometryRound(rect.height() * s) * inverse);
}

QPointF PVRoundPointToPixels(const QPointF &point, double scale)
{
    const double s = pvGeometryScreenScale(scale);
    if (s == 1)
        return QPointF(pvGeometryRound(point.x()), pvGeometryRound(point.y()));
    return QPointF(pvGeometryRound(point.x() * s) / s, pvGeometryRound(point.y() * s) / s);
}
