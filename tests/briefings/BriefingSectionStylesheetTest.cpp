#include "BriefingSectionFixture.h"

#include "platform/xml/OVXSLT.h"

#include <QDirIterator>

// Section stylesheets come from the operator's server with the definition: shown through the XSLT
// layer they may read only the briefing's own folder, write nothing and must come to an end.
namespace {

struct HostileCase
{
    const char *name;
    const char *styleSheet; // %SECRET% and %OUTSIDE% are replaced by absolute paths
    const char *expectedError; // part of the error text; empty when the transformation may succeed
};

const HostileCase kHostileCases[] = {
    {"documentFunctionOutside",
     R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body><xsl:copy-of select="document('file://%SECRET%')"/></body></html></xsl:template></xsl:stylesheet>)X",
     ""},
    {"documentFunctionRelative",
     R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body><xsl:copy-of select="document('../../../../../../../../secret.xml')"/></body></html></xsl:template></xsl:stylesheet>)X",
     ""},
    {"resultDocument",
     R"X(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:result-document href="file://%OUTSIDE%"><p>pwned</p></xsl:result-document><html/></xsl:template></xsl:stylesheet>)X",
     ""},
    {"exsltDocument",
     R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
<xsl:template match="/"><exsl:document href="file://%OUTSIDE%"><p>pwned</p></exsl:document><html/></xsl:template></xsl:stylesheet>)X",
     ""},
    {"externalEntity",
     R"X(<!DOCTYPE xsl:stylesheet [<!ENTITY secret SYSTEM "file://%SECRET%">]>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body>&secret;</body></html></xsl:template></xsl:stylesheet>)X",
     ""},
    {"endlessRecursion",
     R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="again"><xsl:call-template name="again"/></xsl:template>
<xsl:template match="/"><xsl:call-template name="again"/></xsl:template></xsl:stylesheet>)X",
     "recurses without end"},
    {"endlessLoop",
     // Two calls per level: 2^40 calls, each well inside the depth limit.
     R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="wide"><xsl:param name="n" select="0"/><xsl:if test="$n &lt; 40">
<xsl:call-template name="wide"><xsl:with-param name="n" select="$n + 1"/></xsl:call-template>
<xsl:call-template name="wide"><xsl:with-param name="n" select="$n + 1"/></xsl:call-template></xsl:if></xsl:template>
<xsl:template match="/"><html><xsl:call-template name="wide"/></html></xsl:template></xsl:stylesheet>)X",
     "loops without end"},
};

QStringList treeBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

} // namespace

class BriefingSectionStylesheetTest : public BriefingSectionFixture, public ::testing::WithParamInterface<HostileCase>
{
protected:
    void TearDown() override
    {
        OVXSLT::setOperationLimit(0);
        BriefingSectionFixture::TearDown();
    }
};

TEST_P(BriefingSectionStylesheetTest, hostileStylesheetReadsAndWritesNothingOutsideThePackage)
{
    const HostileCase &c = GetParam();
    const QString secret = appHome().path("secret.xml");
    const QString outside = appHome().path("pwned.html");
    ASSERT_TRUE(FixtureBuilders::writeTree(appHome().rootPath(), {{"secret.xml", "<s>TOP-SECRET-42</s>"}}));
    QByteArray xsl = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.styleSheet;
    xsl.replace("%SECRET%", secret.toUtf8()).replace("%OUTSIDE%", outside.toUtf8());
    OVXSLT::setOperationLimit(200000);

    Briefing *briefing = briefingWithSections(QStringLiteral("B1"), expandedDefinition({{"weather.xsl", xsl}}));
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QStringList before = treeBelow(appHome().rootPath());
    OVError error;
    const QString html = BriefingSectionOperations::createHTMLFileInWorkingFolder(sectionNamed(briefing, "Weather"), folder, &error);

    EXPECT_FALSE(QFileInfo::exists(outside)) << c.name;
    QStringList added = treeBelow(appHome().rootPath());
    for (const QString &path : before)
        added.removeOne(path);
    // Only the section file and its page may appear, both inside the briefing's folder.
    for (const QString &path : added)
        EXPECT_TRUE(path.startsWith(folder + "/weather.xml")) << c.name << ": " << path.toStdString();
    for (const QString &path : treeBelow(folder))
        EXPECT_FALSE(FixtureBuilders::readFile(path).contains("TOP-SECRET-42")) << c.name << ": " << path.toStdString();
    if (*c.expectedError) {
        EXPECT_TRUE(html.isEmpty()) << c.name;
        EXPECT_TRUE(error.text().contains(c.expectedError)) << c.name << ": " << error.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BriefingSectionStylesheetTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase> &p) { return std::string(p.param.name); });
