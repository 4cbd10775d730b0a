/*
 * Holds the shared table of operations that other parts install, and reports which of the listed
 * ones are still empty. The shared instance is made on first use with nothing installed, and
 * reset() goes through the same holder.
 */
#include "core/OVAppCoreServices.h"

#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/foundation/OVSeams.h"

QStringList OVAppCoreServices::missingServices() const
{
    // An empty std::function converts to false, which is what marks a service as missing. The list
    // is kept by hand, so a member is reported only if it has a row here, and the rows set the
    // order of the result.
    const std::pair<const char *, bool> services[] = {
        {"configureCredentialsItems", bool(configureCredentialsItems)},
        {"authenticateWithBioMetrics", bool(authenticateWithBioMetrics)},
        {"switchToModuleTab", bool(switchToModuleTab)},
        {"moduleByName", bool(moduleByName)},
        {"moduleForFavorite", bool(moduleForFavorite)},
        {"moduleForFavoriteType", bool(moduleForFavoriteType)},
        {"modules", bool(modules)},
    };
    QStringList missing;
    for (const auto &[name, installed] : services) {
        if (!installed)
            missing << QString::fromLatin1(name);
    }
    return missing;
}

void OVAppCoreServices::logMissingServices() const
{
    const QStringList missing = missingServices();
    // Skipped for an empty list, which would otherwise log a heading with no names.
    if (!missing.isEmpty())
        OVLog::info(QStringLiteral("App core services not installed: ") + missing.join(QStringLiteral(", ")));
}

OVAppCoreServices &OVAppCoreServices::current()
{
    return *OVSharedInstance<OVAppCoreServices>::get([] { return new OVAppCoreServices; });
}

void OVAppCoreServices::reset()
{
    OVSharedInstance<OVAppCoreServices>::reset();
}

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVAppCoreServices, OVAppCoreServices::current(), configureCredentialsItems, authenticateWithBioMetrics, switchToModuleTab, moduleByName, moduleForFavorite, moduleForFavoriteType, modules, isAppUpdateAvailable, openAppURL);
