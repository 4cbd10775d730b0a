// Environment links keep their values in memory for the run: a stream of links of new names must
// not grow it without end.
#include "support/TestAppHome.h"
#include "sync/OVEnvironmentVars.h"

#include <gtest/gtest.h>

// The values live in static state that outlasts a test, so they are reset on both sides: names
// left behind would use up the count of whatever runs next.
class EnvironmentLinkLimit : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVEnvironmentVars::resetTempEnvironment();
    }
    void TearDown() override
    {
        OVEnvironmentVars::resetTempEnvironment();
        TestAppHomeFixture::TearDown();
    }
    // The names sit one level down, under a single key, and each name holds a map of its own
    // values.
    static QVariantMap stored() { return OVEnvironmentVars::tempEnvironmentDictionary().value("TempEnvironment").toMap(); }
};

TEST_F(EnvironmentLinkLimit, NewNamesBeyondTheCountAreRefusedKnownNamesStillChange)
{
    // Fills the store exactly to its limit, so the very next new name is the first one too many.
    for (int i = 0; i < OVEnvironmentVars::maximumNameCount; ++i)
        ASSERT_TRUE(OVEnvironmentVars::openResource(QString("environment/station%1").arg(i), {{"gate", "B12"}}));

    OVError error;
    EXPECT_FALSE(OVEnvironmentVars::openResource("environment/onemore", {{"gate", "C1"}}, &error));
    EXPECT_EQ(error.text(), "Too many environments");
    EXPECT_FALSE(stored().contains("onemore"));
    EXPECT_EQ(stored().size(), OVEnvironmentVars::maximumNameCount);

    // The limit is on names, not on links: station3 is known from the loop, so its gate changes
    // from B12 to D4 although the store is full.
    EXPECT_TRUE(OVEnvironmentVars::openResource("environment/station3", {{"gate", "D4"}}));
    EXPECT_EQ(stored().value("station3").toMap().value("gate").toString(), "D4");
}
