#pragma once

#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVViewState.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"
#include "pdf/ui/Controller/PVPopoverController.h"
#include "pdf/PVDocumentController.h"
#include "pdf/PVReaderModes.h"
#include "pdf/ui/Controller/PVAnnotationTableViewController.h"
#include "pdf/ui/Controller/PVBookmarkViewController.h"
#include "pdf/ui/Controller/PVOutlineViewController.h"
#include "pdf/ui/Controller/PVSearchViewController.h"
#include "pdf/ui/Controller/PVWebViewControllerDelegate.h"
#include "pdf/ui/PVPasswordView.h"
#include "pdf/ui/Views/PVMenuController.h"
#include "pdf/ui/Views/PVThumbnailBar.h"
#include "ui/OVNavigationController.h"

#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <memory>

class OVNavigationItem;
class OVPopoverContentViewController;
class PVBarButtonItem;
class PVBarLongPressRecognizer;
class PVBrightnessBarButtonItem;
class PVSearchBarButtonItem;
class PVOutlineBarButtonItem;
class PVBookmarkBarButtonItem;
class PVBrightnessViewController;
class PVViewModeBarButtonItem;
class OVAlertController;
class PVSearchHighlightView;
class PVCloseBarButtonItem;
class PVContentView;
class PVDocumentLabelView;
class PVScrobbleBar;
class PVMoreBarButtonItem;
class PVPrintBarButtonItem;
class PVEmailBarButtonItem;
class PVOpenInBarButtonItem;
class PVActivityBarButtonItem;
class PVAnnotationBarButtonItem;
class PVAnnotationToolbar;
class PVAnnotationViewCache;
class PVTransparentToolbar;
class PVPopoverController;
class QAction;
class QVariantAnimation;
class QWidgetAction;
class PVHUDView;
class PVMenuItem;
class PVNavigationAppearanceSnapshot;
class PVPageLabelView;
class PVPageScrollViewController;
class PVReaderBars;
class PVReaderLinks;
class PVReaderSearch;
class PVPageView;
class PVPagingScrollView;
class PVScrollView;
class PVTransitionProtocol;
class PVViewControllerDelegate;
class PVViewController;
class PVViewControllerView;

class PVAction;
class PVActionMedia;
class PVActionURL;
class PVLinkAnnotation;
class PVLinkAnnotationBaseView;

// What a container of the reader screen (several documents, tabs) learns and decides: page turns
// past either end of the document, linked documents the screen opens, its HUD and its document.
// The screen calls these; a container installs itself with setHooks. Main thread only.
class PVViewControllerHooks
{
public:
    virtual ~PVViewControllerHooks() = default;
    // A turn past the last (first) page; true when the container moved on (to another document).
    virtual bool pdfControllerDidFailToScrollToNextPage(PVViewController *, bool) { return false; }
    virtual bool pdfControllerDidFailToScrollToPreviousPage(PVViewController *, bool) { return false; }
    // A link opens a document (modal when the link's options say "modal"); true when the
    // container showed it itself, and the screen then leaves its own document alone.
    virtual bool pdfControllerShouldOpenLinkedDocument(PVViewController *, const std::shared_ptr<PVDocument> &, qint64, bool) { return false; }
    // The screen showed a linked document in place of the previous one.
    virtual void pdfControllerDidOpenLinkedDocument(PVViewController *, const std::shared_ptr<PVDocument> &) {}
    virtual void pdfControllerDidChangeHUDVisibility(PVViewController *) {}
    // The screen shows another document (its title may be the container's).
    virtual void pdfControllerDidChangeDocument(PVViewController *) {}
    // A grid tile of another document was chosen; true when the container showed it.
    virtual bool pdfControllerShouldShowDocument(PVViewController *, const std::shared_ptr<PVDocument> &) { return false; }
    // The screen made its grid of thumbnails (of the class its overrides name).
    virtual void pdfControllerDidMakeThumbnailController(PVViewController *, PVThumbnailViewController *) {}
};

// The reader screen: one document shown page by page or in page pairs, swiped, zoomed and kept
// at its place across disappearances. It holds every setting of the reading surface, makes the
// paging content controller, owns the content and HUD containers, shows a password view for a
// locked document and forwards the events of its page views to one delegate.
//
// Appearance follows the widget: shown is "will appear" (then "did appear" on the next turn),
// hidden is "will disappear"; the screen goes away when it is hidden while no navigation stack
// holds it any more, or when it is destroyed. Changed annotations are saved then; a failed save
// shows an alert and the annotations stay dirty. Main thread only.
class PVViewController : public QWidget, public PVPasswordViewDelegate, public PVAnnotationViewUpdating, public PVOutlineViewControllerDelegate, public PVBookmarkViewControllerDelegate,
                         public PVAnnotationTableViewControllerDelegate, public PVThumbnailBarDelegate,
                         public PVThumbnailViewControllerDelegate, public PVWebViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(quint64 page READ page NOTIFY pageChanged)
public:
    // Notifications the reader posts.
    static QString didLoadPageViewNotification() { return QStringLiteral("PVViewControllerDidLoadPageViewNotification"); }
    static QString didShowPageViewNotification() { return QStringLiteral("PVViewControllerDidShowPageViewNotification"); }
    static QString hidePageHUDElementsNotification() { return QStringLiteral("kPVHidePageHUDElements"); }
    static QString willChangeOrientationNotification() { return QStringLiteral("PVViewControllerWillChangeOrientationNotification"); }
    static QString willAnimateChangeOrientationNotification() { return QStringLiteral("PVViewControllerWillAnimateChangeOrientationNotification"); }
    static QString didChangeOrientationNotification() { return QStringLiteral("PVViewControllerDidChangeOrientationNotification"); }
    explicit PVViewController(const std::shared_ptr<PVDocument> &document = nullptr, QWidget *parent = nullptr);
    ~PVViewController() override;

    // The live reader screens of the process.
    static int liveInstanceCount();

    PVViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVViewControllerDelegate *delegate) { m_delegate = delegate; }
    PVViewControllerHooks *hooks() const { return m_hooks; }
    void setHooks(PVViewControllerHooks *hooks) { m_hooks = hooks; }

    // ---- Document and pages ----
    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    void setDocument(const std::shared_ptr<PVDocument> &document);
    // A path opens the file as a document.
    void setDocumentPath(const QString &path);
    quint64 page() const { return m_page; }
    quint64 screenPage() const { return actualPage(m_page); }
    void setPage(quint64 page) { setPage(page, false); }
    bool setPage(quint64 page, bool animated);
    void setPageInternal(quint64 page);
    bool scrollToNextPageAnimated(bool animated);
    bool scrollToPreviousPageAnimated(bool animated);
    bool isFirstPage() const { return m_page == 0; }
    bool isLastPage() const;
    quint64 humanReadablePageForPage(quint64 page) const;

    // ---- Page pairs ----
    bool isDoublePageMode() const;
    bool isDoublePageModeForLandscape(bool landscape) const;
    bool isDoublePageModeForPage(quint64 page) const;
    bool isRightPageInDoublePageMode(quint64 page) const;
    quint64 actualPage(quint64 page, bool convert) const;
    quint64 actualPage(quint64 page) const { return actualPage(page, isDoublePageMode()); }
    quint64 landscapePage(quint64 screen, bool convert) const;
    quint64 landscapePage(quint64 screen) const { return landscapePage(screen, isDoublePageMode()); }
    QList<quint64> calculatedVisiblePageNumbers() const;
    QList<quint64> visiblePageNumbers() const;
    QList<PVPageView *> visiblePageViews() const;
    PVPageView *pageViewForPage(quint64 page) const;

    // ---- Zoom and view state ----
    PVScrollView *scrollViewForZooming();
    void zoomToRect(const QRectF &rect, bool animated);
    void setZoomScale(double scale, bool animated);
    PVViewState viewState() const;
    void setViewState(const PVViewState &state) { setViewState(state, false); }
    void setViewState(const PVViewState &state, bool animated);
    const std::optional<PVViewState> &restoreViewStatePending() const { return m_restoreViewStatePending; }
    bool isRestoreScheduled() const { return m_restoreScheduled; }

    // ---- Lifecycle ----
    void reloadData();
    void didReceiveMemoryWarning();
    bool isViewVisible() const { return m_viewVisible; }
    bool viewDidAppearCalled() const { return m_viewDidAppearCalled; }
    bool isViewWillAppearing() const { return m_viewWillAppearAnimatedActive; }
    bool documentRectCacheLoaded() const { return m_documentRectCacheLoaded; }
    // Prefetches started for documents since the process began (tests).
    static int prefetchCount();

    // ---- Views ----
    PVViewControllerView *rootView() const { return m_view; }
    PVContentView *contentView() const { return m_contentView; }
    PVHUDView *HUDView() const { return m_HUDView; }
    PVPagingScrollView *pagingScrollView() const;
    // The paging controller (none in the continuous and page-turn modes).
    PVPageScrollViewController *pageTransitionController() const { return m_pageTransitionController; }
    // The content controller of the page transition in use.
    PVTransitionProtocol *contentController() const { return m_contentController; }
    PVPasswordView *passwordView() const { return m_passwordView; }
    PVAnnotationViewCache *annotationViewCache() const { return m_annotationViewCache.get(); }
    // The reader's view without the room kept free at its top: where the pages, the grid and the
    // password view lie.
    QRectF contentRect() const;
    // Room at the top of the reader's view that the content leaves free while the HUD still spans
    // the whole view: a container that shows the reader puts bars of its own there, in the HUD.
    double contentTopInset() const { return m_contentTopInset; }
    void setContentTopInset(double inset);
    QRectF boundsForPagingScrollView() const;

    // ---- Settings (those of the reading itself are the document controller's) ----
    PVDocumentController *documentController() const { return m_documentController; }
    // Page turns: the turning view is the size of the pages shown rather than the whole area.
    bool clipToPageBoundaries() const { return m_clipToPageBoundaries; }
    void setClipToPageBoundaries(bool clip);
    bool isScrollingEnabled() const { return m_scrollingEnabled; }
    void setScrollingEnabled(bool on);
    bool isViewLockEnabled() const { return m_viewLockEnabled; }
    // Pages neither scroll nor zoom (zoom stays with twoFingerZoomDuringDrawingEnabled).
    void setViewLockEnabled(bool on);
    // A two-finger pan of delta (screen points) over a page, in two-finger scroll mode: the
    // pages follow the fingers and settle on a page when they lift.
    void panPagesWithTwoFingers(Qt::GestureState state, const QPointF &delta);
    // Holds the process-wide rotation lock while on: a resize across the window's aspect then
    // keeps the page layout of the orientation the lock was taken in.
    bool isRotationLockEnabled() const { return m_rotationLockEnabled; }
    void setRotationLockEnabled(bool on);
    bool shouldAutorotate() const { return !m_rotationLockEnabled; }
    bool isTextSelectionEnabled() const { return m_textSelectionEnabled; }
    void setTextSelectionEnabled(bool on) { m_textSelectionEnabled = on; }
    // The lock of drawing modes: view and rotation locked, text selection off. Locks nest; the
    // first saves the settings, the last unlock restores them.
    void lockController();
    void unlockController();
    bool isControllerLocked() const { return m_lockCount > 0; }
    // Locks (or gives back) the swipes of every split screen around the reader, so a stroke of a
    // drawing mode does not open the split screen's contents; whether one was found.
    bool lockPanGestureOfParentSplitViewEnabled(bool lock);
    PVViewMode viewMode() const { return m_viewMode; }
    // Unchanged while the password panel shows.
    void setViewMode(PVViewMode mode) { setViewMode(mode, false); }
    void setViewMode(PVViewMode mode, bool animated);
    void updateViewModeAnimated(bool animated);
    // The grid, made on first use; whether it was made.
    // The classes the reader makes by name (the grid, the bars and their items, the side screens,
    // the outline's cell, the search highlights, a linked file's document): a table of the
    // framework's class to the registered subclass made in its place.
    PVOverrideClassNames overrideClassNames() const { return m_overrideClassNames; }
    // Refused whole (false, the old ones kept) when an entry names no subclass of its class.
    bool setOverrideClassNames(const PVOverrideClassNames &names, OVError *error = nullptr);
    // One entry, not checked; false when either name is empty.
    bool overrideClass(const QString &frameworkClass, const QString &replacement)
    {
        return PVOverrideClassWithClassInDictionary(frameworkClass, replacement, &m_overrideClassNames);
    }
    // The registered class made in place of a framework class: the override's entry when it names
    // a known class, else the class itself.
    QString classForClass(const QString &frameworkClass) const { return PVClassForClassInDictionary(frameworkClass, m_overrideClassNames); }
    // The side screens and views the reader makes, each as the class the overrides name for it
    // (an app's subclass registered with the framework class's constructor arguments), else the
    // framework class. The caller owns what comes back.
    PVBrightnessViewController *makeBrightnessViewController();
    PVSearchViewController *makeSearchViewController();
    // With the cell class the overrides name for "PVOutlineCell".
    PVOutlineViewController *makeOutlineViewController();
    PVSearchHighlightView *makeSearchHighlightView(const PVSearchResultRef &result, QWidget *parent);
    // A document for a file the reader opens (a linked file), as the "PVDocument" override.
    std::shared_ptr<PVDocument> makeDocumentWithURL(const QUrl &fileURL) const;
    // The annotation bar laid over the reader while it shows; none otherwise (none is made).
    PVAnnotationToolbar *visibleAnnotationToolbar() const;
    PVThumbnailViewController *thumbnailController();
    // While an animated switch of the view mode runs: the page pictures flying between the
    // pages and their grid tiles (each with its start and end in the reader's view).
    bool isViewModeAnimating() const { return !m_zoomFlights.isEmpty(); }
    struct ZoomFlight
    {
        QPointer<QWidget> image;
        QRectF from;
        QRectF to;
        QPointer<QWidget> hiddenCell;
    };
    const QList<ZoomFlight> &viewModeZoomFlights() const { return m_zoomFlights; }
    static constexpr int kViewModeZoomDurationMs = 250;
    bool isThumbnailControllerLoaded() const { return m_thumbnailController != nullptr; }
    void destroyThumbnailController();
    void thumbnailViewControllerDidSelectPage(PVThumbnailViewController *controller, quint64 page, PVDocument *document) override;
    bool isDocumentLabelEnabled() const { return m_documentLabelEnabled; }
    void setDocumentLabelEnabled(bool on);
    PVDocumentLabelView *documentLabel();
    // (The strip of thumbnails comes with the side screens.)
    PVThumbnailBarMode thumbnailBarMode() const { return m_thumbnailBarMode; }
    void setThumbnailBarMode(PVThumbnailBarMode mode);
    bool isScrobbleBarEnabled() const { return m_thumbnailBarMode == PVThumbnailBarMode::ScrobbleBar; }
    // The scrobble bar at the bottom of the HUD, made on first use (none unless its mode is on).
    PVScrobbleBar *scrobbleBar();
    // The strip of thumbnails while the bar mode is 2; 85 high along the bottom (135 on a tablet).
    PVThumbnailBar *thumbnailBar();
    static constexpr int kThumbnailBarHeight = 85;
    static constexpr int kThumbnailBarHeightPad = 135;
    // The bottom bar's height: the thumbnail bar's (mode 2), the scrobble bar's (mode 1), else 0.
    double thumbnailBarHeight() const;
    // True selects the scrobble bar, false no bottom bar.
    void setScrobbleBarEnabled(bool enabled) { setThumbnailBarMode(enabled ? PVThumbnailBarMode::ScrobbleBar : PVThumbnailBarMode::None); }
    // Mode 2: the bar shows over a valid document's pages (not over the grid), fading in or out
    // over 0.25 s when animated.
    void updateThumbnailBarFrameAnimated(bool animated);
    // The grid's tile size and its margins round the tiles (15 on every side by default).
    QSizeF thumbnailSize() const;
    void setThumbnailSize(const QSizeF &size);
    QMarginsF thumbnailMargin() const { return m_thumbnailMargin; }
    void setThumbnailMargin(const QMarginsF &margin);
    // The grid (none until it was made).
    PVThumbnailViewController *gridView() const { return m_thumbnailController; }
    // Hands the document, size and margins to the grid, when there is one, and reloads it.
    void updateThumbnailController();
    void thumbnailBarDidSelectPage(PVThumbnailBar *bar, quint64 page) override;
    bool allowToolbarTitleChange() const { return m_allowToolbarTitleChange; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool isRotationActive() const { return m_rotationActive; }

    // ---- PDF actions and links ----
    PVReaderLinks *links() const { return m_links; }
    // Asks before a URL leaves the app for another application; false for web and file URLs and
    // for what the desktop cannot open. The web screen hands over what it does not load here;
    // done runs when a button of the question is chosen.
    bool handleExternalURL(const QUrl &url, const std::function<void()> &done) override;
    bool handleExternalURL(const QUrl &url) { return handleExternalURL(url, {}); }
    // A new reader screen for the document with this screen's reading settings (not its
    // delegate): a linked file asked for "modal" opens in one, on a sheet over this one.
    std::unique_ptr<PVViewController> createNewControllerForDocument(const std::shared_ptr<PVDocument> &document) const;
    // The screen that presents the reader's sheets: the content of the topmost sheet shown in the
    // reader's window (a stack's top screen), else that window's root, else the reader's parent;
    // the reader itself while that one is not on screen.
    QWidget *masterViewController() override;
    // The topmost sheet the master shows goes, animated.
    void closeModalView();

    // ---- Presenting ----
    // Shows a screen of the reader from the sender (the widget of the bar item, or the reader
    // itself): on the tablet idiom, or with the option "PVPresentOptionAlwaysPopover", as a popover
    // card anchored there (below a bar button); otherwise as a sheet over the whole window, with a
    // Done button when withCloseButton. The delegate may refuse it. Returns the popover shown
    // (the one the reader keeps as its popoverController), or none.
    QWidget *presentViewControllerModalOrPopover(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                                 bool withCloseButton, bool animated, QWidget *sender, const QVariantMap &options);
    // Always a sheet over the window, 1.0 s after the call (on OVClock); the popover shown goes at
    // once. While one such presentation waits, another is skipped (false). The delegate may refuse
    // it; it hears pdfViewControllerDidShowController once the sheet shows. Options:
    // "PVPresentOptionModalPresentationStyle" 2 with "PVPresentOptionPopoverContentSize" gives a
    // form sheet of that size centred on the reader.
    bool presentModalViewController(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                    bool withCloseButton, bool animated, const QVariantMap &options);
    bool isTryingToPresentController() const { return m_tryingToPresentController; }
    // The sheet of the last presentModalViewController once it shows.
    PVPopoverController *modalController() const { return m_modalController; }
    // Where a popover without a bar button points: the target (moved and clipped into the view
    // when it came from the options; none: a strip along the top), or the 1 x 1 centre of a
    // target wider than 80 % of the view or taller than it.
    static QRectF popoverTargetRect(const QRectF &target, const QSizeF &viewSize, bool fromOptions);
    // Every arrow, except in landscape for a target in the upper half: no arrow up.
    static unsigned popoverArrowsForRect(const QRectF &rect, const QSizeF &viewSize, bool landscape);
    // The popover the reader shows, while it shows.
    PVPopoverController *popoverController() const { return m_popoverController; }
    // Keeps the popover (or none), closing a different one held until now at once; the reader's
    // navigation bar stays usable beside it. With pass-through views those join the popover's own.
    void setPopoverController(PVPopoverController *popover);
    void setPopoverController(PVPopoverController *popover, const QList<QWidget *> &passthroughViews);
    // Closes the popover shown; whether there was one.
    bool dismissPopoverAnimated(bool animated);
    // Menus, selections and popovers over the pages go (before a bar item presents, on a mode
    // change): posts "kPVHidePageHUDElements" with the animated flag.
    void hidePageElementsAnimated(bool animated);
    // Hides the controls, then the page elements; whether the controls' change was carried out.
    bool hideControlsAndPageElementsAnimated(bool animated)
    {
        const bool hidden = hideControlsAnimated(animated);
        hidePageElementsAnimated(animated);
        return hidden;
    }
    bool delegateShouldShowController(QWidget *controller, QWidget *embedded, bool animated);

    // ---- Style ----
    // None by default: the bars and cards take the theme's colours.
    QColor tintColor() const { return m_tintColor; }
    // On a change also restyles the reader's own bars (never other navigation bars of the app).
    void setTintColor(const QColor &color);
    // 0 the default bar, 1 black.
    qint64 navigationBarStyle() const { return m_navigationBarStyle; }
    void setNavigationBarStyle(qint64 style);
    // 1 to 4 set the four bar settings below as one style (2, the default: bars hide with the
    // HUD over a black translucent bar; 4: an opaque default bar that stays); others are kept
    // only. There is no status bar: its setting is kept for callers.
    qint64 statusBarStyleSetting() const { return m_statusBarStyleSetting; }
    void setStatusBarStyleSetting(qint64 setting);
    bool shouldHideStatusBarWithHUD() const { return m_shouldHideStatusBarWithHUD; }
    void setShouldHideStatusBarWithHUD(bool hide) { m_shouldHideStatusBarWithHUD = hide; }
    bool shouldHideNavigationBarWithHUD() const { return m_shouldHideNavigationBarWithHUD; }
    void setShouldHideNavigationBarWithHUD(bool hide) { m_shouldHideNavigationBarWithHUD = hide; }
    bool isTransparentHUD() const { return m_transparentHUD; }
    void setTransparentHUD(bool transparent) { m_transparentHUD = transparent; }
    bool shouldTintPopovers() const { return m_shouldTintPopovers; }
    void setShouldTintPopovers(bool tint) { m_shouldTintPopovers = tint; }
    bool shouldTintAlertView() const { return m_shouldTintAlertView; }
    void setShouldTintAlertView(bool tint) { m_shouldTintAlertView = tint; }
    QColor alertViewTintColor() const { return m_shouldTintAlertView ? m_tintColor : QColor(); }
    // Transparent, untinted or off the tablet idiom: dark with the black bar style; otherwise dark
    // when the tint is darker than 0.6.
    bool isDarkHUD() const;
    // Hands the reader's look to a screen it presents (a navigation controller's top screen): a
    // screen adopting PVStyleable gets the tint, bar style and translucency and is told whether it
    // shows in a popover.
    void applyStyleToViewController(QWidget *controller, bool inPopover);
    // The reader's look on its own tool bars and on the bar of the navigation controller it manages
    // (style and translucency; the shell's colours stay).
    void updateNavigationBarStyle();
    // The navigation controller whose bar the reader manages while it is on screen: the one that
    // holds it (none for a reader inside another stack screen unless it uses that screen's bar).
    // None once that controller is being destroyed (its children hide on the way, and the reader
    // with them): only a widget remains of it by then.
    OVNavigationController *internalNavigationController() const
    {
        return qobject_cast<OVNavigationController *>(m_internalNavigationController.data());
    }
    // Puts that bar's look back as it was before the reader first came, when the reader leaves the
    // stack or a screen is pushed over it (true by default).
    bool shouldRestoreNavigationBarStyle() const { return m_shouldRestoreNavigationBarStyle; }
    void setShouldRestoreNavigationBarStyle(bool restore) { m_shouldRestoreNavigationBarStyle = restore; }
    // The bar's look as the reader first found it (none before).
    const PVNavigationAppearanceSnapshot *navigationAppearanceSnapshot() const { return m_navigationAppearanceSnapshot.get(); }

    // ---- Bar items: the reader's own items and the tool bars they stand in ----
    PVReaderBars *bars() const { return m_bars; }
    // What a container of the reader places beside the reader's own items.
    PVAnnotationBarButtonItem *annotationButtonItem();
    QList<QAction *> rightBarButtonItems() const;
    void setLeftBarButtonItems(const QList<QAction *> &items);
    void setRightBarButtonItems(const QList<QAction *> &items);

    // ---- The HUD: labels and bottom bar over the pages, shown and hidden with the bars ----
    // Visible while it is shown or fading in (also while a hide keeps it over an invalid document).
    bool isHUDVisible() const { return m_HUDVisible; }
    // Shows or hides the HUD (fading or sliding over kHUDAnimationDurationMs) and, with the toolbar
    // enabled and shouldHideNavigationBarWithHUD, the navigation bar with it. The delegate may
    // refuse; every change is refused while a text box is being edited. True when carried out
    // (also when the HUD already stands so).
    bool setHUDVisible(bool visible, bool animated);
    bool setHUDVisible(bool visible) { return setHUDVisible(visible, false); }
    static constexpr int kHUDAnimationDurationMs = 330;
    // Hidden flag of every direct subview of the HUD.
    void setHUDSubviewsHidden(bool hidden);
    // Never in HUD mode 3.
    bool showControlsAnimated(bool animated);
    // Never in HUD mode 0, nor while a bar item's popover shows.
    bool hideControlsAnimated(bool animated);
    bool toggleControlsAnimated(bool animated);
    // Only over the pages (view mode 0) and when shouldShowControls is false.
    bool hideControlsIfPageModeAnimated(bool animated);
    // HUD mode 1 on the first or the last page.
    bool shouldShowControls() const;
    // Whether the reader manages the navigation bar (hides it with the HUD, sets its title).
    bool isToolbarEnabled() const { return m_toolbarEnabled; }
    void setToolbarEnabled(bool enabled) { m_toolbarEnabled = enabled; }
    // Whether the HUD took the navigation bar away with it (written by the HUD's change).
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    // There is no status bar: the state is kept for callers (style setting 5 keeps it hidden).
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarAndNavigationBarHidden(bool hidden, double duration);
    // The top of the content plus the tab band of a tabbed container.
    double hudTransparencyOffset() const;
    // Lays the navigation bar out again (video views after full screen ask for it).
    void fixNavigationBarFrameAnimated(bool animated);
    // With allowToolbarTitleChange and the toolbar enabled, the title becomes the document's.
    void updateControllerNavBarTitleIfAllowed();
    // A text box's edit fades the HUD out until the last of nested edits ends.
    void didEnterEditModeNotification();
    void didExitEditModeNotification();
    int editModeCount() const { return m_editModeCount; }
    static constexpr int kEditModeFadeDurationMs = 250;

    bool isPageLabelEnabled() const { return m_pageLabelEnabled; }
    void setPageLabelEnabled(bool on);
    PVPageLabelView *pageLabel();
    void updatePositionViewPosition();

    // ---- Dispatch to the delegate ----
    bool delegateShouldSetDocument(PVDocument *document);
    void delegateDidShowPage(quint64 page);
    void delegateDidShowPageView(PVPageView *pageView);
    void delegateDidRenderPageView(PVPageView *pageView);
    void delegateDidLoadPageView(PVPageView *pageView);
    void delegateWillUnloadPageView(PVPageView *pageView);
    void delegateDidBeginPageDragging(QWidget *scrollView);
    void delegateDidEndPageScrollingAnimation(QWidget *scrollView);
    void delegateDidBeginZooming(PVScrollView *scrollView);
    void delegateDidEndZooming(PVScrollView *scrollView, double scale);
    bool delegateDidTapOnPageView(PVPageView *pageView, const QPointF &point);
    bool delegateDidLongPressOnPageView(PVPageView *pageView, const QPointF &point);
    bool delegateDidTapOnAnnotation(const std::shared_ptr<PVAnnotation> &annotation, const QPointF &annotationPoint, QWidget *annotationView,
                                    PVPageView *pageView, const QPointF &viewPoint);
    bool delegateShouldDisplayAnnotation(const std::shared_ptr<PVAnnotation> &annotation, PVPageView *pageView);
    PVLinkAnnotationBaseView *delegateAnnotationViewForAnnotation(PVLinkAnnotationBaseView *view, const std::shared_ptr<PVAnnotation> &annotation,
                                                                  PVPageView *pageView);
    void delegateWillShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView);
    void delegateDidShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView);
    bool delegateShouldSelectAnnotation(const std::shared_ptr<PVAnnotation> &annotation, PVPageView *pageView);
    void delegateDidSelectAnnotation(const std::shared_ptr<PVAnnotation> &annotation, PVPageView *pageView);
    bool delegateShouldSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView);
    void delegateDidSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView);
    // The menus' items as the delegate would have them; none before the reader has appeared.
    PVMenuItemList delegateShouldShowMenuItemsForSelectedText(const PVMenuItemList &items, const QRectF &targetRect, const QString &text,
                                                              const QRectF &textRect, PVPageView *pageView);
    PVMenuItemList delegateShouldShowMenuItemsForSelectedImage(const PVMenuItemList &items, const QRectF &targetRect, const PVImageInfo &image,
                                                               const QRectF &imageRect, PVPageView *pageView);
    PVMenuItemList delegateShouldShowMenuItemsForAnnotation(const PVMenuItemList &items, const QRectF &targetRect, const PVAnnotationRef &annotation,
                                                            const QRectF &annotationRect, PVPageView *pageView);

    // ---- Search: the highlights of results on the visible pages ----
    PVReaderSearch *search() const { return m_search; }
    // The selected mark of the first visible page that has one.
    PVAnnotationRef selectedAnnotation() const;
    // Called as the window turns, with the reader and the new orientation (none by default).
    using UpdateSettingsForRotationBlock = std::function<void(PVViewController *, qint64)>;
    void setUpdateSettingsForRotationBlock(UpdateSettingsForRotationBlock block) { m_updateSettingsForRotationBlock = std::move(block); }
    void updateSettingsForRotation(qint64 orientation);
    // The screen's orientation as the rotation hook hears it: 1 portrait, 3 landscape (a window
    // wider than tall).
    static constexpr qint64 kInterfaceOrientationPortrait = 1;
    static constexpr qint64 kInterfaceOrientationLandscape = 3;
    qint64 interfaceOrientation() const { return isLandscape() ? kInterfaceOrientationLandscape : kInterfaceOrientationPortrait; }
    // The kinds of marks drawn on the pages; set also on the document.
    quint64 renderAnnotationTypes() const { return m_document ? m_document->renderAnnotationTypes() : m_renderAnnotationTypes; }
    void setRenderAnnotationTypes(quint64 types);

    // ---- Outline and bookmarks: a tap runs the entry or opens the bookmark's page, then the screen closes ----
    bool outlineControllerDidTapAtElement(PVOutlineViewController *controller, const PVOutlineElementRef &element) override;
    quint64 currentPageForBookmarkViewController(PVBookmarkViewController *controller) override;
    void bookmarkViewControllerDidSelectBookmark(PVBookmarkViewController *controller, const PVBookmark &bookmark) override;
    // The annotation's page, the list closed.
    void annotationTableViewControllerDidSelectAnnotation(PVAnnotationTableViewController *controller, const PVAnnotationRef &annotation) override;

    void passwordViewDidUnlockWithPassword(PVPasswordView *view, const QString &password) override;

    // ---- Annotation views: the page view of the annotation's page redraws or swaps views ----
    void updatePageViewForAnnotation(const PVAnnotationRef &annotation) override;
    void removeAnnotationView(const PVAnnotationRef &annotation, bool animated) override;
    void addAnnotationView(const PVAnnotationRef &annotation, bool animated) override;

    QString description() const;

Q_SIGNALS:
    void pageChanged(quint64 page);
    // The popover the reader keeps changed.
    void popoverControllerChanged();
    void viewModeChanged(PVViewMode mode);
    // Observable keys: "viewMode" around each change of the view mode, and "viewModeAnimated"
    // around an animated change, from its start to the end of its zoom.
    void valueWillChange(const QString &key);
    void valueDidChange(const QString &key);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void commonInit();
    void setDocumentInternal(const std::shared_ptr<PVDocument> &document);
    void clearDocument();
    void createContentController();
    void removeContentController();
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewWillLayoutSubviews();
    void scheduleRestoreViewState();
    void cancelScheduledRestoreViewState();
    void scheduledRestoreViewState();
    void startPrefetch();
    bool isGoingAway() const;
    // "Annotations Not Saved", unless it shows already.
    void alertFailedSave();
    bool isLandscape() const;
    static bool themeCardIsDark();
    void rotateKeepingPage();
    void subscribeHUDNotifications();
    void fadeHUD(double alpha, int durationMs, const std::function<void(bool)> &completion);
    void animateNavigationBarWithHUD(bool hide, bool animated);
    void restoreNavigationBarHiddenByHUD();
    void prepareNavigationBarForAppearance();
    void restoreNavigationBarOnDisappearance();
    void startViewModeZoom(bool toGrid);
    void finishViewModeZoom();
    void closeViewModeAnimatedNotice();

    PVViewControllerDelegate *m_delegate = nullptr;
    PVViewControllerHooks *m_hooks = nullptr;
    std::shared_ptr<PVDocument> m_document;
    QPointer<PVPopoverController> m_popoverController;
    QPointer<PVPopoverController> m_modalController;
    bool m_tryingToPresentController = false;
    PVReaderBars *m_bars = nullptr;
    PVReaderSearch *m_search = nullptr;
    PVReaderLinks *m_links = nullptr;
    PVDocumentController *m_documentController = nullptr;
    QColor m_tintColor;
    qint64 m_navigationBarStyle = 1;
    qint64 m_statusBarStyleSetting = 2;
    bool m_shouldHideStatusBarWithHUD = true;
    bool m_shouldHideNavigationBarWithHUD = true;
    bool m_transparentHUD = true;
    bool m_shouldTintPopovers = true;
    bool m_shouldTintAlertView = true;
    // Kept as a widget and cast on use: a pointer of the controller's own type would be formed
    // from a widget whose controller part has already gone.
    QPointer<QWidget> m_internalNavigationController;
    std::unique_ptr<PVNavigationAppearanceSnapshot> m_navigationAppearanceSnapshot;
    bool m_shouldRestoreNavigationBarStyle = true;
    UpdateSettingsForRotationBlock m_updateSettingsForRotationBlock;
    quint64 m_renderAnnotationTypes = ~quint64(0);
    PVViewControllerView *m_view = nullptr;
    PVContentView *m_contentView = nullptr;
    PVHUDView *m_HUDView = nullptr;
    PVPageScrollViewController *m_pageTransitionController = nullptr;
    PVTransitionProtocol *m_contentController = nullptr;
    QPointer<PVPasswordView> m_passwordView;
    std::unique_ptr<PVAnnotationViewCache> m_annotationViewCache;
    quint64 m_page = 0;
    quint64 m_lastHandedOutPage = PVDocument::kNotFound;
    std::optional<PVViewState> m_restoreViewStatePending;
    bool m_restoreScheduled = false;
    quint64 m_restoreGeneration = 0;

    double m_contentTopInset = 0;
    bool m_clipToPageBoundaries = true;
    bool m_scrollingEnabled = true;
    bool m_viewLockEnabled = false;
    bool m_viewLockPagingScrollViewScrollEnabled = true;
    bool m_rotationLockEnabled = false;
    bool m_lockedLandscape = false;
    bool m_textSelectionEnabled = true;
    quint64 m_lockCount = 0;
    bool m_savedRotationLock = false;
    bool m_savedViewLock = false;
    bool m_savedTextSelection = true;
    // The orientation the layout was made for; a resize across it is a rotation.
    std::optional<bool> m_laidOutLandscape;
    quint64 m_targetPageAfterRotation = 1;
    PVViewMode m_viewMode = PVViewMode::Document;
    bool m_HUDVisible = false;
    bool m_toolbarEnabled = true;
    bool m_navigationBarHidden = false;
    bool m_statusBarHidden = false;
    int m_editModeCount = 0;
    bool m_HUDVisibleBeforeEditMode = false;
    // The HUD's and the navigation bar's running fades; a newer change ends an older one.
    QPointer<QVariantAnimation> m_HUDFade;
    QPointer<QVariantAnimation> m_navigationBarFade;
    QPointer<QVariantAnimation> m_thumbnailBarFade;
    bool m_pageLabelEnabled = true;
    PVPageLabelView *m_pageLabel = nullptr;
    PVDocumentLabelView *m_documentLabel = nullptr;
    PVScrobbleBar *m_scrobbleBar = nullptr;
    PVThumbnailBar *m_thumbnailBar = nullptr;
    QPointer<PVThumbnailViewController> m_thumbnailController;
    PVOverrideClassNames m_overrideClassNames;
    QList<ZoomFlight> m_zoomFlights;
    QPointer<QVariantAnimation> m_zoomAnimation;
    bool m_viewModeAnimatedNoticeOpen = false;
    PVThumbnailBarMode m_thumbnailBarMode = PVThumbnailBarMode::ScrobbleBar;
    std::optional<QSizeF> m_thumbnailSize;
    QMarginsF m_thumbnailMargin{15, 15, 15, 15};
    bool m_documentLabelEnabled = false;
    bool m_allowToolbarTitleChange = true;
    QColor m_backgroundColor;

    bool m_isReloading = false;
    bool m_documentRectCacheLoaded = false;
    bool m_viewWillAppearAnimatedActive = false;
    bool m_viewDidAppearCalled = false;
    bool m_viewVisible = false;
    bool m_rotationActive = false;
    bool m_controllerIsBeingDismissed = false;
    bool m_dismissed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPointer<OVAlertController> m_failedSaveAlert;
};
