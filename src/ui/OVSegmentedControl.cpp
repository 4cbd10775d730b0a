/*
 * Paints a row of equal segments by hand and turns mouse taps into a selection. segmentRect is the
 * one source of geometry: painting and hit testing both use it, so what is drawn and what reacts
 * stay aligned. The setters store a value and ask for a repaint, and those that change the
 * preferred size also call updateGeometry. A press is remembered in m_pressedIndex, and the
 * release decides whether it becomes a new selection and a valueChanged signal.
 */
#include "ui/OVSegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal outerRadius = 8;
// The selected fill is drawn this far inside its segment, with its corner radius reduced by the
// same amount: 8 - 2 = 6 keeps its curve parallel to the outline.
constexpr qreal segmentInset = 2;
}

OVSegmentedControl::OVSegmentedControl(const QStringList &titles, QWidget *parent)
    : QWidget(parent)
    , m_titles(titles)
    , m_titleFont(font())
{
    // The height stays at that of sizeHint, while the width may grow or shrink with the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void OVSegmentedControl::insertSegmentWithTitle(const QString &title, int index)
{
    m_titles.insert(qBound(0, index, int(m_titles.size())), title);
    // Keeps the same segment selected when one is put in at or before it: with 1 selected,
    // inserting at 0 makes it 2. The noSegment test matters for a negative index, where -1 >= -1
    // would otherwise turn no selection into segment 0.
    if (m_selectedSegmentIndex >= index && m_selectedSegmentIndex != noSegment)
        ++m_selectedSegmentIndex;
    updateGeometry();
    update();
}

void OVSegmentedControl::setTitleForSegmentAtIndex(const QString &title, int index)
{
    if (index < 0 || index >= m_titles.size())
        return;
    m_titles[index] = title;
    update();
}

QString OVSegmentedControl::titleForSegmentAtIndex(int index) const { return m_titles.value(index); }

void OVSegmentedControl::setImageForSegmentAtIndex(const QImage &image, int index)
{
    if (index < 0 || index >= m_titles.size())
        return;
    // A null image is removed instead of stored, so sizeHint measures real images alone.
    if (image.isNull())
        m_images.remove(index);
    else
        m_images.insert(index, image);
    updateGeometry();
    update();
}

void OVSegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index out of range clears the selection.
    m_selectedSegmentIndex = (index >= 0 && index < m_titles.size()) ? index : noSegment;
    update();
}

void OVSegmentedControl::setSelectedSegmentTintColor(const QColor &color)
{
    // An invalid colour brings back the default, here and in the three colour setters below.
    m_selectedSegmentTintColor = color.isValid() ? color : QColor(Qt::white);
    update();
}

void OVSegmentedControl::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color.isValid() ? color : QColor(118, 118, 128, 30);
    update();
}

void OVSegmentedControl::setTitleTextColor(const QColor &color)
{
    m_titleTextColor = color.isValid() ? color : QColor(Qt::black);
    update();
}

void OVSegmentedControl::setSelectedTitleTextColor(const QColor &color)
{
    m_selectedTitleTextColor = color.isValid() ? color : QColor(Qt::black);
    update();
}

void OVSegmentedControl::setTitleFont(const QFont &font)
{
    m_titleFont = font;
    updateGeometry();
    update();
}

QRectF OVSegmentedControl::segmentRect(int index) const
{
    if (m_titles.isEmpty() || index < 0 || index >= m_titles.size())
        return {};
    // Divided as a real number, so the segments fill the width without a gap: 200 over 3 titles
    // gives about 66.67 each, and the last starts at about 133.33.
    const qreal segmentWidth = qreal(width()) / m_titles.size();
    return QRectF(segmentWidth * index, 0, segmentWidth, height());
}

// Every segment gets the width of the widest title or image plus 24, and at least 40. With a
// widest title of 60, three segments ask for 3 * 84 = 252. Image widths are divided by their pixel
// ratio, so 48 pixels at ratio 2 count as 24. A control without titles is sized as one segment.
QSize OVSegmentedControl::sizeHint() const
{
    const QFontMetrics metrics(m_titleFont);
    int widest = 40;
    for (const QString &title : m_titles)
        widest = qMax(widest, metrics.horizontalAdvance(title) + 24);
    for (const QImage &image : m_images)
        widest = qMax(widest, int(image.width() / image.devicePixelRatio()) + 24);
    return QSize(widest * int(qMax<qsizetype>(1, m_titles.size())), metrics.height() + 16);
}

int OVSegmentedControl::segmentAt(const QPointF &point) const
{
    for (int i = 0; i < m_titles.size(); ++i) {
        // QRectF counts its edges as inside, so a point exactly on a shared border belongs to the
        // left segment, which is tested first.
        if (segmentRect(i).contains(point))
            return i;
    }
    return noSegment;
}

void OVSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), outerRadius, outerRadius);
    painter.fillPath(outline, m_backgroundColor);
    painter.setFont(m_titleFont);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = i == m_selectedSegmentIndex;
        if (selected) {
            QPainterPath fill;
            fill.addRoundedRect(segment.adjusted(segmentInset, segmentInset, -segmentInset, -segmentInset), outerRadius - segmentInset, outerRadius - segmentInset);
            // A divider is drawn at the left edge of a segment unless the segment on either side
            // of it is selected. With four segments and 1 selected, just the one between 2 and 3
            // appears.
            painter.fillPath(fill, m_selectedSegmentTintColor);
        } else if (i > 0 && i - 1 != m_selectedSegmentIndex) {
            QColor divider = m_titleTextColor;
            divider.setAlphaF(0.25);
            painter.setPen(QPen(divider, 1));
            painter.drawLine(QPointF(segment.left(), segment.top() + 6), QPointF(segment.left(), segment.bottom() - 6));
        }
        const QColor textColor = selected || i == m_pressedIndex ? m_selectedTitleTextColor : m_titleTextColor;
        const QImage image = m_images.value(i);
        if (!image.isNull()) {
            // Works on a copy, so the stored image keeps its colours for the next repaint.
            // SourceIn replaces the colour and keeps the alpha, which is why a format with an
            // alpha channel is needed.
            QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), textColor);
            // Painting on the image has to end before the image itself is drawn.
            tint.end();
            const QSizeF size = QSizeF(tinted.size()) / tinted.devicePixelRatio();
            painter.drawImage(QRectF(segment.center() - QPointF(size.width() / 2, size.height() / 2), size), tinted);
            continue;
        }
        painter.setPen(textColor);
        painter.drawText(segment, Qt::AlignCenter, m_titles.at(i));
    }
}

void OVSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    m_pressedIndex = segmentAt(event->position());
    update();
}

void OVSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position());
    // The release must hit the segment that was pressed. The noSegment test is needed because a
    // press and release that both miss would compare equal.
    const bool tapped = index != noSegment && index == m_pressedIndex;
    m_pressedIndex = noSegment;
    // Like the platform's control, only a change of selection is an event.
    if (tapped && index != m_selectedSegmentIndex) {
        // Stored before the signal, so a receiver that asks for the selection gets the new one.
        m_selectedSegmentIndex = index;
        Q_EMIT valueChanged(index);
    }
    update();
}
