#pragma once

#include <QRect>

#include <functional>
#include <utility>

// Where a collection view puts its items: prepared for the content width and the number of items
// at every layout pass, then asked for frames (in content coordinates), the content height and
// the items that meet a rectangle. No cell is measured: frames follow from the width alone.
class OVCollectionViewLayout
{
public:
    virtual ~OVCollectionViewLayout() = default;
    virtual void prepareLayout(qreal width, int itemCount) = 0;
    virtual QRect frameForItem(int index) const = 0;
    virtual int contentHeight() const = 0;
    // The first and last index of the items meeting the rectangle; (-1, -1) for none.
    virtual std::pair<int, int> itemRangeInRect(const QRect &rect) const = 0;
    // The index an item dropped at the point goes to (0 to the item count).
    virtual int insertionIndexAtPoint(const QPoint &point) const = 0;
    // A layout that runs sideways (one strip of items) is prepared for the view's height instead
    // of its width and scrolls over its content width.
    virtual bool isHorizontal() const { return false; }
    virtual int contentWidth() const { return 0; }
};

// Tiles in rows: the provider gives, for a content width, the number of columns, the tile width
// and the row height; the tiles of a row share the width between the leading and trailing insets,
// with the spacing between tiles and between rows.
class OVCollectionViewGridLayout : public OVCollectionViewLayout
{
public:
    struct Metrics
    {
        int columns = 1;
        qreal itemWidth = 0;
        qreal rowHeight = 0;
    };
    using MetricsProvider = std::function<Metrics(qreal width)>;

    OVCollectionViewGridLayout(MetricsProvider provider, qreal inset, qreal spacing, qreal topInset = 0);

    const Metrics &metrics() const { return m_metrics; }
    qreal inset() const { return m_inset; }
    qreal spacing() const { return m_spacing; }

    void prepareLayout(qreal width, int itemCount) override;
    QRect frameForItem(int index) const override;
    int contentHeight() const override;
    std::pair<int, int> itemRangeInRect(const QRect &rect) const override;
    int insertionIndexAtPoint(const QPoint &point) const override;

private:
    MetricsProvider m_provider;
    qreal m_inset;
    qreal m_spacing;
    qreal m_topInset;
    Metrics m_metrics;
    int m_count = 0;
};

// Full-width rows of one height.
class OVCollectionViewListLayout : public OVCollectionViewLayout
{
public:
    explicit OVCollectionViewListLayout(int rowHeight);

    int rowHeight() const { return m_rowHeight; }
    void prepareLayout(qreal width, int itemCount) override;
    QRect frameForItem(int index) const override;
    int contentHeight() const override;
    std::pair<int, int> itemRangeInRect(const QRect &rect) const override;
    int insertionIndexAtPoint(const QPoint &point) const override;

private:
    int m_rowHeight;
    int m_width = 0;
    int m_count = 0;
};
