/*
 * Drives a vertical slider that fades in over a chapter, follows its scrolling and moves it when
 * dragged. Scroll events come in through the scrollView methods: they update the slider while it
 * is visible, and while it is transparent they measure how far the reader has moved until that is
 * enough to show it. In the other direction, slider actions go to sliderChange, which sets the web
 * view's offset. A hide timer and usingSlider decide when it fades out again, and hiding restarts
 * the distance measurement.
 */
#include "epub/screens/ScrollScrubber.h"

#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderWebView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSlider>
#include <cmath>

namespace {

// QSlider holds whole numbers, so the 0 to 1 position is stored in steps of 0.0001: 0.25 becomes
// 2500.
constexpr int kScrubberSteps = 10000;

}

// The slider is made without a parent and at opacity 0, so the owner of the view has to place it
// there, and it appears only through show().
ScrollScrubber::ScrollScrubber(const QRect &frame, BookReaderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_frame(frame)
{
    m_slider = new QSlider(Qt::Vertical);
    m_slider->setObjectName(QStringLiteral("scrollScrubber"));
    m_slider->setRange(0, kScrubberSteps);
    // The track runs from top to bottom.
    m_slider->setInvertedAppearance(true);
    m_slider->setInvertedControls(true);
    m_slider->setGeometry(frame);
    m_opacity = new QGraphicsOpacityEffect(m_slider);
    // Showing and hiding animate this effect's opacity; the effect belongs to the slider and goes
    // with it.
    m_opacity->setOpacity(0);
    m_slider->setGraphicsEffect(m_opacity);
    updateColors();
    connect(m_slider, &QSlider::sliderPressed, this, &ScrollScrubber::sliderTouchDown);
    connect(m_slider, &QSlider::sliderReleased, this, &ScrollScrubber::sliderTouchUp);
    // Only what the reader does moves the chapter; a value set from the chapter does not.
    // (The action comes before the value moves.)
    connect(m_slider, &QSlider::actionTriggered, this, [this] { QMetaObject::invokeMethod(this, &ScrollScrubber::sliderChange, Qt::QueuedConnection); });
    connect(&m_hideTimer, &OVClockTimer::timeout, this, &ScrollScrubber::hide);
    connect(&m_scrollDeltaTimer, &OVClockTimer::timeout, this, &ScrollScrubber::resetScrollDelta);
}

ScrollScrubber::~ScrollScrubber()
{
    // The slider lives in the centre's view; it goes with its owner.
    delete m_slider.data();
}

BookReaderConfig *ScrollScrubber::readerConfig() const
{
    return m_container ? m_container->readerConfig() : nullptr;
}

void ScrollScrubber::setFrame(const QRect &frame)
{
    m_frame = frame;
    m_slider->setGeometry(frame);
}

qreal ScrollScrubber::alpha() const
{
    return m_opacity->opacity();
}

double ScrollScrubber::value() const
{
    return double(m_slider->value()) / kScrubberSteps;
}

// Takes a position from 0 to 1 and bounds the rest: 1.3 becomes 1, and NaN or infinity becomes 0.
// Signals are blocked meanwhile, so an update from the chapter is not announced as a change.
void ScrollScrubber::setValue(double value)
{
    // Without a range (a chapter no longer than a page) the slider stays at the top.
    const double bounded = std::isfinite(value) ? qBound(0.0, value, 1.0) : 0.0;
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(int(std::lround(bounded * kScrubberSteps)));
}

// Each colour has its own fallback, for a missing container or configuration as well as for an
// invalid colour. The track is written with its alpha, the tint without.
void ScrollScrubber::updateColors()
{
    BookReaderConfig *config = readerConfig();
    BookReader *reader = m_container ? m_container->bookReader() : nullptr;
    const QColor tint = config ? config->tintColor() : QColor();
    const QColor track = config ? (reader && reader->nightMode() ? config->nightModeSeparatorColor : config->menuSeparatorColor) : QColor();
    const QString tintName = tint.isValid() ? tint.name() : QStringLiteral("#6d8ea8");
    const QString trackName = track.isValid() ? track.name(QColor::HexArgb) : QStringLiteral("#c8c8c8");
    m_slider->setStyleSheet(QStringLiteral("QSlider::groove:vertical { width: 3px; background: %2; border-radius: 1px; }"
                                           "QSlider::add-page:vertical { background: %2; }"
                                           "QSlider::sub-page:vertical { background: %1; }"
                                           "QSlider::handle:vertical { background: %1; height: 18px; width: 18px; margin: 0 -8px; border-radius: 9px; }")
                                .arg(tintName, trackName));
}

// Starts from the present opacity, so a fade that replaces another goes on without a jump.
// Stopping the old one does not emit finished, so its pending hide step never runs.
void ScrollScrubber::fadeTo(qreal alpha, double seconds, bool thenHideAfterDelay)
{
    if (m_fade)
        m_fade->stop();
    m_targetAlpha = alpha;
    auto *fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(int(seconds * 1000));
    fade->setStartValue(m_opacity->opacity());
    fade->setEndValue(alpha);
    if (thenHideAfterDelay)
        connect(fade, &QPropertyAnimation::finished, this, [this] { hideAfterDelay(); });
    m_fade = fade;
    // The animation deletes itself when it stops, so every fade needs a new one.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// From fully hidden it fades in, and the hide countdown starts when the fade ends. Caught during a
// fade-out, at opacity 0.4 for example, it goes straight to 1. While the slider is held, that
// second path starts no countdown.
void ScrollScrubber::show()
{
    cancelHide();
    visible = true;
    if (alpha() <= 0 && m_targetAlpha <= 0) {
        fadeTo(1, showSpeed, true);
        return;
    }
    if (m_fade && m_targetAlpha < 1)
        m_fade->stop();
    m_targetAlpha = 1;
    m_opacity->setOpacity(1);
    if (!usingSlider)
        hideAfterDelay();
}

void ScrollScrubber::hideAfterDelay()
{
    cancelHide();
    m_hideTimer.start(qint64(hideDelay * 1000));
}

void ScrollScrubber::cancelHide()
{
    m_hideTimer.stop();
    // A fade-out under way stops where it is.
    if (!visible && m_fade && m_targetAlpha <= 0)
        m_fade->stop();
    visible = true;
}

void ScrollScrubber::hide()
{
    visible = false;
    // The next reveal is measured from where the chapter stands now, not from an earlier drag.
    resetScrollDelta();
    fadeTo(0, hideSpeed, false);
}

void ScrollScrubber::scrollViewWillBeginDragging(qreal offset)
{
    // Stops the pending reset, so that it can't move the start in the middle of the drag. A start
    // that is already set is kept.
    m_scrollDeltaTimer.stop();
    if (!m_scrollStart)
        m_scrollStart = offset;
}

// Only vertical reading is followed. Even a slightly opaque slider is shown again by each scroll,
// which renews its countdown; a transparent one needs enough movement first.
void ScrollScrubber::scrollViewDidScroll(qreal offset)
{
    BookReaderConfig *config = readerConfig();
    if (config && config->scrollDirection == BookReaderScrollDirection::horizontal)
        return;
    // While the reader holds the slider its value leads and the chapter follows; setting it here
    // would pull it from under the pointer.
    if (visible && !usingSlider) {
        const qreal range = scrollRange();
        setValue(range > 0 ? scrollPosition() / range : 0);
    }
    if (alpha() > 0) {
        show();
        return;
    }
    if (!delegate || !delegate->currentReaderPage() || !m_scrollStart)
        return;
    m_scrollDelta = offset - *m_scrollStart;
    if (!delegate)
        return;
    // With a page height of 800 the threshold is 160. Going from 1000 to 1170 shows the slider
    // unless the delta timer is running; going back from 1000 to 830 shows it in either case.
    const qreal threshold = 0.2 * delegate->pageHeight();
    if ((!m_scrollDeltaTimer.isActive() && *m_scrollDelta > threshold) || -*m_scrollDelta > threshold) {
        show();
        resetScrollDelta();
    }
}

void ScrollScrubber::scrollViewDidEndDecelerating()
{
    resetScrollDelta();
}

void ScrollScrubber::scrollViewDidEndScrollingAnimation()
{
    // For 500 ms after an animated scroll, forward movement doesn't bring the slider up; then the
    // timeout takes the new position as the start.
    m_scrollDeltaTimer.start(500);
}

// Stops the timer as well, so its timeout acts once per start.
void ScrollScrubber::resetScrollDelta()
{
    m_scrollDeltaTimer.stop();
    m_scrollStart = scrollPosition();
    m_scrollDelta = 0;
}

qreal ScrollScrubber::scrollRange() const
{
    BookReaderPage *page = delegate ? delegate->currentReaderPage() : nullptr;
    BookReaderWebView *view = page ? page->readerWebView() : nullptr;
    if (!view)
        return 0;
    // Content 3000 high with a page height of 800 gives 3000 - 800 + 44 = 2244. Short content
    // gives a negative range, so callers check or clamp it: 300 gives -456.
    return view->contentSize().height() - delegate->pageHeight() + 44;
}

qreal ScrollScrubber::scrollPosition() const
{
    BookReaderPage *page = delegate ? delegate->currentReaderPage() : nullptr;
    BookReaderWebView *view = page ? page->readerWebView() : nullptr;
    if (!view)
        return 0;
    BookReaderConfig *config = readerConfig();
    const bool horizontal = config && config->scrollDirection == BookReaderScrollDirection::horizontal;
    return horizontal ? view->contentOffset().x() : view->contentOffset().y();
}

void ScrollScrubber::sliderTouchDown()
{
    // Set before show(), which then starts no countdown for a slider already in view.
    usingSlider = true;
    show();
}

// Runs queued after the slider's action, when value() is already the new one. A range of 2244 at
// value 0.5 scrolls to 1122; a negative range is clamped to 0, the start of the chapter.
void ScrollScrubber::sliderChange()
{
    BookReaderPage *page = delegate ? delegate->currentReaderPage() : nullptr;
    BookReaderWebView *view = page ? page->readerWebView() : nullptr;
    if (!view)
        return;
    const qreal target = qMax<qreal>(0, scrollRange() * value());
    BookReaderConfig *config = readerConfig();
    const bool horizontal = config && config->scrollDirection == BookReaderScrollDirection::horizontal;
    view->setContentOffset(horizontal ? QPointF(target, 0) : QPointF(0, target));
}

// Letting go starts the countdown that show() held back during the drag.
void ScrollScrubber::sliderTouchUp()
{
    usingSlider = false;
    hideAfterDelay();
}
