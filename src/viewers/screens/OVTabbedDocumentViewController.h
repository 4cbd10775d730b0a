#pragma once

#include "pdfreader/Controller/PVTabbedViewController.h"

class OVTabbedDocumentViewController;

// What the tabbed viewer tells the screen that opened it (both optional).
class OVTabbedDocumentViewControllerDelegate
{
public:
    virtual ~OVTabbedDocumentViewControllerDelegate() = default;
    virtual void dismissTabbedDocumentViewController(OVTabbedDocumentViewController *controller) { Q_UNUSED(controller); }
    virtual void didCloseAllTabsTabbedDocumentViewController(OVTabbedDocumentViewController *controller) { Q_UNUSED(controller); }
};

// The app's tabbed PDF viewer: the PDF framework's tabbed reader around a reader screen, its tabs
// kept for the next opening. A viewer opened on a document shows the tabs left open last time
// with that document's tab added (or its own tab again) and shown. Closing the last tab tells the
// delegate and takes the viewer off its navigation controller: an empty reader has nothing to
// show. Main thread only.
class OVTabbedDocumentViewController : public PVTabbedViewController, public PVTabbedViewControllerDelegate
{
    Q_OBJECT
public:
    explicit OVTabbedDocumentViewController(PVViewController *pdfController = nullptr, QWidget *parent = nullptr);
    ~OVTabbedDocumentViewController() override;

    OVTabbedDocumentViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVTabbedDocumentViewControllerDelegate *delegate) { m_delegate = delegate; }

    // The stored tabs with the documents added, the first of them shown; without stored tabs the
    // documents alone. Whether stored tabs were found.
    bool restoreStateAndMergeWithDocuments(const PVDocumentList &documents);

    void tabbedPDFControllerDidCloseDocument(PVTabbedViewController *controller, const std::shared_ptr<PVDocument> &document) override;

private:
    OVTabbedDocumentViewControllerDelegate *m_delegate = nullptr;
};
