/*
 * Drives a panel with two faces: a front with logo, status line and a login or synchronise button,
 * and a back with two scrolling progress pages. The button asks the synchronisation manager for a
 * run. The state changes that come back through syncStateDidChange flip the faces, and the end of
 * a run may also queue a question about switching to the web interface tab. The back face is built
 * on first need, so code that touches its widgets first calls ensureBackFace or tests a pointer.
 * Theme, sign-in and reachability changes restyle or relabel the same button, and widget work from
 * other threads is posted through OVDispatch.
 */
#include "sync/screens/OVSynchronizeViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "network/OVInternetReachability.h"
#include "network/OVSessionCredentials.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVSynchronizePanelServices.h"
#include "sync/screens/OVSynchronizeStateView.h"
#include "sync/screens/OVSynchronizeStatisticViewController.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertAction.h"
#include "ui/OVAlertController.h"
#include "ui/OVKeptDrawing.h"
#include "ui/OVLayoutConstraint.h"
#include "ui/OVPageControl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVWidgetViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Height in pixels of the logo label. The other logo sizes derive from it: an SVG is drawn at 448
// by 112, and the pixmap shown is fitted into 336 by 56.
constexpr int kSynchronizePanelLogoHeight = 56;
// Serves twice in showSynchronizeWebInterfaceDialog: as the key to look the module up, and as text
// its name must contain.
const char *const kSynchronizePanelWeblinkSynchronizer = "OVWeblinkSynchronizer";

// One flag for the whole process, shared by the panels. When several panels see the same run end,
// the first sets it and the others then queue no second question. The next start of a run resets
// it.
bool &synchronizePanelWebInterfaceDialogScheduled()
{
    static bool scheduled = false;
    return scheduled;
}

void synchronizePanelSetAlpha(QWidget *widget, double alpha)
{
    OVUIUtilities::setOpacity(widget, alpha);
}

// Looks for a PNG first and an SVG second. A null image means that neither gave a picture, and
// companyLogoImage then goes on to its next name. A PNG is decoded anew at each call, so its cache
// key differs from call to call.
QImage synchronizePanelShippedImage(const QString &name)
{
    const QString png = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".png"));
    if (!png.isEmpty())
        return QImage(png);
    const QString svg = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
    if (svg.isEmpty())
        return {};
    // A shipped file does not change while the app runs, and drawing the SVG logo (text in it) is
    // dear: the panel shows it at its making and again when it is first shown. Main thread.
    static QHash<QString, QImage> drawn;
    // A hit returns a copy that shares the stored pixels and so has the same cacheKey, which is
    // what lets showCompanyLogo see that nothing has changed.
    const auto known = drawn.constFind(svg);
    if (known != drawn.cend())
        return *known;
    // Kept in the caches folder too: a later start reads the drawing instead of drawing it again.
    const QImage image = OVKeptDrawing::svgImage(svg, QSize(kSynchronizePanelLogoHeight * 8, kSynchronizePanelLogoHeight * 2),
                                                 OVKeptDrawing::appFolder());
    // A failed drawing is not remembered, so the next call tries again instead of returning the
    // null image for the rest of the run.
    if (!image.isNull())
        drawn.insert(svg, image);
    return image;
}

}

// The badge is created as a child of the button within the initialiser list. C++ initialises
// members in the order of their declaration, so the button must stay declared before the badge.
// The widgets made without a parent here get one in the body.
OVSynchronizeViewController::OVSynchronizeViewController(QWidget *parent)
    : OVSynchronizeObserverViewController(parent), m_synchronizeView(new QWidget(this)), m_frontView(new QWidget),
      m_companyLogoImageView(new QLabel), m_statusTextField(new QLineEdit),
      m_synchronizeAcitivityIndicator(new OVActivityIndicator), m_synchronizeButton(new QPushButton),
      m_notificationBadge(new QLabel(m_synchronizeButton)), m_activityIndicatorBottom(new OVLayoutConstraint(28, this)),
      m_statusTextFieldCenterY(new OVLayoutConstraint(0, this)), m_synchronizeStateViewTop(new OVLayoutConstraint(60, this)), m_synchronizeButtonBottom(new OVLayoutConstraint(12, this))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVSynchronizeViewController"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_synchronizeView);
    m_synchronizeView->setObjectName(QStringLiteral("synchronizeView"));
    // The layout is installed on m_synchronizeView and shows one face at a time. Adding a face to
    // it also makes that face a child of m_synchronizeView.
    m_faces = new QStackedLayout(m_synchronizeView);
    m_faces->addWidget(m_frontView);

    // Front face: logo, status line, button; placed by layoutFrontFace.
    m_companyLogoImageView->setParent(m_frontView);
    m_companyLogoImageView->setObjectName(QStringLiteral("companyLogoImageView"));
    m_companyLogoImageView->setAlignment(Qt::AlignCenter);
    m_statusTextField->setParent(m_frontView);
    m_statusTextField->setObjectName(QStringLiteral("statusTextField"));
    m_statusTextField->setReadOnly(true);
    m_statusTextField->setFrame(false);
    m_statusTextField->setFocusPolicy(Qt::NoFocus);
    m_statusTextField->setAlignment(Qt::AlignCenter);
    m_synchronizeButton->setParent(m_frontView);
    m_synchronizeButton->setObjectName(QStringLiteral("synchronizeButton"));
    m_synchronizeButton->setMinimumSize(180, 44);
    m_synchronizeButton->setCursor(Qt::PointingHandCursor);
    m_synchronizeAcitivityIndicator->setParent(m_frontView);
    m_synchronizeAcitivityIndicator->setObjectName(QStringLiteral("synchronizeAcitivityIndicator"));
    // The front widgets are in no layout, so nothing places them when the face changes size.
    // eventFilter catches the resize and layout requests and calls layoutFrontFace.
    m_frontView->installEventFilter(this);
    m_notificationBadge->setObjectName(QStringLiteral("notificationBadge"));
    m_notificationBadge->setAlignment(Qt::AlignCenter);

    // The fourth constraint, m_synchronizeStateViewTop, is left out because it moves the back
    // face. makeBackFace connects it once that face exists.
    for (OVLayoutConstraint *constraint : {m_activityIndicatorBottom, m_statusTextFieldCenterY, m_synchronizeButtonBottom})
        connect(constraint, &OVLayoutConstraint::changed, this, &OVSynchronizeViewController::layoutFrontFace);
    connect(m_synchronizeButton, &QPushButton::clicked, this, &OVSynchronizeViewController::synchronizeButtonAction);
    // The back face shows only while a run works: it is made when first needed.

    configureNotifications();
    // Runs before configureReachability, since updateInterfaceWithReachability skips a hidden
    // button and the show() in here makes sure that the button is not hidden.
    configureInitialState();
    configureReachability();
    updateColorScheme();
    updateLoginSynchronizeButton();
}

// Virtual dispatch no longer reaches subclasses from a destructor. The qualified name makes plain
// that this class's version runs.
OVSynchronizeViewController::~OVSynchronizeViewController()
{
    OVSynchronizeViewController::removeNotifications();
}

void OVSynchronizeViewController::configureNotifications()
{
    OVSynchronizeObserverViewController::configureNotifications();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The observers hold a QPointer, not a bare this, so a notification handled after the panel is
    // gone finds null and does nothing.
    QPointer<OVSynchronizeViewController> self(this);
    m_observerTokens.append(center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
        if (self)
            self->updateColorScheme();
    }));
    m_observerTokens.append(
        center->addObserver(this, OVSessionCredentials::userDidLoginNotification(), [self](const OVNotification &) {
            if (self)
                self->updateLoginSynchronizeButton();
        }));
    m_observerTokens.append(
        center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(), [self](const OVNotification &) {
            if (!self)
                return;
            self->updateLoginSynchronizeButton();
            // The badge follows a logout only while the server status check is on, the same
            // condition that showEvent and beginSynchronization use.
            if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
                self->updateNotificationBadges();
        }));
}

void OVSynchronizeViewController::removeNotifications()
{
    OVSynchronizeObserverViewController::removeNotifications();
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    // Emptying the list makes a second call, such as the one from the destructor after an earlier
    // removal, pass no token to the centre twice.
    m_observerTokens.clear();
}

// ---- Back face ----------------------------------------------------------------------------------

void OVSynchronizeViewController::ensureBackFace() const
{
    // Makes repeated calls cheap. makeBackFace sets this pointer as its first step, so a call that
    // comes in while the face is being built does not start a second build.
    if (m_synchronizeBackView)
        return;
    // The accessors are const but may have to create the widgets they return, hence the cast.
    const_cast<OVSynchronizeViewController *>(this)->makeBackFace();
}

// Must run once per panel, which ensureBackFace guards. The order matters near the end: the
// colours and the page sizes touch the state view, the page control and the statistics controller,
// so these have to be made first.
void OVSynchronizeViewController::makeBackFace()
{
    // The two pages side by side, and the page dots.
    m_synchronizeBackView = new QWidget;
    m_synchronizeBackView->setObjectName(QStringLiteral("synchronizeBackView"));
    auto *back = new QVBoxLayout(m_synchronizeBackView);
    back->setContentsMargins(0, int(m_synchronizeStateViewTop->constant()), 0, 4);
    back->setSpacing(2);
    m_scrollView = new QScrollArea;
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still work. The horizontal one holds the page offset: changeScreen
    // writes it and scrollViewDidScroll reads it.
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size the page row, because layoutPages makes it two viewports wide.
    m_scrollView->setWidgetResizable(false);
    m_pagesView = new QWidget;
    auto *pages = new QHBoxLayout(m_pagesView);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    m_synchronizeStateView = new OVSynchronizeStateView(m_pagesView);
    pages->addWidget(m_synchronizeStateView);
    m_synchronizeStatisticsView = new QWidget;
    m_synchronizeStatisticsView->setObjectName(QStringLiteral("synchronizeStatisticsView"));
    pages->addWidget(m_synchronizeStatisticsView);
    m_scrollView->setWidget(m_pagesView);
    // The filter sits on the viewport, not on the scroll area, because the page widths are taken
    // from the viewport.
    m_scrollView->viewport()->installEventFilter(this);
    back->addWidget(m_scrollView, 1);
    m_pageControl = new OVPageControl;
    m_pageControl->setObjectName(QStringLiteral("pageControl"));
    m_pageControl->setNumberOfPages(2);
    back->addWidget(m_pageControl, 0, Qt::AlignHCenter);
    m_faces->addWidget(m_synchronizeBackView);

    // The lambda keeps a plain pointer to the layout while the connection lasts as long as the
    // panel, so the back view must not be deleted earlier than the panel.
    connect(m_synchronizeStateViewTop, &OVLayoutConstraint::changed, this, [this, back] {
        back->setContentsMargins(0, int(m_synchronizeStateViewTop->constant()), 0, 4);
    });
    // These two connections form a circle: a dot moves the bar, and the bar updates the dots.
    // scrollViewDidScroll breaks it by blocking the page control's signals.
    connect(m_pageControl, &OVPageControl::currentPageChanged, this, &OVSynchronizeViewController::changeScreen);
    connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &OVSynchronizeViewController::scrollViewDidScroll);

    m_statisticsViewController = new OVSynchronizeStatisticViewController;
    OVUIUtilities::addControllerAsChild(m_statisticsViewController, this, m_synchronizeStatisticsView);
    // The first page is bound to the manager itself, not to one module, so it shows the progress
    // of the run as a whole.
    m_synchronizeStateView->bindSynchronizeModule(OVSynchronizationManager::shared());
    m_synchronizeStateView->progressLabel()->setText(OVLocalizedString("Total progress:"));
    m_synchronizeStateView->cancelButton()->show();
    // If the theme was applied before this face existed, updateColorScheme had to leave it out,
    // and the colours are caught up here. If the look is not current, the next updateColorScheme
    // finds the face and styles it.
    if (m_appliedLook.isCurrentFor(this))
        applyBackFaceColorScheme();
    layoutPages();
}

// Asking for a part of the back face builds the whole face, here and in the accessors that follow.
// A run that starts later then finds it made, and beginSynchronization does not call runDidStart
// on the statistics page.
QWidget *OVSynchronizeViewController::synchronizeBackView() const
{
    ensureBackFace();
    return m_synchronizeBackView;
}

QScrollArea *OVSynchronizeViewController::scrollView() const
{
    ensureBackFace();
    return m_scrollView;
}

OVSynchronizeStateView *OVSynchronizeViewController::synchronizeStateView() const
{
    ensureBackFace();
    return m_synchronizeStateView;
}

QWidget *OVSynchronizeViewController::synchronizeStatisticsView() const
{
    ensureBackFace();
    return m_synchronizeStatisticsView;
}

OVPageControl *OVSynchronizeViewController::pageControl() const
{
    ensureBackFace();
    return m_pageControl;
}

OVSynchronizeStatisticViewController *OVSynchronizeViewController::statisticsViewController() const
{
    ensureBackFace();
    return m_statisticsViewController;
}

// Sets the state before the first run. The badge gets its text although it is hidden, because
// placeBadge later measures that text to size it.
void OVSynchronizeViewController::configureInitialState()
{
    m_statusTextField->clear();
    m_synchronizeAcitivityIndicator->stopAnimating();
    m_synchronizeAcitivityIndicator->hide();
    m_synchronizeButton->show();
    m_synchronizeButton->setEnabled(true);
    m_notificationBadge->setText(QStringLiteral("!"));
    m_notificationBadge->hide();
    m_faces->setCurrentWidget(m_frontView);
}

// ---- Sign-in and the button ---------------------------------------------------------------------

bool OVSynchronizeViewController::isUserSignedIn()
{
    // Needs a user name and, besides, either OAuth or stored credentials. A name alone, with OAuth
    // off and no credentials, counts as signed out, and the button then reads "Login".
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->signedInUser().isEmpty())
        return false;
    return preferences->isOAuthEnabled() || OVAuthenticationController::sharedAuthenticationController()->hasCredentials();
}

// The text is for display: synchronizeButtonAction asks isUserSignedIn again at the click, so an
// outdated label cannot start the wrong action.
void OVSynchronizeViewController::updateLoginSynchronizeButton()
{
    m_synchronizeButton->setEnabled(true);
    setSynchronizeButtonAlpha(1.0);
    m_synchronizeButton->setText(isUserSignedIn() ? OVLocalizedString("Synchronize") : OVLocalizedString("Login"));
}

void OVSynchronizeViewController::synchronizeButtonAction()
{
    if (!isUserSignedIn()) {
        displayLoginWindow();
        return;
    }
    // Outside the configured limited network a click starts the full run at once. Inside it the
    // user has to choose first.
    if (!isPrioritySync()) {
        OVSynchronizationManager::shared()->synchronize();
        return;
    }
    QPointer<OVSynchronizeViewController> self(this);
    // Cancel has no handler and starts nothing. The priority choice needs the panel and does
    // nothing once that is gone, while the full run goes straight to the manager and works without
    // it.
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Synchronize"),
        OVLocalizedString("You are connected to a WLAN with limited traffic. Priority synchronization mode is highly "
                          "recommended. Full synchronization should be selected only in certain cases!"),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
         OVAlertAction::actionWithTitle(OVLocalizedString("Priority synchronization"), OVAlertAction::Style::Default,
                                        [self] {
                                            if (self)
                                                self->startPrioritySynchronization();
                                        }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Full synchronization"), OVAlertAction::Style::Default,
                                        [] { OVSynchronizationManager::shared()->synchronize(); })});
}

void OVSynchronizeViewController::startPrioritySynchronization()
{
    const QVariantList entries = OVPreferences::sharedInstance()->priorityModules();
    QStringList names;
    for (const QVariant &entry : entries) {
        // One entry that is not a string voids the whole list. With "A", 7 and "B" stored, the
        // result is a full run, not a run of A and B.
        if (entry.typeId() != QMetaType::QString) {
            startDownloadWithModuleNames(std::nullopt);
            return;
        }
        names.append(entry.toString());
    }
    // std::nullopt stands for "everything" in startDownloadWithModuleNames. An empty list means
    // something else there, so empty settings are turned into nullopt here.
    startDownloadWithModuleNames(entries.isEmpty() ? std::nullopt : std::optional<QStringList>(names));
}

// True when a network name is stored, the priority setting is on, priority modules are listed and
// the device is on that network. If the service that reports the current network is not set, the
// name stays empty and the answer is false.
bool OVSynchronizeViewController::isPrioritySync() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString box = preferences->boxssid();
    if (box.isEmpty() || !preferences->isPrioritySyncEnabled() || preferences->priorityModules().isEmpty())
        return false;
    const auto &ssid = OVSynchronizePanelServices::shared().currentSSID;
    const QString current = ssid ? ssid() : QString();
    // The configured network by its whole name (letter case aside): a network whose name is only
    // part of it, or holds it, is another network.
    return !current.isEmpty() && box.compare(current, Qt::CaseInsensitive) == 0;
}

// Translates module names into synchronise module names and starts a run with them. Names without
// a counterpart are dropped: of three names with one unknown, two are passed on. If none is left,
// the empty list is still handed to the manager and does not become a full run.
void OVSynchronizeViewController::startDownloadWithModuleNames(const std::optional<QStringList> &moduleNames)
{
    if (!moduleNames) {
        OVSynchronizationManager::shared()->synchronize();
        return;
    }
    const auto &nameOfModule = OVSynchronizePanelServices::shared().synchronizeModuleNameOfModule;
    QStringList synchronizeModuleNames;
    for (const QString &name : *moduleNames) {
        const QString synchronizeModuleName = nameOfModule ? nameOfModule(name) : QString();
        if (!synchronizeModuleName.isEmpty())
            synchronizeModuleNames.append(synchronizeModuleName);
    }
    OVSynchronizationManager::shared()->synchronizeSynchronizeModulesByName(synchronizeModuleNames);
}

void OVSynchronizeViewController::displayLoginWindow()
{
    // Disabled while the login is open, so that a second click cannot open another one. The
    // callback enables it again whether the login was completed or cancelled.
    m_synchronizeButton->setEnabled(false);
    setSynchronizeButtonAlpha(0.5);
    QPointer<OVSynchronizeViewController> self(this);
    OVLoginViewController::displayLogin([self](bool, bool cancelled) {
        if (!self)
            return;
        // A cancelled login leaves the label as it was. Otherwise the sign-in state is asked
        // again, since it decides between "Login" and "Synchronize".
        if (!cancelled)
            self->updateLoginSynchronizeButton();
        self->m_synchronizeButton->setEnabled(true);
        self->setSynchronizeButtonAlpha(1.0);
    });
}

void OVSynchronizeViewController::setSynchronizeButtonAlpha(double alpha)
{
    synchronizePanelSetAlpha(m_synchronizeButton, alpha);
}

double OVSynchronizeViewController::synchronizeButtonAlpha() const
{
    return OVUITheme::alphaOf(m_synchronizeButton);
}

// ---- Reachability -------------------------------------------------------------------------------

void OVSynchronizeViewController::configureReachability()
{
    QPointer<OVSynchronizeViewController> self(this);
    m_internetReachability = std::make_unique<OVInternetReachability>([self](OVInternetReachabilityStatus) {
        // The update is posted, not made inside the callback. It ignores the status passed in and
        // reads the current one when it runs, so several quick changes end with the latest.
        OVDispatch::async([self] {
            if (self)
                self->updateInterfaceWithReachability();
        });
    });
    // Sets the button for the status at hand, without waiting for a first change to be reported.
    updateInterfaceWithReachability();
}

void OVSynchronizeViewController::updateInterfaceWithReachability()
{
    // During a run flipToBack has hidden the button, and flipToFront sets its state again when the
    // run ends, so a change of the network in between is left alone.
    if (m_synchronizeButton->isHidden())
        return;
    // Without a reachability object the network counts as available. Otherwise a status other than
    // reachable dims the button to 0.2 and disables it.
    const bool offline = m_internetReachability && m_internetReachability->status() != OVInternetReachabilityStatus::reachable;
    setSynchronizeButtonAlpha(offline ? 0.2 : 1.0);
    m_synchronizeButton->setEnabled(!offline);
}

// ---- The run ------------------------------------------------------------------------------------

bool OVSynchronizeViewController::webInterfaceDialogScheduled()
{
    return synchronizePanelWebInterfaceDialogScheduled();
}

void OVSynchronizeViewController::setWebInterfaceDialogScheduled(bool scheduled)
{
    synchronizePanelWebInterfaceDialogScheduled() = scheduled;
}

// Leaving the synchronising state ends the run on the panel, whatever the new state is, and
// entering it begins one. Changes between two other states are ignored.
void OVSynchronizeViewController::syncStateDidChange(int oldState, int newState)
{
    if (oldState == newState)
        return;
    if (oldState == OVSyncStateSynchronizing) {
        endSynchronization();
        if (!webInterfaceDialogScheduled()) {
            setWebInterfaceDialogScheduled(true);
            QPointer<OVSynchronizeViewController> self(this);
            // The question is queued, so it comes after the handling of this state change. With
            // the flag set just before, one run queues it once, even if several panels get the
            // change.
            OVDispatch::async([self] {
                if (self)
                    self->showSynchronizeWebInterfaceDialog();
            });
        }
    } else if (newState == OVSyncStateSynchronizing) {
        setWebInterfaceDialogScheduled(false);
        // Forgets the question of the previous run without closing it. Otherwise an alert still
        // open would stop showSynchronizeWebInterfaceDialog from asking after this run.
        m_webInterfaceSyncAlertController.clear();
        beginSynchronization();
    }
}

// Widgets may be touched on the main thread alone, so a call from another thread posts itself
// there and returns. The back face may therefore appear a little after the run has started.
void OVSynchronizeViewController::beginSynchronization()
{
    if (!OVDispatch::isMainThread()) {
        QPointer<OVSynchronizeViewController> self(this);
        OVDispatch::async([self] {
            if (self)
                self->beginSynchronization();
        });
        return;
    }
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        removeNotificationBadges();
    // A back face made now missed the start of the run that its statistics page follows.
    const bool madeNow = !m_synchronizeBackView;
    // Builds the back face if it is missing, which is why madeNow has to be read before this call.
    flipToBack();
    if (madeNow)
        m_statisticsViewController->runDidStart();
}

// The outcome is read from the manager when this runs on the main thread, so after a posted call
// it is the state at that moment. A state that is none of the three outcomes still flips the panel
// but leaves the status text as it was.
void OVSynchronizeViewController::endSynchronization()
{
    if (!OVDispatch::isMainThread()) {
        QPointer<OVSynchronizeViewController> self(this);
        OVDispatch::async([self] {
            if (self)
                self->endSynchronization();
        });
        return;
    }
    flipToFront();
    switch (OVSynchronizationManager::shared()->syncState()) {
    case OVSyncStateFinished: animateTextWithAnimateText(OVLocalizedString("synchronization successfully finished")); break;
    case OVSyncStateCancelled: animateTextWithAnimateText(OVLocalizedString("synchronization canceled")); break;
    case OVSyncStateFailed: animateTextWithAnimateText(OVLocalizedString("synchronization Error")); break;
    default: break;
    }
}

// Tests the pointer directly, without synchronizeBackView(), because the accessor would build the
// back face just to answer the question.
bool OVSynchronizeViewController::isShowingBackFace() const
{
    return m_synchronizeBackView && m_faces->currentWidget() == m_synchronizeBackView;
}

void OVSynchronizeViewController::flipToBack()
{
    ensureBackFace();
    m_synchronizeAcitivityIndicator->stopAnimating();
    m_synchronizeAcitivityIndicator->hide();
    if (m_statusAnimation)
        m_statusAnimation->stop();
    m_pageControl->setCurrentPage(0);
    // Called directly as well, so the return to the first page does not depend on the page control
    // reporting a change.
    changeScreen(0);
    m_synchronizeButton->setEnabled(false);
    m_synchronizeButton->hide();
    m_faces->setCurrentWidget(m_synchronizeBackView);
    layoutPages();
}

// The button comes back according to what the manager allows now: full opacity and enabled if a
// run can start, 0.2 and disabled if not.
void OVSynchronizeViewController::flipToFront()
{
    const bool canSynchronize = OVSynchronizationManager::shared()->canSynchronize();
    m_synchronizeButton->setVisible(true);
    m_synchronizeButton->setEnabled(canSynchronize);
    setSynchronizeButtonAlpha(canSynchronize ? 1.0 : 0.2);
    m_synchronizeAcitivityIndicator->stopAnimating();
    m_synchronizeAcitivityIndicator->hide();
    // Looks the logo up again, so a logo file that has reached the documents folder in the
    // meantime is shown.
    showCompanyLogo();
    m_faces->setCurrentWidget(m_frontView);
}

void OVSynchronizeViewController::animateTextWithAnimateText(const QString &text)
{
    // The outcome of a run is shown at once and stays: an eight-second fade through an opacity
    // effect repainted the panel (and what lies under it) at every frame after every run.
    if (m_statusAnimation)
        m_statusAnimation->stop();
    // A stopped fade leaves its effect at the last opacity, so a new text could appear half
    // transparent. Setting it to 1.0 makes the text fully visible.
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_statusTextField->graphicsEffect()))
        effect->setOpacity(1.0);
    m_statusTextField->setText(text);
}

// ---- Web interface ------------------------------------------------------------------------------

void OVSynchronizeViewController::showSynchronizeWebInterfaceDialog()
{
    // The conditions that follow must all hold before the user is asked, and the first that fails
    // ends the method silently. This one prevents a second alert while one is still remembered.
    if (m_webInterfaceSyncAlertController)
        return;
    const OVSynchronizePanelServices &services = OVSynchronizePanelServices::shared();
    if (!services.webInterfaceTabTitle || !services.switchToWebInterfaceTab)
        return;
    if (!CoreDataHelper::autoSyncLinkItemInContext(OVPersistency::sharedPersistency()->managedObjectContext()))
        return;
    if (!OVPreferences::sharedInstance()->shouldSwitchToWebInterfaceTabAfterSynchronization())
        return;
    OVSynchronizationManager *controller = OVSynchronizationManager::shared();
    const QString weblinkName = QString::fromLatin1(kSynchronizePanelWeblinkSynchronizer);
    OVSynchronizeModule *weblinks = controller->synchronizeModuleByName(weblinkName);
    if (!weblinks || !weblinks->name().contains(weblinkName))
        return;
    // Asks nothing while offline. As in updateInterfaceWithReachability, a missing reachability
    // object counts as online.
    if (m_internetReachability && m_internetReachability->status() != OVInternetReachabilityStatus::reachable)
        return;
    const QList<OVSynchronizeModule *> active = controller->activeSynchronizeModules();
    // The weblink module has to be among the active ones, and a list of exactly two modules is
    // left out: with the weblink module in it, a list of one or three goes on to the question.
    if (!active.contains(weblinks) || active.size() == 2)
        return;
    const QString title = services.webInterfaceTabTitle();
    if (title.isEmpty())
        return;
    QPointer<OVSynchronizeViewController> self(this);
    m_webInterfaceSyncAlertController = OVUIUtilities::showAlertWithTitle(
        title, OVLocalizedString("Would you like to synchronize %@ now?").replace(QStringLiteral("%@"), title),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Synchronize"), OVAlertAction::Style::Default,
                                        [self] {
                                            if (!self)
                                                return;
                                            // Cleared before the tab is switched, so the pointer
                                            // no longer blocks a later question.
                                            self->m_webInterfaceSyncAlertController.clear();
                                            // The service is fetched and tested again at the
                                            // click, because it may have changed since the alert
                                            // was opened.
                                            if (const auto &switchTab = OVSynchronizePanelServices::shared().switchToWebInterfaceTab; OVSeams::filled(switchTab, "OVSynchronizePanelServices::switchToWebInterfaceTab"))
                                                switchTab();
                                        }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel, [self] {
             if (self)
                 self->m_webInterfaceSyncAlertController.clear();
         })});
}

// ---- Badges -------------------------------------------------------------------------------------

void OVSynchronizeViewController::updateNotificationBadges()
{
    // A count below 1 goes through removeNotificationBadges, so the home tab badge is cleared
    // together with the one on the button.
    if (OVApplication::sharedApplication()->applicationIconBadgeNumber() < 1) {
        removeNotificationBadges();
        return;
    }
    // Has to come before placeBadge, which returns at once for a hidden badge.
    m_notificationBadge->show();
    placeBadge();
    m_notificationBadge->raise();
}

// Clears the three places that can show a notice: the number on the application icon, the mark on
// the button and, if its service is set, the badge of the home tab.
void OVSynchronizeViewController::removeNotificationBadges()
{
    OVApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
    m_notificationBadge->hide();
    if (const auto &clear = OVSynchronizePanelServices::shared().clearHomeTabBadge; OVSeams::filled(clear, "OVSynchronizePanelServices::clearHomeTabBadge"))
        clear();
}

void OVSynchronizeViewController::placeBadge()
{
    // A badge not on show is placed when it shows (updateNotificationBadges).
    if (m_notificationBadge->isHidden())
        return;
    // A square at least 20 pixels wide that grows with its text: a text 4 wide needs 14 and gets
    // 20, one 18 wide gets 28. On a button 180 wide, the square of 20 is put at x 158, which
    // leaves 2 pixels to the right edge.
    const int side = qMax(20, m_notificationBadge->fontMetrics().horizontalAdvance(m_notificationBadge->text()) + 10);
    m_notificationBadge->setFixedSize(side, side);
    m_notificationBadge->move(m_synchronizeButton->width() - side - 2, 2);
}

// ---- Pages --------------------------------------------------------------------------------------

int OVSynchronizeViewController::pageForOffset(double offset, double width)
{
    // A page row not laid out yet has no width: its only page is the first.
    if (!(width > 0))
        return 0;
    // The page changes at the middle. With a width of 400, offset 0 gives 0.5 and page 0, offset
    // 199 gives 0.9975 and still page 0, and offset 200 gives 1.0 and page 1. The full offset 400
    // gives 1.5, cut to page 1.
    return int(std::trunc((offset - width / 2) / width + 1));
}

// Moves the row to the start of a page, for example to 400 for page 1 of a viewport 400 wide. The
// scroll bar clamps the value to its range, so layoutPages must have sized the row before a page
// beyond the first can be reached.
void OVSynchronizeViewController::changeScreen(int page)
{
    if (!m_scrollView)
        return;
    m_scrollView->horizontalScrollBar()->setValue(m_scrollView->viewport()->width() * page);
}

void OVSynchronizeViewController::scrollViewDidScroll()
{
    layoutPages();
    const int page = pageForOffset(m_scrollView->horizontalScrollBar()->value(), m_scrollView->viewport()->width());
    if (page != m_pageControl->currentPage()) {
        // Without the blocker the new page would come back through changeScreen and jump to the
        // start of that page. At a width of 400, a slow scroll would leap from 200 to 400.
        const QSignalBlocker blocker(m_pageControl);
        m_pageControl->setCurrentPage(page);
    }
}

void OVSynchronizeViewController::layoutPages()
{
    if (!m_scrollView)
        return;
    const QSize page = m_scrollView->viewport()->size();
    // The row is two pages wide, 800 by 300 for a viewport of 400 by 300. The comparison avoids a
    // resize when the size is already right, as this method also runs at each scroll step.
    if (m_pagesView->size() != QSize(page.width() * 2, page.height()))
        m_pagesView->resize(page.width() * 2, page.height());
    m_synchronizeStateView->setFixedWidth(qMax(0, page.width()));
    m_synchronizeStatisticsView->setFixedWidth(qMax(0, page.width()));
}

// Places the front widgets by hand: the logo from the top, the status line around the middle, the
// button and the indicator from the bottom. Changes of the three front constraints lead here too.
void OVSynchronizeViewController::layoutFrontFace()
{
    const int width = m_frontView->width();
    const int height = m_frontView->height();
    m_companyLogoImageView->setGeometry(16, 12, qMax(0, width - 32), kSynchronizePanelLogoHeight);
    const int statusHeight = m_statusTextField->sizeHint().height();
    const int statusCentre = height / 2 + int(m_statusTextFieldCenterY->constant());
    m_statusTextField->setGeometry(16, statusCentre - statusHeight / 2, qMax(0, width - 32), statusHeight);
    // The button takes its preferred size but not less than 180 by 44, so a longer translated
    // label widens it. On a face 400 by 200 with the initial constant 12, a button of 180 by 44
    // lands at x 110, y 144.
    const QSize button = m_synchronizeButton->sizeHint().expandedTo(m_synchronizeButton->minimumSize());
    const int buttonBottom = height - int(m_synchronizeButtonBottom->constant());
    const QRect buttonRect((width - button.width()) / 2, buttonBottom - button.height(), button.width(), button.height());
    m_synchronizeButton->setGeometry(buttonRect);
    const QSize indicator = m_synchronizeAcitivityIndicator->sizeHint();
    // QRect::right() is the last column inside the button, so adding 9 leaves a gap of 8 pixels.
    // For a button from 110 to 289, the indicator starts at 298.
    m_synchronizeAcitivityIndicator->setGeometry(buttonRect.right() + 9,
                                                 height - int(m_activityIndicatorBottom->constant()) - indicator.height(),
                                                 indicator.width(), indicator.height());
    // Comes last because the badge is placed from the button's new width.
    placeBadge();
}

bool OVSynchronizeViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frontView && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        layoutFrontFace();
    if (m_scrollView && watched == m_scrollView->viewport() && event->type() == QEvent::Resize) {
        layoutPages();
        // A new width moves the start of the second page, so the offset is set again after the
        // pages are resized. Going from 400 to 500 wide on page 1, it moves from 400 to 500.
        changeScreen(m_pageControl->currentPage());
    }
    // The events are watched, not consumed: the result is left to the base class.
    return OVSynchronizeObserverViewController::eventFilter(watched, event);
}

// The base class goes first. Before the back face exists layoutPages returns at once, and
// placeBadge does the same for a hidden badge.
void OVSynchronizeViewController::resizeEvent(QResizeEvent *event)
{
    OVSynchronizeObserverViewController::resizeEvent(event);
    layoutPages();
    placeBadge();
}

void OVSynchronizeViewController::showEvent(QShowEvent *event)
{
    OVSynchronizeObserverViewController::showEvent(event);
    // With the look up to date, just the logo is checked again. Otherwise updateColorScheme does
    // the whole work, logo included.
    if (m_appliedLook.isCurrentFor(this))
        showCompanyLogo();
    else
        updateColorScheme();
    // The sign-in state may have changed while the panel was hidden, so the label is set anew at
    // each show.
    updateLoginSynchronizeButton();
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        updateNotificationBadges();
}

// ---- Look ---------------------------------------------------------------------------------------

QImage OVSynchronizeViewController::companyLogoImage() const
{
    // A logo in the documents folder wins over the files that follow. If it exists but cannot be
    // read, the search goes on.
    const QString documents = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("App-CorpOrvanta.png"));
    if (QFileInfo::exists(documents)) {
        const QImage image(documents);
        if (!image.isNull())
            return image;
    }
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QString themeName = theme ? theme->name() : QString();
    // With the theme "day" this is "App-CorpOrvanta-day". Without a theme the name ends in the
    // hyphen, and the search normally falls through to the names without a theme.
    const QString name = QStringLiteral("App-CorpOrvanta-%1").arg(themeName);
    const QString base = OVPreferences::sharedInstance()->isOrvanta20() ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                                                        : OVPathUtilities::orvantaResourcesFolderPath();
    const QDir images(QDir(base).filePath(QStringLiteral("assets/appimages")));
    if (images.exists()) {
        // Within the folder the logo made for the theme comes before the general one.
        for (const QString &file : {name + QStringLiteral(".png"), QStringLiteral("App-CorpOrvanta.png")}) {
            const QImage image(images.filePath(file));
            if (!image.isNull())
                return image;
        }
    }
    // The last entry picks the day logo for the theme "day" and the night logo for other names, an
    // empty one included. If none of the three gives an image, the result is null and the label
    // stays empty.
    for (const QString &shipped : {name, QStringLiteral("App-CorpOrvanta"),
                                   themeName == QLatin1String("day") ? QStringLiteral("OrvantaLogoNew_day")
                                                                     : QStringLiteral("OrvantaLogoNew_night")}) {
        const QImage image = synchronizePanelShippedImage(shipped);
        if (!image.isNull())
            return image;
    }
    return {};
}

// Skips the scaling when the image is the one on show. This works for cached SVG drawings, which
// keep their cacheKey. An image read from a file has a new key each time and is scaled again.
void OVSynchronizeViewController::showCompanyLogo()
{
    const QImage logo = companyLogoImage();
    // The same image again (a shipped drawing is kept for the run) is already shown.
    if (!logo.isNull() && logo.cacheKey() == m_shownLogoKey && !m_companyLogoImageView->pixmap().isNull())
        return;
    m_shownLogoKey = logo.cacheKey();
    // A null image empties the label. Others are fitted into 336 by 56 with their proportions
    // kept, so one of 448 by 112 becomes 224 by 56.
    m_companyLogoImageView->setPixmap(
        logo.isNull() ? QPixmap()
                      : QPixmap::fromImage(logo.scaled(kSynchronizePanelLogoHeight * 6, kSynchronizePanelLogoHeight,
                                                       Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void OVSynchronizeViewController::updateColorScheme()
{
    showCompanyLogo();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Without a theme the look is not marked as applied, so the next showEvent comes back here and
    // tries again. The logo above does not depend on the theme being there.
    if (!theme)
        return;
    m_appliedLook.markApplied(this);
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    const QColor error = theme->colorForName(QStringLiteral("errorColor"));
    theme->customizeView(m_synchronizeView);
    theme->customizeTextField(m_statusTextField);
    // Set after customizeTextField, so that this background is the one that stays.
    OVWidgetViewController::applyBackgroundColor(m_statusTextField, background);
    theme->customizeView(m_synchronizeView);
    OVWidgetViewController::applyBackgroundColor(m_synchronizeView, background);
    OVWidgetViewController::applyBackgroundColor(m_frontView, background);
    theme->customizeFullColoredButton(m_synchronizeButton);
    // An invalid colour means that the theme does not define the text colour, and the button then
    // keeps what customizeFullColoredButton gave it.
    if (text.isValid()) {
        QPalette palette = m_synchronizeButton->palette();
        palette.setColor(QPalette::ButtonText, text);
        m_synchronizeButton->setPalette(palette);
    }
    // The radius 10 is half of the smallest badge side in placeBadge, so a badge of 20 is a circle
    // and a larger one a rounded square. Red stands in when the theme has no valid error colour.
    m_notificationBadge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; border-radius: 10px;"
                                                      " font-weight: bold; }")
                                           .arg((error.isValid() ? error : QColor(Qt::red)).name()));
    // Colouring must not build the back face. If it is missing, makeBackFace applies the colours
    // when it is made.
    if (m_synchronizeBackView)
        applyBackFaceColorScheme();
}

// Uses the back widgets without testing them, so the back face must be complete. updateColorScheme
// checks for it, and makeBackFace calls this after creating the parts.
void OVSynchronizeViewController::applyBackFaceColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    theme->customizeView(m_synchronizeBackView);
    OVWidgetViewController::applyBackgroundColor(m_synchronizeBackView, background);
    m_synchronizeStateView->updateColorScheme();
    theme->customizePageControl(m_pageControl);
    OVWidgetViewController::applyBackgroundColor(m_scrollView, background);
    // The viewport is a widget of its own that covers the inside of the scroll area, so it needs
    // the background as well.
    OVWidgetViewController::applyBackgroundColor(m_scrollView->viewport(), background);
    OVWidgetViewController::applyBackgroundColor(m_pagesView, background);
    m_statisticsViewController->updateColorScheme();
}
