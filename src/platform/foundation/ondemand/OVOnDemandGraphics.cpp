#include "platform/foundation/OVOnDemandModule.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// The module's Qt Quick views (the web engine's among them) draw through the top-level window's
// OpenGL surface. On a display that gave no OpenGL context (a remote desktop, a virtual machine,
// an old driver) that surface cannot be made, and a window with such a view in it would fail to
// paint at all: there they draw by software instead, as they do offscreen, before the first of
// them is made. Runs as the module loads, once the loader has asked the display.
bool chooseQuickRenderer()
{
    if (!OVOnDemandModule::hasOpenGL())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

[[maybe_unused]] const bool ovOnDemandQuickRendererChosen = chooseQuickRenderer();

}
