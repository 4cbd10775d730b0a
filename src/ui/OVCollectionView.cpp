/*
 * Shows a snapshot's items in a scrolling viewport, with cells only for the items the layout finds
 * in view. Changes of snapshot, layout, size or offset lead to layoutCells(), which matches items
 * to cells. Shown cells are in m_visible by item; the others wait in m_idle by reuse identifier,
 * and m_idleByItem also remembers which item an idle cell still shows. The provider fills cells it
 * gets from dequeueReusableCell(). Mouse events from the viewport and from cells meet in
 * handlePointer(), which turns them into taps, long presses, drags and pulls.
 */
#include "ui/OVCollectionView.h"

#include "platform/foundation/OVMainThread.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>

#include <algorithm>

namespace {
// How far a press may wander and still be a tap or a long press.
constexpr int collectionTapSlop = 10;
} // namespace

OVCollectionView::OVCollectionView(QWidget *parent) : QAbstractScrollArea(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("collectionView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    m_longPressTimer = new QTimer(this);
    m_longPressTimer->setSingleShot(true);
    m_longPressTimer->setInterval(longPressMs);
    connect(m_longPressTimer, &QTimer::timeout, this, [this] { longPressed(); });
    // A finger scrolls with momentum and may pull past the top: the overshoot is the pull.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    QScrollerProperties properties = QScroller::scroller(viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // Limits a dragged overshoot to 0.3 of the viewport's size: 180 pixels when it is 600 high.
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.3);
    // scrollerProperties() returned a copy, so the changes count only once they are set back.
    QScroller::scroller(viewport())->setScrollerProperties(properties);
}

OVCollectionView::~OVCollectionView()
{
    // The cells go with the viewport; nothing may reach them while they do.
    m_visible.clear();
    m_idle.clear();
    m_idleByItem.clear();
}

QScroller *OVCollectionView::scroller() const { return QScroller::scroller(viewport()); }

void OVCollectionView::setCollectionViewLayout(std::shared_ptr<OVCollectionViewLayout> layout)
{
    // The same layout object is ignored even if its settings changed; reloadData() prepares it
    // again.
    if (layout == m_layout)
        return;
    m_layout = std::move(layout);
    m_layoutDirty = true;
    layoutCells();
}

void OVCollectionView::setCollectionViewLayout(std::shared_ptr<OVCollectionViewLayout> layout, QPoint contentOffset)
{
    if (layout == m_layout)
        return;
    m_layout = std::move(layout);
    m_layoutDirty = false;
    // Prepared at once and not through m_layoutDirty, because the offset can be set only when the
    // new content size has given the bars their range. A null layout must not replace another one
    // through this overload.
    m_layout->prepareLayout(isHorizontal() ? viewport()->height() : viewport()->width(), m_snapshot.numberOfItems());
    // The range and the offset change without a layout of the cells in between.
    m_layoutHeld = true;
    // Moving the bars reaches scrollContentsBy(), whose layoutCells() returns at once while held,
    // though didScroll is still sent. The cells are then placed once, for the final offset. The
    // bars cut an offset outside their range.
    updateScrollRange();
    horizontalScrollBar()->setValue(contentOffset.x());
    verticalScrollBar()->setValue(contentOffset.y());
    m_layoutHeld = false;
    layoutCells();
}

void OVCollectionView::registerCell(const QString &reuseIdentifier, CellMaker maker)
{
    // An empty maker removes the registration; idle cells already made under that identifier can
    // still be dequeued.
    if (maker)
        m_makers.insert(reuseIdentifier, std::move(maker));
    else
        m_makers.remove(reuseIdentifier);
}

OVCollectionViewCell *OVCollectionView::dequeueReusableCell(const QString &reuseIdentifier)
{
    QList<OVCollectionViewCell *> &idle = m_idle[reuseIdentifier];
    if (!idle.isEmpty()) {
        // The cell recycled last is taken first. layoutCells() relies on this: it recycles a cell
        // just before it asks the provider for the same item, which so gets that very cell back if
        // it dequeues the same identifier.
        OVCollectionViewCell *cell = idle.takeLast();
        // The entry may by now name another cell that showed the same item later, so it is removed
        // only when it is this one.
        if (m_idleByItem.value(cell->m_itemIdentifier) == cell)
            m_idleByItem.remove(cell->m_itemIdentifier);
        cell->m_itemIdentifier.clear();
        cell->m_itemIndex = -1;
        cell->m_configured = false;
        cell->setSelected(false);
        cell->prepareForReuse();
        return cell;
    }
    const auto maker = m_makers.constFind(reuseIdentifier);
    // Without a maker, or when the maker gives no cell, the caller gets null and must cope with
    // it.
    if (maker == m_makers.constEnd() || !*maker)
        return nullptr;
    OVCollectionViewCell *cell = (*maker)();
    if (!cell)
        return nullptr;
    // As children of the viewport the cells are clipped to it, placed in its coordinates and
    // deleted with it.
    cell->setParent(viewport());
    cell->m_collectionView = this;
    cell->m_reuseIdentifier = reuseIdentifier;
    // The mouse reaches a cell before the viewport, so its events are caught here and passed to
    // handlePointer().
    cell->installEventFilter(this);
    ++m_cellsMade;
    return cell;
}

void OVCollectionView::enqueueReusableCell(OVCollectionViewCell *cell)
{
    // An index of 0 or more marks a cell in use, which must not go idle while it shows an item.
    if (!cell || cell->m_collectionView != this || cell->m_itemIndex >= 0)
        return;
    // A cell listed twice could be handed out for two items at once.
    for (const OVCollectionViewCell *idle : std::as_const(m_idle[cell->m_reuseIdentifier]))
        if (idle == cell)
            return;
    // Without its identifier recycle() does not remember the cell for an item, so its next use
    // configures it anew.
    cell->m_itemIdentifier.clear();
    cell->m_configured = false;
    recycle(cell);
}

void OVCollectionView::recycle(OVCollectionViewCell *cell, bool hide)
{
    if (hide)
        cell->hide();
    // The index -1 marks the cell as idle; hideIdleCells() and enqueueReusableCell() test for it.
    cell->m_itemIndex = -1;
    m_idle[cell->m_reuseIdentifier].append(cell);
    // Kept with its item: if that item comes back before the cell is reused, nothing is redone.
    if (!cell->m_itemIdentifier.isEmpty() && cell->m_configured)
        m_idleByItem.insert(cell->m_itemIdentifier, cell);
}

void OVCollectionView::hideIdleCells(const QList<OVCollectionViewCell *> &cells)
{
    // A cell the provider took again has an index by now and stays shown. One it passed over, say
    // for a cell of another identifier, is hidden here.
    for (OVCollectionViewCell *cell : cells)
        if (cell->m_itemIndex < 0 && !cell->isHidden())
            cell->hide();
}

void OVCollectionView::markAllCellsUnconfigured()
{
    for (OVCollectionViewCell *cell : std::as_const(m_visible))
        cell->m_configured = false;
    for (OVCollectionViewCell *cell : std::as_const(m_idleByItem))
        cell->m_configured = false;
    // The cells stay in m_idle for plain reuse; only their link to an item is dropped, so none
    // comes back with old content.
    m_idleByItem.clear();
}

void OVCollectionView::applySnapshot(const OVCollectionViewSnapshot &snapshot, CellsConfigured configured)
{
    OV_ASSERT_MAIN_THREAD();
    // The difference needs the old snapshot, so it is taken before that is replaced.
    m_lastDifference = m_snapshot.differenceTo(snapshot);
    m_snapshot = snapshot;
    for (const QString &item : std::as_const(m_lastDifference.reloaded)) {
        // A shown cell is only marked here, and layoutCells() sends it through the provider again.
        // An idle one loses its link to the item.
        if (OVCollectionViewCell *cell = m_visible.value(item))
            cell->m_configured = false;
        if (OVCollectionViewCell *cell = m_idleByItem.take(item))
            cell->m_configured = false;
    }
    for (const QString &item : std::as_const(m_lastDifference.deleted)) {
        // Selection is kept by identifier, so it survives moves and insertions and ends only for
        // items that are gone.
        m_selected.remove(item);
        if (OVCollectionViewCell *cell = m_idleByItem.take(item))
            cell->m_configured = false;
    }
    // The stored copy must not carry the reload marks on, since moveItem() starts from it and
    // would apply them again.
    m_snapshot.clearReloadedItems();
    if (configured == CellsConfigured::All)
        markAllCellsUnconfigured();
    m_layoutDirty = true;
    layoutCells();
}

void OVCollectionView::reloadData()
{
    // Items and selection stay as they are; the cells are filled again and the layout is prepared
    // anew.
    markAllCellsUnconfigured();
    m_layoutDirty = true;
    layoutCells();
}

bool OVCollectionView::isHorizontal() const
{
    return m_layout && m_layout->isHorizontal();
}

QPoint OVCollectionView::contentOffset() const
{
    return isHorizontal() ? QPoint(horizontalScrollBar()->value(), 0) : QPoint(0, verticalScrollBar()->value());
}

void OVCollectionView::updateScrollRange()
{
    if (isHorizontal()) {
        QScrollBar *bar = horizontalScrollBar();
        bar->setPageStep(viewport()->width());
        bar->setSingleStep(40);
        // Content 1000 wide in a viewport of 400 scrolls from 0 to 600; content that fits gives 0
        // to 0 and cannot scroll.
        bar->setRange(0, std::max(0, m_layout->contentWidth() - viewport()->width()));
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const int content = m_layout ? m_layout->contentHeight() : 0;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, content - viewport()->height()));
}

void OVCollectionView::layoutCells()
{
    // Without a layout nothing is placed. While held, the caller runs this again itself once range
    // and offset are both set.
    if (!m_layout || m_layoutHeld)
        return;
    if (m_layoutDirty) {
        // Cleared first, because a smaller range can move the bar and so call this method again
        // from within updateScrollRange(); a flag still set would prepare the layout twice.
        m_layoutDirty = false;
        // The layout gets the extent across the scroll direction: the height when it scrolls
        // sideways, else the width.
        m_layout->prepareLayout(isHorizontal() ? viewport()->height() : viewport()->width(), m_snapshot.numberOfItems());
        updateScrollRange();
    }
    const QPoint offset = contentOffset();
    const QRect visibleRect(offset, viewport()->size());
    // Both ends are included. A negative first index stops the loops below at once, so nothing is
    // shown.
    const auto [first, last] = m_layout->itemRangeInRect(visibleRect);
    const QList<QString> &items = m_snapshot.itemIdentifiers();
    // The cells of items that left the view go idle first, so the items that came in take them.
    QSet<QString> inView;
    inView.reserve(last - first + 1);
    for (int index = first; index >= 0 && index <= last; ++index)
        inView.insert(items.at(index));
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (inView.contains(it.key())) {
            ++it;
            continue;
        }
        recycle(it.value());
        it = m_visible.erase(it);
    }
    QHash<QString, OVCollectionViewCell *> shown;
    shown.reserve(last - first + 1);
    QList<OVCollectionViewCell *> reconfigured;
    for (int index = first; index >= 0 && index <= last; ++index) {
        const QString &item = items.at(index);
        // Taken out of the map, so that after the loop it holds only cells that found no place.
        OVCollectionViewCell *cell = m_visible.take(item);
        if (!cell) {
            // Back in view before its cell went to another item: the cell shows it still.
            if ((cell = m_idleByItem.take(item))) {
                // An idle cell is in both stores. Left in this list, it could be dequeued for
                // another item while it shows this one.
                m_idle[cell->m_reuseIdentifier].removeOne(cell);
            }
        }
        if (cell && !cell->m_configured) {
            // Configured anew through the provider, which dequeues it again (or a cell of another
            // registration, when the item's kind of cell changed). It stays shown meanwhile: in
            // the same place it shows the item again at once, without going through a hide and a
            // show.
            cell->m_itemIdentifier.clear();
            recycle(cell, false);
            reconfigured.append(cell);
            cell = nullptr;
        }
        if (!cell) {
            // The provider must return a cell this view made; for null or a foreign cell the item
            // is left without one in this pass.
            cell = m_provider ? m_provider(this, index, item) : nullptr;
            if (!cell || cell->m_collectionView != this)
                continue;
            cell->m_itemIdentifier = item;
            cell->m_configured = true;
        }
        cell->m_itemIndex = index;
        // Frames are in content coordinates and cells in viewport coordinates: a frame at top 500
        // with offset 480 lands at 20.
        const QRect frame = m_layout->frameForItem(index).translated(-offset);
        // The dragged cell follows the pointer, so a layout during the drag, as after a scroll,
        // may change its size but not its place.
        if (index == m_dragIndex)
            cell->resize(frame.size());
        else
            cell->setGeometry(frame);
        // Set on each pass, since dequeuing clears it and the selection may have changed while the
        // cell was idle.
        cell->setSelected(m_selected.contains(item));
        if (cell->isHidden())
            cell->show();
        shown.insert(item, cell);
    }
    // Cells left over go idle before the map is replaced, so none drops out of both stores.
    for (OVCollectionViewCell *cell : std::as_const(m_visible))
        recycle(cell);
    m_visible = std::move(shown);
    hideIdleCells(reconfigured);
}

QList<OVCollectionViewCell *> OVCollectionView::visibleCells() const
{
    QList<OVCollectionViewCell *> cells = m_visible.values();
    // The hash has no order, so the cells are sorted by item index.
    std::sort(cells.begin(), cells.end(), [](auto *a, auto *b) { return a->itemIndex() < b->itemIndex(); });
    return cells;
}

OVCollectionViewCell *OVCollectionView::cellForItem(int index) const
{
    if (index < 0 || index >= m_snapshot.numberOfItems())
        return nullptr;
    // Null for an item that is out of view, as it has no cell.
    return m_visible.value(m_snapshot.itemIdentifiers().at(index));
}

QRect OVCollectionView::frameForItem(int index) const { return m_layout ? m_layout->frameForItem(index) : QRect(); }

int OVCollectionView::indexForItemAtPoint(const QPoint &viewportPoint) const
{
    if (!m_layout)
        return -1;
    const QPoint content = viewportPoint + contentOffset();
    // The layout's range gives only the candidates; the frame test leaves out points in the gaps
    // between items.
    const auto [first, last] = m_layout->itemRangeInRect(QRect(content, QSize(1, 1)));
    for (int index = first; index >= 0 && index <= last; ++index)
        if (m_layout->frameForItem(index).contains(content))
            return index;
    return -1;
}

void OVCollectionView::scrollToItem(int index)
{
    const QRect frame = frameForItem(index);
    if (frame.isNull())
        return;
    if (isHorizontal()) {
        QScrollBar *bar = horizontalScrollBar();
        if (frame.left() < bar->value())
            bar->setValue(frame.left());
        else if (frame.right() > bar->value() + viewport()->width())
            bar->setValue(frame.right() - viewport()->width() + 1);
        return;
    }
    // Scrolls no further than needed, and not at all for an item in full view. With a viewport 400
    // high at offset 0, an item from 500 to 599 gives 599 - 400 + 1 = 200, so it ends at the lower
    // edge.
    QScrollBar *bar = verticalScrollBar();
    if (frame.top() < bar->value())
        bar->setValue(frame.top());
    else if (frame.bottom() > bar->value() + viewport()->height())
        bar->setValue(frame.bottom() - viewport()->height() + 1);
}

// ---- Selection

void OVCollectionView::setAllowsMultipleSelection(bool allows)
{
    m_allowsMultipleSelection = allows;
    if (!allows && m_selected.size() > 1) {
        const QList<int> selected = indexesForSelectedItems();
        // Starts at 1, so the selected item with the lowest index stays. No didDeselectItem is
        // sent.
        for (int i = 1; i < selected.size(); ++i)
            deselectItem(selected.at(i));
    }
}

void OVCollectionView::selectItem(int index)
{
    if (index < 0 || index >= m_snapshot.numberOfItems())
        return;
    // Cleared before the insert, so single selection never holds two items. Selecting from code
    // sends no signal; tapItem() does that.
    if (!m_allowsMultipleSelection)
        m_selected.clear();
    m_selected.insert(m_snapshot.itemIdentifiers().at(index));
    // All shown cells are updated, because the clearing may have deselected another one.
    for (OVCollectionViewCell *cell : std::as_const(m_visible))
        cell->setSelected(m_selected.contains(cell->m_itemIdentifier));
}

void OVCollectionView::deselectItem(int index)
{
    if (index < 0 || index >= m_snapshot.numberOfItems())
        return;
    const QString &item = m_snapshot.itemIdentifiers().at(index);
    m_selected.remove(item);
    if (OVCollectionViewCell *cell = m_visible.value(item))
        cell->setSelected(false);
}

void OVCollectionView::deselectAllItems()
{
    m_selected.clear();
    for (OVCollectionViewCell *cell : std::as_const(m_visible))
        cell->setSelected(false);
}

QList<int> OVCollectionView::indexesForSelectedItems() const
{
    QList<int> indexes;
    // applySnapshot() removes deleted items from the selection, so each identifier here is found
    // in the snapshot.
    for (const QString &item : m_selected)
        indexes.append(m_snapshot.indexOfItem(item));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void OVCollectionView::tapItem(int index)
{
    if (!m_allowsSelection || index < 0 || index >= m_snapshot.numberOfItems())
        return;
    const QString item = m_snapshot.itemIdentifiers().at(index);
    // With multiple selection a tap toggles the item. With single selection a tap on the selected
    // item keeps it and sends didSelectItem again.
    if (m_allowsMultipleSelection && m_selected.contains(item)) {
        deselectItem(index);
        Q_EMIT didDeselectItem(index);
        return;
    }
    if (!m_allowsMultipleSelection) {
        for (int previous : indexesForSelectedItems())
            if (previous != index) {
                deselectItem(previous);
                Q_EMIT didDeselectItem(previous);
            }
    }
    selectItem(index);
    Q_EMIT didSelectItem(index);
}

// ---- Reordering

bool OVCollectionView::moveItem(int from, int to)
{
    const int count = m_snapshot.numberOfItems();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // Changed in a copy, since applySnapshot() needs the old order to work out the difference. The
    // signal follows once the cells are placed.
    OVCollectionViewSnapshot moved = m_snapshot;
    moved.moveItem(from, to);
    applySnapshot(moved);
    Q_EMIT didMoveItem(from, to);
    return true;
}

void OVCollectionView::longPressed()
{
    if (!m_pressing || m_pressMoved || m_pressIndex < 0)
        return;
    // Set before anything else, so the release is no tap and further movement no longer counts as
    // a cancelled press.
    m_longPressFired = true;
    if (m_reorderingEnabled) {
        m_dragIndex = m_pressIndex;
        if (OVCollectionViewCell *cell = cellForItem(m_dragIndex)) {
            // Keeps the cell under the same spot of the pointer: pressed at (120, 80) with the
            // cell at (100, 60), the offset is (20, 20), and a move to (150, 90) puts the cell at
            // (130, 70).
            m_dragOffset = m_pressPoint - cell->pos();
            // Drawn above the neighbours it is dragged across.
            cell->raise();
        }
        return;
    }
    Q_EMIT didLongPressItem(m_pressIndex);
}

void OVCollectionView::endDrag(const QPoint &viewportPoint)
{
    const int from = m_dragIndex;
    // Cleared before the layout runs, or the dropped cell would only be resized and not put in its
    // place.
    m_dragIndex = -1;
    int to = m_layout ? m_layout->insertionIndexAtPoint(viewportPoint + contentOffset()) : from;
    // The insertion index counts the dragged item in its old place. Item 1 dropped before item 4
    // ends at 3, because its removal moves the later ones down by one.
    if (to > from)
        --to;
    to = std::clamp(to, 0, std::max(0, m_snapshot.numberOfItems() - 1));
    // A drop that changes no order applies no snapshot, so the cell has to be sent back to its
    // place here.
    if (!moveItem(from, to))
        layoutCells();
}

// ---- Pointer

void OVCollectionView::pulled()
{
    // One gesture asks for one refresh; the next press or the start of the next scroll allows
    // another.
    if (m_pullFired || !m_refreshEnabled)
        return;
    m_pullFired = true;
    Q_EMIT refreshRequested();
}

bool OVCollectionView::handlePointer(QEvent *event, const QPointF &viewportPoint)
{
    const QPoint point = viewportPoint.toPoint();
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressing = true;
        m_pressMoved = false;
        m_longPressFired = false;
        m_pullFired = false;
        m_pressPoint = point;
        m_pressIndex = indexForItemAtPoint(point);
        // A mouse pull counts only if the list was at its top when the button went down.
        m_pullArmed = verticalScrollBar()->value() == verticalScrollBar()->minimum();
        // Only a press on an item can become a long press.
        if (m_pressIndex >= 0)
            m_longPressTimer->start();
        return true;
    case QEvent::MouseMove:
        if (!m_pressing)
            return false;
        // The distance is the sum of both axes: 6 across and 5 down make 11 and pass the limit of
        // 10. After a long press, movement belongs to the drag.
        if ((point - m_pressPoint).manhattanLength() > collectionTapSlop && !m_longPressFired) {
            m_pressMoved = true;
            m_longPressTimer->stop();
        }
        if (m_dragIndex >= 0) {
            if (OVCollectionViewCell *cell = cellForItem(m_dragIndex))
                cell->move(point - m_dragOffset);
            return true;
        }
        if (m_pullArmed && point.y() - m_pressPoint.y() >= pullDistance)
            pulled();
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_pressing || mouse->button() != Qt::LeftButton)
            return false;
        m_pressing = false;
        m_longPressTimer->stop();
        if (m_dragIndex >= 0) {
            endDrag(point);
            return true;
        }
        // A tap needs a release over the same item as the press, with no wander, long press or
        // pull in between.
        if (!m_pressMoved && !m_longPressFired && !m_pullFired && m_pressIndex >= 0 && indexForItemAtPoint(point) == m_pressIndex)
            tapItem(m_pressIndex);
        return true;
    }
    default: break;
    }
    return false;
}

bool OVCollectionView::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<OVCollectionViewCell *>(watched);
    if (cell && cell->m_collectionView == this
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        // The event position is relative to the cell; mapped to the viewport, it matches what
        // viewportEvent() passes on. A handled event does not reach the cell's own handlers.
        const QPointF point = cell->mapTo(viewport(), static_cast<QMouseEvent *>(event)->position());
        if (handlePointer(event, point))
            return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool OVCollectionView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (handlePointer(event, static_cast<QMouseEvent *>(event)->position()))
            return true;
        break;
    // QScroller gives the overshoot past the top as a negative y, hence the comparison with the
    // negated distance.
    case QEvent::Scroll:
        // A finger pulling the list past its top.
        if (static_cast<QScrollEvent *>(event)->overshootDistance().y() <= -pullDistance)
            pulled();
        else if (static_cast<QScrollEvent *>(event)->scrollState() == QScrollEvent::ScrollStarted)
            m_pullFired = false;
        break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void OVCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The size decides the layout's extent and the scroll range, so both are worked out again.
    m_layoutDirty = true;
    layoutCells();
}

void OVCollectionView::scrollContentsBy(int, int)
{
    // The deltas are not needed, since the offset is read from the bars. didScroll comes after the
    // cells are placed, so its receivers find the new visible cells.
    layoutCells();
    Q_EMIT didScroll();
}
