// The store is switched on by the administrator's managed configuration alone: its switch, its
// app id and its shared key all come from there, and nothing else is set on the device.
#include "platform/peerstore/OVPeerStore.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// Starts the shared store manager from a managed configuration in the test home and checks which
// app id and key reach the configuration provider. SetUp installs a provider that records both and
// points the store at a test folder and a port chosen at run time. The preferences are reset after
// the configuration is written, and TearDown clears the state shared by the whole process.
class PeerStoreManagedConfigurationTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        QUdpSocket socket;
        // Port 0 lets the system pick a free port. The socket is local, so it is closed again when
        // SetUp returns.
        socket.bind(QHostAddress::LocalHost, 0);
        const quint16 port = socket.localPort();
        const QString folder = appHome().path(QStringLiteral("managedStore"));
        OVPeerStoreManager::setConfigurationProvider([this, port, folder](const QString &appID, const QByteArray &key) {
            openedAppID = appID;
            openedKey = key;
            OVPeerStore::Configuration c;
            c.appID = appID;
            c.sharedKey = key;
            c.folder = folder;
            c.discoveryPort = port;
            return c;
        });
    }
    void TearDown() override
    {
        // The shared manager is reset before its provider is removed. The provider captures this
        // fixture, so it must not stay installed after the test.
        OVPeerStoreManager::resetShared();
        OVPeerStoreManager::setConfigurationProvider({});
        OVPreferences::resetSharedInstance();
        TestAppHomeFixture::TearDown();
    }

    QString openedAppID;
    QByteArray openedKey;
};

TEST_F(PeerStoreManagedConfigurationTest, TheManagedConfigurationAloneStartsTheStore)
{
    ASSERT_TRUE(appHome().writeManagedConfiguration({{"PeerStoreEnabled", "true"},
                                                     {"PeerStoreAppID", "crew-app-7f3a"},
                                                     {"PeerStoreSharedKey", "managed-shared-key"}}));
    // Drops any instance created before the configuration was written.
    OVPreferences::resetSharedInstance();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    EXPECT_TRUE(preferences->peerStoreEnabled());
    EXPECT_EQ(preferences->peerStoreAppID(), QStringLiteral("crew-app-7f3a"));
    preferences->setSignedInUser(QStringLiteral("crew1"));

    OVPeerStoreManager::shared()->start();
    ASSERT_TRUE(TestWait::until([] { return OVPeerStoreManager::shared()->hasStoreInstance(); }));
    EXPECT_EQ(openedAppID, QStringLiteral("crew-app-7f3a"));
    EXPECT_EQ(openedKey, QByteArrayLiteral("managed-shared-key"));
}

}
