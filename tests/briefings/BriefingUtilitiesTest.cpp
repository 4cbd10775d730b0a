/*
 * Checks how file names from the server are read for type, training mark and date, how flight plan
 * ids compare, and how a briefing's temporary folder is filled. The name checks are plain tables
 * of inputs and results. The folder check follows one briefing through a first fill, an edit, a
 * second fill and the packing, because its point is which files survive each step. The order of
 * these calls therefore matters.
 */
#include "BriefingStoreFixture.h"

#include "briefings/model/OVBriefingUtilities.h"
#include "model/BriefingDefinition.h"

#include <QTimeZone>

#include <sys/stat.h>

class BriefingUtilitiesTest : public BriefingStoreFixture
{
};

TEST_F(BriefingUtilitiesTest, ServerPathsAreRead)
{
    // asFull is the path after the update mark has been turned into the full one; it equals the
    // input wherever there is no valid update stamp.
    struct Case
    {
        const char *path;
        const char *type;
        bool training;
        QDateTime modified;
        const char *asFull;
    };
    // Stamps are read as yyMMddHHmmss in UTC: 240305061500 is 5 March 2024, 06:15:00.
    const QDateTime march5 = QDateTime(QDate(2024, 3, 5), QTime(6, 15, 0), Qt::UTC);
    // A lower-case u alone is no update mark, so only_u240305061500.eff stays as it is. Once a
    // capital U stamp is found, though, both stamps in the fifth row are replaced by
    // F240305061500, the lower-case one with its other digits included. An E stamp marks training
    // and yields no date.
    const Case cases[] = {
        {"D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff", "F", false, march5, "D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff"},
        {"D-AXYZ_XY123_240305_FRA_JFK_U240305061500.eff", "U", false, march5, "D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff"},
        {"no-timestamp.eff", "F", false, QDateTime(), "no-timestamp.eff"},
        {"only_u240305061500.eff", "F", false, QDateTime(), "only_u240305061500.eff"},
        {"a_U240305061500_b_u111111111111.eff", "U", false, march5, "a_F240305061500_b_F240305061500.eff"},
        {"TRAIN_E240305061500.eff", "F", true, QDateTime(), "TRAIN_E240305061500.eff"},
        {"bad_F241305061500.eff", "F", false, QDateTime(), "bad_F241305061500.eff"}, // month 13
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(OVBriefingUtilities::updateTypeFromServerPath(path), QString::fromLatin1(c.type));
        EXPECT_EQ(OVBriefingUtilities::isTypeTraining(path), c.training);
        EXPECT_EQ(OVBriefingUtilities::modificationDateFromServerPath(path), c.modified);
        EXPECT_EQ(OVBriefingUtilities::replaceUWithFInServerPath(path), QString::fromLatin1(c.asFull));
    }

    struct Plan { const char *a; const char *b; int order; };
    // The digits compare as numbers: 9 is below 10, and 007 equals 7. The first pair has
    // 123456789012, which is above the 32-bit limit of 4294967296, so a narrow integer would not
    // do. If either side has no number, the result is 0.
    const Plan plans[] = {
        {"OFP123456789012", "OFP123456789", 1}, {"OFP9", "OFP10", -1}, {"x OFP7 y", "OFP007", 0},
        {"OFP12", "none", 0}, {"none", "none", 0},
    };
    for (const Plan &p : plans)
        EXPECT_EQ(OVBriefingUtilities::compareFlightPlanId(QString::fromLatin1(p.a), QString::fromLatin1(p.b)), p.order)
            << p.a << " vs " << p.b;
}

// The flight folder's files are copied, so the user can change them; the definition's files are
// linked, so they take no second copy. A repeated update must respect this difference.
TEST_F(BriefingUtilitiesTest, TemporaryFolderCopiesOnceAndLinksEachTime)
{
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("VIEW"));
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context.get());
    definition->setPackageHash(QStringLiteral("DEF"));
    ASSERT_TRUE(FixtureBuilders::writeTree(definition->workingFolderPath(),
                                           {{QStringLiteral("mapping.xml"), "<mapping/>"},
                                            {QStringLiteral("styles/briefing.xsl"), "<xsl/>"}}));
    briefing->setBriefingDefinition(definition);

    OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    EXPECT_EQ(FixtureBuilders::readFile(folder + QStringLiteral("/ofp.pdf")), flightFolderFiles().value(QStringLiteral("ofp.pdf")));
    EXPECT_EQ(FixtureBuilders::readFile(folder + QStringLiteral("/Attachments/a.txt")), QByteArray("inside a folder"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/orvanta.css")));
    struct stat linked{};
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/mapping.xml")).constData(), &linked), 0);
    // A link count of 2 means that the working folder and the temporary folder name the same file
    // on disk; a copy would show 1.
    EXPECT_EQ(linked.st_nlink, 2u);

    // The viewer changed a document and the definition changed: the change survives, the
    // definition's files are linked again.
    ASSERT_TRUE(FixtureBuilders::writeFile(folder + QStringLiteral("/ofp.pdf"), "annotated"));
    ASSERT_TRUE(FixtureBuilders::writeFile(folder + QStringLiteral("/metar.xml"), "<metar>filled in</metar>"));
    ASSERT_TRUE(FixtureBuilders::writeFile(definition->workingFolderPath() + QStringLiteral("/new.js"), "js"));
    // The second call must not copy ofp.pdf again, or "annotated" would be lost, but it has to
    // bring in new.js.
    OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    EXPECT_EQ(FixtureBuilders::readFile(folder + QStringLiteral("/ofp.pdf")), QByteArray("annotated"));
    EXPECT_EQ(FixtureBuilders::readFile(folder + QStringLiteral("/new.js")), QByteArray("js"));

    // The edited copy goes back into the package when it is packed.
    ASSERT_FALSE(briefing->arincEFF()->allArincDocuments().isEmpty());
    BriefingPackage::copyArincFilesToWorkingFolder(briefing);
    // (metar.xml is a document of a folder below the root; the root's own are not the flight folder's)
    EXPECT_EQ(FixtureBuilders::readFile(BriefingPackage::effWorkingFolderPath(briefing) + QStringLiteral("/metar.xml")), QByteArray("<metar>filled in</metar>"));
    const QString zip = BriefingPackage::compressWorkingFolderSimple(briefing);
    EXPECT_TRUE(zip.endsWith(QStringLiteral("Briefings/Extracted/Temporary/workingDir.zip")));
    EXPECT_TRUE(QFileInfo::exists(zip));
}
