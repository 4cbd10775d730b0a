/*
 * Draws the small menu icons by name instead of loading them. A table built on first use maps a
 * name to a function that strokes the icon with a painter, in coordinates that run from 0 to 20
 * both ways. The lookup drops an optional bundle prefix, sets up a clear image and a painter, then
 * hands the painter to the function found. The drawing functions set neither pen nor brush, so
 * they depend on that setup.
 */
#include "pdfreader/Selection/PVMenuImages.h"

#include "pdf/Helper/PVGeometry.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

using MenuGlyph = std::function<void(QPainter &)>;

// The table is a function-local static, filled once on the first call and constant afterwards.
// Returning a reference matters: imageNamed compares iterators from two calls, which works because
// both come from the same table.
const QHash<QString, MenuGlyph> &menuImageGlyphs()
{
    static const QHash<QString, MenuGlyph> glyphs = [] {
        QHash<QString, MenuGlyph> all;
        // The font's pixel size is the box height in glyph units, so a box 12 high gives a 12-unit
        // letter at whatever scale the painter has.
        const auto letter = [](QPainter &painter, const QRectF &box, const QString &text) {
            QFont font;
            font.setPixelSize(int(box.height()));
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(box, Qt::AlignCenter, text);
        };
        all.insert(QStringLiteral("freetext"), [letter](QPainter &p) {
            p.drawRect(QRectF(2.5, 2.5, 15, 15));
            letter(p, QRectF(4, 4, 12, 12), QStringLiteral("T"));
        });
        all.insert(QStringLiteral("newcomment"), [](QPainter &p) {
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(2.5, 3.5, 15, 10), 2, 2);
            // Starts a second subpath for the tail. Its two upper ends lie at y = 13.5, the
            // bubble's bottom edge (3.5 + 10), so the tail hangs from the outline.
            bubble.moveTo(6, 13.5);
            bubble.lineTo(5, 17.5);
            bubble.lineTo(10, 13.5);
            p.drawPath(bubble);
            p.drawLine(QPointF(5.5, 7), QPointF(14.5, 7));
            p.drawLine(QPointF(5.5, 10), QPointF(12, 10));
        });
        all.insert(QStringLiteral("sketch"), [](QPainter &p) {
            QPainterPath line(QPointF(2, 14));
            line.cubicTo(QPointF(5, 2), QPointF(9, 2), QPointF(10, 10));
            line.cubicTo(QPointF(11, 18), QPointF(15, 16), QPointF(18, 5));
            p.drawPath(line);
        });
        all.insert(QStringLiteral("rectangle"), [](QPainter &p) { p.drawRect(QRectF(2.5, 4.5, 15, 11)); });
        all.insert(QStringLiteral("ellipse"), [](QPainter &p) { p.drawEllipse(QRectF(2.5, 4.5, 15, 11)); });
        all.insert(QStringLiteral("line"), [](QPainter &p) { p.drawLine(QPointF(3, 17), QPointF(17, 3)); });
        all.insert(QStringLiteral("signature"), [](QPainter &p) {
            QPainterPath stroke(QPointF(3, 13));
            stroke.cubicTo(QPointF(5, 3), QPointF(8, 3), QPointF(8, 12));
            stroke.cubicTo(QPointF(9, 6), QPointF(12, 6), QPointF(12, 11));
            stroke.cubicTo(QPointF(13, 8), QPointF(16, 8), QPointF(17, 10));
            p.drawPath(stroke);
            p.drawLine(QPointF(2, 16.5), QPointF(18, 16.5));
        });
        all.insert(QStringLiteral("stamp"), [](QPainter &p) {
            p.drawEllipse(QRectF(7, 2.5, 6, 6));
            p.drawLine(QPointF(10, 8.5), QPointF(10, 11.5));
            p.drawRoundedRect(QRectF(3.5, 11.5, 13, 3), 1, 1);
            p.drawLine(QPointF(4, 17.5), QPointF(16, 17.5));
        });
        all.insert(QStringLiteral("newimage"), [](QPainter &p) {
            p.drawRect(QRectF(2.5, 3.5, 15, 13));
            QPainterPath hills(QPointF(3, 15));
            hills.lineTo(QPointF(8, 9));
            hills.lineTo(QPointF(11, 12));
            hills.lineTo(QPointF(13, 10));
            hills.lineTo(QPointF(17, 15));
            p.drawPath(hills);
            p.drawEllipse(QRectF(12, 5.5, 3, 3));
        });
        all.insert(QStringLiteral("highlight"), [letter](QPainter &p) {
            p.fillRect(QRectF(2, 5, 16, 11), p.pen().color());
            // From here on drawing erases, so the letter becomes a clear hole in the filled block.
            // The mode stays set on the painter, so anything to be drawn visibly has to come
            // before this line.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            letter(p, QRectF(4, 5, 12, 11), QStringLiteral("A"));
        });
        all.insert(QStringLiteral("underline"), [letter](QPainter &p) {
            letter(p, QRectF(4, 2, 12, 12), QStringLiteral("A"));
            p.drawLine(QPointF(3, 17), QPointF(17, 17));
        });
        all.insert(QStringLiteral("strikeout"), [letter](QPainter &p) {
            letter(p, QRectF(4, 3, 12, 13), QStringLiteral("A"));
            p.drawLine(QPointF(3, 10), QPointF(17, 10));
        });
        // Four lines of a paragraph, the short ones set to the side.
        const auto aligned = [](Qt::Alignment alignment) {
            // The alignment is captured by value because the function is kept in the table long
            // after this call has returned.
            return [alignment](QPainter &p) {
                const double widths[] = {16, 10, 16, 8};
                for (int i = 0; i < 4; ++i) {
                    const double width = widths[i];
                    // The lines lie between x = 2 and x = 18. A width of 10 runs from 2 to 12 at
                    // the left, 5 to 15 centred and 8 to 18 at the right.
                    const double left = alignment == Qt::AlignLeft ? 2 : alignment == Qt::AlignRight ? 18 - width : 10 - width / 2;
                    p.drawLine(QPointF(left, 4 + i * 4), QPointF(left + width, 4 + i * 4));
                }
            };
        };
        all.insert(QStringLiteral("textAlignmentLeft"), aligned(Qt::AlignLeft));
        all.insert(QStringLiteral("textAlignmentCenter"), aligned(Qt::AlignHCenter));
        all.insert(QStringLiteral("textAlignmentRight"), aligned(Qt::AlignRight));
        return all;
    }();
    return glyphs;
}

}

QImage PVMenuImages::imageNamed(const QString &name)
{
    const QString prefix = QStringLiteral("ZAZUVEda.bundle/");
    // "ZAZUVEda.bundle/line" and "line" find the same glyph. The match is case-sensitive, and an
    // empty name finds nothing.
    const auto glyph = menuImageGlyphs().constFind(name.startsWith(prefix) ? name.mid(prefix.size()) : name);
    if (glyph == menuImageGlyphs().constEnd())
        return QImage();
    const double scale = PVScreenScale();
    // The size is in device pixels: 40 × 40 at scale 2. The ratio set next lets the painter go on
    // working in 20 × 20 units.
    QImage image(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, so the ground must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    (*glyph)(painter);
    return image;
}
