#include "SyncFixture.h"

#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"

using enum OVSyncStep;

class SecondGenerationRunTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setIsKeycloakAuthEnabled(true);
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
        preferences()->setOAuthClientID(server.identityProvider().clientID());
    }
};

TEST_F(SecondGenerationRunTest, RunChecksTheTokenFetchesPermissionsAndSkipsTheFirstGenerationWork)
{
    preferences()->setSignedInUser(QStringLiteral("Jo Doe"));
    QList<OVSyncStep> steps;
    QObject owner;
    QObject::connect(sync(), &OVSynchronization::syncStepChanged, &owner, [&steps](OVSyncStep step) { steps.append(step); });
    writeLogFile(QStringLiteral("iPad#jdoe#20260228110000#device-0001.log"), "<Orvanta/>");
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    TestWait::processEventsFor(100);

    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
    EXPECT_EQ(steps, (QList<OVSyncStep>{Connect, StartLogger, RegisterDevice, CheckStatus, UploadConfirmations, LoadMetadata, SynchronizeModules, SynchronizeLogger, Finalize}));
    EXPECT_EQ(moduleA->syncState(), OVSyncStateFinished);
    EXPECT_TRUE(server.uploads().uploads().isEmpty());
    EXPECT_EQ(logFiles().size(), 1) << "no usage log is written and none uploaded";
    EXPECT_TRUE(server.firstGeneration().actionsReceived().isEmpty());
    EXPECT_TRUE(TestWait::until([this] { return !server.identity().requestsTo(QStringLiteral("/permissions")).isEmpty(); }));
}

TEST_F(SecondGenerationRunTest, StopGoesStraightToTheCancelStep)
{
    preferences()->setSignedInUser(QStringLiteral("Jo Doe"));
    moduleA->holdAtGate = true;
    QList<OVSyncStep> steps;
    QObject owner;
    QObject::connect(sync(), &OVSynchronization::syncStepChanged, &owner, [&steps](OVSyncStep step) { steps.append(step); });
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }, 15000));
    sync()->stop();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(steps, (QList<OVSyncStep>{Connect, StartLogger, RegisterDevice, CheckStatus, UploadConfirmations, LoadMetadata, SynchronizeModules, Cancel}));
}
