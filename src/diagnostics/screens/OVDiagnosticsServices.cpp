/*
 * Keeps one set of operations in a function-local static, made on the first call of shared().
 * reset() assigns an empty set into that same object, so references to it stay valid.
 */
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "platform/foundation/OVSeams.h"

OVDiagnosticsServices &OVDiagnosticsServices::shared()
{
    static OVDiagnosticsServices services;
    return services;
}

void OVDiagnosticsServices::reset()
{
    shared() = OVDiagnosticsServices();
}

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVDiagnosticsServices, OVDiagnosticsServices::shared(), synchronizationController, moduleByName, openConfigurationURL, presentSettings, presentEnvironmentVariables, indexFileSize, indexEntriesCount, startIndexing, resetIndex, observeIndex, restartPeerStore);
