#include "briefings/screens/OVBriefingSplitViewController.h"

#include "platform/foundation/OVMainThread.h"

OVBriefingSplitViewController::OVBriefingSplitViewController(QWidget *parent) : OVCustomSplitViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVBriefingSplitViewController"));
}

OVBriefingSplitViewController::OVBriefingSplitViewController(QWidget *contentsViewController, QWidget *detailsViewController,
                                                             QWidget *parent)
    : OVCustomSplitViewController(contentsViewController, detailsViewController, parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVBriefingSplitViewController"));
}

OVBriefingSplitViewController::~OVBriefingSplitViewController() = default;
