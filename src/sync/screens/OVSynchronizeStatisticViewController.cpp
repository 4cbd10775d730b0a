#include "sync/screens/OVSynchronizeStatisticViewController.h"

#include "core/OVLocalized.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVSynchronizeStateView.h"
#include "ui/OVThemeManager.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

OVSynchronizeStatisticViewController::OVSynchronizeStatisticViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVSynchronizeStatisticViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QPointer<OVSynchronizeStatisticViewController> self(this);
    m_colorObserverToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self)
                self->updateColorScheme();
        });
    // The controller changes its state on the GUI thread; queued all the same, so a rebuild never
    // runs inside the controller's own change.
    connect(OVSynchronizationManager::shared(), &OVSynchronizeModule::syncStateChanged, this,
            &OVSynchronizeStatisticViewController::syncStateChanged, Qt::QueuedConnection);
}

OVSynchronizeStatisticViewController::~OVSynchronizeStatisticViewController()
{
    if (m_colorObserverToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_colorObserverToken);
}

QTableWidget *OVSynchronizeStatisticViewController::tableView() const
{
    // The page sits on the panel's back face, which the first screen does not show: its table is
    // not made before it is needed.
    if (m_tableView)
        return m_tableView;
    auto *self = const_cast<OVSynchronizeStatisticViewController *>(this);
    m_tableView = new QTableWidget(self);
    m_tableView->setObjectName(QStringLiteral("statisticsTableView"));
    m_tableView->setColumnCount(1);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setAutoFillBackground(false);
    m_tableView->viewport()->setAutoFillBackground(false);
    self->layout()->addWidget(m_tableView);
    if (isVisible())
        m_tableView->show();
    return m_tableView;
}

QString OVSynchronizeStatisticViewController::cellKeyForRow(int row)
{
    return QStringLiteral("SynchronizeStatisticsViewCell%1").arg(row);
}

void OVSynchronizeStatisticViewController::syncStateChanged(int oldState, int newState)
{
    if (newState != OVSyncStateSynchronizing || oldState == OVSyncStateSynchronizing)
        return;
    runDidStart();
}

void OVSynchronizeStatisticViewController::runDidStart()
{
    reloadStatisticCells();
    if (!m_cellDictionary.isEmpty())
        reloadData();
}

void OVSynchronizeStatisticViewController::reloadStatisticCells()
{
    // Cells prepared for a run that never reached the table go with the new run.
    for (const QPointer<QWidget> &cell : std::as_const(m_cellDictionary))
        if (cell && cell->parent() == this)
            delete cell.data();
    m_cellDictionary.clear();
    const QList<OVSynchronizeModule *> modules = OVSynchronizationManager::shared()->activeSynchronizeModules();
    for (int row = 0; row < modules.size(); ++row) {
        OVSynchronizeModule *module = modules.at(row);
        if (!module)
            continue;
        auto *cell = new QWidget(this);
        cell->hide();
        cell->setObjectName(QStringLiteral("OVSynchronizeStatisticsViewCell"));
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 1);
        auto *stateView = new OVSynchronizeStateView(cell);
        stateView->bindSynchronizeModule(module);
        stateView->progressLabel()->setText(OVLocalizedString(module->name()));
        cellLayout->addWidget(stateView);
        m_cellDictionary.insert(cellKeyForRow(row), cell);
    }
    updateColorScheme();
}

void OVSynchronizeStatisticViewController::reloadData()
{
    QTableWidget *table = tableView();
    // Clearing the rows releases the previous run's cells and their state views.
    table->setRowCount(0);
    const int rows = int(OVSynchronizationManager::shared()->activeSynchronizeModules().size());
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QWidget *cell = m_cellDictionary.value(cellKeyForRow(row));
        if (!cell)
            cell = new QWidget; // a row without a prepared cell shows an empty one
        cell->show();
        table->setCellWidget(row, 0, cell);
    }
}

OVSynchronizeStateView *OVSynchronizeStatisticViewController::stateViewForRow(int row) const
{
    QWidget *cell = m_tableView ? m_tableView->cellWidget(row, 0) : nullptr;
    return cell ? cell->findChild<OVSynchronizeStateView *>() : nullptr;
}

void OVSynchronizeStatisticViewController::updateColorScheme()
{
    QList<QWidget *> cells;
    for (const QPointer<QWidget> &cell : std::as_const(m_cellDictionary))
        if (cell)
            cells.append(cell);
    for (int row = 0; m_tableView && row < m_tableView->rowCount(); ++row)
        if (QWidget *cell = m_tableView->cellWidget(row, 0); cell && !cells.contains(cell))
            cells.append(cell);
    for (QWidget *cell : std::as_const(cells))
        if (auto *stateView = cell->findChild<OVSynchronizeStateView *>())
            stateView->updateColorScheme();
}

void OVSynchronizeStatisticViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    tableView();
    updateColorScheme();
}
