/*
 * Shows a sidebar of tabs and actions beside a stack of tab screens and keeps both in step with
 * the tab manager. Clicks on tab rows and changes of the manager's active index both lead to
 * setSelectedTab, which informs the manager, shows the screen and rebuilds the rows. Each row
 * carries its kind, id and untinted icon as item data, which the click, badge and theme code read
 * back. Showing the view runs onAppear, which loads the enabled tabs; later notifications refresh
 * badges, colours or the tab list.
 */
#include "core/shell/OVTabView.h"

#include "core/shell/BadgeManager.h"
#include "core/shell/OVTabBarController.h"
#include "core/shell/OVTabManager.h"
#include "core/shell/OVUIUtilities.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// RowIdRole holds a tab id on tab rows but an index into m_sectionActions on section action rows,
// so RowKindRole has to be checked before it is read. RowImageRole keeps the untinted icon.
enum RowRole { RowKindRole = Qt::UserRole, RowIdRole, RowBadgeRole, RowImageRole };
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

    // The base class paints text, icon and selection first, so that the bubble lies on top of
    // them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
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
        // Never narrower than high, so a short text gets a circle. With a font 16 high the bubble
        // is 20 high: a digit 8 wide gives 8 + 12 = 20, a circle, and a text 24 wide gives 36, a
        // pill.
        const int width = qMax(height, metrics.horizontalAdvance(badge) + 12);
        const QRect bubble(option.rect.right() - width - 12, option.rect.center().y() - height / 2, width, height);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xe5, 0x39, 0x35));
        painter->drawRoundedRect(bubble, height / 2.0, height / 2.0);
        painter->setPen(Qt::white);
        painter->setFont(font);
        painter->drawText(bubble, Qt::AlignCenter, badge);
        painter->restore();
    }
};

// Falls back to a default descriptor when the manager makes no tab for the home module.
OVTab homeTab()
{
    std::optional<OVTab> tab = OVTabManager::shared()->makeTabForModuleName(QStringLiteral("moduleHome"));
    return tab ? *tab : OVTab{};
}

}

OVTabView::OVTabView(QWidget *parent)
    : QWidget(parent), m_selectedTab(homeTab()), m_badgeManager(new BadgeManager(this)),
      m_tabManager(OVTabManager::shared()), m_sidebar(new QListWidget(this)), m_content(new QStackedWidget(this))
{
    // A starting value only; applyTheme replaces it with the text colour of the current theme.
    if (OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme())
        m_tintColor = night->colorForName(QStringLiteral("textColor"));

    auto *sidebarPane = new QWidget(this);
    sidebarPane->setObjectName(QStringLiteral("sidebarPane"));
    // Lets the style sheet set in applyTheme paint the background and border of this plain widget.
    sidebarPane->setAttribute(Qt::WA_StyledBackground, true);
    sidebarPane->setFixedWidth(280);
    auto *title = new QLabel(QStringLiteral("Orvanta"), sidebarPane);
    title->setObjectName(QStringLiteral("sidebarTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *sidebarLayout = new QVBoxLayout(sidebarPane);
    sidebarLayout->setContentsMargins(12, 18, 12, 12);
    sidebarLayout->addWidget(title);
    sidebarLayout->addSpacing(8);
    sidebarLayout->addWidget(m_sidebar, 1);
    m_sidebar->setItemDelegate(new SidebarDelegate(m_sidebar));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(24, 24));
    // A click on a row leaves the keyboard focus where it was, for example in a field of the tab's
    // screen.
    m_sidebar->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebarPane);
    layout->addWidget(m_content, 1);

    connect(m_sidebar, &QListWidget::itemClicked, this, &OVTabView::sidebarRowActivated);
    connect(m_tabManager, &OVTabManager::activeTabIndexChanged, this, &OVTabView::activeTabIndexChanged);
    connect(m_badgeManager, &BadgeManager::badgeValuesChanged, this, &OVTabView::updateSidebarBadges);

    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The handlers hold a QPointer instead of this, so one that runs after the view is gone does
    // nothing. The tokens are kept for the destructor to unregister them.
    QPointer<OVTabView> self(this);
    m_observerTokens.append(center->addObserver(this, QStringLiteral("colorSchemaChanged"), [self](const OVNotification &) {
        if (self)
            self->applyTheme();
    }));
    m_observerTokens.append(center->addObserver(this, QStringLiteral("OVTabBadgeDidChangeNotification"),
                                                [self](const OVNotification &notification) {
                                                    if (self)
                                                        self->m_badgeManager->updateFromNotification(notification);
                                                }));
    for (const QString &name : {QStringLiteral("serverStatusChanged"), QStringLiteral("OVUserDidLogoutNotification")}) {
        m_observerTokens.append(center->addObserver(this, name, [self](const OVNotification &) {
            if (self)
                BadgeManager::refreshModuleBadges();
        }));
    }
    // Replaces the tab list and the rows; the selected tab and the screen beside the sidebar stay
    // as they are.
    m_observerTokens.append(center->addObserver(this, QStringLiteral("OVAvailableModulesDidChange"), [self](const OVNotification &) {
        if (!self)
            return;
        self->m_sortedTabs = self->m_tabManager->enabledTabs();
        self->rebuildSidebar();
    }));
    // Taken once for the life of the view, so the indexes stored in the section action rows stay
    // valid across rebuilds.
    m_sectionActions = OVCustomTabGroupAction::standardActions();
}

OVTabView::~OVTabView()
{
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    // The tab screens belong to the tab manager's cache for the life of the process.
    while (m_content->count()) {
        // removeWidget leaves the page a child of the stack, which would delete it along with
        // itself, so the parent is cleared as well. Each removal moves the others down, which is
        // why index 0 serves until the stack is empty.
        QWidget *page = m_content->widget(0);
        m_content->removeWidget(page);
        page->setParent(nullptr);
        page->hide();
    }
}

// isActionTab lets this tab pass the check in showContentForTab although it is not among the
// enabled tabs, and keeps it without a badge.
OVTab OVTabView::actionsTab()
{
    OVTab tab;
    tab.id = OVTabManager::tabIdActions();
    tab.rawValue = 11;
    tab.title = QCoreApplication::translate("Localizable", "Actions", "Tab title");
    tab.imageName = QStringLiteral("orvanta_icon_weblinks_30px_09pt");
    tab.isActionTab = true;
    return tab;
}

// Null as long as no screen has been added to the stack.
QWidget *OVTabView::currentContent() const
{
    return m_content->currentWidget();
}

QString OVTabView::badgeTextForTab(const OVTab &tab) const
{
    return tab.isActionTab ? QString() : m_badgeManager->badgeTextForModule(tab.moduleName);
}

// Runs on every show event, so showing the view again also returns it to the first enabled tab.
void OVTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    onAppear();
}

void OVTabView::onAppear()
{
    m_sortedTabs = m_tabManager->enabledTabs();
    m_actionTabs = {actionsTab()};
    // Assigned directly, since setSelectedTab returns early for a tab that is already selected and
    // would then show no screen at the first appearance. The manager's active index is not touched
    // here.
    if (!m_sortedTabs.isEmpty())
        m_selectedTab = m_sortedTabs.first();
    rebuildSidebar();
    showContentForTab(m_selectedTab);
    applyTheme();
    // Badges follow the rows, because updateSidebarBadges only writes to rows that are already in
    // the list.
    m_badgeManager->fillFromTabs(m_sortedTabs);
    BadgeManager::refreshModuleBadges();
}

void OVTabView::setSelectedTab(const OVTab &tab)
{
    // Ends the loop with the manager. Selecting the tab at index 2 sets the active index to 2, the
    // change signal leads back here with the same id, and this test stops it. For that,
    // m_selectedTab must be assigned before setActiveTabIndex is called.
    if (tab.id == m_selectedTab.id)
        return;
    m_selectedTab = tab;
    // The actions tab is not in m_sortedTabs, so selecting it leaves the manager's index
    // unchanged.
    for (int index = 0; index < m_sortedTabs.size(); ++index) {
        if (m_sortedTabs.at(index).id == tab.id) {
            m_tabManager->setActiveTabIndex(index);
            break;
        }
    }
    showContentForTab(tab);
    rebuildSidebar();
}

// The index counts the enabled tabs in m_sortedTabs: with four of them 0 to 3 are accepted. While
// the list is still empty, every index is ignored.
void OVTabView::activeTabIndexChanged(int index)
{
    if (index < 0 || index >= m_sortedTabs.size())
        return;
    setSelectedTab(m_sortedTabs.at(index));
}

void OVTabView::showContentForTab(const OVTab &tab)
{
    if (tab.id.isEmpty())
        return;
    // A tab that is neither enabled nor the actions tab leaves the current screen in place.
    const bool known = tab.isActionTab || std::any_of(m_sortedTabs.cbegin(), m_sortedTabs.cend(),
                                                      [&tab](const OVTab &entry) { return entry.id == tab.id; });
    if (!known)
        return;
    QWidget *controller = m_tabManager->getViewControllerFor(tab.id);
    // A screen joins the stack the first time it is shown and is found there afterwards, so
    // switching back does not add it twice.
    if (m_content->indexOf(controller) < 0)
        m_content->addWidget(controller);
    m_content->setCurrentWidget(controller);
}

// Clears and refills the whole list. Clearing deletes the items, so an item pointer obtained
// before this call must not be used after it. The selected row is found again by tab id; if that
// tab is no longer listed, no row becomes current.
void OVTabView::rebuildSidebar()
{
    m_rebuilding = true;
    m_sidebar->clear();
    QListWidgetItem *selected = nullptr;
    auto addTabRow = [this, &selected](const OVTab &tab, RowKind kind) {
        // Passing the list as parent also appends the row, so the order of creation is the order
        // on screen.
        auto *item = new QListWidgetItem(tab.title, m_sidebar);
        item->setData(RowImageRole, QVariant::fromValue(OVUIUtilities::iconImageWithName(tab.imageName)));
        item->setData(RowKindRole, kind);
        item->setData(RowIdRole, tab.id);
        if (tab.id == m_selectedTab.id)
            selected = item;
    };
    for (const OVTab &tab : std::as_const(m_sortedTabs))
        addTabRow(tab, ModuleTabRow);
    auto *header = new QListWidgetItem(QCoreApplication::translate("Localizable", "Actions", "Actions"), m_sidebar);
    header->setData(RowKindRole, HeaderRow);
    // Without flags the header cannot be selected, and sidebarRowActivated has no case for its
    // kind.
    header->setFlags(Qt::NoItemFlags);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    for (const OVTab &tab : std::as_const(m_actionTabs))
        addTabRow(tab, ActionTabRow);
    for (int index = 0; index < m_sectionActions.size(); ++index) {
        const OVCustomTabGroupAction &action = m_sectionActions.at(index);
        auto *item = new QListWidgetItem(action.title, m_sidebar);
        item->setData(RowImageRole, QVariant::fromValue(action.image));
        item->setData(RowKindRole, SectionActionRow);
        item->setData(RowIdRole, index);
    }
    if (selected)
        m_sidebar->setCurrentItem(selected);
    m_rebuilding = false;
    // The new rows have neither badge nor icon yet; these two calls supply them, so they must come
    // after the last row is added.
    updateSidebarBadges();
    applyTheme();
}

void OVTabView::updateSidebarBadges()
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (item->data(RowKindRole).toInt() != ModuleTabRow)
            continue;
        // Matched by id and not by row number, so the rows need not line up with m_sortedTabs. An
        // empty text removes a badge shown before.
        const QString id = item->data(RowIdRole).toString();
        for (const OVTab &tab : std::as_const(m_sortedTabs)) {
            if (tab.id == id)
                item->setData(RowBadgeRole, badgeTextForTab(tab));
        }
    }
}

void OVTabView::sidebarRowActivated(QListWidgetItem *item)
{
    if (m_rebuilding || !item)
        return;
    switch (item->data(RowKindRole).toInt()) {
    case ModuleTabRow: {
        // Copied out of the item, because setSelectedTab may rebuild the list and delete it. The
        // loop breaks straight after the call for the same caution.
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
        // Read before the rebuild below, which deletes the item.
        const int index = item->data(RowIdRole).toInt();
        // The action row is a button, not a place: the selection stays on the tab shown.
        rebuildSidebar();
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
    m_isDayTheme = theme == manager->dayTheme();
    // Without a current theme the colours and icons stay as they were.
    if (!theme)
        return;
    m_tintColor = theme->colorForName(QStringLiteral("textColor"));
    // The colours enter the style sheet through name(), which writes #rrggbb, so a theme colour's
    // transparency is lost there.
    const QColor sidebarColor = theme->colorForName(QStringLiteral("navigationbarColor"));
    const QColor selectedColor = theme->colorForName(QStringLiteral("tabBarSelectedItemColor"));
    const QColor mutedColor = theme->colorForName(QStringLiteral("tabBarItemColor"));
    const QColor borderColor = theme->colorForName(QStringLiteral("borderColor"));
    // Styled on the sidebar alone: a sheet on the whole view would override the palettes of the
    // module screens beside it.
    m_sidebar->parentWidget()->setStyleSheet(QStringLiteral("#sidebarPane { background: %1; border-right: 1px solid %2; }"
                                 " #sidebarTitle { color: %3; background: transparent; }"
                                 " QListWidget { background: transparent; color: %3; }"
                                 " QListWidget::item { padding: 4px 8px; border-radius: 8px; }"
                                 " QListWidget::item:selected { background: %4; color: white; }")
                      .arg(sidebarColor.name(), borderColor.name(), m_tintColor.name(), selectedColor.name()));
    m_sidebar->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (item->data(RowKindRole).toInt() == HeaderRow) {
            item->setForeground(mutedColor);
            continue;
        }
        // Tinted from the stored original and not from the icon on display, so repeated theme
        // changes do not tint a tinted image. White is for the selected state, matching the white
        // text in the style sheet.
        const QIcon icon = item->data(RowImageRole).value<QIcon>();
        if (!icon.isNull())
            item->setIcon(OVTemplateImage::tintedForStates(icon, m_tintColor, Qt::white));
    }
    // The view can be deleted during the delay, hence the QPointer. rebuildSidebar ends in
    // applyTheme too, so each rebuild also schedules a pass.
    QPointer<OVTabView> self(this);
    // The module screens restyle themselves on the same notification; this pass only re-tints
    // their collection grids once they have.
    OVDispatch::after(100, [self] {
        if (self)
            OVTabBarController::tintCollectionViews(self);
    }, this);
}
