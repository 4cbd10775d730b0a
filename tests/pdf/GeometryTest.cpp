/*
 * Checks the page geometry functions against results worked out by hand: rotations, conversions
 * between view and PDF coordinates, page transforms, scaling, alignment, division and rounding.
 * Conversions are tested as round trips at each quarter turn, with a few fixed points to pin down
 * the direction of the axes. The tests share no state, and most comparisons after a division or a
 * transform allow a small tolerance.
 */
#include "pdf/Helper/PVGeometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(PVGeometry, RotationNormalisation)
{
    // Angles snap to a quarter turn, and the borders are not symmetric: 45 falls to 0 and 46 rises
    // to 90, but 315 already counts as 0 while 314 is still 270.
    const std::pair<int, int> cases[] = {{-90, 270}, {450, 90}, {45, 0},   {46, 90},   {135, 90},  {136, 180},
                                         {225, 180}, {226, 270}, {314, 270}, {315, 0}, {-1, 0},    {360, 0}};
    for (const auto &[angle, expected] : cases)
        EXPECT_EQ(PVNormalizeRotation(angle), expected) << angle;
    // A quarter turn swaps the origin's coordinates as well as the sides; a half turn changes
    // nothing.
    EXPECT_EQ(PVApplyRotationToSize(100, QRectF(1, 2, 3, 4)), QRectF(2, 1, 4, 3));
    EXPECT_EQ(PVApplyRotationToSize(180, QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));
}

TEST(PVGeometry, PointsRoundTripAtEveryRotation)
{
    const QRectF page(10, 20, 612, 792);
    for (const int rotation : {0, 90, 180, 270, -90, 360}) {
        const bool turned = PVNormalizeRotation(rotation) % 180 != 0;
        // The bounds are half the page's size, with the sides swapped for quarter turns, so the
        // scale is one half on both axes. The offsets 5 and 7 catch a formula that forgets the
        // origin.
        const QRectF bounds(5, 7, turned ? 396 : 306, turned ? 306 : 396);
        for (const QPointF view : {QPointF(5, 7), QPointF(100.5, 200.25), QPointF(300, 50)}) {
            const QPointF pdf = PVConvertViewPointToPDFPoint(rotation, view, page, bounds);
            const QPointF back = PVConvertPDFPointToViewPoint(rotation, pdf, page, bounds);
            EXPECT_NEAR(back.x(), view.x(), 1e-9) << rotation;
            EXPECT_NEAR(back.y(), view.y(), 1e-9) << rotation;
        }
        const QRectF viewRect(20, 30, 40, 50);
        const QRectF there = PVConvertViewRectToPDFRect(rotation, viewRect, page, bounds);
        EXPECT_TRUE(PVRectsEqualWithTolerance(PVConvertPDFRectToViewRect(rotation, there, page, bounds), viewRect, 1e-9));
    }
    // 360 uses the formulas of 0, -90 those of 270.
    const QRectF bounds(0, 0, 100, 200);
    const QRectF small(0, 0, 50, 100);
    EXPECT_EQ(PVConvertViewPointToPDFPoint(360, QPointF(10, 20), small, bounds), PVConvertViewPointToPDFPoint(0, QPointF(10, 20), small, bounds));
    EXPECT_EQ(PVConvertViewPointToPDFPoint(-90, QPointF(10, 20), small, bounds), PVConvertViewPointToPDFPoint(270, QPointF(10, 20), small, bounds));
    // The view's top left corner is the page's upper edge, y 100: the vertical axis is flipped.
    EXPECT_EQ(PVConvertViewPointToPDFPoint(0, QPointF(0, 0), small, bounds), QPointF(0, 100));
    // Empty bounds or page give zero.
    EXPECT_EQ(PVConvertViewPointToPDFPoint(0, QPointF(3, 4), small, QRectF(0, 0, 0, 10)), QPointF(0, 0));
    EXPECT_EQ(PVConvertPDFRectToViewRect(90, QRectF(1, 1, 1, 1), QRectF(), bounds), QRectF(0, 0, 0, 0));
}

TEST(PVGeometry, PageTransforms)
{
    const QRectF rect(10, 20, 100, 200);
    const QPointF p(30, 40);
    const auto expectNear = [](const QPointF &a, const QPointF &b) {
        EXPECT_NEAR(a.x(), b.x(), 1e-9);
        EXPECT_NEAR(a.y(), b.y(), 1e-9);
    };
    expectNear(PVPageTransformForRotation(0, rect).map(p), p);
    // For the point (30, 40) the three turns give (160, 30), (80, 180) and (40, 90).
    expectNear(PVPageTransformForRotation(90, rect).map(p), QPointF(200 - 40, 30));
    expectNear(PVPageTransformForRotation(180, rect).map(p), QPointF(10 + 100 - 30, 20 + 200 - 40));
    expectNear(PVPageTransformForRotation(270, rect).map(p), QPointF(40, 2 * 10 + 100 - 30));
    // The centre (5, 10) stays put while the sides swap, so the origin moves to (5 - 10, 10 - 5).
    const QRectF turned = PVRotateRectAroundCenter(90, QRectF(0, 0, 10, 20));
    EXPECT_TRUE(PVRectsEqualWithTolerance(turned, QRectF(-5, 5, 20, 10), 1e-9));
}

TEST(PVGeometry, ScalesFitsAndDistances)
{
    // An empty size scales by 1, and a single zero side is ignored: 0 by 10 in 100 by 100 gives
    // 100 / 10.
    EXPECT_EQ(PVScaleForSizeWithinSize(QSizeF(0, 0), QSizeF(5, 5)), 1);
    EXPECT_EQ(PVScaleForSizeWithinSize(QSizeF(0, 10), QSizeF(100, 100)), 10);
    // The ratios are 2 and 4 and the smaller one wins. With the first flag off, a fit that would
    // enlarge stays at 1.
    EXPECT_EQ(PVScaleForSizeWithinSizeWithOptions(QSizeF(50, 50), QSizeF(100, 200), true, false), 2);
    EXPECT_EQ(PVScaleForSizeWithinSizeWithOptions(QSizeF(50, 50), QSizeF(100, 200), false, false), 1);
    EXPECT_EQ(PVScaleForSizeWithinSizeWithOptions(QSizeF(50, 50), QSizeF(100, 200), true, true), 2);
    EXPECT_EQ(PVSizeScaledRounded(QSizeF(10.25, 3), 2), QSizeF(21, 6));

    // A vertical line: the horizontal distance, never NaN.
    EXPECT_EQ(PVDistanceFromPointToLine(QPointF(7, 3), QPointF(2, 0), QPointF(2, 10)), 5);
    EXPECT_NEAR(PVDistanceFromPointToLine(QPointF(0, 1), QPointF(0, 0), QPointF(1, 1)), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(PVDistanceFromPointToLine(QPointF(3, 5), QPointF(0, 1), QPointF(4, 1)), 4);

    // Centring gives 7.5 to 17.5, which is widened to whole numbers, 7 to 18.
    EXPECT_EQ(PVAlignRectInRect(PVRectAlignCenter, QRectF(0, 0, 10, 10), QRectF(0, 0, 25, 25)), QRectF(7, 7, 11, 11));
    // Top means the larger y here: 30 - 10 = 20.
    EXPECT_EQ(PVAlignRectInRect(PVRectAlignTopRight, QRectF(0, 0, 10, 10), QRectF(0, 0, 20, 30)), QRectF(10, 20, 10, 10));
    // An unknown alignment is treated as centred.
    EXPECT_EQ(PVAlignRectInRect(99, QRectF(0, 0, 10, 10), QRectF(0, 0, 20, 20)), QRectF(5, 5, 10, 10));
    // Fitting halves the size to 100 by 50. Plain centring would put it at y 25; with the offset
    // it lands at 20.
    EXPECT_EQ(PVAlignAndFitRect(PVRectAlignCenter, QSizeF(200, 100), QRectF(0, 0, 100, 100), QPointF(0, -10)),
              QRectF(0, 20, 100, 50));

    QRectF slice, remainder;
    // The slice takes 0 to 30, the gap of 5 belongs to neither part, and the rest starts at 35.
    PVDivideRect(&slice, &remainder, PVRectEdge::MinY, QRectF(0, 0, 100, 100), 30, 5);
    EXPECT_EQ(slice, QRectF(0, 0, 100, 30));
    EXPECT_EQ(remainder, QRectF(0, 35, 100, 65));
    QRectF only;
    // Cut from the right edge, the remainder ends at 100 - 30 - 5. A caller may pass null for a
    // part it doesn't need.
    PVDivideRect(nullptr, &only, PVRectEdge::MaxX, QRectF(0, 0, 100, 100), 30, 5);
    EXPECT_EQ(only, QRectF(0, 0, 65, 100));

    EXPECT_EQ(PVNormalizeRect(QRectF(10, 10, -5, -5)), QRectF(5, 5, 5, 5));
    EXPECT_EQ(PVRectFromTwoPoints(QPointF(5, 1), QPointF(1, 5)), QRectF(1, 1, 4, 4));
    EXPECT_TRUE(PVRectsEqualWithTolerance(QRectF(1, 2, 3, 4), QRectF(1, 2, 3, 4), 0));
    EXPECT_FALSE(PVRectsEqualWithTolerance(QRectF(1, 2, 3, 4), QRectF(1, 2, 3, 4.0001), 0));
    EXPECT_EQ(PVInvertEdgeInsets(QMarginsF(1, 2, 3, 4)), QMarginsF(-1, -2, -3, -4));
    EXPECT_EQ(PVMultiplyEdgeInsets(QMarginsF(1, 2, 3, 4), QMarginsF(2, 2, 2, 2)), QMarginsF(2, 4, 6, 8));

    // At scale 2 the grid is half a unit: 0.74 doubles to 1.48, rounds to 1 and comes back as 0.5.
    EXPECT_EQ(PVRoundRectToPixels(QRectF(0.3, 0.74, 10.26, 5), 2), QRectF(0.5, 0.5, 10.5, 5));
    // Halves round away from zero on both sides.
    EXPECT_EQ(PVRoundPointToPixels(QPointF(0.5, -0.5), 1), QPointF(1, -1));
}

} // namespace
