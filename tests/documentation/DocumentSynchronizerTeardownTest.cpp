#include "DocumentationSyncFixture.h"
#include "support/HeldCallback.h"

#include <QJsonObject>

namespace {

// Holds the read confirmations answer on the transfer thread, where it is read.
class HeldAnswerSynchronizer : public OVDocumentSynchronizer
{
public:
    explicit HeldAnswerSynchronizer(HeldCallback *callback) : m_callback(callback) {}

protected:
    std::optional<QList<QJsonObject>> readConfirmations(const QByteArray &body, bool *notJSON) override
    {
        // Taken before the hold: this class's own destructor has run by the time it ends.
        HeldCallback *callback = m_callback;
        callback->hold();
        return OVDocumentSynchronizer::readConfirmations(body, notJSON);
    }

private:
    HeldCallback *m_callback;
};

// Holds the report of a checked download, on the queue of the versions' context.
class HeldReportRecorder : public DocumentDownloadRecorder
{
public:
    explicit HeldReportRecorder(HeldCallback *callback) : m_callback(callback) {}
    void didFinishDownloadingItem(Document *item, const std::optional<OVError> &error) override
    {
        DocumentDownloadRecorder::didFinishDownloadingItem(item, error);
        m_callback->hold();
    }

private:
    HeldCallback *m_callback;
};

using DocumentSynchronizerTeardownTest = DocumentationSyncFixture;

// The documentation module drops its synchronizer for a new run, or with itself, while answers
// are being handled on the transfer threads and the context queues. The destructor waits for
// them: the answer is handled to its end against a whole synchronizer.
TEST_F(DocumentSynchronizerTeardownTest, DestroyedWhileItsConfirmationsAnswerIsHandledItWaitsForIt)
{
    documents->addConfirmation({{QStringLiteral("type"), QStringLiteral("read")},
                                {QStringLiteral("version_guid"), QStringLiteral("v-1c")},
                                {QStringLiteral("confirmed_at"), QStringLiteral("2026-02-05T11:00:00.000Z")}});
    HeldCallback callback;
    auto synchronizer = std::make_unique<HeldAnswerSynchronizer>(&callback);
    ASSERT_FALSE(fetchMetadata(*synchronizer).has_value());
    std::atomic<bool> completed{false};
    synchronizer->updateDocumentConfirmationsWithCompletion([&](const std::optional<OVError> &) { completed = true; });
    ASSERT_TRUE(TestWait::until([&] { return callback.inside.load(); }, 10000));
    callback.destroy(synchronizer);

    ASSERT_TRUE(TestWait::until([&] { return callback.held.load(); }, 10000));
    EXPECT_FALSE(callback.sawItGone);
    ASSERT_TRUE(TestWait::until([&] { return completed.load(); }, 10000));
    TestWait::processEventsFor(30);
    EXPECT_EQ(version(QStringLiteral("v-1c"))->confirmationDate(), QDateTime(QDate(2026, 2, 5), QTime(11, 0), Qt::UTC));
}

TEST_F(DocumentSynchronizerTeardownTest, DestroyedWhileADownloadIsCheckedInAnotherContextItWaitsForIt)
{
    HeldCallback callback;
    HeldReportRecorder recorder(&callback);
    // The versions come from a context of their own, as the downloads without a run bring them.
    std::unique_ptr<OVManagedObjectContext> versions = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    auto synchronizer = std::make_unique<OVDocumentSynchronizer>();
    ASSERT_FALSE(fetchMetadata(*synchronizer).has_value());
    synchronizer->setDownloadDelegate(&recorder);
    DocumentVersion *held = nullptr;
    versions->performBlockAndWait([&] { held = CoreDataHelper::versionByOVUIID(QStringLiteral("v-2a"), versions.get()); });
    ASSERT_NE(held, nullptr);
    synchronizer->downloadWithVersions({held});
    ASSERT_TRUE(TestWait::until([&] { return callback.inside.load(); }, 10000));
    callback.destroy(synchronizer);

    ASSERT_TRUE(TestWait::until([&] { return callback.held.load(); }, 10000));
    EXPECT_FALSE(callback.sawItGone);
    QMutexLocker locker(&recorder.mutex);
    ASSERT_EQ(recorder.finished.size(), 1);
    EXPECT_FALSE(recorder.finished.first().second.has_value());
    EXPECT_TRUE(QFileInfo::exists(storedFile(QStringLiteral("v-2a"))));
}

} // namespace
