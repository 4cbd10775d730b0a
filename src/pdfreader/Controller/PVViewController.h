#pragma once

#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVViewState.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdf/PVDocumentController.h"
#include "pdf/PVReaderModes.h"
#include "pdfreader/Controller/PVAnnotationTableViewController.h"
#include "pdfreader/Controller/PVBookmarkViewController.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVWebViewControllerDelegate.h"
#include "pdfreader/PVPasswordView.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVThumbnailBar.h"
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
class QWidgetAction;
class PVHUDView;
class PVMenuItem;
class PVPageScrollViewController;
class PVReaderBars;
class PVReaderGrid;
class PVReaderHUD;
class PVReaderLinks;
class PVReaderLocks;
class PVReaderPresentation;
class PVReaderStyle;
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
class OVPopoverContentViewController;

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
//
// Its parts are classes of their own: its bars (PVReaderBars), its HUD (PVReaderHUD), its look
// (PVReaderStyle), the grid (PVReaderGrid) and its locks (PVReaderLocks), each reached from it; its
// popovers and sheets (PVReaderPresentation) and its links (PVReaderLinks), which a caller reaches
// through the reader's own methods; and its search (PVReaderSearch), the search screens' delegate.
// The reader itself hands the events of its views on to its delegate. The settings of the reading
// itself are its PVDocumentController's.
class PVViewController : public QWidget, public PVPasswordViewDelegate, public PVAnnotationViewUpdating, public PVOutlineViewControllerDelegate, public PVBookmarkViewControllerDelegate,
                         public PVAnnotationTableViewControllerDelegate,
                         public PVWebViewControllerDelegate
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
    // The view and rotation locks, text selection and the lock of the drawing modes.
    PVReaderLocks *locks() const { return m_locks; }
    PVViewMode viewMode() const { return m_viewMode; }
    // Unchanged while the password panel shows.
    void setViewMode(PVViewMode mode) { setViewMode(mode, false); }
    void setViewMode(PVViewMode mode, bool animated);
    void updateViewModeAnimated(bool animated);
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
    // The grid of thumbnails (view mode 1) and the switch between it and the pages.
    PVReaderGrid *grid() const { return m_grid; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool isRotationActive() const { return m_rotationActive; }

    // ---- PDF actions and links ----
    // Runs the action and its chain of next actions (each action once); whether the first was
    // handled so that a controller offering it may close.
    bool executePDFAction(const std::shared_ptr<PVAction> &action, const QRectF &targetRect, quint64 page);
    // Asks before a URL leaves the app for another application; false for web and file URLs and
    // for what the desktop cannot open. The web screen hands over what it does not load here;
    // done runs when a button of the question is chosen.
    bool handleExternalURL(const QUrl &url, const std::function<void()> &done) override;
    bool handleExternalURL(const QUrl &url) { return handleExternalURL(url, {}); }
    // A new reader screen for the document with this screen's reading settings (not its
    // delegate): a linked file asked for "modal" opens in one, on a sheet over this one.
    std::unique_ptr<PVViewController> createNewControllerForDocument(const std::shared_ptr<PVDocument> &document) const;
    // The screen that presents the reader's sheets (the presentation's).
    QWidget *masterViewController() override;

    // ---- Presenting: popover cards and sheets, the popover kept ----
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
    bool isTryingToPresentController() const;
    // The sheet of the last presentModalViewController once it shows.
    PVPopoverController *modalController() const;
    // The popover the reader shows, while it shows.
    PVPopoverController *popoverController() const;
    // Keeps the popover (or none), closing a different one held until now at once; the reader's
    // navigation bar stays usable beside it.
    void setPopoverController(PVPopoverController *popover);
    // Closes the popover shown; whether there was one.
    bool dismissPopoverAnimated(bool animated);
    // Menus, selections and popovers over the pages go (before a bar item presents, on a mode
    // change): posts "kPVHidePageHUDElements" with the animated flag.
    void hidePageElementsAnimated(bool animated);
    // Hides the controls, then the page elements; whether the controls' change was carried out.
    bool hideControlsAndPageElementsAnimated(bool animated);
    // Whether the delegate lets the reader show the controller (yes without a delegate).
    bool delegateShouldShowController(QWidget *controller, QWidget *embedded, bool animated);
    // The topmost sheet the master shows goes, animated.
    void closeModalView();

    // ---- Style: the tint and bar style on the reader's bars and the screens it presents ----
    PVReaderStyle *style() const { return m_style; }

    // ---- Bar items: the reader's own items and the tool bars they stand in ----
    PVReaderBars *bars() const { return m_bars; }
    // What a container of the reader places beside the reader's own items.
    PVAnnotationBarButtonItem *annotationButtonItem();
    QList<QAction *> rightBarButtonItems() const;
    void setLeftBarButtonItems(const QList<QAction *> &items);
    void setRightBarButtonItems(const QList<QAction *> &items);

    // ---- The HUD: labels and bottom bar over the pages, shown and hidden with the bars ----
    PVReaderHUD *hud() const { return m_hud; }

    // ---- The delegate hears the events of the page views, scroll views and annotation views ----
    // Each is handed on with the reader as sender; without a delegate each gives the reader's own
    // answer (allowed, not handled, the items as they are).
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
    bool delegateDidTapOnAnnotation(const PVAnnotationRef &annotation, const QPointF &annotationPoint, QWidget *annotationView, PVPageView *pageView,
                                    const QPointF &viewPoint);
    bool delegateShouldDisplayAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView);
    PVLinkAnnotationBaseView *delegateAnnotationViewForAnnotation(PVLinkAnnotationBaseView *view, const PVAnnotationRef &annotation,
                                                                  PVPageView *pageView);
    void delegateWillShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView);
    void delegateDidShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView);
    bool delegateShouldSelectAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView);
    void delegateDidSelectAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView);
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
    void viewModeChanged(PVViewMode mode);
    // The popover the reader keeps changed.
    void popoverControllerChanged();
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
    void rotateKeepingPage();
    void closeViewModeAnimatedNotice();

    PVViewControllerDelegate *m_delegate = nullptr;
    PVViewControllerHooks *m_hooks = nullptr;
    std::shared_ptr<PVDocument> m_document;
    PVReaderBars *m_bars = nullptr;
    PVReaderSearch *m_search = nullptr;
    PVReaderLinks *m_links = nullptr;
    PVReaderHUD *m_hud = nullptr;
    PVReaderPresentation *m_presentation = nullptr;
    PVReaderStyle *m_style = nullptr;
    PVReaderGrid *m_grid = nullptr;
    PVReaderLocks *m_locks = nullptr;
    PVDocumentController *m_documentController = nullptr;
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
    // The orientation the layout was made for; a resize across it is a rotation.
    std::optional<bool> m_laidOutLandscape;
    quint64 m_targetPageAfterRotation = 1;
    PVViewMode m_viewMode = PVViewMode::Document;
    PVOverrideClassNames m_overrideClassNames;
    bool m_viewModeAnimatedNoticeOpen = false;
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
