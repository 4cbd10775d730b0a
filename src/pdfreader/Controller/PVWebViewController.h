#pragma once

#include "pdfreader/Controller/PVWebViewControllerDelegate.h"
#include "ui/OVPopoverContentViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class OVWebView;
class PVActionSheet;
class QAction;
class QToolBar;
struct OVWebLoadResult;
struct OVWebNavigationAction;

// The reader's small browser: one address in a web view (made by the on-demand module) under a
// bar of back, forward, reload-or-stop and action items, the page's title as the screen's title,
// and an action sheet to copy the link, open it in the desktop's browser, mail it or print the
// page. http and https load; a file address only inside the confinement folder (the document's
// folder, as PDF links are confined), and no other file ever; other schemes go to the delegate
// or are refused. A failed load shows the app's own error page, built from "StandardError.html"
// with its placeholders escaped, scripts off and no file base; reload there retries the address
// the screen was opened with. Main thread.
class PVWebViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    enum Action : unsigned {
        ActionOpenInBrowser = 0x1,
        ActionMailLink = 0x2,
        ActionCopyLink = 0x4,
        ActionPrint = 0x8,
        ActionStopReload = 0x10,
        ActionBack = 0x20,
        ActionForward = 0x40,
        // Share-sheet services of other platforms; no target here.
        ActionFacebook = 0x80,
        ActionTwitter = 0x100,
        ActionMessage = 0x200,
        ActionAll = 0xFFFFFF,
    };

    explicit PVWebViewController(const QUrl &url, QWidget *parent = nullptr);
    ~PVWebViewController() override;

    // A new screen for the address as the root of a navigation controller of its own, with a
    // Done item on the left.
    static std::unique_ptr<class OVNavigationController> modalWebViewWithURL(const QUrl &url, PVWebViewController **made = nullptr);

    QUrl URL() const { return m_URL; }
    OVWebView *webView() const { return m_webView.get(); }
    unsigned availableActions() const { return m_availableActions; }
    void setAvailableActions(unsigned actions);
    PVWebViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVWebViewControllerDelegate *delegate) { m_delegate = delegate; }
    bool useCustomErrorPage() const { return m_useCustomErrorPage; }
    void setUseCustomErrorPage(bool use) { m_useCustomErrorPage = use; }
    // File addresses load only inside this folder (none: no file address loads).
    QString fileConfinementFolder() const { return m_confinementFolder; }
    void setFileConfinementFolder(const QString &folder) { m_confinementFolder = folder; }

    // ---- Items ----
    // The bar's items in order: "fixed" and "flexible" spaces, "reload" or "stop", "back",
    // "forward", "action".
    QStringList toolbarItemNames() const;
    // 250 with the action item, 200 without; 70 less in a view narrower than 400.
    int toolbarWidth() const;
    QAction *backItem() const { return m_backItem; }
    QAction *forwardItem() const { return m_forwardItem; }
    QAction *reloadItem() const { return m_reloadItem; }
    QAction *stopItem() const { return m_stopItem; }
    QAction *actionItem() const { return m_actionItem; }
    QToolBar *toolbar() const { return m_toolbar; }
    void updateToolbarItems();

    void goBack();
    void goForward();
    // Reloads the page; on the error page it loads URL() again.
    void reload();
    void stop();
    // Opens the action sheet, or closes the one that is open.
    void action();
    PVActionSheet *pageActionSheet() const { return m_pageActionSheet; }
    void doneButtonClicked();

    bool isLoading() const { return m_loading; }
    bool isShowingErrorPage() const { return m_showingErrorPage; }
    // The error page for the message (shown as text, whatever it holds).
    void showHTMLWithError(const QString &message);
    // The error page's markup for the message, as it is loaded.
    static QString errorPageHTML(const QString &message);
    // Whether the screen loads the address itself.
    bool isLoadableURL(const QUrl &url) const;

Q_SIGNALS:
    // Each load of the main frame ended (after the items were updated).
    void loadEnded(bool succeeded);
    void titleChanged(const QString &title);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool decideNavigation(const OVWebNavigationAction &action);
    void loadEndedWithResult(const OVWebLoadResult &result);
    void setActivityIndicatorEnabled(bool enabled);
    void showActionSheet();
    QUrl currentAddress() const;

    QUrl m_URL;
    std::unique_ptr<OVWebView> m_webView;
    QToolBar *m_toolbar = nullptr;
    QAction *m_backItem = nullptr;
    QAction *m_forwardItem = nullptr;
    QAction *m_reloadItem = nullptr;
    QAction *m_stopItem = nullptr;
    QAction *m_actionItem = nullptr;
    QPointer<PVActionSheet> m_pageActionSheet;
    PVWebViewControllerDelegate *m_delegate = nullptr;
    unsigned m_availableActions = ActionAll;
    bool m_useCustomErrorPage = true;
    bool m_loading = false;
    bool m_showingErrorPage = false;
    bool m_userLinkTouchAction = false;
    bool m_isPlugInContent = false;
    bool m_didEnableActivityIndicator = false;
    QString m_confinementFolder;
};
