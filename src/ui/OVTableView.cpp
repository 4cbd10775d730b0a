/*
 * Shows the sections and rows of a data source in a list widget and reports taps to a delegate.
 * reloadData flattens fixed views, section headers and rows into list rows and records the maps
 * between list rows, index paths and cells that the lookups rest on. Cells are made when needed
 * and placed as scrolling brings them near the viewport; they also hold the selection. Press, move
 * and release share a press position and a swipe flag, which decides whether a release is a tap.
 * Row actions appear as a strip over the row or as a context menu.
 */
#include "ui/OVTableView.h"

#include "ui/OVAppearance.h"

#include "ui/OVTableCell.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "ui/OVThemeFonts.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds a table header or footer view that outlives reloads: the list deletes the row's widget,
// so the view sits in a throw-away container and is taken out before the rows go.
QWidget *holderFor(QWidget *view)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("ovTableViewHolder"));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // reloadData takes the view out with setParent(nullptr), which hides it, so it has to be shown
    // again explicitly.
    view->show();
    return holder;
}

}

OVTableView::OVTableView(QWidget *parent)
    : QListWidget(parent)
{
    // The list's own selection stays off because the cells remember and draw it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Per-pixel scrolling makes the scroll bar's value a pixel offset, which showCellsNearViewport
    // compares with m_listRowTops.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    // Spacing would shift the rows away from the tops that reloadData adds up from the heights
    // alone.
    setSpacing(0);
    // The app-wide table look of the moment the table is made.
    if (const QColor background = OVAppearance::shared().tableViewBackgroundColor; background.isValid()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Window, background);
        setPalette(palette);
        // A fully transparent colour switches the filling off, so that what lies behind the table
        // shows.
        viewport()->setAutoFillBackground(background.alpha() != 0);
        setAutoFillBackground(background.alpha() != 0);
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() {
        hideTrailingActions();
        showCellsNearViewport();
    });
}

void OVTableView::registerCellFactory(const QString &reuseIdentifier, CellFactory factory)
{
    m_factories.insert(reuseIdentifier, std::move(factory));
}

OVTableCell *OVTableView::dequeueReusableCellWithIdentifier(const QString &reuseIdentifier)
{
    // Nothing is pooled here: each call runs the registered factory, and an identifier without one
    // gives null.
    const auto it = m_factories.constFind(reuseIdentifier);
    return it == m_factories.constEnd() ? nullptr : (*it)(reuseIdentifier);
}

void OVTableView::reloadData()
{
    for (QWidget *view : {m_tableHeaderView.data(), m_tableFooterView.data()}) {
        if (view)
            view->setParent(nullptr);
    }
    // The strip belongs to an index path that may name another row, or none, after the reload.
    hideTrailingActions();
    // Cells made but never placed in the list are not the list's to delete.
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
        if (!itemWidget(item(it.key())))
            it.value()->deleteLater();
    }
    // From here until the closing entry of m_listRowTops is added, its size does not fit the row
    // count, so a scroll or resize in between makes showCellsNearViewport return early.
    clear();
    m_rowCounts.clear();
    m_indexPathOfRow.clear();
    m_headerViews.clear();
    m_firstListRowOfSection.clear();
    m_listRowTops.clear();
    m_cells.clear();
    m_listRowOfCell.clear();

    // Every row is laid out first and the widgets are placed after: a widget placed in the list
    // holds an index that each later insertion would have to walk.
    QList<QPair<int, QWidget *>> placed;
    int top = 0;
    const auto addRow = [&](QWidget *widget, int height) {
        auto *row = new QListWidgetItem(this);
        // Enabled but not selectable: the list must not start a selection of its own beside that
        // of the cells.
        row->setFlags(Qt::ItemIsEnabled);
        row->setSizeHint(QSize(qMax(1, viewport()->width()), qMax(0, height)));
        // The top is noted before the height is added: heights 44, 30 and 44 give the tops 0, 44
        // and 74, and 118 is left as the total.
        m_listRowTops.append(top);
        top += qMax(0, height);
        if (widget)
            placed.append({count() - 1, widget});
    };
    const auto addFixedView = [&](QWidget *view) {
        if (view)
            addRow(holderFor(view), view->height() > 0 ? view->height() : view->sizeHint().height());
    };

    addFixedView(m_tableHeaderView);
    // Without a data source the table holds just its fixed views.
    const int sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(this) : 0;
    for (int section = 0; section < sections; ++section) {
        const int rows = qMax(0, m_dataSource->numberOfRowsInSection(this, section));
        m_rowCounts.append(rows);
        const QString title = m_dataSource->titleForHeaderInSection(this, section);
        QWidget *header = m_delegate ? m_delegate->viewForHeaderInSection(this, section) : nullptr;
        int headerHeight = m_delegate ? m_delegate->heightForHeaderInSection(this, section) : -1;
        // A negative height asks for the default: 44 when there is a header view or a title, else
        // 0. A height of 0 from the delegate suppresses the header even when there is a title.
        if (headerHeight < 0)
            headerHeight = (header || !title.isEmpty()) ? 44 : 0;
        if (!header && !title.isEmpty()) {
            auto *label = new QLabel(title);
            label->setObjectName(QStringLiteral("textLabel"));
            label->setContentsMargins(16, 12, 16, 4);
            label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            QFont font = label->font();
            font.setCapitalization(QFont::AllUppercase);
            font = OVThemeFonts::scaledFont(font, 0.85);
            label->setFont(font);
            // Inside the list a widget would write in the list's text role; a header is told its
            // colour through its own window-text role (willDisplayHeaderView).
            label->setForegroundRole(QPalette::WindowText);
            header = label;
        }
        // The header becomes the list's through addRow; one without a height is deleted below.
        // Either way the table takes over the view the delegate returned, so the delegate must not
        // hand out the same one again.
        if (header && headerHeight > 0) {
            header->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_headerViews.insert(section, header);
            addRow(header, headerHeight);
            if (m_delegate)
                m_delegate->willDisplayHeaderView(this, header, section);
        } else {
            delete header;
        }
        // Noted for a section without rows too, so that this list and m_rowCounts keep one entry
        // per section. With a table header and a section title in front, the first section's rows
        // start at list row 2.
        m_firstListRowOfSection.append(count());
        for (int row = 0; row < rows; ++row) {
            const OVIndexPath indexPath(section, row);
            m_indexPathOfRow.insert(count(), indexPath);
            int height = m_delegate ? m_delegate->heightForRowAtIndexPath(this, indexPath) : -1;
            // A row whose height only its cell knows gets its cell now, placed when it shows.
            if (height < 0) {
                // count() is the list row that the coming addRow will create, so the cell must be
                // kept under it before the row is added.
                OVTableCell *cell = makeCell(indexPath);
                height = cell->sizeHint().height();
                keepCell(count(), cell);
            }
            addRow(nullptr, height);
        }
    }
    addFixedView(m_tableFooterView);
    // The closing entry is the total height. It makes the list one longer than the row count,
    // which showCellsNearViewport takes as the sign that the layout is complete.
    m_listRowTops.append(top);
    // Only headers and fixed views are waiting here; cells are placed by the next call, and only
    // near the viewport.
    for (const auto &[listRow, widget] : placed)
        setItemWidget(item(listRow), widget);
    showCellsNearViewport();
    // Sent last, so a listener finds the maps filled and the nearby cells in place.
    Q_EMIT dataReloaded();
}

OVTableCell *OVTableView::makeCell(const OVIndexPath &indexPath)
{
    // A data source that returns no cell gets a plain one, so callers can use the result without a
    // null check.
    OVTableCell *cell = m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, indexPath) : nullptr;
    return cell ? cell : new OVTableCell;
}

void OVTableView::keepCell(int listRow, OVTableCell *cell)
{
    // Held hidden by the viewport until the row shows.
    cell->setParent(viewport());
    cell->hide();
    // The two maps mirror each other and are cleared together in reloadData; an entry in just one
    // would break either the lookup by row or the one by cell.
    m_cells.insert(listRow, cell);
    m_listRowOfCell.insert(cell, listRow);
}

OVTableCell *OVTableView::cellOfListRow(int listRow)
{
    // A cell is made once and then reused until the next reload, so its selection and contents
    // survive scrolling.
    if (OVTableCell *cell = m_cells.value(listRow))
        return cell;
    const auto indexPath = m_indexPathOfRow.constFind(listRow);
    // Headers, footers and the -1 that rowOf gives for an unknown path have no entry here and end
    // as null.
    if (indexPath == m_indexPathOfRow.constEnd())
        return nullptr;
    OVTableCell *cell = makeCell(*indexPath);
    keepCell(listRow, cell);
    return cell;
}

void OVTableView::attachCell(int listRow)
{
    QListWidgetItem *row = item(listRow);
    // A row that already has its widget is left alone, which makes repeated calls from scrolling
    // and resizing cheap.
    if (!row || itemWidget(row))
        return;
    if (OVTableCell *cell = cellOfListRow(listRow))
        setItemWidget(row, cell);
}

void OVTableView::showCellsNearViewport()
{
    // Rows and tops must belong to the same finished layout, or the search below would work with
    // wrong positions.
    if (m_indexPathOfRow.isEmpty() || m_listRowTops.size() != count() + 1)
        return;
    // A screenful above and below the viewport, and never less than a tall screen's worth, so
    // a short table has all its cells at once.
    const int height = qMax(viewport()->height(), 1200);
    // With a viewport of 600 the height counts as 1200, so at scroll position 0 the window runs
    // from -1200 to 2400 and takes in the first 55 rows of 44.
    const int top = verticalScrollBar()->value() - height;
    const int bottom = verticalScrollBar()->value() + 2 * height;
    // The first row that ends below the window's top.
    int listRow = int(std::upper_bound(m_listRowTops.cbegin(), m_listRowTops.cend() - 1, top) - m_listRowTops.cbegin()) - 1;
    // The search gives the last row that starts at or above the window's top: for tops 0, 44, 88,
    // 132 and a window from 100 it gives row 2. Above the first row it gives -1, hence the lower
    // bound of 0.
    for (listRow = qMax(0, listRow); listRow < count() && m_listRowTops.at(listRow) < bottom; ++listRow) {
        if (m_indexPathOfRow.contains(listRow))
            attachCell(listRow);
    }
}

void OVTableView::reloadData(bool animated)
{
    reloadData();
    if (!animated)
        return;
    auto *effect = new QGraphicsOpacityEffect(viewport());
    // Installing an effect deletes the one before it, and the fade is its child, so a second
    // animated reload replaces a running fade instead of competing with it.
    viewport()->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setObjectName(QStringLiteral("reloadAnimation"));
    fade->setDuration(500);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, [this]() { viewport()->setGraphicsEffect(nullptr); });
    fade->start();
}

int OVTableView::numberOfRowsInSection(int section) const
{
    // Answers from the counts of the last reload, without asking the data source; an unknown
    // section has 0 rows.
    return (section >= 0 && section < m_rowCounts.size()) ? m_rowCounts.at(section) : 0;
}

int OVTableView::rowOf(const OVIndexPath &indexPath) const
{
    // The path is checked against the last reload. With the section's rows starting at list row 2,
    // row 3 of it is list row 5; a path outside gives -1, which the callers treat as no row.
    if (indexPath.section < 0 || indexPath.section >= m_rowCounts.size() || indexPath.row < 0
        || indexPath.row >= m_rowCounts.at(indexPath.section))
        return -1;
    return m_firstListRowOfSection.at(indexPath.section) + indexPath.row;
}

OVTableCell *OVTableView::cellForRowAtIndexPath(const OVIndexPath &indexPath) const
{
    // Makes no cell, unlike cellOfListRow: null can also mean a valid row that has not come near
    // the viewport yet.
    return m_cells.value(rowOf(indexPath));
}

OVIndexPath OVTableView::indexPathForCell(const OVTableCell *cell) const
{
    const auto it = m_listRowOfCell.constFind(cell);
    return it == m_listRowOfCell.constEnd() ? OVIndexPath() : m_indexPathOfRow.value(it.value());
}

OVIndexPath OVTableView::indexPathForRowAtPoint(const QPoint &viewportPoint) const
{
    QListWidgetItem *hit = itemAt(viewportPoint);
    // A point on a header or a fixed view hits a list row without an entry and gives a default
    // path, just as empty space does.
    return hit ? m_indexPathOfRow.value(row(hit)) : OVIndexPath();
}

QList<OVTableCell *> OVTableView::visibleCells() const
{
    QList<int> rows;
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
        // Counts cells placed in the list, including those placed beyond the viewport's edges;
        // cells made only for their height or selection are left out.
        if (itemWidget(item(it.key())) == it.value())
            rows.append(it.key());
    }
    // Sorting by list row gives the cells in table order, whatever order the map yields.
    std::sort(rows.begin(), rows.end());
    QList<OVTableCell *> cells;
    for (int listRow : rows)
        cells.append(m_cells.value(listRow));
    return cells;
}

void OVTableView::setTableHeaderView(QWidget *view) { replaceFixedView(m_tableHeaderView, view); }

void OVTableView::setTableFooterView(QWidget *view) { replaceFixedView(m_tableFooterView, view); }

void OVTableView::replaceFixedView(QPointer<QWidget> &slot, QWidget *view)
{
    // Setting the same view again does nothing; a view whose height has changed needs a reloadData
    // to be measured anew.
    if (slot == view)
        return;
    // The table owns its fixed views, so the replaced one is deleted, and a null view simply
    // removes it.
    if (slot)
        slot->deleteLater();
    slot = view;
    reloadData();
}

void OVTableView::selectRowAtIndexPath(const OVIndexPath &indexPath)
{
    // A row selected off screen gets its cell, which keeps the selection until it shows.
    if (OVTableCell *cell = cellOfListRow(rowOf(indexPath)))
        cell->setSelected(true, false);
}

void OVTableView::deselectRowAtIndexPath(const OVIndexPath &indexPath, bool animated)
{
    // Selection lives in the cell, so a row without one cannot be selected and needs nothing.
    if (OVTableCell *cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
}

QList<OVIndexPath> OVTableView::indexPathsForSelectedRows() const
{
    QList<int> rows;
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
        // Reloading drops the cells and with them the selection; whoever wants to keep it must
        // select the rows again.
        if (it.value()->isSelected())
            rows.append(it.key());
    }
    std::sort(rows.begin(), rows.end());
    QList<OVIndexPath> selected;
    for (int listRow : rows)
        selected.append(m_indexPathOfRow.value(listRow));
    return selected;
}

void OVTableView::tapRowAtIndexPath(const OVIndexPath &indexPath)
{
    if (!indexPath.isValid() || rowOf(indexPath) < 0)
        return;
    // The delegate may turn the tap down with an invalid path or send it to another row; from here
    // on only its answer counts. Other selected rows stay selected unless the delegate deselects
    // them.
    const OVIndexPath chosen = m_delegate ? m_delegate->willSelectRowAtIndexPath(this, indexPath) : indexPath;
    if (!chosen.isValid())
        return;
    selectRowAtIndexPath(chosen);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, chosen);
}

int OVTableView::contentHeight() const
{
    int height = 0;
    // Adds up every list row, so section headers and the fixed views count as well.
    for (int i = 0; i < count(); ++i)
        height += item(i)->sizeHint().height();
    return height;
}

void OVTableView::mousePressEvent(QMouseEvent *event)
{
    // Kept for the whole gesture: the move measures its distance from here, and the release looks
    // up the pressed row with it.
    m_pressPosition = event->position().toPoint();
    m_pressSwiped = false;
    // A press beside open actions only closes them.
    if (m_actionsView) {
        // Marking the press as a swipe makes the release return before it can tap the row
        // underneath.
        hideTrailingActions();
        m_pressSwiped = true;
    }
    QListWidget::mousePressEvent(event);
}

void OVTableView::mouseMoveEvent(QMouseEvent *event)
{
    QListWidget::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    constexpr int swipeDistance = 24;
    const QPoint moved = event->position().toPoint() - m_pressPosition;
    // A swipe needs 24 pixels sideways and at least twice as much sideways as up or down: 30 by 10
    // counts, 30 by 16 does not, since 30 is less than 32.
    if (qAbs(moved.x()) < swipeDistance || qAbs(moved.x()) < 2 * qAbs(moved.y()))
        return;
    const OVIndexPath pressed = indexPathForRowAtPoint(m_pressPosition);
    if (!pressed.isValid())
        return;
    // A swipe is no tap and no long press, also across a row that offers no actions.
    if (!m_pressSwiped) {
        // The flag lets the cell's touches be cancelled once per gesture, although moves keep
        // coming.
        m_pressSwiped = true;
        if (OVTableCell *cell = cellForRowAtIndexPath(pressed))
            cell->cancelTouches();
    }
    // Comparing with the open path keeps further moves to the left from rebuilding a strip that is
    // already showing.
    if (moved.x() < 0 && m_actionsIndexPath != pressed)
        showTrailingActionsForRowAtIndexPath(pressed);
    else if (moved.x() > 0 && m_actionsIndexPath == pressed)
        hideTrailingActions();
}

void OVTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The flag is used up here, so this release does nothing and the next gesture starts afresh.
    if (m_pressSwiped) {
        m_pressSwiped = false;
        return;
    }
    const OVIndexPath pressed = indexPathForRowAtPoint(m_pressPosition);
    // A tap needs press and release on the same row; sliding to a neighbour before letting go
    // chooses neither.
    const OVIndexPath released = indexPathForRowAtPoint(event->position().toPoint());
    if (pressed.isValid() && pressed == released)
        tapRowAtIndexPath(released);
}

void OVTableView::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    // The widths are brought up to date first; then rows that a larger viewport has uncovered get
    // their cells.
    placeFixedViews();
    showCellsNearViewport();
}

bool OVTableView::activationChangesLook(const QAbstractScrollArea *view, const QEvent *event)
{
    // Events other than the two activation ones answer true, so viewportEvent passes them on to
    // the list unchanged.
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
        return true;
    // (A view with the focus hears of the change through its focus events, which repaint it.)
    return !view->palette().isEqual(QPalette::Active, QPalette::Inactive)
        || !view->viewport()->palette().isEqual(QPalette::Active, QPalette::Inactive);
}

bool OVTableView::viewportEvent(QEvent *event)
{
    // The same rows are not drawn again for nothing: the item view's repaint is skipped.
    if (!activationChangesLook(this, event))
        return QAbstractScrollArea::viewportEvent(event);
    return QListWidget::viewportEvent(event);
}

void OVTableView::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    showCellsNearViewport();
}

void OVTableView::placeFixedViews()
{
    const int width = qMax(1, viewport()->width());
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *row = item(i);
        // Only the width follows the viewport; the height has to stay as laid out, because
        // m_listRowTops was added up from it.
        if (row->sizeHint().width() != width)
            row->setSizeHint(QSize(width, row->sizeHint().height()));
    }
}

// Row actions.

OVTableViewRowActionList OVTableView::trailingActionsForRowAtIndexPath(const OVIndexPath &indexPath)
{
    if (!indexPath.isValid() || rowOf(indexPath) < 0)
        return {};
    // The delegate's own actions come first; the standard Delete is offered only when there are
    // none and the data source lets the row be edited.
    OVTableViewRowActionList actions = m_delegate ? m_delegate->editActionsForRowAtIndexPath(this, indexPath) : OVTableViewRowActionList();
    if (actions.isEmpty() && m_dataSource && m_dataSource->canEditRowAtIndexPath(this, indexPath)) {
        auto remove = OVTableViewRowAction::rowActionWithStyle(
            OVTableViewRowAction::StyleDestructive, QCoreApplication::translate("Localizable", "Delete"),
            [this](OVTableViewRowAction *, const OVIndexPath &row) {
                // Checked again because the data source may have been taken away between showing
                // the action and choosing it.
                if (m_dataSource)
                    m_dataSource->commitEditingStyle(this, editingStyleDelete, row);
            });
        remove->setIdentifier(QStringLiteral("Delete"));
        actions.append(remove);
    }
    return actions;
}

bool OVTableView::showTrailingActionsForRowAtIndexPath(const OVIndexPath &indexPath)
{
    const OVTableViewRowActionList actions = trailingActionsForRowAtIndexPath(indexPath);
    const int listRow = rowOf(indexPath);
    // Closed before the check below, so swiping a row without actions still closes the strip of
    // another.
    hideTrailingActions();
    if (actions.isEmpty() || listRow < 0)
        return false;
    auto *strip = new QWidget(viewport());
    strip->setObjectName(QStringLiteral("trailingActionsView"));
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto &action : actions) {
        auto *button = new QPushButton(action->title(), strip);
        button->setObjectName(action->identifier().isEmpty() ? action->title() : action->identifier());
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumWidth(76);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        QColor colour = action->backgroundColor();
        // An action without a colour of its own gets red when destructive and grey otherwise.
        if (!colour.isValid())
            colour = action->style() == OVTableViewRowAction::StyleDestructive ? QColor(0xFF, 0x3B, 0x30) : QColor(0x8E, 0x8E, 0x93);
        // name() yields the colour without its alpha, so a translucent action colour is drawn
        // opaque.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 0 14px; font-weight: 600; }"
                                             " QPushButton:pressed { background: %2; }")
                                  .arg(colour.name(), colour.darker(125).name()));
        // The connection keeps its own copies of the action and the path, since the local list is
        // gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, action, indexPath]() { performRowAction(action, indexPath); });
        layout->addWidget(button);
    }
    const QRect row = visualItemRect(item(listRow));
    // The strip never grows wider than the row. right() is the last pixel inside, hence the 1: a
    // row from 0 to 319 and a strip of 152 place it at 168.
    const int width = qMin(strip->sizeHint().width(), row.width());
    strip->setGeometry(row.right() + 1 - width, row.top(), width, row.height());
    strip->show();
    strip->raise();
    m_actionsView = strip;
    m_actionsIndexPath = indexPath;
    return true;
}

void OVTableView::hideTrailingActions()
{
    if (m_actionsView) {
        m_actionsView->hide();
        // Deletion is put off because this can run inside the click of one of the strip's own
        // buttons.
        m_actionsView->deleteLater();
    }
    m_actionsView = nullptr;
    m_actionsIndexPath = OVIndexPath();
}

void OVTableView::performRowAction(const std::shared_ptr<OVTableViewRowAction> &action, const OVIndexPath &indexPath)
{
    // The strip goes first, since the action may reload the table or remove the row beneath it.
    hideTrailingActions();
    if (action)
        action->perform(indexPath);
}

void OVTableView::showRowActionsMenu(const OVIndexPath &indexPath, const QPoint &globalPosition)
{
    const OVTableViewRowActionList actions = trailingActionsForRowAtIndexPath(indexPath);
    if (actions.isEmpty())
        return;
    if (m_rowActionsMenu)
        m_rowActionsMenu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &action : actions) {
        QAction *entry = menu->addAction(action->title());
        entry->setObjectName(action->identifier().isEmpty() ? action->title() : action->identifier());
        connect(entry, &QAction::triggered, this, [this, action, indexPath]() { performRowAction(action, indexPath); });
    }
    m_rowActionsMenu = menu;
    // popup returns at once, so the menu lives on the heap and deletes itself on closing.
    menu->popup(globalPosition);
}

void OVTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // Item views receive their viewport's events in viewport coordinates.
    const OVIndexPath indexPath = indexPathForRowAtPoint(event->pos());
    // The actions are asked for here and again when the menu is built, so a delegate must be able
    // to answer repeatedly without side effects. A row without actions leaves the event to the
    // list.
    if (indexPath.isValid() && !trailingActionsForRowAtIndexPath(indexPath).isEmpty()) {
        showRowActionsMenu(indexPath, event->globalPos());
        event->accept();
        return;
    }
    QListWidget::contextMenuEvent(event);
}

void OVTableView::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only while a strip is open; otherwise it goes on to the list's usual
    // handling.
    if (event->key() == Qt::Key_Escape && m_actionsView) {
        hideTrailingActions();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void OVTableView::setEditing(bool editing, bool animated)
{
    Q_UNUSED(animated);
    m_editing = editing;
    // Leaving the editing mode closes an open strip; entering it only sets the flag.
    if (!editing)
        hideTrailingActions();
}
