#include "BriefingStoreFixture.h"

#include "briefings/model/BriefingDocumentOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincSubFolder.h"

#include <QTimeZone>

class BriefingRecordTest : public BriefingStoreFixture
{
};

TEST_F(BriefingRecordTest, FirstGenerationRecordFillsEveryAttribute)
{
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context.get());
    definition->setServerPath(QStringLiteral("definition-7.zip"));
    const OVXMLElement record = OVXMLElement::elementWithXMLString(QStringLiteral(
        "<Briefing><OV_ID>B-1</OV_ID><DisplayName>FRA - JFK</DisplayName><FlightID>XY123</FlightID>"
        "<ScheduledTimeOfDeparture>2024-03-05T08:30:00Z</ScheduledTimeOfDeparture>"
        "<FileServerPath>D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff</FileServerPath>"
        "<PackageSize>5368709120</PackageSize><PackageHash>ABCDEF</PackageHash><State>1</State>"
        "<BriefingDefinition>definition-7.zip</BriefingDefinition></Briefing>"));
    Briefing *briefing = BriefingOperations::insertNewObjectWithXMLElement(record, context.get());
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->ovID(), QStringLiteral("B-1"));
    EXPECT_EQ(briefing->packageSize(), Q_INT64_C(5368709120)); // 5 GiB: no 32-bit wrap
    EXPECT_EQ(briefing->scheduledTimeOfDeparture(), QDateTime(QDate(2024, 3, 5), QTime(8, 30), Qt::UTC));
    EXPECT_TRUE(briefing->revision().isNull());
    EXPECT_EQ(briefing->briefingDefinition(), definition);
    EXPECT_TRUE(BriefingOperations::isDownloading(briefing));
    briefing->setDownloadedBytes_(briefing->packageSize());
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));

    // A row stored before the byte count was kept: its package on disk makes it downloaded; a
    // package named but gone does not.
    briefing->setDownloadedBytes_(0);
    const QString package = scratch(QStringLiteral("stored.zip"));
    briefing->setLocalURL_(package);
    EXPECT_TRUE(BriefingOperations::isDownloading(briefing));
    ASSERT_TRUE(FixtureBuilders::writeFile(package, "PK"));
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));
    EXPECT_TRUE(BriefingOperations::isDownloaded(briefing));
    briefing->setLocalURL_(QString());

    // Without PackageSize the size is 0 and nothing is downloading.
    BriefingOperations::readAttributesFromXMLElement(briefing, OVXMLElement::elementWithXMLString(QStringLiteral("<Briefing/>")));
    EXPECT_EQ(briefing->packageSize(), 0);
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));
    EXPECT_TRUE(briefing->serverPath().isNull());
}

TEST_F(BriefingRecordTest, SecondGenerationRecordKeepsOldDatesOnNull)
{
    Briefing *briefing = insertBriefing(QStringLiteral("H"));
    const QDateTime created(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    briefing->setCreationDate(created);
    briefing->setModificationDate(created);
    briefing->setIsUUpdate(true);
    briefing->setServerStatus(QStringLiteral("Archived"));
    BriefingOperations::updateBriefingWithDictionary(briefing, {
        {QStringLiteral("guid"), QStringLiteral("g-1")},
        {QStringLiteral("created_At"), QVariant::fromValue(nullptr)},
        {QStringLiteral("package_type"), QStringLiteral("other")},
        {QStringLiteral("file_size"), Q_INT64_C(3000000000)},
        {QStringLiteral("file_name"), QStringLiteral("X_F240305061500.eff")},
    });
    EXPECT_EQ(briefing->guid(), QStringLiteral("g-1"));
    EXPECT_EQ(briefing->creationDate(), created);           // null keeps
    EXPECT_FALSE(briefing->modificationDate().isValid());   // missing clears
    EXPECT_TRUE(briefing->isUUpdate().toBool());            // unknown type keeps
    EXPECT_TRUE(briefing->serverStatus().isNull());
    EXPECT_EQ(briefing->packageSize(), Q_INT64_C(3000000000));
    BriefingOperations::updateBriefingWithDictionary(briefing, {{QStringLiteral("package_type"), QStringLiteral("full")}});
    EXPECT_FALSE(briefing->isUUpdate().toBool());
}

TEST_F(BriefingRecordTest, OrvantaTopicIsAddedOnce)
{
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("TOPIC"));
    // No temporary folder yet: the topic's eff.xml makes it.
    ASSERT_FALSE(QFileInfo::exists(BriefingPackage::temporaryFolderPath(briefing)));
    const QString written = BriefingPackage::temporaryFolderPath(briefing) + QStringLiteral("/eff.xml");
    const int before = briefing->arincEFF()->allArincDocuments().size();
    EXPECT_TRUE(BriefingOperations::createOrvantaTopic(briefing));
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(briefing->arincEFF()->allArincDocuments().size(), before + 1);
    QFile::remove(written);
    EXPECT_FALSE(BriefingOperations::createOrvantaTopic(briefing));
    EXPECT_FALSE(QFileInfo::exists(written));

    // Deleting a stored briefing from its context, by whatever code, removes its package and folders.
    const QString package = BriefingPackage::localPath(briefing);
    const QString working = BriefingPackage::workingFolderPath(briefing);
    const QString temporary = BriefingPackage::temporaryFolderPath(briefing);
    briefing->setLocalURL_(package);
    ASSERT_TRUE(FixtureBuilders::writeFile(package, "zip"));
    ASSERT_TRUE(QFileInfo::exists(temporary));
    context->deleteObject(briefing);
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST_F(BriefingRecordTest, BriefingDocumentFavouritesAndElement)
{
    ArincDocument *arinc = ArincDocument::insertNewObjectInContext(context.get());
    arinc->setTitle(QStringLiteral("Operational flight plan"));
    arinc->setType(QStringLiteral("application/pdf"));
    arinc->setFile(QStringLiteral("ofp.pdf"));
    BriefingDocument *document = BriefingDocumentOperations::insertNewObjectWithArincDocument(arinc, context.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->briefingDocumentFavorites().size(), 1);
    EXPECT_TRUE(BriefingDocumentOperations::favoriteAnchors(document).isEmpty());
    EXPECT_EQ(BriefingDocumentOperations::briefingDocumentWithOvUIID(document->ovUIID(), context.get()), document);
    EXPECT_EQ(BriefingDocumentOperations::briefingDocumentWithOvUIID(QStringLiteral("unknown"), context.get()), nullptr);

    for (const char *name : {"beta", "Zulu", "alpha"}) {
        BriefingDocumentFavorite *anchor = BriefingDocumentFavorite::insertNewObjectInContext(context.get());
        anchor->setName(QString::fromLatin1(name));
        document->addBriefingDocumentFavoritesObject(anchor);
    }
    QStringList order;
    for (BriefingDocumentFavorite *anchor : BriefingDocumentOperations::favoriteAnchors(document))
        order << anchor->name();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Zulu"), QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(BriefingDocumentOperations::favoriteByName(document, QStringLiteral("alpha"))->name(), QStringLiteral("alpha"));

    document->documentFavorite()->setNote(QStringLiteral("check fuel"));
    document->documentFavorite()->setIsFavorite(true);
    document->setLastOpenDate(QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(BriefingDocumentOperations::xmlElementWithName(document, QStringLiteral("BriefingDocument")).XMLString(),
              QStringLiteral("<BriefingDocument id=\"%1\" isDirty=\"false\" isFavorite=\"true\" isImportant=\"false\" "
                             "lastOpenDate=\"2024-03-05T09:00:00+0000\" note=\"check fuel\"/>").arg(document->ovUIID()));

    ArincMappingSection *mapping = ArincMappingSection::insertNewObjectInContext(context.get());
    mapping->setName(QStringLiteral("Flight plan"));
    mapping->setOvViewer(QStringLiteral("pdf"));
    BriefingSection *section = BriefingSection::insertNewObjectInContext(context.get());
    section->setMappingSection(mapping);
    Briefing *briefing = insertBriefing(QStringLiteral("DOC"));
    section->setBriefing(briefing);
    document->setSection(section);
    const BriefingDetail detail = BriefingDocumentOperations::briefingDetail(document);
    EXPECT_EQ(detail.documentTitle, QStringLiteral("Flight plan: Operational flight plan"));
    EXPECT_EQ(detail.briefingFolder, BriefingPackage::effWorkingFolderPath(briefing));
    EXPECT_EQ(detail.documentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(detail.viewerType, QStringLiteral("pdf"));
}
