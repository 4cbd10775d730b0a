/*
 * Runs the module permission check against a test identity service and reads back from the shared
 * preferences which modules ended up on or off. Each test stores a module list, prepares the
 * answer to /permissions, lets the check run, then compares the stored flags, the number of change
 * notifications and the requests received. The lastPermissionCheck preference links one check to
 * the next: while it is empty the request has no query and the answer counts as complete; once
 * set, it travels as "since" and modules the answer leaves out keep their state.
 */
#include "authentication/AuthenticationFixture.h"

#include "authentication/OVPermissionManager.h"

namespace {

class PermissionsTest : public AuthenticationFixture
{
protected:
    void SetUp() override
    {
        AuthenticationFixture::SetUp();
        useSecondGeneration();
        server.identity().acceptToken(QStringLiteral("tok-p"));
        session()->setToken(QStringLiteral("tok-p"));
        // Registered before a test stores its list, so the exact counts below also rely on
        // setAvailableModules posting nothing itself.
        OVNotificationCenter::defaultCenter()->addObserver(&m_owner, QStringLiteral("OVAvailableModulesDidChange"),
                                                           [this](const OVNotification &) { ++changes; });
    }

    // An invalid variant, written {} by the callers, leaves the "enabled" key out. Otherwise the
    // variant's type is kept, so "0" and 0 are different inputs.
    static QVariantMap module(const QString &name, const QVariant &enabled)
    {
        QVariantMap entry{{QStringLiteral("name"), name}, {QStringLiteral("class"), QStringLiteral("C")}};
        if (enabled.isValid())
            entry.insert(QStringLiteral("enabled"), enabled);
        return entry;
    }
    // Tells three outcomes apart: the stored flag, "<missing>" for a listed module without one,
    // and an invalid variant for a module not in the list.
    static QVariant enabledOf(const QString &name)
    {
        for (const QVariant &entry : OVPreferences::sharedInstance()->availableModules()) {
            if (entry.toMap().value(QStringLiteral("name")) == name)
                return entry.toMap().value(QStringLiteral("enabled"), QStringLiteral("<missing>"));
        }
        return {};
    }
    // Runs one check to its end (its answer processed and its notification delivered): waits for
    // the notification when the check is to change the list, then a while for anything more.
    void check(int expectedRequests, int expectedChanges = 0)
    {
        // Both expected numbers are totals since the test began, not per call: a second check that
        // changes the list is check(2, 2). The manager is a temporary, gone before the answer
        // arrives.
        OVPermissionManager().switchModulesOnOrOffViaPermissions();
        ASSERT_TRUE(TestWait::until([&] { return server.identity().requestsTo(QStringLiteral("/permissions")).size() >= expectedRequests; }));
        ASSERT_TRUE(TestWait::until([&] { return changes >= expectedChanges; }));
        // With expectedChanges left at 0 the wait above passes at once, so this is the time in
        // which the answer is processed.
        TestWait::processEventsFor(300);
    }

    int changes = 0;

private:
    QObject m_owner;
};

TEST_F(PermissionsTest, PermissionsSwitchTheModulesTheyGovern)
{
    preferences()->setAvailableModules({
        module("moduleHome", "1"),
        module("moduleBriefing", "0"),
        module("moduleDocumentation", 0),
        module("moduleEReporting", "1"),
        module("moduleWebInterface", {}),
        module("moduleTransfer", "yes"),
        module("moduleApplications", "0"),
    });
    // This operator grants home, briefing and documentation (the last in capitals) only.
    server.identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.briefing.show"),
                                      QStringLiteral("Modules.Document.Show")});
    check(1, 1);

    EXPECT_EQ(enabledOf("moduleHome"), QVariant("1"));
    EXPECT_EQ(enabledOf("moduleBriefing"), QVariant("1"));
    // The grant matches despite its capitals, and the number 0 becomes the number 1, not the text
    // "1".
    EXPECT_EQ(enabledOf("moduleDocumentation"), QVariant(1));
    EXPECT_EQ(enabledOf("moduleEReporting"), QVariant("0"));
    EXPECT_EQ(enabledOf("moduleWebInterface"), QVariant(0));
    EXPECT_EQ(enabledOf("moduleTransfer"), QVariant("yes"));
    EXPECT_EQ(enabledOf("moduleApplications"), QVariant("0"));
    // Four entries change (briefing and documentation on, e-reporting off, web interface from no
    // flag to 0), yet the whole list is announced once.
    EXPECT_EQ(changes, 1);
    const QString stamp = preferences()->stringForKey(QStringLiteral("lastPermissionCheck"));
    EXPECT_FALSE(stamp.isEmpty());
    EXPECT_TRUE(server.identity().requestsTo(QStringLiteral("/permissions")).first().query.isEmpty());
    EXPECT_EQ(server.identity().requestsTo(QStringLiteral("/permissions")).first().bearerToken(), QByteArray("tok-p"));

    // The same answer again changes nothing and posts nothing.
    check(2);
    EXPECT_EQ(changes, 1);
}

TEST_F(PermissionsTest, PartialAnswerOnlySwitchesOnWhatItNames)
{
    preferences()->setAvailableModules({module("moduleHome", "1"), module("moduleEReporting", "0"), module("moduleBriefing", "1")});
    preferences()->setObject(QStringLiteral("1700000000"), QStringLiteral("lastPermissionCheck"));
    server.identity().setPermissions({QStringLiteral("modules.eform.show")});
    check(1, 1);
    EXPECT_EQ(server.identity().requestsTo(QStringLiteral("/permissions")).first().queryItem(QStringLiteral("since")),
              QStringLiteral("1700000000"));
    // The permission modules.eform.show governs moduleEReporting; the two modules it doesn't name
    // stay on.
    EXPECT_EQ(enabledOf("moduleEReporting"), QVariant("1"));
    EXPECT_EQ(enabledOf("moduleHome"), QVariant("1"));
    EXPECT_EQ(enabledOf("moduleBriefing"), QVariant("1"));
    EXPECT_EQ(changes, 1);

    // A complete answer (no "since") switches off what it leaves out.
    preferences()->resetValueForKey(QStringLiteral("lastPermissionCheck"));
    // With the stamp cleared, an empty grant turns the modules off; with a stamp it would leave
    // them as they are.
    server.identity().setPermissions({});
    check(2, 2);
    EXPECT_EQ(enabledOf("moduleHome"), QVariant("0"));
    EXPECT_EQ(enabledOf("moduleEReporting"), QVariant("0"));
    EXPECT_EQ(changes, 2);
}

TEST_F(PermissionsTest, ConcurrentChecksRunOneAfterTheOther)
{
    preferences()->setAvailableModules({module("moduleHome", "0")});
    // Holding the first answer back for 300 ms keeps that check under way while the other two are
    // asked for.
    server.identity().answer("GET", QStringLiteral("/permissions"),
                             OperatorFault::slow(LocalHttpResponse::json(OperatorServer::fixture(QStringLiteral("identity/permissions.json"))), 300),
                             1);
    OVPermissionManager().switchModulesOnOrOffViaPermissions();
    OVPermissionManager().switchModulesOnOrOffViaPermissions();
    OVPermissionManager().switchModulesOnOrOffViaPermissions();
    ASSERT_TRUE(TestWait::until([&] { return server.identity().requestsTo(QStringLiteral("/permissions")).size() >= 2; }));
    TestWait::processEventsFor(300);
    const QList<LocalHttpRequest> requests = server.identity().requestsTo(QStringLiteral("/permissions"));
    // Three asks while the first ran make one more check, which sends the first's time stamp.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].query.isEmpty());
    EXPECT_FALSE(requests[1].queryItem(QStringLiteral("since")).isEmpty());
    EXPECT_EQ(enabledOf("moduleHome"), QVariant("1"));
    // The second check finds moduleHome already on, so it posts nothing.
    EXPECT_EQ(changes, 1);
}

TEST_F(PermissionsTest, FailedChecksChangeNothing)
{
    struct Case
    {
        const char *label;
        LocalHttpResponse answer;
        // Whether the answer still counts as a finished check, and so stores lastPermissionCheck,
        // although no module changes.
        bool movesStamp;
    };
    const QList<Case> cases = {
        {"refused", OperatorFault::status(401), false},
        {"HTML page", OperatorFault::htmlErrorPage(200), false},
        {"array", LocalHttpResponse::json(QByteArray(R"([{"value":"modules.homepage.show"}])")), false},
        {"no permissions member", LocalHttpResponse::json(QByteArray(R"({"other":[]})")), true},
    };
    int requests = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        preferences()->setAvailableModules({module("moduleHome", "1")});
        // Without a stamp each case is a complete check, where a body misread as an empty grant
        // would turn moduleHome off.
        preferences()->resetValueForKey(QStringLiteral("lastPermissionCheck"));
        server.identity().answer("GET", QStringLiteral("/permissions"), c.answer, 1);
        check(++requests);
        // No notification marks the end of this case, so the stamp itself is awaited; the
        // comparison below reports a timeout.
        if (c.movesStamp)
            TestWait::until([&] { return !preferences()->stringForKey(QStringLiteral("lastPermissionCheck")).isEmpty(); });
        EXPECT_EQ(enabledOf("moduleHome"), QVariant("1"));
        EXPECT_EQ(preferences()->stringForKey(QStringLiteral("lastPermissionCheck")).isEmpty(), !c.movesStamp);
    }
    EXPECT_EQ(changes, 0);

    // Without a token nothing is sent.
    session()->setToken(QString());
    // The total must stay at the four requests the cases made.
    OVPermissionManager().switchModulesOnOrOffViaPermissions();
    TestWait::processEventsFor(100);
    EXPECT_EQ(server.identity().requestsTo(QStringLiteral("/permissions")).size(), requests);
}

}
