/*
 * Works out and sets the badge of a home tab and links the tab to the documents synchronisation.
 * The counts are ranked, not added, and modules are looked up by name on each call, with a missing
 * one giving null or false.
 */
#include "home/OVHomeDocumentBadge.h"

#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

namespace OVHomeDocumentBadge {

// With nothing expired, 3 to confirm and 5 new on the server, the badge is "3"; one expired item
// turns it into "WARNING".
std::optional<QString> badgeValue(qint64 expired, qint64 toConfirm, std::optional<qint64> newOnServer)
{
    if (expired >= 1)
        return OVLocalizedString("WARNING");
    if (toConfirm >= 1)
        return QString::number(toConfirm);
    if (newOnServer && *newOnServer >= 1)
        return QString::number(*newOnServer);
    return std::nullopt;
}

void apply(OVModule *module, const std::optional<QString> &value)
{
    // Without a theme the badge keeps its colour, but the value is still set.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        module->setBadgeColor(theme->colorForName(QStringLiteral("errorColor")));
    module->setBadgeValue(value);
}

OVSynchronizeModule *documentsModule()
{
    return OVSynchronizationManager::shared()->synchronizeModuleByName(QStringLiteral("OVSynchronizeDocuments"));
}

bool followDocumentsRuns(OVModule *module, std::function<void(int oldState, int newState)> changed)
{
    OVSynchronizeModule *documents = documentsModule();
    if (!documents)
        return false;
    // Each call adds another connection, so a module should call this once.
    QObject::connect(documents, &OVSynchronizeModule::syncStateChanged, module, std::move(changed));
    return true;
}

OVModule *moduleByName(const QString &name)
{
    // The lookup function itself may be unset, which counts as no module.
    const auto &lookup = OVAppCoreServices::current().moduleByName;
    return lookup ? lookup(name) : nullptr;
}

bool isModuleEnabled(const QString &name)
{
    OVModule *module = moduleByName(name);
    return module && module->isEnabled();
}

} // namespace OVHomeDocumentBadge
