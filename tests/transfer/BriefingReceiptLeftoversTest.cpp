// What a receipt killed half-way leaves in the briefings folders goes; everything else stays.
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "transfer/devices/OVBriefingReceiptLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Plants files and folders in the app's two briefing folders, backdates some of them, runs the
// sweep and compares what is left on disk with a table. The fixture adds nothing to
// TestAppHomeFixture; it only gives the tests their suite name. Two things decide an entry's fate
// here besides its name and place: its modification time against the start time passed in, and
// whether its package name is in the known set. The first test passes that set by hand, the second
// has it read from a saved store.
class BriefingReceiptLeftovers : public TestAppHomeFixture
{
};

// Sets the modification time of an existing file or folder. Opening for read and write would
// create a missing file, so the entry must be written first.
void leftoversAge(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) || QFileInfo(path).isDir());
    // QFile cannot open a folder, so a closed handle here means a folder, and its time is set by
    // the touch command in whole seconds.
    if (file.isOpen())
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    else
        ASSERT_EQ(::system(QStringLiteral("touch -d @%1 '%2'").arg(when.toSecsSinceEpoch()).arg(path).toLocal8Bit().constData()), 0);
}

TEST_F(BriefingReceiptLeftovers, AnInterruptedReceiptOfAnEarlierRunIsRemovedAndNothingElse)
{
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // The cut-off lies between the two ages used: entries an hour old fall before it, and those
    // stamped with the current time fall a minute after it, which leaves room for rounding to
    // seconds.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QDir briefings(OVPathUtilities::orvantaBriefingsFolderPath());
    const QDir fetched(OVPathUtilities::orvantaTmpBriefingsFolderPath());
    QDir().mkpath(briefings.path());
    QDir().mkpath(fetched.filePath(QStringLiteral("Temporary/abc")));
    // An entry has to be old, unclaimed and of a leftover's shape to go; the rows that stay each
    // fail one of these.
    const struct { QString path; bool old; bool folder; bool stays; } entries[] = {
        {briefings.filePath(QStringLiteral("0123abcd.zip")), true, false, false},          // written, record never saved
        {briefings.filePath(QStringLiteral("feedbeef.zip")), true, false, true},           // a briefing holds it
        {briefings.filePath(QStringLiteral("cafe0000.zip")), false, false, true},          // this run may still write it
        {briefings.filePath(QStringLiteral("notes.txt")), true, false, true},              // not a package
        {fetched.filePath(QStringLiteral("DAXYZ_XY9.zip")), true, false, false},           // fetched, never imported
        {fetched.filePath(QStringLiteral("DAXYZ_XY9.zip.part-1f2e")), true, false, false}, // half fetched
        {fetched.filePath(QStringLiteral(".DAXYZ.unzip-Ab12Cd")), true, true, false},      // unzip stopped half-way
        {fetched.filePath(QStringLiteral(".DAXYZ.unzip-Zz99Yy")), false, true, true},      // an unzip of this run
        {fetched.filePath(QStringLiteral("Temporary/abc")), true, true, true},             // an expanded briefing
    };
    for (const auto &e : entries) {
        if (e.folder)
            ASSERT_TRUE(QDir().mkpath(e.path));
        else
            ASSERT_TRUE(FixtureBuilders::writeFile(e.path, "x"));
        if (e.folder) {
            // Gives the folder content, so removing it takes more than deleting an empty
            // directory.
            ASSERT_TRUE(FixtureBuilders::writeFile(e.path + QStringLiteral("/eff.xml"), "<x/>"));
        }
        // Comes last because writing eff.xml into a folder renews that folder's modification time.
        leftoversAge(e.path, e.old ? earlier : QDateTime::currentDateTimeUtc());
    }
    // Four rows have stays false: three files and one unzip folder, which counts once although it
    // holds a file.
    EXPECT_EQ(OVBriefingReceiptLeftovers::remove({QStringLiteral("feedbeef.zip")}, start), 4);
    for (const auto &e : entries)
        EXPECT_EQ(QFileInfo::exists(e.path), e.stays) << e.path.toStdString();
}

// The start's sweep reads what the store names: a definition's package, downloaded into the same
// folder as the briefings' and kept there, is as much the store's as a briefing's.
TEST_F(BriefingReceiptLeftovers, PackagesTheStoreNamesStayWhetherABriefingOrADefinitionNamesThem)
{
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QDir briefings(OVPathUtilities::orvantaBriefingsFolderPath());
    QDir().mkpath(briefings.path());
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    // Upper case here against feedbeef.zip on disk: the file stays only if the difference in case
    // does not prevent the match.
    briefing->setPackageHash(QStringLiteral("FEEDBEEF"));
    BriefingDefinition *byHash = BriefingDefinition::insertNewObjectInContext(context);
    byHash->setPackageHash(QStringLiteral("d0d0cafe"));
    BriefingDefinition *byURL = BriefingDefinition::insertNewObjectInContext(context);
    // This definition gets no hash, so only the last part of its URL can protect Definition-7.zip.
    byURL->setLocalURL_(QUrl::fromLocalFile(briefings.filePath(QStringLiteral("Definition-7.zip"))).toString());
    ASSERT_TRUE(context->save());

    const struct { QString name; bool stays; } entries[] = {
        {QStringLiteral("feedbeef.zip"), true},
        {QStringLiteral("d0d0cafe.zip"), true},
        {QStringLiteral("Definition-7.zip"), true},
        {QStringLiteral("0123abcd.zip"), false},
    };
    for (const auto &e : entries) {
        ASSERT_TRUE(FixtureBuilders::writeFile(briefings.filePath(e.name), "x"));
        // All four files are made an hour old, so age spares none of them and only the store's
        // names can.
        leftoversAge(briefings.filePath(e.name), earlier);
    }
    // Just 0123abcd.zip is named by no record, hence a count of 1.
    EXPECT_EQ(OVBriefingReceiptLeftovers::remove(OVBriefingReceiptLeftovers::knownPackages(context),
                                                 QDateTime::currentDateTimeUtc().addSecs(-60)),
              1);
    for (const auto &e : entries)
        EXPECT_EQ(QFileInfo::exists(briefings.filePath(e.name)), e.stays) << e.name.toStdString();
}

} // namespace
