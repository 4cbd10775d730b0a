/*
 * Keeps a connect and a connected button in step with the device links and opens the matching
 * screen when one is clicked. Three notifications about radio peers and TCP lead to refresh, which
 * asks both connection singletons for the present state and shows exactly one of the buttons. The
 * object is a child of the screen, so it ends with it.
 */
#include "transfer/devices/screens/OVDeviceConnectionBarButtons.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "transfer/devices/screens/OVPopoverTitelViewController.h"
#include "ui/OVUIUtilities.h"

#include <QToolButton>

OVDeviceConnectionBarButtons::OVDeviceConnectionBarButtons(QWidget *screen) : QObject(screen), m_screen(screen)
{
    OV_ASSERT_MAIN_THREAD();
    m_connectButton = new QToolButton(screen);
    m_connectButton->setObjectName(QStringLiteral("deviceConnectButton"));
    m_connectButton->setAutoRaise(true);
    m_connectButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("antenna.radiowaves.left.and.right")));
    m_connectButton->setToolTip(OVLocalizedString("Connect"));
    m_disconnectButton = new QToolButton(screen);
    m_disconnectButton->setObjectName(QStringLiteral("deviceDisconnectButton"));
    m_disconnectButton->setAutoRaise(true);
    m_disconnectButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("checkmark.circle")));
    m_disconnectButton->setToolTip(OVLocalizedString("Connected"));
    // Without an icon of that name in the theme the buttons say what they do.
    for (QToolButton *button : {m_connectButton, m_disconnectButton}) {
        // Both buttons get a text even when they have an icon. The style then decides which of the
        // two shows, so a null icon gives a readable button and not an empty one.
        button->setText(button->toolTip());
        button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
    connect(m_connectButton, &QToolButton::clicked, this, [this] { showDeviceConnection(); });
    connect(m_disconnectButton, &QToolButton::clicked, this, [this] { showConnectedPeerPopover(); });
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    for (const QString &name : {OVDeviceLinkNames::peerSessionDidChangeStateNotification(), OVDeviceLinkNames::tcpDidConnectNotification(),
                                OVDeviceLinkNames::tcpLostConnectionNotification()})
        center->addMainQueueObserver(this, name, [this](const OVNotification &) { refresh(); });
    // A link may already be up when the screen is made, and no new report would come for it, so
    // the first state is read here.
    refresh();
}

OVDeviceConnectionBarButtons::~OVDeviceConnectionBarButtons()
{
    // The observers capture this, so they must be gone before the object is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

bool OVDeviceConnectionBarButtons::isConnected() const
{
    return !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty() || OVDeviceConnectionManager::shared()->isTCPConnected();
}

void OVDeviceConnectionBarButtons::refresh()
{
    // The state is read anew and not taken from the notification, so repeated reports, or reports
    // in another order, end in the same result.
    const bool connected = isConnected();
    m_connectButton->setVisible(!connected);
    m_disconnectButton->setVisible(connected);
}

QDialog *OVDeviceConnectionBarButtons::showDeviceConnection()
{
    auto *screen = new OVDeviceConnectionViewController;
    return screen->showFrom(m_screen);
}

QWidget *OVDeviceConnectionBarButtons::showConnectedPeerPopover()
{
    auto *popover = new OVPopoverTitelViewController;
    // Each click makes a new popover, so closing one has to delete it or they would pile up.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    OVUIUtilities::showControllerAsPopover(popover, m_screen, m_disconnectButton);
    return popover;
}
