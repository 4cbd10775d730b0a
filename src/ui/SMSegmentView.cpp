/*
 * Lays out its segments in equal shares of the exact frame and paints the separators in the gaps
 * between them. Colours, margin and font are handed to a segment when it is added, so they should
 * be set before that; only the title font also reaches existing segments. A mouse release in a
 * segment arrives at selectSegment, which moves the selection and then tells the delegate and the
 * signal's listeners.
 */
#include "ui/SMSegmentView.h"

#include "ui/SMSegment.h"
#include "ui/SMSegmentViewDelegate.h"

#include <QPainter>

SMSegmentView::SMSegmentView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setUp();
    setFrame(frame);
}

SMSegmentView::SMSegmentView(const QRectF &frame, const QColor &separatorColour, qreal separatorWidth,
                             const QVariantMap &appearance, QWidget *parent)
    : QWidget(parent)
{
    // Runs first because it sets the default title font, which the appearance may replace below.
    setUp();
    m_separatorColour = separatorColour;
    m_separatorWidth = separatorWidth;
    const QVariant margin = appearance.value(QStringLiteral("VerticalMargin"));
    // The stored type decides, not whether the value could be converted: an int 8 is taken, while
    // the string "8" leaves the margin at its default of 5. A missing entry has no type and ends
    // in the default case too.
    switch (margin.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        m_segmentVerticalMargin = qreal(margin.toFloat());
        break;
    default:
        break;
    }
    // Takes only a value stored as a QColor; a colour name in a string leaves the target
    // unchanged.
    auto colour = [&appearance](const char *key, QColor &target) {
        const QVariant value = appearance.value(QString::fromLatin1(key));
        if (value.typeId() == QMetaType::QColor)
            target = value.value<QColor>();
    };
    colour("OnSelectionBackgroundColour", m_segmentOnSelectionColour);
    colour("OffSelectionBackgroundColour", m_segmentOffSelectionColour);
    colour("OnSelectionTextColour", m_segmentOnSelectionTextColour);
    colour("OffSelectionTextColour", m_segmentOffSelectionTextColour);
    const QVariant font = appearance.value(QStringLiteral("TitleFont"));
    if (font.typeId() == QMetaType::QFont)
        m_segmentTitleFont = font.value<QFont>();
    setFrame(frame);
}

void SMSegmentView::setUp()
{
    QFont system = font();
    system.setPixelSize(17);
    m_segmentTitleFont = system;
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SMSegmentView::setFrame(const QRectF &frame)
{
    m_frame = frame;
    // setGeometry can deliver the resize event at once. The flag keeps resizeEvent from replacing
    // the exact frame with whole pixels.
    m_settingFrame = true;
    setGeometry(frame.toRect());
    m_settingFrame = false;
    layoutSegments();
}

void SMSegmentView::resizeEvent(QResizeEvent *event)
{
    // A hidden widget gets its resize event later, when the flag is already cleared, so the
    // rounded sizes are compared as well. A frame 100.4 wide at x 0 gives a widget 100 wide, which
    // matches, and the exact frame is kept.
    QWidget::resizeEvent(event);
    // A layout that resizes the view gives it a new frame too.
    if (!m_settingFrame && size() != m_frame.size().toSize()) {
        m_frame = QRectF(pos(), size());
        layoutSegments();
    }
}

void SMSegmentView::setSegmentTitleFont(const QFont &font)
{
    m_segmentTitleFont = font;
    for (SMSegment *segment : std::as_const(m_segments))
        segment->applyTitleFont(font);
}

// Appends a segment and shrinks the earlier ones to make room. The view is its parent and so
// deletes it.
SMSegment *SMSegmentView::addSegment(const QString &title, const QPixmap &onSelectionImage,
                                     const QPixmap &offSelectionImage)
{
    auto *segment = new SMSegment(m_separatorWidth, m_segmentVerticalMargin, m_segmentOnSelectionColour,
                                  m_segmentOffSelectionColour, m_segmentOnSelectionTextColour,
                                  m_segmentOffSelectionTextColour, m_segmentTitleFont, this);
    segment->configureSubviews();
    // The index is the list size before the append, so it equals the segment's position in the
    // list, which selectSegment relies on.
    segment->setIndex(int(m_segments.size()));
    m_segments.append(segment);
    // Gives the segment its frame before setTitle, which wraps and measures the text within that
    // frame.
    layoutSegments();
    segment->setDelegate(this);
    segment->setTitle(title);
    segment->setOnSelectionImage(onSelectionImage);
    segment->setOffSelectionImage(offSelectionImage);
    // A child added to a view that is already visible stays hidden until it is shown.
    segment->show();
    m_numberOfSegments = int(m_segments.size());
    return segment;
}

void SMSegmentView::layoutSegments()
{
    const qsizetype n = m_segments.size();
    if (n == 0)
        return;
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    const qreal s = m_separatorWidth;
    if (n == 1) {
        m_segments.first()->setFrame(QRectF(0, 0, w, h));
    } else if (m_organiseMode == SegmentOrganiseMode::segmentOrganiseHorizontal) {
        // The separators are taken off before the width is shared out. A width of 302 with three
        // segments and separators of 1 gives (302 - 2) / 3 = 100, with segments at 0, 101 and 202.
        const qreal segmentWidth = (w - s * qreal(n - 1)) / qreal(n);
        qreal x = 0;
        for (SMSegment *segment : std::as_const(m_segments)) {
            segment->setFrame(QRectF(x, 0, segmentWidth, h));
            x += segmentWidth + s;
        }
    } else {
        const qreal segmentHeight = (h - s * qreal(n - 1)) / qreal(n);
        qreal y = 0;
        for (SMSegment *segment : std::as_const(m_segments)) {
            segment->setFrame(QRectF(0, y, w, segmentHeight));
            y += segmentHeight + s;
        }
    }
    // The separators may have moved, and they are painted by the view itself.
    update();
}

QList<qreal> SMSegmentView::separatorPositions() const
{
    QList<qreal> positions;
    if (m_segments.size() < 2)
        return positions;
    const bool horizontal = m_organiseMode == SegmentOrganiseMode::segmentOrganiseHorizontal;
    qreal position = 0;
    for (qsizetype i = 0; i + 1 < m_segments.size(); ++i) {
        const QRectF frame = m_segments.at(i)->frame();
        const qreal extent = horizontal ? frame.width() : frame.height();
        // The first centre lies half a separator past the first segment, the following ones a
        // segment and a full separator further on. Segments of 100 with separators of 1 give 100.5
        // and 201.5.
        position += i == 0 ? extent + m_separatorWidth / 2 : extent + m_separatorWidth;
        positions.append(position);
    }
    return positions;
}

void SMSegmentView::paintEvent(QPaintEvent *)
{
    const QList<qreal> positions = separatorPositions();
    if (positions.isEmpty())
        return;
    QPainter painter(this);
    // The pen is as wide as the gap and runs along its centre, so it fills the gap; the flat cap
    // ends the line at the view's edge.
    painter.setPen(QPen(m_separatorColour, m_separatorWidth, Qt::SolidLine, Qt::FlatCap));
    const bool horizontal = m_organiseMode == SegmentOrganiseMode::segmentOrganiseHorizontal;
    for (qreal position : positions) {
        if (horizontal)
            painter.drawLine(QPointF(position, 0), QPointF(position, m_frame.height()));
        else
            painter.drawLine(QPointF(0, position), QPointF(m_frame.width(), position));
    }
}

void SMSegmentView::selectSegment(SMSegment *segment)
{
    if (!segment)
        return;
    // The old segment is deselected before the new one is selected, so choosing the selected
    // segment again leaves it selected.
    if (m_indexOfSelectedSegment != NotFound && m_indexOfSelectedSegment < m_segments.size())
        m_segments.at(m_indexOfSelectedSegment)->setSelected(false);
    m_indexOfSelectedSegment = segment->index();
    segment->setSelected(true);
    // The index and the looks are already up to date here, so a delegate that asks the view sees
    // the new selection.
    if (m_delegate)
        m_delegate->segmentViewDidSelect(this, m_indexOfSelectedSegment);
    Q_EMIT segmentSelected(m_indexOfSelectedSegment);
}
