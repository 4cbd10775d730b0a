/*
 * Watches the mouse events of a table's viewport and turns a long enough downward drag into a
 * refresh with a spinner row. A pull starts the refresh at once inside handlePullEvent(), while
 * beginRefreshing() goes through a timer. m_generation ties that timer to the call that set it;
 * m_pullStartY and m_pullFired track the drag in progress.
 */
#include "ui/OVRefreshControl.h"

#include "ui/OVActivityIndicator.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

OVRefreshControl::OVRefreshControl(OVTableView *table, QBoxLayout *layout, QWidget *owner) : QObject(owner), m_table(table)
{
    m_row = new QWidget(owner);
    m_row->setObjectName(QStringLiteral("refreshView"));
    m_row->setFixedHeight(44);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    m_indicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, m_row);
    m_indicator->setObjectName(QStringLiteral("refreshControl"));
    row->addStretch();
    row->addWidget(m_indicator);
    row->addStretch();
    m_row->hide();
    // A table at index 2 gives the row index 2 and moves to 3. A table that is not in this layout
    // gives -1, which is raised to 0.
    layout->insertWidget(qMax(0, layout->indexOf(table)), m_row);
    m_viewport = table->viewport();
    m_viewport->installEventFilter(this);
}

OVRefreshControl::~OVRefreshControl()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

bool OVRefreshControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            if (!m_table)
                break;
            // Taken before the event is handled: pressing a second button during a pull clears
            // m_pullFired, yet that press must be swallowed too.
            const bool pulling = m_pullStartY >= 0 && m_pullFired;
            handlePullEvent(event);
            // Once the pull took over, the rows under the pointer see nothing of it.
            if (pulling || m_pullFired)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OVRefreshControl::handlePullEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const int y = int(mouse->position().y());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        QScrollBar *bar = m_table->verticalScrollBar();
        // Only a list scrolled to its top can be pulled.
        m_pullStartY = mouse->button() == Qt::LeftButton && (!bar || bar->value() == bar->minimum()) ? y : -1;
        m_pullFired = false;
        break;
    }
    case QEvent::MouseMove:
        // After a press at y 20, a move to 79 covers 59 and does nothing, while a move to 80
        // fires. m_pullFired then keeps the same drag from firing twice.
        if (m_pullStartY < 0 || m_pullFired || y - m_pullStartY < pullDistance)
            break;
        m_pullFired = true;
        // A pull is no long press on the row it started on.
        if (OVTableCell *cell = m_table->cellForRowAtIndexPath(m_table->indexPathForRowAtPoint(QPoint(0, m_pullStartY))))
            cell->cancelTouches();
        if (m_refreshing)
            break;
        // Refreshing from the moment the pull passes the mark, as a person sees it.
        m_refreshing = true;
        m_row->show();
        m_indicator->startAnimating();
        // Called last, with isRefreshing() already true, so a handler that calls
        // followSynchronization(true, false) starts nothing twice and one that calls
        // endRefreshing() takes the spinner down again.
        if (m_pullHandler)
            m_pullHandler();
        break;
    case QEvent::MouseButtonRelease:
        m_pullStartY = -1;
        // The release still belongs to the pull; the next press starts afresh.
        QTimer::singleShot(0, this, [this] { m_pullFired = false; });
        break;
    default:
        break;
    }
}

void OVRefreshControl::beginRefreshing()
{
    // If this call gets number 4 and endRefreshing() raises it to 5, the timer sees the difference
    // and does nothing. A second call replaces the first in the same way.
    const int generation = ++m_generation;
    QTimer::singleShot(100, this, [this, generation] {
        // An end in the meantime wins over this late start.
        if (m_generation != generation)
            return;
        m_refreshing = true;
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        m_indicator->setColor(themes->isDayMode() ? QColor(Qt::black) : QColor(Qt::white));
        m_row->show();
        m_indicator->startAnimating();
        if (m_table)
            m_table->verticalScrollBar()->setValue(m_table->verticalScrollBar()->minimum());
    });
}

void OVRefreshControl::endRefreshing()
{
    m_refreshing = false;
    // Counted up even when nothing is refreshing, so that a start still waiting on its timer is
    // dropped.
    ++m_generation;
    m_indicator->stopAnimating();
    m_row->hide();
}

void OVRefreshControl::followSynchronization(bool synchronizing, bool restart)
{
    if (synchronizing) {
        if (!m_refreshing) {
            beginRefreshing();
        } else if (restart) {
            // The end must come first: after beginRefreshing() it would cancel the new start.
            endRefreshing();
            beginRefreshing();
        }
    } else if (m_refreshing) {
        endRefreshing();
    }
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        m_indicator->setColor(theme->colorForName(QStringLiteral("textColor")));
}
