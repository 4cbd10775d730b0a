/*
 * Turns a symbol name and a colour into a QIcon that is drawn as vectors at whatever size is
 * requested. A table maps each name to a function that paints on a 64 by 64 canvas. icon() looks
 * the name up and wraps the function and colour in an icon engine, which maps the canvas onto the
 * target rectangle and calls the function. The colour is fixed when the icon is made, so a theme
 * change needs a new icon.
 */
#include "OVPeerStoreChatSymbols.h"

#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using ChatSymbolPainter = std::function<void(QPainter &, const QColor &)>;

// Every symbol is drawn on a 64 x 64 canvas.
const QHash<QString, ChatSymbolPainter> &chatSymbolPainters()
{
    // Built once, on first use, and shared by all later lookups. The functions change pen and
    // brush without restoring them, and rely on the engine's save() and restore() around the call.
    static const QHash<QString, ChatSymbolPainter> table = {
        {QStringLiteral("camera.fill"), [](QPainter &p, const QColor &c) {
             QPainterPath body;
             body.addRoundedRect(QRectF(4, 18, 56, 38), 8, 8);
             body.addRoundedRect(QRectF(20, 10, 24, 14), 4, 4);
             QPainterPath lens;
             lens.addEllipse(QPointF(32, 37), 12, 12);
             // simplified() merges the overlapping body and bump into one outline before the lens
             // is cut out. The disc of radius 7 drawn afterwards in the hole of radius 12 leaves a
             // clear ring 5 units wide.
             p.fillPath(body.simplified().subtracted(lens), c);
             p.setBrush(c);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(32, 37), 7, 7);
         }},
        {QStringLiteral("arrow.up"), [](QPainter &p, const QColor &c) {
             p.setPen(QPen(c, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(32, 54), QPointF(32, 12));
             p.drawPolyline(QPolygonF({QPointF(14, 29), QPointF(32, 11), QPointF(50, 29)}));
         }},
        {QStringLiteral("xmark.circle"), [](QPainter &p, const QColor &c) {
             p.setPen(QPen(c, 4.5));
             p.drawEllipse(QPointF(32, 32), 27, 27);
             p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(22, 22), QPointF(42, 42));
             p.drawLine(QPointF(42, 22), QPointF(22, 42));
         }},
        {QStringLiteral("qrcode"), [](QPainter &p, const QColor &c) {
             p.setPen(QPen(c, 4));
             p.setBrush(Qt::NoBrush);
             // The inner square is centred in each corner mark: 6 units of offset, 8 of fill and 6
             // left over make 20.
             for (const QPointF corner : {QPointF(6, 6), QPointF(38, 6), QPointF(6, 38)}) {
                 p.drawRect(QRectF(corner, QSizeF(20, 20)));
                 p.fillRect(QRectF(corner + QPointF(6, 6), QSizeF(8, 8)), c);
             }
             for (const QPointF cell : {QPointF(38, 38), QPointF(50, 38), QPointF(44, 46), QPointF(38, 52), QPointF(52, 52)})
                 p.fillRect(QRectF(cell, QSizeF(7, 7)), c);
         }},
        {OVPeerStoreChatMessageBubbleViewModel::warningSymbolName(), [](QPainter &p, const QColor &c) {
             QPainterPath triangle;
             triangle.moveTo(32, 6);
             triangle.lineTo(60, 56);
             triangle.lineTo(4, 56);
             triangle.closeSubpath();
             p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPath(triangle);
             p.drawLine(QPointF(32, 24), QPointF(32, 40));
             // A point takes the shape of the pen, so the round cap makes this a dot 5 units
             // across.
             p.drawPoint(QPointF(32, 48));
         }},
    };
    return table;
}

// Holds a copy of the painter function and the colour, so an icon does not depend on the caller's
// objects.
class ChatSymbolIconEngine : public QIconEngine
{
public:
    ChatSymbolIconEngine(ChatSymbolPainter painter, QColor color) : m_painter(std::move(painter)), m_color(std::move(color)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // Maps the canvas onto the rectangle after the origin has moved to its corner. For 28 x 28
        // the factor is 0.4375, so a 7 unit pen comes out about 3 pixels wide. A rectangle that is
        // not square stretches the symbol.
        painter->scale(rect.width() / 64.0, rect.height() / 64.0);
        QColor color = m_color;
        // Disabled icons keep their hue at 40 percent of their own opacity; the other modes look
        // alike.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        m_painter(*painter, color);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new QPixmap has undefined content, so it must be cleared before the symbol is painted
        // on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    QIconEngine *clone() const override { return new ChatSymbolIconEngine(m_painter, m_color); }

private:
    ChatSymbolPainter m_painter;
    QColor m_color;
};

}

QIcon OVPeerStoreChatSymbols::icon(const QString &name, const QColor &color)
{
    const auto found = chatSymbolPainters().constFind(name);
    // An unknown name gives a null icon, not an error; hasSymbol() tells beforehand whether a name
    // is in the table.
    if (found == chatSymbolPainters().constEnd())
        return QIcon();
    // The QIcon takes ownership of the engine.
    return QIcon(new ChatSymbolIconEngine(*found, color));
}

bool OVPeerStoreChatSymbols::hasSymbol(const QString &name)
{
    return chatSymbolPainters().contains(name);
}
