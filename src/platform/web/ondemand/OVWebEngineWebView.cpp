#include "platform/web/ondemand/OVWebEngineWebView.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "platform/web/ondemand/OVWebEngineChannelPort.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

OV_ONDEMAND_PROVIDE(OVWebView, OVWebEngineWebView)

namespace {

const QString kWebEngineWebViewShimName = QStringLiteral("ovWebBridgeShim");
const QString kWebEngineWebViewUserScriptPrefix = QStringLiteral("ovWebUserScript");
const QByteArray kWebEngineWebViewAppScheme = QByteArrayLiteral("orvanta");
// Book pages: "orvanta-book:/<view's token>/<path inside the book>".
const QByteArray kWebEngineWebViewBookScheme = QByteArrayLiteral("orvanta-book");
const QString kWebEngineWebViewBookPageName = QStringLiteral("orvantaHTMLContent.html");

// The app's scheme is known to the engine before any profile exists (the module loads before
// any of its web views are made), so its links reach the navigation decision as navigations.
const bool webEngineWebViewSchemeRegistered = [] {
    if (QWebEngineUrlScheme::schemeByName(kWebEngineWebViewAppScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kWebEngineWebViewAppScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    if (QWebEngineUrlScheme::schemeByName(kWebEngineWebViewBookScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kWebEngineWebViewBookScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // A book page may load the book's other files (its style sheets, images, fonts).
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                        | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    return true;
}();

// The books the views show, by each view's token: the book folder and the markup of the pages
// loaded so far (by "<folder inside the book>?page=<n>"). Main thread only (the engine asks its
// scheme handlers there).
struct OVWebEngineBook
{
    QString folder;
    QHash<QString, QByteArray> pages;
};

QHash<QString, OVWebEngineBook> &webEngineWebViewBooks()
{
    static QHash<QString, OVWebEngineBook> books;
    return books;
}

QString webEngineWebViewBookPageKey(const QString &folderInBook, const QString &page)
{
    return folderInBook + QStringLiteral("?page=") + page;
}

// Serves a view's book: its pages from memory, its files through the book folder's confinement;
// anything else is not found.
class OVWebEngineBookSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        const QString path = url.path();
        const qsizetype tokenEnd = path.indexOf(QLatin1Char('/'), 1);
        const auto book = webEngineWebViewBooks().constFind(path.mid(1, tokenEnd - 1));
        if (!path.startsWith(QLatin1Char('/')) || tokenEnd < 0 || book == webEngineWebViewBooks().cend()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString inBook = path.mid(tokenEnd + 1);
        QByteArray data;
        QByteArray type;
        if (QFileInfo(inBook).fileName() == kWebEngineWebViewBookPageName) {
            const QString folder = QFileInfo(inBook).path() == QLatin1String(".") ? QString() : QFileInfo(inBook).path();
            const auto page = book->pages.constFind(
                webEngineWebViewBookPageKey(folder, QUrlQuery(url).queryItemValue(QStringLiteral("page"))));
            if (page == book->pages.cend()) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            // As HTML: the prepared markup need not be well-formed XML.
            data = *page;
            type = QByteArrayLiteral("text/html;charset=utf-8");
        } else {
            const QString file = OVSafePath::resolveSteppedUnder(book->folder, inBook);
            QFile reader(file);
            if (file.isEmpty() || !QFileInfo(file).isFile() || !reader.open(QIODevice::ReadOnly)) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            data = reader.readAll();
            type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8();
        }
        auto *body = new QBuffer(job);
        body->setData(data);
        job->reply(type, body);
    }
};

// The DOM event by which a frame's handlers hand a message to the bridge's port in the same frame.
constexpr char kWebEngineWebViewMessageEvent[] = "ovbridgemessage";

// The page side of the message handlers: window.webkit.messageHandlers.NAME.postMessage(body)
// hands the name and the body as JSON, in one text, to the port of its own frame (a DOM event
// on its document). The handlers run in the page's world; page scripts may call them, nothing
// more.
QString webEngineWebViewHandlersSource(const QStringList &names)
{
    const QString namesJSON = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"JS(
;(function () {
  if (window.webkit && window.webkit.__ovShim) return;
  var names = %1;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var Custom = CustomEvent;
  var stringify = JSON.stringify;
  function send(name, body) {
    var text;
    try { text = stringify(body === undefined ? null : body); } catch (e) { text = 'null'; }
    if (text === undefined) text = 'null';
    dispatch.call(document, new Custom('%2', { detail: stringify([name, text]) }));
  }
  var handlers = {};
  names.forEach(function (n) { handlers[n] = { postMessage: function (body) { send(n, body); } }; });
  window.webkit = { messageHandlers: handlers, __ovShim: true };
})();
)JS").arg(namesJSON, QString::fromLatin1(kWebEngineWebViewMessageEvent));
}

// The bridge's port, in a world of its own in every frame: page scripts reach neither the web
// channel nor this script. It passes each message of its frame on with the frame's address as
// the engine tells it here, so that a page cannot speak for another one; posts made before the
// channel is open wait in order.
QString webEngineWebViewPortSource()
{
    static const QString channelScript = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            OVLog::error(QStringLiteral("Web view: the web channel script is missing."));
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return channelScript + QStringLiteral(R"JS(
;(function () {
  if (window.__ovPort) return;
  window.__ovPort = true;
  var queue = [];
  var port = null;
  document.addEventListener('%1', function (event) {
    if (typeof event.detail !== 'string') return;
    var message;
    try { message = JSON.parse(event.detail); } catch (e) { return; }
    if (!Array.isArray(message) || message.length !== 2 || typeof message[0] !== 'string' || typeof message[1] !== 'string') return;
    var frame = String(location.href);
    if (port) port.postMessage(message[0], message[1], frame);
    else queue.push([message[0], message[1], frame]);
  }, true);
  var tries = 0;
  function open() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++tries < 3000) setTimeout(open, tries < 100 ? 0 : 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      port = channel.objects.ovWebBridge;
      var pending = queue;
      queue = [];
      pending.forEach(function (m) { port.postMessage(m[0], m[1], m[2]); });
    });
  }
  open();
})();
)JS").arg(QString::fromLatin1(kWebEngineWebViewMessageEvent));
}

OVWebNavigationType webEngineWebViewNavigationType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return OVWebNavigationType::LinkActivated;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return OVWebNavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return OVWebNavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return OVWebNavigationType::Reload;
    case QWebEnginePage::NavigationTypeTyped:
        return OVWebNavigationType::Typed;
    case QWebEnginePage::NavigationTypeRedirect:
        return OVWebNavigationType::Redirect;
    default:
        return OVWebNavigationType::Other;
    }
}

// The app's scheme never loads: its links are taken over by the navigation decision.
class OVWebEngineAppSchemeRefusal : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

QWebEngineProfile *webEngineWebViewProfile()
{
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    if (!profile->urlSchemeHandler(kWebEngineWebViewAppScheme))
        profile->installUrlSchemeHandler(kWebEngineWebViewAppScheme, new OVWebEngineAppSchemeRefusal(profile));
    if (!profile->urlSchemeHandler(kWebEngineWebViewBookScheme))
        profile->installUrlSchemeHandler(kWebEngineWebViewBookScheme, new OVWebEngineBookSchemeHandler(profile));
    return profile;
}

// What no page may read: the secret store, the settings, the database (and its backup) and the
// logs of the app home.
QStringList webEngineWebViewDefaultProtectedPaths()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    const QString library = data + QStringLiteral("/orvanta/Library");
    return {library + QStringLiteral("/Keychain"), library + QStringLiteral("/Preferences"),
            library + QStringLiteral("/Private/Database"), library + QStringLiteral("/Private/Backup/Database"),
            library + QStringLiteral("/Private/Logs")};
}

} // namespace

// Sees every request of the page. Local files: only the page being loaded and files inside the
// folder the load allows pass, never a protected path (each compared once links are followed).
// A form posted to a file URL is blocked and reported instead.
class OVWebEngineRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    OVWebEngineRequestGuard(OVWebEngineWebView *view, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), m_view(view) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (!m_bookToken.isEmpty()) {
            // A book page reaches its own book and nothing else.
            const bool ownBook = url.scheme() == QString::fromLatin1(kWebEngineWebViewBookScheme)
                && url.path().startsWith(QLatin1Char('/') + m_bookToken + QLatin1Char('/'));
            if (!ownBook) {
                OVLog::info(QStringLiteral("Web view: a book page's request outside its book was refused."));
                info.block(true);
            }
            return;
        }
        if (!url.isLocalFile())
            return;
        if (!mayRead(url.toLocalFile(), info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)) {
            OVLog::info(QStringLiteral("Web view: a page's request of a local file outside its folder was refused."));
            info.block(true);
            return;
        }
        if (info.requestMethod() != "POST")
            return;
        info.block(true);
        QPointer<OVWebView> view(m_view.data());
        QMetaObject::invokeMethod(
            this,
            [view, url] {
                if (view)
                    static_cast<OVWebEngineWebView *>(view.data())->filePosted(url);
            },
            Qt::QueuedConnection);
    }

    // The folder local requests must stay in (none: no local file at all) and the page being
    // loaded, which its main frame may open even outside that folder.
    void setReadAccess(const QString &folder, const QString &pageFile)
    {
        m_readFolder = folder;
        m_pageFile = pageFile.isEmpty() ? QString() : canonicalPath(pageFile);
    }
    void addProtectedPath(const QString &path)
    {
        if (!path.isEmpty() && !m_protected.contains(path))
            m_protected.append(path);
    }
    QStringList protectedPaths() const { return m_protected; }
    void addSharedFolder(const QString &path)
    {
        if (!path.isEmpty() && !m_shared.contains(path))
            m_shared.append(path);
    }
    QStringList sharedFolders() const { return m_shared; }
    void setBookToken(const QString &token) { m_bookToken = token; }

private:
    static QString canonicalPath(const QString &path)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
    }
    bool mayRead(const QString &path, bool mainFrame) const
    {
        for (const QString &protectedPath : m_protected) {
            if (OVSafePath::isInside(protectedPath, path))
                return false;
        }
        if (mainFrame && !m_pageFile.isEmpty() && canonicalPath(path) == m_pageFile)
            return true;
        // A load without a local folder (a remote page) reads no local file at all.
        if (m_readFolder.isEmpty())
            return false;
        if (OVSafePath::isInside(m_readFolder, path))
            return true;
        for (const QString &shared : m_shared) {
            if (OVSafePath::isInside(shared, path))
                return true;
        }
        return false;
    }

    QPointer<OVWebEngineWebView> m_view;
    QString m_readFolder;
    QString m_pageFile;
    QStringList m_protected;
    QStringList m_shared;
    QString m_bookToken;
};

class OVWebEngineWebPage : public QWebEnginePage
{
public:
    OVWebEngineWebPage(OVWebEngineWebView *view, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_view(view)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        OVWebNavigationAction action;
        action.url = url;
        action.type = webEngineWebViewNavigationType(type);
        action.isMainFrame = isMainFrame;
        return m_view && m_view->decideNavigation(action);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override
    {
        if (OVWebUIDelegate *delegate = m_view ? m_view->uiDelegate() : nullptr)
            delegate->runAlertPanel(securityOrigin, msg);
    }
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override
    {
        OVWebUIDelegate *delegate = m_view ? m_view->uiDelegate() : nullptr;
        return delegate && delegate->runConfirmPanel(securityOrigin, msg);
    }
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue, QString *result) override
    {
        OVWebUIDelegate *delegate = m_view ? m_view->uiDelegate() : nullptr;
        if (!delegate)
            return false;
        const std::optional<QString> answer = delegate->runTextInputPanel(securityOrigin, msg, defaultValue);
        if (!answer)
            return false;
        *result = *answer;
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line, const QString &source) override
    {
        if (level == ErrorMessageLevel)
            OVLog::debug(QStringLiteral("Page script error: %1 (%2:%3)").arg(message.left(300), QUrl(source).fileName()).arg(line));
    }

private:
    // Cleared when the web view goes; a view kept alive to finish printing outlives it.
    QPointer<OVWebEngineWebView> m_view;
};

void OVWebEngineChannelPort::postMessage(const QString &name, const QString &bodyJSON, const QString &frameURL)
{
    if (m_view)
        m_view->deliver(name, bodyJSON, frameURL);
}

OVWebEngineWebView::OVWebEngineWebView()
{
    OV_ASSERT_MAIN_THREAD();
    m_view = new QWebEngineView;
    m_page = new OVWebEngineWebPage(this, webEngineWebViewProfile(), m_view);
    m_guard = new OVWebEngineRequestGuard(this, m_page);
    for (const QString &path : webEngineWebViewDefaultProtectedPaths())
        m_guard->addProtectedPath(path);
    m_page->setUrlRequestInterceptor(m_guard);
    m_channel = new QWebChannel(m_page);
    m_port = new OVWebEngineChannelPort(this, m_channel);
    m_channel->registerObject(QStringLiteral("ovWebBridge"), m_port);
    // Out of the page scripts' reach (see webEngineWebViewPortSource).
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    m_view->setPage(m_page);
    QObject::connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        if (m_loadStarted)
            m_loadStarted();
    });
    // Answered at once (the engine waits for the authenticator); no answer rejects the space.
    QObject::connect(m_page, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *authenticator) {
        std::optional<std::pair<QString, QString>> answer;
        if (m_uiDelegate)
            answer = m_uiDelegate->answerAuthenticationChallenge(url, authenticator->realm());
        if (!answer) {
            *authenticator = QAuthenticator();
            return;
        }
        authenticator->setUser(answer->first);
        authenticator->setPassword(answer->second);
    });
    QObject::connect(m_page, &QWebEnginePage::scrollPositionChanged, this, [this](const QPointF &position) {
        if (m_scrollPositionChanged)
            m_scrollPositionChanged(position);
    });
    QObject::connect(m_page, &QWebEnginePage::contentsSizeChanged, this, [this](const QSizeF &size) {
        if (m_contentsSizeChanged)
            m_contentsSizeChanged(size);
    });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_loadFinished)
            m_loadFinished(ok);
    });
    QObject::connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            ++m_loadsUnderway;
            return;
        }
        m_loadsUnderway = std::max(0, m_loadsUnderway - 1);
        OVWebLoadResult result;
        result.superseded = m_loadsUnderway > 0;
        result.url = info.url();
        result.errorCode = info.errorCode();
        result.errorText = info.errorString();
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            result.status = OVWebLoadResult::Status::Succeeded;
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            result.status = OVWebLoadResult::Status::Stopped;
            break;
        default:
            result.status = OVWebLoadResult::Status::Failed;
            break;
        }
        result.stoppedByView = result.status == OVWebLoadResult::Status::Stopped && m_stopRequested;
        m_stopRequested = false;
        if (m_loadEnded)
            m_loadEnded(result);
    });
    // Refused unless the decider trusts the chain; errors that cannot be overridden stay refused.
    QObject::connect(m_page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer = error;
        OVWebCertificateError question;
        question.url = error.url();
        question.chain = error.certificateChain();
        question.description = error.description();
        question.overridable = error.isOverridable();
        const bool accept = question.overridable && m_certificateDecider && m_certificateDecider(question);
        OVLog::info(QStringLiteral("Web view: the certificate of %1 is not trusted by the engine (%2): %3.")
                        .arg(error.url().host(), error.description(), accept ? QStringLiteral("accepted") : QStringLiteral("refused")));
        if (accept)
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
    QObject::connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        std::function<void(bool)> completion = std::move(m_printCompletion);
        m_printCompletion = {};
        m_printer.reset();
        if (completion)
            completion(ok);
    });
    rebuildScripts();
}

OVWebEngineWebView::~OVWebEngineWebView()
{
    // The page answers the scripts still running when it goes (with no result): nobody hears those
    // answers, whose askers may be going themselves (a screen whose children are being deleted).
    m_closing = true;
    m_handlers.clear();
    if (!m_bookToken.isEmpty())
        webEngineWebViewBooks().remove(m_bookToken);
    if (m_printer && m_view) {
        // The engine paints the printed pages on a thread of its own: the printer and the view
        // that reports the end stay until it has finished; a printer destroyed mid-page crashes.
        QWebEngineView *view = m_view.data();
        std::shared_ptr<QPrinter> printer = std::move(m_printer);
        view->hide();
        view->setParent(nullptr);
        QObject::connect(view, &QWebEngineView::printFinished, view, [view, printer](bool) { view->deleteLater(); });
        return;
    }
    delete m_view.data();
}

QWidget *OVWebEngineWebView::widget()
{
    return m_view;
}

void OVWebEngineWebView::addScriptMessageHandler(OVScriptMessageHandler *handler, const QString &name)
{
    if (!handler || name.isEmpty())
        return;
    m_handlers.insert(name, handler);
    rebuildScripts();
}

void OVWebEngineWebView::removeScriptMessageHandler(const QString &name)
{
    if (m_handlers.remove(name) > 0)
        rebuildScripts();
}

QStringList OVWebEngineWebView::scriptMessageHandlerNames() const
{
    return m_handlers.keys();
}

void OVWebEngineWebView::addUserScript(const QString &source)
{
    m_userScripts.append(source);
    rebuildScripts();
}

void OVWebEngineWebView::removeAllUserScripts()
{
    m_userScripts.clear();
    rebuildScripts();
}

void OVWebEngineWebView::rebuildScripts()
{
    if (!m_page)
        return;
    QWebEngineScriptCollection &scripts = m_page->scripts();
    scripts.clear();
    const bool book = !m_bookToken.isEmpty();
    auto makeScript = [book](const QString &name, const QString &source, bool atDocumentEnd, quint32 world) {
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        script.setInjectionPoint(atDocumentEnd ? QWebEngineScript::DocumentReady : QWebEngineScript::DocumentCreation);
        script.setWorldId(world);
        script.setRunsOnSubFrames(!book);
        return script;
    };
    if (!m_handlers.isEmpty()) {
        scripts.insert(makeScript(kWebEngineWebViewShimName + QStringLiteral("-port"), webEngineWebViewPortSource(), false,
                                  QWebEngineScript::ApplicationWorld));
        scripts.insert(makeScript(kWebEngineWebViewShimName, webEngineWebViewHandlersSource(m_handlers.keys()), false, scriptWorld()));
    }
    for (int i = 0; i < m_userScripts.size(); ++i)
        scripts.insert(makeScript(kWebEngineWebViewUserScriptPrefix + QString::number(i), m_userScripts.at(i), book, scriptWorld()));
}

void OVWebEngineWebView::evaluateJavaScript(const QString &script, std::function<void(const QVariant &)> completion)
{
    if (!m_page)
        return;
    QPointer<OVWebEngineWebView> view(this);
    m_page->runJavaScript(script, scriptWorld(), [view, completion](const QVariant &result) {
        if (view && !view->m_closing && completion)
            completion(result);
    });
}

void OVWebEngineWebView::setNavigationDecider(std::function<bool(const OVWebNavigationAction &)> decider)
{
    m_decider = std::move(decider);
}

void OVWebEngineWebView::setFilePOSTHandler(std::function<void(const QUrl &)> handler)
{
    m_postHandler = std::move(handler);
}

void OVWebEngineWebView::setLoadFinishedHandler(std::function<void(bool)> handler)
{
    m_loadFinished = std::move(handler);
}

void OVWebEngineWebView::loadURL(const QUrl &url)
{
    if (url.isLocalFile()) {
        loadFileURL(url, QString());
        return;
    }
    if (!m_page)
        return;
    m_guard->setReadAccess(QString(), QString());
    m_page->load(url);
}

void OVWebEngineWebView::loadFileURL(const QUrl &url, const QString &readAccessFolder)
{
    if (!m_page)
        return;
    const QString page = url.toLocalFile();
    m_guard->setReadAccess(readAccessFolder.isEmpty() ? QFileInfo(page).absolutePath() : readAccessFolder, page);
    m_page->load(url);
}

void OVWebEngineWebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    if (!m_page)
        return;
    QString folder;
    if (baseURL.isLocalFile()) {
        const QString base = baseURL.toLocalFile();
        folder = base.endsWith(QLatin1Char('/')) || QFileInfo(base).isDir() ? base : QFileInfo(base).absolutePath();
    }
    m_guard->setReadAccess(folder, QString());
    m_page->setHtml(html, baseURL);
}

void OVWebEngineWebView::addProtectedPath(const QString &path)
{
    m_guard->addProtectedPath(path);
}

QStringList OVWebEngineWebView::protectedPaths() const
{
    return m_guard->protectedPaths();
}

void OVWebEngineWebView::addSharedReadFolder(const QString &path)
{
    m_guard->addSharedFolder(path);
}

QStringList OVWebEngineWebView::sharedReadFolders() const
{
    return m_guard->sharedFolders();
}

QUrl OVWebEngineWebView::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void OVWebEngineWebView::stopLoading()
{
    if (!m_page)
        return;
    m_stopRequested = true;
    m_page->triggerAction(QWebEnginePage::Stop);
}

void OVWebEngineWebView::setLoadEndedHandler(std::function<void(const OVWebLoadResult &)> handler)
{
    m_loadEnded = std::move(handler);
}

void OVWebEngineWebView::setCertificateErrorHandler(std::function<bool(const OVWebCertificateError &)> handler)
{
    m_certificateDecider = std::move(handler);
}

void OVWebEngineWebView::printWithPanel(QWidget *parent, const QString &title, std::function<void(bool printed)> completion)
{
    if (!m_view || m_printCompletion || m_printPanel) {
        if (completion)
            completion(false);
        return;
    }
    // The printer lives until the engine has printed on it.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The engine hands the printer each page as an image: 300 dpi keeps text sharp on paper
    // without bitmaps of the printer's full resolution (1,200 dpi A4 pages are 140 megapixels).
    printer->setResolution(300);
    printer->setDocName(title);
    printer->setDuplex(QPrinter::DuplexLongSide);
    auto *panel = new QPrintDialog(printer.get(), parent);
    panel->setObjectName(QStringLiteral("webPrintPanel"));
    panel->setWindowTitle(title);
    m_printPanel = panel;
    QPointer<OVWebView> self(this);
    const bool accepted = panel->exec() == QDialog::Accepted;
    panel->deleteLater();
    if (!self)
        return;
    if (!accepted || !m_view) {
        if (completion)
            completion(false);
        return;
    }
    // Paper is white whatever colour the theme put behind the page on screen.
    const QColor screenBackground = m_page->backgroundColor();
    m_page->setBackgroundColor(Qt::white);
    QPointer<QWebEnginePage> page(m_page);
    m_printCompletion = [printer, completion, page, screenBackground](bool ok) {
        if (page)
            page->setBackgroundColor(screenBackground);
        if (completion)
            completion(ok);
    };
    m_printer = printer;
    m_view->print(printer.get());
}

void OVWebEngineWebView::reload()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Reload);
}

void OVWebEngineWebView::deliver(const QString &name, const QString &bodyJSON, const QString &frameURL)
{
    OVScriptMessageHandler *handler = m_handlers.value(name);
    if (!handler)
        return;
    OVScriptMessage message;
    message.name = name;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(("[" + bodyJSON + "]").toUtf8(), &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray() && !document.array().isEmpty()) {
        const QJsonValue value = document.array().first();
        message.body = value.isNull() ? QVariant::fromValue(nullptr) : value.toVariant();
    }
    message.frameURL = QUrl(frameURL);
    handler->didReceiveScriptMessage(message);
}

bool OVWebEngineWebView::decideNavigation(const OVWebNavigationAction &action)
{
    bool allowed = m_decider ? m_decider(action) : action.url.scheme() != QString::fromLatin1(kWebEngineWebViewAppScheme);
    // A book page's links out of its book are the decider's to act on; this view never follows
    // them.
    if (!m_bookToken.isEmpty() && allowed) {
        allowed = action.url.scheme() == QString::fromLatin1(kWebEngineWebViewBookScheme)
            && action.url.path().startsWith(QLatin1Char('/') + m_bookToken + QLatin1Char('/'));
    }
    if (!allowed && action.isMainFrame)
        m_stopRequested = true;
    return allowed;
}

void OVWebEngineWebView::filePosted(const QUrl &url)
{
    if (m_postHandler)
        m_postHandler(url);
}

void OVWebEngineWebView::setUIDelegate(OVWebUIDelegate *delegate)
{
    m_uiDelegate = delegate;
}

void OVWebEngineWebView::setLoadStartedHandler(std::function<void()> handler)
{
    m_loadStarted = std::move(handler);
}

bool OVWebEngineWebView::canGoBack() const
{
    return m_page && m_page->history()->canGoBack();
}

bool OVWebEngineWebView::canGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

void OVWebEngineWebView::goBack()
{
    // Through the history: the page's Back action does nothing until a view has updated its
    // enabled state, which an off-screen view never does.
    if (m_page)
        m_page->history()->back();
}

void OVWebEngineWebView::goForward()
{
    if (m_page)
        m_page->history()->forward();
}

void OVWebEngineWebView::setBackgroundColor(const QColor &color)
{
    if (m_page && color.isValid())
        m_page->setBackgroundColor(color);
}

void OVWebEngineWebView::setZoomFactor(double factor)
{
    if (m_page)
        m_page->setZoomFactor(factor);
}

double OVWebEngineWebView::zoomFactor() const
{
    return m_page ? m_page->zoomFactor() : 1.0;
}

void OVWebEngineWebView::writePDF(const QString &filePath, const QSizeF &pageSizePoints, const QMarginsF &marginsPoints,
                                  std::function<void(bool ok)> completion)
{
    if (!m_page) {
        if (completion)
            completion(false);
        return;
    }
    const QPageLayout layout(QPageSize(pageSizePoints, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                             marginsPoints, QPageLayout::Point);
    // The engine writes a file of its own beside the target, renamed into place once complete:
    // a failed write leaves the old file (or none) and nothing half-written. Each write listens
    // for its own path only.
    const QString partial = filePath + QStringLiteral(".part");
    QFile::remove(partial);
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<OVWebView> self(this);
    // Paper is white whatever colour the theme put behind the page on screen.
    const QColor screenBackground = m_page->backgroundColor();
    m_page->setBackgroundColor(Qt::white);
    QPointer<QWebEnginePage> page(m_page);
    *connection = QObject::connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                                   [connection, partial, filePath, completion, self, page, screenBackground](const QString &path, bool ok) {
                                       if (path != partial)
                                           return;
                                       QObject::disconnect(*connection);
                                       if (page)
                                           page->setBackgroundColor(screenBackground);
                                       if (ok) {
                                           QFile::remove(filePath);
                                           ok = QFile::rename(partial, filePath);
                                       }
                                       if (!ok)
                                           QFile::remove(partial);
                                       if (self && completion)
                                           completion(ok);
                                   });
    m_page->printToPdf(partial, layout);
}

quint32 OVWebEngineWebView::scriptWorld() const
{
    return m_bookToken.isEmpty() ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
}

void OVWebEngineWebView::setBookFolder(const QString &folder)
{
    if (!m_page || !m_bookToken.isEmpty())
        return;
    // A token no page can guess: a book page reaches only its own book's files.
    m_bookToken = QString::number(QRandomGenerator::system()->generate64(), 36)
        + QString::number(QRandomGenerator::system()->generate64(), 36);
    webEngineWebViewBooks().insert(m_bookToken, OVWebEngineBook{QFileInfo(folder).absoluteFilePath(), {}});
    m_guard->setBookToken(m_bookToken);
    QWebEngineSettings *settings = m_page->settings();
    // The book's own scripts never run; ours run in their own world, which this does not stop.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    rebuildScripts();
}

bool OVWebEngineWebView::loadBookPage(const QString &chapterFilePath, const QString &html, int pageNumber)
{
    const auto book = webEngineWebViewBooks().find(m_bookToken);
    if (!m_page || book == webEngineWebViewBooks().end())
        return false;
    const QString chapter = QFileInfo(chapterFilePath).absoluteFilePath();
    if (!OVSafePath::isInside(book->folder, chapter))
        return false;
    QString folderInBook = QDir(book->folder).relativeFilePath(QFileInfo(chapter).absolutePath());
    if (folderInBook == QLatin1String("."))
        folderInBook.clear();
    const QString page = QString::number(pageNumber);
    // One markup per page: chapters of one folder never show each other's.
    book->pages.insert(webEngineWebViewBookPageKey(folderInBook, page), html.toUtf8());
    QUrl url;
    url.setScheme(QString::fromLatin1(kWebEngineWebViewBookScheme));
    url.setPath(QLatin1Char('/') + m_bookToken + QLatin1Char('/') + (folderInBook.isEmpty() ? QString() : folderInBook + QLatin1Char('/'))
                + kWebEngineWebViewBookPageName);
    url.setQuery(QStringLiteral("page=") + page);
    m_page->load(url);
    return true;
}

QPointF OVWebEngineWebView::scrollPosition() const
{
    return m_page ? m_page->scrollPosition() : QPointF();
}

QSizeF OVWebEngineWebView::contentsSize() const
{
    return m_page ? m_page->contentsSize() : QSizeF();
}

void OVWebEngineWebView::setScrollPositionChangedHandler(std::function<void(const QPointF &)> handler)
{
    m_scrollPositionChanged = std::move(handler);
}

void OVWebEngineWebView::setContentsSizeChangedHandler(std::function<void(const QSizeF &)> handler)
{
    m_contentsSizeChanged = std::move(handler);
}
