#pragma once

#include "platform/foundation/OVError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QSslCertificate>
#include <QSizeF>

#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QWidget;

// One message a page posted with window.webkit.messageHandlers.NAME.postMessage(body).
struct OVScriptMessage
{
    QString name;
    // The body as the page gave it, through JSON: objects are QVariantMap, arrays QVariantList,
    // numbers double, null a variant of std::nullptr_t; invalid when the body was undefined.
    QVariant body;
    // The address of the frame that posted it, as the engine tells it in that frame (out of the
    // page scripts' reach); empty when the frame told none.
    QUrl frameURL;
};

class OVScriptMessageHandler
{
public:
    virtual ~OVScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(const OVScriptMessage &message) = 0;
};

enum class OVWebNavigationType {
    LinkActivated,
    FormSubmitted,
    BackForward,
    Reload,
    Typed,
    Redirect,
    Other,
};

struct OVWebNavigationAction
{
    QUrl url;
    OVWebNavigationType type = OVWebNavigationType::Other;
    bool isMainFrame = true;
};

// How a load of the main frame ended.
struct OVWebLoadResult
{
    enum class Status { Succeeded, Failed, Stopped };
    QUrl url;
    Status status = Status::Succeeded;
    // A stop the view was asked for (stopLoading) or a navigation its decider refused; otherwise
    // the engine stopped it itself (an answer without content, 204, ends that way and keeps the
    // page shown before).
    bool stoppedByView = false;
    // A newer load had started before this one ended (it was stopped for that one).
    bool superseded = false;
    // The engine's error code (an HTTP status for a failed answer of the server) and its text.
    int errorCode = 0;
    QString errorText;
};

// A server certificate the engine does not trust.
struct OVWebCertificateError
{
    QUrl url;
    // The server's chain, its own certificate first.
    QList<QSslCertificate> chain;
    QString description;
    // False for errors no one may override (the engine refuses the page whatever is answered).
    bool overridable = false;
};

// Answers the page's panels and the server's HTTP authentication challenges. Each call waits for
// its answer (the page is blocked meanwhile), so an implementation shows a modal dialog.
class OVWebUIDelegate
{
public:
    virtual ~OVWebUIDelegate() = default;
    virtual void runAlertPanel(const QUrl &frameURL, const QString &message) = 0;
    virtual bool runConfirmPanel(const QUrl &frameURL, const QString &message) = 0;
    // No value when the user cancelled.
    virtual std::optional<QString> runTextInputPanel(const QUrl &frameURL, const QString &prompt, const QString &defaultText) = 0;
    // User and password for the protection space; no value rejects it.
    virtual std::optional<std::pair<QString, QString>> answerAuthenticationChallenge(const QUrl &url, const QString &realm) = 0;
};

// A web view with the page-facing services the app's page screens need: named message handlers
// a page posts to, scripts run at the start of every document (every frame), evaluation of
// script in the page, a hook that decides every navigation, and a hook for forms posted to file
// URLs (those never load). The view also serves the app's own "orvanta" scheme by refusing to
// load it: such links reach the app only through the navigation hook.
//
// Made by the on-demand module: OVOnDemandModule::create<OVWebView>(). Main thread only. The
// object is a QObject so that the objects which refer to it weakly can hold a QPointer.
class OVWebView : public QObject
{
public:
    ~OVWebView() override = default;

    // The widget that shows the page; owned by this object.
    virtual QWidget *widget() = 0;

    // Registers a handler under the name (replacing one of the same name); pages loaded from
    // then on see window.webkit.messageHandlers.NAME. The handler is not owned.
    virtual void addScriptMessageHandler(OVScriptMessageHandler *handler, const QString &name) = 0;
    virtual void removeScriptMessageHandler(const QString &name) = 0;
    virtual QStringList scriptMessageHandlerNames() const = 0;
    // A script run at document start in every frame of the pages loaded from then on.
    virtual void addUserScript(const QString &source) = 0;
    virtual void removeAllUserScripts() = 0;
    virtual QStringList userScripts() const = 0;

    // Runs the script in the main frame; the completion (optional) gets its result, invalid on
    // an error. Nothing is called after the view is gone.
    virtual void evaluateJavaScript(const QString &script, std::function<void(const QVariant &result)> completion = {}) = 0;

    // Asked before every navigation; false cancels it. Without a decider everything is allowed.
    virtual void setNavigationDecider(std::function<bool(const OVWebNavigationAction &action)> decider) = 0;
    // Called (on the main thread, after the navigation decision) for a form posted to a file
    // URL; the post itself is blocked.
    virtual void setFilePOSTHandler(std::function<void(const QUrl &url)> handler) = 0;
    // Called when a load ends.
    virtual void setLoadFinishedHandler(std::function<void(bool ok)> handler) = 0;
    // Called when a load of the main frame ends, with how it ended (after the finished handler).
    virtual void setLoadEndedHandler(std::function<void(const OVWebLoadResult &result)> handler) = 0;
    // Decides a server certificate the engine does not trust: true loads the page anyway.
    // Without a handler every such certificate is refused.
    virtual void setCertificateErrorHandler(std::function<bool(const OVWebCertificateError &error)> handler) = 0;

    // Local files: a page reads only files inside the folder its load allows (below), and never
    // a protected path, however it asks (links, frames, images, scripts, XMLHttpRequest). Links
    // of the file system are followed before the check. A remote page or an HTML text without a
    // local base reads no local file.
    virtual void loadURL(const QUrl &url) = 0;
    // A local page; it may read files under readAccessFolder (its own folder when empty).
    virtual void loadFileURL(const QUrl &url, const QString &readAccessFolder = QString()) = 0;
    // An HTML text; with a local base URL it may read files in the base's folder.
    virtual void loadHTMLString(const QString &html, const QUrl &baseURL = QUrl()) = 0;
    // Files and folders no page may read, even inside its read-access folder (the secret store,
    // the database, the logs, the settings). The view starts with the app home's; a caller adds
    // its own.
    virtual void addProtectedPath(const QString &path) = 0;
    virtual QStringList protectedPaths() const = 0;
    // Folders of shared resources that every local page may read besides its own folder (never
    // a remote page or an HTML text without a local base); protected paths stay refused.
    virtual void addSharedReadFolder(const QString &path) = 0;
    virtual QStringList sharedReadFolders() const = 0;
    virtual QUrl url() const = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;

    // Panels and authentication; without a delegate alerts are dropped, confirms and prompts
    // cancelled and challenges rejected. Not owned.
    virtual void setUIDelegate(OVWebUIDelegate *delegate) = 0;
    // Called when a load starts.
    virtual void setLoadStartedHandler(std::function<void()> handler) = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // Colour shown behind the page and before it has painted.
    virtual void setBackgroundColor(const QColor &color) = 0;
    // Scale of the whole page, 1 for its own size.
    virtual void setZoomFactor(double factor) = 0;
    virtual double zoomFactor() const = 0;
    // Writes the page as a PDF of pages of the size (points) and margins (points) to the file;
    // the completion gets whether the file was written. Asynchronous; the completion is always
    // called, on the main thread, unless the view is gone.
    virtual void writePDF(const QString &filePath, const QSizeF &pageSizePoints, const QMarginsF &marginsPoints,
                          std::function<void(bool ok)> completion) = 0;
    // Printing: shows the print panel for the page over the parent (modal: the call returns once
    // the panel has closed) and prints on the printer chosen there, two-sided along the long edge,
    // with the title as the job's name and no header or footer. The completion gets whether it
    // printed (false when the panel was cancelled), on the main thread, unless the view is gone.
    // One print at a time: another while one runs fails at once.
    virtual void printWithPanel(QWidget *parent, const QString &title, std::function<void(bool printed)> completion) = 0;
    // The print panel on screen, if any.
    virtual QDialog *printPanel() const = 0;

    // Book pages. A view given a book folder shows that book's files and nothing else: no
    // request leaves it (no remote address, no other local file, protected paths refused), the
    // book's own scripts and inline handlers do not run, and the view's user scripts (added from
    // then on, run at document end in the main frame), its evaluation and its message handlers
    // live in a script world of their own, which shares the page's document but not its
    // scripts. Set once, before the first book page.
    virtual void setBookFolder(const QString &folder) = 0;
    // Shows the markup as the page "orvantaHTMLContent.html?page=<n>" of the chapter's folder, so
    // that the chapter's relative links, images and style sheets resolve. The markup is served
    // from memory: nothing is written into the book. False (and nothing loads) when the chapter
    // is not inside the book folder.
    virtual bool loadBookPage(const QString &chapterFilePath, const QString &html, int pageNumber) = 0;
    // The page's scroll position and the size of its content, in page pixels, with their changes.
    virtual QPointF scrollPosition() const = 0;
    virtual QSizeF contentsSize() const = 0;
    virtual void setScrollPositionChangedHandler(std::function<void(const QPointF &position)> handler) = 0;
    virtual void setContentsSizeChangedHandler(std::function<void(const QSizeF &size)> handler) = 0;
};
