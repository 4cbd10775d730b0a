/*
 * Checks a UTC clock that shows hours and minutes, and the label that follows it, with the time
 * frozen through OVClock so that no test waits for a real minute to pass. Each clock test sets a
 * time, calls updateTime() and then looks at the text, the wait until the next update or the
 * posted notification. The fixture's base class gives the clock back to the system after each
 * test, so a frozen time does not reach the next one.
 */
#include "UiTestHome.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUITheme.h"
#include "ui/OVUTCTimeView.h"
#include "ui/OVUTCTimer.h"

#include <QLabel>

namespace {

class UTCClockTest : public UiTestHome
{
protected:
    static void setTime(const char *isoUtc)
    {
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
        // The lambda holds its own copy of the time, so the clock stands still until the next
        // setTime() call.
        OVClock::setTimeSource([time] { return time; });
    }
};

TEST_F(UTCClockTest, TextAndNextUpdateFollowTheMinuteBoundary)
{
    // nextUpdateMs counts whole seconds up to the next minute: at 10:15:42 it is (60 - 42) * 1000
    // = 18000. Fractions are ignored, so 59.900 still waits 1000, and second 0 waits a full 60000,
    // not 0.
    const struct
    {
        const char *now;
        const char *text;
        int nextUpdateMs;
    } cases[] = {
        {"2026-03-01T10:15:42Z", "10:15 UTC", 18000},
        {"2026-03-01T10:15:00Z", "10:15 UTC", 60000},
        {"2026-03-01T10:15:59.900Z", "10:15 UTC", 1000},
        {"2026-03-01T00:05:10Z", "00:05 UTC", 50000},
        {"2026-03-01T23:59:30Z", "23:59 UTC", 30000},
        // Local offsets do not matter: 01:30 at +02:00 is 23:30 UTC.
        {"2026-03-01T01:30:20+02:00", "23:30 UTC", 40000},
    };
    OVUTCTimer timer;
    for (const auto &c : cases) {
        setTime(c.now);
        timer.updateTime();
        EXPECT_EQ(timer.currentTimeString(), QString::fromLatin1(c.text)) << c.now;
        EXPECT_TRUE(timer.updateTimer().isActive());
        EXPECT_TRUE(timer.updateTimer().isSingleShot());
        EXPECT_EQ(timer.updateTimer().interval(), c.nextUpdateMs) << c.now;
    }
}

TEST_F(UTCClockTest, PostsTheTextAndStopsInTheBackground)
{
    setTime("2026-03-01T10:15:30Z");
    OVUTCTimer timer;
    QStringList posted;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("UTCTimeDidChanged"),
                                                       [&](const OVNotification &n) {
                                                           EXPECT_EQ(n.object, &timer);
                                                           posted.append(n.userInfo.value(QStringLiteral("currentTimeString")).toString());
                                                       });
    timer.stopUpdateTime();
    EXPECT_FALSE(timer.updateTimer().isActive());

    // Back in the foreground 27 minutes later: the present time at once, then the next boundary.
    setTime("2026-03-01T10:42:10Z");
    timer.updateTime();
    // The whole list is compared, so stopping must post nothing and the update must post exactly
    // once.
    EXPECT_EQ(posted, QStringList{QStringLiteral("10:42 UTC")});
    EXPECT_EQ(timer.updateTimer().interval(), 50000);
}

TEST_F(UTCClockTest, TimeViewShowsTheClockAtOnceAndFollowsIt)
{
    setTime("2026-03-01T08:01:05Z");
    // Updated before the view exists: the view has to fetch the present text itself when it is
    // built, as no update comes before the first check.
    OVUTCTimer::sharedUTCTimer()->updateTime();
    OVUTCTimeView view;
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("08:01 UTC"));
    setTime("2026-03-01T08:02:00Z");
    OVUTCTimer::sharedUTCTimer()->updateTime();
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("08:02 UTC"));
}

TEST_F(UTCClockTest, ThemePaintsTheTimeView)
{
    OVUTCTimeView view;
    OVUITheme *theme = manager()->currentTheme();
    theme->customizeUTCTimeViewAsBarButtonItem(&view);
    EXPECT_EQ(view.timeLabel()->palette().color(QPalette::WindowText),
              theme->colorForName(QStringLiteral("navigationBarTextColor")));
    EXPECT_FALSE(view.autoFillBackground());
    // The same view is painted a second time, so this style has to replace the bar button colour.
    theme->customizeUTCTimeView(&view);
    EXPECT_EQ(view.timeLabel()->palette().color(QPalette::WindowText), theme->colorForName(QStringLiteral("textColor")));
}

} // namespace
