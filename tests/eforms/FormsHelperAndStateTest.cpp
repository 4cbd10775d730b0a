/*
 * Tests OVFormsHelper on archives and folders on disk, and the rules of EReportState, which need
 * no files and so run without the fixture. The helper has to unpack an archive completely or leave
 * the target as it was, and a failed pack must not touch an existing archive. EReportState is made
 * from a state text such as 1 saved and answers what may be done with a form, which state follows
 * an action, and which titles its list section gets.
 */
#include "EFormsRecordFixture.h"

#include "eforms/record/EReportState.h"
#include "eforms/record/OVFormsHelper.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <atomic>

class FormsHelperTest : public EFormsRecordFixture
{
};

TEST_F(FormsHelperTest, HostileArchivesAreRefusedAndWriteNothing)
{
    const QString outside = homePath() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    for (const QString &name : {QStringLiteral("dotdot.zip"), QStringLiteral("absolute.zip"), QStringLiteral("symlink.zip"),
                                QStringLiteral("truncated.zip")}) {
        // The target lies two folders below outside, so an entry that climbs one or two steps up
        // still lands where filesBelow(outside) finds it.
        const QString target = outside + QStringLiteral("/unpacked/") + name;
        EXPECT_FALSE(OVFormsHelper::expandZipFile(fixture(name), target)) << qPrintable(name);
        EXPECT_FALSE(QFileInfo::exists(target)) << qPrintable(name) << " left its folder behind";
        EXPECT_TRUE(filesBelow(outside).isEmpty()) << qPrintable(name) << ": " << qPrintable(filesBelow(outside).join(u' '));
    }
    // A file written to an absolute path would not show up below outside, so it is looked for on
    // its own.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/ov_eforms_absolute.txt")));
    // A refused archive leaves a folder that was already there as it was.
    const QString existing = outside + QStringLiteral("/existing");
    writeFile(existing + QStringLiteral("/keep.txt"), "keep");
    EXPECT_FALSE(OVFormsHelper::expandZipFile(fixture(QStringLiteral("dotdot.zip")), existing));
    EXPECT_EQ(filesBelow(existing), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(FormsHelperTest, PackUnpackHashAndTheAsynchronousUnpack)
{
    const QString folder = homePath() + QStringLiteral("/form");
    writeFile(folder + QStringLiteral("/template.xml"), "<form/>");
    writeFile(folder + QStringLiteral("/res/style.xsl"), "<xsl/>");
    const QString archive = homePath() + QStringLiteral("/form.zip");
    // The target already holds bytes that are no zip archive, so packing has to replace the file
    // and cannot add to it.
    writeFile(archive, "an older archive");
    ASSERT_TRUE(OVFormsHelper::compressFolder(folder, archive));
    const QByteArray bytes = readFile(archive);
    // The digest comes in upper case, the same form the record stores after packing.
    EXPECT_EQ(OVFormsHelper::MD5HashFromFile(archive),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()).toUpper());
    EXPECT_TRUE(OVFormsHelper::MD5HashFromFile(homePath() + QStringLiteral("/missing")).isEmpty());

    // A folder that does not exist packs nothing and the archive stays.
    EXPECT_FALSE(OVFormsHelper::compressFolder(homePath() + QStringLiteral("/missing"), archive));
    EXPECT_EQ(readFile(archive), bytes);

    // -1 means no answer yet, 0 failed and 1 succeeded. The wait ends on either answer, so a
    // failed unpack shows in the next check and not as a timeout. Being atomic, the value may be
    // set from another thread.
    std::atomic<int> result{-1};
    // The callback selects the overload that reports its result later, so the copied folder may be
    // compared only after the wait.
    OVFormsHelper::expandZipFile(archive, homePath() + QStringLiteral("/copy"), [&](bool succeeded) { result = succeeded ? 1 : 0; });
    ASSERT_TRUE(TestWait::until([&] { return result.load() >= 0; }, 5000));
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(filesBelow(homePath() + QStringLiteral("/copy")), filesBelow(folder));

    const QString files = homePath() + QStringLiteral("/files.zip");
    // Files given one by one are packed under their bare names: res/style.xsl comes out as
    // style.xsl at the top, unlike compressFolder, which keeps the tree.
    ASSERT_TRUE(OVFormsHelper::compressFiles({folder + QStringLiteral("/template.xml"), folder + QStringLiteral("/res/style.xsl")}, files));
    ASSERT_TRUE(OVFormsHelper::expandZipFile(files, homePath() + QStringLiteral("/flat")));
    EXPECT_EQ(filesBelow(homePath() + QStringLiteral("/flat")), (QStringList{QStringLiteral("style.xsl"), QStringLiteral("template.xml")}));

    // 36 characters are 32 hex digits and four hyphens; with the braces that QUuid writes by
    // default it would be 38.
    EXPECT_EQ(OVFormsHelper::UUIDString().size(), 36);
    EXPECT_NE(OVFormsHelper::UUIDString(), OVFormsHelper::UUIDString());
    EXPECT_EQ(OVFormsHelper::localPathInFolder(QStringLiteral("/a"), QStringLiteral("b"), QStringLiteral("zip")), QStringLiteral("/a/b.zip"));
    EXPECT_TRUE(OVFormsHelper::removeDirectory(homePath() + QStringLiteral("/flat")));
    // The first call removed the folder, so the second finds nothing and reports failure, as
    // removeWorkingFolder does on the record.
    EXPECT_FALSE(OVFormsHelper::removeDirectory(homePath() + QStringLiteral("/flat")));
}

TEST(EReportStateTest, RulesPerState)
{
    struct Row
    {
        const char *state;
        bool canDelete, isTemplate, isReadOnly, canSelect, canSave, canSend, isTrash;
        const char *fromSend, *fromSave, *fromRemove;
    };
    // The flags stand in the order of the fields in Row. A follow-up state does not imply
    // permission: 4 received can be neither saved nor sent, yet stateFromSave gives 1 saved and
    // stateFromSend 2 submitted, and 0 definition cannot be deleted though stateFromRemove gives 5
    // trashed. Callers have to ask the can methods first. Case is ignored, but the number is part
    // of the state, so saved alone matches nothing.
    const Row rows[] = {
        {"0 definition", false, true, false, true, true, true, false, "2 submitted", "1 saved", "5 trashed"},
        {"1 saved", true, false, false, true, true, true, false, "2 submitted", "1 saved", "5 trashed"},
        {"1 SAVED", true, false, false, true, true, true, false, "2 submitted", "1 saved", "5 trashed"},
        {"2 submitted", true, false, true, true, false, false, false, "", "", ""},
        {"3 Sent", true, false, true, true, false, false, false, "", "", ""},
        {"4 received", true, false, false, true, false, false, false, "2 submitted", "1 saved", "5 trashed"},
        {"5 trashed", false, false, false, false, false, false, true, "", "", ""},
        {"saved", false, false, false, false, false, false, false, "", "", ""},
        {"", false, false, false, false, false, false, false, "", "", ""},
    };
    for (const Row &row : rows) {
        const EReportState state(QString::fromLatin1(row.state));
        // The checks below run for each row on the same lines, so the trace is what tells which
        // state failed.
        SCOPED_TRACE(row.state);
        EXPECT_EQ(state.canDelete(), row.canDelete);
        EXPECT_EQ(state.isTemplate(), row.isTemplate);
        EXPECT_EQ(state.isReadOnly(), row.isReadOnly);
        EXPECT_EQ(state.canSelect(), row.canSelect);
        EXPECT_EQ(state.canSave(), row.canSave);
        EXPECT_EQ(state.canSend(), row.canSend);
        EXPECT_EQ(state.isTrash(), row.isTrash);
        EXPECT_EQ(state.stateFromSend(), QString::fromLatin1(row.fromSend));
        EXPECT_EQ(state.stateFromSave(), QString::fromLatin1(row.fromSave));
        EXPECT_EQ(state.stateFromRemove(), QString::fromLatin1(row.fromRemove));
    }
    EXPECT_FALSE(EReportState(QString()).canSelect()) << "an absent state matches nothing";
}

TEST(EReportStateTest, IndexIsExactTitlesAndFooters)
{
    // The round trip covers indexes 0 to 5, where stateAtIndex and indexOfState have to undo each
    // other.
    for (qsizetype index = 0; index < 6; ++index)
        EXPECT_EQ(EReportState::indexOfState(EReportState::stateAtIndex(index)), index);
    // The index lookup compares exactly, so another case or a trailing blank gives notFound.
    // EReportState itself takes 1 SAVED as saved, so a state that can be selected may still have
    // no index.
    EXPECT_EQ(EReportState::indexOfState(QStringLiteral("1 SAVED")), EReportState::notFound);
    EXPECT_EQ(EReportState::indexOfState(QStringLiteral("1 saved ")), EReportState::notFound);
    // Index 6 is the first one past the list and gives an empty text, so a caller may probe it
    // without a range check of its own.
    EXPECT_TRUE(EReportState::stateAtIndex(6).isEmpty());
    // Unlike indexOfState, the list lookup ignores case.
    EXPECT_TRUE(EReportState::eReportStateListContainsState({QStringLiteral("3 sent")}, QStringLiteral("3 SENT")));
    EXPECT_FALSE(EReportState::eReportStateListContainsState({QStringLiteral("3 sent")}, QString()));

    // The titles stand in index order, so 2 submitted heads the Outbox and 3 sent the Archive.
    const char *titles[] = {"eForm Templates", "eForm Drafts", "eForm Outbox", "eForm Archive", "eForm Inbox", "eForm Trash"};
    for (qsizetype index = 0; index < 6; ++index)
        EXPECT_EQ(EReportState::sectionHeaderTitle(EReportState::stateAtIndex(index)), QString::fromLatin1(titles[index]));
    // The argument decides, not the object's state.
    EXPECT_EQ(EReportState(QStringLiteral("5 trashed")).sectionHeaderTitle(QStringLiteral("0 definition")), QStringLiteral("eForm Templates"));

    // The footer takes no argument and goes by the object's own state, the opposite of the header.
    EXPECT_EQ(EReportState(QStringLiteral("0 definition")).sectionFooterTitle(), QStringLiteral("Tap to fill out and submit a new eForm"));
    EXPECT_EQ(EReportState(QStringLiteral("3 sent")).sectionFooterTitle(), QStringLiteral("Tap to view eForm"));
    EXPECT_TRUE(EReportState(QStringLiteral("5 trashed")).sectionFooterTitle().isEmpty());
}
