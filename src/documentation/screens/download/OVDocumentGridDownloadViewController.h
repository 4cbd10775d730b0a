#pragma once

#include "documentation/screens/OVDocumentDownloadViewControllerDelegate.h"
#include "documentation/screens/OVDocumentGridViewController.h"

#include <QPointer>
#include <QToolButton>


// The download list: the module's documents not on the device yet (not hidden from the menu, not
// notices or memos), as list rows in the order the user gave them. On showing it fetches the
// library's new content information; the user selects what to fetch (several rows) and drags
// rows into the order of the downloads, which is stored in each document ("customDownloadOrder",
// 0 first). "Download all" or "Download S of N" starts the downloads; the list closes itself, and
// tells its delegate, once nothing is missing. Main thread only.
class OVDocumentGridDownloadViewController : public OVDocumentGridViewController
{
    Q_OBJECT
public:
    explicit OVDocumentGridDownloadViewController(QWidget *parent = nullptr);
    ~OVDocumentGridDownloadViewController() override;


    OVDocumentDownloadViewControllerDelegate *downloadDelegate() const { return m_downloadDelegate; }
    void setDownloadDelegate(OVDocumentDownloadViewControllerDelegate *delegate) { m_downloadDelegate = delegate; }

    bool isGridLayout() const override { return false; }
    QString titleText() const override;
    void setupNavigationBar() override;
    void beginSynchronize() override;

    void updateDownloadButtons();
    // The selected rows' documents, in the order the rows were selected.
    QList<Document *> selectedDocuments() const;
    // Numbers the documents 0, 1, 2 ... in the order of the item identifiers and saves; a failed
    // save is rolled back and told, and the list shows the stored order again.
    bool applyCustomDownloadOrder(const QStringList &itemIdentifiers);

    void downloadAction();
    void closeAction();
    void cancelAction();
    void editAction();
    bool isEditing() const { return m_editing; }

    QToolButton *closeButton() const { return m_closeButton; }
    // The close item of the sheet the list shows in takes the place of the list's own.
    void useCloseButton(QToolButton *button);
    QToolButton *downloadToolbarButton() const { return m_downloadToolbarButton; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *cancelToolbarButton() const { return m_cancelToolbarButton; }

Q_SIGNALS:
    // The list went away (close, cancel, or nothing left to download).
    void closed();

protected:
    std::unique_ptr<OVDocumentGridFilterManager> makeFilterManager(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator) override;
    void syncStateChanged(int oldState, int newState) override;
    void showEvent(QShowEvent *event) override;

private:
    void close(bool cancelled);
    bool nothingMissing();
    void selectionChanged(int index, bool selected);

    OVDocumentDownloadViewControllerDelegate *m_downloadDelegate = nullptr;
    QPointer<QToolButton> m_closeButton;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_downloadToolbarButton = nullptr;
    QToolButton *m_cancelToolbarButton = nullptr;
    QStringList m_selectionOrder;
    bool m_editing = false;
    bool m_closing = false;
    bool m_runEnded = false;
};
