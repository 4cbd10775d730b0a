#include "pdfreader/Views/PVAttributedLabel.h"

#include "support/TestAppHome.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct AttributedLabelDelegate : PVAttributedLabelDelegate
{
    QList<QUrl> urls;
    QStringList phones;
    void attributedLabelDidSelectLinkWithURL(PVAttributedLabel *, const QUrl &url) override { urls << url; }
    void attributedLabelDidSelectLinkWithPhoneNumber(PVAttributedLabel *, const QString &number) override { phones << number; }
};

// Counts the presses that reach it past its child label.
class AttributedLabelHost : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

void attributedLabelTap(QWidget *widget, const QPointF &at)
{
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class AttributedLabelTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        QFont font;
        font.setPixelSize(14);
        label.setFont(font);
    }
    PVAttributedLabel label;
};

TEST_F(AttributedLabelTest, VerticalAlignmentPlacesOneLineInTheMiddleAtTheTopOrAtTheBottom)
{
    label.resize(300, 40);
    label.setText(QStringLiteral("Before start checklist"));
    const double g = label.sizeThatFits(QSizeF(300, 0)).height();
    ASSERT_GT(g, 10);
    ASSERT_LT(g, 40);
    struct Case
    {
        int alignment;
        double top;
    };
    for (const Case &c : {Case{PVAttributedLabel::AlignCenter, std::floor((40 - g) / 2)}, Case{PVAttributedLabel::AlignTop, 0},
                          Case{PVAttributedLabel::AlignBottom, 40 - g}}) {
        label.setVerticalAlignment(c.alignment);
        EXPECT_NEAR(label.textRect().top(), c.top, 1) << c.alignment;
        EXPECT_NEAR(label.textRect().height(), g, 1) << c.alignment;
    }
}

TEST_F(AttributedLabelTest, LinesAreCappedAndMeasuredAndShrinkingScalesFontsWithoutChangingTheText)
{
    const QString longText = QStringLiteral("Set the parking brake, check the hydraulic pressure, confirm the flaps are up and the "
                                            "trims are set for take-off before you call for the before start checklist.");
    label.resize(200, 200);
    label.setNumberOfLines(2);
    label.setText(longText);
    EXPECT_EQ(label.drawnLineCount(), 2);
    const double two = label.sizeThatFits(QSizeF(200, 0)).height();
    label.setNumberOfLines(0);
    EXPECT_GT(label.drawnLineCount(), 2);
    EXPECT_GT(label.sizeThatFits(QSizeF(200, 0)).height(), two * 1.4);

    // One line, 200 wide, the text twice that: every font at half its size, floored, not below
    // the minimum; the stored text stays as it was.
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    const QString phrase = QStringLiteral("Confirm flaps up and trims set");
    label.setText(phrase);
    const double natural = label.sizeThatFits(QSizeF(0, 0)).width();
    label.resize(int(std::ceil(natural / 2)), 30);
    EXPECT_NEAR(label.drawnFontScale(), 0.5, 0.02);
    EXPECT_EQ(label.text(), phrase);
    label.setAdjustsFontSizeToFitWidth(false);
    EXPECT_EQ(label.drawnFontScale(), 1);
}

TEST_F(AttributedLabelTest, AnEqualTextKeepsTheLayout)
{
    label.resize(300, 30);
    label.setText(QStringLiteral("Flaps"));
    label.textRect();
    const int made = label.layoutsMade();
    label.setAttributedText(PVAttributedString(label.attributedText()));
    label.textRect();
    EXPECT_EQ(label.layoutsMade(), made);
    label.setText(QStringLiteral("Gear"));
    label.textRect();
    EXPECT_GT(label.layoutsMade(), made);
}

TEST_F(AttributedLabelTest, DetectedLinksAreUnderlinedInBlueAndOnlyTapsOnThemReachTheDelegate)
{
    AttributedLabelHost host;
    host.resize(500, 40);
    auto *shown = new PVAttributedLabel(&host);
    QFont font;
    font.setPixelSize(14);
    shown->setFont(font);
    shown->resize(500, 40);
    AttributedLabelDelegate delegate;
    shown->setDelegate(&delegate);
    shown->setDataDetectorTypes(PVAttributedLabel::DetectLinks | PVAttributedLabel::DetectPhoneNumbers);
    const QString text = QStringLiteral("See www.example.org/ops or call +1 555 0100 999");
    shown->setText(text);
    ASSERT_EQ(shown->links().size(), 2);
    const PVTextLink web = shown->links().at(0);
    EXPECT_EQ(web.url, QUrl(QStringLiteral("http://www.example.org/ops")));
    EXPECT_EQ(web.location, text.indexOf(QStringLiteral("www")));
    bool underlined = false;
    for (const QTextLayout::FormatRange &range : shown->attributedText().formats)
        underlined = underlined
            || (range.start == web.location && range.length == web.length && range.format.fontUnderline()
                && range.format.foreground().color() == QColor(Qt::blue));
    EXPECT_TRUE(underlined);
    EXPECT_EQ(shown->links().at(1).phoneNumber, QStringLiteral("+1 555 0100 999"));

    // The right half of the link's last character still finds it.
    host.show();
    QFontMetricsF metrics(font);
    const double lastLeft = metrics.horizontalAdvance(text.left(web.location + web.length - 1));
    const double lastWidth = metrics.horizontalAdvance(text.mid(web.location + web.length - 1, 1));
    const QPointF onLast(shown->textRect().left() + lastLeft + lastWidth * 0.8, shown->textRect().center().y());
    EXPECT_TRUE(shown->linkAtPoint(onLast).has_value());
    attributedLabelTap(shown, onLast);
    ASSERT_EQ(delegate.urls.size(), 1);
    EXPECT_EQ(delegate.urls.first(), web.url);
    EXPECT_EQ(host.presses, 0);

    // A tap on plain words is not the label's: it reaches the widget below.
    attributedLabelTap(shown, QPointF(shown->textRect().left() + 4, shown->textRect().center().y()));
    EXPECT_EQ(delegate.urls.size(), 1);
    EXPECT_EQ(host.presses, 1);

    // A new plain text finds its links anew.
    shown->setText(QStringLiteral("No links here"));
    EXPECT_TRUE(shown->links().isEmpty());
}

}
