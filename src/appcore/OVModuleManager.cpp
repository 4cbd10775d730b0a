/*
 * Turns the configured module list into living module objects and answers lookups over them. A
 * fixed table pairs each class name with a factory; loading runs the factory, fills the module
 * from its entry, registers its indexer and synchronisation module if it is enabled, and stores it
 * in m_modules, which the other methods walk in order. A later permission list goes through
 * applyEnabledStatesFromArray, which only switches modules that exist. Favourite lookups may call
 * back into the shell to build a tab, and so give a module a handler it did not have before.
 */
#include "appcore/OVModuleManager.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"

#include "applications/OVModuleApplications.h"
#include "briefings/OVModuleBriefing.h"
#include "briefings/screens/OVBriefingWidgetViewController.h"
#include "core/OVAppCoreServices.h"
#include "documentation/OVModuleDocumentation.h"
#include "documentation/screens/OVDocumentWidgetViewController.h"
#include "documentation/search/OVIndexManager.h"
#include "eforms/OVModuleEForms.h"
#include "eforms/screens/OVEFormsWidgetViewController.h"
#include "eforms/screens/eReportingViewController.h"
#include "home/OVConfirmationsAutomatedSync.h"
#include "home/OVModuleConfirmation.h"
#include "home/OVModuleHome.h"
#include "home/OVModuleMemo.h"
#include "home/OVModuleNotices.h"
#include "home/OVSynchronizeConfirmations.h"
#include "home/screens/OVConfirmationWidgetViewController.h"
#include "home/screens/OVHomeWidgetViewController.h"
#include "home/screens/OVMemoWidgetViewController.h"
#include "home/screens/OVNoticesWidgetViewController.h"
#include "model/Favorite.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleIndexer.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"
#include "sync/OVBriefingAutomatedSync.h"
#include "sync/OVEFormsAutomatedSync.h"
#include "sync/OVSynchronizationManager.h"
#include "transfer/area/OVModuleTransfer.h"
#include "weblinks/OVModuleWebInterface.h"

#include <functional>

namespace {

using Factory = std::function<OVModule *()>;

// Modules include no screen: the registry makes each module's home widget and hands it over.
// The module keeps the widget until a screen (the widget strip) takes it in; a widget no screen
// took goes with its module.
template <typename Module>
Module *moduleManagerWithWidget(Module *module, QWidget *widget)
{
    module->setWidgetViewController(widget);
    // The widget is also the context object of this connection, so if a screen deletes the widget
    // first, Qt drops the connection and the lambda never sees a dead pointer. A widget with a
    // parent at that moment belongs to that parent and is left alone.
    QObject::connect(module, &QObject::destroyed, widget, [widget] {
        if (!widget->parent())
            delete widget;
    });
    return module;
}

// The table is built once, on the first call, but every run of a factory makes a new module. Its
// order decides only the order of moduleClassNames; the registry's own order comes from the
// configuration.
const QList<QPair<QString, Factory>> &factories()
{
    static const QList<QPair<QString, Factory>> table = {
        {QStringLiteral("OVModuleHome"),
         []() -> OVModule * {
             auto *module = new OVModuleHome();
             // The preference is read while the factory runs, so a home module made with the check
             // switched off has no widget, and switching the check on later does not give it one
             // until the module is made again.
             if (!OVPreferences::sharedInstance()->checkServerStatusEnabled())
                 return module;
             return moduleManagerWithWidget(module, new OVHomeWidgetViewController());
         }},
        {QStringLiteral("OVModuleBriefing"),
         [] {
             auto *module = new OVModuleBriefing();
             module->setBriefingsAutomatedSync(new OVBriefingAutomatedSync(QStringLiteral("OVSynchronizeBriefings"), module));
             return moduleManagerWithWidget(module, new OVBriefingWidgetViewController(module));
         }},
        {QStringLiteral("OVModuleDocumentation"),
         [] {
             auto *module = new OVModuleDocumentation();
             module->setConfirmationsAutomatedSync(
                 new OVConfirmationsAutomatedSync(QStringLiteral("OVSynchronizeDocuments"), module));
             // This module and the eForms module take their widget through
             // adoptWidgetViewController, so the deletion hook of moduleManagerWithWidget is not
             // set for them.
             module->adoptWidgetViewController(new OVDocumentWidgetViewController(module));
             return module;
         }},
        {QStringLiteral("OVModuleEForms"),
         [] {
             auto *module = new OVModuleEForms();
             module->setEFormsAutomatedSync(new OVEFormsAutomatedSync(QStringLiteral("OVSynchronizeEReports"), module));
             module->adoptWidgetViewController(new OVEFormsWidgetViewController(module));
             return module;
         }},
        {QStringLiteral("OVModuleApplications"), [] { return new OVModuleApplications(); }},
        {QStringLiteral("OVModuleNotices"), [] { return moduleManagerWithWidget(new OVModuleNotices(), new OVNoticesWidgetViewController()); }},
        {QStringLiteral("OVModuleConfirmation"),
         [] {
             auto *module = new OVModuleConfirmation();
             return moduleManagerWithWidget(module, new OVConfirmationWidgetViewController(module));
         }},
        {QStringLiteral("OVModuleTransfer"), [] { return new OVModuleTransfer(); }},
        {QStringLiteral("OVModuleWebInterface"), [] { return new OVModuleWebInterface(); }},
        {QStringLiteral("OVModuleMemo"), [] { return moduleManagerWithWidget(new OVModuleMemo(), new OVMemoWidgetViewController()); }},
    };
    return table;
}

// Text needs its own parser because QVariant::toBool takes nearly all non-empty text as true: "no"
// would switch a module on. A missing "enabled" key arrives as an invalid QVariant and gives
// false.
bool enabledValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return OVPreferences::boolFromText(value.toString());
    return value.toBool();
}

}

OVModuleManager *OVModuleManager::sharedModuleManager()
{
    // The constructor and destructor are private, so creation and deletion are passed in as
    // lambdas written inside a member, where both are accessible.
    return OVSharedInstance<OVModuleManager>::get([] { return new OVModuleManager; },
                                                  [](OVModuleManager *instance) { delete instance; });
}

void OVModuleManager::resetSharedModuleManager()
{
    OVSharedInstance<OVModuleManager>::reset();
}

OVModuleManager::OVModuleManager() = default;

// Each deleted module removes itself from the manager's QObject children, so none is deleted
// twice. A replaced module still waiting for its deleteLater is no longer in m_modules, but as a
// child it goes with the QObject base.
OVModuleManager::~OVModuleManager()
{
    for (auto &entry : m_modules)
        delete entry.second;
}

QStringList OVModuleManager::moduleClassNames()
{
    QStringList names;
    for (const auto &entry : factories())
        names.append(entry.first);
    return names;
}

OVModule *OVModuleManager::moduleWithClassName(const QString &className)
{
    for (const auto &entry : factories())
        if (entry.first == className)
            return entry.second();
    return nullptr;
}

void OVModuleManager::reloadModules()
{
    loadModulesFromArray(OVPreferences::sharedInstance()->availableModules());
}

// The array is merged into the registry rather than swapped for it: a class that the new array
// leaves out keeps its present module.
void OVModuleManager::loadModulesFromArray(const QVariantList &array)
{
    OV_ASSERT_MAIN_THREAD();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    for (const QVariant &item : array) {
        // An item that is not a map becomes an empty one; its class name is then empty, matches no
        // factory, and the item is skipped.
        const QVariantMap entry = item.toMap();
        const QString className = entry.value(QStringLiteral("class")).toString();
        OVModule *module = moduleWithClassName(className);
        if (!module)
            continue;
        // From here the manager owns the module that the factory handed out.
        module->setParent(this);
        module->setTitle(entry.value(QStringLiteral("title")).toString());
        module->setName(entry.value(QStringLiteral("name")).toString());
        module->setIsEnabled(enabledValue(entry.value(QStringLiteral("enabled"))));
        if (module->isEnabled()) {
            if (module->shouldIndexContents() && module->moduleIndexer())
                OVIndexManager::sharedIndexManager()->registerModuleIndexer(module->moduleIndexer());
            if (module->synchronizeModule())
                OVSynchronizationManager::shared()->registerSynchronizeModule(module->synchronizeModule());
        }
        bool replaced = false;
        // A replacement keeps the position of the old module: classes A, B, A give the list A, B,
        // where A is the module of the third entry. The old object goes through deleteLater, so
        // code further up the stack that still holds its pointer can finish first.
        for (auto &known : m_modules) {
            if (known.first == className) {
                known.second->deleteLater();
                known.second = module;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_modules.append(qMakePair(className, module));
        // The flag lands in the settings under the module's name: a configured name must not be
        // able to overwrite an unrelated setting.
        if (module->name().startsWith(QLatin1String("module")))
            preferences->setBool(module->isEnabled(), module->name());
    }
}

bool OVModuleManager::applyEnabledStatesFromArray(const QVariantList &array)
{
    OV_ASSERT_MAIN_THREAD();
    bool changed = false;
    for (const QVariant &item : array) {
        const QVariantMap entry = item.toMap();
        OVModule *module = moduleByClassName(entry.value(QStringLiteral("class")).toString());
        // Class and name must both match, so an entry that gives a known class another name
        // changes nothing. No module is made, removed or moved here, and pointers held elsewhere
        // stay valid.
        if (!module || module->name() != entry.value(QStringLiteral("name")).toString())
            continue;
        const bool enabled = enabledValue(entry.value(QStringLiteral("enabled")));
        // An entry that repeats the present state is passed over, which avoids a second
        // registration and keeps the return value false when nothing changed.
        if (module->isEnabled() == enabled)
            continue;
        module->setIsEnabled(enabled);
        changed = true;
        if (enabled) {
            if (module->shouldIndexContents() && module->moduleIndexer())
                OVIndexManager::sharedIndexManager()->registerModuleIndexer(module->moduleIndexer());
            if (module->synchronizeModule())
                OVSynchronizationManager::shared()->registerSynchronizeModule(module->synchronizeModule());
        }
        if (module->name().startsWith(QLatin1String("module")))
            OVPreferences::sharedInstance()->setBool(enabled, module->name());
    }
    return changed;
}

OVModule *OVModuleManager::moduleByClassName(const QString &className) const
{
    for (const auto &entry : m_modules)
        if (entry.first == className)
            return entry.second;
    return nullptr;
}

OVModule *OVModuleManager::moduleByName(const QString &name) const
{
    // With duplicate names the first module in registry order wins.
    for (const auto &entry : m_modules)
        if (entry.second->name() == name)
            return entry.second;
    return nullptr;
}

OVModule *OVModuleManager::moduleForFavorite(Favorite *favorite) const
{
    if (!favorite || !favorite->refEntity())
        return nullptr;
    return firstModuleWhoseFavoritesHandler(
        [favorite](OVModuleFavoritesHandlerProtocol *handler) { return handler->canHandleFavorite(favorite); });
}

OVModule *OVModuleManager::moduleForFavoriteType(const QString &type) const
{
    // Capturing the type by reference is enough, because the predicate is used only while the call
    // below runs.
    return firstModuleWhoseFavoritesHandler(
        [&type](OVModuleFavoritesHandlerProtocol *handler) { return handler->canHandleFavoriteType(type); });
}

// Works in two passes so that no tab is built while a module with a ready handler can claim the
// favourite. The predicate can be asked twice about the same module, so it should have no side
// effects.
OVModule *OVModuleManager::firstModuleWhoseFavoritesHandler(
    const std::function<bool(OVModuleFavoritesHandlerProtocol *)> &claims) const
{
    for (const auto &entry : m_modules) {
        OVModuleFavoritesHandlerProtocol *handler = entry.second->moduleFavoritesHandler();
        if (handler && claims(handler))
            return entry.second;
    }
    // Modules whose handler is the root screen of a tab not built yet have none so far.
    for (const auto &entry : m_modules) {
        // A false answer means that nothing was built, so the refusal from the first pass still
        // stands. After a build the handler is fetched anew, and the search stops at the first
        // claim, which leaves the later tabs unbuilt. The builder must not change the module list,
        // since this loop is walking it.
        if (!buildTabOfModule(entry.second, ModuleTabNeed::favoritesHandler))
            continue;
        OVModuleFavoritesHandlerProtocol *handler = entry.second->moduleFavoritesHandler();
        if (handler && claims(handler))
            return entry.second;
    }
    return nullptr;
}

// False covers three cases: no module, no builder installed, and a builder that built nothing.
// Callers need not tell them apart, as in each the module's handlers are what they were.
bool OVModuleManager::buildTabOfModule(OVModule *module, ModuleTabNeed need) const
{
    OV_ASSERT_MAIN_THREAD();
    return module && m_moduleTabBuilder && m_moduleTabBuilder(module, need);
}

QList<OVModule *> OVModuleManager::modules() const
{
    QList<OVModule *> modules;
    for (const auto &entry : m_modules)
        modules.append(entry.second);
    return modules;
}

void OVModuleManager::setupModulesWithAppUpdateState(OVAppUpdateState state)
{
    OV_ASSERT_MAIN_THREAD();
    // modules() returns a list of its own, so this loop does not walk m_modules itself while the
    // modules run their setup.
    for (OVModule *module : modules())
        module->setupModuleWithAppUpdateState(state);
}

QString OVModuleManager::checkModuleDataBeforeSignOut() const
{
    QString result;
    // Disabled modules are asked too. The warnings "A" and "B" with a silent module between them
    // give "\nA\nB"; the silent one adds no empty line.
    for (OVModule *module : modules()) {
        const QString warning = module->checkModuleDataBeforeLogout();
        if (!warning.isEmpty())
            result = result + QLatin1Char('\n') + warning;
    }
    return result;
}
