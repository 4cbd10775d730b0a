#include "BriefingSectionFixture.h"

#include "model/arinc/ArincMappingGroup.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXSLT.h"

// The qpdf headers warn unless told which pointer type they hand out; this code uses none.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

QList<QSizeF> pageSizes(const QString &path)
{
    QList<QSizeF> sizes;
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
        sizes << QSizeF(box.urx - box.llx, box.ury - box.lly);
    }
    return sizes;
}

} // namespace

using BriefingSectionTest = BriefingSectionFixture;

TEST_F(BriefingSectionTest, mappingBuildsSectionsInOrderAndADocumentMayBelongToTwo)
{
    BriefingDefinition *definition = expandedDefinition();
    ASSERT_EQ(definition->mappingGroups().size(), 2);
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), definition);

    QStringList names;
    for (BriefingSection *section : briefing->sections())
        names << section->mappingSection()->name();
    // "Empty" selects nothing and gets no section.
    EXPECT_EQ(names, (QStringList{"Plans", "Charts", "Weather", "Notams", "Performance"}));
    EXPECT_EQ(sectionNamed(briefing, "Plans")->documents().size(), 2);
    EXPECT_EQ(sectionNamed(briefing, "Performance")->documents().size(), 1);
    // The performance document sits in two sections as two documents.
    EXPECT_EQ(briefing->allBriefingDocuments().size(), 7);
    EXPECT_EQ(BriefingSectionOperations::documentFile(sectionNamed(briefing, "Weather")), "weather.xml");
    EXPECT_EQ(BriefingSectionOperations::documentFile(sectionNamed(briefing, "Charts")), "charts.pdf");

    // A definition expanded again drops every section (and its file); briefings rebuild them.
    BriefingSection *plans = sectionNamed(briefing, "Plans");
    const QString plansFile = BriefingSectionOperations::createFileInWorkingFolder(
        plans, BriefingPackage::temporaryFolderPath(briefing));
    ASSERT_TRUE(QFileInfo::exists(plansFile));
    ASSERT_TRUE(BriefingDefinitionOperations::expandArchive(definition));
    EXPECT_TRUE(context->executeFetchRequest(BriefingSection::fetchRequest()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(plansFile));
}

TEST_F(BriefingSectionTest, mergedPdfKeepsThePagesTextInOrderAndIsAValidFile)
{
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition());
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Plans"), folder);
    ASSERT_EQ(path, folder + "/plans.pdf");

    int exitCode = -1;
    const QString text = QString::fromUtf8(run("pdftotext", {"-layout", path, "-"}, &exitCode)).simplified();
    ASSERT_EQ(exitCode, 0) << text.toStdString();
    const qsizetype a = text.indexOf("alpha bravo"), c = text.indexOf("charlie"), d = text.indexOf("delta echo");
    EXPECT_TRUE(a >= 0 && a < c && c < d) << text.toStdString();
    const QByteArray check = run("qpdf", {"--check", path}, &exitCode);
    EXPECT_EQ(exitCode, 0) << check.toStdString();
    EXPECT_EQ(pageSizes(path).size(), 3);

    // Built once: a second call answers the file as it is.
    const QDateTime written = QFileInfo(path).lastModified();
    EXPECT_EQ(BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Plans"), folder), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}

TEST_F(BriefingSectionTest, pdfSectionEdgeCases)
{
    QMap<QString, QByteArray> files = standardFiles();
    files.remove("a-ofp.pdf");
    files["b-perf.pdf"] = "not a PDF at all";
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition(), files);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);

    // One document: a plain copy of it.
    const QString single = BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Performance"), folder);
    EXPECT_EQ(FixtureBuilders::readFile(single), QByteArray("not a PDF at all"));

    // Several documents, one missing and one broken: a valid PDF without pages.
    const QString merged = BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Plans"), folder);
    int exitCode = -1;
    run("qpdf", {"--check", merged}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(pageSizes(merged).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(merged + ".part"));
}

TEST_F(BriefingSectionTest, imageSectionHasOnePageOfTheImageSizePlusItsMargins)
{
    QMap<QString, QByteArray> files = standardFiles();
    QList<Doc> docs = standardDocs();
    docs << Doc{"D7", "image/png", "broken.png", "Broken", "CHART_2"};
    files["eff.xml"] = effXml(docs);
    files["broken.png"] = "no image";
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition(), files);
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(
        sectionNamed(briefing, "Charts"), BriefingPackage::temporaryFolderPath(briefing));

    // broken.png sorts first: an unreadable image gives a 20 x 40 page.
    const QList<QSizeF> sizes = pageSizes(path);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(sizes[0].width(), 20, 1);
    EXPECT_NEAR(sizes[0].height(), 40, 1);
    EXPECT_NEAR(sizes[1].width(), 420, 1);
    EXPECT_NEAR(sizes[1].height(), 90, 1);
    // The second page is numbered as the second document.
    const QString text = QString::fromUtf8(run("pdftotext", {path, "-"})).simplified();
    EXPECT_TRUE(text.contains("Page: 2")) << text.toStdString();
    EXPECT_FALSE(text.contains("Page: 1")) << text.toStdString();
    EXPECT_TRUE(text.contains("Updated: 2024-03-05 05:30")) << text.toStdString();
}

TEST_F(BriefingSectionTest, textSectionGathersTheDocumentsUnderItsStylesheet)
{
    QMap<QString, QByteArray> files = standardFiles();
    QList<Doc> docs = standardDocs();
    docs << Doc{"D8", "image/png", "radar.png", "Radar", "MET_RADAR"};
    files["eff.xml"] = effXml(docs);
    files["radar.png"] = png(4, 4);
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition(), files);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Weather"), folder);
    ASSERT_EQ(path, folder + "/weather.xml");

    const QByteArray data = FixtureBuilders::readFile(path);
    EXPECT_TRUE(data.contains("<?xml-stylesheet")) << data.toStdString();
    const OVXMLDocument xml(data);
    ASSERT_FALSE(xml.isNull());
    EXPECT_EQ(xml.xsltHref(), "weather.xsl");
    const QList<OVXMLNode> topics = xml.nodesForXPath("/Orvanta/Topics/Topic/@name");
    ASSERT_EQ(topics.size(), 2);
    EXPECT_EQ(topics[0].stringValue(), "^MET");
    EXPECT_EQ(topics[1].stringValue(), "^TAF");
    // Form feeds become line feeds; a document of the wrong type says so.
    EXPECT_EQ(xml.nodesForXPath("//Document[@id='D4']/Text").first().stringValue(), "EDDF 27010KT\nCAVOK");
    EXPECT_EQ(xml.nodesForXPath("//Document[@id='D8']/Text").first().stringValue(),
              "Error occured while reading file Radar. Wrong mime type, image/png instead of text/plain");
    // The stylesheet got the app's includes.
    EXPECT_TRUE(FixtureBuilders::readFile(folder + "/weather.xsl").contains("orvanta.css"));

    // The XML section of XML documents carries no text: its stylesheet reads the files itself.
    const QString notams = BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Notams"), folder);
    const OVXMLDocument notamXml(FixtureBuilders::readFile(notams));
    EXPECT_EQ(notamXml.nodesForXPath("//Document[@id='D6']").size(), 1);
    EXPECT_TRUE(notamXml.nodesForXPath("//Text").isEmpty());

    // Shown through the XSLT layer.
    OVError error;
    const QString html = BriefingSectionOperations::createHTMLFileInWorkingFolder(sectionNamed(briefing, "Weather"), folder, &error);
    ASSERT_FALSE(html.isEmpty()) << error.description().toStdString();
    EXPECT_TRUE(FixtureBuilders::readFile(html).contains("Taf: TAF EDDF 0506/0612"));
}

TEST_F(BriefingSectionTest, xmlSectionWithoutStylesheetWritesNothing)
{
    QByteArray mapping = mappingXml();
    mapping.replace("<Files><File name=\"weather.xsl\" type=\"xsl/application\"/></Files>", "");
    BriefingDefinition *definition = expandedDefinition({{"mapping.xml", mapping}});
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), definition);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(sectionNamed(briefing, "Weather"), folder);
    EXPECT_EQ(path, folder + "/weather.xml");
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(BriefingSectionTest, deletingASectionRemovesItsFileFromTheTemporaryFolderOnly)
{
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition());
    BriefingSection *plans = sectionNamed(briefing, "Plans");
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(plans, BriefingPackage::temporaryFolderPath(briefing));
    const QString inEff = BriefingPackage::effWorkingFolderPath(briefing) + "/plans.pdf";
    ASSERT_TRUE(QFile::copy(path, inEff));
    BriefingOperations::resetSections(briefing);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(inEff));
}

TEST_F(BriefingSectionTest, rotatedPagesKeepTheirBoxAndRotation)
{
    QMap<QString, QByteArray> files = standardFiles();
    const QString plain = scratch("plain.pdf"), rotated = scratch("rotated.pdf");
    ASSERT_TRUE(FixtureBuilders::writeFile(plain, files["b-perf.pdf"]));
    int exitCode = -1;
    run("qpdf", {"--rotate=+90:1", plain, rotated}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    files["b-perf.pdf"] = FixtureBuilders::readFile(rotated);
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition(), files);
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(
        sectionNamed(briefing, "Plans"), BriefingPackage::temporaryFolderPath(briefing));

    const QList<QSizeF> sizes = pageSizes(path);
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes[2], QSizeF(300, 200));
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().at(2).getAttribute("/Rotate", false).getIntValue(), 90);
    EXPECT_TRUE(QString::fromUtf8(run("pdftotext", {path, "-"})).contains("delta echo"));
}

TEST_F(BriefingSectionTest, sectionOfAnotherTypeShowsItsFirstDocumentUnderItsStylesheet)
{
    QByteArray mapping = mappingXml();
    mapping.replace("filename=\"notams\" type=\"application/xml\"", "filename=\"notams\" type=\"text/html\"");
    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition({{"mapping.xml", mapping}}));
    BriefingSection *notams = sectionNamed(briefing, "Notams");
    EXPECT_TRUE(BriefingSectionOperations::documentFile(notams).isEmpty());
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QString path = BriefingSectionOperations::createFileInWorkingFolder(notams, folder);
    EXPECT_EQ(path, folder + "/notams.xml");
    const OVXMLDocument xml(FixtureBuilders::readFile(path));
    ASSERT_FALSE(xml.isNull());
    EXPECT_EQ(xml.xsltHref(), "notam.xsl");
    EXPECT_EQ(xml.rootElement().stringValue(), "RWY 07C closed");
}
