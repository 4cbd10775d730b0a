/*
 * Checks how a received briefing is grouped under a description, when a newer version may take
 * over as the current one, and which file is handed on for a briefing. Each test inserts its
 * briefings into the shared main context and calls OVBriefingBasicCommunication on them directly.
 * A description must exist before a switch can be tried, so the tests first call
 * briefingDescriptionForBriefing and then switchCurrentBriefing. The user signed in during set-up
 * is the one the master flag is measured against.
 */
#include "support/TestAppHome.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVBriefingBasicCommunication.h"

#include <gtest/gtest.h>

class BriefingBasicCommunicationTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        // Mixed case on purpose: the master cases compare this name with differently written ones.
        OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("Captain.Kirk"));
    }
    // Inserts a briefing without saving the context. All briefings share one server path, so only
    // the ovID and the state tell them apart.
    Briefing *briefing(const QString &ovID, const QString &state = {})
    {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        // An empty text sets no state at all, which is what the "" case of the switch test and the
        // received versions rely on.
        if (!state.isEmpty())
            b->setState(briefingStateFromText(state));
        b->setServerPath(QStringLiteral("DAXYZ_XY1_240305_FRA_JFK_F2403050600"));
        return b;
    }

    OVManagedObjectContext *main = nullptr;
};

TEST_F(BriefingBasicCommunicationTest, NewDescriptionTakesTheMasterUserAndMatchesIgnoringCase)
{
    // An absent master and an empty one are separate inputs, but both must give an empty
    // masterUser and a false master flag.
    struct Case { std::optional<QString> master; bool isMaster; };
    const std::vector<Case> cases = {
        {QStringLiteral("Captain.Kirk"), true},
        {QStringLiteral("CAPTAIN.kirk"), true},
        {QStringLiteral("First.Officer"), false},
        {std::nullopt, false},
        {QString(), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.master.value_or("<none>").toStdString());
        // Each case needs its own ovID. A repeated one would join the earlier description and keep
        // that one's master instead of taking c.master.
        Briefing *b = briefing(QStringLiteral("OV-%1").arg(++n), QStringLiteral("2"));
        BriefingDescription *description = OVBriefingBasicCommunication::briefingDescriptionForBriefing(b, c.master);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->ovID(), b->ovID());
        EXPECT_EQ(description->briefings(), QList<Briefing *>{b});
        EXPECT_EQ(b->briefingDescription(), description);
        EXPECT_EQ(description->masterUser(), c.master.value_or(QString()));
        EXPECT_EQ(description->isMaster().toBool(), c.isMaster);
    }
}

TEST_F(BriefingBasicCommunicationTest, SecondVersionJoinsTheDescriptionAndKeepsItsMaster)
{
    Briefing *first = briefing(QStringLiteral("OV-1"), QStringLiteral("4"));
    BriefingDescription *description = OVBriefingBasicCommunication::briefingDescriptionForBriefing(first, QStringLiteral("First.Officer"));
    Briefing *second = briefing(QStringLiteral("OV-1"));
    // Same ovID, so the existing description comes back. The signed-in user passed here would make
    // it a master description if the second call overwrote the first.
    EXPECT_EQ(OVBriefingBasicCommunication::briefingDescriptionForBriefing(second, QStringLiteral("Captain.Kirk")), description);
    EXPECT_EQ(description->briefings().size(), 2);
    EXPECT_EQ(description->masterUser(), QStringLiteral("First.Officer"));
    EXPECT_FALSE(description->isMaster().toBool());
}

TEST_F(BriefingBasicCommunicationTest, SwitchFollowsTheCurrentVersionsState)
{
    struct Case { QString currentState; bool accepted; int code; };
    // States 2 and 3 refuse the switch with code 4001, states 5 to 7 with -1. The remaining ones,
    // and no state at all, let it through.
    const std::vector<Case> cases = {
        {"2", false, 4001}, {"3", false, 4001},
        {"5", false, -1}, {"6", false, -1}, {"7", false, -1},
        {"4", true, 0}, {"1", true, 0}, {"0", true, 0}, {"", true, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.currentState.toStdString());
        const QString ovID = QStringLiteral("SW-%1").arg(++n);
        Briefing *current = briefing(ovID, c.currentState);
        BriefingDescription *description = OVBriefingBasicCommunication::briefingDescriptionForBriefing(current, std::nullopt);
        // With a single version the switch always succeeds, whatever its state.
        ASSERT_TRUE(OVBriefingBasicCommunication::switchCurrentBriefing(current, description, nullptr));
        EXPECT_EQ(description->currentBriefing(), current);

        // The received version has no state, so the outcome depends on the current version alone.
        // Joining the description makes it the second version, and from then on the current state
        // counts.
        Briefing *received = briefing(ovID);
        OVBriefingBasicCommunication::briefingDescriptionForBriefing(received, std::nullopt);
        // Declared inside the loop so that a code left by one case cannot satisfy the next.
        OVError error;
        EXPECT_EQ(OVBriefingBasicCommunication::switchCurrentBriefing(received, description, &error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(description->currentBriefing(), received);
        } else {
            // A refusal must leave the current version in place as well as fill the error.
            EXPECT_EQ(description->currentBriefing(), current);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.title(), QStringLiteral("Error"));
            EXPECT_EQ(error.text(), c.code == 4001
                                        ? QStringLiteral("The briefing cannot be received, because it is already activated on the current "
                                                         "device! There should always be only 1 active briefing, and only one person "
                                                         "should edit a particular briefing at a time.")
                                        : QStringLiteral("The briefing cannot be received, because it is already finalized or archived."));
        }
    }
}

TEST_F(BriefingBasicCommunicationTest, FileItemNamesThePackageInTheWorkingFolder)
{
    Briefing *b = briefing(QStringLiteral("OV-F"));
    b->setPackageHash(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const OVFileItem item = OVBriefingBasicCommunication::fileItemForBriefing(b);
    EXPECT_TRUE(item.url().isLocalFile());
    // The package hash names the folder and the server path names the file in it. Only the end is
    // compared, because the start depends on the test's home folder.
    EXPECT_TRUE(item.url().toLocalFile().endsWith(QStringLiteral("/0123456789abcdef0123456789abcdef/DAXYZ_XY1_240305_FRA_JFK_F2403050600")));
    EXPECT_EQ(item.name(), QStringLiteral("DAXYZ_XY1_240305_FRA_JFK_F2403050600"));
}
