#pragma once

#include "network/NetworkTestFixture.h"

#include <gtest/gtest.h>

// A loopback server the preferences hold as the last valid server, and the user "jdoe".
class ServerUserFixture : public LoopbackServerFixture
{
protected:
    void SetUp() override
    {
        LoopbackServerFixture::SetUp();
        if (!HasFatalFailure())
            preferences()->setUser(QStringLiteral("jdoe"));
    }
};
