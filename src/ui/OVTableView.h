#pragma once

#include "platform/store/OVIndexPath.h"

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
    OVTableCell *cellForRowAtIndexPath(const OVIndexPath &indexPath) const;
    OVIndexPath indexPathForCell(const OVTableCell *cell) const;
    OVIndexPath indexPathForRowAtPoint(const QPoint &viewportPoint) const;
    QWidget *headerViewForSection(int section) const { return m_headerViews.value(section); }
    QList<OVTableCell *> visibleCells() const;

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

Q_SIGNALS:
    void dataReloaded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QListWidgetItem *addWidgetRow(QWidget *widget, int height);
    int rowOf(const OVIndexPath &indexPath) const;
    void placeFixedViews();

    OVTableViewDataSource *m_dataSource = nullptr;
    OVTableViewDelegate *m_delegate = nullptr;
    QHash<QString, CellFactory> m_factories;
    QList<int> m_rowCounts;
    QHash<int, OVIndexPath> m_indexPathOfRow;
    QHash<int, QWidget *> m_headerViews;
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
    QPoint m_pressPosition;
};
