#pragma once

#include <QImage>
#include <functional>

class QWidget;

// The Transfer Area tab's camera lent to another screen: a capture screen on a window-modal sheet
// over the screen that asks, which goes once it has answered. Main thread.
namespace OVTransferCameraSheet {

// Whether a camera the crew may use is there.
bool isAvailable();
// Shows the sheet over parent's window; captured hears the photo once, or a null image for a
// cancel or a missing camera.
void capture(QWidget *parent, std::function<void(const QImage &photo)> captured);

}
