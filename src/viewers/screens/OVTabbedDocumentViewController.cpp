/*
 * Keeps a set of documents in tabs, restoring the saved ones when it can, and takes itself off the
 * navigation stack once the last tab is closed.
 */
#include "viewers/screens/OVTabbedDocumentViewController.h"

#include "ui/OVNavigationController.h"

#include <QTimer>

OVTabbedDocumentViewController::OVTabbedDocumentViewController(PVViewController *pdfController, QWidget *parent)
    : PVTabbedViewController(pdfController, parent)
{
    setObjectName(QStringLiteral("tabbedDocumentViewer"));
    setTabbedDelegate(this);
    setEnableAutomaticStatePersistance(true);
}

OVTabbedDocumentViewController::~OVTabbedDocumentViewController() = default;

bool OVTabbedDocumentViewController::restoreStateAndMergeWithDocuments(const PVDocumentList &documents)
{
    // When nothing was restored, the given documents become the tabs with the first in front;
    // false tells the caller so.
    if (PVTabbedViewController::restoreStateAndMergeWithDocuments(documents))
        return true;
    setDocuments(documents);
    if (!documents.isEmpty())
        setVisibleDocument(documents.first());
    return false;
}

void OVTabbedDocumentViewController::tabbedPDFControllerDidCloseDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &)
{
    // Runs on for the last tab only.
    if (!documents().isEmpty())
        return;
    persistState();
    if (m_delegate)
        m_delegate->didCloseAllTabsTabbedDocumentViewController(this);
    // Off the stack once the tab bar has finished with its close button.
    QTimer::singleShot(0, this, [this] {
        // Looked up afresh, since the stack may have changed before the timer fired; popping while
        // another screen is on top would remove that one instead.
        OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
        if (!navigation || navigation->topViewController() != this)
            return;
        if (m_delegate)
            m_delegate->dismissTabbedDocumentViewController(this);
        // The popped widget may be this one, so its deletion waits for the event loop.
        if (QWidget *popped = navigation->popViewControllerAnimated(true))
            popped->deleteLater();
    });
}
