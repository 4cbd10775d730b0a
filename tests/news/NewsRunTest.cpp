/*
 * Runs the news synchronizer and the home module against a fake server that lives inside the test,
 * and checks what they store, download and report. A test publishes news or sets a faulty answer
 * on the server, starts a run, and waits until the recorder, set as the module's delegate, has
 * received one more end report. It then compares the stored entries, the files in the news folder
 * and the server's request counters with what that run should have caused. Stored news and the
 * release id last from one run to the next within a test, so later steps build on earlier ones and
 * reset the id when the list has to be read again.
 */
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "authentication/OVAuthenticationController.h"
#include "news/OVNewsSynchronizer.h"
#include "news/OVSynchronizeHome.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorNewsService.h"
#include "support/operator/OperatorServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Keeps the end reports and ignores stop and per-item calls, so the number of entries is the
// number of times a run was reported as ended.
class NewsRunRecorder : public OVSynchronizeModuleDelegate
{
public:
    // One element per end report, in order of arrival; an empty optional stands for a run that
    // ended without an error.
    QList<std::optional<OVError>> ends;
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error) override { ends.append(error); }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
};

// A news run against the fake operator server's news service, second generation unless a test
// says otherwise.
class NewsRun : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the sign-in, and only then is the synchronizer
        // created, so that it starts out with the second generation already chosen.
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        OperatorServer::signInSecondGeneration();
        module = std::make_unique<OVNewsSynchronizer>();
        module->setDelegate(&recorder);
    }
    void TearDown() override
    {
        // The delegate is taken away before the module is destroyed, so nothing that happens
        // during destruction or in the events processed afterwards is recorded.
        module->setDelegate(nullptr);
        module.reset();
        // Gives work already queued a chance to run while the app home still exists; the base
        // fixture's TearDown comes after it.
        TestWait::processEventsFor(30);
        TestAppHomeFixture::TearDown();
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Starts a run and waits for its report; the error it reported.
    std::optional<OVError> run()
    {
        // Counted before the start, because a run may report before synchronize() returns; waiting
        // for "more than before" also works on the second and later runs of a test.
        const qsizetype before = recorder.ends.size();
        module->activate();
        module->synchronize();
        // EXPECT is used because ASSERT cannot leave a function that returns a value. After a
        // timeout the returned error is that of an earlier run, or none, so the failure shows here
        // and not in the result.
        EXPECT_TRUE(TestWait::until([&] { return recorder.ends.size() > before; }, 30000));
        // Leaves room for a wrongly repeated end report to arrive, so that the checks on the size
        // of ends would notice it.
        TestWait::processEventsFor(30);
        return recorder.ends.isEmpty() ? std::nullopt : recorder.ends.last();
    }
    static OVNews *entry(const QString &guid) { return CoreDataHelper::newsById(guid, context()); }
    static QString fileOf(const QString &guid)
    {
        // Gives an empty string when no entry is stored, so callers can pass the result straight
        // to bytesOf().
        OVNews *news = entry(guid);
        return news ? news->localURL() : QString();
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty bytes, the same as an empty file. Where that
        // difference matters, a test has to check that the bytes are not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList newsFolder()
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot is counted as
        // well.
        return QDir(OVPathUtilities::orvantaNewsFolderPath()).entryList(QDir::Files | QDir::Hidden);
    }
    void publishTwo()
    {
        // The HTML item is checked later through its file, the text item through the entry's
        // content.
        server.news().addNews(QStringLiteral("n1"), QStringLiteral("Runway works"),
                              {{QStringLiteral("n1-v1"), QStringLiteral("works.html"), QByteArray("<p>Runway 27 closed</p>")}});
        server.news().addNews(QStringLiteral("n2"), QStringLiteral("Crew room"),
                              {{QStringLiteral("n2-v1"), QStringLiteral("room.txt"), QByteArray("Moved to gate 4")}}, 1);
    }

    // The server and the recorder are declared before the module, so they are destroyed after it
    // and outlive any use it makes of them.
    OperatorServer server;
    NewsRunRecorder recorder;
    std::unique_ptr<OVNewsSynchronizer> module;
};

TEST_F(NewsRun, ARunStoresTheListDownloadsTheFilesAndEndsOnce)
{
    publishTwo();
    // An item with only a test version is not shown on a device that does not test.
    server.news().addNews(QStringLiteral("n3"), QStringLiteral("Draft"),
                          {{QStringLiteral("n3-v1"), QStringLiteral("d.txt"), QByteArray("draft"), QStringLiteral("test")}});
    // run() returns an optional, which is false when empty: ASSERT_FALSE(run()) means that the run
    // ended without an error.
    ASSERT_FALSE(run());
    // Two files were fetched, yet the end is reported once for the whole run and not once per
    // download.
    EXPECT_EQ(recorder.ends.size(), 1);
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_EQ(module->report(), "module Home has been synchronized");
    // The query of the list request shows that the state is sent to the server: a device that does
    // not test asks for "prod".
    const QUrlQuery query(server.news().lastListQuery());
    EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded), "prod");
    EXPECT_EQ(query.queryItemValue("includeVersions"), "true");
    ASSERT_NE(entry("n1"), nullptr);
    ASSERT_NE(entry("n2"), nullptr);
    EXPECT_EQ(entry("n3"), nullptr);
    EXPECT_EQ(bytesOf(fileOf("n1")), QByteArray("<p>Runway 27 closed</p>"));
    EXPECT_EQ(entry("n2")->content(), "Moved to gate 4");
    EXPECT_TRUE(entry("n2")->lastVersion()->downloadedAt().isValid());
    EXPECT_EQ(server.news().downloadCount(), 2);
    EXPECT_EQ(newsFolder().size(), 2); // no temporary file left

    // Nothing changed on the server: no list, no download.
    const int lists = server.news().listRequests();
    // The run still ends with a report, otherwise run() would time out; it only skips the list
    // request.
    ASSERT_FALSE(run());
    EXPECT_EQ(server.news().listRequests(), lists);
    EXPECT_EQ(server.news().downloadCount(), 2);
    // The same list again (release id gone): read, nothing downloaded.
    module->resetReleaseID();
    ASSERT_FALSE(run());
    EXPECT_EQ(server.news().listRequests(), lists + 1);
    // Both versions in the list are already on the device, so the count stays at the two downloads
    // of the first run.
    EXPECT_EQ(server.news().downloadCount(), 2);
    EXPECT_EQ(recorder.ends.size(), 3);
}

// One synchronizer, as the home module keeps one, run again after the server's list changed.
TEST_F(NewsRun, ASecondRunOfTheSameSynchronizerStoresTheNewList)
{
    publishTwo();
    ASSERT_FALSE(run());
    ASSERT_NE(entry("n1"), nullptr);
    // After this the server's list has no n2 at all, which is what must make the run delete the
    // stored entry. n1 comes back below with a second version.
    server.news().removeNews(QStringLiteral("n1"));
    server.news().removeNews(QStringLiteral("n2"));
    server.news().addNews(QStringLiteral("n1"), QStringLiteral("Runway works extended"),
                          {{QStringLiteral("n1-v1"), QStringLiteral("works.html"), QByteArray("<p>Runway 27 closed</p>")},
                           {QStringLiteral("n1-v2"), QStringLiteral("works2.html"), QByteArray("<p>Runway 27 closed until May</p>"),
                            QStringLiteral("prod"), QStringLiteral("2024-03-06T10:20:30.000+0000")}});
    server.news().addNews(QStringLiteral("n3"), QStringLiteral("Canteen"),
                          {{QStringLiteral("n3-v1"), QStringLiteral("canteen.txt"), QByteArray("Open at six")}}, 2);
    // Drops the stored release id, so the run asks for the list instead of ending early as it does
    // when nothing has changed.
    module->resetReleaseID();
    ASSERT_FALSE(run());
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    ASSERT_NE(entry("n1"), nullptr);
    EXPECT_EQ(entry("n1")->title(), "Runway works extended");
    // The list offers n1-v1 and n1-v2, and the entry's file has to be the one of n1-v2.
    EXPECT_EQ(bytesOf(fileOf("n1")), QByteArray("<p>Runway 27 closed until May</p>"));
    EXPECT_EQ(entry("n2"), nullptr);
    ASSERT_NE(entry("n3"), nullptr);
    EXPECT_EQ(entry("n3")->content(), "Open at six");
    // Two downloads in the first run plus n1-v2 and n3-v1 in the second make four; n1-v1 is still
    // listed but is not fetched again.
    EXPECT_EQ(server.news().downloadCount(), 4);
}

// Each fault gives a clear error at the run's end and leaves the stored news and their files as
// they were.
TEST_F(NewsRun, AMisbehavingServerFailsTheRunAndKeepsWhatWasStored)
{
    publishTwo();
    ASSERT_FALSE(run());
    const QByteArray before = bytesOf(fileOf("n1"));
    // A missing file reads as empty, so without this check the later comparisons with these bytes
    // could pass with no file at all.
    ASSERT_FALSE(before.isEmpty());

    struct Case
    {
        const char *name;
        // Called after the server is back on n1-v1, so it only has to bring in its own fault.
        std::function<void()> arrange;
        bool metadataFault; // the list itself is refused: nothing stored changes
    };
    const QByteArray newBytes("<p>Runway 27 open again</p>");
    // Offers a version the device does not have yet. Without it the run would find n1-v1 in place,
    // download nothing and never meet the faulty download.
    auto republish = [&] {
        server.news().addNews(QStringLiteral("n1"), QStringLiteral("Runway works"),
                              {{QStringLiteral("n1-v2"), QStringLiteral("works.html"), newBytes}});
    };
    QByteArray deep;
    // Opens 5000 arrays and closes none, so the body built from it is both deeply nested and
    // incomplete.
    for (int i = 0; i < 5000; ++i)
        deep += "[";
    // The first three cases accept the list and spoil the download of n1-v2; the other six spoil
    // the list itself. The lambdas hold references to republish, newBytes and deep, which
    // therefore have to live as long as the loop.
    const Case cases[] = {
        {"wrong MD5", [&] { republish(); server.news().answerDownload("n1-v2", LocalHttpResponse::text("not the file")); }, false},
        {"cut download", [&] { republish(); server.news().answerDownload("n1-v2", OperatorFault::cut(LocalHttpResponse::text(newBytes), 5)); }, false},
        {"refused download", [&] { republish(); server.news().answerDownload("n1-v2", OperatorFault::status(500)); }, false},
        {"list no JSON", [&] { server.news().setNewsAnswer(OperatorFault::htmlErrorPage(200)); }, true},
        {"list cut", [&] { server.news().setNewsAnswer(OperatorFault::truncatedJson()); }, true},
        {"list without news", [&] { server.news().setNewsAnswer(LocalHttpResponse::json(QByteArray(R"({"items":[]})"))); }, true},
        {"list of 20 MB", [&] { server.news().setNewsAnswer(OperatorFault::hugeBody(20 * 1024 * 1024)); }, true},
        {"list nested deep", [&] { server.news().setNewsAnswer(LocalHttpResponse::json(R"({"news":)" + deep)); }, true},
        {"list not UTF-8", [&] { server.news().setNewsAnswer(LocalHttpResponse::json(QByteArray("{\"news\":[{\"guid\":\"\xff\xfe\"}]}"))); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the fixed answer, so the server again builds its list from the news added to it.
        server.news().setNewsAnswer(std::nullopt);
        server.news().addNews(QStringLiteral("n1"), QStringLiteral("Runway works"),
                              {{QStringLiteral("n1-v1"), QStringLiteral("works.html"), QByteArray("<p>Runway 27 closed</p>")}});
        c.arrange();
        module->resetReleaseID();
        const std::optional<OVError> error = run();
        EXPECT_TRUE(error.has_value());
        // The state is Finished even though the run failed; the error is passed on only through
        // the delegate's end report.
        EXPECT_EQ(module->syncState(), OVSyncStateFinished);
        // The readable file stays: the old one when the new one failed, or the one in place.
        ASSERT_NE(entry("n1"), nullptr);
        EXPECT_NE(entry("n2"), nullptr);
        // A refused list must leave the entry on n1-v1 with its old bytes. When only the download
        // fails, the list has already been stored: the entry points to n1-v2 and counts as not
        // downloaded.
        if (c.metadataFault) {
            EXPECT_EQ(entry("n1")->lastVersion()->ovUIID(), "n1-v1");
            EXPECT_EQ(bytesOf(fileOf("n1")), before);
        } else {
            EXPECT_EQ(entry("n1")->lastVersion()->ovUIID(), "n1-v2");
            EXPECT_FALSE(entry("n1")->isDownloaded());
        }
        // Files are written under a name ending in ".download" until they are complete; a failed
        // run must not leave one behind.
        for (const QString &name : newsFolder())
            EXPECT_FALSE(name.endsWith(QLatin1String(".download"))) << name.toStdString();
        // Put the first version back in place for the next case.
        server.news().setNewsAnswer(std::nullopt);
        server.news().addNews(QStringLiteral("n1"), QStringLiteral("Runway works"),
                              {{QStringLiteral("n1-v1"), QStringLiteral("works.html"), QByteArray("<p>Runway 27 closed</p>")}});
        module->resetReleaseID();
        // A clean run has to bring back the starting state, file included, because the next case
        // compares with the same bytes. That is why these are ASSERTs: going on from another state
        // would make later results meaningless.
        ASSERT_FALSE(run());
        ASSERT_EQ(bytesOf(fileOf("n1")), before);
    }
}

TEST_F(NewsRun, NamesFromTheServerStayInTheNewsFolder)
{
    // A hash that climbs out of the folder names no file; a file name with a folder only gives
    // its extension.
    const QByteArray json = R"({"news":[
        {"guid":"n1","title":"Climb","versions":[{"guid":"v1","state":"prod","news_guid":"n1","file_hash":"../../x","file_name":"x.txt"}]},
        {"guid":"n2","title":"Folder","versions":[{"guid":"v2","state":"prod","news_guid":"n2","file_hash":"0123456789ABCDEF0123456789ABCDEF","file_name":"a/b.pdf"}]}]})";
    // The list is given as raw JSON because the hash and file name must be exactly these.
    server.news().setNewsAnswer(LocalHttpResponse::json(json));
    const std::optional<OVError> error = run();
    EXPECT_TRUE(error.has_value()); // n1 names no file, n2's download does not match
    EXPECT_EQ(fileOf("n1"), QString());
    const QString second = fileOf("n2");
    // The "a/" in "a/b.pdf" must not create or choose a folder: the file lies directly in the news
    // folder.
    EXPECT_EQ(QFileInfo(second).absolutePath(), QDir(OVPathUtilities::orvantaNewsFolderPath()).absolutePath());
    // The name is built from the hash, and only ".pdf" is taken from the server's file name.
    EXPECT_TRUE(second.endsWith(QLatin1String("0123456789ABCDEF0123456789ABCDEF.pdf")));
    // From a folder directly below the private folder, "../../x" with the extension ".txt" would
    // end up at this place.
    EXPECT_FALSE(QFile::exists(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("../x.txt"))));
}

TEST_F(NewsRun, AStopEndsTheRunOnceAndItsLateWorkStoresNothing)
{
    publishTwo();
    // Only n1-v1 is slowed, which keeps one download open while the test starts a second time and
    // then stops.
    server.news().answerDownload("n1-v1", OperatorFault::slow(LocalHttpResponse::text("<p>Runway 27 closed</p>"), 1500));
    module->activate();
    module->synchronize();
    // Waits until the list has been read and a file is on its way, so the stop hits the download
    // phase.
    ASSERT_TRUE(TestWait::until([&] { return module->runningDownloads() > 0; }, 30000));
    // A second start while it runs leaves it alone.
    module->synchronize();
    EXPECT_EQ(module->syncState(), OVSyncStateSynchronizing);
    EXPECT_TRUE(recorder.ends.isEmpty());
    module->stop();
    // No events are processed between stop() and these checks, so both the Cancelled state and the
    // end report must be there when stop() returns.
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
    ASSERT_EQ(recorder.ends.size(), 1);
    // A stop is reported as an end without an error; only the state and the report text tell it
    // from a normal end.
    EXPECT_FALSE(recorder.ends.first());
    EXPECT_EQ(module->report(), "module News was cancelled");
    // Cancelled is a passing state: it turns into Finished once the remaining work has wound up,
    // and that change must not send a second report.
    ASSERT_TRUE(TestWait::until([&] { return module->syncState() == OVSyncStateFinished; }, 30000));
    TestWait::processEventsFor(200);
    EXPECT_EQ(recorder.ends.size(), 1);
    // The entry may be stored or not, depending on how far the run came; in either case it must
    // not count as downloaded.
    EXPECT_FALSE(entry("n1") && entry("n1")->isDownloaded());

    // The next run fetches what the stopped one left.
    ASSERT_FALSE(run());
    EXPECT_TRUE(entry("n1")->isDownloaded());
    // One report from the stopped run and one from the complete run.
    EXPECT_EQ(recorder.ends.size(), 2);
}

// The first generation asks "GetNews" from servers of 3.4 on and keeps the answer only when it
// is JSON.
TEST_F(NewsRun, FirstGenerationAsksGetNewsFromServersOfThreeFourOn)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Undoes the second-generation sign-in of SetUp; the first generation uses the user and
    // password set below.
    preferences->setIsOrvanta20(false);
    preferences->setIsOAuthEnabled(false);
    OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));
    const QString ticker = OVNewsSynchronizer::newstickerFilePath();
    struct Case
    {
        const char *backend;
        bool asks;
    };
    // "3.3.9" lies just below the limit. "10.1" fails if versions are compared as text, where it
    // would sort before "3.4".
    const Case cases[] = {{"3.3", false}, {"3.3.9", false}, {"3.4", true}, {"3.4.0", true}, {"10.1", true}};
    // Grows along with the server's request count, which covers the whole test: 0, 0, 1, 2, 3 over
    // the five cases.
    int asked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.backend);
        preferences->setBackendVersion(QString::fromLatin1(c.backend));
        // The version is written into the title, for example "From 3.4", so the ticker check below
        // proves that the file comes from this round and not from an earlier one.
        server.firstGeneration().answer(QStringLiteral("GetNews"),
                                        OperatorNewsService::getNewsAnswer(QByteArray(R"({"news":[{"title":"From )") + c.backend + "\"}]}"), 1);
        // A second-generation entry left over: a server that is asked replaces it with its list.
        if (!entry(QStringLiteral("stale"))) {
            // Added only when missing: it survives the rounds that do not ask, and has to be put
            // back after each round that does.
            OVNews::insertNewObjectInContext(context())->setNewsEntryID(QStringLiteral("stale"));
            ASSERT_TRUE(context()->save());
        }
        const std::optional<OVError> error = run();
        EXPECT_EQ(entry(QStringLiteral("stale")) == nullptr, c.asks);
        ASSERT_FALSE(error) << error->description().toStdString() << " " << error->text().toStdString();
        EXPECT_EQ(module->syncState(), OVSyncStateFinished);
        if (c.asks)
            ++asked;
        EXPECT_EQ(server.firstGeneration().requestsFor(QStringLiteral("GetNews")).size(), asked);
        if (c.asks) {
            EXPECT_TRUE(bytesOf(ticker).contains(c.backend));
        }
    }
    // Holds the answer of the last round, "From 10.1". The backend version stays at 10.1, so each
    // of the following runs does ask the server.
    const QByteArray kept = bytesOf(ticker);

    // A fault, an answer that is no JSON and an empty result keep the file.
    struct Bad
    {
        const char *name;
        LocalHttpResponse answer;
        // Only the fault makes the run fail; an answer that cannot be used is dropped without an
        // error.
        bool failed;
    };
    const Bad bad[] = {{"fault", OperatorFault::soapFault(951), true},
                       {"no JSON", OperatorNewsService::getNewsAnswer("<html>maintenance</html>"), false},
                       {"empty", OperatorNewsService::getNewsAnswer(""), false}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        server.firstGeneration().answer(QStringLiteral("GetNews"), b.answer, 1);
        const std::optional<OVError> error = run();
        EXPECT_EQ(error.has_value(), b.failed);
        // A fault from the server ends in Failed, unlike the missing version below, which reports
        // an error but ends in Finished.
        EXPECT_EQ(module->syncState(), b.failed ? OVSyncStateFailed : OVSyncStateFinished);
        EXPECT_EQ(bytesOf(ticker), kept);
    }

    // Without a known server version the run still ends, with an error.
    preferences->setBackendVersion(QString());
    EXPECT_TRUE(run().has_value());
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
}

} // namespace

namespace {

// The first-generation news module: GetNews into the ticker file with the stored entries kept;
// on the second generation the metadata run of a fresh news synchronizer, without files.
TEST_F(NewsRun, TheFirstGenerationModuleKeepsTheEntriesAndLoadsNoFiles)
{
    publishTwo();
    // A module of its own next to the fixture's synchronizer, which is never started here; both
    // share the recorder, but only this one reports.
    OVSynchronizeHome home;
    home.setDelegate(&recorder);
    // Does for the home module what run() does for the synchronizer.
    auto runHome = [&] {
        const qsizetype before = recorder.ends.size();
        home.activate();
        home.synchronize();
        EXPECT_TRUE(TestWait::until([&] { return recorder.ends.size() > before; }, 30000));
        return recorder.ends.last();
    };
    ASSERT_FALSE(runHome());
    EXPECT_EQ(home.syncState(), OVSyncStateFinished);
    ASSERT_NE(entry("n1"), nullptr);
    // The entry is stored from the list alone, and the server confirms below that no file was
    // requested.
    EXPECT_FALSE(entry("n1")->isDownloaded());
    EXPECT_EQ(server.news().downloadCount(), 0);
    EXPECT_EQ(home.report(), "downloading News");

    // A list that is refused is the module's error.
    server.news().setNewsAnswer(OperatorFault::truncatedJson());
    // Removes the stored release id through the preferences, so the module asks for the list and
    // meets the truncated answer.
    OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentNewsReleaseID"));
    EXPECT_TRUE(runHome().has_value());

    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Switching OAuth off is enough here to lead the module to GetNews. The truncated list is
    // still set on the server, so a run without an error also speaks against the list having been
    // read.
    preferences->setIsOAuthEnabled(false);
    OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));
    preferences->setBackendVersion(QStringLiteral("3.4"));
    server.firstGeneration().answer(QStringLiteral("GetNews"), OperatorNewsService::getNewsAnswer(R"({"news":[]})"), 1);
    ASSERT_FALSE(runHome());
    // The answer is written to the ticker file byte for byte, even though its list of news is
    // empty.
    EXPECT_EQ(bytesOf(OVNewsSynchronizer::newstickerFilePath()), QByteArray(R"({"news":[]})"));
    // Here the stored entry survives a GetNews answer, whereas the synchronizer in the test above
    // removes the leftover one.
    EXPECT_NE(entry("n1"), nullptr);
    preferences->setBackendVersion(QStringLiteral("3.3"));
    ASSERT_FALSE(runHome());
    // Still the one request made for 3.4: with 3.3 the module ends without an error and without
    // asking.
    EXPECT_EQ(server.firstGeneration().requestsFor(QStringLiteral("GetNews")).size(), 1);
}

} // namespace
