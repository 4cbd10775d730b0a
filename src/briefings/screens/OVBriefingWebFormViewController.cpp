/*
 * Shows one briefing section as a web page, with a title bar, a day and night switch and a
 * remembered reading position. setBriefingDetail only records the section; wireBridgeAndPrepare
 * passes it to the bridge, which reports back through briefingHandlerDidFinishTransformation, and
 * that loads the page or an error text. The page is hidden when a navigation starts and revealed
 * once applyTheme has finished, with m_pageGeneration discarding answers that belong to an earlier
 * page. Reading position and title follow the bridge's section, the one the page was prepared for,
 * while section() may already name the next.
 */
#include "briefings/screens/OVBriefingWebFormViewController.h"

#include "briefings/screens/OVBriefingSplitViewController.h"
#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVPeerStoreNames.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSizePolicy>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace {

// Defines the page's style functions where the page has none; the last value tells that it ran.
QString briefingPageStyleCommand(bool day)
{
    // applyTheme evaluates this after the text of changeCSS.js, so the functions called here have
    // to exist in the page by then.
    return day ? QStringLiteral("changeCSS('day',getIndexForThemeLink()); changeThemeClassInHTMLTag('day'); ovRespectPageColours(); true;")
               : QStringLiteral("changeCSS('night',getIndexForThemeLink()); changeThemeClassInHTMLTag('night'); ovRespectPageColours(); true;");
}

// Reports the page's vertical offset once scrolling has rested for a moment, as a deceleration's
// end would.
const char *const kBriefingPageScrollScript = R"JS(
(function () {
  if (window.top !== window || window.__ovBriefingScrollWatch) return;
  window.__ovBriefingScrollWatch = true;
  var timer = null;
  window.addEventListener('scroll', function () {
    if (timer) clearTimeout(timer);
    timer = setTimeout(function () {
      timer = null;
      try { window.webkit.messageHandlers.briefingScrollPosition.postMessage({ y: window.scrollY }); } catch (e) {}
    }, 150);
  }, { passive: true });
})();
)JS";

} // namespace

OVBriefingWebFormViewController::OVBriefingWebFormViewController(QWidget *parent) : OVWebFormViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVBriefingWebFormViewController"));
    // The base's constructor made a plain bridge (virtual calls do not reach this class there).
    makeOrvantaHandlerJS();

    // The bar goes in at index 0 of the base's vertical layout, above the web view. With another
    // kind of layout it would remain a child that no layout places.
    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("briefingNavigationBar"));
    m_navigationBar->setMovable(false);
    m_titleLabel = new QLabel;
    m_titleLabel->setObjectName(QStringLiteral("briefingTitle"));
    // Plain text keeps the label from interpreting a title as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // The expanding label takes the free width of the bar, which pushes the right-hand items to
    // the far end.
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The title's item belongs to the screen, so clearing the bar keeps it.
    m_titleAction = new QWidgetAction(this);
    m_titleAction->setDefaultWidget(m_titleLabel);
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, m_navigationBar);

    m_anchorsButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("menuIcon")), tr("Anchors"), this);
    m_anchorsButton->setObjectName(QStringLiteral("anchorsButton"));
    connect(m_anchorsButton, &QAction::triggered, this, [this] { anchorsButtonAction(); });

    // The order of the segments matters: index 0 is night and 1 is day, and both the preference's
    // reader and its writer below count on it.
    m_themeSegmentedControl = new OVSegmentedControl({tr("Night"), tr("Day")});
    m_themeSegmentedControl->setObjectName(QStringLiteral("themeSegmentedControl"));
    connect(m_themeSegmentedControl, &OVSegmentedControl::valueChanged, this, [this](int) { themeSegementedControlAction(); });
    // The item stays empty until configureRightBarButtonItems puts the control into it. Until then
    // the control has no owner but this screen, which the destructor takes into account.
    m_themeButton = new QWidgetAction(this);
    m_themeButton->setObjectName(QStringLiteral("themeButton"));

    auto *space = new QWidgetAction(this);
    auto *spaceWidget = new QWidget;
    spaceWidget->setFixedWidth(20);
    space->setDefaultWidget(spaceWidget);
    m_fixedSpace = space;
}

// The bridge belongs to the base and still exists after this body has run, so it is taken off the
// web view and its pointers to this screen, the section and the action manager are cleared here.
OVBriefingWebFormViewController::~OVBriefingWebFormViewController()
{
    if (m_ovActivityIndicatorView)
        m_ovActivityIndicatorView->hideLoader();
    if (webView()) {
        webView()->removeScriptMessageHandler(scrollPositionHandlerName());
        if (m_bridge)
            m_bridge->removeScriptMessageHandlerForWebView(webView());
    }
    if (m_bridge) {
        m_bridge->setDelegate(nullptr);
        m_bridge->setBriefingSection(nullptr);
        m_bridge->setBriefingActionManager(nullptr);
    }
    // The theme item owns the control once the right bar was configured.
    if (m_themeButton->defaultWidget() != m_themeSegmentedControl)
        delete m_themeSegmentedControl;
}

// ---- Bridge and section

void OVBriefingWebFormViewController::makeOrvantaHandlerJS()
{
    auto bridge = std::make_unique<OVBriefingOrvantaHandlerJS20>();
    // The raw pointer is taken before the move hands the bridge to the base, since the unique
    // pointer is empty afterwards. m_bridge therefore does not own it and must not be deleted
    // here.
    m_bridge = bridge.get();
    m_bridge->setDelegate(this);
    setOrvantaHandlerJS(std::move(bridge));
}

BriefingSection *OVBriefingWebFormViewController::section() const
{
    return m_section.get();
}

BriefingSection *OVBriefingWebFormViewController::briefingDetail() const
{
    return section();
}

// Nothing is loaded at this point: the bridge receives the section in viewDidLoad or at a later
// showEvent.
void OVBriefingWebFormViewController::setBriefingDetail(BriefingSection *detail)
{
    m_section = OVStoredObjectRef<BriefingSection>(detail);
}

// The delegate is handed out only while m_splitObject is set. The protocol pointer alone cannot
// tell whether its object still exists.
OVCustomSplitViewControllerProtocol *OVBriefingWebFormViewController::splitViewControllerDelegate() const
{
    return m_splitObject ? m_split : nullptr;
}

void OVBriefingWebFormViewController::setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate)
{
    m_split = delegate;
    // A delegate that is not a QObject gives null here, and splitViewControllerDelegate then
    // returns null for it as well.
    m_splitObject = dynamic_cast<QObject *>(delegate);
}

// The section and the action manager are set before prepareDocument, so the bridge has both when
// it starts. A split of another type, or none, leaves the bridge without an action manager.
void OVBriefingWebFormViewController::wireBridgeAndPrepare()
{
    if (!m_bridge)
        return;
    m_bridge->setBriefingSection(section());
    auto *split = dynamic_cast<OVBriefingSplitViewController *>(splitViewControllerDelegate());
    m_bridge->setBriefingActionManager(split ? split->briefingSplitViewControllerDelegate() : nullptr);
    m_bridge->prepareDocument();
}

void OVBriefingWebFormViewController::briefingHandlerDidFinishTransformation()
{
    if (!m_bridge)
        return;
    // An empty URL from the bridge means that no page could be made, and the branch below shows
    // the bridge's error text instead.
    setUrl(m_bridge->url());
    if (!url().isEmpty()) {
        loadWithUrl(url());
        return;
    }
    // No page could be made of the section: the crew reads so rather than a blank page.
    const bool day = OVThemeManager::sharedThemeManager()->isDayMode();
    // Escaping makes a character such as < in the error text appear as itself instead of opening a
    // tag. The four values are filled in by a single arg call, so a %1 inside the reason is not
    // replaced in turn.
    const QString reason = m_bridge->pageError().toHtmlEscaped();
    loadHTMLString(QStringLiteral("<html><body style=\"font-family:sans-serif;margin:40px;background:%1;color:%2\">"
                                  "<h3 id=\"sectionCannotBeShown\">%3</h3><p>%4</p></body></html>")
                       .arg(day ? QStringLiteral("#ffffff") : QStringLiteral("#1c1c1e"), day ? QStringLiteral("#000000") : QStringLiteral("#f2f2f2"),
                            OVLocalizedString("This section cannot be shown.").toHtmlEscaped(), reason));
}

// Gives null at each missing step: no split, no contents pane, an empty stack, or a first screen
// that does not implement the protocol.
OVBriefingContentsViewControllerProtocol *OVBriefingWebFormViewController::briefingContentsViewController()
{
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    QWidget *contents = split ? split->contentsViewController() : nullptr;
    if (!contents)
        return nullptr;
    // The contents pane is a navigation stack whose first screen is the sections list.
    if (auto *navigation = qobject_cast<OVNavigationController *>(contents)) {
        const QList<QWidget *> screens = navigation->viewControllers();
        contents = screens.isEmpty() ? nullptr : screens.first();
    }
    return dynamic_cast<OVBriefingContentsViewControllerProtocol *>(contents);
}

// ---- Life cycle

void OVBriefingWebFormViewController::configureWebView()
{
    // Remembers whether the base is about to make the web view, so that repeated calls do not add
    // the message handler and the script a second time.
    const bool made = !webView();
    OVWebFormViewController::configureWebView();
    if (!made || !webView())
        return;
    // The name has to equal the one the scroll script posts to, briefingScrollPosition. The script
    // swallows its errors, so a mismatch would show only as positions that are no longer saved.
    webView()->addScriptMessageHandler(this, scrollPositionHandlerName());
    webView()->addUserScript(QString::fromUtf8(kBriefingPageScrollScript));
}

void OVBriefingWebFormViewController::viewDidLoad()
{
    OVWebFormViewController::viewDidLoad();
    // The bridge is wired before the title is updated, because updateTitle reads the section from
    // the bridge and would otherwise find none.
    wireBridgeAndPrepare();
    updateThemeSegmentedControl();
    configureLeftBarButtonItems();
    configureRightBarButtonItems();
    updateTitle();
    // Every page follows a change of the app's colours; the base has customised the screen.
    m_colorObserverToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { receiveColorSchemeChangedNotification(); });
    addPeerStoreObservers();
}

void OVBriefingWebFormViewController::addPeerStoreObservers()
{
    // Registered once, when the view loads, so that the first section shown gets its overlay too.
    if (!m_observerTokens.isEmpty())
        return;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QPointer<OVBriefingWebFormViewController> self(this);
    m_observerTokens << center->addObserver(this, OVPeerStoreNames::peerStoreSynchronizeProgressUpdated(), [self](const OVNotification &note) {
        // The user info is copied and the work queued on the application object, so the screen is
        // touched from that object's thread and event loop, wherever the notification was handled.
        // The guarded pointer covers a screen deleted before the queued call runs.
        const QVariantMap userInfo = note.userInfo;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, userInfo] {
            if (self)
                self->peerStoreSynchronizeProgressUpdatedNotification(userInfo);
        }, Qt::QueuedConnection);
    });
    m_observerTokens << center->addObserver(this, OVPeerStoreNames::peerStoreSynchronizeFinished(), [self](const OVNotification &) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
            if (self)
                self->peerStoreSynchronizeFinishedNotification();
        }, Qt::QueuedConnection);
    });
}

void OVBriefingWebFormViewController::showEvent(QShowEvent *event)
{
    OVWebFormViewController::showEvent(event);
    // The screen is shown again for another section: that one is prepared.
    BriefingSection *shown = section();
    BriefingSection *wired = m_bridge ? m_bridge->briefingSection() : nullptr;
    if (shown == wired)
        return;
    wireBridgeAndPrepare();
    updateThemeSegmentedControl();
    configureLeftBarButtonItems();
    configureRightBarButtonItems();
    updateTitle();
}

void OVBriefingWebFormViewController::hideEvent(QHideEvent *event)
{
    OVWebFormViewController::hideEvent(event);
    // A field being edited gives up its focus, so the page keeps what was typed.
    if (webView())
        webView()->evaluateJavaScript(QStringLiteral("(function(){ var b = document.getElementById('body'); if (b) b.focus(); })();"));
}

// ---- Page loading

void OVBriefingWebFormViewController::didStartProvisionalNavigation()
{
    // Callbacks remember the number they started with. If page 4 has finished loading and a new
    // navigation raises the count to 5 before its style is applied, the late callback sees 4
    // against 5 and does not reveal the view.
    ++m_pageGeneration;
    // The page stays hidden until its style is applied, so the crew does not see it flash in the
    // wrong colours.
    hideWebView();
    OVWebFormViewController::didStartProvisionalNavigation();
}

// The reveal, the stop of the activity indicator, the scroll and the anchors all wait for
// applyTheme's completion. That completion also comes when the style could not be applied, so a
// failed script does not leave the page hidden.
void OVBriefingWebFormViewController::didFinishNavigation()
{
    applyTextZoom();
    QPointer<OVBriefingWebFormViewController> self(this);
    const int generation = m_pageGeneration;
    applyTheme([self, generation] {
        if (!self || generation != self->m_pageGeneration)
            return;
        self->showWebView();
        if (self->activityIndicator())
            self->activityIndicator()->stopAnimating();
        BriefingSection *shown = self->m_bridge ? self->m_bridge->briefingSection() : nullptr;
        const QVariant position = shown ? shown->verticalScrollPosition() : QVariant();
        // A requested anchor takes precedence over the saved position. A section that has no saved
        // position stays where the page opens.
        if (self->m_anchorToJumpImmediately.isEmpty() && position.isValid() && !position.isNull()) {
            const double y = position.toDouble();
            // The scroll comes a moment after the reveal, and another navigation may start in
            // between, so the generation is compared again. The offset is written with one
            // decimal: 412.37 becomes 412.4.
            QTimer::singleShot(100, self, [self, y, generation] {
                if (self && self->webView() && generation == self->m_pageGeneration && std::isfinite(y))
                    self->webView()->evaluateJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(y, 0, 'f', 1));
            });
        }
        self->collectAnchors();
        Q_EMIT self->pageRevealed();
    });
}

void OVBriefingWebFormViewController::pageDidFinishLoading()
{
    // The page is revealed once its style is applied (didFinishNavigation).
}

void OVBriefingWebFormViewController::didReceiveScriptMessage(const OVScriptMessage &message)
{
    // Messages with another name, or whose body is not a map, are ignored.
    if (message.name != scrollPositionHandlerName() || message.body.typeId() != QMetaType::QVariantMap)
        return;
    const QVariant y = message.body.toMap().value(QStringLiteral("y"));
    if (y.typeId() != QMetaType::Double && y.typeId() != QMetaType::Int && y.typeId() != QMetaType::LongLong)
        return;
    const double offset = y.toDouble();
    // A page can report a negative offset while it bounces past its top. With this check -30 is
    // dropped, while 0 is stored and replaces an earlier position.
    if (std::isfinite(offset) && offset >= 0)
        scrollViewDidEndDecelerating(offset);
}

// Writes to the bridge's section, not to section(): after setBriefingDetail the latter can already
// be the next section while the old page is still reporting its scrolling.
void OVBriefingWebFormViewController::scrollViewDidEndDecelerating(double verticalOffset)
{
    BriefingSection *shown = m_bridge ? m_bridge->briefingSection() : nullptr;
    if (!shown)
        return;
    shown->setVerticalScrollPosition(verticalOffset);
    OVManagedObjectContext *context = shown->managedObjectContext();
    OVError error;
    // The save covers whatever else is pending in the same context. A failure is logged without an
    // alert, since it concerns just the reading position.
    if (context && context->hasChanges() && !context->save(&error))
        OVLog::warning(QStringLiteral("Briefing page: the reading position could not be saved: %1").arg(error.text()));
}

// ---- Theme

bool OVBriefingWebFormViewController::isDayStyle() const
{
    // A preference other than exactly "day", an empty one included, counts as night.
    return OVPreferences::sharedInstance()->briefingViewerTheme() == QLatin1String("day");
}

// Styles the loaded page in two steps: the text of changeCSS.js, then the command for day or
// night. Without a web view or a script the steps are skipped and the completion still follows. It
// is dropped only when the screen is gone by then, and may be empty, as it is for callers that
// just change the colours.
void OVBriefingWebFormViewController::applyTheme(std::function<void()> completion)
{
    QPointer<OVBriefingWebFormViewController> self(this);
    // The completion always comes later, from the event loop.
    auto finish = [self, completion] {
        // Going through the event loop gives callers the same order on each path: applyTheme has
        // returned before the completion runs, even when there was nothing to evaluate.
        QTimer::singleShot(0, QCoreApplication::instance(), [self, completion] {
            if (self && completion)
                completion();
        });
    };
    // Read once and kept. After a failed read an empty text is stored, which counts as read: the
    // file is not tried again and the warning appears once for this screen.
    if (!m_changeCSSJSCommand) {
        QFile file(OVBundle::pathForResource(QStringLiteral("changeCSS.js")));
        if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly)) {
            m_changeCSSJSCommand = QString::fromUtf8(file.readAll());
        } else {
            OVLog::warning(QStringLiteral("Briefing page: the style script changeCSS.js could not be read."));
            m_changeCSSJSCommand = QString();
        }
    }
    if (!webView() || m_changeCSSJSCommand->isEmpty()) {
        finish();
        return;
    }
    // The style is fixed here, before the first script runs; a change of the preference in the
    // meantime is picked up by its own call of applyTheme.
    const QString command = briefingPageStyleCommand(isDayStyle());
    webView()->evaluateJavaScript(*m_changeCSSJSCommand, [self, command, finish](const QVariant &result) {
        // The script ends with a value; none means it failed, and the page keeps its own style.
        if (!self || !self->webView() || !result.isValid()) {
            finish();
            return;
        }
        self->webView()->evaluateJavaScript(command, [finish](const QVariant &) { finish(); });
    });
}

void OVBriefingWebFormViewController::updateThemeSegmentedControl()
{
    m_themeSegmentedControl->setSelectedSegmentIndex(isDayStyle() ? 1 : 0);
}

void OVBriefingWebFormViewController::themeSegementedControlAction()
{
    // The preference is written first, because both calls below read it back through isDayStyle.
    OVPreferences::sharedInstance()->setBriefingViewerTheme(m_themeSegmentedControl->selectedSegmentIndex() != 0 ? QStringLiteral("day")
                                                                                                                 : QStringLiteral("night"));
    applyTheme();
    applyBriefingColors();
}

void OVBriefingWebFormViewController::receiveColorSchemeChangedNotification()
{
    // A change of the app's colours replaces the style the crew chose with the switch: the theme's
    // name becomes the preference, and a name other than "day" gives the night style.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        OVPreferences::sharedInstance()->setBriefingViewerTheme(theme->name());
    applyTheme();
    updateThemeSegmentedControl();
    applyBriefingColors();
}

void OVBriefingWebFormViewController::customizeAppearance()
{
    OVWebFormViewController::customizeAppearance();
    applyTheme();
    OVSearchToolbarController *search = searchToolbarController();
    // Occurrences are highlighted again only while the search bar is open and holds text.
    if (search && !search->isHidden() && search->searchBar() && !search->searchBar()->text().isEmpty())
        highlightAllOccurrences(search->searchBar()->text());
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeNavigationBar(m_navigationBar);
        theme->customizeSegmentedControl(m_themeSegmentedControl);
        for (QAction *item : {m_anchorsButton})
            theme->customizeBarButtonItem(item);
    }
    applyBriefingColors();
    // The title comes after the bar has been customised, since the bar's theme paints its labels
    // and would cover the warning colour of a finalised briefing.
    updateTitle();
}

void OVBriefingWebFormViewController::applyBriefingColors()
{
    // The page's background follows the briefing style, not the app's theme.
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = isDayStyle() ? manager->dayTheme() : manager->nightTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("newsTickerBackgroundColor")) : QColor();
    // Without a theme or a valid colour the method stops here, and the earlier background stays on
    // the screen, the cover and the web view alike.
    if (!background.isValid())
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    setAutoFillBackground(true);
    // The base's cover is found by its object name and given the same palette, so the hidden page
    // and the shown one have the same background.
    if (auto *cover = findChild<QWidget *>(QStringLiteral("webFormPageCover")))
        cover->setPalette(palette);
    if (webView())
        webView()->setBackgroundColor(background);
    if (activityIndicator()) {
        activityIndicator()->setStyle(OVActivityIndicator::Style::Medium);
        QPalette indicator = activityIndicator()->palette();
        indicator.setColor(QPalette::Window, background);
        activityIndicator()->setPalette(indicator);
    }
}

// ---- Bars and title

QString OVBriefingWebFormViewController::title() const
{
    return m_titleLabel->text();
}

// Items can belong to others, such as the split's contents button, so they are held by guarded
// pointers and those deleted meanwhile are left out.
QList<QAction *> OVBriefingWebFormViewController::leftBarButtonItems() const
{
    QList<QAction *> live;
    for (const QPointer<QAction> &item : m_leftItems)
        if (item)
            live << item.data();
    return live;
}

QList<QAction *> OVBriefingWebFormViewController::rightBarButtonItems() const
{
    QList<QAction *> live;
    for (const QPointer<QAction> &item : m_rightItems)
        if (item)
            live << item.data();
    return live;
}

// Records both sides and builds the whole bar again. Each configure method passes its own new side
// and the recorded other one, so changing one side does not lose the other.
void OVBriefingWebFormViewController::setBarItems(const QList<QAction *> &left, const QList<QAction *> &right)
{
    m_leftItems.clear();
    m_rightItems.clear();
    for (QAction *item : left)
        m_leftItems << item;
    for (QAction *item : right)
        m_rightItems << item;
    // Clearing takes the actions off the bar without deleting them, so the same ones can be added
    // again below.
    m_navigationBar->clear();
    for (QAction *item : left)
        m_navigationBar->addAction(item);
    m_navigationBar->addAction(m_titleAction);
    // The first right item is the outermost.
    for (auto it = right.crbegin(); it != right.crend(); ++it)
        m_navigationBar->addAction(*it);
}

void OVBriefingWebFormViewController::configureLeftBarButtonItems()
{
    QList<QAction *> left;
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    if (split && split->showContentsButton())
        left << split->showContentsButton();
    m_anchorsButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("menuIcon")));
    // The anchors button appears only when anchors are known, so this method has to run again
    // after they change.
    if (!m_anchors.isEmpty())
        left << m_anchorsButton;
    setBarItems(left, rightBarButtonItems());
}

void OVBriefingWebFormViewController::configureRightBarButtonItems()
{
    // On the first call the theme item takes over the control and will delete it; later calls find
    // it in place. The destructor tells the two cases apart by the same default widget.
    if (!m_themeButton->defaultWidget())
        m_themeButton->setDefaultWidget(m_themeSegmentedControl);
    m_anchorsButton->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("menuIcon")));
    QList<QAction *> right{m_themeButton, m_fixedSpace};
    if (shareButton()) {
        shareButton()->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("shareIcon")));
        right << shareButton();
    }
    OVSearchToolbarController *search = searchToolbarController();
    // The search button is left out while the search toolbar is open and returns when this runs
    // with the toolbar hidden.
    if (searchButton() && (!search || search->isHidden()))
        right << searchButton();
    setBarItems(leftBarButtonItems(), right);
}

void OVBriefingWebFormViewController::updateTitle()
{
    BriefingSection *shown = m_bridge ? m_bridge->briefingSection() : nullptr;
    Briefing *briefing = shown ? shown->briefing() : nullptr;
    // With no section or briefing the method ends before touching the label, so the previous title
    // remains.
    if (!briefing)
        return;
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const std::optional<BriefingState> state = briefing->state();
    // The bar's theme paints its labels by style sheet: the warning colour goes the same way.
    m_titleLabel->setStyleSheet(QString());
    if (state == BriefingState::Finalized) {
        m_titleLabel->setText(OVLocalizedString("briefing is not sent yet"));
        const QColor warning = theme ? theme->colorForName(QStringLiteral("warningColor")) : QColor();
        if (warning.isValid()) {
            // Set in the palette as well as in the style sheet, so the colour also holds where no
            // style sheet applies.
            QPalette palette = m_titleLabel->palette();
            palette.setColor(QPalette::WindowText, warning);
            m_titleLabel->setPalette(palette);
            m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(warning.name(QColor::HexArgb)));
        }
    } else if (state == BriefingState::Archived) {
        m_titleLabel->setText(OVLocalizedString("briefing sent"));
        if (theme) {
            theme->customizeNavigationBar(m_navigationBar);
            theme->customizeLabel(m_titleLabel);
        }
    } else {
        // Other states, and a briefing whose state is not set, show no title.
        m_titleLabel->clear();
    }
    setWindowTitle(m_titleLabel->text());
}

// ---- The synchronising overlay

void OVBriefingWebFormViewController::peerStoreSynchronizeProgressUpdatedNotification(const QVariantMap &userInfo)
{
    const QVariant id = userInfo.value(OVPeerStoreNames::arincDocumentIDAttributeName());
    // An ID that is missing or not a string is ignored, so no overlay appears for it.
    if (id.typeId() == QMetaType::QString)
        showSynchronizingIndicatorForArincDocumentID(id.toString());
}

void OVBriefingWebFormViewController::showSynchronizingIndicatorForArincDocumentID(const QString &arincDocumentID)
{
    BriefingSection *shown = section();
    if (!shown)
        return;
    const QList<BriefingDocument *> documents = shown->documents();
    ArincDocument *first = documents.isEmpty() ? nullptr : documents.first()->arincDocument();
    // Only the section's first document is compared. A section with the documents A and B shows
    // the overlay while A is synchronised, but not for B.
    if (!first || first->id() != arincDocumentID)
        return;
    // The overlay is made on first need and kept, so repeated progress messages reuse it instead
    // of stacking new ones.
    if (!m_ovActivityIndicatorView)
        m_ovActivityIndicatorView = std::make_unique<OVActivityIndicatorView>();
    m_ovActivityIndicatorView->showActivityIndicatorWithText(OVPeerStoreNames::synchronizingProgressIndicatorText(), this);
    m_ovActivityIndicatorView->activateTimer();
}

// The finished notification is taken without looking at a document ID, so it hides the overlay
// whichever document it was shown for. If none was ever shown, there is nothing to hide.
void OVBriefingWebFormViewController::peerStoreSynchronizeFinishedNotification()
{
    if (m_ovActivityIndicatorView)
        m_ovActivityIndicatorView->hideLoader();
}
