#pragma once

#include "transfer/area/OVFolderManager.h"
#include "transfer/area/screens/OVFolderPickerViewController.h"
#include "transfer/area/screens/TransferViewControllerDelegate.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"

#include <QList>
#include <QVariantMap>
#include <QPointer>
#include <functional>
#include <memory>

class OVCustomSplitViewNavigationController;
class OVPopoverMenuViewController;
class OVTransferFolderViewController;
class OVTransferSortController;
class OVUTCTimeView;
class QDialog;
class TransferViewController;

// The Transfer Area tab: the folder tree of the app's Documents folder on the left, the files of
// its active folder on the right. It owns the folder manager both panes share, runs the folder
// actions (create, rename, delete, select files, delete all) and carries out what the file list
// asks for: opening a file (in the app's viewer for its kind, else the desktop's application),
// export, delete, and copy or move into a folder picked in a sheet. At logout the area is
// emptied but for the peer-to-peer store's folder. Main thread.
class OVTransferSplitViewController : public OVCustomSplitViewController,
                                      public TransferViewControllerDelegate,
                                      public OVFolderPickerViewControllerDelegate,
                                      public OVPopoverMenuViewControllerDelegate
{
    Q_OBJECT
public:
    enum MenuItem {
        CreateFolder = 0,
        RenameFolder = 1,
        DeleteFolder = 2,
        SelectFiles = 3,
        ImportDocument = 4,
        SelectImage = 5,
        TakePhoto = 6,
        DeleteAll = 7,
        Brightness = 100,
        ConnectDevice = 101,
        Favorites = 104,
        FolderSettings = 106,
        Backup = 107,
        Import = 108,
        ShowConnectedDevices = 132,
    };
    // What the bar and the group menu offer for device connections.
    enum class ConnectionButton { None, PeerStorePeers, Disconnect, Connect };

    explicit OVTransferSplitViewController(QWidget *parent = nullptr);
    ~OVTransferSplitViewController() override;

    OVTransferFolderViewController *folderViewController() const { return m_folderViewController; }
    TransferViewController *filesViewController() const { return m_filesViewController; }
    OVFolderManager *folderManager() const { return m_folderManager.get(); }
    OVTransferSortController *sortController() const { return m_sortController; }
    OVFolderPickerViewController *folderPickerViewController() const { return m_folderPickerViewController; }
    OVPopoverMenuViewController *openMenu() const { return m_openMenu; }
    QAction *editButton() const { return m_editButton; }
    QAction *groupButton() const { return m_groupButton; }
    QAction *connectButton() const { return m_connectButton; }
    QAction *disconnectButton() const { return m_disconnectButton; }
    QAction *peerStorePeersButton() const { return m_peerStorePeersButton; }
    QAction *importButton() const { return m_importButton; }
    QAction *backupButton() const { return m_backupButton; }
    // The camera's sheet while a photo is being taken.
    QDialog *cameraSheet() const;

    // The peer store's devices while only the store sees one; else, with radio or TCP mode on,
    // disconnect while a device is linked and connect while none is; else nothing.
    static ConnectionButton connectionButtonKind();
    // The sheet that finds and links a device.
    QDialog *connectToDevice();
    // The popover naming the linked device, at the bar button (the group button in compact mode).
    QWidget *disconnectButtonAction(QAction *sender);
    void peerStorePeersAction();
    // The connected title while a device or the peer store is linked, the plain title otherwise.
    void updateTitleView();
    // The bar's buttons set again: a bar whose buttons change lets go of the connected title (it
    // keeps only its plain title), so it is put back.
    void setLeftBarButtons(const QList<QAction *> &items) override;
    void setRightBarButtons(const QList<QAction *> &items) override;
    void updateOrientation() override;

    void setupToolbar();
    void setupRightButtons();
    // The folder actions the active folder allows, as menu items.
    OVMenuItemList folderActionMenuItems() const;
    void showFolderActionsMenu(QAction *anchor = nullptr);
    void groupButtonAction();
    void executeFolderAction(int actionType);
    void showFolderPickerWithFileAction(int fileActionType);
    // Asks first; then empties the area but for "peerStore".
    void clearAllAction();
    void userWillLogout(const QVariant &userName);

    // Imports. The menu offers documents, album pictures and camera photos while imports are
    // on; each lands in the active folder without replacing a file there.
    OVMenuItemList importMenuItems() const;
    void showImportMenu(QAction *anchor = nullptr);
    void importDocument();
    // Copies the picked documents; a name the folder holds already keeps its file.
    void didPickDocuments(const QStringList &paths);
    void selectImage();
    void takePhoto();
    // A picture from the album (its file name given) or the camera (no name): stored as a JPEG,
    // a camera photo saved to the album as well. The path written, or empty.
    QString didFinishPickingImage(const QImage &image, const QString &originalFilename = QString());
    // Stores a camera photo under "IMG_" and its time; the path written, or empty.
    QString saveImage(const QImage &image);
    // Whether the root holds anything to back up.
    bool canBackup() const;
    void backupAction();
    // Which documents to import; by default an open dialog. Tests install their own (null
    // restores); an empty answer imports nothing.
    using DocumentPathsProvider = std::function<QStringList(QWidget *parent)>;
    static void setDocumentPathsProvider(DocumentPathsProvider provider);
    void updateColorScheme() override;

    // Opens the file: in the app's viewer for its kind, else the desktop's application, else
    // the "Open in..." alert.
    void openFileItem(const OVFileItem &item);

    // Where an export is written; by default a save dialog. Tests install their own (null
    // restores); an empty answer exports nothing.
    using ExportPathProvider = std::function<QString(QWidget *parent, const QString &suggestedName)>;
    static void setExportPathProvider(ExportPathProvider provider);

    // TransferViewControllerDelegate.
    void didSelectFileItem(const OVFileItem &item) override;
    void exportFileItem(const OVFileItem &item) override;
    void didStartEditing() override {}
    void didCanelEditing() override;
    void didFinishEditing() override;
    void deleteFileItems(const QList<OVFileItem> &items) override;
    void copyFileItems(const QList<OVFileItem> &items) override;
    void moveFileItems(const QList<OVFileItem> &items) override;
    // OVFolderPickerViewControllerDelegate.
    void folderPicker(OVFolderPickerViewController *picker, const OVFolderTransferPtr &folder) override;
    void didCancelFolderPicker(OVFolderPickerViewController *picker) override;
    // OVPopoverMenuViewControllerDelegate.
    void menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem) override;

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;

private:
    void configureDocumentSplitViewController();
    void keepConnectedTitle();
    OVPopoverMenuViewController *makePopoverMenu(const QString &title, const OVMenuItemList &items);
    void setAllButtonsEnabled(bool enabled);
    QAction *connectionBarButton() const;
    std::shared_ptr<OVMenuItem> connectionMenuItem() const;
    void closePicker();
    void showCamera();

    OVTransferFolderViewController *m_folderViewController = nullptr;
    TransferViewController *m_filesViewController = nullptr;
    OVCustomSplitViewNavigationController *m_folderNavigation = nullptr;
    OVCustomSplitViewNavigationController *m_filesNavigation = nullptr;
    std::unique_ptr<OVFolderManager> m_folderManager;
    OVTransferSortController *m_sortController = nullptr;
    QList<OVFileItem> m_selectedFileItems;
    OVFileItem m_openedFileItem;
    QPointer<OVFolderPickerViewController> m_folderPickerViewController;
    std::unique_ptr<OVFolderManager> m_pickerFolderManager;
    QPointer<QDialog> m_pickerSheet;
    QPointer<OVPopoverMenuViewController> m_openMenu;
    QAction *m_editButton = nullptr;
    QAction *m_groupButton = nullptr;
    QAction *m_connectButton = nullptr;
    QAction *m_disconnectButton = nullptr;
    QAction *m_peerStorePeersButton = nullptr;
    QAction *m_importButton = nullptr;
    QAction *m_backupButton = nullptr;
    QPointer<QDialog> m_cameraSheet;
    QString m_plainTitle;
    QAction *m_utcTimeButton = nullptr;
    OVUTCTimeView *m_utcTimeView = nullptr;
    bool m_configured = false;
};
