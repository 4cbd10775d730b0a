/*
 * Shows a web page under a fading cover and connects it to the script bridge, the bar items,
 * search, text zoom, PDF export, printing and modal panels. The constructor makes the items and
 * the bridge; the web view follows at the first show, and methods that need it return early while
 * it is missing. A file load is queued, adds the bridge scripts, then goes to the view, whose
 * handlers report start, finish or failure; finish and failure both lift the cover. Queued work
 * holds a weak pointer to the screen, which may be gone when it runs.
 */
#include "webforms/screens/OVWebFormViewController.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "network/OVServerTrust.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "platform/security/OVRSASignature.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVBrightnessPopUpButton.h"
#include "ui/OVKitIcons.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVTextZoomViewController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUTCTimeView.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"
#include "webforms/screens/OVWebFormOrvantaHandlerJS.h"
#include "webforms/screens/OVWebPageDeviceFunctions.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int kWebFormSearchToolbarHeight = 70;

// A panel of the page or the login: title, message, optional text fields and two buttons.
QDialog *webFormMakePanel(QWidget *parent, const QString &title, const QString &message, const QString &cancelText,
                          const QString &okText)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("webFormPanel"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title, dialog);
        titleLabel->setObjectName(QStringLiteral("panelTitle"));
        QFont font = titleLabel->font();
        font.setBold(true);
        titleLabel->setFont(font);
        layout->addWidget(titleLabel);
    }
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, dialog);
        messageLabel->setObjectName(QStringLiteral("panelMessage"));
        messageLabel->setWordWrap(true);
        // The message may come from a page; as plain text, any markup in it is shown literally
        // instead of being rendered.
        messageLabel->setTextFormat(Qt::PlainText);
        layout->addWidget(messageLabel);
    }
    auto *buttons = new QDialogButtonBox(dialog);
    // An empty cancel text leaves the button out, as the alert panel needs. Escape still rejects
    // the dialog.
    if (!cancelText.isEmpty())
        QObject::connect(buttons->addButton(cancelText, QDialogButtonBox::RejectRole), &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    // Enter in a text field of the panel presses this button and so accepts.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeView(dialog);
    return dialog;
}

// Puts the field just before the last layout item, which is the button row that webFormMakePanel
// adds last; several fields thus stand in the order of the calls. With title, message and buttons
// the count is 3 and the field goes in at index 2. The cast relies on the dialog having been made
// by webFormMakePanel, whose layout is a QVBoxLayout.
QLineEdit *webFormAddField(QDialog *dialog, const QString &objectName, const QString &placeholder, const QString &text)
{
    auto *field = new QLineEdit(text, dialog);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    auto *layout = static_cast<QVBoxLayout *>(dialog->layout());
    layout->insertWidget(layout->count() - 1, field);
    return field;
}

// Whether the certificate was issued to the host: one of its subject alternative names (a DNS
// name, with "*." standing for one label, or an IP address), or its common name when it has none.
bool webFormCertificateNamesHost(const QSslCertificate &certificate, const QString &host)
{
    const QString wanted = host.toLower();
    // Null when the host is a name and not an IP address; the tests below use this to choose the
    // kind of comparison.
    const QHostAddress address(host);
    const auto names = certificate.subjectAlternativeNames();
    auto dnsMatches = [&wanted](const QString &name) {
        const QString pattern = name.toLower();
        if (pattern == wanted)
            return true;
        if (!pattern.startsWith(QLatin1String("*.")))
            return false;
        const qsizetype dot = wanted.indexOf(QLatin1Char('.'));
        return dot > 0 && wanted.mid(dot) == pattern.mid(1);
    };
    // The common name counts only when there are no alternative names at all. A certificate whose
    // alternative names all miss the host is refused, even if its common name would fit.
    if (names.isEmpty()) {
        for (const QString &name : certificate.subjectInfo(QSslCertificate::CommonName)) {
            if (address.isNull() ? dnsMatches(name) : QHostAddress(name) == address)
                return true;
        }
        return false;
    }
    // The two kinds of entry are kept apart: an IP host is compared with IP entries, a named host
    // with DNS entries. Comparing addresses as QHostAddress values makes different spellings of
    // one IPv6 address equal.
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (it.key() == QSsl::IpAddressEntry && !address.isNull() && QHostAddress(it.value()) == address)
            return true;
        if (it.key() == QSsl::DnsEntry && address.isNull() && dnsMatches(it.value()))
            return true;
    }
    return false;
}

} // namespace

// The cover over the page: the screen's background, painted at its opacity straight over the page
// below (an opacity effect would render the cover into a picture of its own at every frame of a
// fade, besides the page).
class OVWebFormPageCover : public QWidget
{
public:
    explicit OVWebFormPageCover(QWidget *parent) : QWidget(parent) { updateOpaque(); }

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        opacity = qBound(0.0, opacity, 1.0);
        // Setting the same opacity again, as an animation may do, costs no repaint.
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        updateOpaque();
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_opacity <= 0)
            return;
        QPainter painter(this);
        // The painter mixes the brush with what is already drawn below, so at 0.25 the page shows
        // through at three quarters.
        painter.setOpacity(m_opacity);
        painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    }

    void changeEvent(QEvent *event) override
    {
        // The new palette may bring a translucent brush, with which the cover can no longer claim
        // to be opaque even at opacity 1.
        if (event->type() == QEvent::PaletteChange)
            updateOpaque();
        QWidget::changeEvent(event);
    }

private:
    // Covering all of the page, the cover spares the painting of what lies below it.
    void updateOpaque() { setAttribute(Qt::WA_OpaquePaintEvent, m_opacity >= 1 && palette().brush(backgroundRole()).isOpaque()); }

    // Starts fully covering, so nothing of the page is seen until showWebView fades the cover out.
    double m_opacity = 1;
};

// Builds only what works without a web view. During construction virtual calls reach this class's
// own versions, so an override of makeOrvantaHandlerJS in a subclass is not run from here.
OVWebFormViewController::OVWebFormViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVWebFormViewController"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    configureController();
}

OVWebFormViewController::~OVWebFormViewController()
{
    // The token is set in viewDidLoad, so a screen that was never shown has nothing to remove.
    if (m_colorObserverToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_colorObserverToken);
    // The search bar reports its end of editing while the children are deleted.
    if (m_searchToolbarController)
        m_searchToolbarController->setDelegate(nullptr);
    if (m_pageFade)
        m_pageFade->stop();
    // presentPopover made this screen the popover's parent. Deleting it here lets it go while the
    // screen's members still exist, not later among the children.
    if (m_popover)
        delete m_popover.data();
    if (m_webView) {
        m_webView->setUIDelegate(nullptr);
        m_webView->setLoadStartedHandler({});
        m_webView->setLoadFinishedHandler({});
        m_webView->setNavigationDecider({});
    }
    // The view goes first: the bridge's handlers must not outlive it in the page.
    m_webView.reset();
    m_orvantaHandlerJS.reset();
}

void OVWebFormViewController::configureController()
{
    // Without its image an item shows its title.
    auto makeItem = [this](const QString &icon, const QString &name, const QString &title, void (OVWebFormViewController::*action)()) {
        // A null action leaves the item unconnected. Share and text zoom use this, because their
        // slots take the item itself, to anchor the popover, and are connected by lambdas below.
        auto *item = new QAction(OVKitIcons::iconImageWithName(icon), title, this);
        item->setObjectName(name);
        if (action)
            connect(item, &QAction::triggered, this, action);
        return item;
    };
    // The clock is the item's widget; a bar that shows the item shows the clock.
    m_utcTimeView = new OVUTCTimeView;
    m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
    auto *utcItem = new QWidgetAction(this);
    utcItem->setObjectName(QStringLiteral("utcTimeButton"));
    // The action takes ownership of the clock, which is why it was made without a parent.
    utcItem->setDefaultWidget(m_utcTimeView);
    m_utcTimeButton = utcItem;
    m_brightnessButton = new OVBrightnessPopUpButton(this, this);
    m_shareButton = makeItem(QStringLiteral("shareIcon"), QStringLiteral("shareButton"), tr("Share"), nullptr);
    connect(m_shareButton, &QAction::triggered, this, [this] { shareAction(m_shareButton); });
    m_textZoomButton = makeItem(QStringLiteral("textZoomIcon"), QStringLiteral("textZoomButton"), tr("Text Zoom"), nullptr);
    connect(m_textZoomButton, &QAction::triggered, this, [this] { textZoomAction(m_textZoomButton); });
    // Zero stands for "no zoom chosen": applyTextZoom leaves the page alone for it.
    m_textZoomValue = 0;
    m_forwardButton = makeItem(QStringLiteral("forwardsIcon"), QStringLiteral("forwardButton"), tr("Forward"), &OVWebFormViewController::forwardAction);
    m_backButton = makeItem(QStringLiteral("backIcon"), QStringLiteral("backButton"), tr("Back"), &OVWebFormViewController::backAction);
    m_homeButton = makeItem(QStringLiteral("homeIcon"), QStringLiteral("homeButton"), tr("Home"), &OVWebFormViewController::homeAction);
    m_searchButton = makeItem(QStringLiteral("searchIcon"), QStringLiteral("searchButton"), tr("Search"), &OVWebFormViewController::searchButtonAction);
    // The bridge has to exist before the first show, when configureWebView registers it with the
    // new view.
    makeOrvantaHandlerJS();
}

void OVWebFormViewController::makeOrvantaHandlerJS()
{
    setOrvantaHandlerJS(std::make_unique<OVWebFormOrvantaHandlerJS>(this));
}

// Takes ownership of the bridge and destroys the one before. Device functions the bridge already
// has are kept. Nothing is registered with a web view here: configureWebView does that for the
// bridge it finds, so a bridge of another kind has to be set before the view is made.
void OVWebFormViewController::setOrvantaHandlerJS(std::unique_ptr<OVOrvantaHandlerJS> bridge)
{
    // Every page screen's bridge, whatever its kind, has the device functions, shown over this
    // screen.
    if (bridge && !bridge->deviceFunctions())
        bridge->setDeviceFunctions(std::make_unique<OVWebPageDeviceFunctions>(this));
    m_orvantaHandlerJS = std::move(bridge);
}

void OVWebFormViewController::showEvent(QShowEvent *event)
{
    // The view is made before the base class handles the event, so the first show already has the
    // page area in the layout.
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

void OVWebFormViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the call, so that a call coming back here from within viewDidLoad returns at once
    // instead of building everything twice.
    m_viewLoaded = true;
    viewDidLoad();
}

// The order matters: the web view and the search bar come first because customizeAppearance
// colours whichever parts exist and skips the rest. The theme observer is added last, so a colour
// change finds the screen complete.
void OVWebFormViewController::viewDidLoad()
{
    configureWebView();
    makeSearchToolbarController();
    updateNavigationButtons();
    customizeAppearance();
    m_colorObserverToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { customizeAppearance(); });
}

void OVWebFormViewController::configureWebView()
{
    if (m_webView)
        return;
    OVError error;
    // On failure the pointer stays null and the screen remains without a page; there is then no
    // cover and no activity indicator either, which is why later methods check each of them.
    m_webView = OVOnDemandModule::create<OVWebView>(&error);
    if (!m_webView) {
        OVLog::error(QStringLiteral("Web page: no web view: %1").arg(error.text()));
        return;
    }
    // Registered before any load can start, so that the first page already finds the bridge's
    // names.
    if (m_orvantaHandlerJS)
        m_orvantaHandlerJS->addScriptMessageHandlerForWebView(m_webView.get());
    // A page reads only its own folder (readAccessURL). The view keeps pages away from the app
    // home's secrets as well, and the app's own folders for them are added, wherever they lie, in
    // case a page's folder ever holds one of them.
    for (const QString &path : {OVPathUtilities::orvantaDatabaseFolderPath(), OVPathUtilities::orvantaBackupFolderPath(),
                                OVPathUtilities::orvantaLogsFolderPath(), OVPathUtilities::orvantaCertificatesFolderPath(),
                                OVPathUtilities::orvantaEnvironmentVarsJSONFilePath(), OVPathUtilities::orvantaEnvironmentVarsPlistFilePath(),
                                OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath(), OVPathUtilities::orvantaIndexFolderPath()})
        m_webView->addProtectedPath(path);
    // The weather tiles, whose folder "getWeatherTilesBaseUrl" names to local pages.
    m_webView->addSharedReadFolder(OVPathUtilities::orvantaWeatherTileSetFolderPath());
    // The view's handlers capture this screen directly, which relies on the screen owning the view
    // and taking it down in its destructor.
    m_webView->setNavigationDecider([this](const OVWebNavigationAction &action) { return decidePolicyForNavigationAction(action); });
    m_webView->setUIDelegate(this);
    m_webView->setLoadStartedHandler([this] { didStartProvisionalNavigation(); });
    m_webView->setLoadFinishedHandler([this](bool ok) {
        if (ok) {
            didFinishNavigation();
        } else {
            OVLog::error(QStringLiteral("Web page: the load of %1 failed.").arg(m_webView->url().toDisplayString()));
            didFailNavigation();
        }
    });
    m_webView->setLoadEndedHandler([this](const OVWebLoadResult &result) { didEndLoad(result); });
    m_webView->setCertificateErrorHandler([this](const OVWebCertificateError &error) { return shouldAcceptServerCertificate(error); });
    // The page stays covered until it has finished or failed. It is covered, never hidden: the
    // engine would treat a hidden page as in the background and load it several times slower.
    auto *pageArea = new QWidget(this);
    pageArea->setObjectName(QStringLiteral("webFormPageArea"));
    auto *stack = new QStackedLayout(pageArea);
    // StackAll keeps both widgets visible at once, and making the cover the current one puts it on
    // top of the page.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget *page = m_webView->widget();
    stack->addWidget(page);
    m_pageCover = new OVWebFormPageCover(pageArea);
    m_pageCover->setObjectName(QStringLiteral("webFormPageCover"));
    stack->addWidget(m_pageCover);
    stack->setCurrentWidget(m_pageCover);
    m_layout->addWidget(pageArea, 1);
    // Made while the screen shows itself (after its children were shown): shown explicitly.
    page->show();
    m_pageCover->show();
    pageArea->show();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        m_webView->setBackgroundColor(theme->colorForName(QStringLiteral("newsTickerBackgroundColor")));

    // A child of the screen and not of the page area, so it can be raised above the cover while
    // the page is still hidden from sight.
    m_activityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, this);
    m_activityIndicator->setHidesWhenStopped(true);
    m_activityIndicator->hide();
}

void OVWebFormViewController::updateNavigationButtons()
{
    if (!m_webView)
        return;
    if (m_backButton)
        m_backButton->setEnabled(m_webView->canGoBack());
    if (m_forwardButton)
        m_forwardButton->setEnabled(m_webView->canGoForward());
}

OVMenuItemList OVWebFormViewController::actionMenuItems() const
{
    return {OVMenuItem::menuItemWithItemId(QStringLiteral("printAction"), tr("Print"))};
}

// startLoadOfFile turns the empty URL into an empty path when it hands the folder to the view.
QUrl OVWebFormViewController::readAccessURL() const
{
    // No folder: the page's own.
    return QUrl();
}

// Reads one bundled script. A missing or unreadable file is logged and gives no value, so the
// caller skips that script and the page still loads.
std::optional<QString> OVWebFormViewController::orvantaScript(const QString &name)
{
    QFile file(OVBundle::pathForResource(name + QStringLiteral(".js")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        OVLog::info(QStringLiteral("Cannot inject orvanta files %1").arg(file.fileName().isEmpty() ? name + QStringLiteral(".js: missing") : file.errorString()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// Adds the bridge scripts for a local page that does not load the bridge itself. Has to run before
// the load is handed to the view, and after m_fileBeingLoaded is set, since it opens that file to
// look at it. Remote, unreadable and empty pages get nothing added here.
void OVWebFormViewController::injectHandlerScripts()
{
    // The page the load is for (the screen's url when that is the page loaded).
    const QUrl pageURL = m_fileBeingLoaded.isLocalFile() ? m_fileBeingLoaded : m_url;
    if (!m_webView || !pageURL.isLocalFile())
        return;
    QFile page(pageURL.toLocalFile());
    if (!page.open(QIODevice::ReadOnly))
        return;
    // Only the start of the page is looked at: a script tag there loads the bridge itself.
    const QString text = QString::fromUtf8(page.read(64 * 1024));
    if (text.isEmpty())
        return;
    // Up to 65,536 bytes are read, but the match sees only the first 1000 characters: a tag
    // further down is not noticed and the scripts are added. The expression is static and so
    // compiled once.
    static const QRegularExpression ownScriptTag(QStringLiteral(R"(<script.*?src=[\s\S]*"[\s\S]*(orvanta_Handler.js)[\s\S]*")"));
    if (ownScriptTag.match(text.left(1000)).hasMatch())
        return;
    // The view keeps the scripts for every later page; each is added once.
    const QStringList names{QStringLiteral("orvanta_Handler"), QStringLiteral("orvanta")};
    for (const QString &name : names) {
        const std::optional<QString> source = orvantaScript(name);
        // Compared by the full source text, so loading a second local page adds no duplicate. The
        // handler script comes first in the list and is added before the other.
        if (source && !m_webView->userScripts().contains(*source))
            m_webView->addUserScript(*source);
    }
}

// Does nothing while no URL is set. The home item comes through here as well, so it returns to the
// screen's own URL.
void OVWebFormViewController::load()
{
    if (m_url.isValid() && !m_url.isEmpty())
        loadWithUrl(m_url);
}

// The load waits for the event loop, so a call made just before the screen is shown still finds
// the web view that the show creates. If there is no view by then, the request is dropped. Local
// files take the way through startLoadOfFile, which adds the scripts; other URLs go straight to
// the view.
void OVWebFormViewController::loadWithUrl(const QUrl &url)
{
    QPointer<OVWebFormViewController> self(this);
    QTimer::singleShot(0, this, [self, url] {
        if (!self || !self->m_webView)
            return;
        if (!url.isLocalFile()) {
            self->m_webView->loadURL(url);
            return;
        }
        self->startLoadOfFile(url, self->readAccessURL());
    });
}

// Differs from loadWithUrl in that the caller names the folder the page may read, instead of
// readAccessURL() deciding it.
void OVWebFormViewController::loadWithFileURL(const QUrl &fileURL, const QUrl &readAccessURL)
{
    QPointer<OVWebFormViewController> self(this);
    QTimer::singleShot(0, this, [self, fileURL, readAccessURL] {
        if (self && self->m_webView)
            self->startLoadOfFile(fileURL, readAccessURL);
    });
}

void OVWebFormViewController::startLoadOfFile(const QUrl &fileURL, const QUrl &readAccessURL)
{
    // The first file loaded fixes the base folder, unless it was set before; later files leave it
    // alone. A page /a/b/page.html gives /a/b/, and the closing slash makes relative URLs resolve
    // inside that folder and not beside it.
    if (m_baseFolderURL.isEmpty())
        m_baseFolderURL = QUrl::fromLocalFile(QFileInfo(fileURL.toLocalFile()).absolutePath() + QLatin1Char('/'));
    // Recorded first because injectHandlerScripts reads it to know which page to examine; the
    // scripts in turn must be in the view before the load starts.
    m_fileBeingLoaded = fileURL;
    injectHandlerScripts();
    m_webView->loadFileURL(fileURL, readAccessURL.toLocalFile());
}

// Runs at once, not queued, and adds no bridge scripts. An empty text is ignored, so the page
// shown stays.
void OVWebFormViewController::loadHTMLString(const QString &text)
{
    if (m_webView && !text.isEmpty())
        m_webView->loadHTMLString(text);
}

void OVWebFormViewController::didStartProvisionalNavigation()
{
    if (m_activityIndicator) {
        // Centred by the size hint, since the indicator is in no layout: with a width of 800 and a
        // hint of 20 it stands at x 390. The position is worked out at each start because the
        // screen may have been resized.
        m_activityIndicator->move((width() - m_activityIndicator->sizeHint().width()) / 2, (height() - m_activityIndicator->sizeHint().height()) / 2);
        m_activityIndicator->raise();
        m_activityIndicator->startAnimating();
    }
}

// The zoom is applied before pageDidFinishLoading lifts the cover, so the page is not first seen
// at its old size. It has to be applied after each load because the body style it sets belongs to
// the page that was replaced.
void OVWebFormViewController::didFinishNavigation()
{
    if (m_activityIndicator)
        m_activityIndicator->stopAnimating();
    applyTextZoom();
    pageDidFinishLoading();
    updateNavigationButtons();
}

// The cover is lifted after a failure too, else the screen would stay blank. Text zoom and
// pageDidFinishLoading are left out, as there is no finished page.
void OVWebFormViewController::didFailNavigation()
{
    if (m_activityIndicator)
        m_activityIndicator->stopAnimating();
    showWebView();
    updateNavigationButtons();
}

// The step that uncovers a finished page, kept apart from didFinishNavigation, which does the
// indicator, the zoom and the buttons around it.
void OVWebFormViewController::pageDidFinishLoading()
{
    showWebView();
}

// Without a bridge each navigation is allowed. A refused one stops the indicator here, so it does
// not keep turning for a load that was cancelled.
bool OVWebFormViewController::decidePolicyForNavigationAction(const OVWebNavigationAction &action)
{
    const bool allowed = !m_orvantaHandlerJS || m_orvantaHandlerJS->shouldStartLoad(action);
    if (!allowed && m_activityIndicator)
        m_activityIndicator->stopAnimating();
    return allowed;
}

// Nothing to do for a plain page: finish and failure are handled by the load-finished handler.
void OVWebFormViewController::didEndLoad(const OVWebLoadResult &) {}

// Decides about a certificate the view has reported an error for. Host name and validity period
// are checked first and apply to pinned certificates as well, so a pinned but expired one is
// refused. After that either the pin or one of the additional authorities has to vouch for it;
// whatever is left undecided is refused.
bool OVWebFormViewController::shouldAcceptServerCertificate(const OVWebCertificateError &error)
{
    if (error.chain.isEmpty() || error.url.host().isEmpty())
        return false;
    const QSslCertificate leaf = error.chain.first();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (leaf.isNull() || !webFormCertificateNamesHost(leaf, error.url.host()) || leaf.effectiveDate() > now || leaf.expiryDate() < now)
        return false;
    OVServerTrust *trust = OVServerTrust::sharedInstance();
    // The pin is on the server's own certificate, the first of the chain; a pinned certificate
    // needs no authority.
    if (trust->pinnedCertificates().contains(leaf))
        return true;
    QList<QByteArray> authorities;
    for (const QSslCertificate &authority : trust->additionalCertificateAuthorities())
        authorities.append(authority.toDer());
    // Without additional authorities nothing is left that could overrule the view's error.
    if (authorities.isEmpty())
        return false;
    QString reason;
    const bool trusted = OVRSASignature::isTrustedCertificate(leaf.toDer(), authorities, now, &reason);
    if (!trusted)
        OVLog::info(QStringLiteral("Web page: the certificate of %1 was refused: %2").arg(error.url.host(), reason));
    return trusted;
}

// Animates the cover from its present opacity, so a change of direction does not jump: a call
// halfway through a covering fade starts at about 0.5. The caller must have checked that the cover
// exists. Only one fade runs at a time, since two would set the opacity against each other.
void OVWebFormViewController::fadePageCover(double coverOpacity, int milliseconds)
{
    if (m_pageFade)
        m_pageFade->stop();
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(milliseconds);
    fade->setStartValue(m_pageCover->opacity());
    fade->setEndValue(coverOpacity);
    QPointer<OVWebFormPageCover> cover(m_pageCover);
    connect(fade, &QVariantAnimation::valueChanged, this, [cover](const QVariant &value) {
        if (cover)
            cover->setOpacity(value.toDouble());
    });
    // A fade stopped midway does not report that it finished, so an interrupted uncovering cannot
    // hide a cover that hideWebView has just brought back.
    connect(fade, &QVariantAnimation::finished, this, [cover, coverOpacity] {
        if (cover && coverOpacity <= 0)
            cover->hide();
    });
    m_pageFade = fade;
    // The animation deletes itself when it ends or is stopped.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void OVWebFormViewController::showWebView()
{
    if (!m_pageCover)
        return;
    // Set when the fade begins, not when it ends: isWebViewShown tells which state is wanted,
    // webViewAlpha how far it has come.
    m_webViewShown = true;
    // The page fades in when it was (partly) covered, else it shows at once.
    if (!m_pageCover->isHidden() && m_pageCover->opacity() > 0) {
        fadePageCover(0, 300);
    } else {
        // A fade still running would go on setting the opacity after the cover has been put away.
        if (m_pageFade)
            m_pageFade->stop();
        m_pageCover->setOpacity(0);
        m_pageCover->hide();
    }
}

void OVWebFormViewController::hideWebView()
{
    if (!m_pageCover)
        return;
    m_webViewShown = false;
    // Has to be worked out before show(), which changes isHidden().
    const bool fullyShown = m_pageCover->isHidden() || m_pageCover->opacity() <= 0;
    m_pageCover->show();
    m_pageCover->raise();
    if (fullyShown) {
        // The fade starts from the present opacity, and a hidden cover may still hold another
        // value; zero makes it begin with the page fully visible.
        m_pageCover->setOpacity(0);
        fadePageCover(1, 100);
    } else {
        // A page already partly covered is covered at once, without a second fade. The running
        // fade is stopped first, or it would lower the opacity again.
        if (m_pageFade)
            m_pageFade->stop();
        m_pageCover->setOpacity(1);
    }
}

bool OVWebFormViewController::isWebViewShown() const
{
    return m_webView && m_webView->widget()->isVisible() && m_pageCover && m_webViewShown;
}

// The complement of the cover's opacity: a cover at 0.25 gives 0.75. A hidden cover counts as 1
// whatever opacity it holds, and without a view or cover the answer is 0.
double OVWebFormViewController::webViewAlpha() const
{
    if (!m_webView || !m_pageCover)
        return 0;
    return m_pageCover->isHidden() ? 1 : 1 - m_pageCover->opacity();
}

// Runs once when the view is set up and again at each change of the colour scheme. Parts that do
// not exist yet are skipped, so it can be called at any stage of the setup.
void OVWebFormViewController::customizeAppearance()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    if (m_activityIndicator)
        theme->customizeActivityIndicator(m_activityIndicator);
    if (m_utcTimeView)
        theme->customizeUTCTimeView(m_utcTimeView);
    // The items take the theme's tint in whatever bar shows them.
    for (QAction *item : {static_cast<QAction *>(m_brightnessButton), m_shareButton, m_textZoomButton, m_homeButton, m_backButton,
                          m_forwardButton, m_searchButton}) {
        if (item)
            theme->customizeBarButtonItem(item);
    }
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    // A theme without this colour leaves the palette as it was. The cover gets the same palette
    // because it paints itself with its own background brush; the palette change also makes it
    // work out again whether it is opaque.
    if (background.isValid()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, background);
        setPalette(palette);
        setAutoFillBackground(true);
        if (m_pageCover)
            m_pageCover->setPalette(palette);
    }
    if (m_webView) {
        m_webView->setBackgroundColor(background);
        // A page without setTheme ignores the call.
        m_webView->evaluateJavaScript(QStringLiteral("if (typeof setTheme === 'function') { %1 }").arg(theme->setThemeScript()));
    }
    if (m_searchToolbarController)
        m_searchToolbarController->updateColorScheme();
}

// Search.

void OVWebFormViewController::makeSearchToolbarController()
{
    // The bar is made once and kept hidden outside the layout; showSearchToolbar puts it in and
    // takes it out.
    if (m_searchToolbarController)
        return;
    m_searchToolbarController = new OVSearchToolbarController(this);
    m_searchToolbarController->setDelegate(this);
    m_searchToolbarController->setFixedHeight(kWebFormSearchToolbarHeight);
    m_searchToolbarController->hide();
}

// Shows the bar above the page or takes it away. The search item is disabled while the bar is
// open, so the user cannot open it a second time.
void OVWebFormViewController::showSearchToolbar(bool show)
{
    if (!m_searchToolbarController)
        return;
    if (show) {
        m_layout->insertWidget(0, m_searchToolbarController);
        m_searchToolbarController->show();
        m_searchToolbarController->searchBar()->setFocus();
        // The bar keeps its text while hidden, but cancelling has removed the highlights, so a
        // text left from the last search is highlighted again.
        const QString text = m_searchToolbarController->searchBar()->text();
        if (!text.isEmpty())
            highlightAllOccurrences(text);
        m_searchButton->setEnabled(false);
    } else {
        // Taken out of the layout, the bar gives its space back to the page. It stays a child of
        // the screen and can be inserted again.
        m_layout->removeWidget(m_searchToolbarController);
        m_searchToolbarController->hide();
        m_searchButton->setEnabled(true);
    }
}

// Runs two scripts in a row: the first defines the search functions, and its callback starts the
// search, so the call cannot come before the definitions. The completion receives the search's
// result; it is not called when there is no view, when the script file cannot be read or when the
// screen is gone in between.
void OVWebFormViewController::highlightAllOccurrences(const QString &text, std::function<void(const QVariant &)> completion)
{
    if (!m_webView)
        return;
    QFile file(OVBundle::pathForResource(QStringLiteral("OVJSWebViewGlobal.js")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QString functions = QString::fromUtf8(file.readAll());
    QPointer<OVWebFormViewController> self(this);
    // The functions are evaluated before every search: a new page has lost them. The text is
    // escaped, so a quote in it is searched for and never ends the string.
    m_webView->evaluateJavaScript(functions, [self, text, completion](const QVariant &) {
        if (!self || !self->m_webView)
            return;
        self->m_webView->evaluateJavaScript(
            QStringLiteral("OVJS_HighlightAllOccurencesOfString('%1')").arg(OVOrvantaHandlerJS::escapeForScriptString(text)),
            [completion](const QVariant &result) {
                if (completion)
                    completion(result);
            });
    });
}

void OVWebFormViewController::nextSearchEntry()
{
    if (m_webView)
        m_webView->evaluateJavaScript(QStringLiteral("OVJS_NextEntry()"));
}

void OVWebFormViewController::previousSearchEntry()
{
    if (m_webView)
        m_webView->evaluateJavaScript(QStringLiteral("OVJS_PreviousEntry()"));
}

// Called with each change of the text: a text starts a new search, an empty one clears the
// highlights of the last search.
void OVWebFormViewController::updateSearchHighlights(const QString &text)
{
    if (!text.isEmpty())
        highlightAllOccurrences(text);
    else if (m_webView)
        m_webView->evaluateJavaScript(QStringLiteral("OVJS_RemoveAllHighlights()"));
}

void OVWebFormViewController::searchToolbarPreviousTapped(OVSearchToolbarController *)
{
    previousSearchEntry();
}

void OVWebFormViewController::searchToolbarNextTapped(OVSearchToolbarController *)
{
    nextSearchEntry();
}

// Clears the highlights before closing the bar; the text itself is not cleared here.
void OVWebFormViewController::searchToolbarCancelTapped(OVSearchToolbarController *)
{
    if (m_webView)
        m_webView->evaluateJavaScript(QStringLiteral("OVJS_RemoveAllHighlights()"));
    showSearchToolbar(false);
}

void OVWebFormViewController::searchToolbarDidBeginEditing(OVSearchToolbarController *) {}

void OVWebFormViewController::searchToolbarDidEndEditing(OVSearchToolbarController *) {}

void OVWebFormViewController::searchToolbarTextDidChange(OVSearchToolbarController *, const QString &text)
{
    updateSearchHighlights(text);
}

// Text zoom.

void OVWebFormViewController::didChangeTextZoomValue(double value)
{
    // Kept as well as applied, because didFinishNavigation needs it again for the next page and
    // the zoom popover opens with it.
    m_textZoomValue = value;
    applyTextZoom();
}

void OVWebFormViewController::applyTextZoom()
{
    // No value and zero both mean that the page keeps its size. Written as a negated comparison,
    // the test also turns away a value that is not a number.
    const double value = m_textZoomValue.value_or(0);
    if (!m_webView || !(value > 0))
        return;
    // Fractions are cut off, not rounded: 112.9 becomes 112 percent and a zoom factor of 1.12.
    const int percent = int(value);
    m_webView->evaluateJavaScript(
        QStringLiteral("document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '%1%'").arg(percent));
    // The engine ignores the text size adjustment; the page is scaled as a whole instead.
    m_webView->setZoomFactor(percent / 100.0);
}

// PDF.

void OVWebFormViewController::writePDF(const QString &filePath, bool usLetter, const QMarginsF &margins,
                                       std::function<void(bool ok)> completion)
{
    // Without a view the completion is called with false before this method returns; otherwise it
    // is handed to the view.
    if (!m_webView) {
        if (completion)
            completion(false);
        return;
    }
    m_webView->writePDF(filePath, usLetter ? usLetterPaperSize : a4PaperSize, margins, std::move(completion));
}

// Printing.

void OVWebFormViewController::printDocument(const QString &title)
{
    printDocumentWithCompletion(title, {});
}

// The panel opens from the event loop, after the caller has returned, so a menu whose item started
// the print can close first.
void OVWebFormViewController::printDocumentWithCompletion(const QString &title, std::function<void(bool)> completion)
{
    QPointer<OVWebFormViewController> self(this);
    QTimer::singleShot(0, this, [self, title, completion] {
        if (self)
            self->printPage(title, completion);
        else if (completion)
            completion(false);
    });
}

void OVWebFormViewController::printPage(const QString &title, std::function<void(bool)> completion)
{
    // The result is posted, so the completion runs after printPage has returned, even when there
    // is no view. The timer is not tied to the screen, so the answer still comes if the screen is
    // deleted meanwhile.
    auto finish = [completion](bool printed) {
        if (completion)
            QTimer::singleShot(0, [completion, printed] { completion(printed); });
    };
    if (!m_webView) {
        finish(false);
        return;
    }
    m_webView->printWithPanel(this, title, [finish](bool printed) {
        if (!printed)
            OVLog::info(QStringLiteral("Web page: nothing was printed."));
        finish(printed);
    });
}

QDialog *OVWebFormViewController::printDialog() const
{
    return m_webView ? m_webView->printPanel() : nullptr;
}

// Panels.

bool OVWebFormViewController::runPanel(QDialog *dialog)
{
    // One panel at a time: a panel still open is dismissed first.
    if (m_alertController)
        m_alertController->reject();
    m_alertController = dialog;
    // exec() runs an event loop of its own, so a page can ask for another panel while this one is
    // open. That call rejects this panel, and this call then returns false, as for a cancel.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The deletion waits for the event loop, so the caller can still read the panel's text fields
    // after this method returns.
    dialog->deleteLater();
    return accepted;
}

// The empty cancel text leaves OK as the only button, and the result is not needed.
void OVWebFormViewController::runAlertPanel(const QUrl &, const QString &message)
{
    runPanel(webFormMakePanel(this, tr("Info"), message, QString(), tr("OK")));
}

// The title is the host of the asking frame. For a local file the host is empty, and the panel
// then has no title label.
bool OVWebFormViewController::runConfirmPanel(const QUrl &frameURL, const QString &message)
{
    return runPanel(webFormMakePanel(this, frameURL.host(), message, QStringLiteral("Cancel"), QStringLiteral("OK")));
}

// No value means cancelled; an empty text is an answer the user accepted. The field is watched by
// a guard because it belongs to the dialog and may go with it while the panel runs.
std::optional<QString> OVWebFormViewController::runTextInputPanel(const QUrl &frameURL, const QString &prompt, const QString &defaultText)
{
    QDialog *dialog = webFormMakePanel(this, frameURL.host(), prompt, QStringLiteral("Cancel"), QStringLiteral("OK"));
    QLineEdit *field = webFormAddField(dialog, QStringLiteral("promptField"), QString(), defaultText);
    QPointer<QLineEdit> guard(field);
    if (!runPanel(dialog) || !guard)
        return std::nullopt;
    return guard->text();
}

// Asks the user for name and password in a panel. A cancel gives no value; Login with empty fields
// gives a pair of empty texts. Subclasses may answer without asking, as the service-account page
// does.
std::optional<std::pair<QString, QString>> OVWebFormViewController::answerAuthenticationChallenge(const QUrl &url, const QString &)
{
    const QString host = m_webView && !m_webView->url().host().isEmpty() ? m_webView->url().host() : url.host();
    QDialog *dialog = webFormMakePanel(this, QStringLiteral("Authentication Required"), host, tr("Cancel"), tr("Login"));
    QLineEdit *user = webFormAddField(dialog, QStringLiteral("userField"), tr("User"), QString());
    QLineEdit *password = webFormAddField(dialog, QStringLiteral("passwordField"), tr("Password"), QString());
    password->setEchoMode(QLineEdit::Password);
    QPointer<QLineEdit> userGuard(user);
    QPointer<QLineEdit> passwordGuard(password);
    if (!runPanel(dialog) || !userGuard || !passwordGuard)
        return std::nullopt;
    return std::make_pair(userGuard->text(), passwordGuard->text());
}

// Popovers and the Actions menu.

void OVWebFormViewController::presentPopover(OVPopoverContentViewController *popover, QAction *barItem)
{
    if (!popover)
        return;
    // Another popover still open is closed first. Presenting the same one again leaves it alive
    // and only moves it to its anchor.
    if (m_popover && m_popover != popover) {
        m_popover->dismissPopover();
        m_popover->deleteLater();
    }
    QWidget *anchor = nullptr;
    // An item can stand in several bars. The first visible widget in this screen's window is taken
    // as the anchor; if there is none, the popover is anchored to the screen itself.
    if (barItem) {
        for (QObject *object : barItem->associatedObjects()) {
            auto *widget = qobject_cast<QWidget *>(object);
            if (widget && widget->isVisible() && widget->window() == window()) {
                anchor = widget;
                break;
            }
        }
    }
    // The window flags are passed on because setParent with a parent alone would clear them and
    // turn the popover into an embedded child.
    popover->setParent(this, popover->windowFlags());
    m_popover = popover;
    popover->presentFromAnchor(anchor ? anchor : this);
}

OVPopoverContentViewController *OVWebFormViewController::popoverNavigationController() const
{
    return m_popover.data();
}

// Builds a new menu for each call, from the event loop. The item is held weakly, since its bar may
// be gone by then; presentPopover accepts a null one.
void OVWebFormViewController::showActionsMenu(QAction *sender)
{
    QPointer<OVWebFormViewController> self(this);
    QPointer<QAction> anchor(sender);
    QTimer::singleShot(0, this, [self, anchor] {
        if (!self)
            return;
        auto *menu = new OVPopoverMenuViewController(self);
        menu->setObjectName(QStringLiteral("PopoverMenuViewController"));
        menu->initMenuItems();
        menu->setMenuItemIndex(-1);
        menu->setTitleText(tr("Actions"));
        // The screen's items follow those the menu set up for itself. Title and items are in place
        // before the content size is asked for below.
        menu->setMenuItems(menu->menuItems() + self->actionMenuItems());
        menu->setDelegate(self);
        menu->setPreferredContentSize(menu->contentSizeForPopover());
        self->presentPopover(menu, anchor);
    });
}

// Handles the print item alone. Other ids are ignored and leave the menu open, so a subclass that
// adds items to actionMenuItems has to handle them itself.
void OVWebFormViewController::menuViewController(OVPopoverMenuViewController *menuViewController,
                                                 const std::shared_ptr<OVMenuItem> &menuItem)
{
    if (!menuItem || menuItem->itemId() != QLatin1String("printAction"))
        return;
    // The print panel takes the menu's place.
    if (menuViewController) {
        menuViewController->dismissPopover();
        menuViewController->deleteLater();
    }
    printDocument(tr("Print"));
}

// Bar items.

void OVWebFormViewController::shareAction(QAction *sender)
{
    showActionsMenu(sender ? sender : m_shareButton);
}

// A new popover is made each time and opened with the value in use. Changes come back through
// didChangeTextZoomValue, and presentPopover closes an earlier popover.
void OVWebFormViewController::textZoomAction(QAction *sender)
{
    auto *zoom = new OVTextZoomViewController(this);
    zoom->setObjectName(QStringLiteral("OVTextZoomViewController"));
    zoom->setDelegate(this);
    zoom->setInitialZoomValue(textZoomValue());
    presentPopover(zoom, sender ? sender : m_textZoomButton);
}

void OVWebFormViewController::homeAction()
{
    load();
}

void OVWebFormViewController::backAction()
{
    if (m_webView)
        m_webView->goBack();
}

void OVWebFormViewController::forwardAction()
{
    if (m_webView)
        m_webView->goForward();
}

void OVWebFormViewController::searchButtonAction()
{
    showSearchToolbar(true);
}

// Names the ids that runPDFMenuItemLater understands; the two have to be changed together.
bool OVWebFormViewController::isPDFMenuItem(const QString &itemId)
{
    return itemId == QLatin1String("0") || itemId == QLatin1String("1") || itemId == QLatin1String("printAction");
}

// Runs one of the three closures from the event loop: "0" exports, "1" sends by mail and any other
// id prints. Ids therefore need to pass isPDFMenuItem first, or an unknown one would print. The
// chosen closure is called without a check and must not be empty. If the screen is gone by then,
// nothing runs.
void OVWebFormViewController::runPDFMenuItemLater(const QString &itemId, std::function<void()> exportToTransfer,
                                                  std::function<void()> sendPerEmail, std::function<void()> print)
{
    QPointer<OVWebFormViewController> self(this);
    QTimer::singleShot(0, this, [self, itemId, exportToTransfer, sendPerEmail, print] {
        if (!self)
            return;
        if (itemId == QLatin1String("0"))
            exportToTransfer();
        else if (itemId == QLatin1String("1"))
            sendPerEmail();
        else
            print();
    });
}
