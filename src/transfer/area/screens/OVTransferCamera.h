#pragma once

#include <QImage>
#include <functional>
#include <memory>

class QWidget;

// The camera the Transfer Area tab takes photos with. Made through the on-demand module (the
// camera library loads only when a photo is taken); a device without a camera counts as one the
// crew may not use (restricted). Tests install their own. Main thread.
class OVTransferCamera
{
public:
    enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };
    using Factory = std::function<std::unique_ptr<OVTransferCamera>()>;

    virtual ~OVTransferCamera() = default;
    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for access; granted comes back on the main thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
    // A screen with the camera's picture and the take and cancel buttons, made as a child of
    // parent: captured hears the photo once, cancelled a cancel or a camera that fails.
    virtual QWidget *createCaptureView(QWidget *parent, std::function<void(const QImage &photo)> captured,
                                       std::function<void()> cancelled) = 0;

    // The camera of the on-demand module, or the one a test installed; null when neither is there.
    static std::unique_ptr<OVTransferCamera> create();
    // Null restores the on-demand module's.
    static void setFactory(Factory factory);
};
