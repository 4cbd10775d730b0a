/*
 * Runs the system file synchroniser against a fake operator server in a throwaway app home and
 * checks what ends up on disk, in the store and in the preferences. A test registers bytes and a
 * file list on the server, drives the module through run() and then reads the results back. The
 * server, the module and the recorder live as long as one test, so later runs within a test build
 * on what earlier ones stored. The last test needs no server and works on the entities directly.
 */
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVPreferencesUtilities.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestWait.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorSystemFileService.h"
#include "sync/OVSystemFileSynchronizer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrlQuery>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Builds the archive at one fixed scratch path and returns its bytes, so the caller can both serve
// them and derive the list entry from the same data. EXPECT is used because a fatal gtest
// assertion cannot stand in a function that returns a value.
QByteArray systemFileZip(const QString &scratch, const QList<FixtureBuilders::ZipEntry> &entries)
{
    const QString path = QDir(scratch).filePath(QStringLiteral("built.zip"));
    // Each call reuses built.zip, so what the previous call wrote is removed first.
    QFile::remove(path);
    EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
    return FixtureBuilders::readFile(path);
}

QByteArray systemFileConfiguration(const QVariantMap &values)
{
    return OVPropertyList::write(values, OVPropertyList::Format::XML);
}

// Holds one server, one module and one recorder per test. The module is handed the recorder's
// address as its delegate, and run() reads the end of a pass from it.
class SystemFileSync : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because signing in and the synchroniser both work inside the
        // app home.
        TestAppHomeFixture::SetUp();
        // A fatal failure here keeps the test body from running, but TearDown still runs, with the
        // module pointer possibly null; reset() accepts that.
        ASSERT_TRUE(server.isListening());
        OperatorServer::signInSecondGeneration();
        systemFiles = &server.systemFiles();
        module = std::make_unique<OVSystemFileSynchronizer>();
        module->setDelegate(&recorder);
    }
    void TearDown() override
    {
        // The module goes before the members are destroyed. Members die in reverse order of
        // declaration, so the recorder would otherwise be gone while the module still had it as
        // its delegate.
        module.reset();
        // Waited for while the app home still exists, because an unpack still running would write
        // into folders the base TearDown is done with. The call is static and so works without the
        // module.
        OVSystemFileSynchronizer::waitForExtractions();
        TestWait::processEventsFor(30);
        systemFiles = nullptr;
        TestAppHomeFixture::TearDown();
    }

    // One run to its end; the module's state afterwards.
    int run()
    {
        // The recorder keeps the ends of all runs of a test, so a run is over when the count grows
        // past this value, not when the list is merely non-empty.
        const qsizetype before = recorder.ends.size();
        module->activate();
        module->synchronize();
        // If the time runs out, the failure is recorded and the function still goes on to return
        // the state. Callers therefore check that value as well.
        EXPECT_TRUE(TestWait::until([&] { return recorder.ends.size() > before; }, 20000));
        // The delegate's end does not by itself guarantee that unpacking is over. Both waits come
        // before the caller looks at files or preferences.
        OVSystemFileSynchronizer::waitForExtractions();
        TestWait::processEventsFor(30);
        return module->syncState();
    }

    // An empty argument gives the folder itself; otherwise the path is resolved inside it, so
    // "assets/assets" names a folder nested in the unpacked assets.
    static QString systemFilesPath(const QString &relative = QString())
    {
        return relative.isEmpty() ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                  : QDir(OVPathUtilities::orvantaSystemFilesFolderPath()).filePath(relative);
    }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Gives a null pointer once the entity is gone, which the pruning checks rely on.
    static SystemFile *stored(const QString &typeID) { return CoreDataHelper::systemFileByTypeID(typeID, mainContext()); }

    // The configuration passed in is the part that can change preferences on import; the logo is
    // there to show that ordinary files are unpacked too.
    QByteArray assetsArchive(const QVariantMap &configuration)
    {
        // The content sits in a top folder "assets", as the operator's tool packs it.
        return systemFileZip(appHome().rootPath(), {FixtureBuilders::ZipEntry::file("assets/configuration/configuration.plist", systemFileConfiguration(configuration)),
                                                   FixtureBuilders::ZipEntry::file("assets/appimages/logo.png", "png")});
    }

    OperatorServer server;
    OperatorSystemFileService *systemFiles = nullptr;
    std::unique_ptr<OVSystemFileSynchronizer> module;
    TestModuleRunRecorder recorder;
};

// Makes four runs with the same module: a full download, one with nothing changed, one with a
// shortened list and one with an empty list. Each depends on the state the one before it left.
TEST_F(SystemFileSync, RunDownloadsVerifiesUnpacksImportsAndPrunes)
{
    const QByteArray assets = assetsArchive({{"TcpModeEnabled", "true"}});
    const QByteArray tiles = systemFileZip(appHome().rootPath(), {FixtureBuilders::ZipEntry::file("Alps/0/0/0.png", "tile")});
    const QByteArray notes = "operator notes";
    systemFiles->addFile("f-assets", "v-assets", assets);
    systemFiles->addFile("f-tiles", "v-tiles", tiles);
    systemFiles->addFile("f-notes", "v-notes", notes);
    systemFiles->setFiles(OperatorSystemFileService::fileList(
        {OperatorSystemFileService::fileEntry("f-assets", "Configuration", "assets.zip", "v-assets", assets),
         OperatorSystemFileService::fileEntry("f-tiles", "WeatherTileSet", "Alps.zip", "v-tiles", tiles),
         OperatorSystemFileService::fileEntry("f-notes", "Document", "notes.txt", "v-notes", notes)}));
    // The preference must start out false, or finding it true after the run would prove nothing
    // about the import.
    ASSERT_FALSE(OVPreferences::sharedInstance()->tcpModeEnabled());

    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_FALSE(recorder.ends.last().has_value());
    EXPECT_FALSE(module->warning().has_value());
    const QUrlQuery query(systemFiles->lastListQuery());
    EXPECT_EQ(query.queryItemValue("state"), "prod");
    EXPECT_EQ(query.queryItemValue("includeVersions"), "true");
    // Unpacked and flattened, the archive gone, the configuration imported.
    EXPECT_TRUE(QFileInfo::exists(systemFilesPath("assets/configuration/configuration.plist")));
    EXPECT_TRUE(QFileInfo::exists(systemFilesPath("assets/appimages/logo.png")));
    // The archive's own top folder must not be repeated:
    // "assets/configuration/configuration.plist" in the zip lands at that same path under the
    // system files folder, not under "assets/assets".
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("assets/assets")));
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("assets.zip")));
    EXPECT_TRUE(OVPreferences::sharedInstance()->tcpModeEnabled());
    // A tile set is placed in a folder of its type, so the entry "Alps/0/0/0.png" of Alps.zip ends
    // up below "WeatherTileSet".
    EXPECT_EQ(FixtureBuilders::readFile(systemFilesPath("WeatherTileSet/Alps/0/0/0.png")), "tile");
    EXPECT_EQ(FixtureBuilders::readFile(systemFilesPath("notes.txt")), notes);
    EXPECT_TRUE(QDir(systemFilesPath()).entryList({"*.download", "*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
    for (const char *id : {"f-tiles", "f-notes"}) {
        SCOPED_TRACE(id);
        // Fatal, because the next lines dereference the entity.
        ASSERT_NE(stored(id), nullptr);
        EXPECT_TRUE(stored(id)->downloadedAt().isValid());
        ASSERT_NE(stored(id)->lastVersion(), nullptr);
    }
    EXPECT_EQ(stored("f-notes")->lastVersion()->versionID(), "v-notes");

    // Nothing changed on the server: no list request, no download.
    const int lists = systemFiles->listRequests();
    // The service counts over the whole test, so later checks compare with these values instead of
    // zero.
    const int downloads = systemFiles->downloadCount();
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_EQ(systemFiles->listRequests(), lists);
    EXPECT_EQ(systemFiles->downloadCount(), downloads);

    // The server drops the notes and the tiles: their copies and entities go, the rest stays.
    server.changes().setChanged(QStringLiteral("identity"), true);
    systemFiles->setFiles(OperatorSystemFileService::fileList(
        {OperatorSystemFileService::fileEntry("f-assets", "Configuration", "assets.zip", "v-assets", assets)}));
    EXPECT_EQ(run(), OVSyncStateFinished);
    // Exactly one more request than before: marking the change makes the module ask for the list
    // again, once.
    EXPECT_EQ(systemFiles->listRequests(), lists + 1);
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("WeatherTileSet/Alps")));
    EXPECT_EQ(stored("f-notes"), nullptr);
    EXPECT_EQ(stored("f-tiles"), nullptr);
    // Counts the versions over the whole store. Of the three listed at first only the one of the
    // assets may remain, which shows that versions go together with their files.
    EXPECT_EQ(mainContext()->fetchObjectsForEntityName(SystemFileVersion::entityName()).size(), 1);

    // An empty list removes everything, the unpacked assets included.
    server.changes().setChanged(QStringLiteral("identity"), true);
    systemFiles->setFiles("{\"files\":[]}");
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_TRUE(mainContext()->fetchObjectsForEntityName(SystemFile::entityName()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("assets")));
}

// Covers two kinds of trouble that are reported differently: content or names that are refused
// give a warning, while a broken transfer gives an error to the delegate.
TEST_F(SystemFileSync, ServerMisbehaviourEndsTheRunWithAWarningAndNothingStored)
{
    const QByteArray notes = "operator notes";
    const QByteArray evil = "outside";
    // The served bytes differ on purpose from the ones the list entry below is built from, so the
    // hash in the list cannot match the download.
    systemFiles->addFile("f-notes", "v-notes", "tampered bytes");
    systemFiles->addFile("f-evil", "v-evil", evil);
    systemFiles->addFile("f-slash", "v-slash", evil);
    systemFiles->setFiles(OperatorSystemFileService::fileList(
        {OperatorSystemFileService::fileEntry("f-notes", "Document", "notes.txt", "v-notes", notes),
         OperatorSystemFileService::fileEntry("f-evil", "Document", "../evil.txt", "v-evil", evil),
         OperatorSystemFileService::fileEntry("f-slash", "Document", "sub/evil.txt", "v-slash", evil)}));

    EXPECT_EQ(run(), OVSyncStateFinished);
    ASSERT_TRUE(module->warning().has_value());
    const QString warning = module->warning()->text();
    EXPECT_TRUE(warning.contains("notes.txt")) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("../evil.txt")) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("sub/evil.txt")) << qPrintable(warning);
    // The tampered download is discarded and tried again next time; nothing left the folder.
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("notes.txt")));
    // The entity itself is kept although its download was refused; only the date is missing, which
    // leaves the file due for another attempt.
    EXPECT_FALSE(stored("f-notes")->downloadedAt().isValid());
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath("evil.txt")));
    // Names that would leave the folder or reach into a subfolder are turned down before any
    // request is made, not after the bytes have arrived.
    EXPECT_EQ(systemFiles->downloads("v-evil"), 0);
    EXPECT_EQ(systemFiles->downloads("v-slash"), 0);
    EXPECT_TRUE(QDir(systemFilesPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A cut download is an error of the run; the next run fetches the file again.
    systemFiles->addFile("f-notes", "v-notes", notes);
    // The fault is set for one answer only, so the run after the failed one gets the full bytes
    // without the server being set up again.
    systemFiles->answerDownload("v-notes", OperatorFault::cut(LocalHttpResponse::bytes(notes), 4), 1);
    EXPECT_EQ(run(), OVSyncStateFinished);
    // The state is Finished even though the run had an error, so the state alone does not tell
    // success; the delegate's error has to be looked at too.
    EXPECT_TRUE(recorder.ends.last().has_value());
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("notes.txt")));
    // No change is marked on the server before this run. The file is fetched because it is still
    // outstanding, not because the list is new.
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_EQ(FixtureBuilders::readFile(systemFilesPath("notes.txt")), notes);
    EXPECT_TRUE(stored("f-notes")->downloadedAt().isValid());
}

// First installs a good archive, then offers bad ones as newer versions of the same file. Each
// must leave the tree and the preference exactly as the good one made them.
TEST_F(SystemFileSync, UnsafeOrBrokenAssetArchiveLeavesThePreviousAssetsAndSettings)
{
    const QByteArray good = assetsArchive({{"TcpModeEnabled", "true"}});
    systemFiles->addFile("f-assets", "v-1", good);
    systemFiles->setFiles(OperatorSystemFileService::fileList({OperatorSystemFileService::fileEntry("f-assets", "Configuration", "assets.zip", "v-1", good)}));
    ASSERT_EQ(run(), OVSyncStateFinished);
    const QMap<QString, QByteArray> before = FixtureBuilders::readTree(systemFilesPath("assets"));
    // Without this check, comparing two empty trees later would pass even if nothing had ever been
    // unpacked.
    ASSERT_FALSE(before.isEmpty());

    struct Case
    {
        const char *name;
        QList<FixtureBuilders::ZipEntry> entries;
    };
    // Holds the opposite of the value already imported, so importing the configuration from a bad
    // archive would show up as the preference turning false.
    const QByteArray configuration = systemFileConfiguration({{"TcpModeEnabled", "false"}});
    // Both archives carry a valid configuration beside the bad entry. That shows the archive is
    // refused as a whole and its good part is not taken over.
    const QList<Case> cases = {
        {"dot-dot entry", {FixtureBuilders::ZipEntry::file("assets/configuration/configuration.plist", configuration),
                           FixtureBuilders::ZipEntry::file("../escaped.txt", "x")}},
        {"link leading out", {FixtureBuilders::ZipEntry::file("assets/configuration/configuration.plist", configuration),
                              FixtureBuilders::ZipEntry::link("assets/outside", "../../../..")}},
    };
    // The good archive used v-1, so the cases become v-2 and v-3. A new id each time makes the
    // file count as a new version.
    int version = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bad = systemFileZip(appHome().rootPath(), c.entries);
        const QString versionID = QStringLiteral("v-%1").arg(version++);
        systemFiles->addFile("f-assets", versionID, bad);
        systemFiles->setFiles(OperatorSystemFileService::fileList({OperatorSystemFileService::fileEntry("f-assets", "Configuration", "assets.zip", versionID, bad)}));
        server.changes().setChanged(QStringLiteral("identity"), true);
        EXPECT_EQ(run(), OVSyncStateFinished);
        ASSERT_TRUE(module->warning().has_value());
        EXPECT_TRUE(module->warning()->text().contains("asset archive")) << qPrintable(module->warning()->text());
        // Compares names and contents together, so a file added, lost or altered by a partial
        // unpack would be noticed.
        EXPECT_EQ(FixtureBuilders::readTree(systemFilesPath("assets")), before);
        EXPECT_TRUE(OVPreferences::sharedInstance()->tcpModeEnabled());
        EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath("escaped.txt")));
        EXPECT_FALSE(QFileInfo::exists(systemFilesPath(".assets.new")));
    }
}

TEST_F(SystemFileSync, ManagedConfigurationKeepsTheSettingsButUnpacksTheAssets)
{
    // Has to be in place before the run, since its presence decides whether the archive's settings
    // are taken over.
    ASSERT_TRUE(appHome().writeManagedConfiguration({{"ServerUrl", OperatorServer::serverURL().toString()}}));
    const QByteArray assets = assetsArchive({{"TcpModeEnabled", "true"}});
    systemFiles->addFile("f-assets", "v-1", assets);
    systemFiles->setFiles(OperatorSystemFileService::fileList({OperatorSystemFileService::fileEntry("f-assets", "Configuration", "assets.zip", "v-1", assets)}));
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_TRUE(QFileInfo::exists(systemFilesPath("assets/configuration/configuration.plist")));
    // The same kind of archive turns this preference on in the first test; here the file is
    // unpacked but its values are not imported.
    EXPECT_FALSE(OVPreferences::sharedInstance()->tcpModeEnabled());
}

TEST_F(SystemFileSync, RunsWithNothingToDownloadStillFinish)
{
    const QByteArray notes = "notes";
    struct Case
    {
        const char *name;
        QByteArray list;
    };
    // Each answer breaks off at a different depth: the list is missing, a file has no versions, a
    // version lacks the id needed to fetch it, and the body cannot be parsed at all.
    const QList<Case> cases = {
        {"no files member", "{\"other\":1}"},
        {"file without versions", R"({"files":[{"guid":"f-1","type":"Document","name":"a.txt"}]})"},
        {"version without file id", R"({"files":[{"guid":"f-2","type":"Document","name":"b.txt","versions":[{"guid":"v-2","file_hash":"00"}]}]})"},
        {"not JSON at all", "<html>proxy says hello</html>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A run that sees nothing new sends no list request, so without the reset later cases
        // could pass without their answer ever being read.
        module->resetReleaseID();
        systemFiles->setFilesAnswer(LocalHttpResponse::text(c.list, "application/json"));
        EXPECT_EQ(run(), OVSyncStateFinished);
        EXPECT_EQ(systemFiles->downloadCount(), 0);
    }
    // A valid copy already in place is only marked, not fetched again.
    QDir().mkpath(systemFilesPath());
    // These are the very bytes the entry below describes. No download is registered for f-notes,
    // so the run has to be content with this copy.
    ASSERT_TRUE(FixtureBuilders::writeFile(systemFilesPath("notes.txt"), notes));
    module->resetReleaseID();
    QByteArray entry = OperatorSystemFileService::fileEntry("f-notes", "Document", "notes.txt", "v-notes", notes);
    // Turns the listed hash into upper case, while Qt's toHex() gives lower case. The copy on disk
    // is accepted only if the comparison ignores case. The replacement relies on fileEntry writing
    // the hash as lower-case hex.
    entry.replace(QCryptographicHash::hash(notes, QCryptographicHash::Md5).toHex(), QCryptographicHash::hash(notes, QCryptographicHash::Md5).toHex().toUpper());
    systemFiles->setFiles(OperatorSystemFileService::fileList({entry}));
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_EQ(systemFiles->downloadCount(), 0);
}

// A pass that downloaded nothing has ended for good: a stop afterwards, which cancels the pass's
// transfers, does not end it a second time with the cancel.
TEST_F(SystemFileSync, AStopAfterARunThatDownloadedNothingEndsNoPassAgain)
{
    systemFiles->setFiles(OperatorSystemFileService::fileList({}));
    ASSERT_EQ(run(), OVSyncStateFinished);
    ASSERT_FALSE(module->error().has_value());
    module->stop();
    // What a second end of the pass would need: the context's turn, then the main queue's.
    module->childManagedObjectContext()->performBlockAndWait([] {});
    TestWait::processEventsFor(100);
    OVSystemFileSynchronizer::waitForExtractions();
    // The text is only evaluated when the check fails, which is exactly when the optional holds an
    // error, so the dereference is valid.
    EXPECT_FALSE(module->error().has_value()) << module->error()->text().toStdString();
}

TEST_F(SystemFileSync, StopCancelsTheDownloadsAndTellsTheDelegateWithoutError)
{
    // A large body with a slowed answer keeps the transfer under way long enough for stop() to hit
    // it.
    const QByteArray big(256 * 1024, 'x');
    systemFiles->addFile("f-big", "v-big", big);
    systemFiles->answerDownload("v-big", OperatorFault::slow(LocalHttpResponse::bytes(big), 3000));
    systemFiles->setFiles(OperatorSystemFileService::fileList({OperatorSystemFileService::fileEntry("f-big", "Document", "big.bin", "v-big", big)}));
    module->activate();
    module->synchronize();
    // Stopping earlier would only cancel a run that had not asked for the file yet; a counted
    // download means the request has reached the server.
    ASSERT_TRUE(TestWait::until([&] { return systemFiles->downloads("v-big") > 0; }, 15000));
    module->stop();
    // Checked with no event processing in between, so stop() must set the state and tell the
    // delegate before it returns.
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
    ASSERT_EQ(recorder.ends.size(), 1);
    EXPECT_FALSE(recorder.ends.last().has_value());
    TestWait::processEventsFor(200);
    // Cancelled transfers may still report back through the event loop; none of that may reach the
    // delegate as a second end.
    EXPECT_EQ(recorder.ends.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(systemFilesPath("big.bin")));
}

// With both preferences off the module skips the file list and asks for a single archive at a
// fixed address, unpacking it into the resources folder instead of the system files folder.
TEST_F(SystemFileSync, FirstGenerationFetchesOnlyTheAssetArchive)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setIsOAuthEnabled(false);
    preferences->setIsOrvanta20(false);
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));
    const QByteArray assets = assetsArchive({{"TcpModeEnabled", "true"}});
    // Atomic because the route's handler and the test body share them and need not run on the same
    // thread. Both are captured by reference, as is the archive.
    std::atomic_int requests = 0;
    std::atomic_bool serve = false;
    // Answers 404 until serve is set, so one route plays both the server without an archive and,
    // in the second run, the one that has it.
    server.http().addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/OrvantaDownload/GetFile/assets.zip"))
                               .onHost(OperatorServer::host())
                               .handle([&](const LocalHttpRequest &) {
                                   ++requests;
                                   return serve ? LocalHttpResponse::bytes(assets) : LocalHttpResponse::notFound();
                               }));
    // No archive on the server: no error, the run finishes.
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_FALSE(recorder.ends.last().has_value());
    EXPECT_EQ(requests, 1);
    serve = true;
    // What an earlier installation left in the resources folder goes with the unpack, the
    // HTML-zip style folder included; the style lookup then takes the app's own files.
    const QString resources = OVPathUtilities::orvantaResourcesFolderPath();
    // Written between the two runs, so that the second one, which does unpack, is what has to
    // clear it away.
    ASSERT_TRUE(FixtureBuilders::writeTree(resources, {{"htmlzip/toc.xsl", "<xsl/>"}, {"stale.txt", "x"}}));
    EXPECT_EQ(run(), OVSyncStateFinished);
    EXPECT_FALSE(QFileInfo::exists(QDir(resources).filePath("htmlzip")));
    EXPECT_FALSE(QFileInfo::exists(QDir(resources).filePath("stale.txt")));
    // Only says which file must not be chosen. The path compared is the one just removed, so a
    // lookup that still pointed there would name a file that no longer exists.
    EXPECT_NE(OVPreferencesUtilities::htmlZipStyleURLForResource(QStringLiteral("toc"), QStringLiteral("xsl")).toLocalFile(),
              QDir(resources).filePath("htmlzip/toc.xsl"));
    EXPECT_TRUE(QFileInfo::exists(QDir(resources).filePath("assets/configuration/configuration.plist")));
    EXPECT_FALSE(QFileInfo::exists(QDir(resources).filePath("assets.zip")));
    EXPECT_TRUE(preferences->tcpModeEnabled());
    // Covers both runs: neither the missing archive nor the successful one made the module fall
    // back to the list.
    EXPECT_EQ(systemFiles->listRequests(), 0);
}

// Needs just the app home and its store, so these tests start no server and no synchroniser.
class SystemFileEntities : public TestAppHomeFixture
{
};

TEST_F(SystemFileEntities, VersionsAreFoundByTheirOwnIdAndAMissingKeyClears)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    SystemFile *file = SystemFile::insertNewObjectInContext(context);
    SystemFileVersion *first = SystemFileVersion::insertNewObjectInContext(context);
    SystemFileVersion *second = SystemFileVersion::insertNewObjectInContext(context);
    // The internal ids are given at insertion and differ before any server data is set, so they
    // are separate from the version ids used for the lookup below.
    EXPECT_NE(first->ovUIID(), second->ovUIID());
    // Both versions share the file's id; only the version id tells them apart.
    first->updateVersionWithDictionary(QJsonObject{{"id", "v-1"}, {"fileGuid", "f-1"}, {"fileHash", "aa"}, {"fileModifiedAt", "2026-03-01 10:00:00"}});
    second->updateVersionWithDictionary(QJsonObject{{"id", "v-2"}, {"fileGuid", "f-1"}, {"fileHash", "bb"}, {"fileModifiedAt", "not a date"}});
    first->setSystemFile(file);
    second->setSystemFile(file);
    // The second version is looked up first: a search by the shared file id "f-1" could return
    // either one and would fail at least one of these two checks.
    EXPECT_EQ(CoreDataHelper::versionWithVersionID("v-2", context), second);
    EXPECT_EQ(CoreDataHelper::versionWithVersionID("v-1", context), first);
    EXPECT_TRUE(first->fileModifiedAt().isValid());
    // An unreadable date leaves the field invalid; the rest of the dictionary is still taken, as
    // the lookup by "v-2" has just shown.
    EXPECT_FALSE(second->fileModifiedAt().isValid());

    // The same version is updated without a hash and a date. Missing keys must wipe the earlier
    // "aa" and the valid date instead of leaving stale values behind.
    first->updateVersionWithDictionary(QJsonObject{{"id", "v-1"}, {"fileGuid", "f-1"}});
    EXPECT_TRUE(first->fileHash().isEmpty());
    EXPECT_FALSE(first->fileModifiedAt().isValid());
    file->setName("a.txt");
    file->setLastVersion(first);
    // The file has a name and a last version at this point, but that version's hash was just
    // cleared, so there is nothing to verify a copy against and it must not count as valid.
    EXPECT_FALSE(OVSystemFileSynchronizer::isSystemFileValid(file));
}

} // namespace
