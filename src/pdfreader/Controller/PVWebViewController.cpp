/*
 * Shows a web page under a small toolbar and decides for the web view which addresses may load,
 * which go to the delegate and which are refused. viewDidLoad builds the views, sets the handlers
 * and starts the first load, so the delegate and the confinement folder must be in place before it
 * runs. The handlers then keep m_loading, the busy cursor and the toolbar in step, and a failed
 * load can bring up an error page marked by m_showingErrorPage. The web view may be missing
 * altogether, and the methods allow for that.
 */
#include "pdfreader/Controller/PVWebViewController.h"

#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The screens of the process that turned the busy cursor on, so that the last one to stop
// takes it off again (the desktop's stand-in for a network activity indicator).
int gWebViewActivityCount = 0;

// The action belongs to the owner, not to the toolbar, so it survives the toolbar being cleared
// and can be added again on each rebuild.
QAction *webViewItem(QWidget *owner, QStyle::StandardPixmap icon, const QString &name, const QString &objectName)
{
    auto *item = new QAction(owner->style()->standardIcon(icon), name, owner);
    item->setObjectName(objectName);
    item->setToolTip(name);
    return item;
}

} // namespace

// Nothing is loaded yet. The address serves as the title until a loaded page supplies one of its
// own.
PVWebViewController::PVWebViewController(const QUrl &url, QWidget *parent) : OVPopoverContentViewController(parent), m_URL(url)
{
    setObjectName(QStringLiteral("PVWebViewController"));
    setTitleText(url.toDisplayString());
    setPreferredContentSize(QSize(600, 500));
}

PVWebViewController::~PVWebViewController()
{
    // Gives back this screen's share of the process-wide busy count; it does nothing if the screen
    // holds none.
    setActivityIndicatorEnabled(false);
    if (m_pageActionSheet)
        m_pageActionSheet->close();
    if (m_webView) {
        // The handlers go before stopLoading, because stopping can itself report an ended load.
        // Their guarded pointer is still set during this destructor, so it would not keep them
        // from running on a screen being torn down.
        m_webView->setNavigationDecider(nullptr);
        m_webView->setLoadEndedHandler(nullptr);
        m_webView->setLoadStartedHandler(nullptr);
        m_webView->stopLoading();
    }
}

// The caller owns the returned navigation controller. The pointer written to made is only borrowed
// and refers to the screen inside it; null may be passed by a caller that does not need it.
std::unique_ptr<OVNavigationController> PVWebViewController::modalWebViewWithURL(const QUrl &url, PVWebViewController **made)
{
    auto *screen = new PVWebViewController(url);
    auto navigation = std::make_unique<OVNavigationController>(screen);
    auto *done = new QAction(PVLocalize(QStringLiteral("Done")), screen);
    done->setObjectName(QStringLiteral("PVWebViewDone"));
    connect(done, &QAction::triggered, screen, &PVWebViewController::doneButtonClicked);
    OVNavigationItem::navigationItemOf(screen)->setLeftBarButtonItems({done});
    if (made)
        *made = screen;
    return navigation;
}

void PVWebViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new PVTransparentToolbar(this);
    m_toolbar->setObjectName(QStringLiteral("PVWebViewToolbar"));
    m_stopItem = webViewItem(this, QStyle::SP_BrowserStop, PVLocalize(QStringLiteral("Stop")), QStringLiteral("PVWebViewStop"));
    m_reloadItem = webViewItem(this, QStyle::SP_BrowserReload, PVLocalize(QStringLiteral("Reload")), QStringLiteral("PVWebViewReload"));
    m_actionItem = webViewItem(this, QStyle::SP_FileDialogDetailedView, PVLocalize(QStringLiteral("Action")), QStringLiteral("PVWebViewAction"));
    m_forwardItem = webViewItem(this, QStyle::SP_ArrowForward, PVLocalize(QStringLiteral("Forward")), QStringLiteral("PVWebViewForward"));
    m_backItem = webViewItem(this, QStyle::SP_ArrowBack, PVLocalize(QStringLiteral("Back")), QStringLiteral("PVWebViewBack"));
    connect(m_stopItem, &QAction::triggered, this, &PVWebViewController::stop);
    connect(m_reloadItem, &QAction::triggered, this, &PVWebViewController::reload);
    connect(m_actionItem, &QAction::triggered, this, &PVWebViewController::action);
    connect(m_forwardItem, &QAction::triggered, this, &PVWebViewController::goForward);
    connect(m_backItem, &QAction::triggered, this, &PVWebViewController::goBack);

    OVError error;
    m_webView = OVOnDemandModule::create<OVWebView>(&error);
    // The web view comes from a module that may fail to supply it. The screen then shows the error
    // text in its place, keeps the toolbar and loads nothing; m_webView stays null, which is why
    // the other methods test it.
    if (!m_webView) {
        PVLogError(QStringLiteral("No web view: %1").arg(error.description()));
        auto *label = new QLabel(error.description(), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 1);
        layout->addWidget(m_toolbar);
        updateToolbarItems();
        return;
    }
    // The handlers hold a guarded pointer, so a call that arrives after the screen is gone does
    // nothing, and the navigation decider then answers false.
    QPointer<PVWebViewController> self(this);
    m_webView->setNavigationDecider([self](const OVWebNavigationAction &navigation) { return self && self->decideNavigation(navigation); });
    m_webView->setLoadStartedHandler([self] {
        if (!self)
            return;
        // m_loading must change before the toolbar is rebuilt, since it selects between the stop
        // and the reload button.
        self->m_loading = true;
        self->setActivityIndicatorEnabled(true);
        self->updateToolbarItems();
    });
    m_webView->setLoadEndedHandler([self](const OVWebLoadResult &result) {
        if (self)
            self->loadEndedWithResult(result);
    });
    layout->addWidget(m_webView->widget(), 1);
    layout->addWidget(m_toolbar);
    updateToolbarItems();
    // A start address the web view may not load is put through decideNavigation by hand, so that
    // the delegate can still take it, as with a mailto address. The type Other keeps it from
    // counting as a user's click, which lets the screen close itself afterwards.
    if (isLoadableURL(m_URL))
        m_webView->loadURL(m_URL);
    else
        decideNavigation(OVWebNavigationAction{m_URL, OVWebNavigationType::Other, true});
}

// Before viewDidLoad the value is merely stored, as there is no toolbar yet; the first build picks
// it up.
void PVWebViewController::setAvailableActions(unsigned actions)
{
    m_availableActions = actions;
    if (m_toolbar)
        updateToolbarItems();
}

bool PVWebViewController::isLoadableURL(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    if (scheme == QLatin1String("about"))
        return url.toString() == QLatin1String("about:blank");
    if (scheme == QLatin1String("file")) {
        // Without a confinement folder no local file loads at all.
        if (m_confinementFolder.isEmpty())
            return false;
        // Links of the file system are followed first: a link inside that points out stays out.
        const QFileInfo file(url.toLocalFile());
        const QString target = file.exists() ? file.canonicalFilePath() : QString();
        // The folder is resolved as well, so both paths are compared in the same form. If the
        // folder /a is a link to /b, the file /a/p.html resolves to /b/p.html and still counts as
        // inside. A file that does not exist has an empty target and is refused.
        return !target.isEmpty() && OVSafePath::isInside(QFileInfo(m_confinementFolder).canonicalFilePath(), target);
    }
    return false;
}

// True lets the web view load the address; false stops it, either because the delegate has taken
// it or because it is refused.
bool PVWebViewController::decideNavigation(const OVWebNavigationAction &navigation)
{
    PVLogVerbose(QStringLiteral("WebView: %1 loading %2").arg(objectName(), navigation.url.toDisplayString()));
    // Any other type, such as a clicked link, counts as the user acting on the page. The flag then
    // stays set and keeps a later outside address from closing the screen.
    if (navigation.type != OVWebNavigationType::Other && navigation.type != OVWebNavigationType::Reload
        && navigation.type != OVWebNavigationType::BackForward)
        m_userLinkTouchAction = true;
    if (isLoadableURL(navigation.url))
        return true;
    // The error page is an HTML text of ours.
    if (navigation.url.isEmpty() || navigation.url.scheme() == QLatin1String("data") || navigation.url.toString() == QLatin1String("about:blank"))
        return m_showingErrorPage || navigation.url.isEmpty();
    // Reached by addresses that are neither loadable nor part of the error page, whose data
    // address is let through only while m_showingErrorPage is set. A file address that got this
    // far is not offered to the delegate but refused below.
    const QString scheme = navigation.url.scheme().toLower();
    if (scheme != QLatin1String("file") && m_delegate) {
        QPointer<PVWebViewController> self(this);
        // Noted before the delegate is called, and the flag is tested again in the callback: a
        // click made in between means the page is in use and the screen must stay. If the delegate
        // declines, the code falls through to the refusal.
        const bool openedAtStart = !m_userLinkTouchAction;
        if (m_delegate->handleExternalURL(navigation.url, [self, openedAtStart] {
                // An address that leaves the app right at the start leaves an empty screen: it goes.
                if (self && openedAtStart && !self->m_userLinkTouchAction)
                    self->doneButtonClicked();
            }))
            return false;
    }
    PVLogWarning(QStringLiteral("Refusing to load %1").arg(navigation.url.toDisplayString()));
    return false;
}

void PVWebViewController::loadEndedWithResult(const OVWebLoadResult &result)
{
    // Loading state and busy cursor are reset before the status is looked at, so the three
    // outcomes below leave neither of them on.
    m_loading = false;
    setActivityIndicatorEnabled(false);
    const bool errorPage = m_showingErrorPage;
    switch (result.status) {
    case OVWebLoadResult::Status::Succeeded:
        m_isPlugInContent = false;
        // The error page's own title is not taken over, so the title set before the failure
        // remains.
        if (!errorPage && m_webView) {
            QPointer<PVWebViewController> self(this);
            // The title arrives through a callback, so the screen is tested again there. An empty
            // title keeps the present one, and a navigation item is updated only if one already
            // exists.
            m_webView->evaluateJavaScript(QStringLiteral("document.title"), [self](const QVariant &title) {
                if (!self)
                    return;
                if (!title.isValid()) {
                    PVLogWarning(QStringLiteral("evaluateJavaScript error : no title"));
                    return;
                }
                const QString text = title.toString();
                if (!text.isEmpty()) {
                    self->setTitleText(text);
                    if (OVNavigationItem *item = OVNavigationItem::existingNavigationItemOf(self))
                        item->setTitle(text);
                    Q_EMIT self->titleChanged(text);
                }
            });
        }
        updateToolbarItems();
        Q_EMIT loadEnded(true);
        return;
    // Only a stop caused neither by the view nor by a newer load marks the content as a plug-in's.
    // hideEvent relies on that mark to blank the page.
    case OVWebLoadResult::Status::Stopped:
        // A 204 answer: a plug-in (or nothing) handles the content, the page stays.
        if (!result.stoppedByView && !result.superseded)
            m_isPlugInContent = true;
        updateToolbarItems();
        Q_EMIT loadEnded(false);
        return;
    case OVWebLoadResult::Status::Failed:
        break;
    }
    updateToolbarItems();
    PVLogWarning(QStringLiteral("WebView %1 failed with Error: %2").arg(result.url.toDisplayString(), result.errorText));
    // A superseded failure brings up no error page, because that would replace the load that took
    // over from it. An empty error text falls back to the code, so code 7 gives a message ending
    // in "(error 7)."
    if (m_useCustomErrorPage && !result.superseded) {
        QString message = result.errorText;
        if (message.isEmpty())
            message = PVLocalize(QStringLiteral("The page could not be loaded (error %1).")).arg(result.errorCode);
        showHTMLWithError(message);
    }
    Q_EMIT loadEnded(false);
}

QString PVWebViewController::errorPageHTML(const QString &message)
{
    QFile file(QDir(PVResourceBundle()).filePath(QStringLiteral("StandardError.html")));
    QString html;
    if (file.open(QIODevice::ReadOnly))
        html = QString::fromUtf8(file.readAll());
    // The built-in page covers a resource file that is missing, unreadable or empty.
    if (html.isEmpty())
        html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
                              "content=\"default-src 'none'\"><title>{TITLE}</title></head><body><h1>{TITLE}</h1><p>{ERROR_MESSAGE}</p>"
                              "</body></html>");
    // What replaces a placeholder is text, never markup: an error that quotes a page cannot
    // bring its scripts into ours.
    html.replace(QStringLiteral("{DEVICE}"), QStringLiteral("ipad"));
    html.replace(QStringLiteral("{TITLE}"), PVAppName().toHtmlEscaped());
    // The message goes in last, so placeholders it happens to contain are not filled in: a message
    // with the text {TITLE} shows just that.
    html.replace(QStringLiteral("{ERROR_MESSAGE}"), message.toHtmlEscaped());
    return html;
}

void PVWebViewController::showHTMLWithError(const QString &message)
{
    if (!m_webView)
        return;
    // Set before the load starts, since decideNavigation lets the page's data address pass only
    // while this flag is on.
    m_showingErrorPage = true;
    // No base: the page reads no file and runs no script (its own policy says so too).
    m_webView->loadHTMLString(errorPageHTML(message), QUrl());
}

void PVWebViewController::setActivityIndicatorEnabled(bool enabled)
{
    // Each screen counts at most once, however often it is told the same thing. With two screens
    // loading the count is 2; the first to stop makes it 1 and the cursor stays, the second makes
    // it 0 and the cursor is restored.
    if (enabled == m_didEnableActivityIndicator)
        return;
    m_didEnableActivityIndicator = enabled;
    if (enabled) {
        if (gWebViewActivityCount++ == 0)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    } else if (gWebViewActivityCount > 0 && --gWebViewActivityCount == 0) {
        QGuiApplication::restoreOverrideCursor();
    }
}

// Gives the order of buttons and gaps as names, which updateToolbarItems turns into widgets. With
// reload and back available the list is fixed, reload, flexible, back, fixed.
QStringList PVWebViewController::toolbarItemNames() const
{
    QStringList names{QStringLiteral("fixed")};
    const auto add = [&names](const QString &name) { names << name << QStringLiteral("flexible"); };
    if (m_availableActions & ActionStopReload)
        add(m_loading ? QStringLiteral("stop") : QStringLiteral("reload"));
    if (m_availableActions & ActionBack)
        add(QStringLiteral("back"));
    if (m_availableActions & ActionForward)
        add(QStringLiteral("forward"));
    // One button stands for the four link and print actions; it appears if at least one of them is
    // available, and showActionSheet lists them singly.
    if (m_availableActions & (ActionOpenInBrowser | ActionMailLink | ActionCopyLink | ActionPrint))
        add(QStringLiteral("action"));
    // The trailing flexible gap becomes a fixed one. The size test protects the lone leading gap
    // when no button was added.
    if (names.size() > 1)
        names.last() = QStringLiteral("fixed");
    return names;
}

int PVWebViewController::toolbarWidth() const
{
    // The action button adds 50 to the width. On a screen narrower than 400 both values drop by
    // 70, giving 180 with it and 130 without. The local name hides the widget's width(), hence the
    // explicit this below.
    const int width = (m_availableActions & (ActionOpenInBrowser | ActionMailLink | ActionCopyLink | ActionPrint)) ? 250 : 200;
    return this->width() < 400 ? width - 70 : width;
}

void PVWebViewController::updateToolbarItems()
{
    // Calls can come before viewDidLoad, from a resize for example, when neither the toolbar nor
    // its actions exist.
    if (!m_toolbar)
        return;
    m_backItem->setEnabled(m_webView && m_webView->canGoBack());
    m_forwardItem->setEnabled(m_webView && m_webView->canGoForward());
    m_actionItem->setEnabled(!m_loading);
    // The bar is emptied and filled anew on each call, so the order always follows
    // toolbarItemNames; the enabled states set above stay with the actions.
    m_toolbar->clear();
    const QStringList names = toolbarItemNames();
    for (const QString &name : names) {
        if (name == QLatin1String("fixed")) {
            auto *space = new QWidget(m_toolbar);
            space->setFixedWidth(5);
            m_toolbar->addWidget(space);
        } else if (name == QLatin1String("flexible")) {
            auto *space = new QWidget(m_toolbar);
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            m_toolbar->addWidget(space);
        } else if (name == QLatin1String("stop")) {
            m_toolbar->addAction(m_stopItem);
        } else if (name == QLatin1String("reload")) {
            m_toolbar->addAction(m_reloadItem);
        } else if (name == QLatin1String("back")) {
            m_toolbar->addAction(m_backItem);
        } else if (name == QLatin1String("forward")) {
            m_toolbar->addAction(m_forwardItem);
        } else if (name == QLatin1String("action")) {
            m_toolbar->addAction(m_actionItem);
        }
    }
    m_toolbar->setMaximumWidth(QWIDGETSIZE_MAX);
}

void PVWebViewController::resizeEvent(QResizeEvent *event)
{
    OVPopoverContentViewController::resizeEvent(event);
    updateToolbarItems();
}

void PVWebViewController::hideEvent(QHideEvent *event)
{
    // A hidden screen gives up its share of the busy cursor even if its load is still running; the
    // next load to start takes one again.
    setActivityIndicatorEnabled(false);
    // A page a plug-in plays goes, so that it stops playing.
    if (m_isPlugInContent && m_webView)
        m_webView->loadURL(QUrl(QStringLiteral("about:blank")));
    OVPopoverContentViewController::hideEvent(event);
}

void PVWebViewController::goBack()
{
    if (m_webView)
        m_webView->goBack();
}

void PVWebViewController::goForward()
{
    if (m_webView)
        m_webView->goForward();
}

void PVWebViewController::reload()
{
    if (!m_webView)
        return;
    // Reloading the web view would only bring back the error text, so the screen's start address
    // is loaded instead, and the error mark is cleared first.
    if (m_showingErrorPage) {
        m_showingErrorPage = false;
        m_webView->loadURL(m_URL);
        return;
    }
    m_webView->reload();
}

void PVWebViewController::stop()
{
    if (m_webView)
        m_webView->stopLoading();
    // The state is reset here directly rather than left to the load-ended handler, so the button
    // changes back even without a web view.
    m_loading = false;
    setActivityIndicatorEnabled(false);
    updateToolbarItems();
}

QUrl PVWebViewController::currentAddress() const
{
    // While the error page is up, or the web view has no usable address, the start address stands
    // in, so that copying or mailing a link does not pick up the error page's own address.
    if (m_showingErrorPage || !m_webView || !m_webView->url().isValid() || m_webView->url().isEmpty())
        return m_URL;
    return m_webView->url();
}

void PVWebViewController::action()
{
    // The button works as a toggle: a second press closes the open sheet, or dismisses an open
    // print panel, instead of opening another sheet.
    if (m_pageActionSheet) {
        m_pageActionSheet->close();
        m_pageActionSheet = nullptr;
        return;
    }
    if (m_webView && m_webView->printPanel()) {
        m_webView->printPanel()->reject();
        return;
    }
    showActionSheet();
}

void PVWebViewController::showActionSheet()
{
    const QUrl address = currentAddress();
    // The address is fixed when the sheet opens, and the buttons use that copy even if the page
    // moves on meanwhile. This form is percent-encoded, with a space as %20, for pasting and
    // mailing; the sheet's title uses the readable form.
    const QString text = address.toString(QUrl::FullyEncoded);
    auto *sheet = new PVActionSheet(address.toDisplayString());
    sheet->setObjectName(QStringLiteral("PVWebViewActionSheet"));
    QPointer<PVWebViewController> self(this);
    if (m_availableActions & ActionCopyLink)
        sheet->addButtonWithTitle(PVLocalize(QStringLiteral("Copy Link")), 0, [text] { QGuiApplication::clipboard()->setText(text); });
    // Offered only for an address that the system can open.
    if ((m_availableActions & ActionOpenInBrowser) && OVURLOpener::canOpenURL(address))
        sheet->addButtonWithTitle(PVLocalize(QStringLiteral("Open in Browser")), 0, [address] { OVURLOpener::openURL(address); });
    if (m_availableActions & ActionMailLink)
        sheet->addButtonWithTitle(PVLocalize(QStringLiteral("Mail Link to this Page")), 0, [self, text] {
            if (!self)
                return;
            OVMailComposer composer;
            composer.setSubject(self->titleText());
            composer.setMessageBody(text);
            OVError error;
            QString saved;
            // Only a failed sending raises an alert; any other outcome, such as the user giving
            // up, ends quietly.
            if (composer.send(&saved, &error) == OVMailComposer::Outcome::Failed) {
                PVLogWarning(QStringLiteral("Stopping here, cannot send mail: %1").arg(error.description()));
                auto *alert = new PVAlertView(PVLocalize(QStringLiteral("Mail Link to this Page")), error.description());
                alert->setCancelButtonWithTitle(PVLocalize(QStringLiteral("OK")), nullptr);
                alert->showOnViewController(self);
            }
        });
    // Offered only with a web view, which is tested again on the click because the sheet may still
    // be open when the screen has gone.
    if ((m_availableActions & ActionPrint) && m_webView)
        sheet->addButtonWithTitle(PVLocalize(QStringLiteral("Print")), 0, [self] {
            if (self && self->m_webView)
                self->m_webView->printWithPanel(self, self->titleText(), {});
        });
    sheet->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), nullptr);
    // The pointer is cleared only if it still refers to this sheet, so an old sheet that is
    // destroyed late cannot wipe out the entry of a newer one.
    sheet->setDestroyBlock([self, sheet] {
        if (self && self->m_pageActionSheet == sheet)
            self->m_pageActionSheet = nullptr;
    });
    m_pageActionSheet = sheet;
    // The button may be absent from the bar, in which case there is no widget for the action and
    // the sheet is anchored to the screen itself.
    QWidget *anchor = m_toolbar ? m_toolbar->widgetForAction(m_actionItem) : nullptr;
    sheet->presentActionSheetInViewController(this, anchor ? anchor : this);
}

// Picks what to close from where the screen sits: inside a popover just the screen, otherwise its
// own navigation controller, or the screen itself when there is none.
void PVWebViewController::doneButtonClicked()
{
    // On a sheet or popover of the reader the card goes as its content closes (the navigation
    // controller further up is the reader's own).
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<PVPopoverController *>(up)) {
            close();
            return;
        }
    }
    QWidget *master = m_delegate ? m_delegate->masterViewController() : nullptr;
    if (master && master != this) {
        // The delegate's master screen must stay open. If the navigation controller found is that
        // very master, only this screen closes.
        if (auto *navigation = OVNavigationController::navigationControllerOf(this); navigation && navigation != master)
            navigation->close();
        else
            close();
        return;
    }
    if (auto *navigation = OVNavigationController::navigationControllerOf(this))
        navigation->close();
    else
        close();
}
