/*
 * Sets up a navigation frame around one message-centre view and closes it through the shared
 * dismiss helper.
 */
#include "home/screens/OVMessageCenterViewHostingController.h"

#include "news/screens/OVMessageCenterView.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVUIUtilities.h"

OVMessageCenterViewHostingController::OVMessageCenterViewHostingController(OVMessageCenterView *rootView, QWidget *parent)
    : OVNavigationController(rootView, parent), m_rootView(rootView)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVMessageCenterViewHostingController"));
    setNavigationBarHidden(true);
    // Qt deletes the frame once it accepts a close, so callers must not keep a plain pointer to it
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
}

OVMessageCenterViewHostingController::~OVMessageCenterViewHostingController() = default;

void OVMessageCenterViewHostingController::dismissAnimated()
{
    OVUIUtilities::dismiss(this);
}
