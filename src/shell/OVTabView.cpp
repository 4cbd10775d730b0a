/*
 * Shows the tab screens in a stack, with either a sidebar or a floating tab bar to choose between
 * them. A click on a row or a tab ends in setSelectedTab, which records the tab, passes its index
 * to the tab manager, shows its screen and rebuilds the sidebar. A change of the manager's index
 * takes the same path in the other direction. rebuildSidebar refills the list from m_sortedTabs
 * and the user's arrangement, then updates the badges, which also refills the floating bar, and
 * last applies the theme, which sets the icons. The screens are only borrowed and are released
 * again in the destructor.
 */
#include "shell/OVTabView.h"

#include "authentication/OVPermissionManager.h"
#include "core/OVLocalized.h"
#include "module/OVModule.h"
#include "module/OVServerStatusNames.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "shell/BadgeManager.h"
#include "shell/OVFloatingTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabManager.h"
#include "shell/OVTabViewCustomization.h"
#include "shell/OVViewControllerWrapper.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What a sidebar row carries. RowIdRole holds the tab id for a tab row, but the index into
// m_sectionActions for an action row, so RowKindRole must be checked before it is read.
// RowImageRole keeps the untinted icon.
enum RowRole { RowKindRole = Qt::UserRole, RowIdRole, RowBadgeRole, RowImageRole };
// A role that was never set reads as 0, which is ModuleTabRow, so each row made must be given its
// kind.
enum RowKind { ModuleTabRow = 0, HeaderRow = 1, ActionTabRow = 2, SectionActionRow = 3 };

// Paints a row of the sidebar and the badge bubble at its right end.
class SidebarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(index.data(RowKindRole).toInt() == HeaderRow ? 40 : 46);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The standard row goes first, so that the bubble lies on top of the selection fill.
        QStyledItemDelegate::paint(painter, option, index);
        const QString badge = index.data(RowBadgeRole).toString();
        if (badge.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont font = option.font;
        font.setBold(true);
        const QFontMetrics metrics(font);
        const int height = metrics.height() + 4;
        // Never narrower than it is high, so a short badge is a circle and a longer one a pill.
        // With a font height of 16 the bubble is 20 high: a text 7 wide needs 19 and gets 20, a
        // text 21 wide gets 33.
        const int width = qMax(height, metrics.horizontalAdvance(badge) + 12);
        const QRect bubble(option.rect.right() - width - 12, option.rect.center().y() - height / 2, width, height);
        painter->setPen(Qt::NoPen);
        painter->setBrush(OVFloatingTabBar::badgeColor());
        painter->drawRoundedRect(bubble, height / 2.0, height / 2.0);
        painter->setPen(Qt::white);
        painter->setFont(font);
        painter->drawText(bubble, Qt::AlignCenter, badge);
        painter->restore();
    }
};

OVTab homeTab()
{
    // Stands as the selected tab until onAppear picks one from the enabled tabs. The empty
    // fallback has an empty id, which showContentForTab ignores.
    std::optional<OVTab> tab = OVTabManager::shared()->makeTabForModuleName(QStringLiteral("moduleHome"));
    return tab ? *tab : OVTab{};
}

}

OVTabView::OVTabView(QWidget *parent)
    : QWidget(parent), m_selectedTab(homeTab()), m_badgeManager(new BadgeManager(this)),
      m_tabManager(OVTabManager::shared()), m_tabViewCustomization(new OVTabViewCustomization(nullptr, this)),
      m_sidebarPane(new QWidget(this)), m_sidebar(new QListWidget(this)), m_editButton(new QToolButton(this)),
      m_hideSidebarButton(new QToolButton(this)), m_topBar(new QWidget(this)), m_floatingTabBar(new OVFloatingTabBar(this)),
      m_showSidebarButton(new QToolButton(this)), m_content(new QStackedWidget(this))
{
    // A starting value only; applyTheme replaces it with the text colour of the current theme.
    if (OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme())
        m_tintColor = night->colorForName(QStringLiteral("textColor"));

    QWidget *sidebarPane = m_sidebarPane;
    sidebarPane->setObjectName(QStringLiteral("sidebarPane"));
    sidebarPane->setAttribute(Qt::WA_StyledBackground, true);
    sidebarPane->setFixedWidth(280);
    auto *title = new QLabel(QStringLiteral("Orvanta"), sidebarPane);
    title->setObjectName(QStringLiteral("sidebarTitle"));
    QFont titleFont = title->font();
    titleFont = OVThemeFonts::scaledFont(titleFont, 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_editButton->setObjectName(QStringLiteral("sidebarEditButton"));
    m_editButton->setText(OVLocalizedString("Edit"));
    m_editButton->setAutoRaise(true);
    m_editButton->setCursor(Qt::PointingHandCursor);
    connect(m_editButton, &QToolButton::clicked, this, [this] { setEditingSidebar(!m_editingSidebar); });
    const QIcon sidebarIcon = OVUIUtilities::iconImageWithName(QStringLiteral("sidebar.left"));
    for (QToolButton *toggle : {m_hideSidebarButton, m_showSidebarButton}) {
        toggle->setIcon(sidebarIcon);
        toggle->setIconSize(QSize(26, 26));
        toggle->setAutoRaise(true);
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setToolTip(OVLocalizedString("Sidebar"));
    }
    m_hideSidebarButton->setObjectName(QStringLiteral("hideSidebarButton"));
    m_showSidebarButton->setObjectName(QStringLiteral("showSidebarButton"));
    connect(m_hideSidebarButton, &QToolButton::clicked, this, [this] { setSidebarVisible(false); });
    connect(m_showSidebarButton, &QToolButton::clicked, this, [this] { setSidebarVisible(true); });
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_hideSidebarButton);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(m_editButton);
    auto *sidebarLayout = new QVBoxLayout(sidebarPane);
    sidebarLayout->setContentsMargins(12, 18, 12, 12);
    sidebarLayout->addLayout(titleRow);
    sidebarLayout->addSpacing(8);
    sidebarLayout->addWidget(m_sidebar, 1);
    // The list does not take ownership of a delegate, so the delegate is made its child to be
    // deleted with it.
    m_sidebar->setItemDelegate(new SidebarDelegate(m_sidebar));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(24, 24));
    // Rows react to clicks, not to the keyboard, so the list does not take the focus away from the
    // screen beside it.
    m_sidebar->setFocusPolicy(Qt::NoFocus);

    m_topBar->setObjectName(QStringLiteral("floatingTabBarRow"));
    m_topBar->setAttribute(Qt::WA_StyledBackground, true);
    auto *topLayout = new QHBoxLayout(m_topBar);
    topLayout->setContentsMargins(12, 8, 12, 8);
    topLayout->addWidget(m_showSidebarButton);
    topLayout->addStretch(1);
    topLayout->addWidget(m_floatingTabBar);
    topLayout->addStretch(1);
    // Balances the toggle so that the tabs sit in the middle of the screen.
    topLayout->addSpacing(m_showSidebarButton->sizeHint().width());
    connect(m_floatingTabBar, &OVFloatingTabBar::tabClicked, this, &OVTabView::floatingTabClicked);

    auto *contentColumn = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(contentColumn);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_topBar);
    contentLayout->addWidget(m_content, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebarPane);
    layout->addWidget(contentColumn, 1);
    // The view is built with the tab bar in place of the sidebar; setSidebarVisible swaps the two.
    sidebarPane->hide();

    connect(m_sidebar, &QListWidget::itemClicked, this, &OVTabView::sidebarRowActivated);
    connect(m_tabManager, &OVTabManager::activeTabIndexChanged, this, &OVTabView::activeTabIndexChanged);
    connect(m_badgeManager, &BadgeManager::badgeValuesChanged, this, &OVTabView::updateSidebarBadges);

    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The callbacks below capture this guarded pointer rather than the view itself, so that a late
    // notification finds null instead of a destroyed view.
    QPointer<OVTabView> self(this);
    m_observerTokens.append(center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
        if (self)
            self->applyTheme();
    }));
    m_observerTokens.append(center->addObserver(this, OVModule::tabBadgeDidChangeNotification(),
                                                [self](const OVNotification &notification) {
                                                    if (self)
                                                        self->m_badgeManager->updateFromNotification(notification);
                                                }));
    // Either event can make the shown badges out of date, so both ask the modules for new ones.
    for (const QString &name : {OVServerStatusNames::serverStatusChangedNotification(), OVSessionCredentials::userDidLogoutNotification()}) {
        m_observerTokens.append(center->addObserver(this, name, [self](const OVNotification &) {
            if (self)
                BadgeManager::refreshModuleBadges();
        }));
    }
    m_observerTokens.append(center->addObserver(this, OVPermissionManager::availableModulesDidChangeNotification(), [self](const OVNotification &) {
        if (!self)
            return;
        // The list must be fetched before the rebuild, because the rows, the badges and the click
        // handlers all work from m_sortedTabs.
        self->m_sortedTabs = self->m_tabManager->enabledTabs();
        self->rebuildSidebar();
    }));
    // Rebuilt after the click that changed it has been handled: the row's buttons go with it.
    connect(m_tabViewCustomization, &OVTabViewCustomization::changed, this, &OVTabView::rebuildSidebar,
            Qt::QueuedConnection);
    m_sectionActions = OVCustomTabGroupAction::standardActions(OVCustomTabGroupAction::Form::Sidebar);
}

OVTabView::~OVTabView()
{
    // Observers go first, so that no notification reaches the view while its pages are being taken
    // out.
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    // The tab screens belong to the tab manager's cache for the life of the process.
    while (m_content->count()) {
        QWidget *page = m_content->widget(0);
        m_content->removeWidget(page);
        // removeWidget leaves the stack as the parent, and a parent deletes its children. Without
        // this line the cached screens would be destroyed with the view. Being parentless again,
        // they are also what the manager's destructor looks for.
        page->setParent(nullptr);
        page->hide();
    }
}

OVTab OVTabView::actionsTab()
{
    OVTab tab;
    tab.id = OVTabManager::tabIdActions();
    // Follows the ten module tabs, whose values run from 1 to 10.
    tab.rawValue = 11;
    tab.title = QCoreApplication::translate("Localizable", "Actions", "Tab title");
    tab.imageName = QStringLiteral("orvanta_icon_weblinks_30px_09pt");
    tab.isActionTab = true;
    return tab;
}

QWidget *OVTabView::currentContent() const
{
    return m_content->currentWidget();
}

QString OVTabView::badgeTextForTab(const OVTab &tab) const
{
    // The actions tab stands for no module, so there is no badge to look up.
    return tab.isActionTab ? QString() : m_badgeManager->badgeTextForModule(tab.moduleName);
}

void OVTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar shows again; that is no new appearance of the view.
    if (!event->spontaneous())
        onAppear();
}

void OVTabView::onAppear()
{
    // The list has to be current before the steps below, which choose the tab, find its index and
    // fill the sidebar from it.
    m_sortedTabs = m_tabManager->enabledTabs();
    m_actionTabs = {actionsTab()};
    // The first appearance opens the first tab; a later one (the window shown again) stays on
    // the tab the user was on, as long as it is still there.
    const bool stillListed = m_appeared && std::any_of(m_sortedTabs.cbegin(), m_sortedTabs.cend(),
                                                       [this](const OVTab &tab) { return tab.id == m_selectedTab.id; });
    // For example, with Briefings before Home in the list, the first appearance moves from the
    // initial Home to Briefings. The actions tab is never in m_sortedTabs, so it is exempted here
    // and stays selected. With an empty list the selection stays as it was.
    if (!stillListed && !m_selectedTab.isActionTab && !m_sortedTabs.isEmpty())
        m_selectedTab = m_sortedTabs.first();
    m_appeared = true;
    // The tab manager's index always names the tab shown, so that a later switch to any other
    // tab (the one shown before included) is a change it acts on.
    for (int index = 0; index < m_sortedTabs.size(); ++index) {
        if (m_sortedTabs.at(index).id == m_selectedTab.id && m_tabManager->activeTabIndex() != index)
            m_tabManager->setActiveTabIndex(index);
    }
    rebuildSidebar();
    showContentForTab(m_selectedTab);
    applyTheme();
    // Starts the badges from the values the tabs were built with; the refresh after it asks the
    // modules for their present state.
    m_badgeManager->fillFromTabs(m_sortedTabs);
    BadgeManager::refreshModuleBadges();
}

void OVTabView::setSelectedTab(const OVTab &tab)
{
    if (tab.id == m_selectedTab.id)
        return;
    // Must be set before the manager's index: the index signal calls back into this method at
    // once, and only the equal id makes that inner call return instead of doing the work twice.
    m_selectedTab = tab;
    for (int index = 0; index < m_sortedTabs.size(); ++index) {
        if (m_sortedTabs.at(index).id == tab.id) {
            m_tabManager->setActiveTabIndex(index);
            break;
        }
    }
    showContentForTab(tab);
    // The rebuild moves the highlight in the sidebar and in the floating bar, since both read
    // m_selectedTab.
    rebuildSidebar();
}

void OVTabView::activeTabIndexChanged(int index)
{
    // The index refers to this view's copy of the list; a value outside it leaves the shown tab
    // alone.
    if (index < 0 || index >= m_sortedTabs.size())
        return;
    setSelectedTab(m_sortedTabs.at(index));
}

void OVTabView::showContentForTab(const OVTab &tab)
{
    if (tab.id.isEmpty())
        return;
    // A tab that is neither the actions tab nor in the current list is not opened, and the
    // previous screen stays in front.
    const bool known = tab.isActionTab || std::any_of(m_sortedTabs.cbegin(), m_sortedTabs.cend(),
                                                      [&tab](const OVTab &entry) { return entry.id == tab.id; });
    if (!known)
        return;
    QWidget *controller = OVViewControllerWrapper{tab}.makeViewController();
    // A screen becomes a page the first time it is shown and is only brought to the front after
    // that, so it keeps its state between visits. Adding it makes the stack its parent.
    if (m_content->indexOf(controller) < 0)
        m_content->addWidget(controller);
    m_content->setCurrentWidget(controller);
}

void OVTabView::setSidebarVisible(bool visible)
{
    if (visible == m_sidebarVisible)
        return;
    m_sidebarVisible = visible;
    // Closing the sidebar also ends editing. Otherwise the floating bar, which takes its tabs from
    // sidebarTabs, would list the hidden tabs too.
    if (!visible)
        m_editingSidebar = false;
    m_sidebarPane->setVisible(visible);
    // Exactly one of the two is visible: the bar offers the tabs while the sidebar is closed.
    m_topBar->setVisible(!visible);
    rebuildSidebar();
}

void OVTabView::rebuildFloatingTabBar()
{
    QList<OVFloatingTabBar::Item> items;
    // The bar follows the order and the hidden tabs the user set for the sidebar.
    const QList<OVTab> tabs = sidebarTabs();
    for (const OVTab &tab : tabs)
        items.append({tab.id, tab.title, OVUIUtilities::iconImageWithName(tab.imageName), badgeTextForTab(tab)});
    // The actions tab is hidden in the sidebar, which lists its actions, but has its place here.
    for (const OVTab &tab : std::as_const(m_actionTabs))
        items.append({tab.id, tab.title, OVUIUtilities::iconImageWithName(tab.imageName), QString()});
    m_floatingTabBar->setItems(items);
    // Comes after the items, since it names one of them. A selected tab that is hidden has no item
    // in the bar.
    m_floatingTabBar->setSelectedId(m_selectedTab.id);
}

void OVTabView::floatingTabClicked(const QString &id)
{
    // Handled apart because the actions tab is not in m_sortedTabs, where the other ids are looked
    // up.
    if (id == OVTabManager::tabIdActions()) {
        setSelectedTab(actionsTab());
        return;
    }
    for (const OVTab &tab : std::as_const(m_sortedTabs)) {
        if (tab.id == id) {
            setSelectedTab(tab);
            return;
        }
    }
}

bool OVTabView::isSidebarCustomizable() const
{
    // The configuration import writes "allowHidingTabs" while the shell's own key is
    // "allowsHidingTabs": either lets the user arrange the tabs, so a configured value counts.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    return preferences->allowsHidingTabs() || preferences->allowHidingTabs();
}

QList<OVTab> OVTabView::sidebarTabs() const
{
    // A saved arrangement has no effect while customizing is not allowed: all enabled tabs show in
    // their configured order.
    if (!isSidebarCustomizable())
        return m_sortedTabs;
    const QList<OVTab> ordered = m_tabViewCustomization->orderedTabs(m_sortedTabs);
    // While editing, hidden tabs are listed as well, or the user could not switch them on again.
    // With Home, Notices and Memo and Notices hidden, editing lists three tabs and normal use two.
    if (m_editingSidebar)
        return ordered;
    QList<OVTab> shown;
    for (const OVTab &tab : ordered) {
        if (!m_tabViewCustomization->isHiddenInSidebar(tab))
            shown.append(tab);
    }
    return shown;
}

void OVTabView::setEditingSidebar(bool editing)
{
    // A request to edit counts as false when customizing is not allowed.
    editing = editing && isSidebarCustomizable();
    if (editing == m_editingSidebar)
        return;
    m_editingSidebar = editing;
    rebuildSidebar();
}

QListWidgetItem *OVTabView::sidebarItemForTab(const QString &tabId) const
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        const int kind = item->data(RowKindRole).toInt();
        // The kind is checked because action rows use the same role for a number. The item
        // returned lives only until the next rebuildSidebar, which clears the list.
        if ((kind == ModuleTabRow || kind == ActionTabRow) && item->data(RowIdRole).toString() == tabId)
            return item;
    }
    return nullptr;
}

QWidget *OVTabView::makeEditingRow(const OVTab &tab, int position, int count)
{
    // Made without a parent; the caller hands it to the list with setItemWidget, which takes
    // ownership.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("editingRow"));
    row->setAttribute(Qt::WA_TranslucentBackground);
    // Read once for this row: a change of visibility leads to a rebuild, which makes the row anew.
    const bool hidden = m_tabViewCustomization->isHiddenInSidebar(tab);
    auto *shown = new QCheckBox(row);
    shown->setObjectName(QStringLiteral("visibility"));
    // Set before the toggled signal is connected, so that filling in the state is not taken for a
    // choice of the user.
    shown->setChecked(!hidden);
    shown->setToolTip(OVLocalizedString("Show in sidebar"));
    shown->setCursor(Qt::PointingHandCursor);
    auto *title = new QLabel(tab.title, row);
    // The object name picks the colour: the sheet in applyTheme shows hiddenTabTitle in the muted
    // colour and tabTitle in the text colour.
    title->setObjectName(hidden ? QStringLiteral("hiddenTabTitle") : QStringLiteral("tabTitle"));
    auto makeMoveButton = [row](const QString &name, Qt::ArrowType arrow, const QString &tip, bool enabled) {
        auto *button = new QToolButton(row);
        button->setObjectName(name);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        button->setEnabled(enabled);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    // The ends of the list limit the moves. Of three rows, position 0 can only go down, and
    // position 2 only up because 2 + 1 is not below 3. A single row can do neither.
    QToolButton *up = makeMoveButton(QStringLiteral("moveUp"), Qt::UpArrow,
                                     OVLocalizedString("Move up"), position > 0);
    QToolButton *down = makeMoveButton(QStringLiteral("moveDown"), Qt::DownArrow,
                                       OVLocalizedString("Move down"), position + 1 < count);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(6);
    layout->addWidget(shown);
    layout->addWidget(title, 1);
    layout->addWidget(up);
    layout->addWidget(down);

    QPointer<OVTabView> self(this);
    // The tab is captured by value, because the list this row was made from is gone by the time
    // the user clicks. The box means "shown", hence the negation.
    connect(shown, &QCheckBox::toggled, this, [self, tab](bool checked) {
        if (self)
            self->m_tabViewCustomization->setHiddenInSidebar(tab, !checked);
    });
    connect(up, &QToolButton::clicked, this, [self, tab] {
        // Moves the tab one place; -1 is up and 1 is down. The full m_sortedTabs goes along, read
        // at the time of the click.
        if (self)
            self->m_tabViewCustomization->moveTab(self->m_sortedTabs, tab, -1);
    });
    connect(down, &QToolButton::clicked, this, [self, tab] {
        if (self)
            self->m_tabViewCustomization->moveTab(self->m_sortedTabs, tab, 1);
    });
    return row;
}

void OVTabView::rebuildSidebar()
{
    // Makes sidebarRowActivated ignore rows while the list is being refilled.
    m_rebuilding = true;
    // The preference may have changed since editing began, so the mode is dropped before the
    // button text and the rows depend on it.
    if (!isSidebarCustomizable())
        m_editingSidebar = false;
    m_editButton->setVisible(isSidebarCustomizable());
    m_editButton->setText(m_editingSidebar ? OVLocalizedString("Done")
                                           : OVLocalizedString("Edit"));
    // Fetched again together with the rows, because each action row stores its index in this list.
    m_sectionActions = OVCustomTabGroupAction::standardActions(OVCustomTabGroupAction::Form::Sidebar);
    // Deletes the rows and their editing widgets, so pointers to earlier items are invalid from
    // here on.
    m_sidebar->clear();
    QListWidgetItem *selected = nullptr;
    auto addTabRow = [this, &selected](const OVTab &tab, RowKind kind) {
        auto *item = new QListWidgetItem(tab.title, m_sidebar);
        // The original icon is stored rather than set: applyTheme tints from it each time, so a
        // theme change never tints an icon that is already tinted.
        item->setData(RowImageRole, QVariant::fromValue(OVUIUtilities::iconImageWithName(tab.imageName)));
        item->setData(RowKindRole, kind);
        item->setData(RowIdRole, tab.id);
        // Stays null when the selected tab has no row, as with the actions tab or a hidden tab; no
        // row is highlighted then.
        if (tab.id == m_selectedTab.id)
            selected = item;
        return item;
    };
    const QList<OVTab> tabs = sidebarTabs();
    for (int position = 0; position < tabs.size(); ++position) {
        QListWidgetItem *item = addTabRow(tabs.at(position), ModuleTabRow);
        if (!m_editingSidebar)
            continue;
        // While editing, a row is its controls: the list neither selects nor opens it.
        item->setText(QString());
        item->setFlags(Qt::ItemIsEnabled);
        // The position and count come from the list with the hidden tabs included, so the move
        // buttons match the rows on the screen.
        m_sidebar->setItemWidget(item, makeEditingRow(tabs.at(position), position, tabs.size()));
    }
    if (m_editingSidebar)
        selected = nullptr;
    auto *header = new QListWidgetItem(QCoreApplication::translate("Localizable", "Actions", "Actions"), m_sidebar);
    header->setData(RowKindRole, HeaderRow);
    // Without flags the heading can be neither selected nor clicked.
    header->setFlags(Qt::NoItemFlags);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    for (int index = 0; index < m_sectionActions.size(); ++index) {
        const OVCustomTabGroupAction &action = m_sectionActions.at(index);
        auto *item = new QListWidgetItem(action.title, m_sidebar);
        item->setData(RowImageRole, QVariant::fromValue(action.image));
        item->setData(RowKindRole, SectionActionRow);
        item->setData(RowIdRole, index);
    }
    if (selected)
        m_sidebar->setCurrentItem(selected);
    else
        m_sidebar->setCurrentItem(nullptr);
    m_rebuilding = false;
    // The rows are complete only after these two calls: they have no badges before the first and
    // no icons before the second. The first also refills the floating bar, so each rebuild updates
    // both.
    updateSidebarBadges();
    applyTheme();
}

void OVTabView::updateSidebarBadges()
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (item->data(RowKindRole).toInt() != ModuleTabRow)
            continue;
        if (m_editingSidebar) {
            // The editing controls fill the whole row, including the right end where the bubble
            // would be drawn.
            item->setData(RowBadgeRole, QString());
            continue;
        }
        const QString id = item->data(RowIdRole).toString();
        // Rows know only their id, so the tab with its module name is found again in m_sortedTabs.
        for (const OVTab &tab : std::as_const(m_sortedTabs)) {
            if (tab.id == id)
                item->setData(RowBadgeRole, badgeTextForTab(tab));
        }
    }
    // The bar shows the same badges, so it is refilled here; this covers both a badge change and a
    // full rebuild.
    rebuildFloatingTabBar();
}

void OVTabView::sidebarRowActivated(QListWidgetItem *item)
{
    // While editing, a module row is worked through its own controls, so a click on it opens
    // nothing. Action rows still run.
    if (m_rebuilding || !item || (m_editingSidebar && item->data(RowKindRole).toInt() == ModuleTabRow))
        return;
    switch (item->data(RowKindRole).toInt()) {
    case ModuleTabRow: {
        const QString id = item->data(RowIdRole).toString();
        for (const OVTab &tab : std::as_const(m_sortedTabs)) {
            if (tab.id == id) {
                setSelectedTab(tab);
                break;
            }
        }
        break;
    }
    case ActionTabRow:
        setSelectedTab(actionsTab());
        break;
    case SectionActionRow: {
        // Read before the rebuild below, which deletes the clicked item.
        const int index = item->data(RowIdRole).toInt();
        // The action row is a button, not a place: the selection stays on the tab shown.
        rebuildSidebar();
        // The rebuild has just fetched the actions again, so the index is checked against the new
        // list. The handler may be empty, in which case the click does nothing.
        if (index >= 0 && index < m_sectionActions.size() && m_sectionActions.at(index).handler)
            m_sectionActions.at(index).handler();
        break;
    }
    default:
        break;
    }
}

void OVTabView::applyTheme()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = manager->currentTheme();
    // Set before the null check, so the flag is up to date even when there is no theme and the
    // rest is skipped.
    m_isDayTheme = theme == manager->dayTheme();
    if (!theme)
        return;
    m_tintColor = theme->colorForName(QStringLiteral("textColor"));
    const QColor sidebarColor = theme->colorForName(QStringLiteral("navigationbarColor"));
    // The chosen row and tab are filled like a selected segment, in colours that read on each
    // other in both themes.
    const QColor selectedColor = theme->colorForName(QStringLiteral("segmentedControlSelectedColor"));
    // Used for both the text and the tinted icon of the chosen row, so that the two match on the
    // selected fill.
    const QColor selectedTextColor = theme->colorForName(QStringLiteral("segmentedControlSelectedTextColor"));
    const QColor linkColor = theme->colorForName(QStringLiteral("linkTextColor"));
    const QColor mutedColor = theme->colorForName(QStringLiteral("tabBarItemColor"));
    const QColor borderColor = theme->colorForName(QStringLiteral("borderColor"));
    // Styled on the sidebar alone: a sheet on the whole view would override the palettes of the
    // module screens beside it.
    m_sidebar->parentWidget()->setStyleSheet(
        QStringLiteral("#sidebarPane { background: %1; border-right: 1px solid %2; }"
                       " #sidebarTitle { color: %3; background: transparent; }"
                       " #sidebarEditButton { color: %6; background: transparent; border: none; font-weight: bold;"
                       " padding: 4px 8px; min-width: 44px; min-height: 44px; }"
                       " #hideSidebarButton { min-width: 44px; min-height: 44px; }"
                       " QListWidget { background: transparent; color: %3; }"
                       " QListWidget::item { padding: 4px 8px; border-radius: 8px; min-height: 44px; }"
                       " QListWidget::item:selected { background: %4; color: %7; }"
                       " #editingRow QLabel#tabTitle { color: %3; }"
                       " #editingRow QLabel#hiddenTabTitle { color: %5; }"
                       " #editingRow QToolButton { color: %3; background: transparent; border: none; }"
                       " #editingRow QToolButton { min-width: 44px; min-height: 44px; }"
                       " #editingRow QToolButton:disabled { color: %5; }")
            .arg(sidebarColor.name(), borderColor.name(), m_tintColor.name(), selectedColor.name(), mutedColor.name(),
                 linkColor.name(), selectedTextColor.name()));
    m_sidebar->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_topBar->setStyleSheet(QStringLiteral("#floatingTabBarRow { background: %1; border-bottom: 1px solid %2; }"
                                           " QToolButton { background: transparent; border: none; min-width: 44px;"
                                           " min-height: 44px; }")
                                .arg(theme->colorForName(QStringLiteral("backgroundColor")).name(), borderColor.name()));
    // The bar is given its colours directly, the same ones the sidebar sheet uses.
    m_floatingTabBar->setColors(sidebarColor, m_tintColor, selectedColor, borderColor, selectedTextColor);
    // Tinted from the named icon at each pass, not from the one now on the buttons, so tints do
    // not add up.
    const QIcon toggleIcon =
        OVTemplateImage::tinted(OVUIUtilities::iconImageWithName(QStringLiteral("sidebar.left")), m_tintColor);
    m_hideSidebarButton->setIcon(toggleIcon);
    m_showSidebarButton->setIcon(toggleIcon);
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (item->data(RowKindRole).toInt() == HeaderRow) {
            // Set on the item itself, because the sheet gives all rows of the list one common text
            // colour. The heading has no icon, so nothing else applies to it.
            item->setForeground(mutedColor);
            continue;
        }
        const QIcon icon = item->data(RowImageRole).value<QIcon>();
        // Template icons take the theme's colours; an image of its own colour stays as it is.
        if (!icon.isNull())
            item->setIcon(icon.isMask() ? OVTemplateImage::tintedForStates(icon, m_tintColor, selectedTextColor) : icon);
    }
    // This method also runs at the end of each rebuildSidebar, so several delayed passes may be
    // waiting at once. The guarded pointer lets those that outlive the view do nothing.
    QPointer<OVTabView> self(this);
    // The module screens restyle themselves on the same notification; this pass only re-tints
    // their collection grids once they have.
    OVDispatch::after(100, [self] {
        if (self)
            OVTabBarController::tintCollectionViews(self);
    }, this);
}
