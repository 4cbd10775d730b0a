/*
 * Gives authentication tests a known starting state and a recorder for asynchronous completions. A
 * test picks a generation with one of the two helpers, stores credentials if it needs them, and
 * hands an AuthOutcome callback to the session; waitFor() then waits for the recorded call.
 * Preferences and session are shared singletons, so they are reset both before and after a test,
 * and the accessors look them up anew on every call.
 */
#pragma once

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVFirstGenAuthentication.h"
#include "network/OVCredentialGuard.h"
#include "network/OVServerTrust.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "support/operator/OperatorServer.h"

#include <QMutex>
#include <gtest/gtest.h>

// What one completion of the session reported, from whichever thread it came.
struct AuthOutcome
{
    // Mutable because the const readers done() and errorText() lock it too.
    mutable QMutex mutex;
    // A count, not a flag, so a test can tell a completion that fired twice; the fields below hold
    // only the last call's report.
    int calls = 0;
    bool success = false;
    std::optional<QString> token;
    std::optional<OVError> error;
    bool onMainThread = false;

    // The callback keeps a bare pointer to this outcome, as do those of tokens() and errors(), so
    // the outcome must outlive the last call.
    OVAuthenticationController::LoginCompletion login()
    {
        return [this](bool ok, const std::optional<OVError> &failure) { record(ok, std::nullopt, failure); };
    }
    OVAuthenticationController::TokenCompletion tokens()
    {
        return [this](const std::optional<QString> &value, const std::optional<OVError> &failure) {
            // A token that comes with an error counts as failure, though both are kept; neither
            // token nor error is a failure too.
            record(value.has_value() && !failure, value, failure);
        };
    }
    OVAuthenticationController::ErrorCompletion errors()
    {
        return [this](const std::optional<OVError> &failure) { record(!failure, std::nullopt, failure); };
    }
    bool done() const
    {
        // Stays true after the first call, so a reused outcome ends the next wait at once.
        QMutexLocker locker(&mutex);
        return calls > 0;
    }
    QString errorText() const
    {
        QMutexLocker locker(&mutex);
        return error ? error->text() : QString();
    }

private:
    void record(bool ok, const std::optional<QString> &value, const std::optional<OVError> &failure)
    {
        // One lock covers all fields, so done() cannot turn true while the result is half written.
        QMutexLocker locker(&mutex);
        ++calls;
        success = ok;
        token = value;
        error = failure;
        onMainThread = OVDispatch::isMainThread();
    }
};

// A fresh app home, a fresh user session and the fake operator server, with the network path up.
// The operator's user is "jdoe" with the password "s3cret" in the tenant "acme".
class AuthenticationFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        resetSingletons();
        // A fatal failure here makes GoogleTest skip the test body, but TearDown() still runs.
        ASSERT_TRUE(server.isListening());
        OVNetworkPathMonitor::shared()->setFollowsSystem(false); // the tests set the path
        OVNetworkPathMonitor::shared()->updatePath({true, false});
        preferences()->setTenant(QStringLiteral("acme"));
    }
    void TearDown() override
    {
        // Late answers of a test must not reach the next test's session.
        TestWait::processEventsFor(50);
        OVAuthenticationController::setAuthorizationFlowPresenter(nullptr);
        resetSingletons();
        TestAppHomeFixture::TearDown();
    }

    static void resetSingletons()
    {
        OVAuthenticationController::resetSharedAuthenticationController();
        OVFirstGenAuthentication::resetSharedAuthenticationController();
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        OVServerTrust::resetSharedInstance();
        OVCredentialGuard::resetWarnings();
    }

    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }
    static OVAuthenticationController *session() { return OVAuthenticationController::sharedAuthenticationController(); }

    // The first generation, addressed at the operator's server, tenant-aware.
    void useFirstGeneration()
    {
        preferences()->setIsOAuthEnabled(false);
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences()->setDefaultServerUrl(OperatorServer::serverURL().toString());
        preferences()->setBackendVersion(QStringLiteral("4.2.1"));
        preferences()->setBool(true, QStringLiteral("tenantEnabled"));
    }
    // The second generation, with the identity provider configured.
    void useSecondGeneration(bool directGrant = true)
    {
        // Leaves the backend version and "tenantEnabled" from useFirstGeneration() as they are, so
        // a test that switches over keeps both.
        preferences()->setIsOAuthEnabled(true);
        preferences()->setIsKeycloakAuthEnabled(directGrant);
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences()->setDefaultServerUrl(OperatorServer::serverURL().toString());
        preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
        preferences()->setOAuthClientID(server.identityProvider().clientID());
    }
    void storeCredentials(const QString &user = QStringLiteral("jdoe"), const QString &password = QStringLiteral("s3cret"))
    {
        session()->setUser(user);
        session()->setPassword(password);
    }

    static bool waitFor(const AuthOutcome &outcome, int timeoutMs = 15000)
    {
        // A refused sign-in ends the wait just as a successful one does; check success or error
        // afterwards.
        return TestWait::until([&outcome] { return outcome.done(); }, timeoutMs);
    }

    // Built anew for each test and destroyed after TearDown(), so it still exists while late
    // answers are drained.
    OperatorServer server;
};
