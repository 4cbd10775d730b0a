#pragma once

#include "authentication/OVAuthenticationController.h"
#include "network/OVCredentialGuard.h"
#include "network/OVServerTrust.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"


// A fresh app home with no server settings, and every cached setting of the transfer layer dropped.
class NetworkTestFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVCredentialGuard::resetWarnings();
        // The user session the transfer layer reads (it installs itself when created).
        OVAuthenticationController::sharedAuthenticationController();
    }
    void TearDown() override
    {
        OVCredentialGuard::resetWarnings();
        TestAppHomeFixture::TearDown();
    }

    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }

    // Waits on the calling thread, processing its events, until the condition holds.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
    {
        return TestWait::until(condition, timeoutMs);
    }
};

// The same, with a loopback server that the preferences hold as the last valid server.
class LoopbackServerFixture : public NetworkTestFixture
{
protected:
    void SetUp() override
    {
        NetworkTestFixture::SetUp();
        ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
        preferences()->setLastValidServerUrl(server.url().toString());
    }

    LocalHttpServer server;
};
