#include "shell/OVTabBarController.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "shell/OVCustomTabGroupAction.h"
#include "shell/OVLazyTab.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarControllerDelegate.h"
#include "shell/OVTabBarItem.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include <QCoreApplication>
#include <QHash>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

OVTabBarController::OVTabBarController(QWidget *parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_tabBar(new OVTabBar(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_tabBar);
    m_stack->installEventFilter(this);
    connect(m_tabBar, &QTabBar::currentChanged, this, &OVTabBarController::tabBarCurrentChanged);
    connect(m_tabBar, &QTabBar::tabBarClicked, this, &OVTabBarController::tabBarClicked);

    QPointer<OVTabBarController> self(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &notification) {
            if (!self || notification.name != OVThemeManager::colorSchemaChangedNotification())
                return;
            self->applyTheme();
        });
    applyTheme();
}

OVTabBarController::~OVTabBarController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVTabBarController::setViewControllers(const QList<QWidget *> &viewControllers, bool animated)
{
    Q_UNUSED(animated);
    QWidget *previouslySelected = selectedViewController();
    for (QWidget *old : std::as_const(m_viewControllers)) {
        if (!viewControllers.contains(old)) {
            m_stack->removeWidget(old);
            old->hide();
        }
    }
    m_viewControllers.clear();
    for (QWidget *controller : viewControllers) {
        if (!controller || m_viewControllers.contains(controller))
            continue;
        m_viewControllers.append(controller);
        if (m_stack->indexOf(controller) < 0)
            m_stack->addWidget(controller);
        if (OVTabBarItem *item = OVTabBarItem::tabBarItemOf(controller)) {
            connect(item, &OVTabBarItem::badgeValueChanged, this, &OVTabBarController::itemChanged, Qt::UniqueConnection);
            connect(item, &OVTabBarItem::appearanceChanged, this, &OVTabBarController::itemChanged, Qt::UniqueConnection);
        }
    }
    rebuildTabBar();
    const int keep = m_viewControllers.indexOf(previouslySelected);
    m_selectedIndex = -1;
    setSelectedIndex(keep >= 0 ? keep : 0);
}

void OVTabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_viewControllers.size())
        return;
    if (index == m_selectedIndex && m_stack->currentWidget() == m_viewControllers.at(index))
        return;
    // A tab is built once it is shown; before the controller itself shows, the first screen
    // waits for the show.
    if (isVisible())
        buildTab(index);
    m_selectedIndex = index;
    showPage(m_viewControllers.at(index));
    if (m_tabBar->currentIndex() != index) {
        m_rebuilding = true;
        m_tabBar->setCurrentIndex(index);
        m_rebuilding = false;
    }
    Q_EMIT selectedIndexChanged(index);
}

void OVTabBarController::showPage(QWidget *page)
{
    if (m_stack->currentWidget() == page)
        return;
    // The stack turns its updates off around the change and on again, and turning them on asks
    // every widget of the page for a repaint of its own (hundreds on a built tab): the page would
    // be painted in pieces, some of them twice. Off here, as a mark on the stack alone, the stack
    // keeps them on: the one repaint of the stack asked for first covers the page that comes up.
    const bool updates = m_stack->updatesEnabled() && m_stack->isVisible();
    if (updates) {
        m_stack->update();
        m_stack->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    m_stack->setCurrentWidget(page);
    if (updates)
        m_stack->setAttribute(Qt::WA_UpdatesDisabled, false);
}

QWidget *OVTabBarController::selectedViewController() const
{
    return m_selectedIndex >= 0 && m_selectedIndex < m_viewControllers.size() ? m_viewControllers.at(m_selectedIndex)
                                                                             : nullptr;
}

bool OVTabBarController::isTabBuilt(int index) const
{
    if (index < 0 || index >= m_viewControllers.size())
        return false;
    return !qobject_cast<OVLazyTab *>(m_viewControllers.at(index));
}

QWidget *OVTabBarController::buildTab(int index)
{
    OV_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= m_viewControllers.size())
        return nullptr;
    auto *standIn = qobject_cast<OVLazyTab *>(m_viewControllers.at(index));
    if (!standIn)
        return m_viewControllers.at(index);
    QWidget *tab = standIn->build();
    if (!tab)
        return standIn;
    OVTabBarItem *item = OVTabBarItem::tabBarItemOf(tab);
    if (!item) {
        item = OVTabBarItem::tabBarItemOf(standIn);
        OVTabBarItem::setTabBarItemOf(tab, item);
    }
    // The stand-in goes; the item stays with the tab.
    if (item && item->parent() == standIn)
        item->setParent(tab);
    m_viewControllers.replace(index, tab);
    const bool wasCurrent = m_stack->currentWidget() == standIn;
    m_stack->insertWidget(m_stack->indexOf(standIn), tab);
    if (wasCurrent)
        m_stack->setCurrentWidget(tab);
    m_stack->removeWidget(standIn);
    standIn->hide();
    // Out of the window before it goes: a child destroyed later would have its area painted again
    // (at start-up, a second paint of the whole tab just after the first).
    standIn->setParent(nullptr);
    standIn->deleteLater();
    if (item) {
        connect(item, &OVTabBarItem::badgeValueChanged, this, &OVTabBarController::itemChanged, Qt::UniqueConnection);
        connect(item, &OVTabBarItem::appearanceChanged, this, &OVTabBarController::itemChanged, Qt::UniqueConnection);
    }
    tintCollectionViews(tab);
    Q_EMIT tabBuilt(tab);
    return tab;
}

bool OVTabBarController::isTabBarHidden() const
{
    return m_tabBar->isHidden();
}

void OVTabBarController::setTabBarHidden(bool hidden)
{
    m_tabBar->setHidden(hidden);
}

QList<OVTabBarItem *> OVTabBarController::allTabBarItems() const
{
    QList<OVTabBarItem *> items;
    for (const QPointer<OVTabBarItem> &item :
         {m_homeTabBarItem, m_briefingTabBarItem, m_documentationTabBarItem, m_eReportingTabBarItem,
          m_applicationTabBarItem, m_noticesTabBarItem, m_memoTabBarItem, m_confirmationTabBarItem,
          m_transferTabBarItem, m_webInterfaceTabBarItem}) {
        if (item)
            items.append(item.data());
    }
    return items;
}

void OVTabBarController::assignTabBarItemsFromViewControllers()
{
    for (QWidget *controller : std::as_const(m_viewControllers)) {
        OVTabBarItem *item = OVTabBarItem::tabBarItemOf(controller);
        if (!item)
            continue;
        switch (item->tag()) {
        case 1: m_homeTabBarItem = item; break;
        case 2: m_briefingTabBarItem = item; break;
        case 3: m_documentationTabBarItem = item; break;
        case 4: m_eReportingTabBarItem = item; break;
        case 5: m_applicationTabBarItem = item; break;
        case 6: m_noticesTabBarItem = item; break;
        case 7: m_confirmationTabBarItem = item; break;
        case 8: m_transferTabBarItem = item; break;
        case 9: m_webInterfaceTabBarItem = item; break;
        case 10: m_memoTabBarItem = item; break;
        default: break;
        }
    }
}

QList<QWidget *> OVTabBarController::orderedViewControllers() const
{
    const QList<QPair<QString, OVTabBarItem *>> pairs = {
        {QStringLiteral("moduleHome"), m_homeTabBarItem},
        {QStringLiteral("moduleBriefing"), m_briefingTabBarItem},
        {QStringLiteral("moduleDocumentation"), m_documentationTabBarItem},
        {QStringLiteral("moduleEReporting"), m_eReportingTabBarItem},
        {QStringLiteral("moduleApplications"), m_applicationTabBarItem},
        {QStringLiteral("moduleNotices"), m_noticesTabBarItem},
        {QStringLiteral("moduleMemo"), m_memoTabBarItem},
        {QStringLiteral("moduleConfirmation"), m_confirmationTabBarItem},
        {QStringLiteral("moduleTransfer"), m_transferTabBarItem},
        {QStringLiteral("moduleWebInterface"), m_webInterfaceTabBarItem},
    };
    QHash<QString, OVTabBarItem *> itemByName;
    for (const auto &pair : pairs) {
        if (pair.second)
            itemByName.insert(pair.first, pair.second);
    }
    QHash<qint64, QWidget *> controllerByTag;
    for (QWidget *controller : m_viewControllers) {
        if (OVTabBarItem *item = OVTabBarItem::tabBarItemOf(controller))
            controllerByTag.insert(item->tag(), controller);
    }
    QList<QWidget *> ordered;
    for (const QVariant &entry : OVPreferences::sharedInstance()->availableModules()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant name = entry.toMap().value(QStringLiteral("name"));
        if (name.typeId() != QMetaType::QString)
            continue;
        OVTabBarItem *item = itemByName.value(name.toString());
        if (!item)
            continue;
        if (QWidget *controller = controllerByTag.value(item->tag()))
            ordered.append(controller);
    }
    return ordered;
}

std::optional<QUrl> OVTabBarController::helpContentURL() const
{
    return OVCustomTabGroupAction::helpContentURL();
}

namespace {

void tintCollectionViewsBelow(QWidget *view, const QColor &tint)
{
    for (QObject *child : view->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        auto *list = qobject_cast<QListView *>(widget);
        if (list && list->viewMode() == QListView::IconMode) {
            // A grid of tiles stands for a collection view; its own cells are left alone.
            list->setProperty("ovTintColor", tint);
            QPalette palette = list->palette();
            palette.setColor(QPalette::Highlight, tint);
            list->setPalette(palette);
            continue;
        }
        tintCollectionViewsBelow(widget, tint);
    }
}

}

void OVTabBarController::tintCollectionViews(QWidget *view)
{
    if (!view)
        return;
    OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme();
    if (!night)
        return;
    tintCollectionViewsBelow(view, night->colorForName(QStringLiteral("synchronizeButtonColor")));
}

void OVTabBarController::applyTheme()
{
    m_tabBar->applyTheme();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("backgroundColor")));
        setPalette(palette);
        setAutoFillBackground(true);
    }
    tintCollectionViews(this);
}

void OVTabBarController::showEvent(QShowEvent *event)
{
    // The tab on show is built before it paints; the others wait until they are chosen.
    if (m_selectedIndex >= 0 && !isTabBuilt(m_selectedIndex)) {
        buildTab(m_selectedIndex);
        m_stack->setCurrentWidget(m_viewControllers.at(m_selectedIndex));
    }
    QWidget::showEvent(event);
    tintCollectionViews(this);
}

bool OVTabBarController::eventFilter(QObject *watched, QEvent *event)
{
    // A sheet that opens over the window blocks it, and the stack hands the news to every widget
    // of every built tab, hundreds of hidden ones among them, while the sheet waits to show. The
    // tab on show hears of it; the hidden ones need not (they hear of the end of it still).
    if (watched == m_stack && event->type() == QEvent::WindowBlocked) {
        if (QWidget *current = m_stack->currentWidget())
            QCoreApplication::sendEvent(current, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OVTabBarController::rebuildTabBar()
{
    m_rebuilding = true;
    // The bar lays all its tabs out again for every tab taken out or put in (it looks for the tab
    // under the mouse), and with scroll buttons and elided titles each of those layouts styles
    // and elides every tab once more: both are off while the tabs go in and on again once, for
    // the layout that the bar then makes when it is next shown or asked.
    const bool scrollButtons = m_tabBar->usesScrollButtons();
    const Qt::TextElideMode elideMode = m_tabBar->elideMode();
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    while (m_tabBar->count())
        m_tabBar->removeTab(0);
    for (QWidget *controller : std::as_const(m_viewControllers)) {
        OVTabBarItem *item = OVTabBarItem::tabBarItemOf(controller);
        const int index = m_tabBar->addTab(item ? item->image() : QIcon(), item ? item->title() : controller->windowTitle());
        m_tabBar->setItemAt(index, item);
    }
    m_tabBar->setElideMode(elideMode);
    m_tabBar->setUsesScrollButtons(scrollButtons);
    m_rebuilding = false;
}

void OVTabBarController::itemChanged()
{
    if (auto *item = qobject_cast<OVTabBarItem *>(sender()))
        refreshTab(item);
}

void OVTabBarController::refreshTab(OVTabBarItem *item)
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (m_tabBar->itemAt(i) == item) {
            m_tabBar->setTabText(i, item->title());
            m_tabBar->setTabIcon(i, item->image());
        }
    }
    m_tabBar->update();
}

void OVTabBarController::tabBarCurrentChanged(int index)
{
    if (m_rebuilding || index < 0 || index >= m_viewControllers.size() || index == m_selectedIndex)
        return;
    QWidget *controller = m_viewControllers.at(index);
    if (m_delegate && !m_delegate->tabBarControllerShouldSelectViewController(this, controller)) {
        m_rebuilding = true;
        m_tabBar->setCurrentIndex(m_selectedIndex);
        m_rebuilding = false;
        return;
    }
    setSelectedIndex(index);
    if (m_delegate)
        m_delegate->tabBarControllerDidSelectViewController(this, m_viewControllers.at(index));
}

void OVTabBarController::tabBarClicked(int index)
{
    // A tap on the tab already shown goes back to its first screen unless the delegate objects.
    if (index < 0 || index != m_selectedIndex || index >= m_viewControllers.size())
        return;
    QWidget *controller = m_viewControllers.at(index);
    if (m_delegate && !m_delegate->tabBarControllerShouldSelectViewController(this, controller))
        return;
    if (auto *navigation = qobject_cast<OVNavigationController *>(controller))
        navigation->popToRootViewControllerAnimated(true);
}
