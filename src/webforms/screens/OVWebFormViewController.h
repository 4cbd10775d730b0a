#pragma once

#include "platform/web/OVWebView.h"
#include "ui/OVMenuItem.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"
#include "ui/OVSearchToolbarDelegate.h"
#include "ui/OVTextZoomViewControllerDelegate.h"

#include <QDialog>
#include <QMarginsF>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class OVActivityIndicator;
class OVBrightnessPopUpButton;
class OVOrvantaHandlerJS;
class OVPopoverContentViewController;
class OVSearchToolbarController;
class OVUTCTimeView;
class OVWebFormPageCover;
class QAction;
class QVBoxLayout;
class QVariantAnimation;

// The one screen that shows an HTML page: a remote URL, a local file (with the folder the page
// may read) or an HTML text. It owns the web view, the page bridge, the spinner shown while a
// page loads and the bar items its subclasses place in their bars. Local pages that do not load
// the bridge scripts themselves get them injected. The page's alert, confirm and prompt and the
// server's HTTP authentication are answered with modal dialogs. The search bar, text zoom and
// PDF output act on the page shown.
//
// Subclasses make their own bridge (makeOrvantaHandlerJS) and override the navigation and
// loading hooks. The screen works without being shown (configureWebView, then a load).
// Main thread only.
class OVWebFormViewController : public QWidget,
                                public OVWebUIDelegate,
                                public OVPopoverMenuViewControllerDelegate,
                                public OVSearchToolbarDelegate,
                                public OVTextZoomViewControllerDelegate
{
    Q_OBJECT
public:
    explicit OVWebFormViewController(QWidget *parent = nullptr);
    ~OVWebFormViewController() override;

    // Bar items, the bridge and a zoom of 0; called by the constructor.
    virtual void configureController();
    virtual void makeOrvantaHandlerJS();
    // Builds the web view and attaches the bridge; called when the view loads, or by a creator
    // that never shows the screen.
    virtual void configureWebView();
    // Builds the view once (web view, search bar, theme); showing the screen calls it.
    void loadViewIfNeeded();

    OVWebView *webView() const { return m_webView.get(); }
    OVOrvantaHandlerJS *orvantaHandlerJS() const { return m_orvantaHandlerJS.get(); }
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    QUrl baseFolderURL() const { return m_baseFolderURL; }
    void setBaseFolderURL(const QUrl &url) { m_baseFolderURL = url; }
    OVActivityIndicator *activityIndicator() const { return m_activityIndicator; }

    // The UTC clock item (its widget is the clock) and the brightness item.
    QAction *utcTimeButton() const { return m_utcTimeButton; }
    OVUTCTimeView *utcTimeView() const { return m_utcTimeView; }
    OVBrightnessPopUpButton *brightnessButton() const { return m_brightnessButton; }
    QAction *shareButton() const { return m_shareButton; }
    QAction *textZoomButton() const { return m_textZoomButton; }
    QAction *homeButton() const { return m_homeButton; }
    QAction *backButton() const { return m_backButton; }
    QAction *forwardButton() const { return m_forwardButton; }
    QAction *searchButton() const { return m_searchButton; }
    OVSearchToolbarController *searchToolbarController() const { return m_searchToolbarController; }
    double textZoomValue() const { return m_textZoomValue.value_or(0); }
    // The panel or login dialog on screen, if any.
    QDialog *alertController() const { return m_alertController; }

    // Loading; none reports failure (the navigation callbacks do). Loads other than the HTML
    // text start from the event loop, so the caller returns at once.
    virtual void load();
    virtual void loadWithUrl(const QUrl &url);
    virtual void loadWithFileURL(const QUrl &fileURL, const QUrl &readAccessURL);
    virtual void loadHTMLString(const QString &text);
    // The folder a local page may read; an empty URL (the base's) is the page's own folder.
    // Pages never read the app's private files outside it (certificates, environment, logs,
    // other forms); the weather tiles are shared with every local page.
    virtual QUrl readAccessURL() const;
    virtual void injectHandlerScripts();
    // The bridge script of that name from the app's resources, none when unreadable.
    static std::optional<QString> orvantaScript(const QString &name);
    // The items of the Actions menu; the base offers Print ("printAction").
    virtual OVMenuItemList actionMenuItems() const;
    virtual void updateNavigationButtons();

    // Navigation callbacks.
    virtual void didStartProvisionalNavigation();
    virtual void didFinishNavigation();
    virtual void didFailNavigation();
    virtual void pageDidFinishLoading();
    virtual bool decidePolicyForNavigationAction(const OVWebNavigationAction &action);
    // How a load of the main frame ended (after the finish or failure callback).
    virtual void didEndLoad(const OVWebLoadResult &result);
    // A server certificate the engine does not trust: accepted only when the server's own
    // certificate is valid now, names the page's host and chains to a certificate authority the
    // configuration adds, or is a pinned certificate for that host.
    virtual bool shouldAcceptServerCertificate(const OVWebCertificateError &error);
    // The page is covered (by the screen's background) until a load has finished or failed.
    void showWebView();
    void hideWebView();
    bool isWebViewShown() const;
    // How much of the page shows through, 0 (covered) to 1: a load that ends fades it in over
    // 0.3 s, hiding fades it out over 0.1 s.
    double webViewAlpha() const;

    // Theme: the view, the page's setTheme and the background colours.
    virtual void customizeAppearance();

    // Search.
    virtual void makeSearchToolbarController();
    virtual void showSearchToolbar(bool show);
    // Highlights every occurrence; the completion gets the page function's result.
    virtual void highlightAllOccurrences(const QString &text, std::function<void(const QVariant &result)> completion = {});
    virtual void nextSearchEntry();
    virtual void previousSearchEntry();
    void updateSearchHighlights(const QString &text);
    void searchToolbarPreviousTapped(OVSearchToolbarController *toolbar) override;
    void searchToolbarNextTapped(OVSearchToolbarController *toolbar) override;
    void searchToolbarCancelTapped(OVSearchToolbarController *toolbar) override;
    void searchToolbarDidBeginEditing(OVSearchToolbarController *toolbar) override;
    void searchToolbarDidEndEditing(OVSearchToolbarController *toolbar) override;
    void searchToolbarTextDidChange(OVSearchToolbarController *toolbar, const QString &text) override;

    // Text zoom in percent; 0 applies nothing.
    void didChangeTextZoomValue(double value) override;
    virtual void applyTextZoom();

    // PDF of the page on US Letter (612 x 792 pt) or A4 (595.2 x 841.8 pt) with the margins
    // (points). The completion gets whether the file was written; it is always called.
    static constexpr QSizeF usLetterPaperSize = QSizeF(612, 792);
    static constexpr QSizeF a4PaperSize = QSizeF(595.2, 841.8);
    void writePDF(const QString &filePath, bool usLetter, const QMarginsF &margins, std::function<void(bool ok)> completion = {});

    // Printing: the print panel for the page, from the event loop (the call returns at once);
    // the page prints on the printer chosen, two-sided along the long edge, with the title as
    // the job's name and no header or footer. The completion (optional) comes when the panel
    // was cancelled or the print has ended, with whether it printed.
    void printDocument(const QString &title);
    void printDocumentWithCompletion(const QString &title, std::function<void(bool printed)> completion);
    // The print panel on screen, if any.
    QDialog *printDialog() const;

    // The page's panels and HTTP authentication (modal dialogs).
    void runAlertPanel(const QUrl &frameURL, const QString &message) override;
    bool runConfirmPanel(const QUrl &frameURL, const QString &message) override;
    std::optional<QString> runTextInputPanel(const QUrl &frameURL, const QString &prompt, const QString &defaultText) override;
    std::optional<std::pair<QString, QString>> answerAuthenticationChallenge(const QUrl &url, const QString &realm) override;

    // Popovers: the screen (a popover) anchored at the bar item's button in whatever bar shows it,
    // else at the screen. One at a time; the last one stays in popoverNavigationController.
    virtual void presentPopover(OVPopoverContentViewController *popover, QAction *barItem);
    OVPopoverContentViewController *popoverNavigationController() const;
    // The Actions menu (actionMenuItems), presented from the event loop at the sender.
    virtual void showActionsMenu(QAction *sender);
    // A choice of the Actions menu: "printAction" closes the menu and prints the page.
    void menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem) override;

    // Bar item actions.
    void shareAction(QAction *sender = nullptr);
    void textZoomAction(QAction *sender = nullptr);
    void homeAction();
    void backAction();
    void forwardAction();
    void searchButtonAction();

protected:
    // Whether the item is one of the PDF menu's: export to the transfer area ("0"), send per
    // e-mail ("1") or print ("printAction").
    static bool isPDFMenuItem(const QString &itemId);
    // Runs the PDF menu item's action from the event loop, once the menu has gone; nothing runs
    // when this screen is gone by then.
    void runPDFMenuItemLater(const QString &itemId, std::function<void()> exportToTransfer, std::function<void()> sendPerEmail,
                             std::function<void()> print);
    void setOrvantaHandlerJS(std::unique_ptr<OVOrvantaHandlerJS> bridge);
    void showEvent(QShowEvent *event) override;
    virtual void viewDidLoad();

private:
    void startLoadOfFile(const QUrl &fileURL, const QUrl &readAccessURL);
    void printPage(const QString &title, std::function<void(bool)> completion);
    // Animates the cover's opacity to the value; at 0 the cover is hidden.
    void fadePageCover(double coverOpacity, int milliseconds);
    // Runs the dialog modally and keeps it in alertController meanwhile; true when accepted.
    bool runPanel(QDialog *dialog);

    std::unique_ptr<OVOrvantaHandlerJS> m_orvantaHandlerJS;
    std::unique_ptr<OVWebView> m_webView;
    QVBoxLayout *m_layout = nullptr;
    OVActivityIndicator *m_activityIndicator = nullptr;
    OVWebFormPageCover *m_pageCover = nullptr;
    QPointer<QVariantAnimation> m_pageFade;
    bool m_webViewShown = false;
    QAction *m_utcTimeButton = nullptr;
    OVUTCTimeView *m_utcTimeView = nullptr;
    OVBrightnessPopUpButton *m_brightnessButton = nullptr;
    QPointer<OVPopoverContentViewController> m_popover;
    OVSearchToolbarController *m_searchToolbarController = nullptr;
    QAction *m_shareButton = nullptr;
    QAction *m_textZoomButton = nullptr;
    QAction *m_homeButton = nullptr;
    QAction *m_backButton = nullptr;
    QAction *m_forwardButton = nullptr;
    QAction *m_searchButton = nullptr;
    QPointer<QDialog> m_alertController;
    QUrl m_url;
    QUrl m_baseFolderURL;
    QUrl m_fileBeingLoaded;
    std::optional<double> m_textZoomValue;
    bool m_viewLoaded = false;
    int m_colorObserverToken = 0;
};
