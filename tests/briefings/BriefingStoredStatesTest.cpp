// A store file written before the briefing states had a type of their own: the same lists, the
// same stored texts.
#include "BriefingStoredStatesList.h"

#include "briefings/model/BriefingStateOperations.h"
#include "model/Briefing.h"
#include "model/OVDatastoreModel.h"
#include "model/OVPersistency.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "ui/OVThemeManager.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// The store file and what the list showed of it: BriefingStoredStatesList.h.
class BriefingStoredStatesTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        storePath = appHome().path(QStringLiteral("states-store.sqlite"));
        // Works on a copy, since the tests save into the store and the data file has to stay as it
        // is for the next one.
        ASSERT_TRUE(QFile::copy(TestPaths::dataFile(QStringLiteral("briefings/states-store.sqlite")), storePath));
        // QFile::copy carries the permissions of its source over, so a read-only data file would
        // give a store that cannot be written.
        QFile::setPermissions(storePath, QFile::ReadOwner | QFile::WriteOwner);
        open();
    }
    void TearDown() override
    {
        close();
        TestAppHomeFixture::TearDown();
    }
    // Builds coordinator and context anew over the same file; a test calls it again after close()
    // to read what was really written.
    void open()
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator->addSQLiteStore(storePath, OVPersistentStoreCoordinator::JournalMode::WAL, true, &error))
            << error.description().toStdString();
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
        // The list screen is made without being handed a context, so the store is also set as the
        // shared one.
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
    }
    void close()
    {
        // The shared object was given a bare pointer to this context, so it is cleared before the
        // context is destroyed.
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        context.reset();
        // TearDown also runs when SetUp stopped at a failed copy, and then there is no coordinator
        // yet.
        if (coordinator)
            coordinator->removeStore();
        coordinator.reset();
    }
    // Gives null for no match and for more than one, so a doubled name fails the caller's null
    // check instead of yielding some row. The cast holds because the request asks for the Briefing
    // entity.
    Briefing *briefingNamed(const QString &name) const
    {
        OVFetchRequest request(Briefing::entityName());
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("displayName == %@"), {name}));
        const QList<OVManagedObject *> found = context->executeFetchRequest(request);
        return found.size() == 1 ? static_cast<Briefing *>(found.first()) : nullptr;
    }

    QString storePath;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};

TEST_F(BriefingStoredStatesTest, TheListShowsTheSameGroupsAndStateWords)
{
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    EXPECT_EQ(briefingListRows(BriefingListViewController()), briefingListRowsOfTheStatesStore());
}

TEST_F(BriefingStoredStatesTest, StoredTextsReadAsTheirStatesAndStayAsTheyWereWritten)
{
    // What the store holds for each briefing and the state it reads as, read and saved again
    // after a change to one of them.
    struct Stored
    {
        const char *name;
        // A QVariant, because the empty text and no value at all are different stored states:
        // XY110 holds the first, XY111 the second.
        QVariant text;
        std::optional<BriefingState> state;
    };
    const Stored stored[] = {
        {"XY100 FRA-JFK", QStringLiteral("0"), BriefingState::Info},
        {"XY101 FRA-JFK", QStringLiteral("1"), BriefingState::Ready},
        {"XY102 FRA-JFK", QStringLiteral("2"), BriefingState::ActiveMaster},
        {"XY102 FRA-JFK rev 1", QStringLiteral("7"), BriefingState::Archived},
        {"XY103 FRA-JFK", QStringLiteral("3"), BriefingState::ActiveNotMaster},
        {"XY104 FRA-JFK", QStringLiteral("4"), BriefingState::ActiveBackup},
        {"XY105 FRA-JFK", QStringLiteral("5"), BriefingState::Finalized},
        {"XY106 FRA-JFK", QStringLiteral("6"), BriefingState::ClosedCopy},
        {"XY107 FRA-JFK", QStringLiteral("7"), BriefingState::Archived},
        {"XY109 FRA-JFK", QStringLiteral("9"), std::nullopt},
        {"XY110 FRA-JFK", QStringLiteral(""), std::nullopt},
        {"XY111 FRA-JFK", QVariant(), std::nullopt},
    };
    // Checks every row, not just the changed one. With XY101 changed to "2", its row must read "2"
    // and ActiveMaster while XY100 must still hold "0" and read Info. An ASSERT in here leaves the
    // lambda, not the test.
    const auto expectStored = [&](const char *changed, const QVariant &changedTo, BriefingState changedState) {
        for (const Stored &row : stored) {
            SCOPED_TRACE(row.name);
            Briefing *briefing = briefingNamed(QString::fromUtf8(row.name));
            ASSERT_NE(briefing, nullptr);
            const bool isChanged = qstrcmp(row.name, changed) == 0;
            const QVariant value = briefing->valueForKey(QStringLiteral("state"));
            const QVariant want = isChanged ? changedTo : row.text;
            // Both a null value and "" give an empty string from toString(), so the text
            // comparison alone would not tell them apart.
            EXPECT_EQ(value.isNull(), want.isNull());
            EXPECT_EQ(value.toString(), want.toString());
            EXPECT_EQ(briefing->state(), isChanged ? std::optional<BriefingState>(changedState) : row.state);
        }
    };
    // No row has an empty name, so nothing counts as changed and the other two arguments are not
    // used.
    expectStored("", QVariant(), BriefingState::Info);

    Briefing *ready = briefingNamed(QStringLiteral("XY101 FRA-JFK"));
    ASSERT_NE(ready, nullptr);
    BriefingStateOperations::activate(ready);
    ASSERT_TRUE(context->save());
    // Reopening drops the objects in memory, so the second check reads the file. The pointer ready
    // belongs to the closed context and is not used from here on.
    close();
    open();
    expectStored("XY101 FRA-JFK", QStringLiteral("2"), BriefingState::ActiveMaster);
}
