/*
 * Forwards a link to the opener the app has at that moment; the two delegate routes differ only
 * while there is no delegate, and once there is one its refusal is final, with no second try on
 * the desktop.
 */
#include "appcore/OVAppLinks.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OrvantaAppDelegate.h"

#include <QDesktopServices>
#include <QVariantMap>

namespace OVAppLinks {

bool openThroughDelegate(const QUrl &url)
{
    OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared();
    return delegate && delegate->openURL(url);
}

bool openThroughDelegateOrDesktop(const QUrl &url)
{
    if (OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared())
        return delegate->openURL(url);
    return QDesktopServices::openUrl(url);
}

bool openThroughHandler(const QUrl &url)
{
    OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler();
    return handler && handler->openURL(url, QVariantMap());
}

}
