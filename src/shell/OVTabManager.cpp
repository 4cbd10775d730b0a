/*
 * Turns the configured module list into tabs, hands out one screen per tab and holds the index of
 * the active tab. The constructor fills two lookup tables from one static table: module name to
 * tab descriptor, and tab id to screen factory. Descriptors are built anew at each request, while
 * screens are made on first request and then kept under their tab id. The switch functions look
 * for a tab in the current list and set the index later through the dispatch queue; the signal of
 * that change is what a view listens to.
 */
#include "shell/OVTabManager.h"

#include "appcore/OVModuleManager.h"
#include "module/OVModule.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVTabGroupActionViewController.h"
#include "ui/OVNavigationController.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The fixed data of one module tab. It holds only literals and plain values, so the lambdas of the
// constructor can copy it freely.
struct TabRow
{
    const char *id;
    qint64 rawValue;
    const char *title;
    const char *imageName;
    const char *moduleName;
    MainTabKind kind;
};

// The id and the module name are separate keys and neither can be derived from the other: "eForms"
// belongs to "moduleEReporting". The order here does not set the order of the tabs, which follows
// the preferences.
const TabRow tabRows[] = {
    {"home", 1, "Home", "orvanta_icon_home_30px_09pt", "moduleHome", MainTabKind::home},
    {"briefing", 2, "Briefings", "orvanta_icon_briefing_30px_09pt", "moduleBriefing", MainTabKind::briefings},
    {"documentation", 3, "Documentation", "orvanta_icon_documentation_30px_09pt", "moduleDocumentation", MainTabKind::documentation},
    {"eForms", 4, "eForms", "orvanta_icon_eforms_breit_30px_09pt", "moduleEReporting", MainTabKind::eForms},
    {"applications", 5, "ZED OdaZozoz", "orvanta_icon_apps_30px_09pt", "moduleApplications", MainTabKind::applications},
    {"notices", 6, "Notices", "orvanta_icon_notices_30px_09pt", "moduleNotices", MainTabKind::notices},
    {"confirmation", 7, "Confirmation", "orvanta_icon_readandsign_30px_09pt", "moduleConfirmation", MainTabKind::confirmation},
    {"transfer", 8, "Transfer Area", "orvanta_icon_transfer_30px_09pt", "moduleTransfer", MainTabKind::transfer},
    {"webInterface", 9, "Web-Interface", "orvanta_icon_weblinks_30px_09pt", "moduleWebInterface", MainTabKind::webLinks},
    {"memo", 10, "Crew memo", "orvanta_icon_crewmemo_30px_09pt", "moduleMemo", MainTabKind::memo},
};

QString localizedTabTitle(const QString &text)
{
    // The English title is itself the lookup key, and translate returns it unchanged when there is
    // no translation.
    return QCoreApplication::translate("Localizable", text.toUtf8().constData(), "Tab title");
}

QString confirmationTitle()
{
    const QVariant entry = OVPreferences::sharedInstance()->confirmationTextDictionary().value(QStringLiteral("tabTitle"));
    // A missing entry or one that is not a string falls back to "Confirmation". A configured text
    // is also tried as a translation key, and appears as configured if none matches.
    const QString text = entry.typeId() == QMetaType::QString ? entry.toString() : QStringLiteral("Confirmation");
    return QCoreApplication::translate("Localizable", text.toUtf8().constData(), text.toUtf8().constData());
}

}

OVTabManager *OVTabManager::shared()
{
    // The constructor and destructor are private; these lambdas may call them because they are
    // written inside a member function.
    return OVSharedInstance<OVTabManager>::get([] { return new OVTabManager; },
                                               [](OVTabManager *instance) { delete instance; });
}

void OVTabManager::resetShared()
{
    OVSharedInstance<OVTabManager>::reset();
}

OVTabManager::OVTabManager()
{
    for (const TabRow &row : tabRows) {
        const TabRow copy = row;
        // The title is worked out when the creator runs, not here, so a confirmation text or
        // language changed later shows up in the next descriptor.
        m_moduleToTabCreator.insert(QString::fromLatin1(row.moduleName), [copy] {
            OVTab tab;
            tab.id = QString::fromLatin1(copy.id);
            tab.rawValue = copy.rawValue;
            tab.title = copy.kind == MainTabKind::confirmation ? confirmationTitle()
                                                               : localizedTabTitle(QString::fromLatin1(copy.title));
            tab.imageName = QString::fromLatin1(copy.imageName);
            tab.moduleName = QString::fromLatin1(copy.moduleName);
            return tab;
        });
        m_tabIdToViewControllerFactory.insert(QString::fromLatin1(row.id), [copy]() -> QWidget * {
            // The definition is looked up by kind when the screen is first needed. Without a
            // matching definition the result is null, and getViewControllerFor runs the factory
            // again at the next request.
            for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
                if (definition.kind == copy.kind)
                    return MainWindowViewControllerFactory::makeTab(definition);
            }
            return nullptr;
        });
    }
    // The actions tab has a screen factory but no descriptor creator, so enabledTabs never
    // contains it; a view has to add that tab itself.
    m_tabIdToViewControllerFactory.insert(tabIdActions(), []() -> QWidget * {
        auto *actions = new OVTabGroupActionViewController;
        actions->setWindowTitle(QCoreApplication::translate("Localizable", "Actions", "Tab title"));
        return new OVNavigationController(actions);
    });
}

OVTabManager::~OVTabManager()
{
    // A screen that has a parent is left for that parent to delete; only parentless ones are
    // deleted here. Screens already destroyed read as null and are skipped.
    for (const QPointer<QWidget> &controller : std::as_const(m_tabIdToViewController)) {
        if (controller && !controller->parent())
            delete controller.data();
    }
}

void OVTabManager::setActiveTabIndex(int index)
{
    // This check ends the loop between model and view: the view sets the index when its tab
    // changes, and is called back by the signal. The index is not checked against the tab list
    // here.
    if (index == m_activeTabIndex)
        return;
    m_activeTabIndex = index;
    Q_EMIT activeTabIndexChanged(index);
}

bool OVTabManager::isEnabledValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Whole numbers count only when they are exactly 1, so 2 or -1 does not enable a module.
        return value.toLongLong() == 1;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 1.0;
    case QMetaType::QString: {
        // Needed because toLongLong alone would accept surrounding spaces. "1", "+1" and "01" pass
        // and read as 1; " 1", "1.0" and "true" do not match and are false.
        static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
        const QString text = value.toString();
        if (!integer.match(text).hasMatch())
            return false;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        // Digits beyond 64 bits are no 1 either.
        return ok && number == 1;
    }
    default:
        return false;
    }
}

std::optional<OVTab> OVTabManager::makeTabForModuleName(const QString &moduleName) const
{
    const auto creator = m_moduleToTabCreator.constFind(moduleName);
    if (creator == m_moduleToTabCreator.constEnd())
        return std::nullopt;
    return (*creator)();
}

QList<OVTab> OVTabManager::enabledTabs() const
{
    QList<OVTab> tabs;
    for (const QVariant &entry : OVPreferences::sharedInstance()->availableModules()) {
        // Malformed, disabled or unknown entries are skipped one by one, so a bad entry does not
        // cost the tabs after it. A module listed twice yields two tabs with the same id.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap module = entry.toMap();
        if (!isEnabledValue(module.value(QStringLiteral("enabled"))))
            continue;
        const QVariant name = module.value(QStringLiteral("name"));
        if (name.typeId() != QMetaType::QString)
            continue;
        std::optional<OVTab> tab = makeTabForModuleName(name.toString());
        if (!tab)
            continue;
        // The badge is a snapshot taken now. A module without a valid colour leaves the
        // descriptor's default colour in place.
        if (OVModule *registered = OVModuleManager::sharedModuleManager()->moduleByName(tab->moduleName)) {
            tab->badgeValue = registered->badgeValue();
            if (registered->badgeColor().isValid())
                tab->badgeColor = registered->badgeColor();
        }
        tabs.append(*tab);
    }
    return tabs;
}

QWidget *OVTabManager::getViewControllerFor(const QString &tabId)
{
    const auto factory = m_tabIdToViewControllerFactory.constFind(tabId);
    // The plain widget for an unknown id is not cached, so it belongs to the caller.
    if (factory == m_tabIdToViewControllerFactory.constEnd())
        return new QWidget;
    // The cache holds guarded pointers: a screen destroyed elsewhere reads as null and is made
    // again.
    if (QWidget *cached = m_tabIdToViewController.value(tabId))
        return cached;
    QWidget *controller = (*factory)();
    m_tabIdToViewController.insert(tabId, controller);
    return controller;
}

QHash<QString, QWidget *> OVTabManager::tabIdToViewController() const
{
    QHash<QString, QWidget *> controllers;
    for (auto it = m_tabIdToViewController.constBegin(); it != m_tabIdToViewController.constEnd(); ++it) {
        // Leaves out screens that have been destroyed since they were cached.
        if (it.value())
            controllers.insert(it.key(), it.value());
    }
    return controllers;
}

void OVTabManager::setTabIdToViewController(const QHash<QString, QWidget *> &controllers)
{
    // Replaces the whole cache without deleting the screens that were in it.
    m_tabIdToViewController.clear();
    for (auto it = controllers.constBegin(); it != controllers.constEnd(); ++it)
        m_tabIdToViewController.insert(it.key(), it.value());
}

void OVTabManager::switchToIndexOfTab(const std::function<bool(const OVTab &)> &match)
{
    const QList<OVTab> tabs = enabledTabs();
    for (const OVTab &tab : tabs) {
        if (!match(tab))
            continue;
        const QString id = tab.id;
        for (int index = 0; index < tabs.size(); ++index) {
            if (tabs.at(index).id == id) {
                // The index is fixed now and applied later; the guarded pointer covers a manager
                // that was reset in between.
                QPointer<OVTabManager> self(this);
                OVDispatch::async([self, index] {
                    if (self)
                        self->setActiveTabIndex(index);
                });
                return;
            }
        }
    }
}

void OVTabManager::switchToTabWithModuleName(const QString &moduleName)
{
    switchToIndexOfTab([&moduleName](const OVTab &tab) { return tab.moduleName == moduleName; });
}

void OVTabManager::switchToTabWithRawValue(qint64 rawValue)
{
    switchToIndexOfTab([rawValue](const OVTab &tab) { return tab.rawValue == rawValue; });
}

void OVTabManager::switchToTabForTabBarItem(QObject *tabBarItem)
{
    if (!tabBarItem)
        return;
    for (OVModule *module : OVModuleManager::sharedModuleManager()->modules()) {
        // Modules are matched by the identity of the item object. The search ends at the first
        // module that holds it, even when that module has no name and no switch follows.
        if (module && module->tabItem() == tabBarItem) {
            if (!module->name().isEmpty())
                switchToTabWithModuleName(module->name());
            return;
        }
    }
}
