#pragma once

#include "ui/OVContextMenuDefaultHandler.h"

class DocumentVersion;

// The menu of a version row on a document's detail screen: "Copy to transfer" when the document
// may leave the documentation, and no favourites entry. The row's cell shows the version (its
// entity object). A copy that fails is shown to the user.
class OVContextMenuDetailVersionHandler : public OVContextMenuDefaultHandler
{
    Q_OBJECT
public:
    using OVContextMenuDefaultHandler::OVContextMenuDefaultHandler;

    OVContextMenuItemList contextMenuItems() override;
    OVContextMenuItemList documentMenuItems() const;
    void handleAction(const QString &actionId) override;
    void copyToTransfer(DocumentVersion *version);
    // Forgets the version's download and its file, then saves the main context.
    void resetDocument(DocumentVersion *version);

    // The version the menu is about: the entity of the menu's cell.
    DocumentVersion *version() const;
    std::optional<OVError> lastCopyError() const { return m_lastCopyError; }

private:
    std::optional<OVError> m_lastCopyError;
};
