#include "core/OVExternalURL.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "platform/application/OVURLOpener.h"

namespace OVExternalURL {

void alertUnopened(const QString &what)
{
    OVAlertPresenter::presentAlert(OVLocalizedString("Error"), OVLocalizedString("No application could open %1").arg(what));
}

bool open(const QUrl &url)
{
    if (OVURLOpener::openURL(url))
        return true;
    alertUnopened(url.toDisplayString());
    return false;
}

}
