#pragma once

#include "eforms/bridge/EFormsOrvantaHandlerJSDelegate.h"
#include "ui/OVMenuItem.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"
#include "ui/OVTabletLayout.h"
#include "webforms/screens/OVWebFormViewController.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class EReport;
class OVEFormsOrvantaHandlerJS;
class OVEFormsWebFormDelegate;
class OVPopoverMenuViewController;
class QAction;
class QLabel;
class QToolBar;
class QWidgetAction;

// The screen in which a crew member fills in one eForm: the form's page (made by its eForms
// bridge), a bar whose commands follow the form's state, the window's size and a preference,
// the group menu with the commands the bar has no room for, and the exports (PDF, ERP archive,
// e-mail). The screen stores nothing itself: each finish (save, send, cancel, make copy) is
// reported to its delegate, which changes the eForm's state and files.
//
// Two modes, set before the screen is shown: an eForm (the bridge's eForm), or a form unpacked
// by the transfer area into Documents/Extracted/<name> (pathToERPFolderInTransfer), whose Save
// packs the folder back into Documents/<name>.erp once the page's data is written.
//
// The eForm's reads run in blocks of its object context, which for the eForms screens is the main
// context, so those blocks run on the main thread. The delegate is not owned. Main thread only.
class OVEFormsWebFormViewController : public OVWebFormViewController,
                                      public EFormsOrvantaHandlerJSDelegate
{
    Q_OBJECT
public:
    // Group menu ids.
    enum MenuItemId : unsigned long {
        MenuItemSave = 121,
        MenuItemShare = 122,
        MenuItemSend = 123,
        MenuItemMakeCopy = 124,
        MenuItemTextZoom = 128,
        MenuItemCancel = 131,
        MenuItemSearch = 135,
    };
    // The setting that turns the new-tablet bar (cancel and group button, Send and Save in
    // landscape) on; on when not set.
    static QString newTabletLayoutKey() { return OVTabletLayout::newTabletLayoutKey(); }

    explicit OVEFormsWebFormViewController(QWidget *parent = nullptr);
    ~OVEFormsWebFormViewController() override;

    void makeOrvantaHandlerJS() override;
    OVEFormsOrvantaHandlerJS *orvantaEFormsHandlerJS() const;
    OVEFormsWebFormDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVEFormsWebFormDelegate *delegate) { m_delegate = delegate; }
    QString pathToERPFolderInTransfer() const { return m_pathToERPFolderInTransfer; }
    void setPathToERPFolderInTransfer(const QString &path) { m_pathToERPFolderInTransfer = path; }
    std::optional<OVEFormAction> lastAction() const { return m_lastAction; }
    bool isTransferMode() const { return !m_pathToERPFolderInTransfer.isEmpty(); }
    QString title() const { return windowTitle(); }

    QUrl readAccessURL() const override;
    void didFinishNavigation() override;
    void customizeAppearance() override;

    // The bridge's callbacks.
    void loadPreparedDocument() override;
    void eFormDataDidSave() override;
    void eFormDidRequestAction(OVEFormAction action) override;
    void eFormDataDidFailToSave(const QString &displayName) override;

    // Bar actions; the sender is the bar item used (null counts as the bar's own).
    void saveAction(QAction *sender = nullptr);
    void sendAction(QAction *sender = nullptr);
    void cancelAction();
    void makeCopyAction();
    void groupButtonActionWith_sender(QAction *sender = nullptr);
    void closeEForm();

    // The bar.
    virtual void setupToolbar();
    virtual void setupTransferToolbar();
    virtual OVPopoverMenuViewController *makePopoverMenu();
    // The new-tablet layout (the setting), and a narrow window (compact width, regular height).
    static bool isNewTabletLayout();
    bool isNarrowLayout() const;
    QAction *cancelButton() const { return m_cancelButton; }
    QAction *saveButton() const { return m_saveButton; }
    QAction *sendButton() const { return m_sendButton; }
    QAction *makeCopyButton() const { return m_makeCopyButton; }
    QAction *groupButton() const { return m_groupButton; }
    // Bar items as shown, left first; right items outermost first.
    QList<QAction *> leftBarButtonItems() const { return liveItems(m_leftItems); }
    QList<QAction *> rightBarButtonItems() const { return liveItems(m_rightItems); }
    QToolBar *navigationBar() const { return m_navigationBar; }
    // The menu, alert or popover the screen shows, if any.
    QWidget *presentedViewController() const { return m_presented; }

    // Menus.
    void menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem) override;
    OVMenuItemList actionMenuItems() const override;
    OVMenuItemList eFormActionMenuItems() const;
    // Popovers open at the item's button in this screen's bar and count as presented.
    void presentPopover(OVPopoverContentViewController *popover, QAction *barItem) override;

    // Export.
    virtual void prepareDocumentForExport(std::function<void()> then);
    virtual void restoreTheme(std::function<void()> completion = {});
    void exportPDFToTransfer();
    // Readies the page for output and opens the print panel, the job named after the form.
    void printDocument();
    void exportPDFToTransfer(const QString &fileName);
    void sendPDFPerEmail();
    void sendERPPerEmail();
    void exportERPToTransfer();
    void saveERPToTransfer(bool isSave);
    void mailERP(const QString &fileName, const QString &folderPath);
    static QString exportFileName(const QString &name, bool timestamped);
    // The last snackbar's text and its symbol name ("checkmark.circle" or "xmark.circle").
    QString lastSnackbarText() const { return m_lastSnackbarText; }
    QString lastSnackbarImageName() const { return m_lastSnackbarImageName; }
    // Where the last e-mail's message file was written, if one was.
    QString lastMailMessagePath() const { return m_lastMailMessagePath; }

Q_SIGNALS:
    // Every export has ended (after its snackbar or alert).
    void exportFinished();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void removeBarButton(QAction *button);
    // The buttons both bars have: the previous ones leave the bar.
    void remakeCancelAndSaveButtons();
    QAction *makeBarButton(const QString &imageName, const QString &objectName, const QString &fallbackTitle,
                           std::function<void(QAction *sender)> action);
    void arrangeBar(const QString &state, const QList<QAction *> &rightItems);
    void setBarItems(const QList<QAction *> &left, const QList<QAction *> &right);
    void setButtonsEnabled(bool enabled);
    // Asks the page to submit its form; when that fails the action under way is dropped and the
    // user is told, the form staying open with its data. With enableButtonsAfter the bar's
    // buttons come back once the page has been asked.
    void submitPage(const QString &action, bool enableButtonsAfter);
    void presentMenu(QWidget *menu, QAction *anchor);
    void dismissPresented();
    void reportToDelegate(OVEFormAction action);
    void makeCopy();
    void showSnackbar(const QString &text, bool success);
    // Tells the user when the message reached no mail program (an OVMailComposer::Outcome).
    void mailDidFinish(int outcome);
    // The base name of the PDF: the eForm's display name, or the transfer folder's name.
    QString pdfBaseName() const;
    // A file of the Documents folder named from outside text; empty (logged) when unsafe.
    static QString documentsFile(const QString &fileName);
    EReport *eForm() const;

    OVEFormsOrvantaHandlerJS *m_bridge = nullptr;
    OVEFormsWebFormDelegate *m_delegate = nullptr;
    QString m_pathToERPFolderInTransfer;
    std::optional<OVEFormAction> m_lastAction;
    QPointer<QAction> m_makeCopyButton;
    QPointer<QAction> m_cancelButton;
    QPointer<QAction> m_saveButton;
    QPointer<QAction> m_sendButton;
    QPointer<QAction> m_groupButton;
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QList<QWidgetAction *> m_middleItems;
    // The bar's buttons are replaced on every rebuild; the lists never point at a deleted one.
    static QList<QAction *> liveItems(const QList<QPointer<QAction>> &items);
    QList<QPointer<QAction>> m_leftItems;
    QList<QPointer<QAction>> m_rightItems;
    QPointer<QWidget> m_presented;
    bool m_lastNarrow = false;
    bool m_lastPortrait = false;
    QString m_lastSnackbarText;
    QString m_lastSnackbarImageName;
    QString m_lastMailMessagePath;
};
