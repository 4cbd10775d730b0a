#pragma once

#include <QString>
#include <functional>

class QWidget;

// Reads a QR code from a live camera picture. Made through the on-demand module (the camera
// library loads only when a scan starts); where no camera exists the caller lets the user pick a
// picture instead. Main thread.
class OVQRCodeCameraScanner
{
public:
    virtual ~OVQRCodeCameraScanner() = default;
    // Whether the system offers a camera at all.
    virtual bool hasCamera() const = 0;
    // A screen with the camera's picture and a cancel button, made as a child of parent: found
    // hears the first code's text once, cancelled hears a cancel or a camera that fails. The
    // screen stops the camera when either has been called.
    virtual QWidget *createScannerView(QWidget *parent, std::function<void(const QString &text)> found,
                                       std::function<void()> cancelled) = 0;
};
