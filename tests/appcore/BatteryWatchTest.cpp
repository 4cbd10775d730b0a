// The dimming rule follows the charger: the application object watches its battery source and
// the power manager re-applies the rule on every change. UPower is not running on the test
// machines, so the watcher is driven through a source of the test's own.
#include "appcore/OVPowerManagerDefault.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVBatteryStateSource.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Battery = OVApplication::BatteryState;

// A charger the test plugs in and pulls.
class TestBatterySource : public OVBatteryStateSource
{
public:
    explicit TestBatterySource(Battery state) : m_state(state) {}
    Battery batteryState() const override { return m_state; }
    void change(Battery state)
    {
        m_state = state;
        Q_EMIT batteryStateChanged(state);
    }

private:
    Battery m_state;
};

class BatteryWatchTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVUserDefaults::resetStandardUserDefaults();
        OVPreferences::resetSharedInstance();
        OVApplication::resetSharedApplication();
    }
    void TearDown() override
    {
        OVApplication::resetSharedApplication();
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        TestAppHomeFixture::TearDown();
    }
    // Hands the application a source in the given state; the test keeps a handle to it.
    TestBatterySource *plugSource(Battery state)
    {
        auto source = std::make_unique<TestBatterySource>(state);
        TestBatterySource *handle = source.get();
        OVApplication::sharedApplication()->setBatteryStateSource(std::move(source));
        return handle;
    }
    static OVApplication *application() { return OVApplication::sharedApplication(); }
};

TEST_F(BatteryWatchTest, PluggingInTheChargerKeepsTheScreenOnAndUnpluggingDoesNotReleaseIt)
{
    OVPreferences::sharedInstance()->setSleepMode(true);
    OVPreferences::sharedInstance()->setAppGoesIdleDuringCharging(false);
    TestBatterySource *charger = plugSource(Battery::Unplugged);
    OVPowerManagerDefault power;
    EXPECT_TRUE(power.isIdleTimerEnabled());
    EXPECT_FALSE(application()->isIdleTimerDisabled());

    charger->change(Battery::Charging);
    EXPECT_EQ(application()->batteryState(), Battery::Charging);
    EXPECT_FALSE(power.isIdleTimerEnabled()) << "the watcher saw the charger";
    EXPECT_TRUE(application()->isIdleTimerDisabled());

    // The rule said no while charging; pulling the charger waits for the next re-evaluation.
    charger->change(Battery::Unplugged);
    EXPECT_EQ(application()->batteryState(), Battery::Unplugged);
    EXPECT_FALSE(power.isIdleTimerEnabled());
    power.applyIdleTimerRule();
    EXPECT_TRUE(power.isIdleTimerEnabled());
}

TEST_F(BatteryWatchTest, ChargingIsIgnoredWhenTheAppMayGoIdleWhileCharging)
{
    OVPreferences::sharedInstance()->setSleepMode(true);
    OVPreferences::sharedInstance()->setAppGoesIdleDuringCharging(true);
    TestBatterySource *charger = plugSource(Battery::Unplugged);
    OVPowerManagerDefault power;
    charger->change(Battery::Full);
    EXPECT_TRUE(power.isIdleTimerEnabled());
    EXPECT_FALSE(application()->isIdleTimerDisabled());
}

TEST_F(BatteryWatchTest, ASourceIsReadWhenSetAndAChangeIsAnnouncedOnce)
{
    int announced = 0;
    const int token = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, OVApplication::batteryStateDidChangeNotification(), [&announced](const OVNotification &) { ++announced; });
    TestBatterySource *charger = plugSource(Battery::Full);
    EXPECT_EQ(application()->batteryState(), Battery::Full);
    EXPECT_EQ(announced, 1);
    charger->change(Battery::Full);
    EXPECT_EQ(announced, 1) << "no change, no notification";
    charger->change(Battery::Charging);
    EXPECT_EQ(announced, 2);
    // A replaced source is no longer heard.
    plugSource(Battery::Charging);
    charger = nullptr;
    EXPECT_EQ(announced, 2);
    OVNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST(UPowerBatteryState, DeviceStatesMapToBatteryStates)
{
    const std::pair<uint, Battery> cases[] = {
        {0, Battery::Unknown},   {1, Battery::Charging},  {2, Battery::Unplugged}, {3, Battery::Unplugged},
        {4, Battery::Full},      {5, Battery::Charging},  {6, Battery::Unplugged}, {7, Battery::Unknown},
    };
    for (const auto &[upower, expected] : cases)
        EXPECT_EQ(OVUPowerBatteryStateSource::stateFromUPower(upower), expected) << upower;
}

}
