#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

class QTableWidget;
class OVSynchronizeStateView;

// The second page of the synchronise panel's back face: one row per module of the current run,
// each row a state view bound to its module and titled with the module's localised name. The
// rows are built when a run starts and keep the modules' last states after it ends, until the
// next run starts. Main thread.
class OVSynchronizeStatisticViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 80;

    explicit OVSynchronizeStatisticViewController(QWidget *parent = nullptr);
    ~OVSynchronizeStatisticViewController() override;

    // "SynchronizeStatisticsViewCell" and the row number.
    static QString cellKeyForRow(int row);

    void reloadStatisticCells();
    // The rows of the run that has just started; a page made after the start of the run was
    // signalled is told so by its panel.
    void runDidStart();
    void updateColorScheme();

    // Made when first needed: when a run's rows come, the page first shows or someone asks.
    QTableWidget *tableView() const;
    // The prepared cells of the current run, by key.
    QStringList cellKeys() const { return m_cellDictionary.keys(); }
    // The state view of a row on screen; null for a row without a prepared cell.
    OVSynchronizeStateView *stateViewForRow(int row) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncStateChanged(int oldState, int newState);
    void reloadData();

    mutable QTableWidget *m_tableView = nullptr;
    // Cells prepared at the start of a run; the table takes them over when it reloads.
    QMap<QString, QPointer<QWidget>> m_cellDictionary;
    int m_colorObserverToken = 0;
};
