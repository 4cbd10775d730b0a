// The connection dot pulses only while it is on show, at a capped frame rate, with the opacity
// curve of an endless, auto-reversing ease-out animation from 0.8 to 0.2 over 1.5 s.
#include "UiTestHome.h"

#include "support/TestWait.h"
#include "ui/OVConnectedCircleView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QVBoxLayout>

namespace {

class ConnectedCirclePaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(ConnectedCircleView, ThePulseGoesFromEightTenthsToTwoTenthsAndBackWithoutEnd)
{
    struct Case
    {
        qint64 ms;
        qreal opacity;
    };
    for (const Case &c : {Case{0, 0.8}, Case{1500, 0.2}, Case{3000, 0.8}, Case{4500, 0.2}, Case{6000, 0.8}})
        EXPECT_NEAR(OVConnectedCircleView::pulseOpacityAt(c.ms), c.opacity, 1e-9) << c.ms;
    // Easing out: most of the way is made early on, and the way back mirrors the way forth.
    EXPECT_LT(OVConnectedCircleView::pulseOpacityAt(750), 0.5);
    EXPECT_NEAR(OVConnectedCircleView::pulseOpacityAt(750), OVConnectedCircleView::pulseOpacityAt(2250), 1e-9);
    for (qint64 ms = 0; ms < 1500; ms += 50)
        EXPECT_GT(OVConnectedCircleView::pulseOpacityAt(ms), OVConnectedCircleView::pulseOpacityAt(ms + 50)) << ms;
}

class ConnectedCircleViewTest : public UiTestHome
{
};

TEST_F(ConnectedCircleViewTest, TheConnectionDotPulsesOnlyOnShowAndAtAFewFramesASecond)
{
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    auto *dot = new OVConnectedCircleView;
    layout->addWidget(dot);
    EXPECT_FALSE(dot->isPulsing()) << "a dot never shown does not pulse";
    screen.show();
    ASSERT_TRUE(TestWait::until([dot] { return dot->isPulsing(); }));

    ConnectedCirclePaintCounter counter;
    dot->installEventFilter(&counter);
    QElapsedTimer watched;
    watched.start();
    TestWait::processEventsFor(1000);
    const qint64 seconds = qMax<qint64>(1, watched.elapsed() / 1000);
    EXPECT_GT(counter.paints, 0) << "the dot moves";
    EXPECT_LE(counter.paints, seconds * (OVConnectedCircleView::pulseFramesPerSecond + 2)) << "at most its frames a second";
    EXPECT_LT(dot->pulseOpacity(), 0.8 + 1e-9);
    EXPECT_GT(dot->pulseOpacity(), 0.2 - 1e-9);

    // A screen out of view (another tab) stops its dot; back in view, it goes on.
    screen.hide();
    EXPECT_FALSE(dot->isPulsing());
    counter.paints = 0;
    TestWait::processEventsFor(300);
    EXPECT_EQ(counter.paints, 0);
    screen.show();
    EXPECT_TRUE(TestWait::until([dot] { return dot->isPulsing(); }));
}
