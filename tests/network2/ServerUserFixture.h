#pragma once

#include "network/NetworkTestFixture.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

// A loopback server the preferences hold as the last valid server, and the user "jdoe".
class ServerUserFixture : public NetworkTestFixture
{
protected:
    void SetUp() override
    {
        NetworkTestFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        preferences()->setLastValidServerUrl(server.url().toString());
        preferences()->setUser(QStringLiteral("jdoe"));
    }

    LocalHttpServer server;
};
