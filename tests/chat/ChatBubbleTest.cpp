// The chat's drawn parts as values: the bubble's side, colours, paddings and menu for each kind
// of message, its UTC time, its outline point by point, and the progress ring's label.
#include "chat/screens/OVPeerStoreChatMessageBubbleShape.h"
#include "chat/screens/OVPeerStoreChatMessageBubbleView.h"
#include "chat/screens/OVPeerStoreChatProgressView.h"
#include "support/TestAppHome.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainterPath>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using MenuItem = OVPeerStoreChatMessageBubbleView::MenuItem;
using Padding = OVPeerStoreChatMessageBubbleView::Padding;

class ChatBubbleTest : public TestAppHomeFixture
{
};

// Builds a bubble from the fields these tests vary. The local user is "me", so a sender "me" makes
// the message one's own and another id makes it a peer's. The image tokens are mere placeholders:
// their presence is what counts, nothing is fetched.
OVPeerStoreChatMessageBubbleView chatBubbleOf(const QString &sender, bool thumbnail, bool large, const QString &text = "hi")
{
    OVPeerStoreChatMessageBubbleView bubble;
    bubble.messageUser.message.id = "m";
    bubble.messageUser.message.userId = sender;
    bubble.messageUser.message.text = text;
    bubble.messageUser.message.createdOn = QDateTime::currentDateTimeUtc();
    if (thumbnail)
        bubble.messageUser.message.thumbnailImageToken = QVariantMap{{"id", "t"}};
    if (large)
        bubble.messageUser.message.largeImageToken = QVariantMap{{"id", "l"}};
    bubble.messageUser.user = OVPeerStoreChatUser(sender, "Device", "B");
    bubble.localUserId = QString("me");
    return bubble;
}

TEST_F(ChatBubbleTest, EachKindOfMessageHasItsSideColoursPaddingsAndMenu)
{
    // The colour expected for one's own bubbles is looked up in the night theme, whichever theme
    // is current. It is checked for validity first, since comparing with an invalid colour would
    // say nothing about the bubble.
    const QColor accent = OVThemeManager::sharedThemeManager()->nightTheme()->colorForName("synchronizeButtonColor");
    ASSERT_TRUE(accent.isValid());
    struct Case
    {
        const char *name;
        QString sender;
        bool thumbnail;
        bool large;
        bool acceptLargeImages;
        bool editing;
        bool own;
        Padding padding;
        QList<MenuItem> menu;
    };
    // Editing empties the menu, for text and image alike. A peer's image can be viewed only when
    // large images are accepted, and a large image without a thumbnail gets neither the menu entry
    // nor the padding of 80: the thumbnail is what makes a bubble count as an image there.
    const Case cases[] = {
        {"own text", "me", false, false, false, false, true, {-4, 20, 8, 20}, {MenuItem::Edit, MenuItem::Delete}},
        {"own image", "me", true, true, false, false, true, {-4, 80, 8, 20}, {MenuItem::ViewImage, MenuItem::Delete}},
        {"own image while editing", "me", true, true, false, true, true, {-4, 80, 8, 20}, {}},
        {"own text while editing", "me", false, false, false, true, true, {-4, 20, 8, 20}, {}},
        {"other's image, large images refused", "peer", true, true, false, false, false, {16, 20, 0, 80}, {}},
        {"other's image, large images taken", "peer", true, true, true, false, false, {16, 20, 0, 80}, {MenuItem::ViewImage}},
        {"other's large image without thumbnail", "peer", false, true, true, false, false, {16, 20, 0, 20}, {}},
        {"other's text", "peer", false, false, true, false, false, {16, 20, 0, 20}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OVPeerStoreChatMessageBubbleView bubble = chatBubbleOf(c.sender, c.thumbnail, c.large);
        bubble.acceptLargeImages = c.acceptLargeImages;
        bubble.isEditing = c.editing;
        EXPECT_EQ(bubble.isOwn(), c.own);
        EXPECT_EQ(bubble.padding(), c.padding);
        EXPECT_EQ(bubble.menuItems(), c.menu);
        EXPECT_EQ(bubble.bubbleColor(), c.own ? accent : QColor::fromRgbF(142 / 255.0, 142 / 255.0, 147 / 255.0, 0.2));
        // rgb() leaves out the alpha and the way the colour was specified, so only the red, green
        // and blue values are compared.
        EXPECT_EQ(bubble.textColor().rgb(), c.own ? QColor(Qt::white).rgb() : QColor(Qt::black).rgb());
        EXPECT_EQ(bubble.senderText(), c.own ? QString() : QString("Device B"));
        // One's own bubble stands at the trailing edge of its row, others' at the leading edge.
        const QRectF row(0, 0, 800, bubble.height(800));
        // The row is as high as the bubble asks for at the same width of 800. A trailing padding
        // of 20 then puts the right edge of one's own bubble at 780, and a leading padding of 20
        // puts a peer's left edge at 20.
        const QRectF placed = bubble.bubbleRect(row);
        if (c.own)
            EXPECT_DOUBLE_EQ(placed.right(), 800 - c.padding.trailing);
        else
            EXPECT_DOUBLE_EQ(placed.left(), c.padding.leading);
    }

    // Without a local chat user nothing is one's own: no edit, no delete.
    OVPeerStoreChatMessageBubbleView anonymous = chatBubbleOf("me", false, false);
    // The sender stays "me", so only the missing local id can turn isOwn() to false.
    anonymous.localUserId.reset();
    EXPECT_FALSE(anonymous.isOwn());
    EXPECT_TRUE(anonymous.menuItems().isEmpty());

    // An empty text has no text line: the bubble is the time alone, lower than with a text.
    OVPeerStoreChatMessageBubbleView empty = chatBubbleOf("me", false, false, "");
    EXPECT_LT(empty.height(600), chatBubbleOf("me", false, false, "x").height(600));
    // A long text wraps inside the row instead of running out of it.
    OVPeerStoreChatMessageBubbleView longText = chatBubbleOf("peer", false, false, QString(4000, QLatin1Char('w')));
    // The 4000 letters hold no space, so the text fits only if it is broken inside the word. The
    // bound is the row's width less the padding of 20.
    EXPECT_LE(longText.bubbleRect(QRectF(0, 0, 400, 10)).right(), 400 - 20);
    // Compared with the bubble of the short text "hi", the height shows that the lines were added
    // and not cut off.
    EXPECT_GT(longText.height(400), 10 * chatBubbleOf("peer", false, false).height(400));
}

TEST_F(ChatBubbleTest, TheTimeIsUtcWhateverTheDevicesZoneAndOthersTextFollowsTheTheme)
{
    // A null value means that TZ was not set, which is not the same as set but empty; the
    // restoring below tells the two apart.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14
    // The C library keeps the zone it has read, so tzset() is needed after each change of TZ, here
    // and after the restoring.
    tzset();
    // In the zone set above this instant is 13:59:30 on the next day, so a local time would show
    // as "13:59". The 30 seconds also tell cutting from rounding, which would give "00:00".
    const QDateTime late(QDate(2026, 3, 1), QTime(23, 59, 30), Qt::UTC);
    EXPECT_EQ(OVPeerStoreChatMessageBubbleView::timeText(late), "23:59");
    // The same instant handed over as a local time has to be turned back to UTC before it is
    // formatted.
    EXPECT_EQ(OVPeerStoreChatMessageBubbleView::timeText(late.toLocalTime()), "23:59");
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();

    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Each turn ends with nextTheme(), so the colour is checked under the theme found at the start
    // and again after one switch.
    for (int i = 0; i < 2; ++i) {
        const bool night = themes->currentTheme() == themes->nightTheme();
        EXPECT_EQ(OVPeerStoreChatMessageBubbleView::leftBubbleTextColorForCurrentTheme(), night ? QColor(Qt::white) : QColor(Qt::black));
        themes->nextTheme();
    }
}

TEST(ChatBubbleShapeTest, TheOutlineFollowsItsPointsAndTheRightSideIsItsMirror)
{
    const qreal w = 200;
    const qreal h = 80;
    struct Point
    {
        // QPainterPath stores a curve as three elements: CurveToElement holds the first control
        // point, and the two CurveToDataElement entries hold the second control point and the end
        // point.
        QPainterPath::ElementType type;
        qreal x;
        qreal y;
    };
    using E = QPainterPath::ElementType;
    // The left-hand outline for a box of w by h with its origin at 0,0, in drawing order: bottom
    // edge, right side, top, left side, then the tail at the lower left. The tail reaches slightly
    // out of the box, to x = -0.05 and, as a control point, to y = h + 0.5.
    const QList<Point> left = {
        {E::MoveToElement, 25, h},
        {E::LineToElement, w - 20, h},
        {E::CurveToElement, w - 8, h}, {E::CurveToDataElement, w, h - 8}, {E::CurveToDataElement, w, h - 20},
        {E::LineToElement, w, 20},
        {E::CurveToElement, w, 8}, {E::CurveToDataElement, w - 8, 0}, {E::CurveToDataElement, w - 20, 0},
        {E::LineToElement, 21, 0},
        {E::CurveToElement, 12, 0}, {E::CurveToDataElement, 4, 8}, {E::CurveToDataElement, 4, 20},
        {E::LineToElement, 4, h - 11},
        {E::CurveToElement, 4, h - 1}, {E::CurveToDataElement, 0, h}, {E::CurveToDataElement, 0, h},
        {E::LineToElement, -0.05, h - 0.01},
        {E::CurveToElement, 4, h + 0.5}, {E::CurveToDataElement, 8, h - 1}, {E::CurveToDataElement, 11, h - 4},
        {E::CurveToElement, 16, h}, {E::CurveToDataElement, 20, h}, {E::CurveToDataElement, 25, h},
    };
    for (const auto side : {OVPeerStoreChatMessageBubbleShape::Side::Left, OVPeerStoreChatMessageBubbleShape::Side::Right}) {
        // The rectangle starts at 30,40 while the expected points start at 0,0: the path takes
        // only the size from it, and placing the outline is left to the caller.
        const QPainterPath path = OVPeerStoreChatMessageBubbleShape{side}.path(QRectF(30, 40, w, h));
        // Asserted, not just expected, because the loop below uses the path's index to read the
        // list of points.
        ASSERT_EQ(path.elementCount(), left.size());
        // A QPainterPath fills by the odd-even rule unless told otherwise, so the shape has to set
        // this itself.
        EXPECT_EQ(path.fillRule(), Qt::WindingFill);
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            const Point &expected = left.at(i);
            // Mirroring changes x alone: the start at 25 becomes 200 - 25 = 175, and the tail's
            // -0.05 becomes 200.05. Types and order stay the same.
            const qreal x = side == OVPeerStoreChatMessageBubbleShape::Side::Left ? expected.x : w - expected.x;
            EXPECT_EQ(element.type, expected.type) << i;
            EXPECT_NEAR(element.x, x, 1e-9) << i;
            EXPECT_NEAR(element.y, expected.y, 1e-9) << i;
        }
    }
}

TEST(ChatProgressLabelTest, TheNumberAndTheSignAndTheirSizes)
{
    struct Case
    {
        double progress;
        const char *number;
    };
    // The percentage is rounded, not cut: 42.4 gives "42", and 99.5 already gives "100", before
    // the transfer is complete.
    for (const Case c : {Case{0.424, "42"}, Case{1.0, "100"}, Case{0.0, "0"}, Case{0.995, "100"}}) {
        const OVPeerStoreChatPercentageLabel label{c.progress, 240, 1.0};
        EXPECT_EQ(label.numberText(), c.number);
    }
    EXPECT_EQ(OVPeerStoreChatPercentageLabel::signText(), "%");
    // The expected sizes follow from the second and third values: the number takes 0.3 and the
    // sign 0.2 of their product. So 240 gives 72 and 48, 100 gives 30 and 20, and 240 with 1.5
    // gives 108 and 72.
    const OVPeerStoreChatPercentageLabel preview{0.5, 240, 1.0};
    EXPECT_EQ(preview.numberFont().pixelSize(), 72);
    EXPECT_EQ(preview.signFont().pixelSize(), 48);
    EXPECT_TRUE(preview.numberFont().bold());
    const OVPeerStoreChatPercentageLabel bubble{0.5, 100, 1.0};
    EXPECT_EQ(bubble.numberFont().pixelSize(), 30);
    EXPECT_EQ(bubble.signFont().pixelSize(), 20);
    const OVPeerStoreChatPercentageLabel larger{0.5, 240, 1.5};
    EXPECT_EQ(larger.numberFont().pixelSize(), 108);
    EXPECT_EQ(larger.signFont().pixelSize(), 72);

    // The arc starts at the top: at a quarter the ring's top-right is drawn, its top-left is not.
    OVPeerStoreChatProgressView ring(240, 28.8);
    // The widget is never shown, so no layout gives it a size. At 240 its middle is x = 120, and
    // the two pixels read below lie 30 to either side of it.
    ring.resize(240, 240);
    ring.setProgress(0.25);
    const QImage image = ring.grab().toImage();
    // The arc is drawn opaque, the track at half opacity.
    EXPECT_GT(image.pixelColor(150, 14).alpha(), 230);
    // Half opacity is an alpha of about 128; the limits of 160 and 230 leave room for smoothed
    // edges and still keep track and arc apart.
    EXPECT_LT(image.pixelColor(90, 14).alpha(), 160) << "the faint track only";
    ring.setProgress(7); // clamped
    EXPECT_EQ(ring.progress(), 1.0);
}

// The bubble is as large as its text in the font it is painted with, also once the app's font has
// changed after the first rows were measured (the theme sets it as the app starts).
TEST_F(ChatBubbleTest, TheBubbleHoldsItsWholeTextInTheFontItIsPaintedWith)
{
    // The application font is shared by the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QFont before = QApplication::font();
    // The texts cover a short line, right-to-left letters, symbols that may come from a fallback
    // font, a text too long for one line and an explicit line break.
    const QStringList texts{QStringLiteral("A4 while B is off"),
                            QStringLiteral("ok"),
                            QStringLiteral("\u05D4\u05DE\u05D8\u05D5\u05E1 \u05DE\u05D5\u05DB\u05DF"),
                            QStringLiteral("\u2708\uFE0F boarding \U0001F6EB done"),
                            QStringLiteral("fuel 12.4 t, ZFW 61.2 t, TOW 73.6 t, trip 9.8 t, alternate LSZH, final reserve 30 min, "
                                           "contingency 5 %, extra 0.5 t at the captain's request"),
                            QStringLiteral("first line\nsecond, a longer line")};
    for (const QString &text : texts)
        chatBubbleOf("peer", false, false, text).height(700);
    // The loop above measured each text in the old font and dropped the result. Sizes remembered
    // from then would be too small for this font and fail the checks below.
    QFont wider(QStringLiteral("DejaVu Sans Mono"));
    QApplication::setFont(wider);
    const QFontMetricsF painted(OVPeerStoreChatMessageBubbleView::textFont());
    // Makes sure the new font really is wider at the same 17 pixels. If it were missing and
    // replaced by a similar one, the test would pass without proving anything.
    ASSERT_GT(painted.horizontalAdvance(texts.first()), QFontMetricsF([&] {
                  QFont f = before;
                  f.setPixelSize(17);
                  return f;
              }()).horizontalAdvance(texts.first()));
    for (const bool own : {false, true}) {
        for (const QString &text : texts) {
            SCOPED_TRACE((own ? "own: " : "other's: ") + text.toStdString());
            const OVPeerStoreChatMessageBubbleView bubble = chatBubbleOf(own ? "me" : "peer", false, false, text);
            // The same bubble without text; taking its height away leaves what the text line adds
            // to the row.
            const OVPeerStoreChatMessageBubbleView empty = chatBubbleOf(own ? "me" : "peer", false, false, QString());
            const qreal rowHeight = bubble.height(700);
            const QRectF placed = bubble.bubbleRect(QRectF(0, 0, 700, rowHeight));
            // The text has 16 on either side inside the bubble.
            const qreal textWidth = placed.width() - 2 * 16;
            // What the painter needs at the width the text is given: every line, whole.
            const QRectF needed = painted.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
            EXPECT_LE(needed.width(), textWidth + 0.01);
            // The text has to add its own height and 12 more: the 2 taken off on the left and the
            // 6 + 4 on the right. The 0.01 absorbs rounding.
            EXPECT_GE(rowHeight - empty.height(700) - 2, needed.height() + 6 + 4 - 0.01);
            // Of the row's 700, 40 go to the paddings of 20 on both sides and 32 to the insets of
            // 16, which leaves 628. Only a text without a line break that fits there must stay on
            // one line.
            if (!text.contains('\n') && painted.horizontalAdvance(text) <= 700 - 40 - 32) {
                EXPECT_GE(textWidth, painted.horizontalAdvance(text) - 0.01) << "one line, not wrapped";
            }
        }
    }
    QApplication::setFont(before);
}

}
