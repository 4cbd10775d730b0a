#pragma once

#include "shell/MainTabDefinition.h"

#include <QString>
#include <functional>

class OVNavigationController;
class OVTabBarController;
class QWidget;

// Builds the main tab bar controller of the classic shell from the ten-tab table: every tab is a
// navigation controller around its module's root screen, carrying the tab bar item whose tag
// names the module. The ten items (titles, icons) are made at once; each tab's screens only when
// the tab is first shown or its module needs them (OVLazyTab). The tabs of disabled modules are
// removed later.
//
// The module screens live in their own subsystems: each installs the maker of its root screen
// here (setRootViewControllerMaker) when the app starts. A kind without a maker gets a
// placeholder screen with the module's title.
class MainWindowViewControllerFactory
{
public:
    // Makes the root screen; the restoration identifier tells the screens that serve several
    // modules which one they show ("DocumentationModule", "NoticesModule", ...; empty for none).
    using RootViewControllerMaker = std::function<QWidget *(const QString &restorationIdentifier)>;

    static OVTabBarController *makeMainTabBarController();
    // The tab with its screens built now.
    static OVNavigationController *makeTab(const MainTabDefinition &definition);
    // The tab's stand-in (an OVLazyTab carrying the item) that makes the navigation controller
    // and root screen of makeTab when first asked, handing the same item over to it.
    static QWidget *makeLazyTab(const MainTabDefinition &definition);
    static QWidget *makeRootViewController(MainTabKind kind);
    // The identifier the table gives a kind's root screen ("DocumentationModule", ...), or empty.
    static QString restorationIdentifierForKind(MainTabKind kind);

    static void setRootViewControllerMaker(MainTabKind kind, RootViewControllerMaker maker);
    // Back to placeholders for every kind (tests).
    static void resetRootViewControllerMakers();
};
