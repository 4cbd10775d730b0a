#pragma once

#include "ui/OVNavigationController.h"
#include "ui/OVPopoverContentViewController.h"

#include <QSize>
#include <QVBoxLayout>

// Shows a side screen of the reader in a popover card or sheet under a bar of its own, where the
// screen's items (a container's switch, the bookmarks' Add and Edit) stand and deeper screens
// are pushed. Main thread only.
class PVSideScreenHost : public OVPopoverContentViewController
{
public:
    PVSideScreenHost(QWidget *screen, const QSize &size)
    {
        setObjectName(QStringLiteral("PVSideScreenHost"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigation = new OVNavigationController(screen, this);
        layout->addWidget(m_navigation);
        setPreferredContentSize(size);
    }
    OVNavigationController *navigation() const { return m_navigation; }

private:
    OVNavigationController *m_navigation = nullptr;
};
