// What a crew member's first synchronisation leaves in the app home is the user's alone at once
// (folders 0700, files 0600), not only after the next start's tightener has walked the home.
#include "support/AssembledApp.h"

#include "core/OVPathUtilities.h"
#include "platform/files/OVPrivateFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class PrivateFilesRoad : public AssembledAppFixture
{
protected:
    void TearDown() override
    {
        AssembledAppFixture::TearDown();
        if (m_restoreMask)
            ::umask(mode_t(*m_restoreMask));
    }
    std::optional<unsigned> m_restoreMask;
};

TEST_F(PrivateFilesRoad, AfterTheFirstSynchronisationEveryFileOfTheHomeIsTheUsersAlone)
{
    // What app/main.cpp does before anything is written; the tightener of a start does not run.
    m_restoreMask = OVPrivateFiles::restrictToUser(OVPathUtilities::applicationHomeFolderPath());
    // What the test home wrote before is an earlier start's, which that start's tightener closed.
    OVPrivateFiles::tightenTree(OVPathUtilities::applicationHomeFolderPath());
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();

    const QString home = OVPathUtilities::applicationHomeFolderPath();
    QStringList open;
    int files = 0;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
            continue;
        if (S_ISREG(info.st_mode))
            ++files;
        if (info.st_mode & (S_IRWXG | S_IRWXO))
            open << QStringLiteral("%1 %2").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(path.mid(home.size()));
    }
    EXPECT_GT(files, 10);
    EXPECT_TRUE(open.isEmpty()) << open.join('\n').toStdString();
}

} // namespace
