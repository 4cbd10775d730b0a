#include "shell/MainWindowViewControllerFactory.h"

#include "applications/screens/ApplicationViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "eforms/screens/OVEFormsSplitViewController.h"
#include "home/screens/OVHomeNavigationController.h"
#include "home/screens/OVHomeViewController.h"
#include "platform/foundation/OVSharedInstance.h"
#include "shell/OVLazyTab.h"
#include "briefings/screens/OVBriefingListSplitViewController.h"
#include "shell/OVModulePlaceholderViewController.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "weblinks/screens/WebLinkSplitViewController.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarItem.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"

#include <QHash>
#include <QPointer>

namespace {

// Keyed by the integer value of the kind. Being local to the function, the table exists by its
// first use, whatever the order of static initialisation.
QHash<int, MainWindowViewControllerFactory::RootViewControllerMaker> &makers()
{
    static QHash<int, MainWindowViewControllerFactory::RootViewControllerMaker> table;
    return table;
}

// Null when no row has the kind; otherwise a pointer into the static table, which the caller must
// not delete.
const MainTabDefinition *definitionOfKind(MainTabKind kind)
{
    for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
        if (definition.kind == kind)
            return &definition;
    }
    return nullptr;
}

// The item of a tab; a missing icon leaves it without an image.
OVTabBarItem *makeMainWindowTabBarItem(const MainTabDefinition &definition, QObject *owner)
{
    const QIcon icon = OVUIUtilities::iconImageWithName(definition.iconName);
    return new OVTabBarItem(definition.title, icon, definition.tag, owner);
}

// The navigation controller around the kind's root screen, without an item.
OVNavigationController *makeMainWindowTabNavigation(const MainTabDefinition &definition)
{
    QWidget *root = MainWindowViewControllerFactory::makeRootViewController(definition.kind);
    root->setWindowTitle(definition.title);
    // Home alone gets its own navigation class; the settings below apply to both.
    OVNavigationController *navigation = definition.kind == MainTabKind::home ? new OVHomeNavigationController(root)
                                                                               : new OVNavigationController(root);
    navigation->setBarStyle(OVNavigationController::BarStyleBlack);
    navigation->setTranslucent(true);
    navigation->setDefinesPresentationContext(true);
    navigation->setExtendedLayoutIncludesOpaqueBars(false);
    // These are the kinds for which restorationIdentifierForKind gives a name; a kind added there
    // needs its case here too.
    switch (definition.kind) {
    case MainTabKind::documentation:
    case MainTabKind::notices:
    case MainTabKind::memo:
    case MainTabKind::confirmation:
        navigation->setRestorationIdentifier(MainWindowViewControllerFactory::restorationIdentifierForKind(definition.kind));
        break;
    default:
        break;
    }
    return navigation;
}

}

OVTabBarController *MainWindowViewControllerFactory::makeMainTabBarController()
{
    auto *controller = new OVTabBarController;
    controller->setRestorationIdentifier(QStringLiteral("TabBarController"));
    QList<QWidget *> tabs;
    for (const MainTabDefinition &definition : MainTabDefinition::allTabs())
        tabs.append(makeLazyTab(definition));
    controller->setViewControllers(tabs, false);
    controller->assignTabBarItemsFromViewControllers();
    // An index, not a tag: 0 is the first row, home.
    controller->setSelectedIndex(0);
    return controller;
}

// The navigation controller owns the item, so the two go together.
OVNavigationController *MainWindowViewControllerFactory::makeTab(const MainTabDefinition &definition)
{
    OVNavigationController *navigation = makeMainWindowTabNavigation(definition);
    OVTabBarItem::setTabBarItemOf(navigation, makeMainWindowTabBarItem(definition, navigation));
    return navigation;
}

QWidget *MainWindowViewControllerFactory::makeLazyTab(const MainTabDefinition &definition)
{
    auto *tab = new OVLazyTab;
    OVTabBarItem *item = makeMainWindowTabBarItem(definition, tab);
    OVTabBarItem::setTabBarItemOf(tab, item);
    tab->setBuilder([definition, item = QPointer<OVTabBarItem>(item)]() -> QWidget * {
        OVNavigationController *navigation = makeMainWindowTabNavigation(definition);
        // The item the tab bar shows from the start goes with the tab: badges set before stay.
        if (item)
            item->setParent(navigation);
        OVTabBarItem::setTabBarItemOf(navigation, item);
        return navigation;
    });
    return tab;
}

// Tries the sources in order, each only while root is still null: registered maker, the kind's own
// class, the shared document screen, placeholder. The result has no parent yet; the caller takes
// it over.
QWidget *MainWindowViewControllerFactory::makeRootViewController(MainTabKind kind)
{
    const QString identifier = restorationIdentifierForKind(kind);
    QWidget *root = nullptr;
    // value() gives an empty function for a kind without an entry, which tests false. A maker may
    // also return null to fall back to the built-in screen.
    if (const RootViewControllerMaker maker = makers().value(int(kind)))
        root = maker(identifier);
    if (!root && kind == MainTabKind::home)
        root = new OVHomeViewController;
    if (!root && kind == MainTabKind::briefings)
        root = new OVBriefingListSplitViewController;
    if (!root && kind == MainTabKind::eForms)
        root = new OVEFormsSplitViewController;
    if (!root && kind == MainTabKind::applications)
        root = new ApplicationViewController;
    if (!root && kind == MainTabKind::transfer)
        root = new OVTransferSplitViewController;
    if (!root && kind == MainTabKind::webLinks)
        root = new WebLinkSplitViewController;
    // The four document modules share one split screen, told apart by the identifier.
    if (!root && !identifier.isEmpty())
        root = new OVDocumentSplitViewController(identifier);
    // The ten listed kinds have found a screen by now, so this serves a value outside them. Such a
    // value has no row in the table either, and the webLinks row lends its title and icon so that
    // definition is not null below.
    if (!root) {
        const MainTabDefinition *definition = definitionOfKind(kind);
        if (!definition)
            definition = definitionOfKind(MainTabKind::webLinks);
        root = new OVModulePlaceholderViewController(definition->title, definition->iconName);
    }
    // Applies to screens from a maker too and replaces any object name they set. For memo the name
    // becomes "MemoModule".
    if (!identifier.isEmpty())
        root->setObjectName(identifier);
    return root;
}

// The answer also steers makeRootViewController: a kind with an identifier and no class of its own
// gets the shared document screen.
QString MainWindowViewControllerFactory::restorationIdentifierForKind(MainTabKind kind)
{
    switch (kind) {
    case MainTabKind::documentation: return QStringLiteral("DocumentationModule");
    case MainTabKind::notices: return QStringLiteral("NoticesModule");
    case MainTabKind::memo: return QStringLiteral("MemoModule");
    case MainTabKind::confirmation: return QStringLiteral("ConfirmationModule");
    default: return {};
    }
}

// Replaces an earlier maker of the same kind. Root screens already built stay as they are, while
// tabs not yet built use the new maker. The static token registers the reset hook once, on the
// first call.
void MainWindowViewControllerFactory::setRootViewControllerMaker(MainTabKind kind, RootViewControllerMaker maker)
{
    // Makers set from outside (tests) go with the shared instances.
    static const int resetToken = OVSharedInstances::addResetHook(&MainWindowViewControllerFactory::resetRootViewControllerMakers);
    Q_UNUSED(resetToken);
    makers().insert(int(kind), std::move(maker));
}

// Screens that the makers already produced are not touched.
void MainWindowViewControllerFactory::resetRootViewControllerMakers()
{
    makers().clear();
}
