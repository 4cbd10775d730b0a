/*
 * Raises the message banner over a bare host widget and checks its lines, colours, place and the
 * ways it goes away. The fixture puts the app's clock and the update check under the test's
 * control through lambdas that read its members, so TearDown has to take them out again.
 * raiseAndWait() returns a banner that has reached its resting place. Removal takes time too, so
 * tests wait for gone(), after which the old pointer must not be used and the next raise fetches a
 * new one.
 */
#include "core/OVAppCoreServices.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/screens/OVMessageAlertViewController.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The banner over a host screen, on a clock the test moves.
class MessageBanner : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        now = QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
        // The lambda reads now at each call, so changing the member moves the app's time. It is
        // given a value first, so that no reader meets an invalid date.
        OVClock::setTimeSource([this] { return now; });
        host = std::make_unique<QWidget>();
        // The expected banner rectangles are worked out from this width.
        host->resize(1194, 800);
        host->show();
        // The badge belongs to the shared application and would carry over from an earlier test,
        // such as the one below that leaves it at 2.
        OVApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
        // Asked at call time, so a test can set updateRequired after SetUp.
        OVAppCoreServices::current().isAppUpdateAvailable = [this] { return updateRequired; };
    }
    void TearDown() override
    {
        // Goes first and takes a banner that is still up with it, while the clock and the update
        // check still work.
        host.reset();
        // This hook and the time source capture the fixture, which is destroyed after the test, so
        // neither may stay installed.
        OVAppCoreServices::current().isAppUpdateAvailable = {};
        OVClock::setTimeSource({});
        TestWait::processEventsFor(30);
        TestAppHomeFixture::TearDown();
    }
    void advance(qint64 ms)
    {
        now = now.addMSecs(ms);
        // Changing now alone wakes nothing; this tells the clock that time has moved, and the
        // events processed next let the effects happen.
        OVClock::timeDidChange();
        TestWait::processEventsFor(20);
    }
    OVMessageAlertViewController *raiseAndWait()
    {
        OVMessageAlertViewController::showMessageAlertOnTop(host.get());
        EXPECT_TRUE(TestWait::until([&] {
            // Looked up afresh on each poll, as there may be no banner yet.
            OVMessageAlertViewController *banner = OVMessageAlertViewController::attachedBanner(host.get());
            return banner && banner->geometry().top() == OVMessageAlertViewController::restingTop;
        }, 10000));
        // Null if the banner never came up, which is why callers check it before use.
        return OVMessageAlertViewController::attachedBanner(host.get());
    }
    bool gone() const { return OVMessageAlertViewController::attachedBanner(host.get()) == nullptr; }
    static void addNewMessages(int count)
    {
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (int i = 0; i < count; ++i)
            Message::insertMessageIntoContext(context)->setIsNew(true);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(context->save());
    }

    QDateTime now;
    bool updateRequired = false;
    std::unique_ptr<QWidget> host;
};

TEST_F(MessageBanner, LinesFollowTheBadgeTheMessagesAndARequiredUpdate)
{
    OVMessageAlertViewController *banner = raiseAndWait();
    ASSERT_NE(banner, nullptr);
    // 259 is left free on both sides: 1194 - 518 = 676 wide.
    EXPECT_EQ(banner->geometry(), QRect(259, 5, 1194 - 518, 61));
    // isVisibleTo() asks whether the label would show within the banner, whatever the state of the
    // windows around it. With badge 0, no new messages and no update, all three lines are hidden.
    EXPECT_FALSE(banner->contentLabel()->isVisibleTo(banner));
    EXPECT_FALSE(banner->messageLabel()->isVisibleTo(banner));
    EXPECT_FALSE(banner->appUpdateAlertLabel()->isVisibleTo(banner));
    banner->hideMessageAlert();
    ASSERT_TRUE(TestWait::until([&] { return gone(); }, 10000));

    addNewMessages(3);
    updateRequired = true;
    // Differs from the three messages on purpose: the text below must say 3, so its number comes
    // from the messages and not from the badge.
    OVApplication::sharedApplication()->setApplicationIconBadgeNumber(2);
    banner = raiseAndWait();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->contentLabel()->isVisibleTo(banner));
    EXPECT_EQ(banner->messageLabel()->text(), "New notifications available: 3");
    EXPECT_TRUE(banner->messageLabel()->isVisibleTo(banner));
    EXPECT_TRUE(banner->appUpdateAlertLabel()->isVisibleTo(banner));
    const QColor warning = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName("warningColor");
    // Smoothed glyph edges have mixed colours and the glyph positions depend on the font, so the
    // whole label is searched and one exact match is enough.
    const QImage image = banner->appUpdateAlertLabel()->grab().toImage();
    bool warned = false;
    for (int x = 0; x < image.width() && !warned; ++x)
        for (int y = 0; y < image.height() && !warned; ++y)
            warned = QColor(image.pixel(x, y)) == warning;
    EXPECT_TRUE(warned) << "the update line is painted in the warning colour";
    TestWait::processEventsFor(100);
    host->grab().save("/tmp/message-banner-day.png");
    OVThemeManager::sharedThemeManager()->setCurrentTheme(OVThemeManager::sharedThemeManager()->nightTheme());
    // The test switches the theme itself, so it also posts the notification that asks for
    // recolouring.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
    TestWait::processEventsFor(100);
    host->grab().save("/tmp/message-banner-night.png");
    // The recoloured banner is opaque.
    const QColor night = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName("newsTickerBackgroundColor");
    // The point lies near the left edge, about halfway down the 61 pixel height.
    EXPECT_EQ(QColor(banner->grab().toImage().pixel(8, 30)).rgb(), night.rgb());
    // The theme manager is shared, so the night theme would otherwise last into later tests.
    OVThemeManager::sharedThemeManager()->setCurrentTheme(OVThemeManager::sharedThemeManager()->dayTheme());
}

TEST_F(MessageBanner, OneBannerForTwoRaisesGoneAfterFourSecondsOrOnSwipeOrClose)
{
    // Not waited for, so the raise on the next line comes while this one is still under way.
    OVMessageAlertViewController::showMessageAlertOnTop(host.get());
    OVMessageAlertViewController *banner = raiseAndWait();
    ASSERT_NE(banner, nullptr);
    // Searches all descendants, so a second banner would be found even if attachedBanner() did not
    // return it.
    EXPECT_EQ(host->findChildren<OVMessageAlertViewController *>().size(), 1);

    // Four seconds on the app's clock.
    advance(3900);
    // 3900 ms is still short of the four seconds; the next 200 bring it to 4100 and past them.
    EXPECT_FALSE(gone());
    advance(200);
    ASSERT_TRUE(TestWait::until([&] { return gone(); }, 10000));

    // A swipe up.
    banner = raiseAndWait();
    ASSERT_NE(banner, nullptr);
    // In the banner's own coordinates: 35 pixels straight up, given as a press and a release with
    // no move between.
    const QPointF from(200, 40), to(200, 5);
    QMouseEvent press(QEvent::MouseButtonPress, from, banner->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(banner, &press);
    // The last button argument is the state after the event, so on release no button is held any
    // more.
    QMouseEvent release(QEvent::MouseButtonRelease, to, banner->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(banner, &release);
    ASSERT_TRUE(TestWait::until([&] { return gone(); }, 10000));

    // The close button.
    banner = raiseAndWait();
    ASSERT_NE(banner, nullptr);
    // A click needs both press and release inside the button, so both use its centre.
    const QPoint center = banner->closeButton()->rect().center();
    QMouseEvent closePress(QEvent::MouseButtonPress, center, banner->closeButton()->mapToGlobal(center), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(banner->closeButton(), &closePress);
    QMouseEvent closeRelease(QEvent::MouseButtonRelease, center, banner->closeButton()->mapToGlobal(center), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(banner->closeButton(), &closeRelease);
    ASSERT_TRUE(TestWait::until([&] { return gone(); }, 10000));
    // The banner was closed before its four seconds were over. Moving the clock well past them
    // would fire a timer that had outlived it.
    advance(10000); // no timer is left to fire

    // Full width in a compact layout.
    EXPECT_EQ(OVMessageAlertViewController::restingGeometry(400, true), QRect(0, 5, 400, 61));
    EXPECT_EQ(OVMessageAlertViewController::restingGeometry(1194, false), QRect(259, 5, 676, 61));
}

// A host whose screen starts at its top edge: the banner takes a band above it, the screen moves
// down under the band while the banner is up and back once it has gone.
TEST_F(MessageBanner, TakesABandOfItsOwnAboveTheHostsScreen)
{
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *logo = new QLabel(QStringLiteral("logo"), host.get());
    logo->setFixedHeight(40);
    layout->addWidget(logo);
    // Takes up the remaining height, so the logo stays at the top edge instead of being centred.
    layout->addStretch();
    TestWait::processEventsFor(20);
    // The checks below look for a move away from 0 and back, so the logo has to start there.
    ASSERT_EQ(logo->geometry().top(), 0);

    OVMessageAlertViewController *banner = raiseAndWait();
    ASSERT_NE(banner, nullptr);
    // The layout moves the logo while events are processed, so the new place is waited for and not
    // read at once.
    ASSERT_TRUE(TestWait::until([&] { return logo->geometry().top() > 0; }, 10000));
    EXPECT_FALSE(logo->geometry().intersects(banner->geometry()));
    EXPECT_EQ(logo->geometry().top(), OVMessageAlertViewController::bandHeight);
    banner->hideMessageAlert();
    ASSERT_TRUE(TestWait::until([&] { return gone(); }, 10000));
    ASSERT_TRUE(TestWait::until([&] { return logo->geometry().top() == 0; }, 10000));
    // The logo could be back at 0 with a margin left on another side, so all four are checked.
    EXPECT_EQ(host->contentsMargins(), QMargins());
}

} // namespace
