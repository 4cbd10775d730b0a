/*
 * Keeps one on/off switch in the standard user defaults and reads it afresh at each call.
 */
#include "ui/OVTabletLayout.h"

#include "platform/foundation/OVUserDefaults.h"

#include <QVariant>

namespace OVTabletLayout {

bool isNewTabletLayout()
{
    const QVariant value = OVUserDefaults::standardUserDefaults()->objectForKey(newTabletLayoutKey());
    // An invalid variant converts to false, so testing for it first is what makes an unset switch
    // count as on.
    return !value.isValid() || value.toBool();
}

void setNewTabletLayout(bool on)
{
    OVUserDefaults::standardUserDefaults()->setBool(on, newTabletLayoutKey());
}

}
