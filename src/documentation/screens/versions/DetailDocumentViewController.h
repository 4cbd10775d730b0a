#pragma once

#include "documentation/screens/OVDocumentPaneScreen.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class DetailDocumentViewControllerDelegate;
class Document;
class DocumentVersion;
class OVContextMenuController;
class OVContextMenuDetailVersionHandler;
class OVTableView;

// A document and all its versions, newest first by modification date: the document's row, then
// one row per version under a header that counts the distinct revisions, with a badge of the
// number of versions. A tap opens a version that is on the device through the split screen,
// the document row its last version; a version marked downloaded whose file is gone opens
// nothing and says it must be downloaded first. The delegate hears each opened version once and
// its closing once, when the screen shows again. A long press on a version row opens its menu.
// Pushed by the split screen over its panes. Main thread.
class DetailDocumentViewController : public QWidget,
                                     public OVDocumentPaneScreen,
                                     public OVTableViewDataSource,
                                     public OVTableViewDelegate,
                                     public OVTableViewCellDelegate,
                                     public OVContextMenuDefaultHandlerDelegate
{
    Q_OBJECT
public:
    explicit DetailDocumentViewController(QWidget *parent = nullptr);
    ~DetailDocumentViewController() override;


    QWidget *paneWidget() override { return this; }
    void setDocumentManager(OVDocumentManager *) override {}
    void setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &) override {}
    void setDocumentViewControllerDelegate(OVDocumentViewControllerDelegate *delegate) override { m_documentViewControllerDelegate = delegate; }

    Document *document() const { return m_document; }
    // Takes the document's versions as they are now, newest first.
    void setDocument(Document *document);
    QIcon documentIcon() const { return m_documentIcon; }
    void setDocumentIcon(const QIcon &icon) { m_documentIcon = icon; }
    DetailDocumentViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(DetailDocumentViewControllerDelegate *delegate) { m_delegate = delegate; }
    const QList<DocumentVersion *> &sortedDocumentVersionsArray() const { return m_sortedVersions; }
    DocumentVersion *getVersionAtIndex(int index) const { return m_sortedVersions.value(index); }
    DocumentVersion *selectedVersion() const { return m_selectedVersion; }
    OVTableView *tableView() const { return m_tableView; }
    // The header title of the versions ("No Revision", "One Revision", "%d Revisions").
    QString versionsHeaderTitle() const;
    OVContextMenuController *contextMenu() const { return m_contextMenu.get(); }

    // Table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    void executeLongPressForCell(OVTableViewCell *cell) override;
    void didCloseContextMenu(OVContextMenu *contextMenu) override;
    void updateColorScheme();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openVersion(DocumentVersion *version, const OVIndexPath &indexPath);

    Document *m_document = nullptr;
    QList<DocumentVersion *> m_sortedVersions;
    DocumentVersion *m_selectedVersion = nullptr;
    QIcon m_documentIcon;
    OVTableView *m_tableView = nullptr;
    DetailDocumentViewControllerDelegate *m_delegate = nullptr;
    OVDocumentViewControllerDelegate *m_documentViewControllerDelegate = nullptr;
    std::unique_ptr<OVContextMenuController> m_contextMenu;
    std::unique_ptr<OVContextMenuDetailVersionHandler> m_contextMenuHandler;
    int m_observerToken = 0;
};
