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
    // A screen with the camera's picture (the back camera where there is one, QR codes only) and
    // cancel, switch-camera and torch buttons, made as a child of parent: found hears the first
    // code's text once, switched the description of each camera switched to, cancelled a cancel
    // or a camera that fails. The screen stops the camera when found or cancelled has been called.
    virtual QWidget *createScannerView(QWidget *parent, std::function<void(const QString &text)> found,
                                       std::function<void(const QString &camera)> switched, std::function<void()> cancelled) = 0;
};
