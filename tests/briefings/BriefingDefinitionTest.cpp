/*
 * Checks how a definition record is filled from server data and what happens to its package on
 * disk. The first test feeds one record from XML and then from two kinds of dictionary, so its
 * later expectations build on the earlier steps. The other two start from an expanded definition
 * and follow its package file, mapping file and mapping groups through a failed expansion, a
 * removal and a reset.
 */
#include "BriefingSectionFixture.h"

#include "core/OVLocalized.h"
#include "model/arinc/ArincMappingGroup.h"

using BriefingDefinitionTest = BriefingSectionFixture;

TEST_F(BriefingDefinitionTest, serverRecordsOfBothGenerations)
{
    const OVXMLElement record = OVXMLElement::elementWithXMLString(
        "<BriefingDefinition><OV_ID>7</OV_ID><FileServerPath>def_7.zip</FileServerPath><PackageSize>4096</PackageSize>"
        "<PackageHash>H7</PackageHash><CreationDate>2024-03-05T06:00:00Z</CreationDate></BriefingDefinition>");
    BriefingDefinition *definition = BriefingDefinitionOperations::insertNewObjectWithXMLElement(record, context.get());
    EXPECT_EQ(definition->ovID(), "7");
    EXPECT_EQ(definition->serverPath(), "def_7.zip");
    EXPECT_EQ(definition->packageSize(), 4096);
    // The XML holds no name, so the localised placeholder is shown.
    EXPECT_EQ(definition->displayName(), OVLocalizedString("<Definition>"));
    EXPECT_TRUE(definition->creationDate().isValid());

    // Version records: a null date keeps the old one, a missing key clears it.
    const QDateTime created = definition->creationDate();
    BriefingDefinitionOperations::updateBriefingDefinitionVersionWithDictionary(
        definition, {{"file_name", "def_8.zip"}, {"file_hash", "H8"}, {"versionGuid", "v8"},
                     {"created_at", QVariant::fromValue(nullptr)}});
    EXPECT_EQ(definition->creationDate(), created);
    EXPECT_FALSE(definition->modificationDate().isValid());
    EXPECT_EQ(definition->packageHash(), "H8");
    // This date key is spelled with a capital A, and its value has a space instead of the T and no
    // zone. It is read as UTC, as the check below shows.
    BriefingDefinitionOperations::updateBriefingDefinitionWithDictionary(
        definition, {{"guid", "g1"}, {"name", "Long haul"}, {"created_At", "2024-03-06 07:00:00"}});
    EXPECT_EQ(definition->ovID(), "g1");
    EXPECT_EQ(definition->displayName(), "Long haul");
    EXPECT_EQ(definition->creationDate(), QDateTime(QDate(2024, 3, 6), QTime(7, 0), Qt::UTC));

    // The path of the working folder depends on the package hash; without one the result is an
    // empty path.
    definition->setPackageHash(QString());
    EXPECT_TRUE(BriefingDefinitionOperations::workingFolderPath(definition).isEmpty());
}

TEST_F(BriefingDefinitionTest, aPackageThatCannotBeUnzippedKeepsTheOldExpansion)
{
    BriefingDefinition *definition = expandedDefinition();
    const QString mapping = BriefingDefinitionOperations::mappingFilePath(definition);
    ASSERT_TRUE(QFileInfo::exists(mapping));
    // The file is replaced in place, so the expansion starts and then fails. The old mapping file
    // and both mapping groups have to survive that.
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingDefinitionOperations::localPath(definition), "not a zip"));
    EXPECT_FALSE(BriefingDefinitionOperations::expandArchive(definition));
    EXPECT_TRUE(QFileInfo::exists(mapping));
    EXPECT_EQ(definition->mappingGroups().size(), 2);
}

TEST_F(BriefingDefinitionTest, removeArchiveKeepsTheRecordAndResetForgetsIt)
{
    BriefingDefinition *definition = expandedDefinition();
    // A size other than zero, so that the zero after the reset proves something.
    definition->setPackageSize(100);
    const QString package = BriefingDefinitionOperations::localPath(definition);
    EXPECT_TRUE(BriefingDefinitionOperations::removeArchive(definition));
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(definition->localURL_().isEmpty());
    // The file is already gone, so a second removal reports false.
    EXPECT_FALSE(BriefingDefinitionOperations::removeArchive(definition));

    BriefingDefinitionOperations::reset(definition);
    EXPECT_TRUE(definition->localURL_().isEmpty());
    EXPECT_EQ(definition->packageSize(), 0);
    EXPECT_FALSE(BriefingDefinitionOperations::isExpanded(definition));
    // The fetch covers the whole context, so no mapping group may stay behind without its
    // definition.
    EXPECT_TRUE(context->executeFetchRequest(ArincMappingGroup::fetchRequest()).isEmpty());
}
