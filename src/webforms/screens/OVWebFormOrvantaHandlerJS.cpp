/*
 * Gives the plain page's bridge the desktop device functions at construction and reads their state
 * back for the screen. Each accessor casts the installed functions anew, so once
 * setDeviceFunctions has put in another kind, or none, the accessors return an empty text, null or
 * 0.
 */
#include "webforms/screens/OVWebFormOrvantaHandlerJS.h"

#include "platform/foundation/OVMainThread.h"

OVWebFormOrvantaHandlerJS::OVWebFormOrvantaHandlerJS(QWidget *presentingView)
{
    OV_ASSERT_MAIN_THREAD();
    setDeviceFunctions(std::make_unique<OVWebPageDeviceFunctions>(presentingView));
}

QString OVWebFormOrvantaHandlerJS::lastMessagePath() const
{
    OVWebPageDeviceFunctions *functions = webPageDeviceFunctions();
    return functions ? functions->lastMessagePath() : QString();
}

OVQRCodeReaderWrapper *OVWebFormOrvantaHandlerJS::qrCodeReaderWrapper() const
{
    OVWebPageDeviceFunctions *functions = webPageDeviceFunctions();
    return functions ? functions->qrCodeReaderWrapper() : nullptr;
}

OVActivityIndicatorView *OVWebFormOrvantaHandlerJS::ovActivityIndicatorView() const
{
    OVWebPageDeviceFunctions *functions = webPageDeviceFunctions();
    return functions ? functions->ovActivityIndicatorView() : nullptr;
}

float OVWebFormOrvantaHandlerJS::highestUploadProgress() const
{
    OVWebPageDeviceFunctions *functions = webPageDeviceFunctions();
    return functions ? functions->highestUploadProgress() : 0;
}
