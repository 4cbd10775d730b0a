/*
 * Builds the context menu of a transfer file row and turns the chosen entry into a call on the
 * list's delegate. The entries carry string ids, and handleAction compares the id it gets with the
 * same strings, so an id must be changed in both places. Which transfer entry appears depends on
 * the connection state, read from the live connections or from a provider installed for the whole
 * process.
 */
#include "transfer/area/screens/OVContextMenuTransferHandler.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"
#include "transfer/area/screens/TransferViewCell.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "ui/OVContextMenu.h"
#include "ui/OVContextMenuItem.h"

namespace {

// Created on first use and returned by reference, so that the setter can replace it in place.
// While it is empty, the live connections are read.
std::function<OVContextMenuTransferHandler::ConnectionState()> &transferMenuConnectionProvider()
{
    static std::function<OVContextMenuTransferHandler::ConnectionState()> provider;
    return provider;
}

} // namespace

OVContextMenuTransferHandler::OVContextMenuTransferHandler(QObject *parent) : OVContextMenuDefaultHandler(parent) {}

OVContextMenuTransferHandler::ConnectionState OVContextMenuTransferHandler::connectionState()
{
    if (const auto &provider = transferMenuConnectionProvider())
        return provider();
    ConnectionState state;
    state.radioPeerConnected = !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty();
    state.tcpConnected = OVDeviceConnectionManager::shared()->isTCPConnected();
    const auto &peerStore = OVTransferAreaHooks::shared().isPeerStoreConnected;
    // The hook is tested before it is called; an unset one counts as not connected.
    state.peerStoreConnected = peerStore && peerStore();
    return state;
}

void OVContextMenuTransferHandler::setConnectionStateProvider(std::function<ConnectionState()> provider)
{
    transferMenuConnectionProvider() = std::move(provider);
}

OVContextMenuItemList OVContextMenuTransferHandler::contextMenuItems()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVContextMenuItemList items;
    auto add = [&items](const char *itemId, const char *title) {
        // Only the title is localized. The id stays fixed, or handleAction would not recognise it.
        items.append(OVContextMenuItem::contextMenuItemWithItemId(QLatin1String(itemId), OVLocalizedString(title)));
    };
    add("CopyAction", "Copy to");
    add("MoveAction", "Move to");
    if (preferences->transferExportEnabled())
        add("ExportAction", "Export file");
    add("OpenInAction", "Open in");
    if (preferences->multiPeerModeEnabled() || preferences->tcpModeEnabled()) {
        const ConnectionState state = connectionState();
        // Radio comes first: with both links up only "TransferAction" is offered. The two entries
        // share a title and differ in id, which selects the delegate method. peerStoreConnected
        // plays no part here.
        if (state.radioPeerConnected)
            add("TransferAction", "Transfer to other Device");
        else if (state.tcpConnected)
            add("TransferItemToNonAppleAction", "Transfer to other Device");
    }
    add("DeleteAction", "Delete");
    return items;
}

OVFileItem OVContextMenuTransferHandler::fileItem() const
{
    if (!contextMenu())
        return {};
    // The cast gives null for a cell of another class, which then yields the empty item.
    if (auto *cell = qobject_cast<TransferViewCell *>(contextMenu()->cell()))
        return cell->fileItem();
    return {};
}

OVContextMenuTransferHandlerDelegate *OVContextMenuTransferHandler::transferDelegate() const
{
    // Null when no delegate is set or when it implements only the base interface.
    return dynamic_cast<OVContextMenuTransferHandlerDelegate *>(menuHandlerDelegate());
}

void OVContextMenuTransferHandler::handleAction(const QString &actionId)
{
    OVContextMenuTransferHandlerDelegate *delegate = transferDelegate();
    const OVFileItem item = fileItem();
    // A known id without a delegate ends silently in its branch; it does not go on to the base
    // class.
    if (actionId == QLatin1String("ExportAction")) {
        if (delegate)
            delegate->exportFileItem(item);
    } else if (actionId == QLatin1String("CopyAction")) {
        if (delegate)
            delegate->copyFileItem(item);
    } else if (actionId == QLatin1String("MoveAction")) {
        if (delegate)
            delegate->moveFileItem(item);
    } else if (actionId == QLatin1String("TransferAction")) {
        if (delegate)
            delegate->transferItemToApple(item);
    } else if (actionId == QLatin1String("TransferItemToNonAppleAction")) {
        if (delegate)
            delegate->transferItemToNonApple(item);
    } else if (actionId == QLatin1String("DeleteAction")) {
        if (delegate)
            delegate->deleteFileItem(item);
    } else if (actionId == QLatin1String("OpenInAction")) {
        if (delegate)
            delegate->openInFileItem(item);
    } else {
        OVContextMenuDefaultHandler::handleAction(actionId);
    }
}
