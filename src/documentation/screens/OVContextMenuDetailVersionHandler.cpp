/*
 * Builds the menu of a version row and carries out the chosen action. The version is held nowhere:
 * the menu and the action both read it afresh from the menu's cell, so each step copes with there
 * being none. Whether the document may be exported decides if the copy entry is offered, and it is
 * checked again when the copy runs.
 */
#include "documentation/screens/OVContextMenuDetailVersionHandler.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentManager.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/logging/OVLog.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenu.h"
#include "ui/OVTableViewCell.h"

#include <QCoreApplication>

namespace {
const QString copyToTransferId = QStringLiteral("CopyToTransferAction");
const QString resetId = QStringLiteral("ResetAction");
}

DocumentVersion *OVContextMenuDetailVersionHandler::version() const
{
    OVContextMenu *menu = contextMenu();
    OVTableViewCell *cell = menu ? menu->cell() : nullptr;
    // A cell that shows some other kind of entity gives null through the cast, the same answer as
    // no menu or no cell.
    return cell ? dynamic_cast<DocumentVersion *>(cell->cellEntityObject()) : nullptr;
}

OVContextMenuItemList OVContextMenuDetailVersionHandler::contextMenuItems() { return documentMenuItems(); }

OVContextMenuItemList OVContextMenuDetailVersionHandler::documentMenuItems() const
{
    DocumentVersion *shown = version();
    Document *document = shown ? shown->document() : nullptr;
    if (!document || !document->isExportable().toBool())
        return {};
    OVContextMenu *menu = contextMenu();
    return {OVContextMenuItem::contextMenuItemWithItemId(copyToTransferId, OVLocalizedString("Copy to transfer"), menu ? menu->cell() : nullptr)};
}

void OVContextMenuDetailVersionHandler::handleAction(const QString &actionId)
{
    if (actionId == copyToTransferId)
        copyToTransfer(version());
    else if (actionId == resetId)
        resetDocument(version());
    else
        OVContextMenuDefaultHandler::handleAction(actionId);
}

void OVContextMenuDetailVersionHandler::copyToTransfer(DocumentVersion *version)
{
    Document *document = version ? version->document() : nullptr;
    // Checked here as well because the method is public and can be called without the menu; a
    // refused call leaves the last copy error as it was.
    if (!document || !document->isExportable().toBool())
        return;
    OVDocumentManager manager;
    OVError error;
    if (manager.copyVersionToTransfer(version, &error)) {
        m_lastCopyError.reset();
        return;
    }
    m_lastCopyError = error;
    OVLog::error(QStringLiteral("Copy to transfer failed: %1").arg(error.description()));
    QString message = OVLocalizedString("The document could not be copied to the transfer area.");
    if (!error.text().isEmpty())
        message += QStringLiteral("\n\n") + error.text();
    auto *alert = new OVAlertController(OVLocalizedString("Error"), message, QMessageBox::Warning);
    alert->setObjectName(QStringLiteral("copyToTransferErrorAlert"));
    alert->show(true);
}

void OVContextMenuDetailVersionHandler::resetDocument(DocumentVersion *version)
{
    if (!version)
        return;
    OVDocumentManager manager;
    manager.resetVersion(version);
    manager.resetFileForVersion(version);
    // Saved last, so that one save covers both resets.
    OVPersistency::sharedPersistency()->saveContext();
}
