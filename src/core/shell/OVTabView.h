#pragma once

#include "core/shell/OVCustomTabGroupAction.h"
#include "core/shell/OVTab.h"

#include <QColor>
#include <QList>
#include <QWidget>

class BadgeManager;
class OVTabManager;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

// The sidebar shell: a list of the enabled modules' tabs beside the selected tab's screen, and
// under an "Actions" header the actions tab and the app-wide actions. The selection follows the
// tab manager's activeTabIndex, through which the rest of the app switches tabs; badges come
// from its own badge store; colours follow the day and night themes.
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
    void activeTabIndexChanged(int index);

    OVTab m_selectedTab;
    QColor m_tintColor;
    bool m_isDayTheme = false;
    QList<OVTab> m_sortedTabs;
    QList<OVTab> m_actionTabs;
    QList<OVCustomTabGroupAction> m_sectionActions;
    BadgeManager *m_badgeManager;
    OVTabManager *m_tabManager;
    QListWidget *m_sidebar;
    QStackedWidget *m_content;
    bool m_rebuilding = false;
    QList<int> m_observerTokens;
};
