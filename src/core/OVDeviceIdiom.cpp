#include "core/OVDeviceIdiom.h"

#include "platform/foundation/OVUserDefaults.h"

OVUserInterfaceIdiom OVCurrentUserInterfaceIdiom()
{
    const QString value = OVUserDefaults::standardUserDefaults()->stringForKey(kOVUserInterfaceIdiomKey);
    return value.compare(QStringLiteral("phone"), Qt::CaseInsensitive) == 0 ? OVUserInterfaceIdiom::Phone
                                                                              : OVUserInterfaceIdiom::Pad;
}
