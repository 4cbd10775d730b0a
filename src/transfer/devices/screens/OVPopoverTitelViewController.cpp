/*
 * Builds a one-button panel that names the connected device and ends the connection when clicked.
 * The title and the click each read the connection state for themselves from the shared peer
 * handler and connection manager, and both look at the radio peers before TCP. The click therefore
 * acts on the connection that exists at that moment, even if the title was set earlier. Theme
 * changes reach the panel through the notification centre for as long as it lives.
 */
#include "transfer/devices/screens/OVPopoverTitelViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/OVProtocolMessageManager.h"
#include "transfer/devices/OVProtocolStatus.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QPushButton>
#include <QVBoxLayout>

OVPopoverTitelViewController::OVPopoverTitelViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("connectedPeerPopover"));
    setMinimumSize(preferredContentSize());
    resize(preferredContentSize());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_disconnectButton = new QPushButton(this);
    m_disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    m_disconnectButton->setMinimumHeight(44);
    layout->addWidget(m_disconnectButton);
    connect(m_disconnectButton, &QPushButton::clicked, this, &OVPopoverTitelViewController::disconnectButtonAction);
    updateDisconnectButtonTitle();
    applyTheme();
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                [this](const OVNotification &) { applyTheme(); });
}

OVPopoverTitelViewController::~OVPopoverTitelViewController()
{
    // The observer's closure holds this object's raw pointer, so it is taken off before the object
    // goes.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPopoverTitelViewController::applyTheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeView(this);
        setAutoFillBackground(true);
        theme->customizeButton(m_disconnectButton);
    }
}

void OVPopoverTitelViewController::updateDisconnectButtonTitle()
{
    // Stays as the title's name when there is no radio peer and TCP is down or has given no device
    // name.
    QString name = OVLocalizedString("No name found");
    const QHash<OVPeerSessionPeerID, OVPeer> connected = OVMultiPeerHandler::shared()->connectedPeersDict();
    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    if (!connected.isEmpty()) {
        // The hash has no defined order, so with several peers connected the one named here is
        // arbitrary.
        name = connected.cbegin().key().displayName();
    } else if (manager->isTCPConnected() && !manager->connectedDeviceName().isEmpty()) {
        name = manager->connectedDeviceName();
    }
    // The name is another device's text: shown as it is, never as markup.
    m_disconnectButton->setText(OVLocalizedString("Disconnect from: ") + name);
}

void OVPopoverTitelViewController::disconnectCurrentPeer()
{
    OVMultiPeerHandler *handler = OVMultiPeerHandler::shared();
    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    if (!handler->connectedPeersDict().isEmpty()) {
        // Radio peers take precedence: while there is one, a TCP connection that is also open is
        // not closed by this call.
        handler->disconnect();
    } else if (manager->isTCPConnected()) {
        OVProtocolMessageHandlerImpl *protocolHandler = manager->protocolMessageHandler();
        // The close message has to go out before closeConnection, because it travels over the
        // connection that call ends.
        protocolHandler->sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
            int(OVProtocolStatus::connectionClose), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            protocolHandler->initialCustomProperties()));
        protocolHandler->closeConnection();
        OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Disconnected"), QStringLiteral("checkmark.circle"));
    }
    // Runs in each case, even when nothing was connected, so the remembered peer is cleared by the
    // tap itself.
    OVPreferences::sharedInstance()->setLastConnectedPeerID(QString());
    // window() returns this widget itself when it is top-level, and then it closes directly.
    // Inside a popover the surrounding window is closed instead.
    if (QWidget *popover = window(); popover && popover != this)
        popover->close();
    else
        close();
}

void OVPopoverTitelViewController::disconnectButtonAction()
{
    disconnectCurrentPeer();
}
