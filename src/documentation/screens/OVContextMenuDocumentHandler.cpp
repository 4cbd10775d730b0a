/*
 * Turns the state of a document into menu entries and carries out the entry that was picked.
 * Entries and actions are joined only by the id strings below, and the document is read from the
 * menu's target again when the action arrives. Marking, copying and downloading record their
 * outcome in the last error and tell the user; a reset reports nothing. The download answers
 * through a callback that may outlive the handler, so its messages go through functions that need
 * no instance.
 */
#include "documentation/screens/OVContextMenuDocumentHandler.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenu.h"
#include "ui/OVUIUtilities.h"

namespace {
// An id offered by documentMenuItems needs its branch in handleAction, since an id not matched
// there goes to the base class.
const QString markOldId = QStringLiteral("MarkDocumentOld");
const QString markNewId = QStringLiteral("cMarkDocumentNew");
const QString documentCopyId = QStringLiteral("CopyToTransferAction");
const QString openFolderId = QStringLiteral("OpenContainingFolderAction");
const QString documentResetId = QStringLiteral("ResetAction");
const QString downloadId = QStringLiteral("DownloadAction");

// A document without any version counts as not downloaded, so its menu offers the download and not
// the reset.
bool lastVersionDownloaded(const Document *document)
{
    const DocumentVersion *version = document ? document->lastVersion() : nullptr;
    return version && version->isDownloaded().toBool();
}

void showDocumentSnackbar(const QString &text)
{
    OVUIUtilities::showSnackbarOnViewController(nullptr, text, OVUIUtilities::iconImageWithName(QStringLiteral("checkmark.circle")));
}
} // namespace

Document *OVContextMenuDocumentHandler::document() const { return dynamic_cast<Document *>(targetItem()); }

OVContextMenuDocumentHandlerDelegate *OVContextMenuDocumentHandler::documentDelegate() const
{
    return dynamic_cast<OVContextMenuDocumentHandlerDelegate *>(menuHandlerDelegate());
}

OVContextMenuItemList OVContextMenuDocumentHandler::contextMenuItems()
{
    OVContextMenuItemList items = OVContextMenuDefaultHandler::contextMenuItems();
    items << documentMenuItems();
    return items;
}

// A downloaded, exportable document with mark 0 gets "Mark document as old", "Copy to transfer"
// and "Reset", with "Open containing folder" before the reset if the delegate allows it. One that
// is not downloaded gets at most the folder entry and "Download document".
OVContextMenuItemList OVContextMenuDocumentHandler::documentMenuItems()
{
    Document *shown = document();
    if (!shown)
        return {};
    OVTableViewCell *cell = contextMenu() ? contextMenu()->cell() : nullptr;
    auto item = [cell](const QString &id, const char *title) {
        return OVContextMenuItem::contextMenuItemWithItemId(id, OVLocalizedString(title), cell);
    };
    OVContextMenuItemList items;
    const bool downloaded = lastVersionDownloaded(shown);
    if (downloaded) {
        // A mark that was never set reads as 0, which is markNone. With mark 1 the way back to new
        // is offered only if the check of the downloaded days agrees; otherwise there is no mark
        // entry at all.
        const int mark = shown->markedByUserAsOld().toInt();
        if (mark == markNone || mark == markNew)
            items << item(markOldId, "Mark document as old");
        else if (shown->checkDownloadedDaysForVersion(shown->lastVersion()))
            items << item(markNewId, "Mark document as new");
    }
    if (downloaded && shown->isExportable().toBool())
        items << item(documentCopyId, "Copy to transfer");
    if (OVContextMenuDocumentHandlerDelegate *delegate = documentDelegate(); delegate && delegate->canOpenContainingFolder())
        items << item(openFolderId, "Open containing folder");
    if (downloaded)
        items << item(documentResetId, "Reset");
    else
        items << item(downloadId, "Download document");
    return items;
}

void OVContextMenuDocumentHandler::handleAction(const QString &actionId)
{
    // May be null if the menu's target is no document; the methods called below return at once in
    // that case.
    Document *chosen = document();
    if (actionId == documentCopyId)
        copyToTransfer(chosen);
    else if (actionId == openFolderId) {
        if (OVContextMenuDocumentHandlerDelegate *delegate = documentDelegate(); delegate && chosen)
            delegate->openContainingFolderForDocument(chosen);
    } else if (actionId == documentResetId)
        resetDocument(chosen);
    else if (actionId == downloadId)
        downloadDocument(chosen);
    else if (actionId == markOldId)
        markDocument(chosen, markOld);
    else if (actionId == markNewId)
        markDocument(chosen, markNew);
    else
        OVContextMenuDefaultHandler::handleAction(actionId);
}

void OVContextMenuDocumentHandler::markDocument(Document *document, int type)
{
    if (!document)
        return;
    // Kept as a variant and not as a number, so a mark that was unset goes back to unset and not
    // to 0 when the save fails.
    const QVariant previous = document->markedByUserAsOld();
    document->setMarkedByUserAsOld(type);
    OVManagedObjectContext *context = document->managedObjectContext();
    // Without a context or a change there is nothing to save, and the last error stays as it was.
    if (!context || !context->hasChanges())
        return;
    OVError error;
    if (context->save(&error)) {
        m_lastError.reset();
        return;
    }
    // Set back, so that no later save of the context stores a mark the user was told failed.
    document->setMarkedByUserAsOld(previous);
    m_lastError = error;
    OVLog::error(QStringLiteral("Document mark could not be saved: %1").arg(error.description()));
    showFailure(QStringLiteral("markDocumentErrorAlert"), OVLocalizedString("The document could not be marked."), error);
}

void OVContextMenuDocumentHandler::resetDocument(Document *document)
{
    if (!document)
        return;
    // The manager works in the document's own context, so the object it is given belongs to the
    // context it uses.
    OVDocumentManager manager(document->managedObjectContext());
    manager.resetDocument(document);
}

void OVContextMenuDocumentHandler::downloadDocument(Document *document)
{
    if (!document)
        return;
    // The pointer is a QPointer: if the module is destroyed it reads null again, and the next
    // download repeats the lookup.
    if (!m_synchronizeDocuments) {
        if (const auto lookUp = OVDocumentManager::hooks().synchronizeModule)
            m_synchronizeDocuments = lookUp();
    }
    if (!m_synchronizeDocuments) {
        const OVError error(OVError::appDomain(), OVSynchronizeDocuments::downloadNotSignedInErrorCode,
                            OVLocalizedString("Download failed"), OVLocalizedString("The documentation is not available."));
        m_lastError = error;
        OVLog::error(QStringLiteral("Document download: no documentation synchronisation module"));
        showFailure(QStringLiteral("downloadDocumentErrorAlert"), OVLocalizedString("The document could not be downloaded."), error);
        return;
    }
    // The menu may be gone when the answer comes; the handler only notes the outcome while it lives.
    QPointer<OVContextMenuDocumentHandler> guard(this);
    m_synchronizeDocuments->downloadDocumentsWithoutSync({document}, [guard](const std::optional<OVError> &error) {
        // Success arrives as an empty optional, so this assignment also clears an earlier error.
        // The snackbar and the alert below do not depend on the guard and appear even if the
        // handler is gone.
        if (guard)
            guard->m_lastError = error;
        if (!error) {
            showDocumentSnackbar(OVLocalizedString("Downloading Document"));
            return;
        }
        showFailure(QStringLiteral("downloadDocumentErrorAlert"), OVLocalizedString("The document could not be downloaded."), *error);
    });
}

void OVContextMenuDocumentHandler::copyToTransfer(Document *document)
{
    if (!document)
        return;
    OVDocumentManager manager(document->managedObjectContext());
    OVError error;
    if (manager.copyDocumentToTransfer(document, &error)) {
        m_lastError.reset();
        // The block captures nothing, so it can run after the menu and this handler have been
        // destroyed.
        OVDispatch::async([] { showDocumentSnackbar(OVLocalizedString("Copied to Transfer")); });
        return;
    }
    m_lastError = error;
    OVLog::error(QStringLiteral("Copy to transfer failed: %1").arg(error.description()));
    showFailure(QStringLiteral("copyToTransferErrorAlert"), OVLocalizedString("The document could not be copied to the transfer area."), error);
}

void OVContextMenuDocumentHandler::showFailure(const QString &alertName, const QString &message, const OVError &error)
{
    QString text = message;
    // The title stands in when the error has no text; if both are empty, the alert shows the
    // message alone.
    const QString detail = error.text().isEmpty() ? error.title() : error.text();
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    auto *alert = new OVAlertController(OVLocalizedString("Error"), text, QMessageBox::Warning);
    alert->setObjectName(alertName);
    alert->show(true);
}
