// The reader screen's HUD: when it may show or hide, its fade or slide, the navigation bar that
// goes with it, the fade while a text box on the page is being edited, and its labels and bottom
// bar.
#include "pdfreader/Controller/PVReaderHUD.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/PVDocumentController.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Annotations/PVVideoAnnotationView.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVBarButtonItem.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/PVLabelViews.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/Views/PVScrobbleBar.h"
#include "pdfreader/Views/PVThumbnailBar.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVUIUtilities.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <utility>

namespace {

// The opacity a widget shows (1 without an effect).
double hudOpacityOf(QWidget *widget)
{
    // A widget with a graphics effect of another kind counts as opaque, because qobject_cast gives
    // null for it. hudFadeWidget starts from this value, so a fade that replaces a half-run one
    // goes on from what is on screen: cut at 0.4 on the way out, the way back runs from 0.4 to 1.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Fades the widget from where it stands to the opacity over the duration; a fade to 1 ends
// without an effect, so the widget draws as usual again. The completion hears whether the fade
// ran to its end (false when a newer fade took over). Returns the running fade, or none when
// the change was made at once.
QVariantAnimation *hudFadeWidget(QWidget *widget, QPointer<QVariantAnimation> &running, double opacity, int durationMs,
                                 const std::function<void(bool)> &completion)
{
    // Stopping a fade before its end does not emit finished, so the completion of the replaced
    // fade is not run. This keeps an old hide from undoing a newer show. The delete also clears
    // the QPointer, which the code below sets again only if a new fade starts.
    if (running) {
        running->stop();
        delete running.data();
    }
    const double from = hudOpacityOf(widget);
    const auto apply = [widget](double value) { OVUIUtilities::setOpacity(widget, value); };
    // In these cases the completion is called before this function returns. A widget that is not
    // visible is one of them, so a caller that wants a fade in to be seen must show the widget
    // first.
    if (durationMs <= 1 || !PVAnimationsAllowed() || !widget->isVisible() || qFuzzyCompare(from, opacity)) {
        apply(opacity);
        if (completion)
            completion(true);
        return nullptr;
    }
    // The widget is the parent: if it is deleted in mid-fade the animation goes with it, and the
    // caller's QPointer turns null.
    auto *fade = new QVariantAnimation(widget);
    fade->setStartValue(from);
    fade->setEndValue(opacity);
    fade->setDuration(durationMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QVariantAnimation::valueChanged, widget, [apply](const QVariant &value) { apply(value.toDouble()); });
    // The end value is applied once more before the completion, so a completion that hides the
    // widget or removes its effect starts from the final opacity.
    QObject::connect(fade, &QVariantAnimation::finished, widget, [apply, opacity, completion] {
        apply(opacity);
        if (completion)
            completion(true);
    });
    running = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

} // namespace

PVReaderHUD::PVReaderHUD(PVViewController *reader) : QObject(reader), m_reader(reader)
{
    // The document's title has one place by default: the navigation bar on a pad, the document
    // label elsewhere. With pad true the label starts off and title changes start on; with pad
    // false it is the other way round.
    const bool pad = OVIsPadIdiom();
    m_documentLabelEnabled = !pad;
    m_allowToolbarTitleChange = pad;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The observers hold a weak copy of m_alive. After readerWillGo() has reset it, a notification
    // that still arrives, such as an edit ending while the reader is torn down, returns before it
    // touches m_reader.
    const std::weak_ptr<bool> alive = m_alive;
    center->addObserver(this, kPVViewControllerDidEnterEditingModeNotification, [this, alive](const OVNotification &) {
        if (!alive.expired())
            didEnterEditModeNotification();
    });
    center->addObserver(this, kPVViewControllerDidExitEditingModeNotification, [this, alive](const OVNotification &) {
        if (!alive.expired())
            didExitEditModeNotification();
    });
    center->addObserver(this, PVVideoAnnotationView::fixNavigationBarFrameNotification(), [this, alive](const OVNotification &) {
        if (!alive.expired())
            fixNavigationBarFrameAnimated(true);
    });
}

PVReaderHUD::~PVReaderHUD() = default;

bool PVReaderHUD::showControlsAnimated(bool animated)
{
    // The HUD mode is tested here and not in setHUDVisible, so a direct call of
    // setHUDVisible(true) is not held back by it.
    if (m_reader->documentController()->HUDViewMode() == PVHUDViewMode::Never)
        return false;
    return setHUDVisible(true, animated);
}

bool PVReaderHUD::hideControlsAnimated(bool animated)
{
    // The mode and the popover hold back only this path; setHUDVisible(false) tests neither of
    // them.
    if (PVBarButtonItem::isPopoverVisible() || m_reader->documentController()->HUDViewMode() == PVHUDViewMode::Always)
        return false;
    return setHUDVisible(false, animated);
}

bool PVReaderHUD::toggleControlsAnimated(bool animated)
{
    // m_HUDVisible changes when a fade starts, not when it ends, so a toggle during a fade out
    // brings the HUD back.
    return m_HUDVisible ? hideControlsAnimated(animated) : showControlsAnimated(animated);
}

bool PVReaderHUD::hideControlsIfPageModeAnimated(bool animated)
{
    // False here means that nothing was tried. In Automatic mode that is so on the first and the
    // last page, while a page between them goes on to hideControlsAnimated.
    if (m_reader->viewMode() != PVViewMode::Document || shouldShowControls())
        return false;
    return hideControlsAnimated(animated);
}

bool PVReaderHUD::shouldShowControls() const
{
    return m_reader->documentController()->HUDViewMode() == PVHUDViewMode::Automatic && (m_reader->isFirstPage() || m_reader->isLastPage());
}

void PVReaderHUD::setHUDSubviewsHidden(bool hidden)
{
    // Only direct children are touched. A widget deeper down keeps its own flag, so a part hidden
    // inside a bar is still hidden when the bar comes back.
    for (QWidget *child : m_reader->HUDView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setHidden(hidden);
}

bool PVReaderHUD::setHUDVisible(bool visible, bool animated)
{
    PVReaderStyle *style = m_reader->style();
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    // When the state already matches, neither the delegate nor the edit count is asked. During an
    // edit m_HUDVisible is false, so a hide returns true here while a show goes on and is refused
    // below.
    if (visible == m_HUDVisible) {
        // Shown already: a navigation bar someone hid comes back.
        if (visible && m_toolbarEnabled && style->shouldHideNavigationBarWithHUD() && navigation && navigation->isNavigationBarHidden()) {
            animateNavigationBarWithHUD(false, false);
            if (m_reader->hooks())
                m_reader->hooks()->pdfControllerDidChangeHUDVisibility(m_reader);
        }
        return true;
    }
    // The delegate gets the caller's animated value, not the effective one worked out below, and
    // it is asked even when a running edit then refuses the change.
    const bool refused = m_reader->delegate() && (visible ? !m_reader->delegate()->pdfViewControllerShouldShowHUD(m_reader, animated)
                                                          : !m_reader->delegate()->pdfViewControllerShouldHideHUD(m_reader, animated));
    if (refused || m_editModeCount > 0)
        return false;

    // A reader that is not on screen changes at once, whatever the caller asked for, since there
    // is nobody to see the fade. The did-show and did-hide messages carry this value.
    const bool effectiveAnimated = m_reader->documentController()->HUDViewAnimation() != PVHUDViewAnimation::None && animated && m_reader->isVisible();
    const bool slide = m_reader->documentController()->HUDViewAnimation() == PVHUDViewAnimation::Slide;
    // With setting 5 the result is true for a show as well as for a hide; with other settings it
    // follows the HUD.
    const bool statusBarHidden = style->statusBarStyleSetting() == 5 || !visible;
    if ((style->statusBarStyleSetting() == 5 || style->shouldHideStatusBarWithHUD()) && slide)
        setStatusBarAndNavigationBarHidden(statusBarHidden, kHUDAnimationDurationMs / 1000.0);
    if (visible) {
        if (m_reader->delegate())
            m_reader->delegate()->pdfViewControllerWillShowHUD(m_reader, animated);
        if (!slide)
            fixNavigationBarFrameAnimated(false);
        if (m_documentLabel && m_documentLabelEnabled)
            updatePositionViewPosition();
    } else if (m_reader->delegate()) {
        m_reader->delegate()->pdfViewControllerWillHideHUD(m_reader, animated);
    }

    // Over a document that cannot be shown (locked, broken) the HUD stays: its bars are the way out.
    const bool keepShown = !visible && m_reader->document() && !m_reader->document()->isValid();
    // A hide over an invalid document gets target 1, so m_HUDVisible stays true and the navigation
    // bar is asked to stay too. The code below therefore tests target, not visible, wherever
    // something would be taken away.
    const double target = visible || keepShown ? 1.0 : 0.0;
    // The new state is stored before the layout and the fades, because updatePositionViewPosition
    // reads it to place the page label. The HUD view is then shown before the fade, since a fade
    // on a view that is not visible would jump to its end.
    m_HUDVisible = target > 0;
    // The HUD's views keep their own hidden flags (labels switched off, bars over the grid).
    m_reader->HUDView()->show();
    if (slide && m_scrobbleBar)
        m_scrobbleBar->updateToolbarAnimated(effectiveAnimated);
    updatePositionViewPosition();
    // Unless the style hides the navigation bar with the HUD, the first argument is false, also
    // for a hide: the bar is then kept or brought back.
    if (m_toolbarEnabled && navigation)
        animateNavigationBarWithHUD(style->shouldHideNavigationBarWithHUD() && target == 0, effectiveAnimated);

    const std::weak_ptr<bool> alive = m_alive;
    // The HUD view fades with the Slide setting too; only the navigation bar slides. Without
    // animation the completion runs inside this call, so the delegate hears the end before the
    // hooks are called below. With animation it comes about 330 ms later, and not at all if a
    // newer fade takes over.
    fadeHUD(target, effectiveAnimated ? kHUDAnimationDurationMs : 0, [this, alive, target, effectiveAnimated](bool finished) {
        if (alive.expired() || !finished)
            return;
        if (target == 0) {
            // Opacity 0 alone would leave the view on top of the pages and still taking mouse
            // input, so it is hidden as well.
            m_reader->HUDView()->hide();
            if (m_reader->delegate())
                m_reader->delegate()->pdfViewControllerDidHideHUD(m_reader, effectiveAnimated);
        } else if (m_reader->delegate()) {
            m_reader->delegate()->pdfViewControllerDidShowHUD(m_reader, effectiveAnimated);
        }
    });
    if (visible)
        fixNavigationBarFrameAnimated(false);
    if (m_reader->hooks())
        m_reader->hooks()->pdfControllerDidChangeHUDVisibility(m_reader);
    return true;
}

void PVReaderHUD::fadeHUD(double alpha, int durationMs, const std::function<void(bool)> &completion)
{
    // setHUDVisible and the edit mode share m_HUDFade, so the later of the two ends the earlier
    // one and takes over at its current opacity.
    hudFadeWidget(m_reader->HUDView(), m_HUDFade, alpha, durationMs, completion);
}

// Fade: the bar fades and then gives its room to the pages (coming back it takes the room at
// once and fades in). Slide: the bar slides out and in, the pages following.
void PVReaderHUD::animateNavigationBarWithHUD(bool hide, bool animated)
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    // Returning before the flag is written keeps m_navigationBarHidden from claiming a hide when
    // there was no bar to hide.
    if (!navigation || !navigation->navigationBar())
        return;
    QWidget *bar = navigation->navigationBar();
    // The flag is written before the fade starts because the fade's completion reads it.
    m_navigationBarHidden = hide;
    if (!animated) {
        // A fade to 1 with duration 0 ends a running fade and makes the bar opaque. Without it a
        // bar caught at 0.3 would keep that opacity when it is next shown.
        hudFadeWidget(bar, m_navigationBarFade, 1.0, 0, {});
        navigation->setNavigationBarHidden(hide, false);
        return;
    }
    if (m_reader->documentController()->HUDViewAnimation() == PVHUDViewAnimation::Slide) {
        hudFadeWidget(bar, m_navigationBarFade, 1.0, 0, {});
        navigation->setNavigationBarHidden(hide, true);
        return;
    }
    if (!hide) {
        // This must be read before the bar is unhidden. A bar that was really hidden is set to 0
        // first and fades in from there. One caught in mid-fade is not hidden yet, so it goes on
        // from its present opacity without a flash to 0.
        const bool wasHidden = bar->isHidden();
        navigation->setNavigationBarHidden(false, false);
        if (wasHidden)
            hudFadeWidget(bar, m_navigationBarFade, 0.0, 0, {});
        hudFadeWidget(bar, m_navigationBarFade, 1.0, kHUDAnimationDurationMs, {});
        return;
    }
    // Both the navigation controller and the reader can go during the fade, so they are guarded
    // separately: the first by a QPointer, the second by m_alive.
    const QPointer<OVNavigationController> guarded = navigation;
    const std::weak_ptr<bool> alive = m_alive;
    hudFadeWidget(bar, m_navigationBarFade, 0.0, kHUDAnimationDurationMs, [this, guarded, alive](bool finished) {
        if (!finished || !guarded)
            return;
        // The effect is removed before the bar is hidden, so that whoever shows the bar next finds
        // it opaque and not at opacity 0.
        guarded->navigationBar()->setGraphicsEffect(nullptr);
        // A reader gone meanwhile leaves the bar to its stack.
        if (!alive.expired() && m_navigationBarHidden)
            guarded->setNavigationBarHidden(true, false);
    });
}

// The bar belongs to the stack: a reader leaving it (popped, or another screen pushed over it)
// gives it back as it found it.
void PVReaderHUD::restoreNavigationBarHiddenByHUD()
{
    // The running fade is tested too: a bar fading back in has the flag at false but still carries
    // an opacity effect that has to go.
    if (!m_navigationBarHidden && !m_navigationBarFade)
        return;
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    // A fade still running has not hidden the bar yet: a bar hidden meanwhile was hidden by the
    // stack's owner, whose call it stays.
    const bool fading = m_navigationBarFade && m_navigationBarFade->state() == QAbstractAnimation::Running;
    // Whether the fade was running had to be read before this point, since the delete turns the
    // pointer null.
    if (m_navigationBarFade) {
        m_navigationBarFade->stop();
        delete m_navigationBarFade.data();
    }
    // The flag is cleared in any case, so a second call does nothing. After a finished hide it was
    // true with no fade running, so the bar is shown again. In mid-fade the result is false, and
    // only the effect is removed.
    const bool hiddenByHUD = std::exchange(m_navigationBarHidden, false) && !fading;
    if (!navigation || !navigation->navigationBar())
        return;
    navigation->navigationBar()->setGraphicsEffect(nullptr);
    if (hiddenByHUD)
        navigation->setNavigationBarHidden(false, false);
}

void PVReaderHUD::setStatusBarAndNavigationBarHidden(bool hidden, double duration)
{
    // Only the flag is stored. The navigation bar is handled by animateNavigationBarWithHUD, in
    // spite of this method's name.
    Q_UNUSED(duration);
    m_statusBarHidden = hidden;
}

double PVReaderHUD::hudTransparencyOffset() const
{
    // A tabbed container's band is the content's top inset already.
    return m_reader->contentRect().top();
}

void PVReaderHUD::fixNavigationBarFrameAnimated(bool animated)
{
    // updateGeometry only tells the bar's layout that its size may have changed, and Qt does the
    // layout itself later. There is nothing to animate.
    Q_UNUSED(animated);
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader); navigation && navigation->navigationBar())
        navigation->navigationBar()->updateGeometry();
}

void PVReaderHUD::updateControllerNavBarTitleIfAllowed()
{
    if (!m_allowToolbarTitleChange || !m_toolbarEnabled || !m_reader->document())
        return;
    if (OVNavigationItem *item = m_reader->bars()->barNavigationItem())
        item->setTitle(m_reader->document()->title());
}

double PVReaderHUD::thumbnailBarHeight() const
{
    // The height comes from the mode alone here, so it is right before the bar exists. The
    // scrobble bar is asked for its own height and counts as 0 until it is made.
    if (m_thumbnailBarMode == PVThumbnailBarMode::Thumbnails)
        return OVIsPadIdiom() ? kThumbnailBarHeightPad : kThumbnailBarHeight;
    if (m_thumbnailBarMode == PVThumbnailBarMode::ScrobbleBar && m_scrobbleBar)
        return m_scrobbleBar->scrobbleBarHeight();
    return 0;
}

void PVReaderHUD::updateThumbnailBarFrameAnimated(bool animated)
{
    if (m_thumbnailBarMode != PVThumbnailBarMode::Thumbnails || !m_thumbnailBar)
        return;
    // The bar needs a valid document and the page view. Without a document the tests stop at the
    // first one, so nothing is dereferenced.
    const bool shown = m_reader->document() && m_reader->document()->isValid() && m_reader->viewMode() == PVViewMode::Document;
    QWidget *view = m_reader->rootView();
    const int height = int(thumbnailBarHeight());
    m_thumbnailBar->setGeometry(0, shown ? view->height() - height : view->height(), view->width(), height);
    if (shown)
        m_thumbnailBar->show();
    const QPointer<PVThumbnailBar> bar = m_thumbnailBar;
    // The bar is hidden only after the fade out. If the pages come back in the meantime, the new
    // fade replaces this one and the hide is not run. The QPointer covers a bar deleted by a
    // change of mode.
    hudFadeWidget(m_thumbnailBar, m_thumbnailBarFade, shown ? 1.0 : 0.0, animated ? 250 : 0, [bar, shown](bool finished) {
        if (finished && bar && !shown)
            bar->hide();
    });
}

void PVReaderHUD::didEnterEditModeNotification()
{
    // Edits can nest: the first takes the count from 0 to 1 and fades the HUD, a second takes it
    // to 2 and returns here, so the remembered state is not overwritten with false.
    if (m_editModeCount++ > 0)
        return;
    m_HUDVisibleBeforeEditMode = m_HUDVisible;
    if (!m_HUDVisible)
        return;
    // The state is changed directly and not through setHUDVisible, so the delegate is not asked
    // and the navigation bar stays as it is.
    m_HUDVisible = false;
    const std::weak_ptr<bool> alive = m_alive;
    // The count is tested again at the end, so that an edit that ended during the 250 ms does not
    // leave the HUD view hidden.
    fadeHUD(0.0, kEditModeFadeDurationMs, [this, alive](bool finished) {
        if (finished && !alive.expired() && m_editModeCount > 0)
            m_reader->HUDView()->hide();
    });
    if (m_reader->hooks())
        m_reader->hooks()->pdfControllerDidChangeHUDVisibility(m_reader);
}

void PVReaderHUD::didExitEditModeNotification()
{
    // An exit without a matching enter leaves the count at 0 instead of making it negative, which
    // would let the next edit pass unnoticed.
    if (m_editModeCount > 0)
        --m_editModeCount;
    // The HUD comes back only after the last nested edit, and only if it was showing before the
    // first.
    if (m_editModeCount > 0 || !m_HUDVisibleBeforeEditMode)
        return;
    m_HUDVisibleBeforeEditMode = false;
    m_HUDVisible = true;
    m_reader->HUDView()->show();
    fadeHUD(1.0, kEditModeFadeDurationMs, {});
    if (m_reader->hooks())
        m_reader->hooks()->pdfControllerDidChangeHUDVisibility(m_reader);
}

PVPageLabelView *PVReaderHUD::pageLabel()
{
    // Made on first use as a child of the HUD view, which then owns it.
    if (!m_pageLabel) {
        m_pageLabel = new PVPageLabelView(m_reader->HUDView());
        m_pageLabel->setPdfController(m_reader);
        m_pageLabel->setVisible(m_pageLabelEnabled);
    }
    return m_pageLabel;
}

void PVReaderHUD::setPageLabelEnabled(bool on)
{
    if (m_pageLabelEnabled == on)
        return;
    m_pageLabelEnabled = on;
    // pageLabel() makes the label if there is none yet, which is why m_pageLabel can be used
    // directly below.
    pageLabel()->setVisible(on);
    if (on) {
        m_pageLabel->updateAnimated(false);
        updatePositionViewPosition();
    }
}

PVDocumentLabelView *PVReaderHUD::documentLabel()
{
    if (!m_documentLabel) {
        m_documentLabel = new PVDocumentLabelView(m_reader->HUDView());
        m_documentLabel->setPdfController(m_reader);
        m_documentLabel->setVisible(m_documentLabelEnabled && m_documentLabel->isVisible());
    }
    return m_documentLabel;
}

PVScrobbleBar *PVReaderHUD::scrobbleBar()
{
    if (m_thumbnailBarMode != PVThumbnailBarMode::ScrobbleBar)
        return nullptr;
    if (!m_scrobbleBar) {
        m_scrobbleBar = new PVScrobbleBar(m_reader->HUDView());
        m_scrobbleBar->setPdfController(m_reader);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        m_scrobbleBar->show();
    }
    return m_scrobbleBar;
}

PVThumbnailBar *PVReaderHUD::thumbnailBar()
{
    if (m_thumbnailBarMode != PVThumbnailBarMode::Thumbnails)
        return nullptr;
    if (!m_thumbnailBar) {
        m_thumbnailBar = new PVThumbnailBar(m_reader->document(), m_reader->HUDView());
        m_thumbnailBar->setThumbnailBarDelegate(this);
        // The bar is the context object of the connection, so deleting it in setThumbnailBarMode
        // also ends the connection.
        connect(m_reader, &PVViewController::pageChanged, m_thumbnailBar, [this](quint64 page) {
            if (m_thumbnailBar)
                m_thumbnailBar->scrollToPage(page, false);
        });
        m_thumbnailBar->show();
    }
    return m_thumbnailBar;
}

void PVReaderHUD::thumbnailBarDidSelectPage(PVThumbnailBar *, quint64 page)
{
    m_reader->setPage(page, false);
}

void PVReaderHUD::setThumbnailBarMode(PVThumbnailBarMode mode)
{
    if (m_thumbnailBarMode == mode)
        return;
    // The mode is stored first because scrobbleBar() and thumbnailBar() test it before they make
    // anything.
    m_thumbnailBarMode = mode;
    if (mode != PVThumbnailBarMode::ScrobbleBar && m_scrobbleBar) {
        // The pointers are plain ones, so they must be set to null by hand; the layout and the
        // accessors take a non-null pointer for a living bar.
        delete m_scrobbleBar;
        m_scrobbleBar = nullptr;
    }
    if (mode != PVThumbnailBarMode::Thumbnails && m_thumbnailBar) {
        delete m_thumbnailBar;
        m_thumbnailBar = nullptr;
    }
    // Called for its side effect: it makes the bar when the new mode wants it and does nothing
    // otherwise.
    scrobbleBar();
    if (PVThumbnailBar *bar = thumbnailBar()) {
        bar->setDocument(m_reader->document());
        bar->setVisible(m_reader->document() && m_reader->document()->isValid() && m_reader->viewMode() == PVViewMode::Document);
        bar->scrollToPage(m_reader->page(), false);
    }
    updatePositionViewPosition();
}

void PVReaderHUD::setDocumentLabelEnabled(bool on)
{
    if (m_documentLabelEnabled == on)
        return;
    m_documentLabelEnabled = on;
    if (on) {
        documentLabel()->updateAnimated(false);
        updatePositionViewPosition();
    } else if (m_documentLabel) {
        // The label is hidden but kept, so switching it on again reuses it.
        m_documentLabel->hide();
    }
}

// The label's top stands pageLabelDistance above the bottom edge (the bottom bar comes with the
// reader's chrome).
void PVReaderHUD::updatePositionViewPosition()
{
    QWidget *view = m_reader->rootView();
    // The title's middle 25 points below the top of the content.
    if (m_documentLabel && m_documentLabelEnabled)
        m_documentLabel->placeWithCentreY(m_reader->contentRect().top() + 25);
    // The scrobble bar along the bottom; the page label stands above it.
    double bottom = view->height();
    // isHidden() is the bar's own flag and, unlike isVisible(), does not depend on the HUD view
    // being shown, so the layout is also right while the HUD is hidden.
    if (m_scrobbleBar) {
        const int height = int(m_scrobbleBar->scrobbleBarHeight());
        m_scrobbleBar->setGeometry(0, view->height() - height, view->width(), height);
        if (!m_scrobbleBar->isHidden() && m_reader->viewMode() != PVViewMode::Thumbnails)
            bottom -= height;
    }
    // In a view 800 high, a shown thumbnail bar of 85 starts at 715 and becomes the new bottom for
    // the page label. Over the grid the bar keeps its place but the label's bottom stays at 800.
    if (m_thumbnailBar) {
        const int height = int(thumbnailBarHeight());
        m_thumbnailBar->setGeometry(0, view->height() - height, view->width(), height);
        if (!m_thumbnailBar->isHidden() && m_reader->viewMode() != PVViewMode::Thumbnails)
            bottom -= height;
    }
    // A sliding HUD takes its bar away with it: the label then stands over the bottom edge.
    if (m_reader->documentController()->HUDViewAnimation() == PVHUDViewAnimation::Slide && !m_HUDVisible)
        bottom = view->height();
    if (!m_pageLabel)
        return;
    // With the bottom at 715 and a pageLabelDistance of 30, the label's top stands at 685.
    m_pageLabel->placeWithTop(bottom - m_reader->documentController()->pageLabelDistance());
}

void PVReaderHUD::pageDidChange()
{
    // The thumbnail bar is not told here, because it follows the reader's pageChanged signal by
    // itself.
    if (m_pageLabel)
        m_pageLabel->updateAnimated(true);
}

void PVReaderHUD::reloadForDocument()
{
    const std::shared_ptr<PVDocument> &document = m_reader->document();
    const bool barsShown = document && document->isValid() && m_reader->viewMode() == PVViewMode::Document;
    // Switched-on labels and the bar of the current mode are made here if they do not exist yet,
    // through their accessors.
    if (m_pageLabelEnabled) {
        pageLabel()->updateAnimated(false);
        updatePositionViewPosition();
    }
    if (m_documentLabelEnabled)
        documentLabel()->updateAnimated(false);
    if (PVScrobbleBar *bar = scrobbleBar()) {
        bar->setVisible(barsShown);
        bar->setPage(m_reader->page());
        bar->updateToolbarAnimated(false);
    }
    if (PVThumbnailBar *bar = thumbnailBar()) {
        bar->setDocument(document);
        bar->setVisible(barsShown);
        bar->scrollToPage(m_reader->page(), false);
    }
    // Laid out again at the end, because the page label's place depends on whether the bars were
    // just shown or hidden.
    updatePositionViewPosition();
}

void PVReaderHUD::updateForViewModeAnimated(bool animated)
{
    const bool grid = m_reader->viewMode() == PVViewMode::Thumbnails;
    const bool barsShown = m_reader->document() && m_reader->document()->isValid() && !grid;
    // The members are used here instead of the accessors, so a change of view mode makes no new
    // bar or label.
    if (m_scrobbleBar)
        m_scrobbleBar->setVisible(barsShown);
    // This comes before the layout at the end, which reads the bar's hidden flag and sets its
    // final geometry.
    updateThumbnailBarFrameAnimated(animated);
    // The grid numbers its tiles itself.
    if (m_pageLabel)
        m_pageLabel->setVisible(m_pageLabelEnabled && !grid);
    updatePositionViewPosition();
}
