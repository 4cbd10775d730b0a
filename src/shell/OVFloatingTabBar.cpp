/*
 * Lays out, paints and hit-tests a row of tab segments inside a rounded capsule. The segment
 * rectangles are not stored: painting, tool tips and mouse handling each work them out again from
 * the items, the font and the current width, so they agree after a resize. A press remembers the
 * id under it, and a release over the same segment emits tabClicked. The bar does not select the
 * tab itself; its owner answers the signal with setSelectedId.
 */
#include "shell/OVFloatingTabBar.h"

#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int floatingTabInset = 4;
// A segment is a tap target: 44 pixels high, and an icon-only one 56 wide.
constexpr int segmentHeight = 44;
// 44 and an inset of 4 above and below make 52.
constexpr int barHeight = segmentHeight + 2 * floatingTabInset;
constexpr int iconSize = 22;
constexpr int compactSegmentWidth = 56;
}

OVFloatingTabBar::OVFloatingTabBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("floatingTabBar"));
    // The full width is the most the bar takes; a layout may squeeze it down to the icon-only
    // width. The height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The selected id is kept even when no new item has it; then no segment is filled. An item needs a
// non-empty id to be clickable, because an empty one means that nothing is pressed.
void OVFloatingTabBar::setItems(const QList<Item> &items)
{
    m_items = items;
    updateGeometry();
    update();
}

void OVFloatingTabBar::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    updateGeometry();
    update();
}

void OVFloatingTabBar::setColors(const QColor &background, const QColor &text, const QColor &selected,
                                 const QColor &border, const QColor &selectedText)
{
    m_background = background;
    m_text = text;
    m_selected = selected;
    m_border = border;
    // An invalid colour falls back to white here, while an invalid border colour is kept and means
    // no outline.
    m_selectedText = selectedText.isValid() ? selectedText : QColor(Qt::white);
    update();
}

QColor OVFloatingTabBar::badgeColor()
{
    // A red on which the white number reads (5.6:1).
    return QColor(0xc6, 0x28, 0x28);
}

int OVFloatingTabBar::segmentWidth(const Item &item, bool compact) const
{
    // The width never depends on the selection, so no segment moves when another is chosen.
    if (compact)
        return compactSegmentWidth;
    // A title 60 pixels wide gives 60 + 22 + 40 = 122. The 40 covers the 16 before the icon, the
    // gap after it and the room at the rounded end, so the offsets in paintEvent must change
    // together with it.
    return qMax(compactSegmentWidth, fontMetrics().horizontalAdvance(item.title) + iconSize + 40);
}

int OVFloatingTabBar::totalWidth(bool compact) const
{
    int width = 2 * floatingTabInset;
    for (const Item &item : m_items)
        width += segmentWidth(item, compact);
    return width;
}

bool OVFloatingTabBar::isCompact() const
{
    // Measured against the full width in both forms, so the answer cannot flip back and forth.
    // Three segments of 122 need 374: at 374 the titles show, at 373 they go.
    return width() < totalWidth(false);
}

// One rectangle for each item, in the same order; callers use one index for both lists.
QList<QRect> OVFloatingTabBar::segmentRects() const
{
    QList<QRect> rects;
    const bool compact = isCompact();
    // The segments sit in the middle of the room the bar was given.
    int x = floatingTabInset + qMax(0, (width() - totalWidth(compact)) / 2);
    for (const Item &item : m_items) {
        const int width = segmentWidth(item, compact);
        rects.append(QRect(x, floatingTabInset, width, segmentHeight));
        x += width;
    }
    return rects;
}

QRect OVFloatingTabBar::segmentRect(const QString &id) const
{
    const QList<QRect> rects = segmentRects();
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index).id == id)
            return rects.at(index);
    }
    return {};
}

QSize OVFloatingTabBar::sizeHint() const
{
    return QSize(totalWidth(false), barHeight);
}

QSize OVFloatingTabBar::minimumSizeHint() const
{
    return QSize(totalWidth(true), barHeight);
}

void OVFloatingTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRect> rects = segmentRects();
    const bool compact = isCompact();
    const int usedWidth = qMin(width(), totalWidth(compact));
    // Uses the same halving as segmentRects, so capsule and segments stay aligned. The half pixel
    // puts a one pixel outline on pixel centres, where it is drawn sharp and not cut off at the
    // edge.
    const QRectF capsule =
        QRectF((width() - usedWidth) / 2, 0, usedWidth, height()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_border.isValid() ? QPen(m_border) : Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    for (int index = 0; index < m_items.size(); ++index) {
        const Item &item = m_items.at(index);
        const QRect segment = rects.at(index);
        const bool selected = item.id == m_selectedId;
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_selected);
            painter.drawRoundedRect(segment, segment.height() / 2.0, segment.height() / 2.0);
        }
        const QColor color = selected ? m_selectedText : m_text;
        // QRect::center rounds down for an even width, which the 1 makes up for: in 56 pixels the
        // icon starts at 27 - 11 + 1 = 17 and leaves 17 on its right.
        const int iconLeft = compact ? segment.center().x() - iconSize / 2 + 1 : segment.left() + 16;
        const QRect iconRect(iconLeft, segment.center().y() - iconSize / 2, iconSize, iconSize);
        if (!item.icon.isNull())
            painter.drawPixmap(iconRect, OVTemplateImage::tinted(item.icon.pixmap(iconSize, iconSize, QIcon::Normal), color));
        painter.setPen(color);
        if (!compact)
            painter.drawText(QRect(iconRect.right() + 6, segment.top(), segment.right() - iconRect.right() - 6, segment.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, item.title);
        if (item.badge.isEmpty())
            continue;
        QFont badgeFont = font();
        badgeFont.setBold(true);
        badgeFont = OVThemeFonts::scaledFont(badgeFont, 0.8);
        const QFontMetrics metrics(badgeFont);
        const int height = metrics.height();
        // At least as wide as high, so a short number gets a circle: with a height of 14, a text
        // of 5 gives 14 and a text of 20 gives 28.
        const int width = qMax(height, metrics.horizontalAdvance(item.badge) + 8);
        // Overlaps the icon's upper right corner, so it is drawn after the icon.
        const QRect bubble(iconRect.right() - 4, iconRect.top() - 6, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeColor());
        painter.drawRoundedRect(bubble, height / 2.0, height / 2.0);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont);
        painter.drawText(bubble, Qt::AlignCenter, item.badge);
        // The next title must be drawn in the font its segment was measured with.
        painter.setFont(font());
    }
}

bool OVFloatingTabBar::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // Segments that show their icon alone name their tab on hover.
    auto *help = static_cast<QHelpEvent *>(event);
    const QList<QRect> rects = segmentRects();
    for (int index = 0; index < rects.size(); ++index) {
        if (rects.at(index).contains(help->pos())) {
            // Given the rectangle, Qt hides the tip once the pointer leaves that segment.
            QToolTip::showText(help->globalPos(), m_items.at(index).title, this, rects.at(index));
            return true;
        }
    }
    QToolTip::hideText();
    // Ignored, so that Qt can offer the request to the parent widget.
    event->ignore();
    return true;
}

void OVFloatingTabBar::mousePressEvent(QMouseEvent *event)
{
    // A press beside the segments must not leave an earlier id behind.
    m_pressedId.clear();
    const QList<QRect> rects = segmentRects();
    for (int index = 0; index < rects.size(); ++index) {
        if (rects.at(index).contains(event->position().toPoint()))
            m_pressedId = m_items.at(index).id;
    }
    event->accept();
}

void OVFloatingTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before any return and before the signal, so no press outlives its release. The
    // segment is looked up again by id: if its item has gone since the press, the rectangle is
    // empty and nothing is emitted. Sliding off a segment before letting go cancels the tap.
    const QString pressed = m_pressedId;
    m_pressedId.clear();
    if (pressed.isEmpty() || segmentRect(pressed).contains(event->position().toPoint()) == false)
        return;
    Q_EMIT tabClicked(pressed);
}
