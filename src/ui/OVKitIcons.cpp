/*
 * Paints small black icons in code and hands them out by name. A table, built on first use, maps a
 * name to a function that draws with a given QPainter. A lookup runs that function on a fresh
 * transparent 64 by 64 pixmap and returns the result as a QIcon; the picture itself is not cached,
 * so asking again paints again. The functions use fixed coordinates on that canvas, with y growing
 * downwards, and may leave pen, brush or composition mode changed because the painter serves one
 * icon. QPixmap needs a running QGuiApplication.
 */
#include "ui/OVKitIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <functional>

namespace {

using Painter = std::function<void(QPainter &)>;

// Walks ten corners, 36 degrees apart, alternating between the two radii to make five points. With
// (32, 34, 28, 12) the first corner is the top tip (32, 6) and the second the notch near (39.1,
// 24.3).
QPainterPath starPath(qreal cx, qreal cy, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        // Starting at minus a quarter turn puts the first tip straight up, since y grows
        // downwards.
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(cx + radius * qCos(angle), cy + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    // A fill would close the outline itself, but a stroked star needs this to get its last edge
    // and a joined tip.
    path.closeSubpath();
    return path;
}

// The closed folder is a body with a tab; the open one adds a slanted flap that reaches past the
// body on both sides.
QPainterPath folderPath(bool open)
{
    QPainterPath path;
    path.moveTo(6, 16);
    path.lineTo(24, 16);
    path.lineTo(30, 22);
    path.lineTo(58, 22);
    path.lineTo(58, 52);
    path.lineTo(6, 52);
    path.closeSubpath();
    if (open) {
        QPainterPath flap;
        flap.moveTo(14, 30);
        flap.lineTo(62, 30);
        flap.lineTo(52, 52);
        flap.lineTo(4, 52);
        flap.closeSubpath();
        // United rather than added: just the outer contour of both shapes remains, so stroking it
        // draws no lines where they overlap.
        path = path.united(flap);
    }
    return path;
}

// The static table is initialised once, even with several threads calling, and not changed
// afterwards, so iterators into it stay valid. Names must be unique, as a repeated key would
// replace the earlier entry.
const QHash<QString, Painter> &painters()
{
    static const QHash<QString, Painter> table = {
        {QStringLiteral("favoritesSmallIcon"), [](QPainter &p) { p.fillPath(starPath(32, 34, 28, 12), Qt::black); }},
        {QStringLiteral("favoritesIcon"), [](QPainter &p) {
             // Half the pen lies outside the path, so the radius is smaller than the filled
             // star's: the tip reaches 34 - 26 - 2.5 = 5.5, close to the other's 6.
             p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPath(starPath(32, 34, 26, 11));
         }},
        // The message centre's delete button.
        {QStringLiteral("deleteIcon"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(12, 16), QPointF(52, 16));
             p.drawLine(QPointF(26, 16), QPointF(28, 8));
             p.drawLine(QPointF(28, 8), QPointF(36, 8));
             p.drawLine(QPointF(36, 8), QPointF(38, 16));
             // The painter has no brush by default, so the can is outlined, not filled;
             // drawPolygon draws the top edge that closes it.
             p.drawPolygon(QPolygonF({QPointF(16, 16), QPointF(20, 56), QPointF(44, 56), QPointF(48, 16)}));
         }},
        // The empty message centre's cloud.
        {QStringLiteral("cloudsEmpty"), [](QPainter &p) {
             QPainterPath cloud;
             // Under the default odd-even rule, places covered twice would become holes, such as
             // (20, 45), which lies in both the left ellipse and the rectangle.
             cloud.setFillRule(Qt::WindingFill);
             cloud.addEllipse(QRectF(6, 28, 24, 22));
             cloud.addEllipse(QRectF(18, 14, 28, 30));
             cloud.addEllipse(QRectF(34, 26, 24, 24));
             // Bridges the centres of the outer ellipses and ends at y 50 as they do, giving the
             // cloud a flat base.
             cloud.addRect(QRectF(18, 36, 28, 14));
             p.fillPath(cloud.simplified(), Qt::black);
         }},
        // The paper clip before a message's attachment lines.
        {QStringLiteral("paperclip@2x"), [](QPainter &p) {
             QPainterPath clip;
             clip.moveTo(40, 20);
             clip.lineTo(40, 44);
             // Angle 0 is the right middle of the rectangle, here (40, 44), where the line ended.
             // A negative sweep runs clockwise, so this goes through the bottom to (24, 44).
             clip.arcTo(QRectF(24, 36, 16, 16), 0, -180);
             clip.lineTo(24, 14);
             clip.arcTo(QRectF(24, 6, 24, 16), 180, -180);
             clip.lineTo(48, 46);
             clip.arcTo(QRectF(16, 30, 32, 28), 0, -180);
             clip.lineTo(16, 22);
             p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPath(clip);
         }},
        {QStringLiteral("closeIcon"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(14, 14), QPointF(50, 50));
             p.drawLine(QPointF(50, 14), QPointF(14, 50));
         }},
        {QStringLiteral("checkmark"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(12, 34), QPointF(26, 48), QPointF(52, 16)}));
         }},
        {QStringLiteral("checkmark.circle.fill"), [](QPainter &p) {
             QPainterPath circle;
             circle.addEllipse(QPointF(32, 32), 28, 28);
             QPainterPath tick;
             // A bare line has no area to subtract; the stroker turns the tick into an outline 7
             // wide.
             QPainterPathStroker stroker;
             stroker.setWidth(7);
             stroker.setCapStyle(Qt::RoundCap);
             stroker.setJoinStyle(Qt::RoundJoin);
             QPainterPath line;
             line.moveTo(18, 33);
             line.lineTo(28, 43);
             line.lineTo(46, 22);
             // The tick is cut out of the disc, so whatever lies behind the icon shows through it.
             p.fillPath(circle.subtracted(stroker.createStroke(line)), Qt::black);
         }},
        {QStringLiteral("circlebadge"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 4));
             p.drawEllipse(QPointF(32, 32), 26, 26);
         }},
        {QStringLiteral("ascendingIcon"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(32, 54), QPointF(32, 12));
             p.drawPolyline(QPolygonF({QPointF(16, 28), QPointF(32, 12), QPointF(48, 28)}));
         }},
        {QStringLiteral("descendingIcon"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             // The ascending arrow mirrored by y to 64 - y: its tip at 12 lands at 52.
             p.drawLine(QPointF(32, 10), QPointF(32, 52));
             p.drawPolyline(QPolygonF({QPointF(16, 36), QPointF(32, 52), QPointF(48, 36)}));
         }},
        {QStringLiteral("carat"), [](QPainter &p) {
             QPainterPath path;
             path.moveTo(18, 10);
             path.lineTo(50, 32);
             path.lineTo(18, 54);
             path.closeSubpath();
             p.fillPath(path, Qt::black);
         }},
        {QStringLiteral("carat-open"), [](QPainter &p) {
             // The carat turned a quarter clockwise: (x, y) becomes (64 - y, x), so its tip (50,
             // 32) moves to (32, 50).
             QPainterPath path;
             path.moveTo(10, 18);
             path.lineTo(54, 18);
             path.lineTo(32, 50);
             path.closeSubpath();
             p.fillPath(path, Qt::black);
         }},
        {QStringLiteral("folderClosed"), [](QPainter &p) { p.fillPath(folderPath(false), Qt::black); }},
        {QStringLiteral("folderOpen"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPath(folderPath(true));
         }},
        {QStringLiteral("folderRequiredConfirmations"), [](QPainter &p) {
             p.fillPath(folderPath(false), Qt::black);
             // From here drawing erases, whatever the pen's colour, so the folder must be filled
             // first. The exclamation mark becomes a transparent cut-out.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(32, 28), QPointF(32, 40));
             // With a round cap, a point is a dot as wide as the pen.
             p.drawPoint(QPointF(32, 47));
         }},
        {QStringLiteral("doc.text"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             QPainterPath page;
             page.moveTo(14, 6);
             page.lineTo(40, 6);
             page.lineTo(52, 18);
             page.lineTo(52, 58);
             page.lineTo(14, 58);
             page.closeSubpath();
             p.drawPath(page);
             // Gives three lines, at 26, 34 and 42; the next would be 50.
             for (int y = 26; y <= 48; y += 8)
                 p.drawLine(QPointF(22, y), QPointF(44, y));
         }},
        {QStringLiteral("brightnessSmallIcon"), [](QPainter &p) {
             p.setBrush(Qt::black);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(32, 32), 11, 11);
             // The disc was drawn without a pen to keep its radius at 11; the rays need one. Eight
             // rays run from radius 18 to 26, the first from (50, 32) to (58, 32).
             p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
             for (int i = 0; i < 8; ++i) {
                 const qreal angle = i * M_PI / 4;
                 p.drawLine(QPointF(32 + 18 * qCos(angle), 32 + 18 * qSin(angle)),
                            QPointF(32 + 26 * qCos(angle), 32 + 26 * qSin(angle)));
             }
         }},
        {QStringLiteral("helpIcon"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 4));
             p.drawEllipse(QPointF(32, 32), 27, 27);
             QFont font = p.font();
             // A size in pixels keeps the glyph fitted to the ring, where a point size would vary
             // with the screen's resolution.
             font.setPixelSize(38);
             font.setBold(true);
             p.setFont(font);
             p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("?"));
         }},
        {QStringLiteral("contentsIcon"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawRoundedRect(QRectF(6, 12, 52, 40), 5, 5);
             p.drawLine(QPointF(24, 12), QPointF(24, 52));
             for (int y = 22; y <= 38; y += 8)
                 p.drawLine(QPointF(11, y), QPointF(19, y));
         }},
        {QStringLiteral("list.bullet"), [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::black);
             for (int y = 16; y <= 48; y += 16) {
                 p.drawEllipse(QPointF(12, y), 5, 5);
                 // Starting 3 above y centres the bar, 6 high, on its bullet.
                 p.drawRoundedRect(QRectF(24, y - 3, 34, 6), 3, 3);
             }
         }},
        {QStringLiteral("square.grid.2x2"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 5));
             // Squares span 8 to 28 and 36 to 56; the pen adds 2.5 on each side, leaving a gap of
             // 3.
             for (int x : {8, 36})
                 for (int y : {8, 36})
                     p.drawRoundedRect(QRectF(x, y, 20, 20), 4, 4);
         }},
        {QStringLiteral("clock"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawEllipse(QPointF(32, 32), 27, 27);
             // Both hands are one open line bending at the centre (32, 32).
             p.drawPolyline(QPolygonF({QPointF(32, 14), QPointF(32, 32), QPointF(44, 40)}));
         }},
        {QStringLiteral("info.circle"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
             p.drawEllipse(QPointF(32, 32), 27, 27);
             p.drawLine(QPointF(32, 28), QPointF(32, 46));
             p.setPen(Qt::NoPen);
             // Set after the ring is drawn, since a brush set earlier would fill the ring.
             p.setBrush(Qt::black);
             p.drawEllipse(QPointF(32, 19), 3.5, 3.5);
         }},
        {QStringLiteral("line.3.horizontal.decrease"), [](QPainter &p) {
             p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 18), QPointF(56, 18));
             p.drawLine(QPointF(16, 32), QPointF(48, 32));
             p.drawLine(QPointF(25, 46), QPointF(39, 46));
         }},
        {QStringLiteral("qrCodeIcon"), [](QPainter &p) {
             // Three finder squares and a few modules.
             for (const QPointF corner : {QPointF(5, 5), QPointF(37, 5), QPointF(5, 37)}) {
                 // For the corner (5, 5) the frame spans 5 to 27, its hole 9 to 23 and the inner
                 // square 13 to 19, so border and gap are both 4 wide.
                 QPainterPath finder;
                 finder.addRect(QRectF(corner, QSizeF(22, 22)));
                 QPainterPath ring;
                 ring.addRect(QRectF(corner + QPointF(4, 4), QSizeF(14, 14)));
                 p.fillPath(finder.subtracted(ring), Qt::black);
                 p.fillRect(QRectF(corner + QPointF(8, 8), QSizeF(6, 6)), Qt::black);
             }
             // These stay in the lower right quarter, which has no finder square.
             for (const QPointF module : {QPointF(39, 39), QPointF(50, 39), QPointF(44, 47), QPointF(39, 53), QPointF(52, 53)})
                 p.fillRect(QRectF(module, QSizeF(7, 7)), Qt::black);
         }},
        {QStringLiteral("adobeIcon"), [](QPainter &p) {
             // A page with a folded corner and three text lines: the PDF reader.
             QPainterPath page;
             page.moveTo(12, 4);
             page.lineTo(40, 4);
             page.lineTo(54, 18);
             page.lineTo(54, 60);
             page.lineTo(12, 60);
             page.closeSubpath();
             QPainterPath inner;
             inner.moveTo(16, 8);
             inner.lineTo(37, 8);
             // The inner outline keeps 4 from the page's edges but steps around the top right,
             // leaving the folded corner solid.
             inner.lineTo(37, 21);
             inner.lineTo(50, 21);
             inner.lineTo(50, 56);
             inner.lineTo(16, 56);
             inner.closeSubpath();
             p.fillPath(page.subtracted(inner), Qt::black);
             for (const qreal y : {30.0, 38.0, 46.0})
                 p.fillRect(QRectF(21, y, 24, 3.5), Qt::black);
         }},
        {QStringLiteral("revisiontagIcon"), [](QPainter &p) {
             QPainterPath tag;
             tag.moveTo(8, 8);
             tag.lineTo(34, 8);
             tag.lineTo(58, 32);
             tag.lineTo(34, 56);
             tag.lineTo(8, 30);
             tag.closeSubpath();
             QPainterPath hole;
             hole.addEllipse(QPointF(20, 20), 5, 5);
             p.fillPath(tag.subtracted(hole), Qt::black);
         }},
    };
    return table;
}

} // namespace

// Names match exactly, including case; an unknown one gives a null icon.
QIcon OVKitIcons::iconImageWithName(const QString &name)
{
    const auto it = painters().constFind(name);
    if (it == painters().constEnd())
        return {};
    QPixmap pixmap(64, 64);
    // A new pixmap's contents are undefined, and this fill also gives it the alpha channel that
    // the cut-outs rely on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    (*it)(painter);
    // Painting must finish before the icon takes the pixmap; the painter would otherwise stay
    // active on it until the function returns.
    painter.end();
    return QIcon(pixmap);
}

// Asks the same table without painting, so it agrees with what iconImageWithName can draw.
bool OVKitIcons::hasIconWithName(const QString &name) { return painters().contains(name); }
