#pragma once

#include "transfer/area/OVFileItem.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/screens/OVContextMenuTransferHandler.h"
#include "transfer/area/screens/OVTransferSortController.h"
#include "ui/OVSortObserver.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class OVContextMenuController;
class OVCustomSplitViewControllerProtocol;
class OVDirectoryMonitorSet;
class OVRefreshControl;
class OVTableView;
class QAction;
class QToolButton;
class QVBoxLayout;
class TransferViewControllerDelegate;

// The files of the folder manager's active folder, one row each, sorted by the sort controller's
// column and direction (sub-folders and hidden files are not rows). It follows the folder on
// disk through a directory monitor and the active folder through the manager, rebuilding every
// row on each change. Outside edit mode a tap hands the file to the host; edit mode selects
// several rows for delete, copy or move, which the host carries out. A row's trailing actions and
// its long press open the row's context menu: copy, move, export, "Open in", sending to a nearby
// device, delete. Files a nearby device sends by radio land in the transfer root. Main thread.
class TransferViewController : public QWidget,
                               public OVTableViewDataSource,
                               public OVTableViewDelegate,
                               public OVTableViewCellDelegate,
                               public OVContextMenuTransferHandlerDelegate,
                               public OVSortObserver
{
    Q_OBJECT
public:
    explicit TransferViewController(QWidget *parent = nullptr);
    ~TransferViewController() override;

    TransferViewControllerDelegate *transferDelegate() const { return m_transferDelegate; }
    void setTransferDelegate(TransferViewControllerDelegate *delegate) { m_transferDelegate = delegate; }
    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const { return m_splitViewControllerDelegate; }
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) { m_splitViewControllerDelegate = delegate; }
    OVFolderManager *folderManager() const { return m_folderManager; }
    void setFolderManager(OVFolderManager *folderManager);
    OVTransferSortController *sortController() const { return m_sortController; }
    void setSortController(OVTransferSortController *sortController) { m_sortController = sortController; }

    OVTableView *tableView() const { return m_tableView; }
    const QList<OVFileItem> &documentFileItems() const { return m_documentFileItems; }
    QAction *editButton() const { return m_editButton; }
    QAction *cancelButton() const { return m_cancelButton; }
    QAction *deleteButton() const { return m_deleteButton; }
    QAction *moveButton() const { return m_moveButton; }
    QAction *filterButton() const { return m_filterButton; }
    QString title() const { return m_title; }
    OVContextMenuController *contextMenu() const { return m_contextMenu.get(); }
    OVContextMenuTransferHandler *contextMenuHandler() const { return m_contextMenuHandler.get(); }
    OVRefreshControl *refreshControl() const { return m_refreshControl; }

    // Once, before the screen first shows (showing it runs it too).
    void loadViewIfNeeded();
    void startEditing();
    void stopEditing();
    bool isEditing() const;
    QList<OVFileItem> selectedFileItemsFromSelectedCells() const;

    // The active folder's listing, sorted; the table reloaded.
    void setupDirectoryWatcher();
    void directoryDidChange();
    virtual void configureFileItemsAtPath(const QString &path);
    void updateSorting();
    virtual void configureToolbar();
    void updateToolbarButtons();
    void updateColorScheme();
    // The "Filters" sheet over the sort controller, this list as its observer.
    void filterAction();
    void deleteAction();
    void moveAction();
    void editAction() { startEditing(); }
    void cancelAction();

    // Synchronisation by pulling (only with the OneDrive synchronisation preference).
    void beginSynchronize();
    void endSynchronize();
    void updateTableSynchStateRestartingRefreshControl(bool restart);

    // A file a nearby device sent: moved into the transfer root under its sender's name when
    // that is one plain, visible name other than "peerStore", replacing only a regular file, by
    // a temporary copy and a rename; a flight folder package ("eff") is left for the briefing
    // hand-over. False when nothing was written.
    static bool moveReceivedFile(const QString &resourceName, const QString &localPath);

    // Table.
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVTableViewRowActionList editActionsForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void executeLongPressForCell(OVTableViewCell *cell) override;
    void sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn) override;

    // Context menu.
    void exportFileItem(const OVFileItem &item) override;
    void copyFileItem(const OVFileItem &item) override;
    void moveFileItem(const OVFileItem &item) override;
    void deleteFileItem(const OVFileItem &item) override;
    void transferItemToApple(const OVFileItem &item) override;
    void transferItemToNonApple(const OVFileItem &item) override;
    void openInFileItem(const OVFileItem &item) override;
    void didCloseContextMenu(OVContextMenu *contextMenu) override;
    // Sends the file over the TCP link; a file that cannot be read or is above the link's file
    // limit gets the transfer alert.
    bool sendFileTransferViaTCP(const OVFileItem &item);

    // The compact layout (compact width, regular height) of the window the list is in.
    bool isCompactWidthRegularHeight() const;

protected:
    virtual void viewDidLoad();
    virtual void viewWillAppear();
    void showEvent(QShowEvent *event) override;
    QVBoxLayout *mainLayout() const { return m_layout; }
    bool isViewLoaded() const { return m_viewLoaded; }
    void setScreenTitle(const QString &title);
    static void showTransferFailedAlert();
    // The file list's row cell for an item.
    OVTableCell *fileCellForItem(OVTableView *tableView, const OVFileItem &item);
    QList<OVFileItem> &mutableDocumentFileItems() { return m_documentFileItems; }

private:
    void buildContextMenuForCell(OVTableViewCell *cell);
    void observeFolderManager();
    QToolButton *makeFilterButton();

    TransferViewControllerDelegate *m_transferDelegate = nullptr;
    OVCustomSplitViewControllerProtocol *m_splitViewControllerDelegate = nullptr;
    QPointer<OVFolderManager> m_folderManager;
    QMetaObject::Connection m_activeFolderConnection;
    QMetaObject::Connection m_holdReleasedConnection;
    bool m_directoryChangedUnderHold = false;
    QPointer<OVTransferSortController> m_sortController;
    QVBoxLayout *m_layout = nullptr;
    OVTableView *m_tableView = nullptr;
    QList<OVFileItem> m_documentFileItems;
    OVDirectoryMonitorSet *m_directoryWatcher = nullptr;
    int m_watcherId = 0;
    QAction *m_editButton = nullptr;
    QAction *m_cancelButton = nullptr;
    QAction *m_deleteButton = nullptr;
    QAction *m_moveButton = nullptr;
    QAction *m_filterButton = nullptr;
    OVRefreshControl *m_refreshControl = nullptr;
    std::unique_ptr<OVContextMenuTransferHandler> m_contextMenuHandler;
    std::unique_ptr<OVContextMenuController> m_contextMenu;
    QString m_title;
    bool m_viewLoaded = false;
};
