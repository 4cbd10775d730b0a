#pragma once

#include "platform/foundation/OVClockTimer.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSlider>
#include <optional>

class BookReaderCenter;
class BookReaderConfig;
class BookReaderContainer;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// Which way the last page scroll went.
enum class ScrollDirection
{
    none,
    right,
    left,
    up,
    down
};

// The thin slider at the side of a vertically scrolled chapter: where in the chapter the reader
// is, and a drag to any place in it. Hidden while reading; it fades in once the reader has
// scrolled more than a fifth of a page (or touches it) and out a second after the last use.
// Owned by the reader centre, which puts the slider in its view, places it, and forwards the
// chapter's scrolling. Main thread only.
class ScrollScrubber : public QObject
{
    Q_OBJECT
public:
    ScrollScrubber(const QRect &frame, BookReaderContainer *container, QObject *parent = nullptr);
    ~ScrollScrubber() override;

    QPointer<BookReaderCenter> delegate;
    double showSpeed = 0.6;
    double hideSpeed = 0.6;
    double hideDelay = 1;
    bool visible = false;
    bool usingSlider = false;
    // Made without a parent; the centre adds it to its view.
    QSlider *slider() const { return m_slider.data(); }
    QRect frame() const { return m_frame; }
    void setFrame(const QRect &frame);
    std::optional<qreal> scrollStart() const { return m_scrollStart; }
    std::optional<qreal> scrollDelta() const { return m_scrollDelta; }
    bool isHideScheduled() const { return m_hideTimer.isActive(); }
    bool isScrollDeltaTimerActive() const { return m_scrollDeltaTimer.isActive(); }
    // The slider's opacity, and the one it is fading to.
    qreal alpha() const;
    qreal targetAlpha() const { return m_targetAlpha; }
    // The slider's place from 0 (top) to 1 (bottom), and setting it without moving the chapter.
    double value() const;
    void setValue(double value);

    void updateColors();
    void show();
    void hide();
    void hideAfterDelay();
    void cancelHide();

    // The chapter's scroll events, with its offset along the configured axis.
    void scrollViewWillBeginDragging(qreal offset);
    void scrollViewDidScroll(qreal offset);
    void scrollViewDidEndDecelerating();
    void scrollViewDidEndScrollingAnimation();
    void resetScrollDelta();

    // The chapter's scrollable length (its content height less a page, plus 44) and offset.
    qreal scrollRange() const;
    qreal scrollPosition() const;

    // The slider's own events (a press, a move by the reader, the release).
    void sliderTouchDown();
    void sliderChange();
    void sliderTouchUp();

private:
    BookReaderConfig *readerConfig() const;
    void fadeTo(qreal alpha, double seconds, bool thenHideAfterDelay);

    QPointer<BookReaderContainer> m_container;
    QRect m_frame;
    QPointer<QSlider> m_slider;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPointer<QPropertyAnimation> m_fade;
    qreal m_targetAlpha = 0;
    OVClockTimer m_hideTimer;
    OVClockTimer m_scrollDeltaTimer;
    std::optional<qreal> m_scrollStart;
    std::optional<qreal> m_scrollDelta;
};
