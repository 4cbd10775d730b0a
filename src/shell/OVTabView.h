#pragma once

#include "shell/OVCustomTabGroupAction.h"
#include "shell/OVTab.h"

#include <QColor>
#include <QList>
#include <QWidget>

class BadgeManager;
class OVFloatingTabBar;
class OVTabManager;
class OVTabViewCustomization;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;

// The sidebar shell. It starts as a row of tabs floating over the top of the screen (the enabled
// modules' tabs and the actions tab) and can be turned into a sidebar: a list of the module tabs
// beside the selected tab's screen and, under an "Actions" header, the app-wide actions. The selection follows the
// tab manager's activeTabIndex, through which the rest of the app switches tabs; badges come
// from its own badge store; colours follow the day and night themes. Where the preference
// allowsHidingTabs lets them, users reorder and hide the module tabs ("Edit"); that arrangement
// is kept across restarts and only changes what the sidebar shows, not the tab indices the rest
// of the app switches by.
class OVTabView : public QWidget
{
    Q_OBJECT
public:
    explicit OVTabView(QWidget *parent = nullptr);
    ~OVTabView() override;

    OVTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(const OVTab &tab);
    QColor tintColor() const { return m_tintColor; }
    bool isDayTheme() const { return m_isDayTheme; }
    QList<OVTab> sortedTabs() const { return m_sortedTabs; }
    QList<OVTab> actionTabs() const { return m_actionTabs; }
    BadgeManager *badgeManager() const { return m_badgeManager; }
    OVTabManager *tabManager() const { return m_tabManager; }
    QListWidget *sidebar() const { return m_sidebar; }
    // The screen shown beside the sidebar.
    QWidget *currentContent() const;
    // The badge the sidebar shows on a module's row; empty for none.
    QString badgeTextForTab(const OVTab &tab) const;

    // The descriptor of the actions tab.
    static OVTab actionsTab();
    // The section actions shown under "Actions".
    QList<OVCustomTabGroupAction> sectionActions() const { return m_sectionActions; }

    // Sidebar or floating tab bar; the view starts with the tab bar.
    bool isSidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);
    OVFloatingTabBar *floatingTabBar() const { return m_floatingTabBar; }
    // The button that turns the tab bar into the sidebar, and the one that turns it back.
    QToolButton *showSidebarButton() const { return m_showSidebarButton; }
    QToolButton *hideSidebarButton() const { return m_hideSidebarButton; }

    OVTabViewCustomization *tabViewCustomization() const { return m_tabViewCustomization; }
    // Whether the module tabs may be reordered and hidden (the preference allowsHidingTabs, or
    // the configured allowHidingTabs, read each time the sidebar is built).
    bool isSidebarCustomizable() const;
    // The module tabs the sidebar lists, in the order it lists them: the user's arrangement
    // without the hidden ones, all of them while editing, the configured order when the tabs
    // cannot be customised.
    QList<OVTab> sidebarTabs() const;
    bool isEditingSidebar() const { return m_editingSidebar; }
    void setEditingSidebar(bool editing);
    QToolButton *editButton() const { return m_editButton; }
    // The row of a tab in the sidebar, or null when it is not listed.
    QListWidgetItem *sidebarItemForTab(const QString &tabId) const;

    void applyTheme();
    // What showing the view does: tabs, actions tab, first selection, theme, badges.
    void onAppear();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildSidebar();
    void updateSidebarBadges();
    void showContentForTab(const OVTab &tab);
    void sidebarRowActivated(QListWidgetItem *item);
    void floatingTabClicked(const QString &id);
    void rebuildFloatingTabBar();
    void activeTabIndexChanged(int index);
    QWidget *makeEditingRow(const OVTab &tab, int position, int count);

    OVTab m_selectedTab;
    QColor m_tintColor;
    bool m_isDayTheme = false;
    QList<OVTab> m_sortedTabs;
    QList<OVTab> m_actionTabs;
    QList<OVCustomTabGroupAction> m_sectionActions;
    BadgeManager *m_badgeManager;
    OVTabManager *m_tabManager;
    OVTabViewCustomization *m_tabViewCustomization;
    QWidget *m_sidebarPane;
    QListWidget *m_sidebar;
    QToolButton *m_editButton;
    QToolButton *m_hideSidebarButton;
    QWidget *m_topBar;
    OVFloatingTabBar *m_floatingTabBar;
    QToolButton *m_showSidebarButton;
    bool m_sidebarVisible = false;
    bool m_editingSidebar = false;
    QStackedWidget *m_content;
    bool m_rebuilding = false;
    bool m_appeared = false;
    QList<int> m_observerTokens;
};
