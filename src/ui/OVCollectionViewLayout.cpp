/*
 * Turns item indexes into rectangles, and points or rectangles back into indexes, by plain
 * arithmetic on a fixed row height. prepareLayout() stores the item count and the sizes for a
 * width, and the other methods only read them, so it has to run again whenever either changes.
 */
#include "ui/OVCollectionViewLayout.h"

#include <algorithm>
#include <cmath>

OVCollectionViewGridLayout::OVCollectionViewGridLayout(MetricsProvider provider, qreal inset, qreal spacing, qreal topInset)
    : m_provider(std::move(provider)), m_inset(inset), m_spacing(spacing), m_topInset(topInset)
{
}

void OVCollectionViewGridLayout::prepareLayout(qreal width, int itemCount)
{
    m_count = std::max(0, itemCount);
    m_metrics = m_provider ? m_provider(width) : Metrics{1, width, 44};
    // Columns are a divisor below, so a provider's zero becomes one; the row height gets a floor
    // for the sake of the row pitch.
    m_metrics.columns = std::max(1, m_metrics.columns);
    m_metrics.rowHeight = std::max<qreal>(1, m_metrics.rowHeight);
}

QRect OVCollectionViewGridLayout::frameForItem(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    const int row = index / m_metrics.columns;
    const int column = index % m_metrics.columns;
    // Positions are computed in fractions and rounded once at the end, so rounding does not add up
    // across columns.
    return QRectF(m_inset + column * (m_metrics.itemWidth + m_spacing), m_topInset + row * (m_metrics.rowHeight + m_spacing),
                  m_metrics.itemWidth, m_metrics.rowHeight)
        .toRect();
}

int OVCollectionViewGridLayout::contentHeight() const
{
    const int rows = (m_count + m_metrics.columns - 1) / m_metrics.columns;
    // The spacing also follows the last row: 7 items in 3 columns, rows 100 high, spacing 10 and
    // no top inset give 300 + 20 + 10 = 330.
    return rows == 0 ? 0 : int(std::ceil(m_topInset + rows * m_metrics.rowHeight + (rows - 1) * m_spacing + m_spacing));
}

std::pair<int, int> OVCollectionViewGridLayout::itemRangeInRect(const QRect &rect) const
{
    if (m_count == 0 || rect.isEmpty())
        return {-1, -1};
    const qreal pitch = m_metrics.rowHeight + m_spacing;
    const int rows = (m_count + m_metrics.columns - 1) / m_metrics.columns;
    const int firstRow = std::clamp(int(std::floor((rect.top() - m_topInset) / pitch)), 0, rows - 1);
    const int lastRow = std::clamp(int(std::floor((rect.bottom() - m_topInset) / pitch)), 0, rows - 1);
    // The clamped rows would name the first or last row even for a rectangle wholly outside the
    // content, hence this test.
    if (rect.bottom() < m_topInset || rect.top() > contentHeight())
        return {-1, -1};
    return {firstRow * m_metrics.columns, std::min(m_count - 1, (lastRow + 1) * m_metrics.columns - 1)};
}

int OVCollectionViewGridLayout::insertionIndexAtPoint(const QPoint &point) const
{
    const qreal pitchY = m_metrics.rowHeight + m_spacing;
    const qreal pitchX = m_metrics.itemWidth + m_spacing;
    const int row = std::max(0, int(std::floor((point.y() - m_topInset) / pitchY)));
    // Rounding switches column half a pitch along; the result may equal the column count, which
    // means the first place of the next row.
    const int column = std::clamp(int(std::lround((point.x() - m_inset) / std::max<qreal>(1, pitchX))), 0, m_metrics.columns);
    return std::clamp(row * m_metrics.columns + column, 0, m_count);
}

OVCollectionViewListLayout::OVCollectionViewListLayout(int rowHeight) : m_rowHeight(std::max(1, rowHeight)) {}

void OVCollectionViewListLayout::prepareLayout(qreal width, int itemCount)
{
    m_width = int(width);
    m_count = std::max(0, itemCount);
}

QRect OVCollectionViewListLayout::frameForItem(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    return QRect(0, index * m_rowHeight, m_width, m_rowHeight);
}

int OVCollectionViewListLayout::contentHeight() const { return m_count * m_rowHeight; }

std::pair<int, int> OVCollectionViewListLayout::itemRangeInRect(const QRect &rect) const
{
    if (m_count == 0 || rect.isEmpty() || rect.bottom() < 0 || rect.top() >= contentHeight())
        return {-1, -1};
    // QRect::bottom() is the last row of pixels inside: with rows 40 high, top 30 and height 60
    // give bottom 89, so items 0 to 2.
    return {std::clamp(rect.top() / m_rowHeight, 0, m_count - 1), std::clamp(rect.bottom() / m_rowHeight, 0, m_count - 1)};
}

int OVCollectionViewListLayout::insertionIndexAtPoint(const QPoint &point) const
{
    return std::clamp(int(std::lround(double(point.y()) / m_rowHeight)), 0, m_count);
}
