/*
 * Checks how environment variables travel from the server to the files that OVEnvironmentVars
 * reads. In the first generation a fetch parses a SOAP answer into a temporary property list, and
 * the module's synchronize step turns that into the stored one. In the second generation a
 * synchronizer asks for a list of adapters, stores each adapter's data in its own file and merges
 * them, with the user details, into one JSON file. The tests cover both paths, the fallback to
 * stored data, refused names and the effect of errors on the module, and look at the files after
 * each step.
 */
#include "SyncFixture.h"

#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/foundation/OVPropertyList.h"
#include "support/TestLogCapture.h"
#include "support/TestModuleRunRecorder.h"
#include "support/operator/OperatorEnvironmentService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "sync/OVEnvironmentSynchronizer.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVServerStatus.h"
#include "sync/OVSynchronizeEnvironment.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

// Records what a module tells its delegate.
QVariantMap environmentPlist(const QString &path)
{
    // A file that is missing or cannot be read gives an empty map, so a test fails on the values
    // it compares, not on a missing optional.
    const std::optional<QVariant> plist = OVPropertyList::readFile(path);
    return plist ? plist->toMap().value("EnvironmentVars").toMap() : QVariantMap();
}

// Builds the XML from the inside out. Depth 2 gives a Leaf within two nested D dictionaries, all
// of it inside EnvironmentVars and Answer; these outer elements are not counted in the depth
// passed in.
QByteArray environmentNested(int depth)
{
    QByteArray inner = "<Leaf>x</Leaf>";
    for (int i = 0; i < depth; ++i)
        inner = "<D type=\"dict\">" + inner + "</D>";
    return "<Answer><EnvironmentVars type=\"dict\">" + inner + "</EnvironmentVars></Answer>";
}

class EnvironmentSync : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
    }
    // Turns the callback into a return value: no value means success. A time-out also returns no
    // value, but it has then already failed the test through the expectation.
    std::optional<OVError> fetch(OVSynchronizeEnvironment &module)
    {
        bool answered = false;
        std::optional<OVError> result;
        module.requestEnvironmentVarsWithCompletionHandler([&](const std::optional<OVError> &error) {
            answered = true;
            result = error;
        });
        EXPECT_TRUE(TestWait::until([&] { return answered; }, 15000));
        return result;
    }
    // The fetch writes the first path and the module step fills the second, so a test can tell
    // which of the two steps has happened.
    static QString tempPlist() { return OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath(); }
    static QString plist() { return OVPathUtilities::orvantaEnvironmentVarsPlistFilePath(); }
};

// The second generation, signed in with a token the identity service knows.
class EnvironmentSync20 : public EnvironmentSync
{
protected:
    // The base set-up comes first because it creates the fixture's state that the preferences go
    // into. The token stored in the preferences and the one the identity service accepts must be
    // the same, or the requests for the user details would be turned away.
    void SetUp() override
    {
        EnvironmentSync::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setIsKeycloakAuthEnabled(true);
        preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
        preferences()->setOAuthClientID(server.identityProvider().clientID());
        preferences()->setSignedInUser("Jo Doe");
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences()->setAccessToken("tok-env");
        preferences()->setSignedInUserGUID("7f1c2a90-5b1e-4f7e-9d2a-0c3e4b5a6d7f");
        server.identity().acceptToken("tok-env");
    }
    // Separates the two levels of failure: adapterErrors holds those of single adapters, which
    // leave the run successful, while error is set when the run as a whole failed.
    struct Outcome
    {
        QList<OVError> adapterErrors;
        std::optional<OVError> error;
    };
    // Needs no module or delegate: it calls the synchronizer directly and waits for its
    // completion, which delivers both kinds of error together.
    static Outcome run()
    {
        OVEnvironmentSynchronizer synchronizer;
        bool done = false;
        Outcome outcome;
        synchronizer.synchronizeWithCompletion([&](const QList<OVError> &errors, const std::optional<OVError> &error) {
            outcome = {errors, error};
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 15000));
        return outcome;
    }
    static QVariantMap environmentFile()
    {
        QFile file(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath());
        // A missing file yields a marker entry, so it cannot be taken for an environment that was
        // written and is empty.
        if (!file.open(QIODevice::ReadOnly))
            return {{"missing", true}};
        return QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
    }
    // Adapter data lies in a folder named after the guid, in a file named after the adapter:
    // g-crew and Crew give g-crew/Crew.json. Both parts come from the server, which is why their
    // names are checked.
    static QString adapterFile(const QString &guid, const QString &name)
    {
        return OVEnvironmentVars::adapterDataPath() + "/" + guid + "/" + name + ".json";
    }
};

}

// The SOAP answer becomes the stored property list; the store then reads it by path.
TEST_F(EnvironmentSync, SoapAnswerBecomesTheStoredVariables)
{
    OVSynchronizeEnvironment module;
    EXPECT_FALSE(fetch(module));
    EXPECT_EQ(server.firstGeneration().actionsReceived().filter("GetEnvironmentVars").size(), 1)
        << server.firstGeneration().actionsReceived().join(",").toStdString();
    // The variables are read from the temporary file here, since the stored one must not exist
    // until the module step has run.
    const QVariantMap vars = environmentPlist(tempPlist());
    EXPECT_EQ(vars.value("User").toMap().value("TLC"), "JDO");
    EXPECT_EQ(vars.value("User").toMap().value("Ratings"), (QVariantList{"A320", "A321"}));
    EXPECT_EQ(vars.value("Stations"), (QVariantList{"FRA", "MUC"}));
    EXPECT_EQ(vars.value("Fleet").toMap().value("Type"), "A321") << "the later child of a name wins";
    EXPECT_EQ(vars.value("EmptyDict"), "") << "a dictionary without children is a text";
    EXPECT_EQ(vars.value("Untyped"), "onetwo") << "no type: the text of all descendants";
    EXPECT_EQ(vars.value("Note"), "gate < 5 & stand");
    EXPECT_FALSE(QFile::exists(plist())) << "the new set waits for the module step";

    // The store still knows no value after the fetch; it changes only with synchronize, which also
    // removes the temporary file.
    EXPECT_FALSE(OVEnvironmentVars::tlc());
    module.synchronize();
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_FALSE(QFile::exists(tempPlist()));
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "JDO");
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("EnvironmentVars/Stations"), (QVariantList{"FRA", "MUC"}));
    // The same data asked for with a path that starts at $ comes back as JSON text, so it is
    // parsed before it is compared.
    EXPECT_EQ(QJsonDocument::fromJson(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$.EnvironmentVars.User.Ratings").toUtf8())
                  .toVariant(),
              (QVariantList{"A320", "A321"}));
}

TEST_F(EnvironmentSync, FailedOrEmptyAnswersChangeNoFile)
{
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        // A null text means that some error is enough; where a text is given, the error must
        // contain it.
        const char *error;
    } const cases[] = {
        {"fault", OperatorFault::soapFault(951), nullptr},
        {"html", OperatorFault::htmlErrorPage(502), nullptr},
        {"no section", LocalHttpResponse::xml("<Envelope><Body/></Envelope>"), "Environment response is empty"},
        {"no XML", LocalHttpResponse::text("garbage"), "Environment response is empty"},
        {"cut", OperatorFault::cut(LocalHttpResponse::xml(OperatorServer::fixture("soap/GetEnvironmentVarsResponse.xml")), 200), nullptr},
        {"too deep", LocalHttpResponse::xml(environmentNested(OVSynchronizeEnvironment::maximumParseDepth + 5)), "nested too deeply"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.environment().setEnvironmentVarsAnswer(c.answer);
        // Each case has its own module, so nothing parsed in one can reach the next.
        OVSynchronizeEnvironment module;
        const std::optional<OVError> error = fetch(module);
        ASSERT_TRUE(error.has_value());
        if (c.error) {
            EXPECT_TRUE(error->text().contains(c.error)) << error->description().toStdString();
        }
        EXPECT_FALSE(QFile::exists(tempPlist()));
    }
    // The accepted answer comes after the loop because a successful fetch leaves the temporary
    // file whose absence each case checks.
    server.environment().setEnvironmentVarsAnswer(LocalHttpResponse::xml(environmentNested(OVSynchronizeEnvironment::maximumParseDepth - 2)));
    OVSynchronizeEnvironment module;
    EXPECT_FALSE(fetch(module)) << "nesting within the limit is fine";
}

TEST_F(EnvironmentSync, ModuleStepTakesTheMenuSectionWhenNothingWaits)
{
    // Opening a QFile for writing does not create missing folders, so the menu's folder has to be
    // made first.
    QDir().mkpath(QFileInfo(OVPathUtilities::orvantaMenuXMLFilePath()).absolutePath());
    QFile menu(OVPathUtilities::orvantaMenuXMLFilePath());
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
    // The first EnvironmentVars section is a decoy outside OrvantaContent. The module must take
    // the one inside, so the result is MNU and not an environment without a TLC.
    menu.write("<Envelope><EnvironmentVars type=\"dict\"><Wrong>no</Wrong></EnvironmentVars>"
               "<OrvantaContent><EnvironmentVars type=\"dict\"><User type=\"dict\"><TLC>MNU</TLC></User></EnvironmentVars>"
               "</OrvantaContent></Envelope>");
    menu.close();
    // Nothing was fetched, so no temporary list is waiting and the step turns to the menu file.
    OVSynchronizeEnvironment module;
    module.synchronize();
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "MNU");

    // A menu without the section rewrites what the module holds.
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly | QIODevice::Truncate));
    menu.write("<Envelope><OrvantaContent/></Envelope>");
    menu.close();
    // The same module object runs again on purpose: the MNU it read in the first step is what it
    // writes now that the menu offers nothing.
    module.synchronize();
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "MNU");
}

// The environment module is installed in the run: a run of it alone fetches and stores the
// variables from the server.
TEST_F(EnvironmentSync, RunOfTheEnvironmentModuleStoresTheVariables)
{
    // Goes through the whole synchronisation run, so fetch and module step follow each other
    // without the test calling either.
    sync()->synchronizeSynchronizeModulesByName({"OVSynchronizeEnvironment"});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "JDO");
    EXPECT_FALSE(QFile::exists(tempPlist()));
}

TEST_F(EnvironmentSync20, AdaptersBecomeTheEnvironmentFile)
{
    // The testing switch shows in the requests: each must carry the state test|prod, as the loop
    // below checks.
    preferences()->setIsTesting(true);
    server.environment().setAdapters({{"g-crew", "Crew"}, {"g-groups", "EnvironmentGroups"}, {"g-user", "User"}});
    server.environment().setAdapterData("g-crew", LocalHttpResponse::json(QByteArrayLiteral(R"({"base": "FRA"})")));
    server.environment().setAdapterData("g-groups", LocalHttpResponse::json(QByteArrayLiteral(R"(["ops", "crew"])")));
    server.environment().setAdapterData("g-user", LocalHttpResponse::json(QByteArrayLiteral(R"({"TLC": "ADP"})")));
    // A folder of an adapter no longer listed goes.
    QDir().mkpath(OVEnvironmentVars::adapterDataPath() + "/g-gone");

    const Outcome outcome = run();
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.adapterErrors.isEmpty());
    const QVariantMap file = environmentFile();
    EXPECT_EQ(file.value("Crew").toMap().value("base"), "FRA");
    EXPECT_EQ(file.value("EnvironmentGroups"), (QVariantList{"ops", "crew"}));
    // The whole map is compared, so details from the identity service that were merged in, such as
    // an email, would fail here.
    EXPECT_EQ(file.value("User").toMap(), (QVariantMap{{"TLC", "ADP"}})) << "an adapter named User replaces the details";
    EXPECT_TRUE(QFile::exists(adapterFile("g-crew", "Crew")));
    EXPECT_FALSE(QFileInfo::exists(OVEnvironmentVars::adapterDataPath() + "/g-gone"));

    for (const LocalHttpRequest &request : server.environment().requests()) {
        // The query is kept as it was sent, percent-encoded; it must be decoded before the bar in
        // the state, or the = signs that end the Base64 text, can be compared.
        const QUrlQuery query(request.query);
        EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded), "test|prod") << request.path.toStdString();
        EXPECT_EQ(request.header("Authorization"), "Bearer tok-env");
    }
    // value(0) gives a default request when the list is empty, so a missing request reads as an
    // empty config instead of an access out of range.
    const auto config = [this](const QString &guid) {
        return QUrlQuery(server.environment().adapterDataRequests(guid).value(0).query).queryItemValue("config", QUrl::FullyDecoded);
    };
    // The groups adapter gets the access token, Base64-encoded, as its config, while the Crew
    // adapter is sent none.
    EXPECT_EQ(config("g-groups"), QString::fromLatin1(QByteArray("tok-env").toBase64()));
    EXPECT_EQ(config("g-crew"), "");
}

TEST_F(EnvironmentSync20, FailingAdapterFallsBackToItsStoredData)
{
    server.environment().setAdapters({{"g-crew", "Crew"}, {"g-fleet", "Fleet"}});
    server.environment().setAdapterData("g-crew", LocalHttpResponse::json(QByteArrayLiteral(R"({"base": "FRA"})")));
    server.environment().setAdapterData("g-fleet", LocalHttpResponse::json(QByteArrayLiteral(R"({"types": ["A320"]})")));
    // This first run succeeds and stores both adapters' files; they are the data that the failing
    // runs below fall back to.
    ASSERT_FALSE(run().error);
    EXPECT_TRUE(environmentFile().value("User").toMap().contains("email")) << "the user details from the identity service";

    // Errors of every kind: the stored file stays and stands in; the body of an error status is
    // never taken as data.
    const LocalHttpResponse failures[] = {
        OperatorFault::status(500, R"({"types": ["EVIL"]})"),
        OperatorFault::truncatedJson(),
        LocalHttpResponse::text("not json at all"),
        OperatorFault::htmlErrorPage(200),
    };
    // The failures run one after another on the same stored file. If one of them had overwritten
    // it, the A320 would be gone in that round or in the next.
    for (const LocalHttpResponse &failure : failures) {
        server.environment().setAdapterData("g-fleet", failure);
        const Outcome outcome = run();
        EXPECT_FALSE(outcome.error);
        // Only the Fleet adapter fails, so there is exactly one error, naming its guid and name
        // and carrying the cause beneath it, and Crew is still delivered.
        ASSERT_EQ(outcome.adapterErrors.size(), 1);
        EXPECT_TRUE(outcome.adapterErrors.first().text().contains("adapterId: g-fleet name:Fleet"));
        EXPECT_NE(outcome.adapterErrors.first().underlyingError(), nullptr);
        EXPECT_EQ(environmentFile().value("Fleet").toMap().value("types"), QVariantList{"A320"});
        EXPECT_EQ(environmentFile().value("Crew").toMap().value("base"), "FRA");
    }
}

TEST_F(EnvironmentSync20, ListAndUserFailuresEndTheRunWithTheirErrorAndKeepTheFile)
{
    server.environment().setAdapters({{"g-crew", "Crew"}});
    server.environment().setAdapterData("g-crew", LocalHttpResponse::json(QByteArrayLiteral(R"({"base": "FRA"})")));
    ASSERT_FALSE(run().error);
    // The file of a good run is the yardstick: the failing runs that follow must leave its content
    // equal to this.
    const QVariantMap before = environmentFile();

    server.environment().setAdapterListAnswer(OperatorFault::status(503, R"({"error": "maintenance"})"));
    {
        TestLogCapture log;
        EXPECT_TRUE(run().error.has_value()) << "an error status is an error, not an empty list";
        EXPECT_TRUE(log.contains("Environment: cloud not fetch adapter ids"));
    }
    EXPECT_EQ(environmentFile(), before);

    // The list works again, so the next error can only come from the 401 of the user request.
    server.environment().setAdapters({{"g-crew", "Crew"}});
    server.identity().answer("GET", "/users/me", OperatorFault::status(401));
    EXPECT_TRUE(run().error.has_value());
    EXPECT_EQ(environmentFile(), before);

    preferences()->setSignedInUserGUID("");
    // The 401 answer is still in place, yet the error is the one for the missing GUID: the GUID is
    // checked before the server's answer can matter.
    const Outcome noUser = run();
    ASSERT_TRUE(noUser.error.has_value());
    EXPECT_EQ(noUser.error->text(), "User GUID is not set");

    // A list that is JSON but holds no usable adapter: the environment becomes empty.
    server.environment().setAdapterListAnswer(LocalHttpResponse::json(QByteArrayLiteral(R"({"adapters": [1, {"guid": 2}]})")));
    // Neither entry is usable: one is a number, the other has a numeric guid and no name. The run
    // succeeds although the GUID is still empty and the user request would still fail, so without
    // adapters neither of them counts.
    EXPECT_FALSE(run().error);
    EXPECT_TRUE(environmentFile().isEmpty());
}

TEST_F(EnvironmentSync20, HostileAdapterNamesAreRefusedAndNothingIsWrittenOutside)
{
    // The private folder is created before the listing is taken; otherwise its own creation during
    // the run would show up as a change in the parent folder.
    QDir().mkpath(OVPathUtilities::orvantaPrivateFolderPath());
    const QString outside = QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath("..");
    const QStringList before = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // 300 characters are more than the 255 bytes that common file systems allow for one name.
    const QString longName(300, QLatin1Char('n'));
    // The pairs attack the path from both parts: parent steps, absolute paths, an overlong name, a
    // bare parent name and an empty one, some in the guid and some in the name.
    const QList<QPair<QString, QString>> hostile = {
        {"g-1", "../x"}, {"../g-2", "Crew"}, {"g-3", "/tmp/orvanta-env-abs"}, {"/tmp", "Abs"}, {"g-5", longName}, {"g-6", ".."}, {"g-7", ""},
    };
    QList<QPair<QString, QString>> adapters = hostile;
    adapters.append(QPair<QString, QString>("g-ok", "Crew"));
    server.environment().setAdapters(adapters);
    for (const auto &[guid, name] : hostile)
        server.environment().setAdapterData(guid, LocalHttpResponse::json(QByteArrayLiteral(R"({"evil": true})")));
    server.environment().setAdapterData("g-ok", LocalHttpResponse::json(QByteArrayLiteral(R"({"base": "FRA"})")));

    TestLogCapture log;
    // One good adapter stands at the end of the list, so the run must pass over the refused ones
    // and still deliver it, without an overall error.
    const Outcome outcome = run();
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(log.contains("Environment: adapter refused")) << log.lines.join('\n').toStdString();
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists("/tmp/orvanta-env-abs.json"));
    // Comparing the complete listing shows that no refused guid left even an empty folder behind.
    EXPECT_EQ(QDir(OVEnvironmentVars::adapterDataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"g-ok"});
    // User is there although no adapter has that name: it holds the details from the identity
    // service.
    EXPECT_EQ(environmentFile().keys(), (QStringList{"Crew", "User"}));
    EXPECT_EQ(server.environment().adapterDataRequests("g-1").size(), 0) << "a refused adapter is not even asked";

    // The file helpers refuse the same names when called directly.
    OVError error;
    EXPECT_FALSE(OVEnvironmentSynchronizer::saveOrOverrideLocally("{}", "g", "../x", OVEnvironmentVars::adapterDataPath(), &error));
    EXPECT_FALSE(OVEnvironmentSynchronizer::saveOrOverrideLocally("{}", "..", "x", OVEnvironmentVars::adapterDataPath(), &error));
    EXPECT_FALSE(OVEnvironmentSynchronizer::getLocalStoredData("..", "g-ok/Crew", OVEnvironmentVars::adapterDataPath()));
}

TEST_F(EnvironmentSync20, ChangeCheckAnswers)
{
    struct Case
    {
        std::optional<QByteArray> body;
        qint64 expected;
    } const cases[] = {{QByteArray("true"), 1}, {QByteArray(" true"), 7}, {QByteArray("false"), 0}, {QByteArray("TRUE"), 7}, {std::nullopt, 0}};
    for (const Case &c : cases) {
        OVServerStatus status;
        // The count starts at 7 so that an untouched status differs from one set to 0 or 1. The
        // match is exact: " true" and "TRUE" leave the 7, while "false" and a missing body set 0.
        status.setNewContentEnvironment(7);
        OVEnvironmentSynchronizer::handleCheckChangesResponseData(c.body, status);
        EXPECT_EQ(status.newContentEnvironment(), c.expected) << c.body.value_or("(none)").toStdString();
    }
}

// A failed second-generation environment step fails the module, and so the run.
TEST_F(EnvironmentSync20, OverallErrorFailsTheModuleStep)
{
    server.environment().setAdapterListAnswer(OperatorFault::status(500));
    TestModuleRunRecorder delegate;
    OVSynchronizeEnvironment module;
    module.setDelegate(&delegate);
    // The module is activated before each synchronize, and the end arrives later through the
    // delegate, so the test waits for the recorded end before it reads the state.
    module.activate();
    module.synchronize();
    ASSERT_TRUE(TestWait::until([&] { return !delegate.ends.isEmpty(); }, 15000));
    EXPECT_EQ(module.syncState(), OVSyncStateFailed);
    ASSERT_TRUE(module.error().has_value());
    ASSERT_TRUE(delegate.ends.first().has_value());

    // With adapters that fail one by one the step finishes with a warning.
    server.environment().setAdapters({{"g-crew", "Crew"}});
    // Without this the wait below would be satisfied by the end recorded for the failed run.
    delegate.ends.clear();
    module.activate();
    module.synchronize();
    ASSERT_TRUE(TestWait::until([&] { return !delegate.ends.isEmpty(); }, 15000));
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_FALSE(delegate.ends.first().has_value());
    EXPECT_TRUE(module.warning().has_value());
}

TEST_F(EnvironmentSync20, RunOfTheEnvironmentModuleWritesTheFile)
{
    preferences()->setSignedInUser("Jo Doe");
    // The adapter is named EnvironmentVars, so its data lands under that key of the file, where
    // the TLC is looked up below its User entry; the details at the top level are a separate User.
    server.environment().setAdapters({{"g-crew", "EnvironmentVars"}});
    server.environment().setAdapterData("g-crew", LocalHttpResponse::json(QByteArrayLiteral(R"({"User": {"TLC": "TWO"}})")));
    sync()->synchronizeSynchronizeModulesByName({"OVSynchronizeEnvironment"});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "TWO");
}
