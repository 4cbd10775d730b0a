/*
 * Checks how the versions of one briefing are merged, deleted and reset. SetUp builds a
 * description with a current full package and two later updates, each an hour apart. Applying the
 * updates adds merged versions and moves the current mark and its state on to the newest, while
 * the versions they came from stay in the description. The tests look at the links between the
 * records, at the states and at the files in the working folders.
 */
#include "BriefingSectionFixture.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "core/OVPathUtilities.h"
#include "model/BriefingDescription.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"

#include "preferences/OVPreferences.h"

#include <QDirIterator>
#include <QTimeZone>

namespace {

QDateTime at(int hour)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, 0), Qt::UTC);
}

ArincDocument *documentTitled(Briefing *briefing, const QString &title)
{
    // Returns the first document with the title, or null. The briefing must still have its
    // arincEFF, which a reset sets to null.
    for (ArincDocument *document : briefing->arincEFF()->allArincDocuments())
        if (document->title() == title)
            return document;
    return nullptr;
}

QStringList zipsIn(const QString &folder)
{
    // Returns bare file names in QDir's default order by name, so two listings of the folder can
    // be compared directly.
    return QDir(folder).entryList({"*.zip"}, QDir::Files);
}

} // namespace

class BriefingDescriptionTest : public BriefingSectionFixture
{
protected:
    // Makes one version and attaches it to the description, so definition and description must be
    // set before. An eff.xml in the given files is replaced by one built from docs.
    Briefing *version(const QString &hash, bool update, int hour, const QList<Doc> &docs, const QMap<QString, QByteArray> &extra)
    {
        QMap<QString, QByteArray> files = extra;
        files["eff.xml"] = effXml(docs);
        Briefing *briefing = briefingWithSections(hash, definition, files);
        briefing->setIsUUpdate(update);
        briefing->setRevision("r1");
        briefing->setModificationDate(at(hour));
        briefing->setUpdateDate_(at(hour));
        // The hour fills the dates and the server path alike: an update at hour 7 ends in
        // U240305070000, a full package at hour 6 in F240305060000.
        briefing->setServerPath(QStringLiteral("DAXYZ_XY1_240305_FRA_JFK_") + (update ? "U" : "F") + "240305"
                                + QStringLiteral("%1").arg(hour, 2, 10, QChar('0')) + "0000");
        // Both sides of the relation are set here, the briefing's link and the description's set.
        briefing->setBriefingDescription(description);
        description->addBriefingsObject(briefing);
        return briefing;
    }

    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        definition = expandedDefinition();
        description = BriefingDescriptionOperations::insertNewObjectInContext(context.get());
        QMap<QString, QByteArray> files = standardFiles();
        files["a-ofp_annotated.pdf"] = pdfWithPages({"scribbles"});
        full = version("F", false, 6, standardDocs(), files);
        ArincDocument *plan = documentTitled(full, "Flight plan");
        // The plan gets two attachments of different kinds, a PDF copy and an XML note, because
        // the merge treats them differently once the plan has a new file.
        plan->insertCommentDocumentForFile("a-ofp_annotated.pdf", "a-ofp_annotated.pdf", "application/pdf");
        plan->insertCommentDocumentForFile("OVComment_10_a-ofp.xml", "OVComment_10_a-ofp.xml", "text/xml");
        ASSERT_TRUE(FixtureBuilders::writeTree(BriefingPackage::effWorkingFolderPath(full), {{"OVComment_10_a-ofp.xml", "<Comment/>"}}));
        // The merge hands this state on to the new current version, so it is set to something
        // other than Ready.
        full->setState(BriefingState::ActiveMaster);
        BriefingDescriptionOperations::assignCurrentBriefing(description, full);

        // U1: a new file for the flight plan, a document two folders below an existing one.
        update1 = version("U1", true, 7,
                          {{"N1", "application/pdf", "a-ofp-v2.pdf", "Flight plan", "OFP"},
                           {"N2", "text/plain", "winds.txt", "Winds", "MET_WIND", "Briefing/Upper/Winds"}},
                          {{"a-ofp-v2.pdf", pdfWithPages({"foxtrot"})}, {"winds.txt", "FL340 270/80"}});
        // U2: one more document.
        update2 = version("U2", true, 8, {{"N3", "text/plain", "sigmet.txt", "Sigmet", "MET_SIG"}},
                          {{"sigmet.txt", "SIGMET 1 VALID"}});
    }

    BriefingDefinition *definition = nullptr;
    BriefingDescription *description = nullptr;
    Briefing *full = nullptr, *update1 = nullptr, *update2 = nullptr;
};

TEST_F(BriefingDescriptionTest, fullAndTwoUpdatesMergeAsFullPlusFirstThenPlusSecond)
{
    BriefingDescriptionOperations::applyUUpdates(description);

    // Merging goes pair by pair from the oldest: the full package and U1 give the first result,
    // then that result and U2 give the second. Each source points to its result through
    // mergedBriefing.
    Briefing *first = full->mergedBriefing();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(update1->mergedBriefing(), first);
    EXPECT_EQ(first->mergedFromBriefings(), (QList<Briefing *>{full, update1}));
    Briefing *second = first->mergedBriefing();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(update2->mergedBriefing(), second);
    EXPECT_EQ(second->mergedFromBriefings(), (QList<Briefing *>{first, update2}));
    // Three versions from SetUp plus two merged ones; the sources are not removed.
    EXPECT_EQ(description->briefings().size(), 5);
    EXPECT_EQ(BriefingDescriptionOperations::sortedBriefings(description).last(), second);

    // The newest merge is current with the state of the former current version.
    EXPECT_EQ(description->currentBriefing(), second);
    EXPECT_EQ(second->state(), BriefingState::ActiveMaster);
    EXPECT_EQ(full->state(), BriefingState::Archived);
    EXPECT_FALSE(second->isUUpdate().toBool());
    // The name comes from U2 with its U turned into F, so U240305080000 becomes F240305080000.
    EXPECT_EQ(second->serverPath(), "DAXYZ_XY1_240305_FRA_JFK_F240305080000");
    EXPECT_TRUE(second->arincEFF()->fullPackage().toBool());

    // Its flight folder: the updated plan under its new file, the annotated copy gone, the note kept,
    // the new documents and their files.
    const QString folder = BriefingPackage::effWorkingFolderPath(second);
    ArincDocument *plan = documentTitled(second, "Flight plan");
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->file(), "a-ofp-v2.pdf");
    EXPECT_TRUE(QFileInfo::exists(folder + "/a-ofp-v2.pdf"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/a-ofp.pdf"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/a-ofp_annotated.pdf"));
    // The annotated PDF belonged to the replaced file and is dropped, while the XML note moves on
    // to the new one.
    ASSERT_EQ(plan->commentDocuments().size(), 1);
    EXPECT_EQ(plan->commentDocuments().first()->type(), "text/xml");
    EXPECT_EQ(FixtureBuilders::readFile(folder + "/sigmet.txt"), "SIGMET 1 VALID");
    EXPECT_EQ(FixtureBuilders::readFile(folder + "/winds.txt"), "FL340 270/80");
    ArincDocument *winds = documentTitled(second, "Winds");
    ASSERT_NE(winds, nullptr);
    // The folder path Briefing/Upper/Winds is read from its end: the document sits in the
    // innermost folder, and each parent is one part further left.
    EXPECT_EQ(winds->subFolder()->title(), "Winds");
    EXPECT_EQ(winds->subFolder()->parentFolder()->title(), "Upper");
    EXPECT_EQ(winds->subFolder()->parentFolder()->parentFolder()->title(), "Briefing");
    // Its sections come from the definition.
    EXPECT_FALSE(second->sections().isEmpty());

    // Nothing is left to merge.
    BriefingDescriptionOperations::applyUUpdates(description);
    // A second run finds the updates already merged and adds no version.
    EXPECT_EQ(description->briefings().size(), 5);
}

TEST_F(BriefingDescriptionTest, mergeWhosePackageCannotExpandLeavesNothingBehind)
{
    // Leaves a single pair, so that one failed merge is all there is to look at.
    BriefingDescriptionOperations::deleteBriefing(description, update2);
    const QStringList packagesBefore = zipsIn(OVPathUtilities::orvantaBriefingsFolderPath());
    // The limit is held by the class and not by a briefing, so it stays in force until it is set
    // back to 0 below.
    BriefingPackage::setMaximumExpandedSize(16);
    BriefingDescriptionOperations::applyUUpdates(description);

    EXPECT_EQ(full->mergedBriefing(), nullptr);
    EXPECT_EQ(update1->mergedBriefing(), nullptr);
    EXPECT_EQ(description->currentBriefing(), full);
    EXPECT_EQ(full->state(), BriefingState::ActiveMaster);
    // Only the full package and U1 remain: the failed merge must leave no record, and, by the next
    // check, no zip in the briefings folder either.
    EXPECT_EQ(description->briefings().size(), 2);
    EXPECT_EQ(zipsIn(OVPathUtilities::orvantaBriefingsFolderPath()), packagesBefore);

    // The pair is tried again once the package can be expanded.
    BriefingPackage::setMaximumExpandedSize(0);
    BriefingDescriptionOperations::applyUUpdates(description);
    ASSERT_NE(full->mergedBriefing(), nullptr);
    EXPECT_EQ(description->currentBriefing(), full->mergedBriefing());
}

TEST_F(BriefingDescriptionTest, updatesOfAnotherRevisionAreNotMergedWhenVersionsAreCompared)
{
    OVPreferences::sharedInstance()->setCompareOFPVersionBeforeBriefingMerge(true);
    update1->setRevision("R2");
    update2->setRevision("R1"); // same as the full package, ignoring case, but not after U1
    // U1 does not match the full package and ends the chain there. U2 would match, but is not
    // merged past the U1 before it.
    BriefingDescriptionOperations::applyUUpdates(description);
    EXPECT_EQ(full->mergedBriefing(), nullptr);
    EXPECT_EQ(update2->mergedBriefing(), nullptr);
}

TEST_F(BriefingDescriptionTest, deletingTheCurrentFirstVersionMakesTheNextFullPackageCurrent)
{
    // F (current), U1, then a later full package: the full package follows.
    BriefingDescriptionOperations::deleteBriefing(description, update2);
    // The description now holds F at 6, U1 at 7 and F2 at 9. Once F is deleted, U1 is passed over
    // because it is only an update, and F2 takes over the current mark and the ActiveMaster state.
    Briefing *later = version("F2", false, 9, standardDocs(), standardFiles());
    BriefingDescriptionOperations::deleteBriefing(description, full);
    EXPECT_EQ(description->currentBriefing(), later);
    EXPECT_EQ(later->state(), BriefingState::ActiveMaster);
    EXPECT_FALSE(QFileInfo::exists(BriefingPackage::workingFolderPath(full)));
}

// Briefing resets in every usage-log file of the logs folder.
static int usageLogResets()
{
    // Counts the entries of all log files together, earlier ones included, so only the difference
    // between two calls has a meaning. A file that cannot be opened adds nothing.
    int resets = 0;
    QDirIterator logs(OVPathUtilities::orvantaLogsFolderPath(), {QStringLiteral("*.log")}, QDir::Files);
    while (logs.hasNext()) {
        QFile file(logs.next());
        if (file.open(QIODevice::ReadOnly))
            resets += QString::fromUtf8(file.readAll()).count(QStringLiteral(">BriefingReset<"));
    }
    return resets;
}

TEST_F(BriefingDescriptionTest, resettingAnImportedVersionResetsTheUpdatesBeforeItAndDeletesIt)
{
    // Placed at hour 9, after U1 at 7 and U2 at 8, so that both updates lie before it.
    Briefing *imported = version("IMP", false, 9, standardDocs(), standardFiles());
    imported->setOrigin_("import");
    // Taken before the reset, as the logs may already hold entries.
    const int resetsBefore = usageLogResets();
    BriefingDescriptionOperations::resetBriefing(description, imported);
    EXPECT_FALSE(description->briefings().contains(imported));
    for (Briefing *update : {update1, update2}) {
        // A reset update stays in the description but loses its local package, its parsed content
        // and its working folder.
        EXPECT_TRUE(update->localURL_().isEmpty());
        EXPECT_EQ(update->arincEFF(), nullptr);
        EXPECT_FALSE(QFileInfo::exists(BriefingPackage::workingFolderPath(update)));
    }
    // The full package also lies before the import but is not an update, so it keeps its package.
    EXPECT_FALSE(full->localURL_().isEmpty());

    // Each reset is in the usage log, which the next upload sends.
    EXPECT_EQ(usageLogResets() - resetsBefore, 3);
}
