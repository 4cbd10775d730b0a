// The reader screen's HUD: when it may show or hide, its fade or slide, the navigation bar that
// goes with it, and the fade while a text box on the page is being edited.

#include "pdf/ui/Controller/PVReaderBars.h"
#include "pdf/ui/Controller/PVViewController.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/PVGlobals.h"
#include "pdf/ui/Annotations/PVFreeTextAnnotationView.h"
#include "pdf/ui/Annotations/PVVideoAnnotationView.h"
#include "pdf/ui/Controller/PVViewControllerDelegate.h"
#include "pdf/ui/Controller/PVViewControllerView.h"
#include "pdf/ui/PVBarButtonItem.h"
#include "pdf/ui/PVHUDView.h"
#include "pdf/ui/PVLabelViews.h"
#include "pdf/ui/PVPageLabelView.h"
#include "pdf/ui/Views/PVMenuController.h"
#include "pdf/ui/Views/PVScrobbleBar.h"
#include "pdf/ui/Views/PVThumbnailBar.h"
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
    if (running) {
        running->stop();
        delete running.data();
    }
    const double from = hudOpacityOf(widget);
    const auto apply = [widget](double value) { OVUIUtilities::setOpacity(widget, value); };
    if (durationMs <= 1 || !PVAnimationsAllowed() || !widget->isVisible() || qFuzzyCompare(from, opacity)) {
        apply(opacity);
        if (completion)
            completion(true);
        return nullptr;
    }
    auto *fade = new QVariantAnimation(widget);
    fade->setStartValue(from);
    fade->setEndValue(opacity);
    fade->setDuration(durationMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QVariantAnimation::valueChanged, widget, [apply](const QVariant &value) { apply(value.toDouble()); });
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

void PVViewController::subscribeHUDNotifications()
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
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

bool PVViewController::showControlsAnimated(bool animated)
{
    if (m_documentController->HUDViewMode() == PVHUDViewMode::Never)
        return false;
    return setHUDVisible(true, animated);
}

bool PVViewController::hideControlsAnimated(bool animated)
{
    if (PVBarButtonItem::isPopoverVisible() || m_documentController->HUDViewMode() == PVHUDViewMode::Always)
        return false;
    return setHUDVisible(false, animated);
}

bool PVViewController::toggleControlsAnimated(bool animated)
{
    return m_HUDVisible ? hideControlsAnimated(animated) : showControlsAnimated(animated);
}

bool PVViewController::hideControlsIfPageModeAnimated(bool animated)
{
    if (m_viewMode != PVViewMode::Document || shouldShowControls())
        return false;
    return hideControlsAnimated(animated);
}

bool PVViewController::shouldShowControls() const
{
    return m_documentController->HUDViewMode() == PVHUDViewMode::Automatic && (isFirstPage() || isLastPage());
}

void PVViewController::hidePageElementsAnimated(bool animated)
{
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(PVViewController::hidePageHUDElementsNotification(), animated);
    dismissPopoverAnimated(animated);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    if (menu->isMenuVisible())
        menu->setMenuVisible(false, animated);
}

void PVViewController::setHUDSubviewsHidden(bool hidden)
{
    for (QWidget *child : m_HUDView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setHidden(hidden);
}

bool PVViewController::setHUDVisible(bool visible, bool animated)
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    if (visible == m_HUDVisible) {
        // Shown already: a navigation bar someone hid comes back.
        if (visible && m_toolbarEnabled && m_shouldHideNavigationBarWithHUD && navigation && navigation->isNavigationBarHidden()) {
            animateNavigationBarWithHUD(false, false);
            if (m_hooks)
                m_hooks->pdfControllerDidChangeHUDVisibility(this);
        }
        return true;
    }
    const bool refused = m_delegate && (visible ? !m_delegate->pdfViewControllerShouldShowHUD(this, animated)
                                                : !m_delegate->pdfViewControllerShouldHideHUD(this, animated));
    if (refused || m_editModeCount > 0)
        return false;

    const bool effectiveAnimated = m_documentController->HUDViewAnimation() != 0 && animated && isVisible();
    const bool slide = m_documentController->HUDViewAnimation() == 2;
    const bool statusBarHidden = m_statusBarStyleSetting == 5 || !visible;
    if ((m_statusBarStyleSetting == 5 || m_shouldHideStatusBarWithHUD) && slide)
        setStatusBarAndNavigationBarHidden(statusBarHidden, kHUDAnimationDurationMs / 1000.0);
    if (visible) {
        if (m_delegate)
            m_delegate->pdfViewControllerWillShowHUD(this, animated);
        if (!slide)
            fixNavigationBarFrameAnimated(false);
        if (m_documentLabel && m_documentLabelEnabled)
            updatePositionViewPosition();
    } else if (m_delegate) {
        m_delegate->pdfViewControllerWillHideHUD(this, animated);
    }

    // Over a document that cannot be shown (locked, broken) the HUD stays: its bars are the way out.
    const bool keepShown = !visible && m_document && !m_document->isValid();
    const double target = visible || keepShown ? 1.0 : 0.0;
    m_HUDVisible = target > 0;
    // The HUD's views keep their own hidden flags (labels switched off, bars over the grid).
    m_HUDView->show();
    if (slide && m_scrobbleBar)
        m_scrobbleBar->updateToolbarAnimated(effectiveAnimated);
    updatePositionViewPosition();
    if (m_toolbarEnabled && navigation)
        animateNavigationBarWithHUD(m_shouldHideNavigationBarWithHUD && target == 0, effectiveAnimated);

    const std::weak_ptr<bool> alive = m_alive;
    fadeHUD(target, effectiveAnimated ? kHUDAnimationDurationMs : 0, [this, alive, target, effectiveAnimated](bool finished) {
        if (alive.expired() || !finished)
            return;
        if (target == 0) {
            m_HUDView->hide();
            if (m_delegate)
                m_delegate->pdfViewControllerDidHideHUD(this, effectiveAnimated);
        } else if (m_delegate) {
            m_delegate->pdfViewControllerDidShowHUD(this, effectiveAnimated);
        }
    });
    if (visible)
        fixNavigationBarFrameAnimated(false);
    if (m_hooks)
        m_hooks->pdfControllerDidChangeHUDVisibility(this);
    return true;
}

void PVViewController::fadeHUD(double alpha, int durationMs, const std::function<void(bool)> &completion)
{
    hudFadeWidget(m_HUDView, m_HUDFade, alpha, durationMs, completion);
}

// Fade: the bar fades and then gives its room to the pages (coming back it takes the room at
// once and fades in). Slide: the bar slides out and in, the pages following.
void PVViewController::animateNavigationBarWithHUD(bool hide, bool animated)
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    if (!navigation || !navigation->navigationBar())
        return;
    QWidget *bar = navigation->navigationBar();
    m_navigationBarHidden = hide;
    if (!animated) {
        hudFadeWidget(bar, m_navigationBarFade, 1.0, 0, {});
        navigation->setNavigationBarHidden(hide, false);
        return;
    }
    if (m_documentController->HUDViewAnimation() == 2) {
        hudFadeWidget(bar, m_navigationBarFade, 1.0, 0, {});
        navigation->setNavigationBarHidden(hide, true);
        return;
    }
    if (!hide) {
        const bool wasHidden = bar->isHidden();
        navigation->setNavigationBarHidden(false, false);
        if (wasHidden)
            hudFadeWidget(bar, m_navigationBarFade, 0.0, 0, {});
        hudFadeWidget(bar, m_navigationBarFade, 1.0, kHUDAnimationDurationMs, {});
        return;
    }
    const QPointer<OVNavigationController> guarded = navigation;
    const std::weak_ptr<bool> alive = m_alive;
    hudFadeWidget(bar, m_navigationBarFade, 0.0, kHUDAnimationDurationMs, [this, guarded, alive](bool finished) {
        if (!finished || !guarded)
            return;
        guarded->navigationBar()->setGraphicsEffect(nullptr);
        // A reader gone meanwhile leaves the bar to its stack.
        if (!alive.expired() && m_navigationBarHidden)
            guarded->setNavigationBarHidden(true, false);
    });
}

// The bar belongs to the stack: a reader leaving it (popped, or another screen pushed over it)
// gives it back as it found it.
void PVViewController::restoreNavigationBarHiddenByHUD()
{
    if (!m_navigationBarHidden && !m_navigationBarFade)
        return;
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    // A fade still running has not hidden the bar yet: a bar hidden meanwhile was hidden by the
    // stack's owner, whose call it stays.
    const bool fading = m_navigationBarFade && m_navigationBarFade->state() == QAbstractAnimation::Running;
    if (m_navigationBarFade) {
        m_navigationBarFade->stop();
        delete m_navigationBarFade.data();
    }
    const bool hiddenByHUD = std::exchange(m_navigationBarHidden, false) && !fading;
    if (!navigation || !navigation->navigationBar())
        return;
    navigation->navigationBar()->setGraphicsEffect(nullptr);
    if (hiddenByHUD)
        navigation->setNavigationBarHidden(false, false);
}

void PVViewController::setStatusBarAndNavigationBarHidden(bool hidden, double duration)
{
    Q_UNUSED(duration);
    m_statusBarHidden = hidden;
}

double PVViewController::hudTransparencyOffset() const
{
    // A tabbed container's band is the content's top inset already.
    return contentRect().top();
}

void PVViewController::fixNavigationBarFrameAnimated(bool animated)
{
    Q_UNUSED(animated);
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this); navigation && navigation->navigationBar())
        navigation->navigationBar()->updateGeometry();
}

void PVViewController::updateControllerNavBarTitleIfAllowed()
{
    if (!m_allowToolbarTitleChange || !m_toolbarEnabled || !m_document)
        return;
    if (OVNavigationItem *item = m_bars->barNavigationItem())
        item->setTitle(m_document->title());
}

double PVViewController::thumbnailBarHeight() const
{
    if (m_thumbnailBarMode == PVThumbnailBarMode::Thumbnails)
        return OVIsPadIdiom() ? kThumbnailBarHeightPad : kThumbnailBarHeight;
    if (m_thumbnailBarMode == PVThumbnailBarMode::ScrobbleBar && m_scrobbleBar)
        return m_scrobbleBar->scrobbleBarHeight();
    return 0;
}

void PVViewController::updateThumbnailBarFrameAnimated(bool animated)
{
    if (m_thumbnailBarMode != PVThumbnailBarMode::Thumbnails || !m_thumbnailBar)
        return;
    const bool shown = m_document && m_document->isValid() && m_viewMode == PVViewMode::Document;
    const int height = int(thumbnailBarHeight());
    m_thumbnailBar->setGeometry(0, shown ? m_view->height() - height : m_view->height(), m_view->width(), height);
    if (shown)
        m_thumbnailBar->show();
    const QPointer<PVThumbnailBar> bar = m_thumbnailBar;
    hudFadeWidget(m_thumbnailBar, m_thumbnailBarFade, shown ? 1.0 : 0.0, animated ? 250 : 0, [bar, shown](bool finished) {
        if (finished && bar && !shown)
            bar->hide();
    });
}

QSizeF PVViewController::thumbnailSize() const
{
    return m_thumbnailSize.value_or(PVCache::sharedCache()->thumbnailSize());
}

void PVViewController::setThumbnailSize(const QSizeF &size)
{
    m_thumbnailSize = size;
    // Process-wide: the cache precaches and names its thumbnails at this size from now on.
    PVCache::sharedCache()->setThumbnailSize(size);
    updateThumbnailController();
}

void PVViewController::setThumbnailMargin(const QMarginsF &margin)
{
    m_thumbnailMargin = margin;
    updateThumbnailController();
}

void PVViewController::updateThumbnailController()
{
    if (!m_thumbnailController)
        return;
    m_thumbnailController->setDocument(m_document);
    // The grid lies below the bars already (its frame is the content's).
    m_thumbnailController->setThumbnailMargin(m_thumbnailMargin);
    m_thumbnailController->setThumbnailSize(thumbnailSize());
    m_thumbnailController->setGeometry(contentRect().toRect());
    m_thumbnailController->reloadItems();
}

void PVViewController::didEnterEditModeNotification()
{
    if (m_editModeCount++ > 0)
        return;
    m_HUDVisibleBeforeEditMode = m_HUDVisible;
    if (!m_HUDVisible)
        return;
    m_HUDVisible = false;
    const std::weak_ptr<bool> alive = m_alive;
    fadeHUD(0.0, kEditModeFadeDurationMs, [this, alive](bool finished) {
        if (finished && !alive.expired() && m_editModeCount > 0)
            m_HUDView->hide();
    });
    if (m_hooks)
        m_hooks->pdfControllerDidChangeHUDVisibility(this);
}

void PVViewController::didExitEditModeNotification()
{
    if (m_editModeCount > 0)
        --m_editModeCount;
    if (m_editModeCount > 0 || !m_HUDVisibleBeforeEditMode)
        return;
    m_HUDVisibleBeforeEditMode = false;
    m_HUDVisible = true;
    m_HUDView->show();
    fadeHUD(1.0, kEditModeFadeDurationMs, {});
    if (m_hooks)
        m_hooks->pdfControllerDidChangeHUDVisibility(this);
}
