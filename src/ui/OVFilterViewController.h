#pragma once

#include "ui/OVSortController.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class OVFilterCellView;
class OVSortObserver;
class OVTableView;
class QAction;
class QLabel;
class QToolBar;

// The filter sheet of a module list over the module's sort controller: a bar titled "Filters"
// with a close button and a table of option rows. The module's sheet fills the options, lays
// the table out, makes its rows and handles a choice, telling the list screen (sortObserver).
class OVFilterViewController : public QWidget, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    explicit OVFilterViewController(OVSortController *sortController, QWidget *parent = nullptr);
    ~OVFilterViewController() override;

    OVSortController *sortController() const { return m_sortController; }
    QStringList sortArray() const { return m_sortArray; }
    void setSortArray(const QStringList &sortArray) { m_sortArray = sortArray; }
    QStringList filterViewModeArray() const { return m_filterViewModeArray; }
    void setFilterViewModeArray(const QStringList &modes) { m_filterViewModeArray = modes; }
    OVTableView *tableView() const { return m_tableView; }
    QAction *closeButton() const { return m_closeButton; }
    QToolBar *navigationBar() const { return m_navigationBar; }
    QLabel *titleLabel() const { return m_titleLabel; }
    OVSortObserver *sortObserver() const { return m_sortObserver; }
    void setSortObserver(OVSortObserver *observer) { m_sortObserver = observer; }

    // The module's overrides.
    virtual void setUpCloseButton();
    virtual void setUpTableView();
    virtual void layoutTableView() {}
    virtual void loadSortOptions() {}
    virtual void loadFilterViewModes() {}
    virtual OVTableCell *filterCell(OVTableView *tableView, const OVIndexPath &indexPath);
    virtual void didSelectFilterRow(const OVIndexPath &indexPath) { Q_UNUSED(indexPath); }
    virtual void updateColorScheme();

    // An option row as the module sheets show it: marked or not ("checkmark.circle.fill" or
    // "circlebadge"), the direction icon ("ascendingIcon"/"descendingIcon") only when asked, a
    // finger's height, the theme's cell colour. The icon names stay on the cell for tests
    // ("ovCheckmarkName", "ovSortImageName").
    static void configureOptionCell(OVFilterCellView *cell, const QString &text, bool selected, bool ascending, bool showsDirection);

    void closeAction();
    void loadViewIfNeeded();
    // Shows the sheet in a window of its own over the parent's window.
    void presentAsFormSheet(QWidget *parentViewController);

    // Table.
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

protected:
    virtual void viewDidLoad();
    void showEvent(QShowEvent *event) override;
    // Escape closes the sheet, as its close button does.
    void keyPressEvent(QKeyEvent *event) override;
    // Where module sheets put their table (below the bar).
    QWidget *bodyView() const { return m_bodyView; }

private:
    QPointer<OVSortController> m_sortController;
    QStringList m_sortArray;
    QStringList m_filterViewModeArray;
    OVTableView *m_tableView = nullptr;
    QAction *m_closeButton = nullptr;
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_bodyView = nullptr;
    OVSortObserver *m_sortObserver = nullptr;
    bool m_viewLoaded = false;
    int m_observerToken = 0;
};
