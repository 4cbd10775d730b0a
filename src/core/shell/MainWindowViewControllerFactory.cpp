/*
 * Builds the main tab bar controller with one navigation controller for each entry of
 * MainTabDefinition::allTabs(). The root screen of a tab comes from a maker registered for its
 * kind or, failing that, from a placeholder. The makers sit in one table shared by the whole
 * process and are looked up while a tab is being built, so a maker has to be registered before
 * makeMainTabBarController runs to have an effect on it.
 */
#include "core/shell/MainWindowViewControllerFactory.h"

#include "core/shell/OVHomeNavigationController.h"
#include "core/shell/OVModulePlaceholderViewController.h"
#include "core/shell/OVTabBarController.h"
#include "core/shell/OVTabBarItem.h"
#include "platform/foundation/OVSharedInstance.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"

#include <QHash>

namespace {

// Created on first use, so registration does not depend on the order in which static objects are
// set up.
QHash<int, MainWindowViewControllerFactory::RootViewControllerMaker> &makers()
{
    static QHash<int, MainWindowViewControllerFactory::RootViewControllerMaker> table;
    return table;
}

// Null for a kind without an entry in the tab list; makeRootViewController then falls back to the
// web links entry.
const MainTabDefinition *definitionOfKind(MainTabKind kind)
{
    for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
        if (definition.kind == kind)
            return &definition;
    }
    return nullptr;
}

}

OVTabBarController *MainWindowViewControllerFactory::makeMainTabBarController()
{
    auto *controller = new OVTabBarController;
    controller->setRestorationIdentifier(QStringLiteral("TabBarController"));
    QList<QWidget *> tabs;
    for (const MainTabDefinition &definition : MainTabDefinition::allTabs())
        tabs.append(makeTab(definition));
    // The order matters: the tab bar items hang on the navigation controllers, so these must be
    // set before the items are collected, and index 0 needs a tab to point at.
    controller->setViewControllers(tabs, false);
    controller->assignTabBarItemsFromViewControllers();
    controller->setSelectedIndex(0);
    return controller;
}

OVNavigationController *MainWindowViewControllerFactory::makeTab(const MainTabDefinition &definition)
{
    QWidget *root = makeRootViewController(definition.kind);
    root->setWindowTitle(definition.title);
    OVNavigationController *navigation = definition.kind == MainTabKind::home ? new OVHomeNavigationController(root)
                                                                               : new OVNavigationController(root);
    navigation->setBarStyle(OVNavigationController::BarStyleBlack);
    navigation->setTranslucent(true);
    navigation->setDefinesPresentationContext(true);
    navigation->setExtendedLayoutIncludesOpaqueBars(false);
    // These are the kinds for which restorationIdentifierForKind has a text. A kind added there
    // needs a case here too, or its navigation controller stays without the identifier.
    switch (definition.kind) {
    case MainTabKind::documentation:
    case MainTabKind::notices:
    case MainTabKind::memo:
    case MainTabKind::confirmation:
        navigation->setRestorationIdentifier(restorationIdentifierForKind(definition.kind));
        break;
    default:
        break;
    }
    // A missing icon leaves the item without an image.
    const QIcon icon = OVUIUtilities::iconImageWithName(definition.iconName);
    auto *item = new OVTabBarItem(definition.title, icon, definition.tag, navigation);
    OVTabBarItem::setTabBarItemOf(navigation, item);
    return navigation;
}

QWidget *MainWindowViewControllerFactory::makeRootViewController(MainTabKind kind)
{
    const QString identifier = restorationIdentifierForKind(kind);
    QWidget *root = nullptr;
    // An unregistered kind yields an empty maker, which tests false. A registered maker may also
    // return null; both cases end in the placeholder below.
    if (const RootViewControllerMaker maker = makers().value(int(kind)))
        root = maker(identifier);
    if (!root) {
        const MainTabDefinition *definition = definitionOfKind(kind);
        if (!definition)
            definition = definitionOfKind(MainTabKind::webLinks);
        root = new OVModulePlaceholderViewController(definition->title, definition->iconName);
    }
    // Overwrites an object name the maker may have set, but only for kinds with an identifier.
    if (!identifier.isEmpty())
        root->setObjectName(identifier);
    return root;
}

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

// The static initialiser runs once, so the reset hook is added on the first call only, however
// many makers follow. A second maker for the same kind replaces the first.
void MainWindowViewControllerFactory::setRootViewControllerMaker(MainTabKind kind, RootViewControllerMaker maker)
{
    // Makers set from outside (tests) go with the shared instances.
    static const int resetToken = OVSharedInstances::addResetHook(&MainWindowViewControllerFactory::resetRootViewControllerMakers);
    Q_UNUSED(resetToken);
    makers().insert(int(kind), std::move(maker));
}

void MainWindowViewControllerFactory::resetRootViewControllerMakers()
{
    makers().clear();
}
