/*
 * These tests run OVModuleTransfer itself: its tab title, the synchronisation it offers, what it
 * deletes at sign-out and what its set-up takes from the Inbox. The fixture supplies a home with a
 * documents folder, and each test creates its own module there. Sign-out is simulated by posting
 * the notification, and synchronisation is watched through a delegate that counts endings and
 * keeps the last error.
 */
#include "core/OVPathUtilities.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/area/OVModuleTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;

namespace {

class TransferModuleRecordingDelegate : public OVSynchronizeModuleDelegate
{
public:
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error) override
    {
        ++calls;
        lastError = error;
    }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
    int calls = 0;
    std::optional<OVError> lastError;
};

class TransferAreaModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        documents = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(documents));
    }
    QString doc(const QString &relative) const { return QDir(documents).filePath(relative); }

    TestAppHome home;
    QString documents;
};

TEST_F(TransferAreaModule, TitlesItsTabWithFourTrailingBlanks)
{
    OVModuleTransfer module;
    QObject tab;
    // A plain QObject will do as the tab, because the title is read back as a property by name.
    module.setTabItem(&tab);
    EXPECT_EQ(tab.property("title").toString(), "Transfer Area    ");
}

TEST_F(TransferAreaModule, SynchronisesOnlyWhenEnabledAndEveryRunFails)
{
    // With the preference untouched there is no synchroniser at all, so callers have to expect
    // null.
    EXPECT_EQ(OVModuleTransfer().synchronizeModule(), nullptr);
    OVPreferences::sharedInstance()->setBool(true, "transferOneDriveSynchronizationEnabled");
    OVModuleTransfer module;
    auto *sync = qobject_cast<OVSynchronizeTransfer *>(module.synchronizeModule());
    ASSERT_NE(sync, nullptr);
    TransferModuleRecordingDelegate delegate;
    sync->setDelegate(&delegate);
    sync->synchronize();
    // Nothing is waited for: the run has already failed and reported to the delegate when
    // synchronize() returns. Progress still reaches 1.0, so a full bar does not mean success.
    EXPECT_EQ(sync->report(), "sync transfer");
    EXPECT_EQ(sync->syncState(), OVSyncStateFailed);
    EXPECT_DOUBLE_EQ(sync->progress(), 1.0);
    ASSERT_TRUE(sync->error());
    EXPECT_EQ(sync->error()->code(), -1);
    EXPECT_EQ(sync->error()->domain(), "Orvanta");
    EXPECT_EQ(delegate.calls, 1);

    // Ended off the main thread, the ending comes to the main thread.
    QThread *worker = QThread::create([sync] { sync->finalizeSynchronization(); });
    worker->start();
    worker->wait();
    delete worker;
    // The worker has ended by now, but its report may still be on its way to this thread, hence
    // the wait. The count is 2 because synchronize() made the first call.
    EXPECT_TRUE(TestWait::until([&] { return delegate.calls == 2; }, 15000));
}

TEST_F(TransferAreaModule, SignOutWithANameEmptiesTheAreaButTheStoresFolder)
{
    OVModuleTransfer module;
    module.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    // Written after the set-up, so only the notifications below can remove them. The tree holds a
    // plain file, a filled folder, a hidden file and the store's folder, one of each kind that
    // sign-out has to handle.
    ASSERT_TRUE(FixtureBuilders::writeTree(documents, {{"a.pdf", "a"}, {"Manuals/m.pdf", "m"}, {"peerStore/db", "d"}, {".hidden", "h"}}));
    OVNotificationCenter::defaultCenter()->postNotification("OVUserWillLogoutNotification");
    EXPECT_TRUE(QFileInfo::exists(doc("a.pdf"))) << "a sign-out naming nobody leaves the area";
    OVNotificationCenter::defaultCenter()->postNotificationWithValue("OVUserWillLogoutNotification", QStringLiteral("pilot"));
    // Hidden entries are listed too, so .hidden must also be gone.
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"peerStore"}));
    EXPECT_EQ(readFile(doc("peerStore/db")), "d");
}

TEST_F(TransferAreaModule, SetUpMovesTheToolsOutputOutOfTheInboxWhenItsFolderExists)
{
    const QString opt = OVPreferences::sharedInstance()->boeingOPTFolderInTransfer();
    const QString inboxFile = QDir(OVPathUtilities::applicationDocumentsInboxFolderPath()).filePath("output.txt");
    ASSERT_TRUE(writeFile(inboxFile, "new"));
    {
        // The inner scope destroys this module before the second one is set up.
        OVModuleTransfer module;
        module.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    }
    EXPECT_EQ(readFile(inboxFile), "new") << "without the tool's folder the file waits";
    // Set-up must not create the tool's folder by itself.
    EXPECT_FALSE(QFileInfo::exists(doc(opt)));

    // Writing the old output also creates the folder, which is the only condition that changed
    // since the first set-up.
    ASSERT_TRUE(writeFile(doc(opt + "/output.txt"), "old"));
    OVModuleTransfer module;
    module.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    EXPECT_EQ(readFile(doc(opt + "/output.txt")), "new");
    EXPECT_FALSE(QFileInfo::exists(inboxFile));
}

}
