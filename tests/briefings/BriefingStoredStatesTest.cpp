// A store file written before the briefing states had a type of their own: the same lists, the
// same stored texts.
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/screens/BriefingListViewController.h"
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
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

// The fixture tests/data/briefings/states-store.sqlite was written by the app's own store code
// (journal mode delete, no side files): eleven flights XY100...XY111, each with its current
// briefing, departing one day apart in January 2026. Their stored states are "0" to "7", "9" (a
// text outside the eight), "" and none; flight XY102 ("2") also holds an older version in "7".
class BriefingStoredStatesTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        storePath = appHome().path(QStringLiteral("states-store.sqlite"));
        ASSERT_TRUE(QFile::copy(TestPaths::dataFile(QStringLiteral("briefings/states-store.sqlite")), storePath));
        QFile::setPermissions(storePath, QFile::ReadOwner | QFile::WriteOwner);
        open();
    }
    void TearDown() override
    {
        close();
        TestAppHomeFixture::TearDown();
    }
    void open()
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator->addSQLiteStore(storePath, OVPersistentStoreCoordinator::JournalMode::WAL, true, &error))
            << error.description().toStdString();
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
    }
    void close()
    {
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        context.reset();
        if (coordinator)
            coordinator->removeStore();
        coordinator.reset();
    }
    // The list screen's rows: "# title" for a group title, the row's text for a briefing.
    static QStringList listRows()
    {
        BriefingListViewController list;
        QStringList rows;
        for (int i = 0; i < list.tableView()->count(); ++i) {
            const QListWidgetItem *item = list.tableView()->item(i);
            rows << ((item->flags() & Qt::ItemIsSelectable) ? item->text() : QStringLiteral("# ") + item->text());
        }
        return rows;
    }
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
    // As the list showed this store before: a text outside the eight, the empty text and no state
    // sort with the active group and show no word.
    const QStringList expected = {
        QStringLiteral("# Active Briefing"),
        QStringLiteral("XY111 FRA-JFK\nXY111 · 11 Jan 2026 08:30 UTC"),
        QStringLiteral("XY110 FRA-JFK\nXY110 · 10 Jan 2026 08:30 UTC"),
        QStringLiteral("XY109 FRA-JFK\nXY109 · 09 Jan 2026 08:30 UTC"),
        QStringLiteral("XY104 FRA-JFK\nXY104 · 05 Jan 2026 08:30 UTC · failover copy"),
        QStringLiteral("XY103 FRA-JFK\nXY103 · 04 Jan 2026 08:30 UTC · active"),
        QStringLiteral("XY102 FRA-JFK\nXY102 · 03 Jan 2026 08:30 UTC · active"),
        QStringLiteral("# Recent Briefings"),
        QStringLiteral("XY101 FRA-JFK\nXY101 · 02 Jan 2026 08:30 UTC · ready"),
        QStringLiteral("XY100 FRA-JFK\nXY100 · 01 Jan 2026 08:30 UTC · info"),
        QStringLiteral("# Finalized Briefings"),
        QStringLiteral("XY105 FRA-JFK\nXY105 · 06 Jan 2026 08:30 UTC · finalized"),
        QStringLiteral("# Closed copies"),
        QStringLiteral("XY106 FRA-JFK\nXY106 · 07 Jan 2026 08:30 UTC"),
        QStringLiteral("# Archived Briefings"),
        QStringLiteral("XY107 FRA-JFK\nXY107 · 08 Jan 2026 08:30 UTC · archived"),
        QStringLiteral("XY102 FRA-JFK rev 1\nXY102 · 03 Jan 2026 08:30 UTC"),
    };
    EXPECT_EQ(listRows(), expected);
}

TEST_F(BriefingStoredStatesTest, StoredTextsStayAsTheyWereWritten)
{
    // What the store holds for each briefing, read and saved again after a change to one of them.
    const QList<std::pair<const char *, QVariant>> stored = {
        {"XY100 FRA-JFK", QStringLiteral("0")}, {"XY101 FRA-JFK", QStringLiteral("1")}, {"XY102 FRA-JFK", QStringLiteral("2")},
        {"XY102 FRA-JFK rev 1", QStringLiteral("7")}, {"XY103 FRA-JFK", QStringLiteral("3")}, {"XY104 FRA-JFK", QStringLiteral("4")},
        {"XY105 FRA-JFK", QStringLiteral("5")}, {"XY106 FRA-JFK", QStringLiteral("6")}, {"XY107 FRA-JFK", QStringLiteral("7")},
        {"XY109 FRA-JFK", QStringLiteral("9")}, {"XY110 FRA-JFK", QStringLiteral("")}, {"XY111 FRA-JFK", QVariant()},
    };
    const auto expectStored = [&](const char *changed, const QVariant &changedTo) {
        for (const auto &[name, text] : stored) {
            SCOPED_TRACE(name);
            Briefing *briefing = briefingNamed(QString::fromUtf8(name));
            ASSERT_NE(briefing, nullptr);
            const QVariant value = briefing->valueForKey(QStringLiteral("state"));
            const QVariant want = qstrcmp(name, changed) == 0 ? changedTo : text;
            EXPECT_EQ(value.isNull(), want.isNull());
            EXPECT_EQ(value.toString(), want.toString());
        }
    };
    expectStored("", QVariant());

    Briefing *ready = briefingNamed(QStringLiteral("XY101 FRA-JFK"));
    ASSERT_NE(ready, nullptr);
    BriefingStateOperations::activate(ready);
    ASSERT_TRUE(context->save());
    close();
    open();
    expectStored("XY101 FRA-JFK", QStringLiteral("2"));
}
