#include "support/KillChild.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QRandomGenerator>
#include <gtest/gtest.h>

// A synchronisation killed at any point leaves the store with whole modules only and every
// usage-log file whole, and the next start runs normally. The child (orvanta_sync_kill_child)
// does one run in an app home kept across starts; this test kills it at random points.
class SyncKillTest : public TestAppHomeFixture
{
protected:
    using Child = KillChild::Result;

    KillChild child() const { return KillChild(QStringLiteral("orvanta_sync_kill_child"), appHome().path(QStringLiteral("child"))); }
    QString childProgram() const { return child().program(); }
    Child runChild(int killAfterMs) const { return child().run(killAfterMs); }
};

TEST_F(SyncKillTest, KilledRunsLeaveWholeModulesAndTheNextStartFinishes)
{
    ASSERT_TRUE(QFile::exists(childProgram())) << childProgram().toStdString();
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    const Child first = runChild(-1);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // A run takes a few hundred milliseconds: kills land before, in and after the modules.
        const Child killed = runChild(static_cast<int>(random.bounded(300)));
        ASSERT_FALSE(killed.output.contains(QStringLiteral("BROKEN"))) << killed.output.toStdString();
        const Child next = runChild(-1);
        ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
        ASSERT_TRUE(next.output.contains(QStringLiteral("DONE 5"))) << next.output.toStdString();
    }
}
