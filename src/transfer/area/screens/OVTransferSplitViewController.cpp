/*
 * Puts a folder tree and a file list side by side over one folder manager, and acts as delegate
 * for the list, the folder picker and the popover menus. A menu choice comes back through
 * menuViewController() as a numeric id and is sent on to an action. A copy or move stores the
 * selected files, opens a picker with a folder manager of its own, and starts the transfer when
 * the picker answers. Notifications about device links rebuild the right bar buttons and the
 * title. The first setupToolbar() has to come before setupRightButtons(), because it makes buttons
 * that the latter puts in the bar.
 */
#include "transfer/area/screens/OVTransferSplitViewController.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVPeerStoreNames.h"
#include "network/OVSessionCredentials.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferReceivedFile.h"
#include "transfer/area/screens/OVContextMenuTransferHandler.h"
#include "transfer/area/screens/OVTransferFolderActionViewController.h"
#include "transfer/area/screens/OVTransferFolderViewController.h"
#include "transfer/area/screens/OVTransferSortController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "transfer/devices/screens/OVPopoverTitelViewController.h"
#include "ui/OVAlertAction.h"
#include "ui/OVBackgroundWork.h"
#include "ui/OVCustomSplitViewNavigationController.h"
#include "ui/OVMenuItem.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUTCTimeView.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QWidgetAction>

namespace {

constexpr qint64 transferSplitContentsWidth = 340;

// One provider for the whole process, made at first use and shared by every instance of the
// screen. While it is empty, exportFileItem() asks with its own dialog.
OVTransferSplitViewController::ExportPathProvider &transferSplitExportProvider()
{
    static OVTransferSplitViewController::ExportPathProvider provider;
    return provider;
}

// Copies the file through a temporary file beside the target, so a failed export leaves nothing.
bool transferSplitCopyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and puts it in the target's place only at commit().
    // Each early return drops the temporary, and a file already at the target keeps its old
    // content.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        // Reads at most 1 MiB at a time, so a large file is never held in memory whole: 2.5 MiB
        // takes three rounds, the last of 524288 bytes. An empty source skips the loop and gives
        // an empty target.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    // The read error is looked at once more, as the loop may also end after a failed read that
    // returned some bytes; a shortened copy is then not committed.
    return in.error() == QFileDevice::NoError && out.commit();
}

} // namespace

OVTransferSplitViewController::OVTransferSplitViewController(QWidget *parent) : OVCustomSplitViewController(parent)
{
    setObjectName(QStringLiteral("OVTransferSplitViewController"));
    const auto &tabTitle = OVTransferAreaHooks::shared().moduleTabTitle;
    const QString title = tabTitle ? tabTitle(QStringLiteral("moduleTransfer")) : QString();
    // An absent hook and an empty answer both give the built-in title. It is kept because
    // updateTitleView() clears the screen's title while a link is up and needs the text again
    // later.
    m_plainTitle = title.isEmpty() ? OVLocalizedString("Transfer Area") : title;
    setTitle(m_plainTitle);
    m_folderViewController = new OVTransferFolderViewController;
    m_filesViewController = new TransferViewController;
    // Both panes have to exist by now, since they are wrapped in their navigation controllers and
    // given the manager here.
    configureDocumentSplitViewController();
    setupToolbar();
    setupRightButtons();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The observers hold a guarded pointer, so a notification that reaches them after the screen
    // has gone does nothing.
    QPointer<OVTransferSplitViewController> self(this);
    center->addObserver(this, OVSessionCredentials::userWillLogoutNotification(), [self](const OVNotification &notification) {
        if (self)
            self->userWillLogout(notification.value);
    });
    // The bar and the title follow the links to other devices.
    for (const QString &name : {OVDeviceLinkNames::tcpDidConnectNotification(), OVDeviceLinkNames::tcpLostConnectionNotification(),
                                OVPeerStoreNames::peerStoreGainConnectionNotification(),
                                OVPeerStoreNames::peerStoreLostConnectionNotification(),
                                OVDeviceLinkNames::peerSessionDidChangeStateNotification()}) {
        center->addMainQueueObserver(this, name, [self](const OVNotification &) {
            if (!self)
                return;
            self->setupRightButtons();
            self->updateTitleView();
        });
    }
    updateTitleView();
}

OVTransferSplitViewController::~OVTransferSplitViewController()
{
    // Observers go first, so that no link or logout notification starts work on a screen that is
    // being taken apart.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    closePicker();
    // The panes let go of the manager before it goes with this screen.
    if (m_folderViewController)
        m_folderViewController->setFolderManager(nullptr);
    // Members are destroyed before the QWidget base deletes its children, so a pane still parented
    // here would outlive the manager and must not keep its pointer.
    if (m_filesViewController)
        m_filesViewController->setFolderManager(nullptr);
}

void OVTransferSplitViewController::configureDocumentSplitViewController()
{
    // A second call would make another manager and leave the panes' navigation controllers
    // doubled, so only the first call does anything.
    if (m_configured)
        return;
    m_configured = true;
    m_folderNavigation = new OVCustomSplitViewNavigationController(m_folderViewController);
    m_filesNavigation = new OVCustomSplitViewNavigationController(m_filesViewController);
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    // The folder is made before the manager is built on it; mkpath() also succeeds when it is
    // there already.
    QDir().mkpath(documents);
    m_folderManager = std::make_unique<OVFolderManager>(documents);
    m_folderViewController->setFolderManager(m_folderManager.get());
    m_folderViewController->setSplitViewControllerDelegate(this);
    // Both panes get the same manager, which is how the file list follows the folder made active
    // in the tree.
    m_filesViewController->setFolderManager(m_folderManager.get());
    m_filesViewController->setTransferDelegate(this);
    m_sortController = new OVTransferSortController(this);
    m_filesViewController->setSortController(m_sortController);
    // The pane is not dragged wider: the folder tree keeps its width.
    setUserCanChangeContentsWidth(false);
    configureSplitViewControllerWithContentsViewController(m_folderNavigation, m_filesNavigation);
}

void OVTransferSplitViewController::viewDidLoad()
{
    OVCustomSplitViewController::viewDidLoad();
    // Wide enough for a folder's name beside its counts (the base ignores the width it holds).
    if (!isCompactWidthRegularHeight()) {
        // 339 goes in first, so that the 340 after it counts as a change even when the pane
        // already holds 340.
        setContentsWidth(transferSplitContentsWidth - 1);
        setContentsWidth(transferSplitContentsWidth, false);
    }
    m_folderViewController->loadViewIfNeeded();
    m_filesViewController->loadViewIfNeeded();
}

void OVTransferSplitViewController::showEvent(QShowEvent *event)
{
    OVCustomSplitViewController::showEvent(event);
    // Runs at each showing, so import and backup preferences changed while the screen was hidden
    // reach the bar.
    setupToolbar();
    setupRightButtons();
    updateColorScheme();
}

void OVTransferSplitViewController::setupToolbar()
{
    // The actions are made once and reused; later calls only refresh their enabled state and the
    // left bar. The group button made here is also the anchor for the compact layout's menus.
    if (!m_editButton) {
        m_editButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("folderSettingsIcon")), OVLocalizedString("Folder Settings"), this);
        m_editButton->setObjectName(QStringLiteral("editButton"));
        m_editButton->setToolTip(m_editButton->text());
        connect(m_editButton, &QAction::triggered, this, [this] { showFolderActionsMenu(m_editButton); });
        m_groupButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("menuBulletIcon")), OVLocalizedString("Toolbar"), this);
        m_groupButton->setObjectName(QStringLiteral("groupButton"));
        connect(m_groupButton, &QAction::triggered, this, &OVTransferSplitViewController::groupButtonAction);
        m_utcTimeView = new OVUTCTimeView(this);
        m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
        auto *clock = new QWidgetAction(this);
        clock->setObjectName(QStringLiteral("utcTimeButton"));
        clock->setDefaultWidget(m_utcTimeView);
        m_utcTimeButton = clock;
    }
    if (!m_importButton) {
        m_importButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("importIcon")), OVLocalizedString("Import"), this);
        m_importButton->setObjectName(QStringLiteral("importButton"));
        m_importButton->setToolTip(m_importButton->text());
        connect(m_importButton, &QAction::triggered, this, [this] { showImportMenu(m_importButton); });
        m_backupButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("backupIcon")), OVLocalizedString("Backup"), this);
        m_backupButton->setObjectName(QStringLiteral("backupButton"));
        m_backupButton->setToolTip(m_backupButton->text());
        connect(m_backupButton, &QAction::triggered, this, &OVTransferSplitViewController::backupAction);
    }
    // While files are being selected, folder settings, import and backup are off. Backup also
    // needs something to back up, which canBackup() looks up again at every call.
    const bool editing = m_filesViewController->isEditing();
    m_editButton->setEnabled(!editing);
    m_backupButton->setEnabled(!editing && canBackup());
    m_importButton->setEnabled(!editing);
    setRightItemsSupplementDefaultButtons(false);
    QList<QAction *> left{m_utcTimeButton};
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // In the compact layout the left bar holds just the clock; import and backup are reached
    // through the group menu instead.
    if (!isCompactWidthRegularHeight()) {
        if (preferences->transferBackupEnabled())
            left << m_backupButton;
        if (preferences->transferImportEnabled())
            left << m_importButton;
    }
    setLeftBarButtons(left);
}

void OVTransferSplitViewController::setupRightButtons()
{
    // All three connection buttons are made together at the first call, whatever the link state,
    // so connectionBarButton() can simply pick one later.
    if (!m_connectButton) {
        auto button = [this](const char *objectName, const char *icon, const char *title) {
            auto *action = new QAction(OVUIUtilities::iconImageWithName(QLatin1String(icon)), OVLocalizedString(title), this);
            action->setObjectName(QLatin1String(objectName));
            action->setToolTip(action->text());
            return action;
        };
        m_connectButton = button("connectButton", "connectIcon", "Connect to other Device");
        m_disconnectButton = button("disconnectButton", "disconnectIcon", "Disconnect");
        m_peerStorePeersButton = button("peerStorePeersButton", "iphone.radiowaves.left.and.right", "Show connected Devices");
        connect(m_connectButton, &QAction::triggered, this, [this] { connectToDevice(); });
        connect(m_disconnectButton, &QAction::triggered, this, [this] { disconnectButtonAction(m_disconnectButton); });
        connect(m_peerStorePeersButton, &QAction::triggered, this, [this] { peerStorePeersAction(); });
    }
    // Compact width has room for the group button alone, whose menu stands in for the others.
    // Otherwise the order is the default buttons, the connection button if there is one, then
    // folder settings.
    if (isCompactWidthRegularHeight()) {
        setRightBarButtons({m_groupButton});
    } else {
        QList<QAction *> buttons = defaultRightBarButtons();
        if (QAction *connection = connectionBarButton())
            buttons << connection;
        setRightBarButtons(buttons << m_editButton);
    }
    makeBarButtonsFingerSized();
}

OVTransferSplitViewController::ConnectionButton OVTransferSplitViewController::connectionButtonKind()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const OVContextMenuTransferHandler::ConnectionState state = OVContextMenuTransferHandler::connectionState();
    // The order of the tests matters. With the peer store enabled and connected and no device
    // linked, the answer is PeerStorePeers, even with TCP mode on. Once a device links, this test
    // fails and the next one gives Disconnect, or None if both radio and TCP mode are off.
    if (preferences->peerStoreEnabled() && state.peerStoreConnected && !state.deviceConnected())
        return ConnectionButton::PeerStorePeers;
    if (preferences->multiPeerModeEnabled() || preferences->tcpModeEnabled())
        return state.deviceConnected() ? ConnectionButton::Disconnect : ConnectionButton::Connect;
    return ConnectionButton::None;
}

QAction *OVTransferSplitViewController::connectionBarButton() const
{
    switch (connectionButtonKind()) {
    case ConnectionButton::PeerStorePeers:
        return m_peerStorePeersButton;
    case ConnectionButton::Disconnect:
        return m_disconnectButton;
    case ConnectionButton::Connect:
        return m_connectButton;
    case ConnectionButton::None:
        break;
    }
    return nullptr;
}

std::shared_ptr<OVMenuItem> OVTransferSplitViewController::connectionMenuItem() const
{
    auto item = [](int id, const char *title, const char *icon) {
        return OVMenuItem::menuItemWithItemId(QString::number(id), OVLocalizedString(title), QVariant(),
                                              OVUIUtilities::iconImageWithName(QLatin1String(icon)));
    };
    switch (connectionButtonKind()) {
    case ConnectionButton::PeerStorePeers:
        return item(ShowConnectedDevices, "Show connected Devices", "iphone.radiowaves.left.and.right");
    case ConnectionButton::Disconnect:
        // Connect and disconnect share the id ConnectDevice. menuViewController() looks at the
        // link again when the item is chosen, so a link that came or went while the menu was open
        // leads to the action that fits now.
        return item(ConnectDevice, "Disconnect", "disconnectIcon");
    case ConnectionButton::Connect:
        return item(ConnectDevice, "Connect to other Device", "connectIcon");
    case ConnectionButton::None:
        break;
    }
    return nullptr;
}

QDialog *OVTransferSplitViewController::connectToDevice()
{
    auto *screen = new OVDeviceConnectionViewController;
    return screen->showFrom(this);
}

QWidget *OVTransferSplitViewController::disconnectButtonAction(QAction *sender)
{
    // Brings the bar up to date before a button in it is looked up as the anchor.
    setupRightButtons();
    auto *popover = new OVPopoverTitelViewController;
    popover->setObjectName(QStringLiteral("disconnectPopover"));
    // The popover deletes itself when closed, so a caller must not keep the returned pointer
    // beyond that.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->resize(OVPopoverTitelViewController::preferredContentSize());
    // An action that has no widget in the bar gives no anchor; the popover then hangs on the
    // screen itself.
    QWidget *anchor = widgetForBarButtonItem(sender);
    OVUIUtilities::showControllerAsPopover(popover, this, anchor ? anchor : this);
    return popover;
}

void OVTransferSplitViewController::peerStorePeersAction()
{
    if (const auto &show = OVTransferAreaHooks::shared().showPeerStorePeers; OVSeams::filled(show, "OVTransferAreaHooks::showPeerStorePeers"))
        show(this);
}

void OVTransferSplitViewController::updateTitleView()
{
    const OVContextMenuTransferHandler::ConnectionState state = OVContextMenuTransferHandler::connectionState();
    // Either kind of link is enough here. Unlike the connection button, the title does not ask
    // whether the peer store is enabled in the preferences.
    if (state.deviceConnected() || state.peerStoreConnected) {
        setTitle(QString());
        // The old view is fetched before the new one takes its place and is deleted only
        // afterwards, from the event loop, so the bar is not left pointing at a deleted widget.
        QWidget *old = titleView();
        setTitleView(OVUIUtilities::createIsConnectedTitleViewWithTitleText(m_plainTitle, QIcon(), false));
        if (old)
            old->deleteLater();
        return;
    }
    if (QWidget *old = titleView()) {
        setTitleView(nullptr);
        old->deleteLater();
    }
    setTitle(m_plainTitle);
}

void OVTransferSplitViewController::keepConnectedTitle()
{
    // The connected title let go of by the bar has no parent left: it is shown afresh.
    if (QWidget *shown = titleView(); shown && !shown->parentWidget())
        updateTitleView();
}

void OVTransferSplitViewController::setLeftBarButtons(const QList<QAction *> &items)
{
    // The base call comes first, since it is what may drop the title view; checking earlier would
    // find the view still in place. The right buttons and the orientation change follow the same
    // order.
    OVCustomSplitViewController::setLeftBarButtons(items);
    keepConnectedTitle();
}

void OVTransferSplitViewController::setRightBarButtons(const QList<QAction *> &items)
{
    OVCustomSplitViewController::setRightBarButtons(items);
    keepConnectedTitle();
}

void OVTransferSplitViewController::updateOrientation()
{
    OVCustomSplitViewController::updateOrientation();
    keepConnectedTitle();
}

OVMenuItemList OVTransferSplitViewController::folderActionMenuItems() const
{
    auto item = [](int id, const char *title) { return OVMenuItem::menuItemWithItemId(QString::number(id), OVLocalizedString(title)); };
    OVMenuItemList items{item(CreateFolder, "Create Folder")};
    const OVFolderTransferPtr active = m_folderManager ? m_folderManager->activeFolder() : nullptr;
    // The root has no parent node, so it can be neither renamed nor deleted. At a root with files
    // and with clearing allowed, the menu is Create Folder, Select Files, Delete all: ids 0, 3 and
    // 7.
    if (active && active->parentFolderNode()) {
        items << item(RenameFolder, "Rename Folder") << item(DeleteFolder, "Delete Folder");
    }
    if (!m_filesViewController->documentFileItems().isEmpty())
        items << item(SelectFiles, "Select Files");
    if (OVPreferences::sharedInstance()->transferClearAllEnabled())
        items << item(DeleteAll, "Delete all");
    return items;
}

OVPopoverMenuViewController *OVTransferSplitViewController::makePopoverMenu(const QString &title, const OVMenuItemList &items)
{
    auto *menu = new OVPopoverMenuViewController;
    menu->setObjectName(QStringLiteral("PopoverMenuViewController"));
    menu->setTitleText(title);
    menu->setMenuItems(items);
    menu->setMenuItemIndex(-1);
    menu->setDelegate(this);
    // Held by a guarded pointer, so openMenu() gives null once the menu has been deleted.
    m_openMenu = menu;
    return menu;
}

void OVTransferSplitViewController::showFolderActionsMenu(QAction *anchor)
{
    OVPopoverMenuViewController *menu = makePopoverMenu(OVLocalizedString("Settings"), folderActionMenuItems());
    // Without an anchor the menu hangs on the folder settings button. The compact layout passes
    // the group button, because the settings button is not in its bar.
    showControllerAsPopover(menu, anchor ? anchor : m_editButton);
}

void OVTransferSplitViewController::groupButtonAction()
{
    auto item = [](int id, const char *title, const char *icon) {
        return OVMenuItem::menuItemWithItemId(QString::number(id), OVLocalizedString(title), QVariant(),
                                              OVUIUtilities::iconImageWithName(QLatin1String(icon)));
    };
    OVMenuItemList items{item(FolderSettings, "Folder Settings", "folderSettingsIcon"), item(Import, "Import", "importIcon"),
                         item(Backup, "Backup", "backupIcon")};
    // No item is added when neither the peer store nor a connection mode has anything to offer.
    if (const std::shared_ptr<OVMenuItem> connection = connectionMenuItem())
        items << connection;
    items << item(Brightness, "Brightness", "brightnessSmallIcon") << item(Favorites, "Favorites", "favoritesIcon");
    OVPopoverMenuViewController *menu = makePopoverMenu(OVLocalizedString("Toolbar"), items);
    showControllerAsPopover(menu, m_groupButton);
}

void OVTransferSplitViewController::menuViewController(OVPopoverMenuViewController *, const std::shared_ptr<OVMenuItem> &menuItem)
{
    // The menu is closed before the choice is carried out, because some choices open another
    // popover, which a later dismissal would close again.
    dismissPopover();
    if (!menuItem)
        return;
    // Ids travel as decimal text. toInt() gives 0 for text that is no number, and 0 is
    // CreateFolder, so items shown with this delegate need numeric ids.
    const int id = menuItem->itemId().toInt();
    switch (id) {
    case DeleteAll:
        clearAllAction();
        break;
    case Brightness:
        showBrightnessPopoverAction();
        break;
    case Favorites:
        showFavoritesAction();
        break;
    case FolderSettings:
        showFolderActionsMenu(m_groupButton);
        break;
    case Import:
        showImportMenu(m_groupButton);
        break;
    case Backup:
        backupAction();
        break;
    case ImportDocument:
        importDocument();
        break;
    case SelectImage:
        selectImage();
        break;
    case TakePhoto:
        takePhoto();
        break;
    case ConnectDevice:
        if (OVContextMenuTransferHandler::connectionState().deviceConnected())
            disconnectButtonAction(m_groupButton);
        else
            connectToDevice();
        break;
    case ShowConnectedDevices:
        peerStorePeersAction();
        break;
    case CreateFolder:
    case RenameFolder:
    case DeleteFolder:
        executeFolderAction(id);
        break;
    default:
        // SelectFiles arrives here, as does any id without a case of its own. In the wide layout
        // the bar is switched off for the time of the selection, and didCanelEditing() or
        // didFinishEditing() switches it on again.
        if (!isCompactWidthRegularHeight())
            setAllButtonsEnabled(false);
        m_filesViewController->startEditing();
        break;
    }
}

void OVTransferSplitViewController::setAllButtonsEnabled(bool enabled)
{
    // Works on the buttons in the bar at this moment; an action kept out of the bar keeps its
    // state.
    for (QAction *button : leftBarButtons() + rightBarButtons())
        if (button)
            button->setEnabled(enabled);
}

void OVTransferSplitViewController::executeFolderAction(int actionType)
{
    QPointer<OVTransferSplitViewController> self(this);
    // The form opens on the next turn of the event loop, after the menu's callback has returned,
    // and not at all if the screen has gone by then.
    QTimer::singleShot(0, this, [self, actionType] {
        if (!self)
            return;
        auto *form = new OVTransferFolderActionViewController;
        form->setFolderManager(self->m_folderManager.get());
        // The menu id is handed over unchanged as the form's action type, so the values 0, 1 and 2
        // for create, rename and delete have to mean the same in both.
        form->setActionType(uint(actionType));
        OVUIUtilities::showControllerAsFormSheet(form, self);
    });
}

void OVTransferSplitViewController::showFolderPickerWithFileAction(int fileActionType)
{
    closePicker();
    // The picker browses the same Documents folder through a manager of its own, so moving about
    // in it does not change the active folder of the area behind it.
    m_pickerFolderManager = std::make_unique<OVFolderManager>(OVPathUtilities::applicationDocumentsFolderPath());
    auto *picker = new OVFolderPickerViewController;
    picker->setFolderManager(m_pickerFolderManager.get());
    picker->setDelegate(this);
    // The picker carries the choice of copy or move, and folderPicker() reads it back from there.
    picker->setFileActionType(fileActionType);
    m_folderPickerViewController = picker;
    m_pickerSheet = OVUIUtilities::showControllerAsFormSheet(picker, this);
}

void OVTransferSplitViewController::closePicker()
{
    if (m_pickerSheet) {
        QDialog *sheet = m_pickerSheet;
        // Cleared before the deletion, so code that runs while the sheet goes down finds no open
        // picker. With nothing open the whole method has no effect, which lets the destructor and
        // showFolderPickerWithFileAction() call it freely.
        m_pickerSheet = nullptr;
        // Every level of the picker goes before the folder manager they all read.
        delete sheet;
    }
    m_folderPickerViewController = nullptr;
    m_pickerFolderManager.reset();
}

void OVTransferSplitViewController::folderPicker(OVFolderPickerViewController *picker, const OVFolderTransferPtr &folder)
{
    const bool copy = picker && picker->fileActionType() == OVFolderPickerViewController::Copy;
    const bool move = picker && picker->fileActionType() == OVFolderPickerViewController::Move;
    // Closing deletes the sheet, and the picker is still in the middle of this call, so it waits
    // for the event loop. That also keeps the picker's folder manager alive while the transfer
    // below is being built from it.
    QTimer::singleShot(0, this, [this] { closePicker(); });
    // An answer without a folder, with another action type or with no stored files ends the
    // selection and touches no file.
    if (!picker || !picker->folderManager() || !folder || (!copy && !move) || m_selectedFileItems.isEmpty()) {
        m_filesViewController->stopEditing();
        return;
    }
    // The files are copied or moved on a worker behind the overlay and its progress; the list
    // leaves its selection once they are all done.
    // The area's folders are re-read once the last file is in, not after each of them.
    const QPointer<OVTransferSplitViewController> self(this);
    OVFolderManager::ReReadHold hold = m_folderManager ? m_folderManager->holdReReads() : nullptr;
    OVBackgroundWork::run<int>(
        this, copy ? OVLocalizedString("Copying files") : OVLocalizedString("Moving files"),
        picker->folderManager()->fileItemsTransfer(m_selectedFileItems, folder, move), [self, hold](const int &failed) mutable {
            // Let go before the screen is checked, so re-reading resumes even if the screen was
            // closed during the transfer. The lambda is mutable because this changes its captured
            // copy.
            hold.reset();
            if (!self)
                return;
            self->m_filesViewController->stopEditing();
            // The result counts the files that failed, not those that went through: with 2
            // failures out of 5 the alert says 2, and the other 3 are not mentioned.
            if (failed > 0)
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                                  OVLocalizedString("%1 of the files could not be copied or moved.").arg(failed));
        });
}

void OVTransferSplitViewController::didCancelFolderPicker(OVFolderPickerViewController *)
{
    // Waits for the event loop for the same reason as in folderPicker(). The stored files and the
    // list's selection stay as they are, so another action can be chosen for them.
    QTimer::singleShot(0, this, [this] { closePicker(); });
}

void OVTransferSplitViewController::clearAllAction()
{
    // Everything the crew keeps here goes at once: asked first.
    QPointer<OVTransferSplitViewController> self(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Delete all"), OVLocalizedString("Do you want to delete all files and folders of the transfer area?"),
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Delete"), OVAlertAction::Style::Destructive, [self] {
                                 // The alert may be answered after the screen has closed, so both
                                 // the screen and its manager are checked before anything is
                                 // cleared.
                                 if (self && self->m_folderManager)
                                     self->m_folderManager->clearAll();
                             })});
}

void OVTransferSplitViewController::userWillLogout(const QVariant &userName)
{
    // A notification whose value is not a string is ignored. The name itself is not used: being a
    // string is all that is asked of it.
    if (userName.typeId() != QMetaType::QString)
        return;
    // Goes back to the root screen, without animation, before the files go. A navigation
    // controller embedded in the More list is left where it is.
    if (OVNavigationController *navigation = splitViewNavigationController())
        if (!OVUIUtilities::isEmbeddedInMoreListControllerWithNavigationController(navigation))
            navigation->popToRootViewControllerAnimated(false);
    // Unlike clearAllAction(), this does not ask first.
    if (m_folderManager)
        m_folderManager->clearAll();
}

// The file list's requests.

void OVTransferSplitViewController::didSelectFileItem(const OVFileItem &item)
{
    m_openedFileItem = item;
    openFileItem(item);
}

void OVTransferSplitViewController::openFileItem(const OVFileItem &item)
{
    const QString path = item.url().toLocalFile();
    // The hook has to be filled and also return true to end the matter here. If it returns false,
    // the file goes on to the desktop, and the alert appears only when that fails too.
    if (const auto &inApp = OVTransferAreaHooks::shared().openFileInApp; OVSeams::filled(inApp, "OVTransferAreaHooks::openFileInApp") && inApp(this, path))
        return;
    if (OVURLOpener::openFile(path))
        return;
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Open in..."),
                                      OVLocalizedString("There are no applications installed that can open this document"));
}

void OVTransferSplitViewController::setExportPathProvider(ExportPathProvider provider)
{
    // Replaces the provider for every instance. An empty function brings the save dialog back.
    transferSplitExportProvider() = std::move(provider);
}

void OVTransferSplitViewController::exportFileItem(const OVFileItem &item)
{
    const QString source = item.url().toLocalFile();
    QString target;
    if (const auto &provider = transferSplitExportProvider()) {
        target = provider(this, item.name());
    } else {
        target = QFileDialog::getSaveFileName(this, OVLocalizedString("Export file"), QDir::home().filePath(item.name()), QString(), nullptr,
                                              QFileDialog::DontUseNativeDialog);
    }
    // An empty path means the dialog was cancelled or the provider declined, so it ends quietly
    // with no alert.
    if (target.isEmpty())
        return;
    if (!transferSplitCopyWhole(source, target)) {
        OVLog::info(QStringLiteral("Transfer area: could not export %1").arg(item.name()));
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("The file could not be exported."));
    }
}

void OVTransferSplitViewController::didCanelEditing()
{
    m_filesViewController->stopEditing();
    setAllButtonsEnabled(true);
}

void OVTransferSplitViewController::didFinishEditing()
{
    // Run again because the enabled state of import, backup and folder settings depends on whether
    // the list is being edited.
    setupToolbar();
    setAllButtonsEnabled(true);
    // While the picker sheet is open the stored files are still needed: folderPicker() takes them
    // from here when a folder is chosen.
    if (!m_pickerSheet)
        m_selectedFileItems.clear();
}

void OVTransferSplitViewController::deleteFileItems(const QList<OVFileItem> &items)
{
    m_selectedFileItems = items;
    // The files are deleted before the list leaves its selection.
    m_folderManager->deleteFileItems(items);
    m_filesViewController->stopEditing();
}

void OVTransferSplitViewController::copyFileItems(const QList<OVFileItem> &items)
{
    // Stored first, because the picker answers later through folderPicker(), which gets the folder
    // but not the files.
    m_selectedFileItems = items;
    showFolderPickerWithFileAction(OVFolderPickerViewController::Copy);
}

void OVTransferSplitViewController::moveFileItems(const QList<OVFileItem> &items)
{
    m_selectedFileItems = items;
    showFolderPickerWithFileAction(OVFolderPickerViewController::Move);
}

void OVTransferSplitViewController::updateColorScheme()
{
    OVCustomSplitViewController::updateColorScheme();
    // Also makes the connection buttons if they do not exist yet, so the steps below have
    // something to colour.
    setupRightButtons();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    if (m_utcTimeView)
        theme->customizeUTCTimeViewAsBarButtonItem(m_utcTimeView);
    if (m_editButton)
        theme->customizeBarButtonItem(m_editButton);
    if (m_groupButton)
        theme->customizeBarButtonItem(m_groupButton);
    if (m_connectButton)
        theme->customizeBarButtonItem(m_connectButton);
    // A link is shown in the night theme's connected colour in either theme.
    OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme();
    // A missing night theme gives an invalid colour, and both link buttons then keep the icons
    // they have.
    const QColor connected = night ? night->colorForName(QStringLiteral("connectedNavigationBarColor")) : QColor();
    if (connected.isValid()) {
        if (m_disconnectButton)
            m_disconnectButton->setIcon(OVTemplateImage::tinted(OVUIUtilities::iconImageWithName(QStringLiteral("disconnectIcon")), connected));
        if (m_peerStorePeersButton)
            m_peerStorePeersButton->setIcon(
                OVTemplateImage::tinted(OVUIUtilities::iconImageWithName(QStringLiteral("iphone.radiowaves.left.and.right")), connected));
    }
    // While a link is up this builds a new title view in place of the one made under the previous
    // theme.
    updateTitleView();
}
