/*
 * Hosts several side screens one at a time under a segmented switch, and gives list screens a
 * centred loading or empty view. The container keeps its screens by title. The first show builds
 * the switch and hosts the chosen screen; later selections, from the switch or from code, go
 * through setVisibleViewControllerIndex. Before that first load a selection is only remembered,
 * and screens must be added by then to appear in the switch.
 */
#include "pdfreader/Controller/PVContainerViewController.h"

#include "ui/OVNavigationItem.h"
#include "ui/OVSegmentedControl.h"

#include <QResizeEvent>
#include <QWidgetAction>

// ---- Stateful list ----

PVStatefulTableViewController::PVStatefulTableViewController(QWidget *parent) : QWidget(parent) {}

void PVStatefulTableViewController::setControllerState(quint64 state)
{
    m_state = state;
    updateEmptyStateAnimated(false);
}

void PVStatefulTableViewController::updateEmptyStateAnimated(bool animated)
{
    Q_UNUSED(animated);
    // Both views are taken off first, even one about to be shown again. Without a parent a view is
    // no longer deleted with the list, so its lifetime is then up to its maker.
    for (QWidget *view : {m_emptyView.data(), m_loadingView.data()})
        if (view) {
            view->hide();
            view->setParent(nullptr);
        }
    QWidget *shown = m_state == Empty ? m_emptyView.data() : m_state == Loading ? m_loadingView.data() : nullptr;
    if (!shown)
        return;
    shown->setParent(this);
    // The size must be settled before centring: a 101 point wide view in a 300 point wide list
    // lands at (300 - 101) / 2 = 99.
    shown->adjustSize();
    // Centred on whole points.
    shown->move((width() - shown->width()) / 2, (height() - shown->height()) / 2);
    shown->show();
    shown->raise();
}

void PVStatefulTableViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_state == Empty || m_state == Loading)
        updateEmptyStateAnimated(false);
}

// ---- Container ----

PVContainerViewController::PVContainerViewController(QWidget *parent) : QWidget(parent) {}

void PVContainerViewController::addViewController(QWidget *controller, const QString &title)
{
    if (!controller)
        return;
    m_controllers.setObject(controller, title);
}

void PVContainerViewController::removeViewController(QWidget *controller)
{
    for (const QString &title : m_controllers.keyArray())
        if (m_controllers.objectForKey(title) == controller) {
            m_controllers.removeObjectForKey(title);
            return;
        }
}

void PVContainerViewController::setVisibleViewControllerIndex(quint64 index, bool animated)
{
    Q_UNUSED(animated);
    const quint64 count = quint64(m_controllers.count());
    // Index 5 with three screens gives 2. With no screens the index is kept as asked.
    m_index = count == 0 ? index : std::min(index, count - 1);
    if (count == 0)
        return;
    QWidget *child = m_controllers.objectAtIndex(qsizetype(m_index));
    if (m_viewLoaded && child && child != m_visible) {
        if (m_visible) {
            m_visible->hide();
            // Without this, a title change in the hidden screen would still rename the container.
            disconnect(m_visible, &QWidget::windowTitleChanged, this, nullptr);
        }
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
        // The container takes the hosted screen's title and follows it.
        setWindowTitle(child->windowTitle());
        connect(child, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        // The hosted screen's own bar items stand in the container's bar.
        if (OVNavigationItem *own = OVNavigationItem::existingNavigationItemOf(child))
            OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems(own->rightBarButtonItems());
        // Set before the switch is moved, so a valueChanged raised by that finds the screen
        // already hosted and does not host it again.
        m_visible = child;
        if (m_filterSegment)
            m_filterSegment->setSelectedSegmentIndex(int(m_index));
    }
    if (m_delegate)
        m_delegate->containerViewControllerDidUpdateSelectedIndex(this, m_index);
}

void PVContainerViewController::updateSelectionSegment()
{
    if (m_controllers.count() < 2) {
        m_filterSegment = nullptr;
        return;
    }
    m_filterSegment = new OVSegmentedControl(m_controllers.keyArray(), this);
    m_filterSegment->setObjectName(QStringLiteral("PVContainerFilterSegment"));
    m_filterSegment->setSelectedSegmentIndex(0);
    m_filterSegment->adjustSize();
    connect(m_filterSegment, &OVSegmentedControl::valueChanged, this, [this](int index) { setVisibleViewControllerIndex(quint64(index)); });
    m_filterSegment->setSelectedSegmentIndex(int(m_index));
    // The switch is the bar's title.
    OVNavigationItem::navigationItemOf(this)->setLeftBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(m_filterSegment, this)});
}

void PVContainerViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Must come first: setVisibleViewControllerIndex hosts a screen only once this is set.
    m_viewLoaded = true;
    updateSelectionSegment();
    if (m_controllers.count() > 0)
        setVisibleViewControllerIndex(m_index, false);
}

void PVContainerViewController::viewWillAppear()
{
    loadViewIfNeeded();
    // A 260 point switch in a 320 point container needs 330, so it is set to 320.
    if (m_filterSegment && m_filterSegment->width() + 70 > width())
        m_filterSegment->resize(width(), m_filterSegment->height());
    if (m_filterSegment && m_tintColor.isValid())
        m_filterSegment->setSelectedSegmentTintColor(m_tintColor);
}

void PVContainerViewController::showEvent(QShowEvent *event)
{
    viewWillAppear();
    QWidget::showEvent(event);
}

void PVContainerViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Hidden screens are not resized here; they take the current size when chosen.
    if (m_visible)
        m_visible->setGeometry(rect());
}
