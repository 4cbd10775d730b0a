#pragma once

#include "shell/OVTabBarItem.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class OVTabBar;
class OVTabBarControllerDelegate;
class QStackedWidget;

// The main tab bar controller of the classic shell: the module screens in a stack with the tab
// bar at the bottom of the window. It records the tab bar items of the ten module tabs by tag,
// so the shell can find a module's tab whatever tabs were removed, and tints the item views
// that show collections in the night theme's "synchronizeButtonColor" whatever theme is in force.
// A tab may stand in the list as an OVLazyTab until it is needed: the tab bar shows its item at
// once, and the controller builds it (and puts the real tab in its place) when it is shown or
// asked for with buildTab; tabBuilt tells the shell, which binds the tab's module then.
class OVTabBarController : public QWidget
{
    Q_OBJECT
public:
    enum InterfaceStyle { InterfaceStyleUnspecified = 0, InterfaceStyleLight = 1, InterfaceStyleDark = 2 };

    explicit OVTabBarController(QWidget *parent = nullptr);
    ~OVTabBarController() override;

    QList<QWidget *> viewControllers() const { return m_viewControllers; }
    // Screens left out of the new list stay owned by the controller, hidden.
    void setViewControllers(const QList<QWidget *> &viewControllers, bool animated = false);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    QWidget *selectedViewController() const;
    // Whether the tab at the index has its screens (false for a stand-in not built yet).
    bool isTabBuilt(int index) const;
    // Builds the tab at the index if it still is a stand-in, putting the real tab in its place
    // (same index, same item), and gives the real tab; null for an index out of range.
    QWidget *buildTab(int index);
    OVTabBar *tabBar() const { return m_tabBar; }
    bool isTabBarHidden() const;
    void setTabBarHidden(bool hidden);
    OVTabBarControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVTabBarControllerDelegate *delegate) { m_delegate = delegate; }
    QString restorationIdentifier() const { return objectName(); }
    void setRestorationIdentifier(const QString &identifier) { setObjectName(identifier); }
    int overrideUserInterfaceStyle() const { return m_overrideUserInterfaceStyle; }
    void setOverrideUserInterfaceStyle(int style) { m_overrideUserInterfaceStyle = style; }

    OVTabBarItem *homeTabBarItem() const { return m_homeTabBarItem; }
    OVTabBarItem *briefingTabBarItem() const { return m_briefingTabBarItem; }
    OVTabBarItem *documentationTabBarItem() const { return m_documentationTabBarItem; }
    OVTabBarItem *eReportingTabBarItem() const { return m_eReportingTabBarItem; }
    OVTabBarItem *applicationTabBarItem() const { return m_applicationTabBarItem; }
    OVTabBarItem *noticesTabBarItem() const { return m_noticesTabBarItem; }
    OVTabBarItem *memoTabBarItem() const { return m_memoTabBarItem; }
    OVTabBarItem *confirmationTabBarItem() const { return m_confirmationTabBarItem; }
    OVTabBarItem *transferTabBarItem() const { return m_transferTabBarItem; }
    OVTabBarItem *webInterfaceTabBarItem() const { return m_webInterfaceTabBarItem; }

    // The ten item fields in declaration order, unset ones left out.
    QList<OVTabBarItem *> allTabBarItems() const;
    // Each screen's item goes to the field of its tag; other tags are ignored.
    void assignTabBarItemsFromViewControllers();
    // The screens in the order of the preference availableModules; modules it does not name
    // get no entry.
    QList<QWidget *> orderedViewControllers() const;
    // The preference helpContent as a URL when it is a non-empty text.
    std::optional<QUrl> helpContentURL() const;
    static void tintCollectionViews(QWidget *view);

    void applyTheme();

Q_SIGNALS:
    void selectedIndexChanged(int index);
    // A stand-in has just been replaced by its real tab.
    void tabBuilt(QWidget *tab);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the page the stack's current one, in one repaint of the stack.
    void showPage(QWidget *page);
    void rebuildTabBar();
    void tabBarCurrentChanged(int index);
    void tabBarClicked(int index);
    void itemChanged();
    void refreshTab(OVTabBarItem *item);

    QStackedWidget *m_stack;
    OVTabBar *m_tabBar;
    QList<QWidget *> m_viewControllers;
    int m_selectedIndex = -1;
    bool m_rebuilding = false;
    OVTabBarControllerDelegate *m_delegate = nullptr;
    int m_overrideUserInterfaceStyle = InterfaceStyleUnspecified;
    int m_observerToken = 0;

    QPointer<OVTabBarItem> m_homeTabBarItem;
    QPointer<OVTabBarItem> m_briefingTabBarItem;
    QPointer<OVTabBarItem> m_documentationTabBarItem;
    QPointer<OVTabBarItem> m_eReportingTabBarItem;
    QPointer<OVTabBarItem> m_applicationTabBarItem;
    QPointer<OVTabBarItem> m_noticesTabBarItem;
    QPointer<OVTabBarItem> m_memoTabBarItem;
    QPointer<OVTabBarItem> m_confirmationTabBarItem;
    QPointer<OVTabBarItem> m_transferTabBarItem;
    QPointer<OVTabBarItem> m_webInterfaceTabBarItem;
};
