#pragma once

#include "transfer/area/OVFileItem.h"
#include "ui/OVContextMenuDefaultHandler.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"

#include <functional>

// The transfer file list told which entry of a row's context menu was chosen.
class OVContextMenuTransferHandlerDelegate : public OVContextMenuDefaultHandlerDelegate
{
public:
    virtual void exportFileItem(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void copyFileItem(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void moveFileItem(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void deleteFileItem(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void transferItemToApple(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void transferItemToNonApple(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void openInFileItem(const OVFileItem &item) { Q_UNUSED(item); }
};

// The context menu of a transfer file row: copy, move, export (when the preference allows it),
// open in another application, send to a nearby device (radio when a radio peer is connected,
// else TCP when that link is up, and only with one of the two modes on) and delete. The chosen
// entry goes to the list with the row's file item.
class OVContextMenuTransferHandler : public OVContextMenuDefaultHandler
{
    Q_OBJECT
public:
    struct ConnectionState
    {
        bool radioPeerConnected = false;
        bool tcpConnected = false;
        // The peer-to-peer store sees another device.
        bool peerStoreConnected = false;

        // A device linked by radio or TCP (the peer store apart).
        bool deviceConnected() const { return radioPeerConnected || tcpConnected; }
    };

    explicit OVContextMenuTransferHandler(QObject *parent = nullptr);

    OVContextMenuItemList contextMenuItems() override;
    void handleAction(const QString &actionId) override;

    // The file item of the menu's cell; an empty item without one.
    OVFileItem fileItem() const;

    // The connections the transfer entry and the transfer area's bar depend on; by default the
    // radio session's peers, the TCP link of the device connection manager and the peer store's
    // (through the transfer area's hooks). Tests install their own (null restores).
    static ConnectionState connectionState();
    static void setConnectionStateProvider(std::function<ConnectionState()> provider);

private:
    OVContextMenuTransferHandlerDelegate *transferDelegate() const;
};
