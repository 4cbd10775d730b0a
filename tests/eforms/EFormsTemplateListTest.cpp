#include "EFormsSyncFixture.h"

class EFormsTemplateListTest : public EFormsSyncFixture
{
};

TEST_F(EFormsTemplateListTest, QueryFollowsTheTestingSwitch)
{
    serveDefinitions({});
    for (const bool testing : {false, true}) {
        OVPreferences::sharedInstance()->setIsTesting(testing);
        OVEFormsSynchronizer synchronizer;
        const std::optional<OVURLRequest> request = synchronizer.baseRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->url().host(), QStringLiteral("eform.acme.") + OperatorServer::host());
        EXPECT_EQ(request->url().path(), QStringLiteral("/definitions"));
        EXPECT_FALSE(fetch(synchronizer));
        const QUrlQuery query(eforms->lastDefinitionsQuery());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), testing ? QStringLiteral("test|prod") : QStringLiteral("prod"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("includeVersions")), QStringLiteral("true"));
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }
}

TEST_F(EFormsTemplateListTest, TheNewestVersionIsTakenInEitherOrderAndANewVersionReplacesTheOldTemplate)
{
    const QJsonObject v2023 = version(QStringLiteral("d-1"), QStringLiteral("v-2023"), QStringLiteral("2023-01-01T00:00:00.0000000Z"));
    const QJsonObject v2024 = version(QStringLiteral("d-1"), QStringLiteral("v-2024"), QStringLiteral("2024-01-01T00:00:00.0000000Z"));
    for (const QJsonArray &versions : {QJsonArray{v2023, v2024}, QJsonArray{v2024, v2023}}) {
        const QJsonObject d = definition(QStringLiteral("d-1"), QStringLiteral("Cabin"), versions);
        const QJsonObject sorted = OVEFormsSynchronizer::definitionDictionary(nlohmann::json::parse(QJsonDocument(d).toJson().toStdString()));
        EXPECT_EQ(sorted.value(QStringLiteral("fileGuid")).toString(), QStringLiteral("v-2024"));
        EXPECT_EQ(sorted.value(QStringLiteral("lastVersionId")).toString(), QStringLiteral("v-2024"));
    }

    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"), {v2023}),
                      definition(QStringLiteral("d-2"), QStringLiteral("Bare"), {})});
    {
        OVEFormsSynchronizer synchronizer;
        ASSERT_FALSE(fetch(synchronizer));
    }
    ASSERT_EQ(templates().size(), 2);
    EReport *cabin = templateNamed(QStringLiteral("Cabin"));
    ASSERT_NE(cabin, nullptr);
    const QString firstRecord = cabin->ovUIID();
    EXPECT_EQ(cabin->guid(), QStringLiteral("d-1"));
    EXPECT_EQ(cabin->fileGuid(), QStringLiteral("v-2023"));
    EXPECT_EQ(cabin->fileHash(), md5(templateBytes(QStringLiteral("v-2023"))));
    EXPECT_EQ(cabin->serverPath(), QStringLiteral("v-2023.zip"));
    EXPECT_EQ(cabin->submittedDate(), QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC));
    EReport *bare = templateNamed(QStringLiteral("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->fileGuid().isEmpty()) << "only guid and name without versions";
    EXPECT_TRUE(bare->fileHash().isEmpty());

    // A draft made from the template, which no server list ever removes.
    EReport *draft = newReport(EReport::stateSaved());
    draft->setGuid(QStringLiteral("d-1"));
    saveMain();

    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"), {v2024, v2023}),
                      definition(QStringLiteral("d-2"), QStringLiteral("Bare"), {})});
    {
        OVEFormsSynchronizer synchronizer;
        ASSERT_FALSE(fetch(synchronizer));
    }
    const QList<EReport *> now = CoreDataHelper::eReportWithGUID(QStringLiteral("d-1"), EReport::stateDefinition(), mainContext());
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now.first()->ovUIID(), firstRecord) << "a new version is a new record";
    EXPECT_EQ(now.first()->fileGuid(), QStringLiteral("v-2024"));
    EXPECT_EQ(templates().size(), 2);
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSaved(), mainContext()).size(), 1);
}

TEST_F(EFormsTemplateListTest, StaleTemplatesGoOnlyAfterACleanList)
{
    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"), {}), definition(QStringLiteral("d-2"), QStringLiteral("Fuel"), {})});
    {
        OVEFormsSynchronizer synchronizer;
        ASSERT_FALSE(fetch(synchronizer));
    }
    for (const QString &state : {EReport::stateSaved(), EReport::stateSubmitted(), EReport::stateSent(), QStringLiteral("0 DEFINITION")})
        newReport(state)->setGuid(QStringLiteral("d-1"));
    saveMain();
    ASSERT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).size(), 6);

    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        bool fails;
    };
    const Case keep[] = {
        {"not JSON", LocalHttpResponse::text("<html>proxy error</html>"), true},
        {"no definitions", LocalHttpResponse::json(QByteArray(R"({"items": []})")), true},
        {"definitions not a list", LocalHttpResponse::json(QByteArray(R"({"definitions": {"guid": "d-1"}})")), true},
        {"truncated JSON", LocalHttpResponse::json(QByteArray(R"({"definitions": [{"guid": "d-1", "display_na)")), true},
        {"an entry without id", LocalHttpResponse::json(QByteArray(R"({"definitions": [{"display_name": "x"}, 7]})")), false},
        {"a 50 MB list", LocalHttpResponse::json(QByteArray(R"({"definitions": [)") + QByteArray(50 * 1024 * 1024, ' ') + "]}"), true},
    };
    for (const Case &c : keep) {
        SCOPED_TRACE(c.name);
        eforms->setDefinitionsAnswer(c.answer);
        OVEFormsSynchronizer synchronizer;
        const std::optional<OVError> error = fetch(synchronizer);
        EXPECT_EQ(bool(error), c.fails);
        EXPECT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).size(), 6);
        EXPECT_NE(templateNamed(QStringLiteral("Fuel")), nullptr);
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }

    // A stored list that is no JSON (the service's answers are checked before they are kept).
    {
        OVEFormsSynchronizer synchronizer;
        std::optional<OVError> error;
        synchronizer.childManagedObjectContext()->performBlockAndWait(
            [&] { error = synchronizer.parseMetadata(QByteArray("{\"definitions\": [ garbage"), {}); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->title(), QStringLiteral("Read Metadata Error"));
        EXPECT_EQ(error->text(), QStringLiteral("JSON file could not be parsed"));
        EXPECT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).size(), 6);
    }

    // A parse that was cancelled removes nothing, even for an empty list.
    {
        OVEFormsSynchronizer synchronizer;
        synchronizer.setSyncState(OVSyncStateCancelled);
        std::optional<OVError> error;
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            error = synchronizer.parseMetadata(QByteArray(R"({"definitions": []})"), {});
            synchronizer.childManagedObjectContext()->save();
        });
        EXPECT_FALSE(error);
        TestWait::processEventsFor(20);
        EXPECT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).size(), 6);
    }

    // An empty list removes every template and nothing else.
    serveDefinitions({});
    OVEFormsSynchronizer synchronizer;
    ASSERT_FALSE(fetch(synchronizer));
    EXPECT_TRUE(templates().isEmpty());
    EXPECT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).size(), 4)
        << "the capitalised state is not exactly the template state and stays";
}

TEST_F(EFormsTemplateListTest, ChangeCheck)
{
    struct Case
    {
        std::optional<QByteArray> body;
        qint64 before;
        qint64 after;
    };
    const Case cases[] = {{QByteArray("true"), 0, 1}, {QByteArray("false"), 1, 0}, {QByteArray("TRUE"), 0, 0}, {QByteArray("TRUE"), 1, 1},
                          {QByteArray("yes"), 1, 1},  {std::nullopt, 1, 0},        {QByteArray("\xff\xfe"), 1, 1}};
    for (const Case &c : cases) {
        qint64 value = c.before;
        OVEFormsSynchronizer::handleCheckChangesResponseData(c.body, &value);
        EXPECT_EQ(value, c.after) << (c.body ? c.body->constData() : "none");
    }
    OVEFormsSynchronizer synchronizer;
    std::optional<OVURLRequest> request = synchronizer.createCheckChangesRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().path(), QStringLiteral("/changes/check"));
    EXPECT_FALSE(request->url().hasQuery());
    OVPreferences::sharedInstance()->setString(QStringLiteral("2026-03-01T12:00:00.0000000Z"), QStringLiteral("recentEFormsReleaseID"));
    request = synchronizer.createCheckChangesRequest();
    EXPECT_EQ(QUrlQuery(request->url()).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded), QStringLiteral("2026-03-01T12:00:00.0000000Z"));
    OVPreferences::sharedInstance()->setAccessToken(QString());
    EXPECT_FALSE(synchronizer.createCheckChangesRequest());
}
