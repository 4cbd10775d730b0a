#pragma once

#include "platform/store/OVIndexPath.h"
#include "ui/OVTableViewRowAction.h"

#include <QHash>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <functional>

class OVTableCell;
class OVTableViewDataSource;
class OVTableViewDelegate;
class QLabel;

// A sectioned list of cells, filled by a data source and reporting choices to a delegate: an
// optional table header view, then per section an optional header and its rows, then an optional
// table footer view. Selection is the table's own: a tap asks the delegate which row to select,
// marks that cell selected and reports it; cells stay selected until deselected.
// A row's trailing actions (the delegate's, or "Delete" where the data source allows editing)
// slide in at its trailing edge when the row is dragged to the left, and are listed by the row's
// secondary click; dragging back, a press elsewhere, scrolling, Escape or ending editing closes
// them.
// Rows whose height the delegate gives get their cell only when they come near the viewport (a
// placeholder of that height stands in until then), so a table of thousands of rows opens with
// a screenful of cells; cellForRowAtIndexPath of a row far off screen returns null until the row
// is scrolled to or selected.
class OVTableView : public QListWidget
{
    Q_OBJECT
public:
    using CellFactory = std::function<OVTableCell *(const QString &reuseIdentifier)>;

    explicit OVTableView(QWidget *parent = nullptr);

    void setDataSource(OVTableViewDataSource *dataSource) { m_dataSource = dataSource; }
    OVTableViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(OVTableViewDelegate *delegate) { m_delegate = delegate; }
    OVTableViewDelegate *delegate() const { return m_delegate; }

    // Cells the data source asks for by identifier are made by the registered factory.
    void registerCellFactory(const QString &reuseIdentifier, CellFactory factory);
    // A new cell from the registered factory; null when none is registered.
    OVTableCell *dequeueReusableCellWithIdentifier(const QString &reuseIdentifier);

    void reloadData();
    // Reloads; when animated the rows fade in over half a second.
    void reloadData(bool animated);

    int numberOfSections() const { return int(m_rowCounts.size()); }
    int numberOfRowsInSection(int section) const;
    // The row's cell when it has been made, else null.
    OVTableCell *cellForRowAtIndexPath(const OVIndexPath &indexPath) const;
    OVIndexPath indexPathForCell(const OVTableCell *cell) const;
    OVIndexPath indexPathForRowAtPoint(const QPoint &viewportPoint) const;
    QWidget *headerViewForSection(int section) const { return m_headerViews.value(section); }
    // The cells made for rows in and near the viewport (every row of a short table), in row order.
    QList<OVTableCell *> visibleCells() const;
    // How many row cells the last reload and the scrolling since have made.
    int madeCellCount() const { return int(m_cells.size()); }

    QWidget *tableHeaderView() const { return m_tableHeaderView; }
    // Replaces (and deletes) the earlier header view; null removes it.
    void setTableHeaderView(QWidget *view);
    QWidget *tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(QWidget *view);

    void selectRowAtIndexPath(const OVIndexPath &indexPath);
    void deselectRowAtIndexPath(const OVIndexPath &indexPath, bool animated);
    QList<OVIndexPath> indexPathsForSelectedRows() const;
    // What a tap on the row does: ask the delegate, select and report.
    void tapRowAtIndexPath(const OVIndexPath &indexPath);

    // The height of all rows and headers (what a popover needs to show them all).
    int contentHeight() const;

    static constexpr int editingStyleDelete = 1;
    // The delegate's actions for the row, else "Delete" when the data source lets it be edited.
    OVTableViewRowActionList trailingActionsForRowAtIndexPath(const OVIndexPath &indexPath);
    // Slides the row's actions in (closing those of another row); false when it has none.
    bool showTrailingActionsForRowAtIndexPath(const OVIndexPath &indexPath);
    void hideTrailingActions();
    // The row whose actions show, invalid when none.
    OVIndexPath trailingActionsIndexPath() const { return m_actionsIndexPath; }
    // The strip of action buttons (named after each action's identifier, else its title).
    QWidget *trailingActionsView() const { return m_actionsView; }
    // Runs an action of the row and closes the actions.
    void performRowAction(const std::shared_ptr<OVTableViewRowAction> &action, const OVIndexPath &indexPath);
    // The row's actions as a menu at a global position (the secondary click).
    void showRowActionsMenu(const OVIndexPath &indexPath, const QPoint &globalPosition);
    QWidget *rowActionsMenu() const { return m_rowActionsMenu; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated);

Q_SIGNALS:
    void dataReloaded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;

public:
    // Whether an item view's rows look different once its window goes inactive or active again:
    // not in a palette that is the same in both states. Qt's item views repaint their rows at
    // every such change (a sheet opened over the window) whatever they look like.
    static bool activationChangesLook(const QAbstractScrollArea *view, const QEvent *event);

private:
    void replaceFixedView(QPointer<QWidget> &slot, QWidget *view);
    int rowOf(const OVIndexPath &indexPath) const;
    void placeFixedViews();
    OVTableCell *makeCell(const OVIndexPath &indexPath);
    void keepCell(int listRow, OVTableCell *cell);
    // The cell of a list row, made through the data source when it has none yet.
    OVTableCell *cellOfListRow(int listRow);
    void attachCell(int listRow);
    // Makes and places the cells of the rows in and near the viewport.
    void showCellsNearViewport();

    OVTableViewDataSource *m_dataSource = nullptr;
    OVTableViewDelegate *m_delegate = nullptr;
    QHash<QString, CellFactory> m_factories;
    QList<int> m_rowCounts;
    QHash<int, OVIndexPath> m_indexPathOfRow;
    // The list row of each section's first row.
    QList<int> m_firstListRowOfSection;
    // The top of every list row within the content, and the content's end last.
    QList<int> m_listRowTops;
    QHash<int, OVTableCell *> m_cells;
    QHash<const OVTableCell *, int> m_listRowOfCell;
    QHash<int, QWidget *> m_headerViews;
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
    QPoint m_pressPosition;
    QPointer<QWidget> m_actionsView;
    QPointer<QWidget> m_rowActionsMenu;
    OVIndexPath m_actionsIndexPath;
    // The press that is under way slid actions in or out, so its release chooses no row.
    bool m_pressSwiped = false;
    bool m_editing = false;
};
