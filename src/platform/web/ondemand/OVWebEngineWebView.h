#pragma once

#include "platform/web/OVWebView.h"

#include <QMap>
#include <QDialog>
#include <QPointer>

#include <memory>

class QWebChannel;
class QWebEngineView;
class OVWebEngineWebPage;
class QPrinter;
class OVWebEngineChannelPort;
class OVWebEngineRequestGuard;

// OVWebView on Qt WebEngine. Pages get window.webkit.messageHandlers.NAME.postMessage from a
// document-start script in every frame; it hands each message to the view's port in the same
// frame, a script in a world of its own that holds the one QWebChannel object and adds the
// frame's address (page scripts reach neither). Posts made before the channel has opened are
// queued there and sent once it is open. Forms posted to file URLs are seen only by
// the page's request interceptor (the navigation request does not carry the method): it blocks
// them and calls the POST handler.
class OVWebEngineWebView : public OVWebView
{
public:
    OVWebEngineWebView();
    ~OVWebEngineWebView() override;

    QWidget *widget() override;
    void addScriptMessageHandler(OVScriptMessageHandler *handler, const QString &name) override;
    void removeScriptMessageHandler(const QString &name) override;
    QStringList scriptMessageHandlerNames() const override;
    void addUserScript(const QString &source) override;
    void removeAllUserScripts() override;
    QStringList userScripts() const override { return m_userScripts; }
    void evaluateJavaScript(const QString &script, std::function<void(const QVariant &result)> completion) override;
    void setNavigationDecider(std::function<bool(const OVWebNavigationAction &action)> decider) override;
    void setFilePOSTHandler(std::function<void(const QUrl &url)> handler) override;
    void setLoadFinishedHandler(std::function<void(bool ok)> handler) override;
    void setLoadEndedHandler(std::function<void(const OVWebLoadResult &result)> handler) override;
    void setCertificateErrorHandler(std::function<bool(const OVWebCertificateError &error)> handler) override;
    void loadURL(const QUrl &url) override;
    void loadFileURL(const QUrl &url, const QString &readAccessFolder) override;
    void loadHTMLString(const QString &html, const QUrl &baseURL) override;
    void addProtectedPath(const QString &path) override;
    QStringList protectedPaths() const override;
    void addSharedReadFolder(const QString &path) override;
    QStringList sharedReadFolders() const override;
    QUrl url() const override;
    void stopLoading() override;
    void reload() override;
    void setUIDelegate(OVWebUIDelegate *delegate) override;
    void setLoadStartedHandler(std::function<void()> handler) override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    void setBackgroundColor(const QColor &color) override;
    void setZoomFactor(double factor) override;
    double zoomFactor() const override;
    void writePDF(const QString &filePath, const QSizeF &pageSizePoints, const QMarginsF &marginsPoints,
                  std::function<void(bool ok)> completion) override;
    void printWithPanel(QWidget *parent, const QString &title, std::function<void(bool printed)> completion) override;
    QDialog *printPanel() const override { return m_printPanel; }
    void setBookFolder(const QString &folder) override;
    bool loadBookPage(const QString &chapterFilePath, const QString &html, int pageNumber) override;
    QPointF scrollPosition() const override;
    QSizeF contentsSize() const override;
    void setScrollPositionChangedHandler(std::function<void(const QPointF &position)> handler) override;
    void setContentsSizeChangedHandler(std::function<void(const QSizeF &size)> handler) override;
    OVWebUIDelegate *uiDelegate() const { return m_uiDelegate; }

    // Called by the channel object for each message of the page.
    void deliver(const QString &name, const QString &bodyJSON, const QString &frameURL);
    bool decideNavigation(const OVWebNavigationAction &action);
    void filePosted(const QUrl &url);

private:
    void rebuildScripts();
    // The world the view's scripts run in: the page's own, or for a book one of their own.
    quint32 scriptWorld() const;

    QPointer<QWebEngineView> m_view;
    QPointer<OVWebEngineWebPage> m_page;
    // Set when the destructor starts: the answers the going page still gives are dropped.
    bool m_closing = false;
    QWebChannel *m_channel = nullptr;
    OVWebEngineChannelPort *m_port = nullptr;
    OVWebEngineRequestGuard *m_guard = nullptr;
    QMap<QString, OVScriptMessageHandler *> m_handlers;
    QStringList m_userScripts;
    std::function<bool(const OVWebNavigationAction &)> m_decider;
    std::function<void(const QUrl &)> m_postHandler;
    std::function<void(bool)> m_loadFinished;
    std::function<void()> m_loadStarted;
    std::function<void(const OVWebLoadResult &)> m_loadEnded;
    std::function<bool(const OVWebCertificateError &)> m_certificateDecider;
    std::function<void(bool)> m_printCompletion;
    // The printer the engine is printing on, from print() until printFinished.
    std::shared_ptr<QPrinter> m_printer;
    QPointer<QDialog> m_printPanel;
    // Set by stopLoading and by a refused navigation until the next load ends.
    bool m_stopRequested = false;
    // Loads of the main frame started and not yet ended.
    int m_loadsUnderway = 0;
    OVWebUIDelegate *m_uiDelegate = nullptr;
    // Set for a view that shows a book: the key of its book's files and pages.
    QString m_bookToken;
    std::function<void(const QPointF &)> m_scrollPositionChanged;
    std::function<void(const QSizeF &)> m_contentsSizeChanged;
};
