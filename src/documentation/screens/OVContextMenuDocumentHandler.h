#pragma once

#include "documentation/sync/OVSynchronizeDocuments.h"
#include "platform/foundation/OVError.h"
#include "ui/OVContextMenuDefaultHandler.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"

#include <QPointer>
#include <optional>

class Document;

// The document grid's side of a document's menu: whether it can jump to the document's folder
// and doing so.
class OVContextMenuDocumentHandlerDelegate : public OVContextMenuDefaultHandlerDelegate
{
public:
    virtual bool canOpenContainingFolder() { return false; }
    virtual void openContainingFolderForDocument(Document *document) { Q_UNUSED(document); }
};

// The long-press menu of a document in the document grid of the documentation and confirmation
// modules (notices and memo derive from it): the favourites entry, then by the state of the
// document's last version "Mark document as old" / "Mark document as new", "Copy to transfer",
// "Open containing folder" (when the grid allows it), "Reset" and "Download document". Each choice
// is carried out at once. What fails is told: a mark that could not be saved is set back and an
// alert says so, as does a copy that failed or a download that could not start; "Downloading
// Document" shows only once the download has started. One handler per menu; main thread only.
class OVContextMenuDocumentHandler : public OVContextMenuDefaultHandler
{
    Q_OBJECT
public:
    // markedByUserAsOld values.
    static constexpr int markNone = 0;
    static constexpr int markOld = 1;
    static constexpr int markNew = 2;

    using OVContextMenuDefaultHandler::OVContextMenuDefaultHandler;

    OVContextMenuItemList contextMenuItems() override;
    OVContextMenuItemList documentMenuItems();
    void handleAction(const QString &actionId) override;

    void markDocument(Document *document, int type);
    void resetDocument(Document *document);
    void downloadDocument(Document *document);
    void copyToTransfer(Document *document);

    // The document of the menu: the menu's entity (or its cell's), when it is a document.
    Document *document() const;
    // The documentation's synchronisation module, looked up at the first download and kept.
    OVSynchronizeDocuments *synchronizeDocuments() const { return m_synchronizeDocuments; }
    void setSynchronizeDocuments(OVSynchronizeDocuments *module) { m_synchronizeDocuments = module; }

    // The last failure of a mark, copy or download start (cleared by a success of the same kind).
    std::optional<OVError> lastError() const { return m_lastError; }

private:
    OVContextMenuDocumentHandlerDelegate *documentDelegate() const;
    static void showFailure(const QString &alertName, const QString &message, const OVError &error);

    QPointer<OVSynchronizeDocuments> m_synchronizeDocuments;
    std::optional<OVError> m_lastError;
};
