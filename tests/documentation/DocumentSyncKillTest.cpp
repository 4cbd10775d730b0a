#include "support/KillChild.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A documentation run killed at any point during its downloads leaves only whole, verified files
// and downloaded marks that hold; the next start finishes with every file in place and fetches
// nothing that was already verified. The child (orvanta_document_sync_kill_child) does one run in
// an app home kept across starts; this test kills it at random points.
class DocumentSyncKillTest : public TestAppHomeFixture
{
protected:
    using Child = KillChild::Result;

    KillChild child() const { return KillChild(QStringLiteral("orvanta_document_sync_kill_child"), appHome().path(QStringLiteral("child"))); }
    QString childProgram() const { return child().program(); }
    Child runChild(int killAfterMs) const { return child().run(killAfterMs); }
};

TEST_F(DocumentSyncKillTest, KilledDownloadsLeaveWholeFilesAndTheNextStartFetchesOnlyWhatIsMissing)
{
    ASSERT_TRUE(QFile::exists(childProgram())) << childProgram().toStdString();
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    int killedAmongDownloads = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QDir(appHome().path(QStringLiteral("child"))).removeRecursively();
        // A whole run takes about a second: kills land in the metadata and among the downloads.
        const Child killed = runChild(static_cast<int>(100 + random.bounded(1200)));
        ASSERT_FALSE(killed.output.contains(QStringLiteral("BROKEN"))) << killed.output.toStdString();
        const Child next = runChild(-1);
        ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
        ASSERT_TRUE(next.output.contains(QStringLiteral("whole=30 of 30"))) << next.output.toStdString();
        const QRegularExpressionMatch fetched = QRegularExpression(QStringLiteral("DONE downloaded=(\\d+)")).match(next.output);
        ASSERT_TRUE(fetched.hasMatch()) << next.output.toStdString();
        if (fetched.captured(1).toInt() > 0 && fetched.captured(1).toInt() < 30)
            ++killedAmongDownloads;
        const Child again = runChild(-1);
        ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
        ASSERT_TRUE(again.output.contains(QStringLiteral("DONE downloaded=0"))) << again.output.toStdString();
    }
    // Most kills land while files arrive; the restart then fetched only the rest.
    EXPECT_GT(killedAmongDownloads, 0);
}

} // namespace
