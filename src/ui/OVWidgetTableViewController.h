#pragma once

#include "ui/OVWidgetRow.h"
#include "ui/OVWidgetViewController.h"

#include <QList>
#include <functional>

class OVClockTimer;
class OVManagedObjectContext;
class OVWidgetCell;
class QLabel;
class QTableWidget;

// A home widget that shows a small table of figures beside its module's icon. The rows come
// from calculateWidgetRowsWithCompletion, which each concrete widget overrides; reloadTableData
// is the one way to ask for them again:
//   - it may be called on any thread: it hops to the main thread first;
//   - while a calculation runs, requests fold into one more, 1 s after the last of them (one
//     restartable timer on the app's clock, so a test moves the clock instead of waiting);
//   - a widget that is not in a window calculates nothing (its next appearance does);
//   - the rows arrive on the main thread and replace the shown ones whole.
// calculateWidgetRowsWithCompletion is called on the main thread; it reads there what only the
// main thread may read, hands the counting to a worker (its own store context's queue, or the
// shared pool) and returns at once. The completion may be called on any thread, exactly once.
// The base's calculation does nothing and never completes.
class OVWidgetTableViewController : public OVWidgetViewController
{
    Q_OBJECT
public:
    using RowsCompletion = std::function<void(const QList<OVWidgetRow> &rows)>;

    explicit OVWidgetTableViewController(QWidget *parent = nullptr);
    ~OVWidgetTableViewController() override;

    // Made when first asked for or when the first rows arrive: a widget on a page the first
    // screen does not show makes no table before that screen has painted.
    QTableWidget *tableView() const;
    QLabel *moduleIconImageView() const { return m_moduleIconImageView; }
    const QList<OVWidgetRow> &widgetRows() const { return m_widgetRows; }
    bool isReloadingTable() const { return m_isReloadingTable; }
    // Whether a folded request waits for its second.
    bool isReloadDeferred() const;
    static constexpr int reloadDeferralMs = 1000;

    void reloadTableData();
    virtual void calculateWidgetRowsWithCompletion(RowsCompletion completion);
    void updateColorScheme() override;
    // The module's icon, drawn as a template in the theme's text colour.
    void setModuleIcon(const QIcon &icon);

    // Runs count on the private queue of a new child context of the store's main context and
    // calls completion there with its rows; returns at once. The context goes on the main queue
    // afterwards. Without a store, count gets no context.
    using StoreCount = std::function<QList<OVWidgetRow>(OVManagedObjectContext *context)>;
    static void calculateRowsInPrivateContext(StoreCount count, RowsCompletion completion);
    // A synchronisation state change into or out of synchronising (2), the only ones some
    // widgets recalculate for.
    static bool entersOrLeavesSynchronizing(int oldState, int newState) { return (oldState == 2) != (newState == 2); }

    // The cell of a shown row (null for a row that is not there).
    OVWidgetCell *cellForRow(int row) const;

Q_SIGNALS:
    // A calculation's rows have been applied (tests and screens that wait for them).
    void widgetRowsApplied();
    // A calculation has started on the widget's behalf.
    void widgetRowsCalculationStarted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startReload();
    void applyRows(const QList<OVWidgetRow> &rows);
    // Before the first screen has painted, a widget on a page of the home strip not in view
    // leaves work for after that paint (it runs then, if the widget is still there): true when
    // it did, false when the work is for now.
    bool waitsForFirstPaintOutOfView(std::function<void()> work);
    void reloadCells();
    void configureCell(OVWidgetCell *cell, int row);
    QTableWidget *ensureTableView();
    void colourTableView();
    void showModuleIcon();

    class QHBoxLayout *m_layout;
    QTableWidget *m_tableView = nullptr;
    QLabel *m_moduleIconImageView;
    QIcon m_moduleIcon;
    bool m_moduleIconOutdated = false; // drawn in an earlier look, or not yet
    QList<OVWidgetRow> m_widgetRows;
    bool m_isReloadingTable = false;
    OVClockTimer *m_deferredReload;
    // Tells a completion of an earlier widget life (none here) or of a dropped calculation from
    // the current one.
    quint64 m_calculation = 0;
};
