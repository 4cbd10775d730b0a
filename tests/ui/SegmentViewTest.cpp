/*
 * Checks the layout, selection and appearance of the segment view against numbers worked out from
 * its size, separators and margins. Each test builds its own views on the stack, adds segments and
 * then reads frames and colours, since the share of the width depends on how many segments there
 * are. Taps are sent to the segments themselves; the selection is then read from the view and from
 * a recording delegate.
 */
#include "UiEvents.h"

#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"
#include "ui/SMSegmentViewDelegate.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Keeps repeats and order, so a test can count the calls and not just see the last index.
struct RecordingDelegate : SMSegmentViewDelegate
{
    QList<int> selections;
    void segmentViewDidSelect(SMSegmentView *, int index) override { selections.append(index); }
};

QPixmap square(const QColor &colour)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(colour);
    return pixmap;
}

TEST(SegmentViewTest, OneSegmentFillsTheViewWithoutSeparators)
{
    SMSegmentView view(QRectF(0, 0, 200, 40));
    SMSegment *segment = view.addSegment(QStringLiteral("Only"));
    EXPECT_EQ(segment->frame(), QRectF(0, 0, 200, 40));
    EXPECT_TRUE(view.separatorPositions().isEmpty());
    EXPECT_EQ(view.numberOfSegments(), 1);
    // Adding a segment does not select it, not even when it is the only one.
    EXPECT_EQ(view.indexOfSelectedSegment(), SMSegmentView::NotFound);
}

TEST(SegmentViewTest, ThreeSegmentsShareTheWidthWithSeparatorsBetween)
{
    const QColor separator(255, 0, 255);
    // Two separators of width 1 leave 300 of the 302, so each segment gets 100. They start at 0,
    // 101 and 202, and a separator stands in the middle of its gap: 100 + 0.5 = 100.5, then 201.5.
    SMSegmentView view(QRectF(0, 0, 302, 40), separator, 1, {});
    for (const char *title : {"S", "M", "L"})
        view.addSegment(QString::fromLatin1(title));
    ASSERT_EQ(view.segments().size(), 3);
    const qreal expectedX[] = {0, 101, 202};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.segments().at(i)->index(), i);
        EXPECT_EQ(view.segments().at(i)->frame(), QRectF(expectedX[i], 0, 100, 40));
    }
    EXPECT_EQ(view.separatorPositions(), (QList<qreal>{100.5, 201.5}));
    // The lines are really drawn in the gaps.
    const QImage image = view.grab().toImage();
    // The first gap runs from 100 to 101, which is pixel column 100; the second is column 201.
    EXPECT_EQ(image.pixelColor(100, 20), separator);
    EXPECT_EQ(image.pixelColor(201, 20), separator);
    EXPECT_NE(image.pixelColor(50, 20), separator);

    view.setOrganiseMode(SegmentOrganiseMode::segmentOrganiseVertical);
    // The same sum now runs down the height: 302 gives three segments of 100, the third starting
    // at 202, while each takes the full width.
    view.setFrame(QRectF(0, 0, 100, 302));
    EXPECT_EQ(view.segments().at(2)->frame(), QRectF(0, 202, 100, 100));
    EXPECT_EQ(view.separatorPositions(), (QList<qreal>{100.5, 201.5}));
}

TEST(SegmentViewTest, TapsSelectAndTellTheDelegateEveryTime)
{
    SMSegmentView view(QRectF(0, 0, 302, 40));
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    for (const char *title : {"A", "B", "C"})
        view.addSegment(QString::fromLatin1(title));
    SMSegment *a = view.segments().at(0);
    SMSegment *c = view.segments().at(2);

    // A second tap on the selected segment neither deselects it nor goes unreported: index 2 must
    // arrive twice.
    UiEvents::click(c);
    UiEvents::click(c);
    EXPECT_EQ(delegate.selections, (QList<int>{2, 2}));
    EXPECT_TRUE(c->isSelected());
    EXPECT_EQ(c->currentBackgroundColour(), view.segmentOnSelectionColour());
    EXPECT_EQ(c->label()->palette().color(QPalette::WindowText), view.segmentOnSelectionTextColour());

    UiEvents::click(a);
    EXPECT_EQ(view.indexOfSelectedSegment(), 0);
    EXPECT_FALSE(c->isSelected());
    EXPECT_EQ(c->currentBackgroundColour(), view.segmentOffSelectionColour());

    // A touch that starts but never ends leaves the pressed colour until the state is next set.
    SMSegment *b = view.segments().at(1);
    UiEvents::press(b, QPointF(5, 5));
    // Compared with a filled optional, so an unset value fails just as false would.
    EXPECT_EQ(b->shouldResponse(), std::optional<bool>(true));
    EXPECT_EQ(b->currentBackgroundColour(), b->pressedSelectionColour());
    // Still the two taps on c and the one on a: a press without a release selects nothing.
    EXPECT_EQ(delegate.selections.size(), 3);
    // b was never selected, so this sets the value it already has. The setter must still restore
    // the colour; an early return for an unchanged value would leave the pressed one.
    b->setSelected(false);
    EXPECT_EQ(b->currentBackgroundColour(), view.segmentOffSelectionColour());
    // A selected segment keeps its colour under a touch.
    UiEvents::press(a, QPointF(5, 5));
    EXPECT_EQ(a->currentBackgroundColour(), view.segmentOnSelectionColour());
}

TEST(SegmentViewTest, PressedColourIsPalerAndBrighter)
{
    // Hue stays, saturation goes from 0.8 to 0.4 and value from 0.4 to 0.6. The tolerance allows
    // for the rounding in QColor's integer storage.
    SMSegmentView view(QRectF(0, 0, 100, 40), Qt::gray, 1,
                       {{QStringLiteral("OnSelectionBackgroundColour"), QColor::fromHsvF(0.5f, 0.8f, 0.4f)}});
    SMSegment *segment = view.addSegment(QStringLiteral("X"));
    float h, s, v, a;
    segment->pressedSelectionColour().getHsvF(&h, &s, &v, &a);
    EXPECT_NEAR(h, 0.5, 0.01);
    EXPECT_NEAR(s, 0.4, 0.01);
    EXPECT_NEAR(v, 0.6, 0.01);
    SMSegmentView bright(QRectF(0, 0, 100, 40), Qt::gray, 1,
                         {{QStringLiteral("OnSelectionBackgroundColour"), QColor::fromHsvF(0.2f, 1.0f, 0.9f)}});
    bright.addSegment(QStringLiteral("Y"))->pressedSelectionColour().getHsvF(&h, &s, &v, &a);
    // A value of 0.9 has little room to rise, so the result stops at 1.0, the top of the range.
    EXPECT_NEAR(v, 1.0, 0.01);
}

TEST(SegmentViewTest, TitleAndImagesAreCentredTogether)
{
    SMSegmentView view(QRectF(0, 0, 300, 40));
    SMSegment *plain = view.addSegment(QStringLiteral("Title"));
    const qreal w = plain->frame().width();
    // Without this, a label of zero width could satisfy the centring sum below and prove nothing.
    ASSERT_GT(plain->labelWidth(), 0);
    EXPECT_DOUBLE_EQ(plain->labelFrame().x(), (w - plain->labelWidth()) / 2);
    EXPECT_EQ(plain->imageViewFrame().width(), 0);

    SMSegmentView withImages(QRectF(0, 0, 300, 40));
    SMSegment *imaged = withImages.addSegment(QStringLiteral("Title"), square(Qt::red), square(Qt::blue));
    // The image is a square as high as the segment less both margins: with the default margin of
    // 5, that is 40 - 10 = 30.
    const qreal side = 40 - 2 * withImages.segmentVerticalMargin();
    // For a label 40 wide this gives (300 - 30 - 40) / 2 - 5 = 110, and the label then starts at
    // 110 + 30 + 5 = 145. The 5 moves the image left to open a gap before the title.
    const qreal x = (300 - side - imaged->labelWidth()) / 2 - 5;
    EXPECT_DOUBLE_EQ(imaged->imageViewFrame().x(), x);
    EXPECT_EQ(imaged->imageViewFrame().size(), QSizeF(side, side));
    EXPECT_DOUBLE_EQ(imaged->labelFrame().x(), x + side + 5);

    // A title too wide for the segment pushes the image to the left edge.
    SMSegmentView narrow(QRectF(0, 0, 60, 40));
    // With this title the sum above would be negative, so the image must stop at 0 instead of
    // leaving the segment.
    SMSegment *wide = narrow.addSegment(QStringLiteral("AVeryLongTitleThatCannotFit"), square(Qt::red), QPixmap());
    EXPECT_EQ(wide->imageViewFrame().x(), 0);
}

TEST(SegmentViewTest, AppearanceEntriesOfTheWrongKindKeepTheDefaults)
{
    QFont custom;
    custom.setPointSize(11);
    SMSegmentView good(QRectF(0, 0, 100, 40), Qt::red, 2,
                       {{QStringLiteral("VerticalMargin"), 8.5},
                        {QStringLiteral("OnSelectionTextColour"), QColor(Qt::yellow)},
                        {QStringLiteral("TitleFont"), custom}});
    EXPECT_EQ(good.segmentVerticalMargin(), 8.5);
    EXPECT_EQ(good.segmentOnSelectionTextColour(), QColor(Qt::yellow));
    EXPECT_EQ(good.segmentTitleFont().pointSize(), 11);
    EXPECT_EQ(good.separatorColour(), QColor(Qt::red));
    EXPECT_EQ(good.separatorWidth(), 2);

    // QVariant could turn "8" into a number and QColor could read "yellow", yet both must be
    // refused: the stored type decides, not whether a conversion exists.
    SMSegmentView bad(QRectF(0, 0, 100, 40), Qt::red, 1,
                      {{QStringLiteral("VerticalMargin"), QStringLiteral("8")},
                       {QStringLiteral("OnSelectionTextColour"), QStringLiteral("yellow")},
                       {QStringLiteral("TitleFont"), QColor(Qt::red)}});
    EXPECT_EQ(bad.segmentVerticalMargin(), 5);
    EXPECT_EQ(bad.segmentOnSelectionTextColour(), QColor(Qt::white));
    // The default font is sized in pixels, so pixelSize() is asked; pointSize() would return -1
    // for it.
    EXPECT_EQ(bad.segmentTitleFont().pixelSize(), 17);
}

TEST(SegmentViewTest, NewTitleFontReachesEverySegment)
{
    SMSegmentView view(QRectF(0, 0, 300, 40));
    view.addSegment(QStringLiteral("One"));
    view.addSegment(QStringLiteral("Two"));
    const qreal before = view.segments().at(0)->labelWidth();
    QFont large = view.segmentTitleFont();
    large.setPointSize(30);
    view.setSegmentTitleFont(large);
    for (SMSegment *segment : view.segments()) {
        EXPECT_EQ(segment->label()->font().pointSize(), 30);
        EXPECT_EQ(segment->titleFont().pointSize(), 30);
    }
    // The label width must be measured again with the new font, because the centring of the title
    // is worked out from it.
    EXPECT_GT(view.segments().at(0)->labelWidth(), before);
}

} // namespace
