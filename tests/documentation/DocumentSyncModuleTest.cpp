/*
 * Runs OVSynchronizeDocuments end to end against loopback servers and judges each run by what it
 * leaves behind: stored files, downloaded marks, requests received, reports and progress. Tests of
 * the first generation call useFirstGeneration() before they create the module, because it
 * switches the preferences and puts the menu on disk; the others run with the state the base
 * fixture sets up. Request lists and download counters add up over all the runs of one test, so
 * later expectations count the earlier runs too. Records are read through mainContext(), which
 * some tests refresh first, since the module works in a context of its own.
 */
#include "DocumentationSyncFixture.h"

#include "documentation/OVDocumentManager.h"
#include "network/OVLogger.h"
#include "support/TestPaths.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorFirstGenService.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The documentation module's runs against both server generations: the first generation reads
// the stored menu and fetches files from the server's document path or from a content delivery
// network (a second loopback server standing for another host).
class DocumentSyncModuleTest : public DocumentationSyncFixture
{
protected:
    // The base set-up goes first, because documents and the stored paths used afterwards belong to
    // it. The network server must be listening before a menu is written, since writeMenu() puts
    // its address into the text.
    void SetUp() override
    {
        DocumentationSyncFixture::SetUp();
        ASSERT_TRUE(network.isListening());
        OVDocumentManager::installCleanUpHandler();
        documents->serveNetworkFiles(network);
    }
    void TearDown() override
    {
        // Both sets of hooks are static and outlive the test, and some of them capture a test's
        // local variables by reference. They are cleared here because TearDown also runs after an
        // ASSERT has left the test early.
        OVSynchronizeDocuments::setServerStatusHooks({});
        OVDocumentManager::setHooks({});
        DocumentationSyncFixture::TearDown();
    }

    // The one source of a file's content: served bytes, menu hashes and stored names are all
    // derived from it, so they agree unless a test changes one on purpose. For "bravo" it gives
    // "legacy file bravo".
    static QByteArray legacyBytes(const char *name) { return QByteArray("legacy file ") + name; }

    // A first-generation library: the menu with three documents, their files on the server, the
    // Bravo charts also on the network. Charlie's hash is in lower case, as some servers send it.
    void useFirstGeneration()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setIsOrvanta20(false);
        preferences->setIsOAuthEnabled(false);
        OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));
        documents->serveLegacyDocuments(OperatorServer::host());
        for (const char *name : {"alpha", "bravo", "charlie"})
            documents->addLegacyFile(QString::fromLatin1(name) + QStringLiteral(".pdf"), legacyBytes(name));
        // The network's copy has another name than the server's bravo.pdf, so a request shows
        // which source was asked. The space in it lets a test check how the address is encoded.
        documents->addNetworkFile(QStringLiteral("bravo file.pdf"), legacyBytes("bravo"));
        writeMenu();
    }

    // Fills the menu's placeholders with the MD5 of the bytes that are served; a download is
    // checked against this hash, so the two must match for it to succeed. Other bytes for Alpha
    // change only its hash in the menu, not the file the server sends.
    void writeMenu(const QByteArray &alphaBytes = legacyBytes("alpha"))
    {
        QByteArray menu = OperatorServer::fixture(QStringLiteral("documentation/menu.xml"));
        menu.replace("{HASH_ALPHA}", md5(alphaBytes).toUpper().toLatin1());
        menu.replace("{HASH_BRAVO}", md5(legacyBytes("bravo")).toUpper().toLatin1());
        menu.replace("{HASH_CHARLIE}", md5(legacyBytes("charlie")).toLower().toLatin1());
        menu.replace("{CDN}", network.url().toString().toLatin1());
        writeFile(OVPathUtilities::orvantaMenuXMLFilePath(), menu);
    }

    // A stored file is named after its hash exactly as the menu spells it, plus ".pdf". Charlie's
    // name is therefore in lower case and the others in upper case, which matters on a file system
    // that tells the two apart.
    static QString legacyStoredFile(const char *name)
    {
        const QString hash = QString::fromLatin1(name) == QLatin1String("charlie") ? md5(legacyBytes(name)).toLower()
                                                                                   : md5(legacyBytes(name)).toUpper();
        return QDir(documentsFolder()).filePath(hash + QStringLiteral(".pdf"));
    }

    // File names in the order the server was asked, repeats included: the part after the last
    // slash, so a path ending in "/alpha.pdf" gives "alpha.pdf".
    QStringList legacyPaths() const
    {
        QStringList paths;
        for (const LocalHttpRequest &request : documents->legacyRequests())
            paths << request.path.section(QLatin1Char('/'), -1);
        return paths;
    }

    // False has three causes: no such document, a document without a newest version, or a version
    // not marked. A test that expects false and depends on the record being there has to check
    // that separately.
    bool downloaded(const QString &documentID)
    {
        Document *d = document(documentID);
        return d && d->lastVersion() && d->lastVersion()->isDownloaded().toBool();
    }

    // One run in the given mode; its error.
    std::optional<OVError> runInMode(OVSynchronizeDocuments &module, int mode, const QList<Document *> &chosen = {})
    {
        module.activate();
        module.setDocSyncMode(mode);
        if (!chosen.isEmpty())
            module.setDocumentsToDownload(chosen);
        const std::optional<OVError> error = runModule(module);
        // A mode holds for one run only: afterwards the module must be back at 0, whether or not
        // the run gave an error. This is an EXPECT because gtest's ASSERT macros cannot be used in
        // a function that returns a value.
        EXPECT_EQ(module.docSyncMode(), 0);
        return error;
    }

    // Empty both when the key was never set and when a run has cleared it, as an unset value
    // converts to an empty string.
    QString storedMenuHash() const
    {
        return OVPreferences::sharedInstance()->objectForKey(QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey)).toString();
    }

    // Its requests are recorded apart from the server's, in networkRequests() rather than
    // legacyRequests(), so a test can tell where each file came from and what was sent along.
    LocalHttpServer network;
};

TEST_F(DocumentSyncModuleTest, FirstGenerationFullRunParsesDownloadsAndThenSkipsAnUnchangedMenu)
{
    useFirstGeneration();
    OVSynchronizeDocuments module;
    const std::optional<OVError> error = runModule(module);
    ASSERT_FALSE(error.has_value()) << error->description().toStdString();
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_EQ(module.parsedDocumentCount(), 3u);

    // Alpha and Charlie from the server (mode 0 is the default), Bravo too: the network is not asked.
    EXPECT_EQ(legacyPaths(), QStringList({QStringLiteral("alpha.pdf"), QStringLiteral("bravo.pdf"), QStringLiteral("charlie.pdf")}));
    EXPECT_TRUE(documents->networkRequests().isEmpty());
    for (const LocalHttpRequest &request : documents->legacyRequests()) {
        EXPECT_EQ(request.header("user"), QByteArray("jdoe"));
        EXPECT_FALSE(request.header("filehash").isEmpty());
        EXPECT_TRUE(request.path.startsWith(QStringLiteral("/OrvantaDownload/GetDocs/"))) << request.path.toStdString();
    }
    for (const char *name : {"alpha", "bravo", "charlie"})
        EXPECT_EQ(readFile(legacyStoredFile(name)), legacyBytes(name)) << name;
    // A hash in lower case still matches the file's content.
    EXPECT_TRUE(downloaded(QStringLiteral("d-charlie")));
    EXPECT_TRUE(downloaded(QStringLiteral("d-alpha")));
    // The size on the record is that of the stored content: "legacy file alpha" gives 17.
    EXPECT_EQ(document(QStringLiteral("d-alpha"))->lastVersion()->fileSize().toDouble(), double(legacyBytes("alpha").size()));
    // Verified files live in the documents folder under their hash, so nothing may remain in the
    // download folder once the run is over.
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaDownloadFolderPath()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(storedMenuHash(), OVPathUtilities::menuXmlHash());

    // The menu has not changed: no parse, nothing to download.
    ASSERT_FALSE(runModule(module).has_value());
    // The parsed count belongs to the latest run and drops from 3 to 0 here, while the server's
    // request list keeps growing over the whole test and so stays at 3.
    EXPECT_EQ(module.parsedDocumentCount(), 0u);
    EXPECT_EQ(documents->legacyRequests().size(), 3);
}

TEST_F(DocumentSyncModuleTest, NetworkDownloadsCarryNoCredentialsAndFallBackToTheServer)
{
    useFirstGeneration();
    OVPreferences::sharedInstance()->setInteger(2, QStringLiteral("cdnSyncModeUserSetting"));
    // The network host fails once: the charts come from the server instead.
    documents->answerNetwork(QStringLiteral("bravo file.pdf"), LocalHttpResponse::withStatus(503, "down"), 1);
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());

    // One request only: after the 503 the network is not asked a second time, and the next attempt
    // goes to the server.
    const QList<LocalHttpRequest> networkRequests = documents->networkRequests();
    ASSERT_EQ(networkRequests.size(), 1);
    // Spaces are sent as %20; the host that is not the configured server learns nothing of the user.
    EXPECT_EQ(networkRequests.first().target, QByteArray("/cdn/bravo%20file.pdf"));
    for (const char *header : {"user", "password", "tenant", "Authorization"})
        EXPECT_FALSE(networkRequests.first().hasHeader(header)) << header;
    // The retry joins the end of the queue.
    EXPECT_EQ(legacyPaths(), QStringList({QStringLiteral("alpha.pdf"), QStringLiteral("charlie.pdf"), QStringLiteral("bravo.pdf")}));
    EXPECT_TRUE(downloaded(QStringLiteral("d-bravo")));
    EXPECT_EQ(readFile(legacyStoredFile("bravo")), legacyBytes("bravo"));

    // Network only (mode 1): only the document with a network address is fetched, from there.
    for (const char *id : {"d-alpha", "d-bravo", "d-charlie"})
        OVDocumentManager().resetDocument(document(QString::fromLatin1(id)));
    OVPreferences::sharedInstance()->setInteger(1, QStringLiteral("cdnSyncModeUserSetting"));
    ASSERT_FALSE(runModule(module).has_value());
    // The counts include the first run: the network's refused request plus the one made now gives
    // 2, and the server stays at the 3 it had before.
    EXPECT_EQ(documents->networkRequests().size(), 2);
    EXPECT_FALSE(documents->networkRequests().last().hasHeader("user"));
    EXPECT_EQ(documents->legacyRequests().size(), 3);
    EXPECT_TRUE(downloaded(QStringLiteral("d-bravo")));
    // Alpha has no network address, so in this mode it is passed over. That is not a failure: the
    // run above ended without an error although Alpha is still missing.
    EXPECT_FALSE(downloaded(QStringLiteral("d-alpha")));
}

TEST_F(DocumentSyncModuleTest, FirstGenerationModesEachReachFinished)
{
    useFirstGeneration();
    // One module goes through all the modes, and the order matters. The first run leaves no stored
    // hash, so the metadata run parses the whole menu; that run creates the records from which the
    // chosen document is taken; the full run then finds two files still to fetch.
    OVSynchronizeDocuments module;

    // Confirmations only: parsed, nothing downloaded, the stored hash cleared.
    ASSERT_FALSE(runInMode(module, OVSynchronizeDocuments::DocSyncModeConfirmations).has_value());
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_TRUE(documents->legacyRequests().isEmpty());
    EXPECT_TRUE(storedMenuHash().isEmpty());

    // Metadata only: the whole menu, no downloads, the hash stored.
    const std::optional<OVError> metadataError = runInMode(module, OVSynchronizeDocuments::DocSyncModeMetadata);
    ASSERT_FALSE(metadataError.has_value()) << metadataError->description().toStdString();
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_EQ(module.parsedDocumentCount(), 3u);
    EXPECT_TRUE(documents->legacyRequests().isEmpty());
    EXPECT_EQ(storedMenuHash(), OVPathUtilities::menuXmlHash());
    ASSERT_NE(document(QStringLiteral("d-alpha")), nullptr);

    // Chosen documents: exactly those.
    ASSERT_FALSE(runInMode(module, OVSynchronizeDocuments::DocSyncModeChosen, {document(QStringLiteral("d-charlie"))}).has_value());
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_EQ(legacyPaths(), QStringList({QStringLiteral("charlie.pdf")}));
    EXPECT_TRUE(downloaded(QStringLiteral("d-charlie")));
    // The metadata run had stored the hash and the chosen run leaves it empty again, so the full
    // run that follows cannot take the menu for one already dealt with.
    EXPECT_TRUE(storedMenuHash().isEmpty());

    // Full: the rest.
    ASSERT_FALSE(runInMode(module, OVSynchronizeDocuments::DocSyncModeFull).has_value());
    // Three requests over the whole test: Charlie from the chosen run, then Alpha and Bravo.
    // Charlie is not fetched again.
    EXPECT_EQ(legacyPaths().size(), 3);
    EXPECT_TRUE(downloaded(QStringLiteral("d-alpha")));
}

TEST_F(DocumentSyncModuleTest, FailedDownloadsGiveTheRunsErrorTextAndKeepNothingHalfWritten)
{
    useFirstGeneration();
    // The server refuses Alpha (906) and sends Charlie with the wrong bytes.
    documents->answerLegacy(QStringLiteral("alpha.pdf"), LocalHttpResponse::withStatus(906, "refused"));
    // This request succeeds as such; the file fails only when its MD5 is compared with the menu's
    // hash. Together with Alpha's refusal, the test covers both a failed transfer and wrong
    // content.
    documents->answerLegacy(QStringLiteral("charlie.pdf"), LocalHttpResponse::bytes("tampered"));
    OVSynchronizeDocuments module;
    std::optional<OVError> error = runModule(module);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->title(), QStringLiteral("Synchronization error"));
    EXPECT_EQ(error->text(), QStringLiteral("2 documents could not be downloaded. Please, try again!"));
    EXPECT_EQ(module.downloadErrors().size(), 2);
    // Failed downloads do not keep the run from finishing. The state says that it came to its end,
    // and the error tells separately what is missing.
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_TRUE(downloaded(QStringLiteral("d-bravo")));
    EXPECT_FALSE(QFile::exists(legacyStoredFile("charlie")));
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaDownloadFolderPath()).entryList(QDir::Files).isEmpty());

    // One left.
    documents->answerLegacy(QStringLiteral("alpha.pdf"), LocalHttpResponse::bytes(legacyBytes("alpha")));
    // Only Alpha's answer was replaced, so Charlie still arrives with the wrong bytes. The
    // failures are counted afresh in each run: this one reports one document, not three.
    error = runModule(module);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), QStringLiteral("One document could not be downloaded. Please, try again!"));
    EXPECT_TRUE(downloaded(QStringLiteral("d-alpha")));
    // A count of 0 gives the same singular text as a count of 1.
    EXPECT_EQ(OVSynchronizeDocuments::downloadFailureText(0), QStringLiteral("One document could not be downloaded. Please, try again!"));
}

TEST_F(DocumentSyncModuleTest, SecondGenerationModesEachReachFinished)
{
    OVSynchronizeDocuments module;
    // A metadata-only run brings the library and fetches no file (the download list shows what
    // is missing after it); a confirmations-only run behaves as a full run against this server.
    const std::optional<OVError> metadataError = runInMode(module, OVSynchronizeDocuments::DocSyncModeMetadata);
    ASSERT_FALSE(metadataError.has_value()) << metadataError->description().toStdString();
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_EQ(documents->folderRequests(), 1);
    EXPECT_EQ(documents->downloadCount(), 0);
    EXPECT_GT(CoreDataHelper::countDocumentsMissing(mainContext()), 0);

    ASSERT_FALSE(runInMode(module, OVSynchronizeDocuments::DocSyncModeConfirmations).has_value());
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_GT(documents->downloadCount(), 0);

    // Chosen documents: no metadata, exactly the caller's list.
    OVDocumentManager().resetDocument(document(QStringLiteral("d-3")));
    // Both counters run on from the earlier runs, so their values are taken just before this one
    // and only the difference is checked: no folder request and exactly one download.
    const int folderRequests = documents->folderRequests();
    const int downloads = documents->downloadCount();
    ASSERT_FALSE(runInMode(module, OVSynchronizeDocuments::DocSyncModeChosen, {document(QStringLiteral("d-3"))}).has_value());
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
    EXPECT_EQ(documents->folderRequests(), folderRequests);
    EXPECT_EQ(documents->downloadCount(), downloads + 1);
    EXPECT_EQ(documents->downloadedVersions().last(), QStringLiteral("v-3a"));
    EXPECT_TRUE(version(QStringLiteral("v-3a"))->isDownloaded().toBool());
    EXPECT_DOUBLE_EQ(module.progress(), 1.0);
}

TEST_F(DocumentSyncModuleTest, CleanUpKeepsTheConfiguredNumberOfVersions)
{
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());
    // Every manual version on the device, as an older app would have left them.
    for (const char *id : {"v-1a", "v-1b", "v-1c"}) {
        const QString v = QString::fromLatin1(id);
        writeFile(storedFile(v), fileBytes(v));
        version(v)->setIsDownloaded(true);
    }
    mainContext()->save();
    const QString foreign = QDir(documentsFolder()).filePath(QStringLiteral("notes.txt"));
    writeFile(foreign, "mine");

    // Cleans up with the given number of versions to keep. The preference is set before the
    // manager starts, the event loop gets a moment for work that ends through it, and the records
    // are refreshed last so that the checks see the stored marks and not older values.
    auto cleanUp = [&](int keep) {
        OVPreferences::sharedInstance()->setVersionCountToStore(keep);
        OVDocumentManager manager(mainContext());
        manager.cleanUpDocuments();
        TestWait::processEventsFor(100);
        for (const char *id : {"v-1a", "v-1b", "v-1c"})
            mainContext()->refreshObject(version(QString::fromLatin1(id)), true);
    };
    // Of v-1a, v-1b and v-1c the oldest go first. Keeping 2 removes v-1a; keeping 1 afterwards
    // removes v-1b and leaves v-1c. File and downloaded mark must go together, or a record would
    // point to a file that is no longer there.
    cleanUp(2);
    EXPECT_FALSE(version(QStringLiteral("v-1a"))->isDownloaded().toBool());
    EXPECT_FALSE(QFile::exists(storedFile(QStringLiteral("v-1a"))));
    EXPECT_TRUE(version(QStringLiteral("v-1b"))->isDownloaded().toBool());
    EXPECT_TRUE(QFile::exists(storedFile(QStringLiteral("v-1b"))));
    cleanUp(1);
    EXPECT_FALSE(QFile::exists(storedFile(QStringLiteral("v-1b"))));
    EXPECT_TRUE(QFile::exists(storedFile(QStringLiteral("v-1c"))));
    EXPECT_TRUE(version(QStringLiteral("v-1c"))->isDownloaded().toBool());
    // A file of today is no backup to throw away.
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST_F(DocumentSyncModuleTest, CopyToTheTransferAreaNeverReplacesAFile)
{
    useFirstGeneration();
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());
    OVDocumentManager manager;
    // The very name the copy would take is already in use by a file of the user. The copy has to
    // move on to "Alpha Manual (2).pdf" and leave the first file's content alone.
    const QString first = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Alpha Manual.pdf"));
    writeFile(first, "the user's own");
    QString copied;
    ASSERT_TRUE(manager.copyDocumentToTransfer(document(QStringLiteral("d-alpha")), nullptr, &copied));
    EXPECT_EQ(QFileInfo(copied).fileName(), QStringLiteral("Alpha Manual (2).pdf"));
    EXPECT_EQ(readFile(first), QByteArray("the user's own"));
    EXPECT_EQ(readFile(copied), legacyBytes("alpha"));
    // Not exportable: nothing copied.
    OVError error;
    EXPECT_FALSE(manager.copyDocumentToTransfer(document(QStringLiteral("d-bravo")), &error));
}

TEST_F(DocumentSyncModuleTest, StopDuringTheDownloadsKeepsVerifiedFilesAndEndsTheRun)
{
    useFirstGeneration();
    // Bravo takes long: the stop comes while it is on its way.
    documents->answerLegacy(QStringLiteral("bravo.pdf"), LocalHttpResponse::bytes(legacyBytes("bravo")).withDelay(3000));
    OVSynchronizeDocuments module;
    DocumentModuleEnd end;
    module.setDelegate(&end);
    module.activate();
    module.synchronize();
    // The second request is Bravo's, as the files are asked for in menu order. Waiting for it puts
    // the stop after Alpha's file and inside the three seconds that Bravo's answer is held back.
    ASSERT_TRUE(TestWait::until([&] { return documents->legacyRequests().size() >= 2; }, 10000));
    module.stop();
    ASSERT_TRUE(TestWait::until([&] { return end.ended.load(); }, 10000));
    TestWait::processEventsFor(50);
    // The delegate is a local object declared after the module, so it is destroyed before it.
    // Taking it out here keeps the module from holding a pointer to an object that is gone; the
    // short wait above lets late events arrive while it still exists.
    module.setDelegate(nullptr);

    // Alpha was verified before the stop and stays; nothing else is left behind; a stop is no failure.
    EXPECT_FALSE(end.error.has_value());
    EXPECT_EQ(readFile(legacyStoredFile("alpha")), legacyBytes("alpha"));
    EXPECT_TRUE(downloaded(QStringLiteral("d-alpha")));
    EXPECT_FALSE(downloaded(QStringLiteral("d-bravo")));
    EXPECT_FALSE(QFile::exists(legacyStoredFile("bravo")));
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaDownloadFolderPath()).entryList(QDir::Files).isEmpty());
    EXPECT_LE(module.progress(), 1.0);
    EXPECT_EQ(module.docSyncMode(), 0);
}

TEST_F(DocumentSyncModuleTest, DownloadCountsNeverTakeTheProgressPastTheWhole)
{
    OVSynchronizeDocuments module;
    module.activate();
    // Outside a run the module has no count of its own.
    for (const auto &[left, expected] : std::initializer_list<std::pair<quint64, double>>{{3, 0.0}, {0, 1.0}}) {
        // Called directly, without a run that has set a total. Three files left must give a
        // progress of 0 and none left the whole 1, and the report stays at "0 from 0" in both
        // cases.
        module.didChangeNumberOfDownloads(left);
        TestWait::processEventsFor(20);
        EXPECT_DOUBLE_EQ(module.progress(), expected) << left;
        EXPECT_EQ(module.report(), QStringLiteral("documents: 0 from 0"));
    }
}

TEST_F(DocumentSyncModuleTest, ARunsCountsAndProgressOnlyRunForward)
{
    OVSynchronizeDocuments module;
    QStringList reports;
    QList<double> progress;
    // The module is also the context object of both connections, so the lambdas run in its thread
    // even when a signal is emitted from another one, and the lists are filled from one thread
    // only.
    QObject::connect(&module, &OVSynchronizeModule::reportChanged, &module, [&](const QString &text) { reports.append(text); });
    QObject::connect(&module, &OVSynchronizeModule::progressChanged, &module, [&](double value) { progress.append(value); });
    ASSERT_FALSE(runModule(module).has_value());
    // Three documents, three files, then their three confirmations.
    const qsizetype last = reports.lastIndexOf(QStringLiteral("documents: 3 from 3"));
    ASSERT_GE(last, 0) << reports.join(QStringLiteral(" | ")).toStdString();
    QStringList after;
    for (qsizetype i = last + 1; i < reports.size(); ++i)
        if (reports.at(i).contains(QStringLiteral(" from ")))
            after.append(reports.at(i));
    // The same count may be reported more than once: 1, 1, 2, 3 becomes 1, 2, 3. The first
    // appearances still have to come in this order.
    after.removeDuplicates();
    EXPECT_EQ(after, QStringList({QStringLiteral("confirming downloads: 1 from 3"), QStringLiteral("confirming downloads: 2 from 3"),
                                  QStringLiteral("confirming downloads: 3 from 3")}));
    // From the first time the progress reaches 1.0, every later value must be 1.0 as well, so the
    // confirmations may not pull it back.
    const qsizetype whole = progress.indexOf(1.0);
    ASSERT_GE(whole, 0);
    for (qsizetype i = whole; i < progress.size(); ++i)
        EXPECT_DOUBLE_EQ(progress.at(i), 1.0) << i;
}

TEST_F(DocumentSyncModuleTest, DownloadWithoutARunSignsInAndFetchesTheChosenDocuments)
{
    useFirstGeneration();
    OVSynchronizeDocuments module;
    // Brings the records without their files, so there is a document to choose that still has to
    // be downloaded.
    ASSERT_FALSE(runInMode(module, OVSynchronizeDocuments::DocSyncModeMetadata).has_value());
    ASSERT_TRUE(documents->legacyRequests().isEmpty());

    DocumentModuleEnd end;
    module.setDelegate(&end);
    // Neither activate() nor synchronize() is called here: this call signs in by itself and
    // reports its end through the same delegate as a run does.
    module.downloadDocumentsWithoutSync({document(QStringLiteral("d-alpha"))});
    ASSERT_TRUE(TestWait::until([&] { return end.ended.load(); }, 20000));
    TestWait::processEventsFor(50);
    module.setDelegate(nullptr);
    EXPECT_FALSE(end.error.has_value());
    EXPECT_EQ(legacyPaths(), QStringList({QStringLiteral("alpha.pdf")}));
    EXPECT_TRUE(server.firstGeneration().actionsReceived().join(QLatin1Char(' ')).contains(QStringLiteral("CheckUser")));
    EXPECT_TRUE(downloaded(QStringLiteral("d-alpha")));
    EXPECT_EQ(module.syncState(), int(OVSyncStateFinished));
}

TEST_F(DocumentSyncModuleTest, ServerStatusAsksForLogsOfEarlierDownloads)
{
    useFirstGeneration();
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());

    // A later connection: the status asks for the logs again and its new-content counts are reset.
    OVLogger::sharedLogger()->setConnectionID(QStringLiteral("later"));
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    // Atomic, so that the hook can count from whichever thread the module calls it on.
    std::atomic<int> resets{0};
    OVSynchronizeDocuments::ServerStatusHooks hooks;
    hooks.lastServerStatus = [] { return std::optional<OVSynchronizeDocuments::ServerStatusHooks::Counts>({1, 0}); };
    hooks.resetNewContent = [&resets] { ++resets; };
    OVSynchronizeDocuments::setServerStatusHooks(hooks);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(resets.load(), 1);
    // Starts at -1 so that a block that never ran cannot be mistaken for one that wrote no logs.
    // The call works on the module's context, hence the block; the expected 3 are the three
    // documents downloaded by the first run.
    int written = -1;
    module.managedObjectContext()->performBlockAndWait([&] { written = module.generateLogFilesForDocumentsInThePast(); });
    EXPECT_EQ(written, 3);
}

TEST_F(DocumentSyncModuleTest, ConfirmingMarksThePendingVersionAndExplainsALaterSend)
{
    useFirstGeneration();
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());
    QStringList alerts;
    OVDocumentManager::Hooks hooks;
    // Pretends that a synchronization is running, which is the case in which a confirmation cannot
    // be sent at once. With immediate confirmation switched off, the version is only marked as
    // pending and no alert appears.
    hooks.canSynchronizeState = [] { return OVCanSyncStateRunning; };
    hooks.showAlert = [&alerts](const QString &title, const QString &message) { alerts << title + QStringLiteral(": ") + message; };
    OVDocumentManager::setHooks(hooks);

    OVDocumentManager manager(mainContext());
    OVPreferences::sharedInstance()->setIsConfirmImmediately(false);
    manager.executeConfirmDocument(document(QStringLiteral("d-alpha")));
    EXPECT_TRUE(document(QStringLiteral("d-alpha"))->lastVersion()->confirmationPending().toBool());
    EXPECT_TRUE(alerts.isEmpty());

    OVPreferences::sharedInstance()->setIsConfirmImmediately(true);
    manager.executeConfirmDocument(document(QStringLiteral("d-bravo")));
    // The alert hook refers to the local list, so it is removed before the ASSERT below, which may
    // leave the test.
    OVDocumentManager::setHooks({});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), QStringLiteral("Sending Confirmation: Confirmation cannot be sent right now, because Synchronisation is "
                                             "already running. It will be sent during next synchronisation"));
}

namespace {
// Reloads the versions held by this context after a run has saved from another one; without it,
// the checks could read marks and paths from before the run. The two passes cover the versions
// marked as downloaded and those that are not.
void docSyncModuleRefresh(OVManagedObjectContext *context)
{
    for (DocumentVersion *version : CoreDataHelper::allVersionsDownloaded(true, context))
        context->refreshObject(version, true);
    for (DocumentVersion *version : CoreDataHelper::allVersionsDownloaded(false, context))
        context->refreshObject(version, true);
}

// Every document with a newest version has that version's file on the device, with the bytes of
// its hash.
void docSyncModuleExpectEveryDocumentReadable(OVManagedObjectContext *context)
{
    for (Document *document : CoreDataHelper::getAllDocuments(context)) {
        DocumentVersion *last = document->lastVersion();
        if (!last)
            continue;
        // Names the document in a failure message, since the same checks run for each one. The
        // ASSERT below leaves only this function, not the test that called it.
        SCOPED_TRACE(document->fileID().toStdString());
        EXPECT_TRUE(last->isDownloaded().toBool());
        QFile file(last->filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The stored hash may be in upper case while toHex() gives lower case, so it is lowered
        // before the comparison.
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()),
                  last->fileHash().toLower());
    }
}
} // namespace

TEST_F(DocumentSyncModuleTest, AVersionPublishedAgainWithNewBytesIsFetchedInTheSameRun)
{
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());
    const QString first = storedFile(QStringLiteral("v-1c"));
    ASSERT_TRUE(QFile::exists(first));

    // The same version id, other bytes: fetched at once, the old file gone with it.
    const QByteArray second = "file v-1c, corrected";
    documents->republish(QStringLiteral("d-1"), QStringLiteral("v-1c"), second);
    server.changes().setChanged(QStringLiteral("document"), true);
    // The test's own time moves on by ten minutes between runs, without any waiting.
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(documents->downloads(QStringLiteral("v-1c")), 2);
    // The file name follows from the content, so new bytes under the same version id mean a new
    // path. The old file is not overwritten and has to be removed separately, which the check on
    // the first path covers.
    const QString secondPath = QDir(documentsFolder()).filePath(md5(second) + QStringLiteral(".pdf"));
    EXPECT_EQ(readFile(secondPath), second);
    EXPECT_FALSE(QFile::exists(first));
    docSyncModuleRefresh(mainContext());
    docSyncModuleExpectEveryDocumentReadable(mainContext());

    // Once more, and the new bytes do not arrive: the stored file still serves, and the next run
    // (nothing else changed on the server) fetches them.
    const QByteArray third = "file v-1c, corrected again";
    documents->republish(QStringLiteral("d-1"), QStringLiteral("v-1c"), third);
    // The 503 is given once only: this run fails on it, and the run after it gets the new bytes.
    documents->answerDownload(QStringLiteral("v-1c"), LocalHttpResponse::withStatus(503, "busy"), 1);
    now = now.addSecs(600);
    EXPECT_TRUE(runModule(module).has_value());
    docSyncModuleRefresh(mainContext());
    // The record keeps pointing to the previous file until the new one has arrived and been
    // verified, so the document stays readable after a failed download.
    EXPECT_EQ(version(QStringLiteral("v-1c"))->filePath(), secondPath);
    docSyncModuleExpectEveryDocumentReadable(mainContext());
    // The server no longer reports a change, so the next run has to fetch the file because it is
    // still owed, not because of news from the server.
    server.changes().setChanged(QStringLiteral("document"), false);
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    docSyncModuleRefresh(mainContext());
    EXPECT_EQ(readFile(version(QStringLiteral("v-1c"))->filePath()), third);
    EXPECT_FALSE(QFile::exists(secondPath));
    docSyncModuleExpectEveryDocumentReadable(mainContext());
}

TEST_F(DocumentSyncModuleTest, FilesOfVersionsThatAreGoneLeaveTheDeviceWithTheirRecords)
{
    // A seeded file whose record the first run does not bring, and a file the device keeps of
    // its own.
    const QString seeded = QDir(documentsFolder()).filePath(md5("seeded manual") + QStringLiteral(".pdf"));
    writeFile(seeded, "seeded manual");
    const QString foreign = QDir(documentsFolder()).filePath(QStringLiteral("notes.txt"));
    writeFile(foreign, "mine");
    OVSynchronizeDocuments module;
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_FALSE(QFile::exists(seeded));
    EXPECT_TRUE(QFile::exists(foreign));
    ASSERT_TRUE(QFile::exists(storedFile(QStringLiteral("v-3a"))));

    // The memo document is withdrawn: its file goes with its record.
    QJsonDocument folders = QJsonDocument::fromJson(OperatorServer::fixture(QStringLiteral("documentation/folders.json")));
    QJsonObject root = folders.object();
    QJsonArray list = root.value(QStringLiteral("folders")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject folder = list.at(i).toObject();
        if (folder.value(QStringLiteral("guid")).toString() == QLatin1String("f-memo")) {
            folder.insert(QStringLiteral("documents"), QJsonArray());
            // Qt hands out JSON objects and arrays as copies. The changed folder has to be put
            // back into the list, and the list into the root below, or the server would go on
            // sending the memo.
            list.replace(i, folder);
        }
    }
    root.insert(QStringLiteral("folders"), list);
    documents->setFolders(QJsonDocument(root).toJson());
    server.changes().setChanged(QStringLiteral("document"), true);
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(document(QStringLiteral("d-3")), nullptr);
    EXPECT_FALSE(QFile::exists(storedFile(QStringLiteral("v-3a"))));
    // Only the withdrawn document's file goes; those of the remaining documents are untouched.
    EXPECT_TRUE(QFile::exists(storedFile(QStringLiteral("v-1c"))));

    // With a backup period, a removed document's file stays for it.
    OVPreferences::sharedInstance()->setBackupDocumentsDays(30);
    // The same case as the seeded file above, a hash-named file without a record. The backup
    // period of 30 days is what turns the result round: this one stays.
    const QString backup = QDir(documentsFolder()).filePath(md5("removed yesterday") + QStringLiteral(".pdf"));
    writeFile(backup, "removed yesterday");
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_TRUE(QFile::exists(backup));
}
