#include "diagnostics/screens/OVDiagnosticsServices.h"

OVDiagnosticsServices &OVDiagnosticsServices::shared()
{
    static OVDiagnosticsServices services;
    return services;
}

void OVDiagnosticsServices::reset()
{
    shared() = OVDiagnosticsServices();
}
