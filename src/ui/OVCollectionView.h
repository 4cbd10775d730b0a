#pragma once

#include "ui/OVCollectionViewCell.h"
#include "ui/OVCollectionViewLayout.h"
#include "ui/OVCollectionViewSnapshot.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class QScroller;
class QTimer;

// Items laid out by a layout (a grid of tiles, a list of rows) in a scrolling view, with widgets
// only for the items in view. Cells are made by the maker registered under a reuse identifier
// and handed from items that leave the view to items that enter it; the cell provider dequeues
// one for an item and configures it. A cell keeps its item while the item stays in view, also
// across snapshots: applying a snapshot configures only the cells of items that came in or were
// marked reloaded, so a list that changes in one place does not rebuild what is on screen.
// A tap selects (one item, or toggles items with multiple selection); a long press reports the
// item, or lifts it to be dragged to another place when reordering is on; a pull down from the
// top (a finger's overshoot through QScroller, or a press dragged down) asks for a refresh once
// per pull. Main thread only.
class OVCollectionView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using CellMaker = std::function<OVCollectionViewCell *()>;
    // Returns a cell dequeued from this view, configured for the item; null shows nothing there.
    using CellProvider = std::function<OVCollectionViewCell *(OVCollectionView *view, int index, const QString &identifier)>;

    // How far a pull must go before it asks for a refresh, and how long a press is a long one.
    static constexpr int pullDistance = 60;
    static constexpr int longPressMs = 500;

    explicit OVCollectionView(QWidget *parent = nullptr);
    ~OVCollectionView() override;

    void setCollectionViewLayout(std::shared_ptr<OVCollectionViewLayout> layout);
    // The layout replaced, and the content shown from the offset under it in the same step: the
    // cells in view then are those of the new place only (an item shown before and after keeps
    // its cell).
    void setCollectionViewLayout(std::shared_ptr<OVCollectionViewLayout> layout, QPoint contentOffset);
    OVCollectionViewLayout *collectionViewLayout() const { return m_layout.get(); }

    void registerCell(const QString &reuseIdentifier, CellMaker maker);
    // An idle cell of the registration, prepared for reuse, or a new one; null when nothing is
    // registered under the identifier.
    OVCollectionViewCell *dequeueReusableCell(const QString &reuseIdentifier);
    // Hands back a dequeued cell that shows no item (one made to measure a row): the next
    // dequeue of its registration takes it.
    void enqueueReusableCell(OVCollectionViewCell *cell);
    void setCellProvider(CellProvider provider) { m_provider = std::move(provider); }

    // Which cells in view a snapshot configures anew: those of items that came in or were marked
    // reloaded, or every one (as reloadData after it would, in one pass).
    enum class CellsConfigured { Changed, All };
    void applySnapshot(const OVCollectionViewSnapshot &snapshot, CellsConfigured configured = CellsConfigured::Changed);
    const OVCollectionViewSnapshot &snapshot() const { return m_snapshot; }
    // What the last snapshot changed.
    const OVCollectionViewSnapshot::Difference &lastDifference() const { return m_lastDifference; }
    int numberOfItems() const { return m_snapshot.numberOfItems(); }
    // Configures every cell in view anew.
    void reloadData();

    // The cells in view, in item order.
    QList<OVCollectionViewCell *> visibleCells() const;
    OVCollectionViewCell *cellForItem(int index) const;
    // The item under a point of the viewport, or -1.
    int indexForItemAtPoint(const QPoint &viewportPoint) const;
    QRect frameForItem(int index) const;
    void scrollToItem(int index);
    // Whether the layout runs sideways; the scrolled distance into the content.
    bool isHorizontal() const;
    QPoint contentOffset() const;
    // Cells made since the view was created (tests, benchmarks).
    int cellsMade() const { return m_cellsMade; }

    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsMultipleSelection(bool allows);
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void selectItem(int index);
    void deselectItem(int index);
    void deselectAllItems();
    QList<int> indexesForSelectedItems() const;
    // What a tap on the item does.
    void tapItem(int index);

    void setReorderingEnabled(bool enabled) { m_reorderingEnabled = enabled; }
    bool isReorderingEnabled() const { return m_reorderingEnabled; }
    // Moves an item within the snapshot (from and to in the order before the move) and reports it.
    bool moveItem(int from, int to);
    // The item being dragged, or -1.
    int draggedItem() const { return m_dragIndex; }

    void setRefreshEnabled(bool enabled) { m_refreshEnabled = enabled; }
    bool isRefreshEnabled() const { return m_refreshEnabled; }
    QScroller *scroller() const;

Q_SIGNALS:
    void didSelectItem(int index);
    void didDeselectItem(int index);
    void didLongPressItem(int index);
    void didMoveItem(int from, int to);
    void refreshRequested();
    void didScroll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCells();
    void updateScrollRange();
    // Idle from now on; hidden unless it may show its next item at once (hideIdleCells then
    // hides it if none took it).
    void recycle(OVCollectionViewCell *cell, bool hide = true);
    void hideIdleCells(const QList<OVCollectionViewCell *> &cells);
    void markAllCellsUnconfigured();
    bool handlePointer(QEvent *event, const QPointF &viewportPoint);
    void longPressed();
    void endDrag(const QPoint &viewportPoint);
    void pulled();

    std::shared_ptr<OVCollectionViewLayout> m_layout;
    CellProvider m_provider;
    QHash<QString, CellMaker> m_makers;
    QHash<QString, QList<OVCollectionViewCell *>> m_idle;
    QHash<QString, OVCollectionViewCell *> m_idleByItem;
    QHash<QString, OVCollectionViewCell *> m_visible;
    OVCollectionViewSnapshot m_snapshot;
    OVCollectionViewSnapshot::Difference m_lastDifference;
    QSet<QString> m_selected;
    int m_cellsMade = 0;
    bool m_layoutDirty = true;
    bool m_layoutHeld = false;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_reorderingEnabled = false;
    bool m_refreshEnabled = false;

    // The press under way.
    QTimer *m_longPressTimer = nullptr;
    QPoint m_pressPoint;
    int m_pressIndex = -1;
    bool m_pressing = false;
    bool m_pressMoved = false;
    bool m_longPressFired = false;
    bool m_pullArmed = false;
    bool m_pullFired = false;
    int m_dragIndex = -1;
    QPoint m_dragOffset;
};
