#pragma once

#include "webforms/bridge/OVOrvantaHandlerJS.h"
#include "webforms/screens/OVWebPageDeviceFunctions.h"

#include <QWidget>

// The bridge of the plain web page screen: the base bridge with the desktop's device functions
// (OVWebPageDeviceFunctions) in place from the start. Main thread only.
class OVWebFormOrvantaHandlerJS : public OVOrvantaHandlerJS
{
public:
    explicit OVWebFormOrvantaHandlerJS(QWidget *presentingView = nullptr);

    // The device functions in use, if they are the desktop's.
    OVWebPageDeviceFunctions *webPageDeviceFunctions() const { return dynamic_cast<OVWebPageDeviceFunctions *>(deviceFunctions()); }
    QString lastMessagePath() const;
    OVQRCodeReaderWrapper *qrCodeReaderWrapper() const;
    OVActivityIndicatorView *ovActivityIndicatorView() const;
    float highestUploadProgress() const;
};
