/*
 * Runs the briefing synchronizer and the two download managers against a local HTTP server and
 * checks what ends up in the main object context, the preferences, the briefings folder and the
 * server's request log. A metadata run comes first where packages are fetched, because it creates
 * the briefings and definitions that the download step is then handed. Downloaded briefings are in
 * turn what a confirmation pass reports back to the service. The tests share state through the
 * preferences: access token, test mode, release id and badge count are changed in mid-test, and
 * later steps depend on the values left there.
 */
#include "BriefingSyncFixture.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"

#include <QDir>
#include <QUrlQuery>

namespace {

using BriefingSynchronizerTest = BriefingSyncFixture;

TEST_F(BriefingSynchronizerTest, MetadataRunGivesDescriptionsStatesDefinitionsAndBadge)
{
    // The badge before the run: every version the device does not hold.
    OVBriefingSynchronizer checker;
    // Parsing alone sets the badge but stores no briefings. The three counted are brf-1-v1,
    // brf-1-v2 and brf-2-v1, which the run below brings onto the device, so the same answer then
    // counts 0.
    EXPECT_FALSE(checker.parseMetadata(OperatorServer::fixture(QStringLiteral("briefings/briefings.json")), {}).has_value());
    EXPECT_EQ(preferences()->checkServerStatusNewBriefingCount(), 3);

    OVBriefingSynchronizer synchronizer;
    EXPECT_FALSE(readMetadata(synchronizer).has_value());

    // Definitions: outside test mode the "prod" version; a definition without one is not kept.
    const QList<BriefingDefinition *> definitions = CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(main);
    // The size is asserted, not just expected, because the lines below call first(), which must
    // not be called on an empty list.
    ASSERT_EQ(definitions.size(), 1);
    EXPECT_EQ(definitions.first()->ovID(), "def-1");
    EXPECT_EQ(definitions.first()->versionGuid(), "def-1-v1");
    EXPECT_EQ(definitions.first()->packageHash(), "d1v1hash");

    // One description per server briefing; the full version is current and recent, the update archived.
    BriefingDescription *first = description(QStringLiteral("brf-1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->briefings().size(), 2);
    // The current briefing is compared by pointer: the description must refer to the same object
    // that a lookup by guid finds in this context, not to an equal copy.
    ASSERT_EQ(first->currentBriefing(), briefing(QStringLiteral("brf-1-v1")));
    EXPECT_EQ(briefing(QStringLiteral("brf-1-v1"))->state(), BriefingState::Ready);
    EXPECT_EQ(briefing(QStringLiteral("brf-1-v2"))->state(), BriefingState::Archived);
    EXPECT_TRUE(first->isMaster().toBool());
    EXPECT_FALSE(description(QStringLiteral("brf-2"))->isMaster().toBool());

    Briefing *full = briefing(QStringLiteral("brf-1-v1"));
    EXPECT_EQ(full->ovID(), "brf-1");
    EXPECT_EQ(full->displayName(), "FRA - JFK");
    EXPECT_EQ(full->flightID(), "XY123");
    EXPECT_EQ(full->packageHash(), "b1v1hash");
    EXPECT_EQ(full->packageSize(), 1024);
    EXPECT_EQ(full->origin_(), "service");
    EXPECT_EQ(full->briefingDefinition(), definitions.first());
    EXPECT_EQ(full->scheduledTimeOfDeparture(), QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    // The name is joined from two parts around " - ". With nothing on either side the separator
    // alone is left, so a briefing without this data still has a name that is not empty.
    EXPECT_EQ(briefing(QStringLiteral("brf-2-v1"))->displayName(), " - ");
    EXPECT_EQ(briefing(QStringLiteral("brf-2-v1"))->packageSize(), 0); // a size sent as text counts 0

    EXPECT_EQ(synchronizer.releaseID(), QStringLiteral("2026-03-01T12:00:00.0000000Z"));
    EXPECT_EQ(preferences()->checkServerStatusNewBriefingCount(), 0);
    // This checker was made before the run and gave 3 then. It gives 0 now for the same answer, so
    // the count is worked out against what the device holds at the time of parsing.
    EXPECT_FALSE(checker.parseMetadata(OperatorServer::fixture(QStringLiteral("briefings/briefings.json")), {}).has_value());
    EXPECT_EQ(preferences()->checkServerStatusNewBriefingCount(), 0);

    // The three requests carry their query items.
    const LocalHttpRequest briefingsRequest = service().requests("GET", QStringLiteral("/briefings")).value(0);
    // The log is read with value(0), which yields an empty request when none was sent. A missing
    // request then shows as a failed comparison instead of a crash.
    EXPECT_EQ(briefingsRequest.queryItem(QStringLiteral("state")), "prod");
    EXPECT_EQ(briefingsRequest.queryItem(QStringLiteral("status")), "created|activated");
    EXPECT_EQ(briefingsRequest.queryItem(QStringLiteral("includeMasterUser")), "true");
    EXPECT_EQ(briefingsRequest.bearerToken(), "token-1");
    EXPECT_EQ(service().requests("GET", QStringLiteral("/definitions")).value(0).queryItem(QStringLiteral("includeVersions")), "true");

    // Test mode takes the newest version of any state.
    preferences()->setIsTesting(true);
    OVBriefingSynchronizer testing;
    EXPECT_FALSE(readMetadata(testing).has_value());
    // The log still holds the request of the first run, which came before test mode was switched
    // on, so the last entry is the one to look at.
    EXPECT_EQ(service().requests("GET", QStringLiteral("/definitions")).last().queryItem(QStringLiteral("state")), "test|prod");
    QStringList versions;
    for (const BriefingDefinition *definition : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(main))
        versions << definition->versionGuid();
    // The fetch promises no order here, so the guids are sorted before they are compared with a
    // fixed list.
    versions.sort();
    // def-2 was dropped by the first run for want of a "prod" version and comes in now with
    // def-2-v1. def-1 moves from def-1-v1 to def-1-v2 and is not kept twice.
    EXPECT_EQ(versions, QStringList({"def-1-v2", "def-2-v1"}));
    // The replaced definition's briefings follow the new one.
    EXPECT_EQ(briefing(QStringLiteral("brf-1-v1"))->briefingDefinition()->versionGuid(), "def-1-v2");
}

// Each case lets one request of the run go wrong, by transport, by size or by content, and expects
// the same outcome: an error for the caller, and a release id and badge that stay as they were
// stored.
TEST_F(BriefingSynchronizerTest, AnyErrorOfTheRunKeepsTheReleaseIDAndTheBadge)
{
    // The stored values differ from what a clean run leaves behind (2026-03-01T12:00:00 and a
    // badge of 0), so a run that wrote either of them in spite of its error would be noticed.
    preferences()->setString(QStringLiteral("2026-02-01T00:00:00.0000000Z"), QStringLiteral("recentBriefingsReleaseID"));
    preferences()->setCheckServerStatusNewBriefingCount(4);
    // The large answer is 2 << 30 = 2147483648 bytes, one more than a signed 32-bit int can hold,
    // which is why the 2 is made a qint64 before the shift. The server generates the body, so the
    // test need not build it in memory.
    struct Case
    {
        const char *name;
        QString path;
        LocalHttpResponse answer;
        bool badgeReset;
    } cases[] = {
        {"definitions answer 500", QStringLiteral("/definitions"), OperatorFault::status(500, "down"), false},
        {"definitions cut", QStringLiteral("/definitions"), OperatorFault::truncatedJson(), false},
        {"briefings answer 500", QStringLiteral("/briefings"), OperatorFault::status(500, "down"), false},
        {"gigabytes of briefings", QStringLiteral("/briefings"), LocalHttpResponse::generated(qint64(2) << 30, "application/json"), false},
        {"a briefing without versions", QStringLiteral("/briefings"),
         LocalHttpResponse::json(QByteArray(R"({"briefings":[{"guid":"brf-9","versions":[]},)"
                                            R"({"guid":"brf-8","versions":[{"guid":"brf-8-v1","package_type":"full"}]}]})")),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The final 1 limits the fault to a single answer. The clean run after the loop depends on
        // this: it asks the same paths without the faults being taken back first.
        service().answer("GET", c.path, c.answer, 1);
        OVBriefingSynchronizer synchronizer;
        const std::optional<OVError> error = readMetadata(synchronizer);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(synchronizer.releaseID(), QStringLiteral("2026-02-01T00:00:00.0000000Z"));
        EXPECT_EQ(preferences()->checkServerStatusNewBriefingCount(), 4);
    }
    // The briefings were applied all the same, the other briefing of the faulty answer too.
    EXPECT_NE(briefing(QStringLiteral("brf-8-v1")), nullptr);
    // brf-9 stands first in its answer and has an empty version list. It still gets its
    // description, and its fault does not keep brf-8 behind it from being stored.
    EXPECT_NE(description(QStringLiteral("brf-9")), nullptr);

    // A clean run moves both on.
    OVBriefingSynchronizer clean;
    EXPECT_FALSE(readMetadata(clean).has_value());
    EXPECT_EQ(clean.releaseID(), QStringLiteral("2026-03-01T12:00:00.0000000Z"));
    EXPECT_EQ(preferences()->checkServerStatusNewBriefingCount(), 0);
    EXPECT_NE(description(QStringLiteral("brf-1")), nullptr);

    // A cancelled synchronizer sends nothing and reports nothing.
    const int before = server.http().requestCount();
    OVBriefingSynchronizer cancelled;
    // The state is set before the run starts. The run then ends without an error, so a missing
    // error does not prove that metadata was read; the unchanged request count shows that nothing
    // was sent.
    cancelled.setSyncState(OVSyncStateCancelled);
    EXPECT_FALSE(readMetadata(cancelled).has_value());
    EXPECT_EQ(server.http().requestCount(), before);
}

// Decides which flights survive a metadata run that no longer lists them. By the table, an active
// version protects its flight unless it is a training one, a finalised version protects it either
// way, an archived one does too, and a merely recent one does not.
TEST_F(BriefingSynchronizerTest, SweepKeepsWhatTheCrewStillNeeds)
{
    // The first run stores the flights that the server does list. The second run thus meets listed
    // and unlisted flights together and has to tell them apart.
    OVBriefingSynchronizer first;
    ASSERT_FALSE(readMetadata(first).has_value());
    // Flights the server will no longer list, with their current versions in various states.
    struct Case
    {
        const char *guid;
        const char *state;
        bool training;
        bool kept;
    } cases[] = {
        {"old-recent", "1", false, false},
        {"old-active", "2", false, true},
        {"old-finalised", "5", false, true},
        {"old-training-active", "2", true, false},
        {"old-training-finalised", "5", true, true}, // finalised on the device, not uploaded yet
        {"old-archived", "7", false, true},
    };
    for (const Case &c : cases) {
        BriefingDescription *flight = BriefingDescription::insertNewObjectInContext(main);
        flight->setOvID(QString::fromLatin1(c.guid));
        flight->setIsHidden(false);
        Briefing *version = Briefing::insertNewObjectInContext(main);
        version->setOvID(QString::fromLatin1(c.guid));
        version->setGuid(QString::fromLatin1(c.guid) + QStringLiteral("-v1"));
        version->setState(briefingStateFromText(QString::fromLatin1(c.state)));
        version->setIsTraining(c.training);
        flight->addBriefingsObject(version);
        // Adding a version to the flight does not make it the current one here; that is set
        // separately. Both are needed, since the table describes flights by the state of their
        // current version.
        flight->setCurrentBriefing(version);
    }
    // A flight whose current version is new, but which holds a finalised, unsent older one.
    BriefingDescription *mixed = BriefingDescription::insertNewObjectInContext(main);
    mixed->setOvID(QStringLiteral("old-mixed"));
    mixed->setIsHidden(false);
    // The order matters: each pass makes its version the current one, so state 5 goes in first and
    // state 1 ends up current. A flight with state 1 alone is removed, as old-recent shows, so
    // old-mixed can survive only through its older version.
    for (const char *state : {"5", "1"}) {
        Briefing *version = Briefing::insertNewObjectInContext(main);
        version->setOvID(QStringLiteral("old-mixed"));
        version->setGuid(QStringLiteral("old-mixed-") + QString::fromLatin1(state));
        version->setState(briefingStateFromText(QString::fromLatin1(state)));
        mixed->addBriefingsObject(version);
        mixed->setCurrentBriefing(version);
    }
    ASSERT_TRUE(main->save());

    OVBriefingSynchronizer second;
    ASSERT_FALSE(readMetadata(second).has_value());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.guid);
        // The flight is looked up again by its id. The second run may have deleted the object, so
        // a pointer kept from the set-up above could not be used to ask.
        EXPECT_EQ(description(QString::fromLatin1(c.guid)) != nullptr, c.kept);
    }
    EXPECT_NE(description(QStringLiteral("old-mixed")), nullptr);
    EXPECT_NE(description(QStringLiteral("brf-1")), nullptr);
}

// Ids come from data and are placed in a URL path, so each has to stay within its own segment. An
// id for which that cannot be done, or which is missing, must give no request rather than a
// request to some other path.
TEST_F(BriefingSynchronizerTest, DownloadRequestsNameEachIdAsOneSegment)
{
    const QString base = QStringLiteral("http://briefing.acme.ops.example.test");
    Briefing *plain = Briefing::insertNewObjectInContext(main);
    plain->setOvID(QStringLiteral("A"));
    plain->setGuid(QStringLiteral("B"));
    Briefing *archived = Briefing::insertNewObjectInContext(main);
    // Put in unescaped, this id would turn /briefings/a/../b into /briefings/b once the path is
    // normalised, and the question mark in the guid would begin a query. Escaped, they become
    // a%2F..%2Fb and v%201%3Fx.
    archived->setOvID(QStringLiteral("a/../b"));
    archived->setGuid(QStringLiteral("v 1?x"));
    archived->setServerStatus(QStringLiteral("Archived"));
    Briefing *lowerCase = Briefing::insertNewObjectInContext(main);
    lowerCase->setOvID(QStringLiteral("A"));
    lowerCase->setGuid(QStringLiteral("C"));
    // The status is compared with its exact case: "Archived" sends isArchived as true, while this
    // spelling sends false.
    lowerCase->setServerStatus(QStringLiteral("archived"));
    Briefing *noGuid = Briefing::insertNewObjectInContext(main);
    noGuid->setOvID(QStringLiteral("A"));
    Briefing *dots = Briefing::insertNewObjectInContext(main);
    // Escaping does not help an id that is nothing but two dots: dots need no escaping, and an
    // escaped dot means the same in a URL path. The expected result is therefore no request at
    // all.
    dots->setOvID(QStringLiteral(".."));
    dots->setGuid(QStringLiteral("D"));
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(main);
    definition->setOvID(QStringLiteral("def-1"));
    definition->setVersionGuid(QStringLiteral("def-1-v1"));
    BriefingDefinition *noVersion = BriefingDefinition::insertNewObjectInContext(main);
    noVersion->setOvID(QStringLiteral("def-2"));

    struct Case
    {
        const char *name;
        OVManagedObject *item;
        QString url; // empty: no request
        QString isArchived;
    } cases[] = {
        {"briefing", plain, base + "/briefings/A/versions/B/download", "false"},
        {"ids with separators", archived, base + "/briefings/a%2F..%2Fb/versions/v%201%3Fx/download", "true"},
        {"status in other case", lowerCase, base + "/briefings/A/versions/C/download", "false"},
        {"briefing without guid", noGuid, QString(), QString()},
        {"dot-dot id", dots, QString(), QString()},
        {"definition", definition, base + "/definitions/def-1/versions/def-1-v1/download", QString()},
        {"definition without version", noVersion, QString(), QString()},
    };
    OVBriefingDownloadManager20 manager;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OVURLRequest> request = manager.downloadRequest(c.item);
        ASSERT_EQ(request.has_value(), !c.url.isEmpty());
        // A case without a URL ends here, since the checks below dereference the request.
        if (!request)
            continue;
        // The fully encoded form is needed for the comparison, because the default text form of a
        // QUrl shows some escapes decoded, such as %20 as a space.
        EXPECT_EQ(request->url().toString(QUrl::FullyEncoded), c.url);
        EXPECT_EQ(request->valueForHTTPHeaderField(QStringLiteral("Authorization")), "Bearer token-1");
        EXPECT_EQ(request->valueForHTTPHeaderField(QStringLiteral("isArchived")), c.isArchived);
        // A definition's request must not carry the header at all. The comparison above cannot
        // show this, as a null and an empty QString are equal, so presence is checked on its own.
        EXPECT_EQ(request->hasHeaderField(QStringLiteral("isArchived")), !c.isArchived.isEmpty());
    }
    // The first generation's download names the server path as one segment below GetBriefing.
    plain->setServerPath(QStringLiteral("XY123 F/260301080000.zip"));
    archived->setServerPath(QStringLiteral("XY456_F260301080000.zip"));
    OVBriefingDownloadManager firstGeneration;
    const std::optional<OVURLRequest> legacy = firstGeneration.downloadRequest(plain);
    ASSERT_TRUE(legacy.has_value());
    // The path "XY123 F/260301080000.zip" holds a space and a slash. They become %20 and %2F, so
    // the whole server path remains one segment. The host is also a different one from that of the
    // second generation's requests.
    EXPECT_EQ(legacy->url().toString(QUrl::FullyEncoded), "http://ops.example.test/OrvantaDownload/GetBriefing/XY123%20F%2F260301080000.zip");
    EXPECT_EQ(legacy->valueForHTTPHeaderField(QStringLiteral("isArchived")), "false");
    EXPECT_EQ(firstGeneration.downloadRequest(archived)->valueForHTTPHeaderField(QStringLiteral("isArchived")), "true");
    EXPECT_FALSE(firstGeneration.downloadRequest(noGuid).has_value()); // no server path
    EXPECT_FALSE(firstGeneration.destinationURL(noGuid).has_value()); // no package hash

    // No token stored: the request is still built, with an empty bearer token.
    preferences()->setAccessToken(QString());
    // The same manager sent token-1 in the loop above, so the token is read for each request and
    // not kept from when the manager was made.
    EXPECT_EQ(manager.downloadRequest(plain)->valueForHTTPHeaderField(QStringLiteral("Authorization")), "Bearer ");
}

TEST_F(BriefingSynchronizerTest, PackagesDownloadVerifyAndSetUpAndDefinitionsToo)
{
    const Package one = makePackage();
    const Package two = makePackage();
    // The hash of brf-1 is sent in upper case and that of brf-2 as the fixture made it. Both
    // packages must pass, so the check of the hash may not depend on the case of its letters.
    serveBriefings(nlohmann::json::array(
        {briefingRecord(QStringLiteral("brf-1"), {versionRecord(QStringLiteral("brf-1-v1"), QStringLiteral("brf-1"), one.md5.toUpper(),
                                                                QStringLiteral("2026-03-01T08:00:00.000Z"))}),
         briefingRecord(QStringLiteral("brf-2"), {versionRecord(QStringLiteral("brf-2-v1"), QStringLiteral("brf-2"), two.md5,
                                                                QStringLiteral("2026-03-01T08:00:00.000Z"))})}));
    serveDefinition20();
    service().setPackage(QStringLiteral("brf-1-v1"), LocalHttpResponse::bytes(one.bytes));
    // A chunked answer carries no Content-Length, so the second download has to succeed without
    // learning its size from the headers, unlike the first.
    service().setPackage(QStringLiteral("brf-2-v1"), LocalHttpResponse::bytes(two.bytes).withChunkedEncoding(4096));

    OVBriefingSynchronizer synchronizer;
    // This has to come before the download: it creates the definition and the briefings that are
    // looked up below and handed over, with the hashes their packages are checked against.
    ASSERT_FALSE(readMetadata(synchronizer).has_value());
    BriefingDefinition *definition = CoreDataHelper::briefingDefinitionForOVID(QStringLiteral("def-1"), main);
    ASSERT_NE(definition, nullptr);
    const QStringList errors =
        downloadAndSetUp({definition, briefing(QStringLiteral("brf-1-v1")), briefing(QStringLiteral("brf-2-v1"))});
    // There is one entry for each item, in the order given, and an empty text means that the item
    // was downloaded and set up.
    EXPECT_EQ(errors, QStringList({QString(), QString(), QString()}));

    EXPECT_TRUE(BriefingDefinitionOperations::isExpanded(definition));
    EXPECT_FALSE(definition->localURL_().isEmpty());
    for (const QString &guid : {QStringLiteral("brf-1-v1"), QStringLiteral("brf-2-v1")}) {
        SCOPED_TRACE(guid.toStdString());
        Briefing *downloaded = briefing(guid);
        EXPECT_TRUE(downloaded->canBeOpened());
        EXPECT_EQ(downloaded->localURL_(), BriefingPackage::localPath(downloaded));
        // The update date marks a briefing as downloaded. The confirmation tests set it by hand
        // for the same effect, and a briefing without it is left out of the pass.
        EXPECT_EQ(downloaded->updateDate_(), now);
        EXPECT_EQ(downloaded->briefingDefinition(), definition);
        // A stored package is a whole one: the list opens it rather than waiting for bytes.
        EXPECT_EQ(downloaded->downloadedBytes_(), downloaded->packageSize());
        EXPECT_FALSE(BriefingOperations::isDownloading(downloaded));
    }
    // Nothing half-written is left beside the packages.
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaBriefingsFolderPath()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
    // The download request asked the briefing service with the token.
    const LocalHttpRequest request = service().requests("GET", QStringLiteral("/briefings/brf-1/versions/brf-1-v1/download")).value(0);
    EXPECT_EQ(request.bearerToken(), "token-1");
    EXPECT_EQ(request.header("isArchived"), "false");
}

TEST_F(BriefingSynchronizerTest, AFailedDownloadLeavesThePreviousBriefingUsableAndIsReported)
{
    const Package previous = makePackage();
    serveBriefings(nlohmann::json::array({briefingRecord(
        QStringLiteral("brf-1"),
        {versionRecord(QStringLiteral("brf-1-v1"), QStringLiteral("brf-1"), previous.md5, QStringLiteral("2026-03-01T08:00:00.000Z"))})}));
    service().setPackage(QStringLiteral("brf-1-v1"), LocalHttpResponse::bytes(previous.bytes));
    OVBriefingSynchronizer first;
    ASSERT_FALSE(readMetadata(first).has_value());
    ASSERT_EQ(downloadAndSetUp({briefing(QStringLiteral("brf-1-v1"))}), QStringList({QString()}));
    Briefing *old = briefing(QStringLiteral("brf-1-v1"));
    ASSERT_TRUE(old->canBeOpened());
    // The old package is kept in memory, so that after each failed download the file can be
    // compared byte for byte and not just checked for existence.
    const QByteArray oldPackage = FixtureBuilders::readFile(BriefingPackage::localPath(old));

    // A newer full version arrives; its download misbehaves in several ways.
    const Package next = makePackage({{QStringLiteral("eff.xml"), flightFolderFiles().value(QStringLiteral("eff.xml"))},
                                      {QStringLiteral("ofp.pdf"), QByteArray("%PDF-1.4 revised plan\n%%EOF\n")}});
    serveBriefings(nlohmann::json::array({briefingRecord(
        QStringLiteral("brf-1"),
        {versionRecord(QStringLiteral("brf-1-v1"), QStringLiteral("brf-1"), previous.md5, QStringLiteral("2026-03-01T08:00:00.000Z")),
         versionRecord(QStringLiteral("brf-1-v2"), QStringLiteral("brf-1"), next.md5, QStringLiteral("2026-03-01T10:00:00.000Z"))})}));
    QByteArray spoiled = next.bytes;
    // XOR with a value other than zero always changes the byte, while the length stays the same.
    // The transfer is therefore complete in every respect, and only the hash can show the damage.
    spoiled[spoiled.size() / 2] = char(spoiled[spoiled.size() / 2] ^ 0x5a);
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        // Part of the expected message, which tells a failed transfer from a bad package. The body
        // cut in half belongs to the first kind: it is reported as a download error and not as a
        // wrong hash.
        const char *reported;
    } cases[] = {
        {"cut in the middle", LocalHttpResponse::bytes(next.bytes).withCloseAfterBodyBytes(next.bytes.size() / 2), "downloading briefing"},
        {"wrong hash", LocalHttpResponse::bytes(spoiled), "MD5 checksumError"},
        {"server error", OperatorFault::status(500, "internal error"), "downloading briefing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().setPackage(QStringLiteral("brf-1-v2"), c.answer);
        OVBriefingSynchronizer synchronizer;
        ASSERT_FALSE(readMetadata(synchronizer).has_value());
        Briefing *fresh = briefing(QStringLiteral("brf-1-v2"));
        ASSERT_NE(fresh, nullptr);
        const QStringList errors = downloadAndSetUp({fresh});
        EXPECT_TRUE(errors.value(0).contains(QLatin1String(c.reported))) << errors.value(0).toStdString();
        EXPECT_TRUE(fresh->localURL_().isEmpty());
        // The path is worked out from the briefing itself, so it can be checked although localURL_
        // is empty. Both must hold: no file at the final place and no record that claims one.
        EXPECT_FALSE(QFileInfo::exists(BriefingPackage::localPath(fresh)));
        EXPECT_TRUE(QDir(OVPathUtilities::orvantaBriefingsFolderPath()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
        // The previous version is untouched and still opens.
        EXPECT_TRUE(old->canBeOpened());
        EXPECT_EQ(FixtureBuilders::readFile(BriefingPackage::localPath(old)), oldPackage);
        // The package and the folder it was unpacked to are separate, and the old briefing needs
        // both, so the unpacked file is checked as well.
        EXPECT_TRUE(QFileInfo::exists(BriefingPackage::effWorkingFolderPath(old) + QStringLiteral("/eff.xml")));
    }
    // Once the server sends it whole, the new version sets up.
    service().setPackage(QStringLiteral("brf-1-v2"), LocalHttpResponse::bytes(next.bytes));
    // No metadata run comes before this one. The failed attempts left the stored briefing in a
    // state from which the download can simply be tried again.
    EXPECT_EQ(downloadAndSetUp({briefing(QStringLiteral("brf-1-v2"))}), QStringList({QString()}));
    EXPECT_TRUE(briefing(QStringLiteral("brf-1-v2"))->canBeOpened());
}

TEST_F(BriefingSynchronizerTest, ConfirmationsSendTheGoldenBodyAndOnlyTrueConfirms)
{
    auto downloaded = [this](const QString &guid, const QString &name) {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(QStringLiteral("brf-1"));
        b->setGuid(guid);
        b->setDisplayName(name);
        b->setUpdateDate_(now);
        return b;
    };
    Briefing *first = downloaded(QStringLiteral("brf-1-v1"), QStringLiteral("FRA - JFK"));
    Briefing *second = downloaded(QStringLiteral("brf-1-v2"), QString());
    Briefing *third = downloaded(QStringLiteral("brf-1-v3"), QStringLiteral("MUC - LHR"));
    Briefing *fourth = downloaded(QStringLiteral("brf-1-v4"), QStringLiteral("CDG - NRT"));
    Briefing *notDownloaded = Briefing::insertNewObjectInContext(main);
    // No update date is set, so this one does not count as downloaded. It accounts for four
    // requests, not five, in the log below.
    notDownloaded->setGuid(QStringLiteral("brf-1-v5"));
    ASSERT_TRUE(main->save());
    const QString path = QStringLiteral("/Briefings/confirmations");
    // The answers in the order of the requests: true, 500, TRUE, and a JSON body that is not true.
    std::atomic<int> seen{0};
    server.http().addRoute(LocalHttpRoute::exact("POST", path).onHost(service().host()).handle([&seen](const LocalHttpRequest &) {
        // seen++ yields the number before counting up, so the first request gets case 0. The
        // checks below match answers to briefings by this number and so rely on the requests
        // coming in the order the briefings were made.
        switch (seen++) {
        case 0: return LocalHttpResponse::json(QByteArray("true"));
        case 1: return OperatorFault::status(500, "broken");
        case 2: return LocalHttpResponse::text("TRUE");
        default: return LocalHttpResponse::json(QByteArray("{}"));
        }
    }));

    OVBriefingSynchronizer synchronizer;
    std::atomic<bool> done{false};
    std::optional<OVError> result;
    synchronizer.confirmDownloadsWithManagedObjectContext(main, [&](const std::optional<OVError> &error) {
        result = error;
        // Set after the result: once the waiting loop sees done as true, the result has been
        // written and can be read.
        done = true;
    });
    ASSERT_TRUE(TestWait::until([&] { return done.load(); }, 15000));
    TestWait::processEventsFor(20);
    // A refused confirmation does not fail the pass. The completion gets no error although two of
    // the four were turned down; the last refusal is found in the synchronizer's error(), checked
    // further down.
    EXPECT_FALSE(result.has_value());
    const QList<LocalHttpRequest> requests = service().requests("POST", path);
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests.first().body, OperatorServer::fixture(QStringLiteral("briefings/confirmation.json")));
    EXPECT_EQ(requests.first().header("Content-Type"), "application/json");
    EXPECT_EQ(requests.first().header("Content-Length"), QByteArray::number(requests.first().body.size()));
    EXPECT_EQ(requests.first().bearerToken(), "token-1");

    EXPECT_EQ(first->downloadConfirmed(), now);
    EXPECT_FALSE(second->downloadConfirmed().isValid());
    // "TRUE" confirms here just as "true" does. The change check is stricter and does not accept
    // the upper-case form.
    EXPECT_EQ(third->downloadConfirmed(), now);
    EXPECT_FALSE(fourth->downloadConfirmed().isValid());
    EXPECT_FALSE(notDownloaded->downloadConfirmed().isValid());
    ASSERT_TRUE(synchronizer.error().has_value());
    EXPECT_EQ(synchronizer.error()->title(), "Briefing Download Error");
    EXPECT_TRUE(synchronizer.error()->text().startsWith("Download of briefing CDG - NRT could not be confirmed. Did not find TRUE"));

    // Nothing left to confirm but the two refused ones; with no token no request is made at all.
    preferences()->setAccessToken(QString());
    OVBriefingSynchronizer again;
    done = false;
    again.confirmDownloadsWithManagedObjectContext(main, [&](const std::optional<OVError> &error) {
        result = error;
        done = true;
    });
    // Without a token a confirmation is not sent, whereas a download request is still built with
    // an empty one. The pass must complete all the same, or its caller would wait for ever.
    ASSERT_TRUE(TestWait::until([&] { return done.load(); }, 5000));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(service().requests("POST", path).size(), 4);
}

// However a pass ends, and whenever its synchronizer goes afterwards, its completion comes once.
// The count lives on the heap: a second call must show as a count, not as a write into a frame
// that has returned.
TEST_F(BriefingSynchronizerTest, EveryConfirmationPassCompletesOnceAlsoWhenItsSynchronizerEnds)
{
    enum class End { NoContext, SynchronizerGone, NothingToConfirm, NoRequest, OneAnswered };
    struct Case
    {
        const char *name;
        End end;
        // Whether the completion is expected to carry an error. That is so only for the pass whose
        // synchronizer goes first; having no context or nothing to send counts as a normal end.
        bool cancelled;
    };
    const Case cases[] = {
        {"no context", End::NoContext, false},
        {"the synchronizer gone before the briefings are read", End::SynchronizerGone, true},
        {"nothing to confirm", End::NothingToConfirm, false},
        {"no request made", End::NoRequest, false},
        {"one request made and answered", End::OneAnswered, false},
    };
    const QString path = QStringLiteral("/Briefings/confirmations");
    server.http().addRoute(LocalHttpRoute::exact("POST", path).onHost(service().host()).handle([](const LocalHttpRequest &) {
        return LocalHttpResponse::json(QByteArray("true"));
    }));
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, as the preference outlasts the loop's turn and the empty token
        // of one case would stop the request of the next.
        preferences()->setAccessToken(c.end == End::NoRequest ? QString() : QStringLiteral("token-1"));
        Briefing *downloaded = nullptr;
        if (c.end == End::NoRequest || c.end == End::OneAnswered) {
            downloaded = Briefing::insertNewObjectInContext(main);
            downloaded->setOvID(QStringLiteral("brf-%1").arg(++made));
            downloaded->setGuid(QStringLiteral("brf-%1-v1").arg(made));
            downloaded->setUpdateDate_(now);
            ASSERT_TRUE(main->save());
        }
        // The log grows over the cases, so the requests of this pass are counted as a difference.
        const qsizetype requestsBefore = service().requests("POST", path).size();

        struct Calls
        {
            std::atomic<int> count{0};
            QMutex lock;
            std::optional<OVError> error;
        };
        auto calls = std::make_shared<Calls>();
        auto synchronizer = std::make_unique<OVBriefingSynchronizer>();
        synchronizer->confirmDownloadsWithManagedObjectContext(c.end == End::NoContext ? nullptr : main,
                                                               [calls](const std::optional<OVError> &error) {
                                                                   QMutexLocker locker(&calls->lock);
                                                                   calls->error = error;
                                                                   // Raised after the error is stored and while the
                                                                   // lock is held, so whoever sees the count and then
                                                                   // takes the lock finds the matching error.
                                                                   ++calls->count;
                                                               });
        // In the one case left out, the test goes from the call straight to the reset without
        // processing events in between. The others first wait for their completion, so the reset
        // then tests that destruction does not report a second time.
        if (c.end != End::SynchronizerGone) {
            ASSERT_TRUE(TestWait::until([&] { return calls->count.load() > 0; }, 15000));
        }
        synchronizer.reset();
        ASSERT_TRUE(TestWait::until([&] { return calls->count.load() > 0; }, 15000));
        // What a second completion would need to arrive: the main queue's turn and a pool thread's.
        TestWait::processEventsFor(100);
        EXPECT_EQ(calls->count.load(), 1);
        QMutexLocker locker(&calls->lock);
        EXPECT_EQ(calls->error.has_value(), c.cancelled);
        EXPECT_EQ(service().requests("POST", path).size() - requestsBefore, c.end == End::OneAnswered ? 1 : 0);
        if (c.end == End::OneAnswered) {
            EXPECT_EQ(downloaded->downloadConfirmed(), now);
        }
        // Answered or not, a briefing taken here is not offered to the next case.
        if (downloaded && !downloaded->downloadConfirmed().isValid()) {
            // The case without a request leaves its briefing unconfirmed. Were it not marked here,
            // the following case would send two requests instead of the one it expects.
            downloaded->setDownloadConfirmed(now);
            ASSERT_TRUE(main->save());
        }
    }
}

TEST_F(BriefingSynchronizerTest, ChangeCheckAnswersAndUnreadableMetadata)
{
    struct Case
    {
        std::optional<QByteArray> body;
        // Three outcomes: 1 for changes, 0 for none and no value for an answer that cannot be
        // read. No body at all counts as 0, but an empty body is unreadable, as are "TRUE" and a
        // byte that is not valid text.
        std::optional<qint64> flag;
    } cases[] = {
        {std::nullopt, 0}, {QByteArray("true"), 1}, {QByteArray("false"), 0},
        {QByteArray("TRUE"), std::nullopt}, {QByteArray(""), std::nullopt}, {QByteArray("\xff"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body ? c.body->toStdString() : "no data");
        EXPECT_EQ(OVBriefingSynchronizer::newContentBriefingForCheckChangesResponse(c.body), c.flag);
    }
    preferences()->setCheckServerStatusNewBriefingCount(2);
    OVBriefingSynchronizer synchronizer;
    // The text breaks off inside the array, so it is not valid JSON. The badge of 2 must remain,
    // since nothing can be counted from it.
    const std::optional<OVError> error = synchronizer.parseMetadata("{\"briefings\":[", {});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->title(), "Read Metadata Error");
    EXPECT_EQ(error->text(), "JSON file could not be parsed");
    EXPECT_EQ(preferences()->checkServerStatusNewBriefingCount(), 2);

    // The module's change check goes to the briefing service, with the stored release id.
    preferences()->setString(QStringLiteral("2026-02-01T00:00:00.0000000Z"), QStringLiteral("recentBriefingsReleaseID"));
    // The release id was stored after this synchronizer was made and is still the one sent, so it
    // is read when the request is created. The failed parse above does not stand in the way of the
    // check.
    const std::optional<OVURLRequest> check = synchronizer.createCheckChangesRequest();
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->url().host(), "briefing.acme.ops.example.test");
    // Decoded in full before comparing, so the test does not depend on whether the colons of the
    // timestamp are sent escaped.
    EXPECT_EQ(QUrlQuery(check->url()).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded), "2026-02-01T00:00:00.0000000Z");
}

} // namespace
