#pragma once

#include "pdf/PVReaderModes.h"
#include "pdfreader/Views/PVThumbnailBar.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class PVDocumentLabelView;
class PVPageLabelView;
class PVScrobbleBar;
class PVViewController;
class QVariantAnimation;
class QWidget;

// The HUD of one reader screen: the labels and the bottom bar over the pages, shown and hidden
// with the bars. It decides when the HUD may show or hide, fades or slides it, takes the
// navigation bar away with it and gives the bar back, fades it while a text box on the page is
// being edited, and lays its labels and bottom bar out. The reader owns it and tells it when the
// page, the document or the view mode changed. Main thread only.
class PVReaderHUD : public QObject, public PVThumbnailBarDelegate
{
    Q_OBJECT
public:
    explicit PVReaderHUD(PVViewController *reader);
    ~PVReaderHUD() override;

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
    // The bar belongs to the stack: a reader leaving it (popped, or another screen pushed over it)
    // gives it back as it found it.
    void restoreNavigationBarHiddenByHUD();
    // There is no status bar: the state is kept for callers (style setting 5 keeps it hidden).
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarAndNavigationBarHidden(bool hidden, double duration);
    // The top of the content plus the tab band of a tabbed container.
    double hudTransparencyOffset() const;
    // Lays the navigation bar out again (video views after full screen ask for it).
    void fixNavigationBarFrameAnimated(bool animated);
    // With allowToolbarTitleChange and the toolbar enabled, the title becomes the document's.
    bool allowToolbarTitleChange() const { return m_allowToolbarTitleChange; }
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
    bool isDocumentLabelEnabled() const { return m_documentLabelEnabled; }
    void setDocumentLabelEnabled(bool on);
    PVDocumentLabelView *documentLabel();
    // (The strip of thumbnails comes with the side screens.)
    PVThumbnailBarMode thumbnailBarMode() const { return m_thumbnailBarMode; }
    void setThumbnailBarMode(PVThumbnailBarMode mode);
    bool isScrobbleBarEnabled() const { return m_thumbnailBarMode == PVThumbnailBarMode::ScrobbleBar; }
    // True selects the scrobble bar, false no bottom bar.
    void setScrobbleBarEnabled(bool enabled) { setThumbnailBarMode(enabled ? PVThumbnailBarMode::ScrobbleBar : PVThumbnailBarMode::None); }
    // The scrobble bar at the bottom of the HUD, made on first use (none unless its mode is on).
    PVScrobbleBar *scrobbleBar();
    // The strip of thumbnails while the bar mode is 2; 85 high along the bottom (135 on a tablet).
    PVThumbnailBar *thumbnailBar();
    static constexpr int kThumbnailBarHeight = 85;
    static constexpr int kThumbnailBarHeightPad = 135;
    // The bottom bar's height: the thumbnail bar's (mode 2), the scrobble bar's (mode 1), else 0.
    double thumbnailBarHeight() const;
    // Mode 2: the bar shows over a valid document's pages (not over the grid), fading in or out
    // over 0.25 s when animated.
    void updateThumbnailBarFrameAnimated(bool animated);
    void thumbnailBarDidSelectPage(PVThumbnailBar *bar, quint64 page) override;

    // What the reader tells: the page changed; the pages were shown anew (a document, a reload);
    // the view mode changed (the grid numbers its tiles itself, the bars stay off it).
    void pageDidChange();
    void reloadForDocument();
    void updateForViewModeAnimated(bool animated);
    // The reader is going: its views go with it, and what the HUD still hears (the edits of text
    // boxes ending as they go, the fades) it leaves alone.
    void readerWillGo() { m_alive.reset(); }

private:
    void fadeHUD(double alpha, int durationMs, const std::function<void(bool)> &completion);
    void animateNavigationBarWithHUD(bool hide, bool animated);

    PVViewController *m_reader;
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
    PVThumbnailBarMode m_thumbnailBarMode = PVThumbnailBarMode::ScrobbleBar;
    bool m_documentLabelEnabled = false;
    bool m_allowToolbarTitleChange = true;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
