/*
 * Hosts the folder pane and the document grid of one document module and opens documents from
 * them. The module's view mode, kept in the preferences, is the state most methods turn on:
 * switchViewToViewMode() writes it, preferenceChanged() reacts to a change of it, and the toolbar,
 * title and pane visibility are worked out from it. Mode 0 shows the folder pane, except in the
 * confirmation module, whose mode handling keeps that pane hidden. The panes share one document
 * manager, and a change of its active folder pops the navigation stack back to its root. Opening
 * goes through the document viewer, or through a registered maker for the versions screen.
 */
#include "documentation/screens/OVDocumentSplitViewController.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "core/OVPeerStoreNames.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/favorites/OVFavoritesButtonItem.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleObjectFolder.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCustomSplitViewNavigationController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUTCTimeView.h"
#include "ui/OVViewsMenuItem.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {
// The match is exact and case-sensitive. An unknown identifier falls back to documentation, and so
// also reads and writes that module's view mode.
OVDocumentModuleKind splitKindForIdentifier(const QString &identifier)
{
    if (identifier == QLatin1String("ConfirmationModule"))
        return OVDocumentModuleKind::confirmation;
    if (identifier == QLatin1String("NoticesModule"))
        return OVDocumentModuleKind::notices;
    if (identifier == QLatin1String("MemoModule"))
        return OVDocumentModuleKind::memo;
    return OVDocumentModuleKind::documentation;
}

// The fallback covers two cases: no current theme, and a theme that has no valid colour under this
// name.
QColor splitThemeColor(const char *name, const QColor &fallback)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor color = theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
    return color.isValid() ? color : fallback;
}
} // namespace

// The hooks are one static set shared by every split screen, so replacing them affects all
// instances at their next title update.
OVDocumentSplitViewController::ConnectionHooks &OVDocumentSplitViewController::connectionHooks()
{
    static ConnectionHooks hooks;
    return hooks;
}

void OVDocumentSplitViewController::setConnectionHooks(ConnectionHooks hooks) { connectionHooks() = std::move(hooks); }

// True only with both hooks set, though the users test them singly: the title needs isConnected,
// the TCP observer needs tcpConnectionAccepted.
bool OVDocumentSplitViewController::hasConnectionHooks()
{
    return connectionHooks().isConnected && connectionHooks().tcpConnectionAccepted;
}

OV_SEAM(OVDocumentSplitViewController::setConnectionHooks, OVDocumentSplitViewController::hasConnectionHooks(),
        OVDocumentSplitViewController::setConnectionHooks({}));

OVDocumentSplitViewController::OVDocumentSplitViewController(const QString &restorationIdentifier, QWidget *parent)
    : OVCustomSplitViewController(parent), m_identifier(restorationIdentifier), m_kind(splitKindForIdentifier(restorationIdentifier))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(restorationIdentifier);
    setUserCanChangeContentsWidth(false);
    disableSwipeGestures();
    m_configurator = OVDocumentViewControllerConfiguratorFactory::createDocumentViewControllerConfiguratorWithModule(restorationIdentifier);
    m_documentManager = new OVDocumentManager(this);
    m_documentViewer = new OVDocumentViewer(this);
    m_documentViewer->setDelegate(this);
    m_documentViewer->setDocumentConfirmation([this](Document *document) { executeConfirmDocument(document); });
    // The reader carries the favourites button for the document it shows.
    connect(m_documentViewer, &OVDocumentViewer::versionOpened, this, [this](DocumentVersion *version, bool inReader) {
        // A version opened outside the reader gets no button, and the null test must come before
        // version->document().
        if (inReader && version)
            OVFavoritesButtonItem::installInReader(m_documentViewer->pdfController(), version->document());
    });
    m_grid = new OVDocumentGridViewController;
    m_grid->setDocumentViewControllerDelegate(this);
    m_grid->setSplitViewControllerDelegate(this);
    m_grid->setDocumentManager(m_documentManager);
    m_grid->setConfigurator(m_configurator);
    QWidget *folderPane = nullptr;
    // No registered maker and a maker that returns null end the same way, with the empty
    // placeholder pane below.
    if (const auto maker = OVDocumentPaneScreens::folderScreenMaker())
        m_folderScreen = maker();
    if (m_folderScreen) {
        m_folderScreen->setDocumentManager(m_documentManager);
        // The folder screen gets the result of its own factory call for the same identifier, while
        // the grid and the versions screen are handed m_configurator.
        m_folderScreen->setConfigurator(
            OVDocumentViewControllerConfiguratorFactory::createDocumentViewControllerConfiguratorWithModule(restorationIdentifier));
        m_folderScreen->setDocumentViewControllerDelegate(this);
        m_folderScreen->setSplitViewControllerDelegate(this);
        folderPane = m_folderScreen->paneWidget();
    } else {
        // No folder browser in this build: the pane stays empty.
        folderPane = new QWidget;
        folderPane->setObjectName(QStringLiteral("emptyFolderPane"));
    }
    m_folderNavigation = new OVCustomSplitViewNavigationController(folderPane);
    m_gridNavigation = new OVCustomSplitViewNavigationController(m_grid);
    m_folderNavigation->setNavigationBarHidden(true);
    m_gridNavigation->setNavigationBarHidden(true);
    configureSplitViewControllerWithContentsViewController(m_folderNavigation, m_gridNavigation);

    m_utcTimeView = new OVUTCTimeView(this);
    m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
    auto *clock = new QWidgetAction(this);
    clock->setObjectName(QStringLiteral("utcTimeButton"));
    // The widget action takes ownership of its default widget, so the clock belongs to the action
    // from here on. m_utcTimeView is kept for theming.
    clock->setDefaultWidget(m_utcTimeView);
    m_utcTimeButton = clock;
    const QIcon recentIcon = OVUIUtilities::iconImageWithName(QStringLiteral("recentItemsIcon"));
    // Without the icon the action is made with its text alone, so the button still has something
    // to show.
    m_recentItemsButton = recentIcon.isNull() ? new QAction(OVLocalizedString("NEW"), this) : new QAction(recentIcon, OVLocalizedString("NEW"), this);
    m_recentItemsButton->setObjectName(QStringLiteral("recentItemsButton"));
    m_recentItemsButton->setToolTip(OVLocalizedString("Recent downloads"));
    connect(m_recentItemsButton, &QAction::triggered, this, [this] { recentItemsAction(); });

    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) { preferenceChanged(key); });
    connect(m_documentManager, &OVDocumentManager::activeFolderChanged, this, [this] { closeUnnecessaryViewController(); });
    // The change signal carries only a key, so the current mode is remembered here as the "old"
    // value for the first preferenceChanged().
    m_observedMode = moduleViewModeForModule();

    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The observers capture a guarded pointer and test it, so a notification that arrives after
    // this screen is gone does nothing.
    QPointer<OVDocumentSplitViewController> self(this);
    m_observerTokens << center->addMainQueueObserver(this, OVDeviceLinkNames::peerSessionDidChangeStateNotification(), [self](const OVNotification &) {
        if (self)
            self->updateColorScheme();
    });
    m_observerTokens << center->addMainQueueObserver(this, OVDeviceLinkNames::tcpDidConnectNotification(), [self](const OVNotification &) {
        // The title tells of the connection only once the other device accepted it.
        const auto accepted = connectionHooks().tcpConnectionAccepted;
        // The hook may be unset, and calling an empty std::function throws, hence the test before
        // the call.
        if (self && accepted && accepted())
            self->updateTitleView();
    });
    // Losing the TCP link and gaining or losing a peer store connection all need the same refresh,
    // with no acceptance test: updateTitleView() asks isConnected itself.
    for (const QString &name : {OVDeviceLinkNames::tcpLostConnectionNotification(), OVPeerStoreNames::peerStoreGainConnectionNotification(),
                                OVPeerStoreNames::peerStoreLostConnectionNotification()}) {
        m_observerTokens << center->addMainQueueObserver(this, name, [self](const OVNotification &) {
            if (self)
                self->updateTitleView();
        });
    }
    // These two come last because they use the recent items and clock buttons created above.
    configureToolbarItems();
    updateTitleView();
}

OVDocumentSplitViewController::~OVDocumentSplitViewController()
{
    // Observers go first, so no notification is routed here during the teardown. as_const keeps
    // the range loop from detaching the list.
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    // Child objects are deleted after this body, when this object is no longer a complete split
    // controller. Clearing the pointers keeps the panes from calling back into it or into the
    // document manager by then.
    if (m_grid) {
        m_grid->setDocumentViewControllerDelegate(nullptr);
        m_grid->setSplitViewControllerDelegate(nullptr);
        m_grid->setDocumentManager(nullptr);
    }
    // The viewer is a child of this screen and therefore still exists here.
    m_documentViewer->setDelegate(nullptr);
    if (m_folderScreen) {
        m_folderScreen->setDocumentViewControllerDelegate(nullptr);
        m_folderScreen->setSplitViewControllerDelegate(nullptr);
        m_folderScreen->setDocumentManager(nullptr);
    }
}

// The key must name the same setting that moduleViewModeForModule() reads through the typed
// accessors. switchViewToViewMode() writes by this key and preferenceChanged() filters on it, so a
// mismatch would split writing from reading.
QString OVDocumentSplitViewController::viewModeKey() const
{
    switch (m_kind) {
    case OVDocumentModuleKind::confirmation: return QStringLiteral("confirmationLastViewMode");
    case OVDocumentModuleKind::notices: return QStringLiteral("noticesLastViewMode");
    case OVDocumentModuleKind::memo: return QStringLiteral("memoLastViewMode");
    case OVDocumentModuleKind::documentation: break;
    }
    return QStringLiteral("documentationLastViewMode");
}

qint64 OVDocumentSplitViewController::moduleViewModeForModule()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    switch (m_kind) {
    case OVDocumentModuleKind::confirmation:
        // Reading can write here: a stored 0 is replaced with 5 and 5 is returned, so the folder
        // mode 0 is not reported for confirmation.
        if (preferences->confirmationLastViewMode() == 0)
            preferences->setConfirmationLastViewMode(5);
        return preferences->confirmationLastViewMode();
    case OVDocumentModuleKind::notices: return preferences->noticesLastViewMode();
    case OVDocumentModuleKind::memo: return preferences->memoLastViewMode();
    case OVDocumentModuleKind::documentation: break;
    }
    return preferences->documentationLastViewMode();
}

void OVDocumentSplitViewController::switchViewToViewMode(qint64 mode, std::function<void()> completionHandler)
{
    setTitle(OVViewsMenuItem::titleForViewMode(quint64(mode)));
    // Read before the new mode is stored; afterwards the previous mode would equal the new one and
    // recentItemsAction() could not go back.
    m_prevViewMode = moduleViewModeForModule();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (m_kind == OVDocumentModuleKind::confirmation) {
        preferences->setConfirmationLastViewMode(mode);
        setIsContentsVisible(false);
        setIsContentsActionEnabled(false);
    } else {
        // Only mode 0 shows the folder pane. Going from 0 to 11 gives show = false and hides it;
        // asking for 0 while it is already visible takes the short branch.
        const bool show = mode == 0;
        if (show && isContentsVisible()) {
            // Already shown: no animation runs, so the completion runs at once.
            if (completionHandler)
                completionHandler();
        } else {
            // Callers may pass an empty handler, as recentItemsAction() does with {}. The wrapper
            // gives the split view a callable in either case and tests the handler when it runs.
            assignIsContentsVisible(show, [completionHandler] {
                if (completionHandler)
                    completionHandler();
            });
        }
        setIsContentsActionEnabled(show);
        preferences->setInteger(mode, viewModeKey());
    }
    // The button colour and the title both read the stored mode back, so they are refreshed after
    // the write.
    configureToolbarItems();
    updateTitleView();
}

void OVDocumentSplitViewController::preferenceChanged(const QString &key)
{
    // The signal reports changes of other settings too. Without this filter, another module's mode
    // change would rearrange this screen.
    if (key != viewModeKey())
        return;
    const qint64 mode = moduleViewModeForModule();
    // The old value has to be taken before m_observedMode is overwritten. For confirmation going
    // from 5 to 11, old is 5, m_observedMode becomes 11 and m_prevViewMode becomes 5.
    const qint64 old = m_observedMode;
    m_observedMode = mode;
    if (m_kind == OVDocumentModuleKind::confirmation) {
        m_prevViewMode = old;
        setIsContentsVisible(false);
        setIsContentsActionEnabled(false);
    } else {
        // The other kinds record the new mode, not the old one. After a change to 11 arrives here,
        // m_prevViewMode is 11, which recentItemsAction() turns into 0.
        m_prevViewMode = mode;
        // The pane is touched only when its visibility differs from what the mode asks for, so a
        // change from one non-zero mode to another leaves it alone.
        if (isContentsVisible() != (mode == 0))
            setIsContentsVisible(mode == 0);
        setIsContentsActionEnabled(mode == 0);
    }
    setTitle(OVViewsMenuItem::titleForViewMode(quint64(mode)));
    configureToolbarItems();
    updateTitleView();
}

void OVDocumentSplitViewController::recentItemsAction()
{
    // The button is a toggle around mode 11: from any other mode it goes to 11, and from 11 it
    // goes back.
    if (moduleViewModeForModule() != 11) {
        switchViewToViewMode(11, {});
        return;
    }
    // A previous mode of 11 would lead straight back to the same list, so 0 is used instead; a
    // previous mode of 5 is restored as 5. The value is passed by copy, so the switch may
    // overwrite m_prevViewMode meanwhile.
    switchViewToViewMode(m_prevViewMode == 11 ? 0 : m_prevViewMode, {});
    // The mode is read again because the switch above has just changed it; in compact width the
    // folder pane takes the full screen only for mode 0.
    if (isCompactWidthRegularHeight() && moduleViewModeForModule() == 0)
        showContentsFullScreen();
}

void OVDocumentSplitViewController::configureToolbarItems()
{
    setLeftItemsSupplementDefaultButtons(true);
    setLeftBarButtons({m_utcTimeButton});
    // The right list already starts with the default buttons, so they must not be supplemented
    // again. It is rebuilt from those defaults on every call, which keeps repeated calls from
    // adding the recent items button twice.
    setRightItemsSupplementDefaultButtons(false);
    QList<QAction *> right = defaultRightBarButtons();
    right << m_recentItemsButton;
    setRightBarButtons(right);
    makeBarButtonsFingerSized();
    updateRecentItemButtonColor();
}

void OVDocumentSplitViewController::updateRecentItemButtonColor()
{
    const bool recent = moduleViewModeForModule() == 11;
    const QString name = recent ? QStringLiteral("errorColor") : QStringLiteral("textColor");
    const QColor tint = splitThemeColor(recent ? "errorColor" : "textColor", recent ? QColor(255, 59, 48) : QColor(Qt::black));
    m_recentItemsButton->setProperty("ovTintColorName", name);
    m_recentItemsButton->setProperty("ovTitleColor", tint);
    // The icon is fetched again each time, so the tint goes onto the source image and not over an
    // earlier tint.
    const QIcon icon = OVUIUtilities::iconImageWithName(QStringLiteral("recentItemsIcon"));
    if (!icon.isNull())
        m_recentItemsButton->setIcon(OVTemplateImage::tinted(icon, tint));
}

void OVDocumentSplitViewController::updateTitleView()
{
    const QString text = OVViewsMenuItem::titleForViewMode(quint64(moduleViewModeForModule()));
    // An unset hook counts as not connected and leads to the plain title.
    const auto isConnected = connectionHooks().isConnected;
    if (isConnected && isConnected()) {
        // The text moves into the title view while connected, so the plain title is emptied to
        // avoid showing it twice.
        setTitle(QString());
        setTitleView(OVUIUtilities::createIsConnectedTitleViewWithTitleText(text, QIcon(), isCompactWidthRegularHeight()));
        return;
    }
    if (QWidget *old = titleView()) {
        // The view is detached before its deletion is scheduled, and deleteLater() puts the
        // deletion off until control is back in the event loop.
        setTitleView(nullptr);
        old->deleteLater();
    }
    setTitle(text);
}

void OVDocumentSplitViewController::updateColorScheme()
{
    OVCustomSplitViewController::updateColorScheme();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeUTCTimeViewAsBarButtonItem(m_utcTimeView);
    // The grid takes a new look itself when it is announced and when it is shown: a split shown
    // again in the same look leaves its tiles as they are.
    if (m_grid && !m_grid->colorSchemeApplied())
        m_grid->updateColorScheme();
    // The icon is tinted with a theme colour at the time of the call, so a new theme needs a new
    // tint.
    updateRecentItemButtonColor();
    updateTitleView();
}

void OVDocumentSplitViewController::updateTraitCollection()
{
    OVCustomSplitViewController::updateTraitCollection();
    QPointer<OVDocumentSplitViewController> self(this);
    // The panes are set on a later turn of the event loop, after the running trait update has
    // returned. Passing this as context also drops the timer if the screen is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The mode is read when the timer fires, so a switch made in between counts. Confirmation
        // is tested first and hides the pane whatever its mode.
        const bool folderView = self->m_kind != OVDocumentModuleKind::confirmation && self->moduleViewModeForModule() == 0;
        if (!folderView) {
            self->setIsContentsVisible(false);
            self->setIsContentsActionEnabled(false);
        } else {
            self->setIsContentsVisible(true);
            self->setIsContentsActionEnabled(true);
        }
        self->configureToolbarItems();
    });
}

void OVDocumentSplitViewController::showEvent(QShowEvent *event)
{
    OVCustomSplitViewController::showEvent(event);
    // Showing the screen again must not replay the remembered mode, so the pane setup runs once
    // per instance.
    if (!m_panesShown) {
        m_panesShown = true;
        const qint64 mode = moduleViewModeForModule();
        // The first appearance shows the remembered mode's panes at once.
        assignIsContentsVisibleWithoutAnimation(m_kind != OVDocumentModuleKind::confirmation && mode == 0);
        // The stored mode is applied to itself, which also sets m_prevViewMode to it. If the
        // remembered mode is 11, the first press of the recent items button therefore leads to 0.
        switchViewToViewMode(mode, {});
    }
    configureToolbarItems();
    // Back from the reader: the viewer lets go of it.
    m_documentViewer->resetViewer();
}

void OVDocumentSplitViewController::closeUnnecessaryViewController()
{
    OVNavigationController *navigation = splitViewNavigationController();
    // With one controller the root is already showing. From two upwards something lies over it,
    // such as a versions screen, and it has to go when another folder becomes active.
    if (navigation && navigation->viewControllers().size() >= 2)
        navigation->popToRootViewControllerAnimated(true);
}

// ---- Document delegate

void OVDocumentSplitViewController::didSelectDocumentVersion(DocumentVersion *version, OVNavigationController *navigationController,
                                                             QWidget *view, const QString &searchText)
{
    // The caller's own navigation controller wins; the split view's is used when none is given.
    OVNavigationController *navigation = navigationController ? navigationController : splitViewNavigationController();
    // A version without a document opens the reader without one.
    if (version && version->document())
        m_documentViewer->openVersion(version, navigation, view, searchText);
    else
        m_documentViewer->openZAZUVEdaWithController(navigation);
}

void OVDocumentSplitViewController::didSelectDetailDocument(Document *document, const QIcon &icon)
{
    const auto maker = OVDocumentPaneScreens::versionsScreenMaker();
    if (!maker || !document) {
        OVLog::info(QStringLiteral("No versions screen in this build"));
        return;
    }
    OVDocumentPaneScreen *screen = maker(document, icon);
    if (!screen)
        return;
    // The screen gets its manager, configurator and delegates before it is pushed, so it is fully
    // wired by the time it appears.
    screen->setDocumentManager(m_documentManager);
    screen->setConfigurator(m_configurator);
    screen->setDocumentViewControllerDelegate(this);
    screen->setSplitViewControllerDelegate(this);
    m_detailScreen = screen->paneWidget();
    if (OVNavigationController *navigation = splitViewNavigationController()) {
        // The split screen hides the stack's bar under its own; the versions screen needs it for
        // its title and the way back (the split screen hides it again when it shows).
        navigation->setNavigationBarHidden(false);
        navigation->pushViewController(screen->paneWidget(), true);
    }
}

QString OVDocumentSplitViewController::appTypeForDocument(Document *document) { return OVDocumentViewer::appTypeForDocument(document); }

void OVDocumentSplitViewController::showConfirmationAlertForDocument(Document *document)
{
    QPointer<OVDocumentSplitViewController> self(this);
    // Recorded first (through the viewer's confirmation, this screen's manager); then the reader
    // closes.
    m_documentViewer->displayConfirmationAlertForDocument(document, this, [self] {
        // The alert may be answered after this screen has gone, so the guarded pointer is tested
        // before the viewer is reached.
        if (!self)
            return;
        self->m_documentViewer->closeDocument();
        self->m_documentViewer->resetViewer();
    });
}

// Reached through the callback given to the viewer in the constructor. A null document is ignored,
// and the recording itself is left to the document manager.
void OVDocumentSplitViewController::executeConfirmDocument(Document *document)
{
    if (document)
        m_documentManager->executeConfirmDocument(document);
}

// ---- Favourites and links

void OVDocumentSplitViewController::openWithModuleObject(const OVModuleObject &moduleObject)
{
    OV_ASSERT_MAIN_THREAD();
    if (const auto *documentation = dynamic_cast<const OVModuleObjectDocumentation *>(&moduleObject)) {
        // An object that is not a Document casts to null and ends in the same logged exit as a
        // document without a last version.
        auto *document = dynamic_cast<Document *>(documentation->moduleObject());
        DocumentVersion *version = document ? document->lastVersion() : nullptr;
        if (!version) {
            OVLog::error(QStringLiteral("No document version to open from a link or favourite"));
            return;
        }
        // The search text is set on the viewer beforehand because neither opening call below
        // carries it: the PDF one takes no text and the other is given an empty string.
        m_documentViewer->setSearchTextWithSearchText(documentation->searchText().value_or(QString()));
        if (document->isPDF()) {
            // A missing page becomes 0, and a negative one is raised to 0 before the cast; -1 cast
            // directly to quint64 would be 18446744073709551615.
            m_documentViewer->openVersionWithZAZUVEda(version, quint64(std::max(0, documentation->page().value_or(0))),
                                                      splitViewNavigationController());
            return;
        }
        closeUnnecessaryViewController();
        m_documentViewer->openVersion(version, splitViewNavigationController(), nullptr, QString(),
                                      documentation->chapterName().value_or(QString()), documentation->chapterId().value_or(QString()),
                                      documentation->chapterFileName().value_or(QString()));
        return;
    }
    const auto *folder = dynamic_cast<const OVModuleObjectFolder *>(&moduleObject);
    // An object that is neither documentation nor a folder is ignored without a message.
    if (!folder)
        return;
    closeUnnecessaryViewController();
    if (!folder->folders().isEmpty()) {
        // The pane is shown here because the switch below is skipped when no mode is given or the
        // mode is already stored. A switch to a non-zero mode hides it again.
        setIsContentsVisible(true);
        setIsContentsActionEnabled(true);
        if (const auto mode = folder->viewMode()) {
            setTitle(OVViewsMenuItem::titleForViewMode(quint64(*mode)));
            if (*mode != moduleViewModeForModule())
                switchViewToViewMode(*mode, {});
        }
        // Only the last folder in the list becomes active: for A, B, C that is C.
        m_pendingFolder = folder->folders().last();
        if (m_grid && m_grid->isViewLoaded()) {
            // exchange() empties m_pendingFolder before setActiveFolder() runs, so handlers of the
            // folder change find nothing pending and the folder is applied once.
            m_documentManager->setActiveFolder(std::exchange(m_pendingFolder, nullptr));
        } else if (m_grid) {
            // The module's tab may not have been shown yet: the folder waits for the grid.
            QPointer<OVDocumentSplitViewController> self(this);
            // The connection ends after its first signal. If two requests arrive before the grid
            // loads, the field holds the later folder; the first handler applies it and the second
            // finds null.
            connect(m_grid, &OVDocumentGridViewController::viewDidLoad, this, [self] {
                if (self && self->m_pendingFolder)
                    self->m_documentManager->setActiveFolder(std::exchange(self->m_pendingFolder, nullptr));
            }, Qt::SingleShotConnection);
        }
        return;
    }
    if (const auto mode = folder->viewMode()) {
        bool offered = false;
        for (const QVariant &value : OVPreferences::sharedInstance()->documentationViewFilter())
            offered = offered || value.toLongLong() == *mode;
        // A mode has to be in the user's view filter to be switched to. A refused mode shows the
        // alert but does not end the method, so a search text is still used.
        if (!offered)
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Documentation filter does not exist"), QString());
        else if (*mode != moduleViewModeForModule())
            switchViewToViewMode(*mode, {});
    }
    const QString search = folder->searchText().value_or(QString());
    if (!search.isEmpty()) {
        QPointer<OVDocumentGridViewController> grid = m_grid;
        // The search starts half a second later, after any mode switch above has been made. The
        // grid could be destroyed within that time, hence the guarded pointer.
        QTimer::singleShot(500, this, [grid, search] {
            if (grid)
                grid->activateSearchWithSearchText(search);
        });
    }
}

// Both arguments are left unused: the grid reloads on every such call, whatever the flag says.
void OVDocumentSplitViewController::documentViewerDidCloseFullScreen(OVDocumentViewer *, bool)
{
    // What the reader changed (the history stamp, a confirmation) shows on the tiles.
    if (m_grid)
        m_grid->reloadCollectionView();
}
