/*
 * Sets the stage for synchronisation tests: a signed-in app home, a clock under the test's control
 * and a fake operator server that holds folders and five version files. A test then drives one
 * metadata fetch or one whole module run through the helpers, which pump the event loop until the
 * completion arrives. The outcome is read back from the main context, or from the documents
 * folder, where storedFile expects files named by the MD5 of their content. Two delegate recorders
 * keep what a download batch and the module report on the way.
 */
#pragma once

#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "documentation/sync/OVTempSynchronizerDownloadDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/foundation/OVClock.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorDocumentService.h"
#include "support/operator/OperatorServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// Records what a synchronizer's download batch reports.
class DocumentDownloadRecorder : public OVTempSynchronizerDownloadDelegate
{
public:
    // Guards finished and confirmations, which the callbacks append to; a test reading them while
    // a batch still runs has to hold it as well.
    QMutex mutex;
    QStringList started;
    QList<QPair<QString, std::optional<OVError>>> finished;
    QList<QPair<quint64, quint64>> confirmations;
    std::atomic<bool> done{false};
    // A counter beside the flag, so that a batch reported as ended twice shows as 2, where done
    // would still just read true.
    std::atomic<int> batchEnds{0};

    void didStartDownloadingItem(Document *) override {}
    void didChangeProgress(double, Document *, quint64, quint64) override {}
    void didFinishDownloadingItem(Document *item, const std::optional<OVError> &error) override
    {
        QMutexLocker locker(&mutex);
        // A null item is entered with an empty id, so its error is kept even when no document
        // belongs to it.
        finished.append({item ? item->fileID() : QString(), error});
    }
    void didChangeNumberOfDownloads(quint64) override {}
    void didChangeNumberOfConfirmDownloads(quint64 count, quint64 index) override
    {
        QMutexLocker locker(&mutex);
        confirmations.append({count, index});
    }
    void didFinishDownload() override
    {
        // Counted before done is set, so whoever waits for done finds at least 1 here.
        ++batchEnds;
        done = true;
    }
};

// Tells when the documentation module ended.
class DocumentModuleEnd : public OVSynchronizeModuleDelegate
{
public:
    std::atomic<bool> ended{false};
    std::optional<OVError> error;
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &e) override
    {
        // Written before the atomic flag, because error itself is not atomic: a waiter that has
        // seen ended as true reads the finished value.
        error = e;
        ended = true;
    }
    // A stop ends the wait too but leaves error untouched, so runModule returns an empty optional
    // for a stopped run.
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override { ended = true; }
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
};

// A fresh app home signed in to the second-generation fake operator server with its document
// service, a clock at 1 March 2026 noon, the memo folder named "Memos" and notices "Notices".
class DocumentationSyncFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        // The lambda returns the member's current value at each call, so a test moves the app's
        // time by assigning now. It captures this, which is why TearDown takes it out again.
        OVClock::setTimeSource([this] { return now; });
        OperatorServer::signInSecondGeneration();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setMemoFolderName(QStringLiteral("Memos"));
        preferences->setNoticesFolderName(QStringLiteral("Notices"));
        documents = std::make_unique<OperatorDocumentService>(server.http(), server.serviceHost(QStringLiteral("document")));
        documents->setFolders(OperatorServer::fixture(QStringLiteral("documentation/folders.json")));
        // Each file's bytes follow from its version id, "file v-1a" for v-1a, so storedFile can
        // work out the expected name alone. d-1 has three versions, the other two documents one
        // each.
        for (const auto &[document, version] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"d-1", "v-1a"}, {"d-1", "v-1b"}, {"d-1", "v-1c"}, {"d-2", "v-2a"}, {"d-3", "v-3a"}})
            documents->addFile(QString::fromLatin1(document), QString::fromLatin1(version), fileBytes(QString::fromLatin1(version)));
    }
    void TearDown() override
    {
        // Lets events still queued run while the document service and the test clock are in place.
        TestWait::processEventsFor(30);
        documents.reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    static QByteArray fileBytes(const QString &version) { return "file " + version.toUtf8(); }
    static QString md5(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    static QString documentsFolder() { return OVPathUtilities::orvantaDocumentsFolderPath(); }
    // For v-1a this is the documents folder plus the 32 hex digits of the MD5 of "file v-1a" plus
    // ".pdf".
    static QString storedFile(const QString &version, const QString &extension = QStringLiteral("pdf"))
    {
        return QDir(documentsFolder()).filePath(md5(fileBytes(version)) + QLatin1Char('.') + extension);
    }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, which goes on without
    // the file.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // QFile does not create missing folders when it opens a file for writing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

    // The metadata run of a new synchronizer; its completion's error.
    std::optional<OVError> fetchMetadata(OVDocumentSynchronizer &synchronizer)
    {
        bool done = false;
        std::optional<OVError> result;
        synchronizer.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) {
            result = error;
            done = true;
        });
        // A timeout shows only as this failed expectation; the result returned after it is empty,
        // just as after a success.
        EXPECT_TRUE(TestWait::until([&] { return done; }, 10000));
        TestWait::processEventsFor(20);
        return result;
    }

    // One whole run of the documentation module; its error.
    std::optional<OVError> runModule(OVSynchronizeDocuments &module)
    {
        DocumentModuleEnd end;
        module.setDelegate(&end);
        module.activate();
        module.synchronize();
        EXPECT_TRUE(TestWait::until([&] { return end.ended.load(); }, 20000));
        TestWait::processEventsFor(50);
        // end lives in this stack frame, so the module must let go of it before the return.
        module.setDelegate(nullptr);
        return end.error;
    }

    Document *document(const QString &id) { return CoreDataHelper::documentById(id, mainContext()); }
    DocumentVersion *version(const QString &id) { return CoreDataHelper::versionByOVUIID(id, mainContext()); }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OperatorServer server;
    // Declared after server, whose HTTP object it was built on, so it is destroyed before the
    // server.
    std::unique_ptr<OperatorDocumentService> documents;
};
