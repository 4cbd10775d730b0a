// A first start in a fresh home, as app/main.cpp builds the app, with the operator's managed
// configuration turning the radio session off and TCP on: filling in the store switch's default
// is no switch-off, so the managed value holds and no radio session starts.
#include "support/AssembledApp.h"

#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

class PeerStoreFreshHome : public AssembledAppFixture
{
};

TEST_F(PeerStoreFreshHome, AManagedRadioSwitchOffHoldsOverTheStoreSwitchsDefault)
{
    ASSERT_NE(startApp(Generation::Second, QSize(1280, 800),
                       {{QStringLiteral("TcpModeEnabled"), QStringLiteral("true")},
                        {QStringLiteral("MultiPeerModeEnabled"), QStringLiteral("false")}}),
              nullptr);
    // TCP starts after the first paint, where a switch-off would have started the radio too.
    ASSERT_TRUE(waitFor([] { return OVDeviceConnectionManager::shared()->isBroadcasting(); }, 20000));
    OVPreferences *preferences = OVPreferences::sharedInstance();
    EXPECT_FALSE(preferences->peerStoreEnabled());
    EXPECT_FALSE(preferences->multiPeerModeEnabled());
    EXPECT_FALSE(OVMultiPeerHandler::shared()->isStarted());
    EXPECT_FALSE(OVMultiPeerHandler::shared()->isAdvertising());

}

} // namespace
