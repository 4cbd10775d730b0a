/*
 * Shows one eForm as a web page under a bar of its own and tells a delegate how the page ended. It
 * works on an EReport, which is read inside blocks of its managed object context, or, in transfer
 * mode, on an extracted folder. A save or send takes two steps: the command is noted in
 * m_lastAction and submitPage asks the page to post its data, then the bridge calls
 * eFormDataDidSave, which reports the noted action. The bar is rebuilt whenever the layout
 * changes, so its buttons are held through guarded pointers and may be replaced at any time.
 */
#include "eforms/screens/OVEFormsWebFormViewController.h"

#include "core/OVPathUtilities.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/EReportState.h"
#include "eforms/screens/OVEFormsWebFormDelegate.h"
#include "model/EReport.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/web/OVWebView.h"
#include "platform/xml/OVXSLT.h"
#include "ui/OVAlertController.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVTextZoomViewController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"
#include "ui/OVTabletLayout.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Menu items carry text ids, so a numeric id becomes decimal text both when the menu is built and
// when the choice comes back. Both sides must go through this function to match.
QString eFormsWebFormMenuId(unsigned long id)
{
    return QString::asprintf("%lu", id);
}

} // namespace

OVEFormsWebFormViewController::OVEFormsWebFormViewController(QWidget *parent) : OVWebFormViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVEFormsWebFormViewController"));
    // The base's constructor made a plain bridge (virtual calls do not reach this class there).
    makeOrvantaHandlerJS();
    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("eFormNavigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The label has no parent here; the QWidgetAction that takes it as default widget in the loop
    // becomes its owner.
    m_titleLabel = new QLabel;
    m_titleLabel->setObjectName(QStringLiteral("eFormTitle"));
    // The title between two stretches; the screen owns them, so clearing the bar keeps them.
    for (int i = 0; i < 3; ++i) {
        auto *middle = new QWidgetAction(this);
        QWidget *widget = m_titleLabel;
        if (i != 1) {
            widget = new QWidget;
            widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        }
        middle->setDefaultWidget(widget);
        m_middleItems.append(middle);
    }
    // Index 0 puts the bar above everything the base class has already laid out.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, m_navigationBar);
}

// The bridge belongs to the base class and outlives this body. Its delegate and its script handler
// are therefore taken away first, so that a late message from the page can't call into a screen
// that is half destroyed.
OVEFormsWebFormViewController::~OVEFormsWebFormViewController()
{
    dismissPresented();
    if (m_bridge) {
        m_bridge->setDelegate(nullptr);
        if (webView())
            m_bridge->removeScriptMessageHandlerForWebView(webView());
    }
}

void OVEFormsWebFormViewController::makeOrvantaHandlerJS()
{
    auto bridge = std::make_unique<OVEFormsOrvantaHandlerJS>();
    // The base class takes ownership below, while this class keeps a plain pointer to reach the
    // eForms methods of the bridge. It must be taken before the move, which leaves the unique_ptr
    // empty.
    m_bridge = bridge.get();
    m_bridge->setDelegate(this);
    setOrvantaHandlerJS(std::move(bridge));
}

OVEFormsOrvantaHandlerJS *OVEFormsWebFormViewController::orvantaEFormsHandlerJS() const
{
    return m_bridge;
}

// The bridge holds the form, so there is one place to ask. Null means that no form is set, and
// callers then either try transfer mode or do nothing.
EReport *OVEFormsWebFormViewController::eForm() const
{
    return m_bridge ? m_bridge->eForm() : nullptr;
}

QUrl OVEFormsWebFormViewController::readAccessURL() const
{
    // The form's own folder and nothing else: not the other forms, not the app's private files.
    if (isTransferMode())
        return QUrl::fromLocalFile(m_pathToERPFolderInTransfer);
    QString folder;
    // The path is needed for the return value, so this waits for the context's block. Waiting also
    // makes it valid to capture the local variable by reference.
    if (EReport *report = eForm())
        report->managedObjectContext()->performBlockAndWait([&] { folder = report->workingFolderPath(); });
    // Without a folder of its own the page reads only the folder it was loaded from.
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
}

// ---- Preparing and loading

void OVEFormsWebFormViewController::viewDidLoad()
{
    OVWebFormViewController::viewDidLoad();
    // Both values are seeded here so that resizeEvent rebuilds the bar only for a real change
    // after loading.
    m_lastNarrow = isNarrowLayout();
    m_lastPortrait = OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(this);
    QPointer<OVEFormsWebFormViewController> self(this);
    const auto disableWithoutPage = [self] {
        if (!self || !self->m_bridge)
            return;
        // Reads the bridge's address, so it has to run after the document was prepared, and
        // changes the buttons, so it has to run after setupToolbar has made them. Both branches
        // below keep that order.
        const QUrl page = self->m_bridge->url();
        if (page.isEmpty() || !QFileInfo::exists(page.toLocalFile())) {
            // A form whose page could not be made can be cancelled, not saved or sent.
            if (self->m_sendButton)
                self->m_sendButton->setEnabled(false);
            if (self->m_saveButton)
                self->m_saveButton->setEnabled(false);
        }
    };
    if (EReport *report = eForm()) {
        // The block may run later, so the screen and its form are looked up again inside it and
        // nothing happens if either is gone.
        report->managedObjectContext()->performBlock([self, disableWithoutPage] {
            EReport *current = self ? self->eForm() : nullptr;
            if (!current)
                return;
            self->m_bridge->prepareEFormDocument();
            self->setupToolbar();
            disableWithoutPage();
            const QString name = current->displayName();
            self->setWindowTitle(name);
            self->m_titleLabel->setText(name);
        });
    } else if (isTransferMode()) {
        // A folder in the transfer area has no managed object, so the same steps run directly, and
        // the folder name serves as the title.
        m_bridge->prepareTemplateDocument(m_pathToERPFolderInTransfer);
        setupToolbar();
        disableWithoutPage();
        const QString name = QFileInfo(m_pathToERPFolderInTransfer).fileName();
        setWindowTitle(name);
        m_titleLabel->setText(name);
    }
}

// A page error is checked before the address, so a failed preparation shows its reason in the
// colours of the current theme. With no error and an empty address, nothing is loaded.
void OVEFormsWebFormViewController::loadPreparedDocument()
{
    if (!m_bridge)
        return;
    if (const std::optional<QString> reason = m_bridge->pageError()) {
        // Said on the page, not a blank one; without a page there is nothing to save or send.
        if (m_sendButton)
            m_sendButton->setEnabled(false);
        if (m_saveButton)
            m_saveButton->setEnabled(false);
        loadHTMLString(OVXSLT::pageCannotBeMadeHTML(*reason, !OVThemeManager::sharedThemeManager()->isDayMode()));
        return;
    }
    setUrl(m_bridge->url());
    if (!url().isEmpty())
        loadWithUrl(url());
}

void OVEFormsWebFormViewController::didFinishNavigation()
{
    OVWebFormViewController::didFinishNavigation();
    EReport *report = eForm();
    if (!report)
        return;
    // The state belongs to the managed object and is read in its context. Because the block may
    // run after the screen has closed, it holds a guarded pointer and fetches the form anew.
    QPointer<OVEFormsWebFormViewController> self(this);
    report->managedObjectContext()->performBlock([self] {
        EReport *current = self ? self->eForm() : nullptr;
        if (!current || current->state().compare(EReport::stateSent(), Qt::CaseInsensitive) != 0)
            return;
        // A sent form is shown with its inputs disabled.
        if (self->webView())
            self->webView()->evaluateJavaScript(QStringLiteral("if (typeof disableAll === 'function') { disableAll(); }"));
    });
}

void OVEFormsWebFormViewController::customizeAppearance()
{
    OVWebFormViewController::customizeAppearance();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeView(m_navigationBar);
        theme->customizeView(m_titleLabel);
        for (QAction *item : {m_cancelButton.data(), m_saveButton.data(), m_makeCopyButton.data(), m_sendButton.data(),
                              m_groupButton.data()})
            theme->customizeBarButtonItem(item);
    }
    // Highlights survive a change of theme.
    OVSearchToolbarController *search = searchToolbarController();
    // The search is repeated only while its toolbar is shown and holds text; otherwise there is
    // nothing to highlight.
    if (search && !search->isHidden() && search->searchBar() && !search->searchBar()->text().isEmpty())
        highlightAllOccurrences(search->searchBar()->text());
}

void OVEFormsWebFormViewController::resizeEvent(QResizeEvent *event)
{
    OVWebFormViewController::resizeEvent(event);
    // Resizes that arrive before the first setupToolbar are ignored, since there is no bar to
    // rearrange yet.
    if (!m_cancelButton)
        return;
    const bool narrow = isNarrowLayout();
    const bool portrait = OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(this);
    // The width class is tested first and both stored values are updated together, so a resize
    // that changes width class and orientation at once rebuilds the bar a single time.
    if (narrow != m_lastNarrow) {
        // A change of size class closes what the screen shows before the bar changes.
        dismissPresented();
        m_lastNarrow = narrow;
        m_lastPortrait = portrait;
        setupToolbar();
    } else if (portrait != m_lastPortrait) {
        // Orientation alone matters too: on the new tablet layout arrangeBar shows Send and Save
        // in landscape only. An open popover is left alone here.
        m_lastPortrait = portrait;
        setupToolbar();
    }
}

// ---- The bridge's callbacks

void OVEFormsWebFormViewController::eFormDataDidSave()
{
    // Data that arrives with no action noted is not reported, because there would be nothing to
    // tell the delegate.
    if (!m_lastAction)
        return;
    if (isTransferMode() && *m_lastAction == OVEFormActionSave) {
        // The archive is packed only once the page's data is in the folder.
        saveERPToTransfer(true);
        closeEForm();
        return;
    }
    reportToDelegate(*m_lastAction);
}

void OVEFormsWebFormViewController::eFormDataDidFailToSave(const QString &displayName)
{
    // The page stays as it is; nothing is reported, and the page may ask again.
    m_lastAction.reset();
    setButtonsEnabled(true);
    OVUIUtilities::showAlertWithTitle(tr("Error"), tr("Could not save eForm %1").arg(displayName));
}

// The page's own buttons arrive here. While an action is noted a further request is dropped, so
// pressing Save twice on the page submits it once. Save and Send are reported later, from
// eFormDataDidSave; Cancel needs no data from the page and is reported at once.
void OVEFormsWebFormViewController::eFormDidRequestAction(OVEFormAction action)
{
    if (m_lastAction || !m_bridge)
        return;
    m_lastAction = action;
    switch (action) {
    case OVEFormActionSave:
        submitPage(QStringLiteral("save"), false);
        break;
    case OVEFormActionSend:
        submitPage(QStringLiteral("send"), false);
        break;
    case OVEFormActionCancel:
        reportToDelegate(OVEFormActionCancel);
        break;
    default:
        break;
    }
}

void OVEFormsWebFormViewController::reportToDelegate(OVEFormAction action)
{
    if (m_delegate)
        m_delegate->eFormsWebForm(this, action);
}

// ---- Bar actions

void OVEFormsWebFormViewController::setButtonsEnabled(bool enabled)
{
    // In transfer mode no Send button is made, and before setupToolbar there are none at all,
    // hence the null check. The other bar items keep their state.
    for (QAction *button : {m_cancelButton.data(), m_sendButton.data(), m_saveButton.data()}) {
        if (button)
            button->setEnabled(enabled);
    }
}

// The callback says whether the page could be asked, not whether its data was stored; that news
// comes through eFormDataDidSave or eFormDataDidFailToSave. The bar actions pass true to get their
// buttons back, while the page's own requests and the menu pass false.
void OVEFormsWebFormViewController::submitPage(const QString &action, bool enableButtonsAfter)
{
    if (!m_bridge)
        return;
    QPointer<OVEFormsWebFormViewController> self(this);
    m_bridge->submitForm(action, [self, action, enableButtonsAfter](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            // The page never got to post its data: nothing is reported and the form stays open
            // with what the user typed, so that the user can try again or cancel.
            OVLog::error(QStringLiteral("eForm page: the page could not be asked to %1: %2").arg(action, error->left(300)));
            // Uses the same path as a failed save, which clears the noted action, enables the
            // buttons and shows the alert.
            self->eFormDataDidFailToSave(self->pdfBaseName());
            return;
        }
        if (enableButtonsAfter)
            self->setButtonsEnabled(true);
    });
}

void OVEFormsWebFormViewController::saveAction(QAction *sender)
{
    // The bar button, or a call without a sender, notes the action before the page is asked, so
    // that eFormDataDidSave finds it. With any other sender the page is still asked to save, but
    // the noted action stays as it was.
    if (sender == m_saveButton.data() || !sender) {
        setButtonsEnabled(false);
        m_lastAction = OVEFormActionSave;
    }
    submitPage(QStringLiteral("save"), true);
}

void OVEFormsWebFormViewController::sendAction(QAction *sender)
{
    // Only the bar's own button asks the user first. Any other sender, or none, submits at once
    // and leaves the noted action alone.
    if (sender != m_sendButton.data() || !sender) {
        submitPage(QStringLiteral("send"), false);
        return;
    }
    QPointer<OVEFormsWebFormViewController> self(this);
    const QList<OVAlertAction> actions{
        OVAlertAction::actionWithTitle(tr("Send"), OVAlertAction::Style::Default,
                                       [self] {
                                           if (!self)
                                               return;
                                           // The action is noted when the user confirms and not
                                           // when the alert opens. Choosing Cancel thus leaves
                                           // nothing pending that would block the page's own
                                           // requests.
                                           self->m_lastAction = OVEFormActionSend;
                                           self->submitPage(QStringLiteral("send"), true);
                                       }),
        OVAlertAction::actionWithTitle(tr("Cancel"), OVAlertAction::Style::Cancel),
    };
    dismissPresented();
    // Kept as the presented item, so that a later menu, a change of width class or the destructor
    // closes the alert.
    m_presented = OVUIUtilities::showAlertWithTitle(QStringLiteral("Send eForm"), tr("The eForm will be sent to the server"), actions);
}

void OVEFormsWebFormViewController::cancelAction()
{
    closeEForm();
}

void OVEFormsWebFormViewController::closeEForm()
{
    setButtonsEnabled(false);
    // Only the transfer area's extraction folder goes; in eForm mode it belongs to the transfer
    // area and may hold a form open there.
    if (isTransferMode())
        QDir(OVPathUtilities::applicationDocumentsFolderPath() + QStringLiteral("/Extracted/")).removeRecursively();
    dismissPresented();
    m_lastAction = OVEFormActionCancel;
    QPointer<OVEFormsWebFormViewController> self(this);
    // The report waits for the next turn of the event loop, because this can be called from a
    // button's signal or a bridge callback and the delegate may remove the screen in answer. The
    // noted action is read only then, so if it was cleared in between, nothing is reported.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_lastAction)
            self->reportToDelegate(*self->m_lastAction);
    });
}

void OVEFormsWebFormViewController::makeCopyAction()
{
    // The bar's Make Copy asks the list for a copy as the menu's does; the sent form itself
    // keeps its state.
    makeCopy();
}

// The page is loaded afresh and the bar rebuilt before the delegate is told. The delegate comes
// last because it may change or close this screen.
void OVEFormsWebFormViewController::makeCopy()
{
    m_lastAction = OVEFormActionMakeCopy;
    setupToolbar();
    if (webView()) {
        webView()->stopLoading();
        webView()->reload();
    }
    reportToDelegate(OVEFormActionMakeCopy);
}

// ---- The bar

bool OVEFormsWebFormViewController::isNewTabletLayout()
{
    return OVTabletLayout::isNewTabletLayout();
}

bool OVEFormsWebFormViewController::isNarrowLayout() const
{
    // The nearest split view around this screen decides. Without one the screen's own size does:
    // 480 by 800 is narrow, while 500 by 800 and 480 by 400 are not.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *split = qobject_cast<OVCustomSplitViewController *>(ancestor))
            return split->isCompactWidthRegularHeight();
    }
    return width() < 500 && height() >= 500;
}

QAction *OVEFormsWebFormViewController::makeBarButton(const QString &imageName, const QString &objectName,
                                                      const QString &fallbackTitle, std::function<void(QAction *)> action)
{
    // Without its image a button shows its title, so that no command is invisible.
    const QIcon image = OVUIUtilities::iconImageWithName(imageName);
    auto *button = new QAction(image, image.isNull() ? fallbackTitle : QString(), this);
    button->setObjectName(objectName);
    button->setToolTip(objectName);
    // Bar icons are templates: drawn in the bar's tint, never in the black of the image file.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeBarButtonItem(button);
    // The button passes itself to its action, which lets saveAction and sendAction tell a press on
    // the bar from other callers.
    connect(button, &QAction::triggered, this, [button, action] { action(button); });
    return button;
}

// Makes every button anew on each call, so the old ones are removed first or they would pile up as
// children of the screen. Which buttons are shown depends on the form's state, so the arranging is
// done in the context's block and then in a later turn of the event loop.
void OVEFormsWebFormViewController::setupToolbar()
{
    if (isTransferMode()) {
        setupTransferToolbar();
        return;
    }
    for (QAction *old : {m_makeCopyButton.data(), m_sendButton.data(), m_groupButton.data()})
        removeBarButton(old);
    remakeCancelAndSaveButtons();
    m_makeCopyButton = makeBarButton(QStringLiteral("copyIcon"), QStringLiteral("makeCopyButton"), tr("Make Copy"),
                                     [this](QAction *) { makeCopyAction(); });
    m_sendButton = makeBarButton(QStringLiteral("sendIcon"), QStringLiteral("sendButton"), tr("SEND"),
                                 [this](QAction *sender) { sendAction(sender); });
    m_groupButton = makeBarButton(QStringLiteral("menuBulletIcon"), QStringLiteral("groupButton"), tr("More"),
                                  [this](QAction *sender) { groupButtonActionWith_sender(sender); });

    EReport *report = eForm();
    // Without a form there is no state to go by: the buttons exist but the bar is not arranged.
    if (!report)
        return;
    QPointer<OVEFormsWebFormViewController> self(this);
    report->managedObjectContext()->performBlock([self] {
        EReport *current = self ? self->eForm() : nullptr;
        if (!current)
            return;
        const QString state = current->state();
        const EReportState rules(state);
        // The order counts: setBarItems places the first entry at the outer edge, so Cancel is
        // outermost and Search, when shown, innermost.
        QList<QAction *> right{self->m_cancelButton};
        if (state.compare(EReport::stateSent(), Qt::CaseInsensitive) == 0)
            right.append(self->m_makeCopyButton);
        if (OVPreferences::sharedInstance()->eFormsActionsAvailable())
            right.append(self->shareButton());
        if (rules.canSend())
            right.append(self->m_sendButton);
        if (rules.canSave())
            right.append(self->m_saveButton);
        OVSearchToolbarController *search = self->searchToolbarController();
        if (!search || search->isHidden())
            right.append(self->searchButton());
        // Another setupToolbar call may delete these buttons before the timer fires. Guarded
        // copies turn null in that case and liveItems drops them.
        const QList<QPointer<QAction>> guarded(right.cbegin(), right.cend());
        QTimer::singleShot(0, self.data(), [self, state, guarded] {
            if (self)
                self->arrangeBar(state, liveItems(guarded));
        });
    });
}

// The list passed in is used for the wide layout only. The new tablet layout picks its own items
// and leaves Send and Save to the menu in portrait, and the narrow layout keeps just the menu
// button, so what is missing here has to be offered by groupButtonActionWith_sender.
void OVEFormsWebFormViewController::arrangeBar(const QString &state, const QList<QAction *> &rightItems)
{
    const EReportState rules(state);
    if (isNewTabletLayout()) {
        QList<QAction *> right{m_cancelButton, m_groupButton};
        if (!OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(this)) {
            if (rules.canSend())
                right.append(m_sendButton);
            if (rules.canSave())
                right.append(m_saveButton);
        }
        setBarItems({utcTimeButton()}, right);
    } else if (isNarrowLayout()) {
        setBarItems({utcTimeButton()}, {m_groupButton});
    } else {
        setBarItems({utcTimeButton(), textZoomButton()}, rightItems);
    }
}

void OVEFormsWebFormViewController::removeBarButton(QAction *button)
{
    if (button) {
        m_navigationBar->removeAction(button);
        // Deletion is put off because the button may be the one whose triggered signal is being
        // handled right now.
        button->deleteLater();
    }
}

// Serves both modes. The new buttons are not on the bar yet, so the caller has to pass them to
// setBarItems afterwards.
void OVEFormsWebFormViewController::remakeCancelAndSaveButtons()
{
    removeBarButton(m_cancelButton);
    removeBarButton(m_saveButton);
    m_cancelButton = makeBarButton(QStringLiteral("closeIcon"), QStringLiteral("cancelButton"), tr("Cancel"),
                                   [this](QAction *) { cancelAction(); });
    m_saveButton = makeBarButton(QStringLiteral("saveIcon"), QStringLiteral("saveButton"), tr("SAVE"),
                                 [this](QAction *sender) { saveAction(sender); });
}

void OVEFormsWebFormViewController::setupTransferToolbar()
{
    remakeCancelAndSaveButtons();
    // Transfer mode has no form state to read, so the bar is filled at once. There is no Send
    // button, as there is no form record to send.
    setBarItems({utcTimeButton()}, {m_cancelButton, shareButton(), m_saveButton});
}

QList<QAction *> OVEFormsWebFormViewController::liveItems(const QList<QPointer<QAction>> &items)
{
    QList<QAction *> live;
    for (const QPointer<QAction> &item : items) {
        if (item)
            live.append(item.data());
    }
    return live;
}

// Null entries are skipped, so callers can list buttons that may not exist. The bar is emptied and
// refilled as a whole, which keeps the order right whatever was shown before.
void OVEFormsWebFormViewController::setBarItems(const QList<QAction *> &left, const QList<QAction *> &right)
{
    m_leftItems.clear();
    m_rightItems.clear();
    for (QAction *item : left) {
        if (item)
            m_leftItems.append(item);
    }
    for (QAction *item : right) {
        if (item)
            m_rightItems.append(item);
    }
    m_navigationBar->clear();
    for (QAction *item : liveItems(m_leftItems))
        m_navigationBar->addAction(item);
    for (QWidgetAction *middle : m_middleItems)
        m_navigationBar->addAction(middle);
    // The first right item is the outermost.
    const QList<QAction *> shownRight = liveItems(m_rightItems);
    // A toolbar fills from left to right, so the list is added backwards: {cancel, share, save} is
    // shown as save, share, cancel, with Cancel at the right edge.
    for (auto it = shownRight.crbegin(); it != shownRight.crend(); ++it)
        m_navigationBar->addAction(*it);
}

// ---- Popovers and menus

void OVEFormsWebFormViewController::presentMenu(QWidget *menu, QAction *anchor)
{
    // The earlier popup has to go before m_presented is overwritten, or nothing would be left to
    // close it by.
    dismissPresented();
    m_presented = menu;
    // An action that is not on the bar has no widget there; the popup is then anchored to the
    // screen itself.
    QWidget *anchorWidget = anchor ? m_navigationBar->widgetForAction(anchor) : nullptr;
    if (auto *popover = qobject_cast<OVPopoverContentViewController *>(menu)) {
        // The flags are passed along because setParent without them resets a widget's window
        // flags, which would turn the popover into an ordinary child.
        popover->setParent(this, popover->windowFlags());
        popover->presentFromAnchor(anchorWidget ? anchorWidget : this);
    } else {
        OVUIUtilities::showControllerAsPopover(menu, this, anchorWidget ? anchorWidget : this);
    }
}

void OVEFormsWebFormViewController::dismissPresented()
{
    if (!m_presented)
        return;
    QWidget *presented = m_presented;
    // Cleared before closing, so that a call back into this method during close finds nothing to
    // do. Deletion is deferred because a menu can be dismissed from within its own callback.
    m_presented = nullptr;
    presented->close();
    presented->deleteLater();
}

OVPopoverMenuViewController *OVEFormsWebFormViewController::makePopoverMenu()
{
    auto *menu = new OVPopoverMenuViewController(this);
    menu->setObjectName(QStringLiteral("PopoverMenuViewController"));
    menu->setDelegate(this);
    return menu;
}

// Builds the menu from the form's current state each time it is opened, so it fits the state even
// if that has changed since the bar was arranged.
void OVEFormsWebFormViewController::groupButtonActionWith_sender(QAction *sender)
{
    EReport *report = eForm();
    if (!report)
        return;
    QPointer<OVEFormsWebFormViewController> self(this);
    QPointer<QAction> anchor(sender ? sender : m_groupButton.data());
    report->managedObjectContext()->performBlock([self, anchor] {
        EReport *current = self ? self->eForm() : nullptr;
        if (!current)
            return;
        OVPopoverMenuViewController *menu = self->makePopoverMenu();
        menu->setTitleText(tr("Toolbar"));
        const QString state = current->state();
        const EReportState rules(state);
        const bool newTablet = isNewTabletLayout();
        const auto item = [](unsigned long id, const QString &title, const QString &image) {
            return OVMenuItem::menuItemWithItemId(eFormsWebFormMenuId(id), title, QVariant(), OVUIUtilities::iconImageWithName(image));
        };
        OVMenuItemList items{item(MenuItemTextZoom, tr("Text Zoom"), QStringLiteral("textZoomIcon")),
                             item(MenuItemSearch, tr("Search"), QStringLiteral("searchIcon"))};
        // Mirrors arrangeBar: in portrait Save and Send may have no place on the bar, so the menu
        // offers them if the state allows it.
        if (OVUIUtilities::checkIsInterfacePortraitForLayoutFromReferenceView(self)) {
            if (rules.canSave())
                items.append(item(MenuItemSave, tr("Save"), QStringLiteral("saveIcon")));
            if (rules.canSend())
                items.append(item(MenuItemSend, tr("Send"), QStringLiteral("sendIcon")));
        }
        if (OVPreferences::sharedInstance()->eFormsActionsAvailable())
            items.append(item(MenuItemShare, tr("Share"), QStringLiteral("shareIcon")));
        // On the new tablet layout this is false at once: Cancel is already on the bar and is left
        // out of the menu, and a sent form gets Make Copy. On other layouts both branches add
        // Cancel, since a narrow bar has no button for it.
        if (!newTablet && (rules.canSave() || rules.canSend() || !rules.isTemplate())) {
            items.append(item(MenuItemCancel, tr("Cancel"), QStringLiteral("closeIcon")));
        } else {
            if (!newTablet)
                items.append(item(MenuItemCancel, tr("Cancel"), QStringLiteral("closeIcon")));
            if (state.compare(EReport::stateSent(), Qt::CaseInsensitive) == 0)
                items.append(item(MenuItemMakeCopy, tr("Make Copy"), QStringLiteral("copyIcon")));
        }
        menu->setMenuItems(items);
        menu->setMenuItemIndex(-1);
        // The size is asked for after the items are set, as it depends on them.
        menu->setPreferredContentSize(menu->contentSizeForPopover());
        self->presentMenu(menu, anchor);
    });
}

OVMenuItemList OVEFormsWebFormViewController::actionMenuItems() const
{
    return eFormActionMenuItems();
}

// Each item appears only if its preference is on, so the list can be empty. The item that exports
// the archive to the transfer area is left out in transfer mode, where the form already is.
OVMenuItemList OVEFormsWebFormViewController::eFormActionMenuItems() const
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    OVMenuItemList items;
    if (preferences->eFormActionExportPdfEnabled())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("0"), isTransferMode() ? tr("Export as PDF") : tr("Export as PDF to Transfer")));
    if (preferences->eFormActionSendPdfEnabled())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("1"), tr("Send as PDF per Email")));
    // The two archive items keep their crossed preferences.
    if (preferences->eFormActionExportERPEnabled())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("menuItemExportEmail"), tr("Send ERP per Email")));
    if (preferences->eFormActionSendERPEnabled() && !isTransferMode())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("menuItemExportTransfer"), tr("Export ERP to Transfer")));
    if (preferences->eFormActionPrintEnabled())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("printAction"), tr("Print")));
    return items;
}

void OVEFormsWebFormViewController::presentPopover(OVPopoverContentViewController *popover, QAction *barItem)
{
    presentMenu(popover, barItem);
}

void OVEFormsWebFormViewController::menuViewController(OVPopoverMenuViewController *, const std::shared_ptr<OVMenuItem> &menuItem)
{
    if (!menuItem)
        return;
    // The id is copied first, because dismissPresented closes the menu that sent it.
    const QString id = menuItem->itemId();
    QPointer<OVEFormsWebFormViewController> self(this);
    if (isPDFMenuItem(id)) {
        dismissPresented();
        runPDFMenuItemLater(id, [this] { exportPDFToTransfer(); }, [this] { sendPDFPerEmail(); }, [this] { printDocument(); });
        return;
    }
    dismissPresented();
    if (id == eFormsWebFormMenuId(MenuItemSave)) {
        // Noted before the page is asked, so that eFormDataDidSave knows what to report. The menu
        // is closed by now, and no buttons were disabled that would need enabling.
        m_lastAction = OVEFormActionSave;
        submitPage(QStringLiteral("save"), false);
    } else if (id == eFormsWebFormMenuId(MenuItemSend)) {
        m_lastAction = OVEFormActionSend;
        submitPage(QStringLiteral("send"), false);
    } else if (id == eFormsWebFormMenuId(MenuItemShare)) {
        // Opened in the next turn of the event loop, so that the menu just dismissed is finished
        // before another one takes its place at the same button.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showActionsMenu(self->m_groupButton);
        });
    } else if (id == QLatin1String("menuItemExportEmail")) {
        sendERPPerEmail();
    } else if (id == QLatin1String("menuItemExportTransfer")) {
        exportERPToTransfer();
    } else if (id == eFormsWebFormMenuId(MenuItemMakeCopy)) {
        makeCopy();
    } else if (id == eFormsWebFormMenuId(MenuItemCancel)) {
        // The menu button works only with a form set, so there is no extraction folder to remove
        // and the delegate can be told directly, without closeEForm.
        m_lastAction = OVEFormActionCancel;
        reportToDelegate(OVEFormActionCancel);
    } else if (id == eFormsWebFormMenuId(MenuItemTextZoom)) {
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            auto *zoom = new OVTextZoomViewController(self);
            zoom->setObjectName(QStringLiteral("OVTextZoomViewController"));
            zoom->setDelegate(self);
            // The control starts from the page's present zoom, so that opening it does not change
            // the text size.
            zoom->setInitialZoomValue(self->textZoomValue());
            self->presentPopover(zoom, self->m_groupButton);
        });
    } else if (id == eFormsWebFormMenuId(MenuItemSearch)) {
        // The page's own Save and Send keep working: the action under way stays as it was.
        showSearchToolbar(true);
        // Built again because setupToolbar leaves the Search button out while the search toolbar
        // is visible.
        setupToolbar();
    }
}
