#include "ui/OVWidgetTableViewController.h"

#include "model/OVPersistency.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVTableView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVWidgetCell.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// The widget's table, with room below its rows outside its viewport.
class OVWidgetRowsTable : public QTableWidget
{
public:
    explicit OVWidgetRowsTable(QWidget *parent) : QTableWidget(0, 1, parent) {}
    void setRoomBelowRows(int room) { setViewportMargins(0, 0, 0, room); }

protected:
    // Rows that look the same whether the window is active or not are not drawn again when it
    // changes (a sheet opened over the home screen).
    bool viewportEvent(QEvent *event) override
    {
        if (!OVTableView::activationChangesLook(this, event))
            return QAbstractScrollArea::viewportEvent(event);
        return QTableWidget::viewportEvent(event);
    }
};

}

OVWidgetTableViewController::OVWidgetTableViewController(QWidget *parent)
    : OVWidgetViewController(parent), m_deferredReload(new OVClockTimer(this))
{
    setObjectName(QStringLiteral("OVWidgetTableViewController"));
    m_moduleIconImageView = new QLabel(this);
    m_moduleIconImageView->setObjectName(QStringLiteral("moduleIconImageView"));
    m_moduleIconImageView->setFixedSize(48, 48);
    m_moduleIconImageView->setAlignment(Qt::AlignCenter);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(12, 8, 8, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_moduleIconImageView, 0, Qt::AlignTop);
    connect(m_deferredReload, &OVClockTimer::timeout, this, &OVWidgetTableViewController::reloadTableData);
}

OVWidgetTableViewController::~OVWidgetTableViewController() = default;

QTableWidget *OVWidgetTableViewController::tableView() const
{
    return const_cast<OVWidgetTableViewController *>(this)->ensureTableView();
}

QTableWidget *OVWidgetTableViewController::ensureTableView()
{
    if (m_tableView)
        return m_tableView;
    m_tableView = new OVWidgetRowsTable(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel that shows a widget is made tall enough for its rows; a bar would only cover them.
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Room below the last row (the page control sits there). A margin, not a style sheet: a style
    // sheet of its own gives each widget's table a style of its own, dear at start-up.
    static_cast<OVWidgetRowsTable *>(m_tableView)->setRoomBelowRows(20);
    m_layout->addWidget(m_tableView, 1);
    colourTableView();
    // Made while the widget shows: in place at once, not only after the next turn of the loop.
    if (isVisible()) {
        m_tableView->show();
        m_layout->activate();
    }
    return m_tableView;
}

void OVWidgetTableViewController::colourTableView()
{
    if (!m_tableView)
        return;
    const QColor background = themeColor("newsTickerBackgroundColor");
    applyBackgroundColor(m_tableView, background);
    applyBackgroundColor(m_tableView->viewport(), background);
}

bool OVWidgetTableViewController::isReloadDeferred() const
{
    return m_deferredReload->isActive();
}

void OVWidgetTableViewController::showModuleIcon()
{
    m_moduleIconOutdated = false;
    if (m_moduleIcon.isNull())
        return;
    const QColor tint = themeColor("textColor");
    const QPixmap pixmap = m_moduleIcon.pixmap(QSize(40, 40), devicePixelRatioF());
    m_moduleIconImageView->setPixmap(tint.isValid() ? OVTemplateImage::tinted(pixmap, tint) : pixmap);
}

void OVWidgetTableViewController::showEvent(QShowEvent *event)
{
    OVWidgetViewController::showEvent(event);
    if (m_moduleIconOutdated) {
        if (OVFirstPaintGate::isWaiting()) {
            // Before the first screen has painted, the strip is laid out only after this show:
            // whether this widget is in view is asked then.
            QPointer<OVWidgetTableViewController> self(this);
            OVDispatch::async([self] {
                if (!self || !self->m_moduleIconOutdated || !self->isVisible())
                    return;
                if (!self->waitsForFirstPaintOutOfView([self] {
                        if (self->m_moduleIconOutdated && self->isVisible())
                            self->showModuleIcon();
                    }))
                    self->showModuleIcon();
            });
        } else {
            showModuleIcon();
        }
    }
    reloadTableData();
}

void OVWidgetTableViewController::reloadTableData()
{
    if (!OVDispatch::isMainThread()) {
        // Observation callbacks arrive on whichever thread changed the value; the flag, the timer
        // and the table belong to the main thread.
        QPointer<OVWidgetTableViewController> self(this);
        OVDispatch::async([self] {
            if (self)
                self->reloadTableData();
        });
        return;
    }
    if (m_isReloadingTable) {
        m_deferredReload->start(reloadDeferralMs);
        return;
    }
    m_isReloadingTable = true;
    QPointer<OVWidgetTableViewController> self(this);
    OVDispatch::async([self] {
        if (self)
            self->startReload();
    });
}

void OVWidgetTableViewController::startReload()
{
    // Off-window (not shown, or in a window that is not): the next appearance recalculates.
    if (!isVisible()) {
        m_isReloadingTable = false;
        return;
    }
    // Its counts would only compete with the first screen's, in view or not: they come in once it
    // has painted. (Made on a worker, they would seldom be in that paint anyway, and the worker's
    // start held the paint up.)
    if (OVFirstPaintGate::isWaiting()) {
        // The gate runs nothing for a widget that has gone by then.
        OVFirstPaintGate::runAfterFirstPaint(this, [this] { startReload(); });
        return;
    }
    const quint64 calculation = ++m_calculation;
    QPointer<OVWidgetTableViewController> self(this);
    Q_EMIT widgetRowsCalculationStarted();
    calculateWidgetRowsWithCompletion([self, calculation](const QList<OVWidgetRow> &rows) {
        OVDispatch::async([self, calculation, rows] {
            if (self && self->m_calculation == calculation)
                self->applyRows(rows);
        });
    });
}

void OVWidgetTableViewController::calculateWidgetRowsWithCompletion(RowsCompletion)
{
}

void OVWidgetTableViewController::calculateRowsInPrivateContext(StoreCount count, RowsCompletion completion)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->createChildManagedObjectContext().release();
    if (!context) {
        OVDispatch::asyncGlobal([count = std::move(count), completion = std::move(completion)] { completion(count(nullptr)); });
        return;
    }
    context->performBlock([context, count = std::move(count), completion = std::move(completion)] {
        const QList<OVWidgetRow> rows = count(context);
        completion(rows);
        // Not inside its own queue's block.
        OVDispatch::async([context] { delete context; });
    });
}

void OVWidgetTableViewController::applyRows(const QList<OVWidgetRow> &rows)
{
    // Counted only once the first screen has painted (startReload), so its cells never cost that
    // paint.
    m_widgetRows = rows;
    reloadCells();
    m_isReloadingTable = false;
    Q_EMIT widgetRowsApplied();
}

bool OVWidgetTableViewController::waitsForFirstPaintOutOfView(std::function<void()> work)
{
    if (!OVFirstPaintGate::isWaiting() || !visibleRegion().isEmpty())
        return false;
    // The gate runs nothing for a widget that has gone by then.
    OVFirstPaintGate::runAfterFirstPaint(this, std::move(work));
    return true;
}

void OVWidgetTableViewController::reloadCells()
{
    ensureTableView();
    m_tableView->setRowCount(int(m_widgetRows.size()));
    for (int row = 0; row < m_widgetRows.size(); ++row) {
        auto *cell = qobject_cast<OVWidgetCell *>(m_tableView->cellWidget(row, 0));
        if (!cell) {
            cell = new OVWidgetCell;
            m_tableView->setCellWidget(row, 0, cell);
        }
        configureCell(cell, row);
        m_tableView->setRowHeight(row, 28);
    }
}

OVWidgetCell *OVWidgetTableViewController::cellForRow(int row) const
{
    return m_tableView && row < m_tableView->rowCount() ? qobject_cast<OVWidgetCell *>(m_tableView->cellWidget(row, 0)) : nullptr;
}

void OVWidgetTableViewController::configureCell(OVWidgetCell *cell, int row)
{
    const OVWidgetRow &value = m_widgetRows.at(row);
    cell->setTexts(value.number(), value.prompt());
    cell->setActivityIndicatorVisible(value.activityIndicatorVisible());
    cell->setNumberTextFieldNotBold(value.numberTextFieldNotBold());
    applyBackgroundColor(cell, m_tableView->palette().color(QPalette::Base));
    cell->updateColorScheme();
    if (value.textColor().isValid())
        cell->setTextColor(value.textColor());
}

void OVWidgetTableViewController::setModuleIcon(const QIcon &icon)
{
    m_moduleIcon = icon;
    updateColorScheme();
}

void OVWidgetTableViewController::updateColorScheme()
{
    OVWidgetViewController::updateColorScheme();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeView(m_moduleIconImageView);
    const QColor background = themeColor("newsTickerBackgroundColor");
    colourTableView();
    applyBackgroundColor(m_moduleIconImageView, background);
    // The icon is drawn in the look in force when the widget shows: a widget on a page of the
    // strip not in view draws it when that page first shows.
    if (isVisible())
        showModuleIcon();
    else
        m_moduleIconOutdated = true;
    // Colours only: the rows stay as they are.
    for (int row = 0; m_tableView && row < m_widgetRows.size() && row < m_tableView->rowCount(); ++row)
        if (OVWidgetCell *cell = cellForRow(row))
            configureCell(cell, row);
}
