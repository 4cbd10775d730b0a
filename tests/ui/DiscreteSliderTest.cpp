/*
 * Checks HADiscreteSlider's geometry and values by sending it synthetic mouse events and comparing
 * results with figures worked out from its size. Positions and values are two views of one scale:
 * the track is divided evenly between ticks, and each tick stands for a whole number of increments
 * above the minimum. Layout can be read straight away, while the layer frames are read after
 * grab() has drawn the widget.
 */
#include "UiEvents.h"

#include "support/TestAppHome.h"
#include "ui/HADiscreteSlider.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A 300 × 44 slider with the default ios thumb: the track runs from 20.5 to 279.5.
struct SliderFixture : TestAppHomeFixture
{
    HADiscreteSlider slider{QRectF(0, 0, 300, 44)};
    // 22 is half the 44 height and also the middle of the track, so only the horizontal position
    // varies between events.
    QPointF at(qreal x) const { return QPointF(x, 22); }
    qreal left() const { return slider.trackRectangle().left(); }
    qreal right() const { return slider.trackRectangle().right(); }
};

TEST_F(SliderFixture, LayoutOfTrackAndTicks)
{
    // The inset of 20.5 is half the 41-wide thumb, which leaves 300 - 2 * 20.5 = 259 for the
    // track. Eleven ticks make ten gaps of 25.9, so value 0, five steps above -5, lies at 20.5 + 5
    // * 25.9 = 150.
    EXPECT_EQ(slider.trackRectangle(), QRectF(20.5, 21, 259, 2));
    ASSERT_EQ(slider.ticksAbscisses().size(), 11);
    EXPECT_EQ(slider.ticksAbscisses().first(), QPointF(20.5, 22));
    EXPECT_EQ(slider.ticksAbscisses().last(), QPointF(279.5, 22));
    // Value 0 with minimum -5 and ten segments sits half way.
    EXPECT_FLOAT_EQ(slider.thumbAbscisse(), 150.0f);

    slider.setTickCount(1);
    EXPECT_EQ(slider.ticksAbscisses().size(), 2);
    slider.setTrackStyle(ComponentStyle::rectangular);
    slider.setTrackThickness(6);
    slider.setThumbStyle(ComponentStyle::rounded);
    slider.setThumbSize(QSizeF(28, 28));
    slider.setThumbShadowRadius(3);
    slider.setThumbShadowOffset(QSizeF(0, 2));
    slider.setThumbSize(QSizeF(28, 28));
    // The shadow counts on both sides: 28 + 2 * 3 = 34 wide and 28 + 2 * (3 + 2) = 38 high. The
    // track then starts at 34 / 2 = 17, and its thickness of 6 is centred on 22, giving a top of
    // 19.
    EXPECT_EQ(slider.thumbSizeIncludingShadow(), QSizeF(34, 38));
    EXPECT_EQ(slider.trackRectangle(), QRectF(17, 19, 266, 6));
}

TEST_F(SliderFixture, TapsAtTheEndsGiveMinimumAndMaximum)
{
    const struct
    {
        float increment;
        int tickCount;
        int minimum;
        // Equals minimum + (tickCount - 1) * whole increment, as in 10 + 4 * 2 = 18 for the 2.7
        // row. It is not read when tickCount is 1.
        int expectedMaximum;
    } cases[] = {
        {1, 11, -5, 5},
        {2, 5, 0, 8},
        {2.7f, 5, 10, 18}, // only the integer part of the increment counts
        {1, 1, 3, 3},      // one tick still has two points; both ends carry whole increments
    };
    for (const auto &c : cases) {
        // A new slider for each case, so no value or setting carries over from the one before.
        HADiscreteSlider s(QRectF(0, 0, 300, 44));
        s.setIncrementValue(c.increment);
        s.setTickCount(c.tickCount);
        s.setMinimumValue(float(c.minimum));
        UiEvents::click(&s, QPointF(s.trackRectangle().left(), 22));
        EXPECT_EQ(s.value(), float(c.minimum));
        UiEvents::click(&s, QPointF(s.trackRectangle().right(), 22));
        if (c.tickCount == 1)
            EXPECT_EQ(s.value(), float(c.minimum + 1)) << "one tick";
        else
            EXPECT_EQ(s.value(), float(c.expectedMaximum)) << c.increment;
        // Beyond either end counts as that end.
        UiEvents::click(&s, QPointF(-50, 22));
        EXPECT_EQ(s.value(), float(c.minimum));
    }
}

TEST_F(SliderFixture, DragFollowsTheFingerAndSnapsOnRelease)
{
    int changes = 0;
    QObject::connect(&slider, &HADiscreteSlider::valueChanged, [&changes] { ++changes; });
    const qreal tickGap = (right() - left()) / 10;
    UiEvents::press(&slider, at(left()));
    // The press alone moves the value from 0 to -5, which accounts for the first change.
    EXPECT_EQ(slider.value(), -5);
    EXPECT_EQ(changes, 1);

    // Just before the midpoint to the next tick the value stays; just after it jumps.
    UiEvents::move(&slider, at(left() + tickGap * 0.45));
    // During the drag the thumb sits under the finger, at about 32.2, while the value stays on the
    // nearest tick; the two agree again only on release.
    EXPECT_FLOAT_EQ(slider.thumbAbscisse(), float(left() + tickGap * 0.45));
    EXPECT_EQ(slider.value(), -5);
    EXPECT_EQ(changes, 1);
    UiEvents::move(&slider, at(left() + tickGap * 0.55));
    EXPECT_EQ(slider.value(), -4);
    EXPECT_EQ(changes, 2);
    // Moving about within the same tick sends nothing more.
    UiEvents::move(&slider, at(left() + tickGap * 0.9));
    // 0.9 and 1.2 gaps both round to tick 1, which is value -4.
    UiEvents::move(&slider, at(left() + tickGap * 1.2));
    EXPECT_EQ(changes, 2);

    UiEvents::release(&slider, at(left() + tickGap * 1.2));
    EXPECT_EQ(slider.value(), -4);
    // Release moves the thumb back from 1.2 gaps to tick 1, at 20.5 + 25.9 = 46.4, without another
    // signal.
    EXPECT_NEAR(slider.thumbAbscisse(), left() + tickGap, 1e-3);
    EXPECT_EQ(changes, 2);
}

TEST_F(SliderFixture, ThumbShapesAfterDrawing)
{
    slider.grab();
    // The ios thumb's 41 × 47 frame less its shadow inset (4, 7).
    EXPECT_EQ(slider.thumbLayerFrame().size(), QSizeF(33, 33));
    EXPECT_EQ(slider.thumbLayerFrame().center(), QPointF(150, 22));
    // The coloured part runs from the track's left end to the thumb's centre: 150 - 20.5 = 129.5.
    EXPECT_EQ(slider.colorTrackLayerFrame(), QRectF(20.5, 21, 129.5, 2));

    // Below the minimum the thumb stays where it was last drawn.
    slider.setValue(-9);
    slider.grab();
    EXPECT_EQ(slider.thumbLayerFrame().center(), QPointF(150, 22));
    slider.setValue(5);
    slider.grab();
    EXPECT_EQ(slider.thumbLayerFrame().center(), QPointF(279.5, 22));

    slider.setTrackStyle(ComponentStyle::rounded);
    slider.grab();
    // With the rounded style no coloured part is left, even with the thumb at the far right.
    EXPECT_TRUE(slider.colorTrackLayerFrame().isEmpty());
}

TEST_F(SliderFixture, ValueSetterTruncatesAndIgnoresWhatIsNoNumber)
{
    int changes = 0;
    QObject::connect(&slider, &HADiscreteSlider::valueChanged, [&changes] { ++changes; });
    slider.setValue(3.9f);
    EXPECT_EQ(slider.value(), 3);
    // Truncation goes toward zero: -2.9 becomes -2, where rounding down would give -3.
    slider.setValue(-2.9f);
    EXPECT_EQ(slider.value(), -2);
    slider.setValue(NAN);
    slider.setValue(INFINITY);
    // Finite, but far beyond the range of an int, so it is ignored just like NAN and INFINITY.
    slider.setValue(1e20f);
    EXPECT_EQ(slider.value(), -2);
    slider.setMinimumValue(NAN);
    EXPECT_EQ(slider.minimumValue(), -5);
    // Setting values from code stays silent, even for the two that were accepted.
    EXPECT_EQ(changes, 0);
}

TEST_F(SliderFixture, IncrementOfZeroKeepsEveryTickAtTheMinimum)
{
    // Dividing the distance from the minimum, 2 - (-5) = 7, by this increment would give no finite
    // position, hence the isfinite checks. The thumb rests at the left end instead.
    slider.setIncrementValue(0);
    slider.setValue(2);
    EXPECT_TRUE(std::isfinite(slider.thumbAbscisse()));
    EXPECT_FLOAT_EQ(slider.thumbAbscisse(), float(left()));
    UiEvents::click(&slider, at(right()));
    EXPECT_EQ(slider.value(), -5);
    EXPECT_TRUE(std::isfinite(slider.thumbAbscisse()));
    // Drawing must also get through with a zero increment; the picture itself is not examined.
    slider.grab();
}

} // namespace
