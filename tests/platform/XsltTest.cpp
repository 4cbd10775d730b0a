/*
 * Runs small stylesheets through OVXSLT and checks the resulting page, the reported error and what
 * is left on disk. The static calls take XML as bytes or as a parsed document and hand the page
 * back, while an OVXSLT job is built from three paths and writes its page to the target file.
 * Input is written below a forms folder in the test's app home, so a path that climbs out of it
 * reaches real files the tests have put there. Two of the tests are about which files a stylesheet
 * may reach, the last about what a failed job does to an existing page and to its delegate.
 */
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXSLT.h"
#include "platform/xml/OVXSLTDelegate.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The start tag is left open on purpose: each stylesheet goes on from here with further attributes
// or with the closing bracket, which is why the bodies below begin with one or the other.
const QByteArray kHeader = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

// Keeps the stylesheets one level below the app home's root, so that "../private.xml" seen from
// forms() names a file in folder().
class XsltTest : public TestAppHomeFixture
{
protected:
    QString folder() const { return appHome().rootPath(); }
    QString forms() const { return folder() + "/forms"; }
    // The name may hold subfolders, as "form/style/page.xsl" does. A failed write is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value; the path comes back
    // either way.
    QString write(const QString &name, const QByteArray &data) const
    {
        const QString path = forms() + "/" + name;
        EXPECT_TRUE(FixtureBuilders::writeFile(path, data));
        return path;
    }
};

// Counts the calls instead of setting a flag, so a test can tell a second notification from the
// first.
struct CountingDelegate : OVXSLTDelegate
{
    int finished = 0;
    void transformationDidFinished() override { ++finished; }
};

TEST_F(XsltTest, TransformsWithParametersAndImportsFromItsFolder)
{
    // A called template keeps the caller's current node, so "." is the item that the for-each in
    // page.xsl has reached.
    write("common.xsl", kHeader + "><xsl:template name=\"row\"><td><xsl:value-of select=\".\"/></td></xsl:template>"
                                  "</xsl:stylesheet>");
    // The import names common.xsl without a folder, so it is found only if the href is resolved
    // against the place of page.xsl. XSLT wants xsl:import ahead of the other top-level elements.
    const QString sheet = write("page.xsl", kHeader + "><xsl:import href=\"common.xsl\"/>"
                                                      "<xsl:output method=\"html\" encoding=\"ISO-8859-1\"/>"
                                                      "<xsl:param name=\"title\"/>"
                                                      "<xsl:template match=\"/\"><html><head><title><xsl:value-of select=\"$title\"/></title></head>"
                                                      "<body><table><xsl:for-each select=\"//item\"><tr><xsl:call-template name=\"row\"/></tr>"
                                                      "</xsl:for-each></table></body></html></xsl:template></xsl:stylesheet>");
    // The two bytes c3 a9 are one letter in UTF-8, which XML assumes when nothing is declared. The
    // page is asked for in ISO-8859-1, where the same letter is the single byte e9 looked for
    // below.
    const QByteArray xml = "<list><item>caf\xc3\xa9</item><item>b</item></list>";
    OVError error;
    // The value is text, not an expression: quotes and XPath syntax come through as written.
    const auto html = OVXSLT::transformData(xml, sheet, {{"title", "It's \"one\" | count(//x)"}}, &error);
    ASSERT_TRUE(html.has_value()) << error.description().toStdString();
    EXPECT_TRUE(html->contains("<title>It's \"one\" | count(//x)</title>")) << html->constData();
    EXPECT_TRUE(html->contains("<td>caf\xe9</td>")) << html->constData();
    // The stylesheet writes a head with just a title; the charset is put there by the html output
    // method, which adds a meta element naming the output encoding.
    EXPECT_TRUE(html->contains("charset=ISO-8859-1"));

    const auto fromDocument = OVXSLT::transformDocument(OVXMLDocument(xml), sheet, {{"title", "T"}}, &error);
    ASSERT_TRUE(fromDocument.has_value()) << error.description().toStdString();
    EXPECT_TRUE(fromDocument->contains("<title>T</title>"));

    // Bytes have no place of their own, so the folder is passed along for finding common.xsl. No
    // parameters are given, which leaves the title empty, and just a table cell is checked.
    const auto fromBytes = OVXSLT::transformDataWithStyleSheetData(xml, FixtureBuilders::readFile(sheet), forms(), {}, &error);
    ASSERT_TRUE(fromBytes.has_value()) << error.description().toStdString();
    EXPECT_TRUE(fromBytes->contains("<td>b</td>"));
}

TEST_F(XsltTest, StylesheetsMayNotWriteOrReadOutsideTheirFolder)
{
    FixtureBuilders::writeFile(folder() + "/private.xml", "<secret>TOPSECRET</secret>");
    const QString written = folder() + "/written.txt";
    // Where fails is false the transformation may succeed with an empty value, and the two checks
    // at the end of the loop carry the case.
    struct Case
    {
        const char *label;
        QByteArray body;
        bool fails = true; // an entity that is not loaded just stays empty
    };
    const QList<Case> cases = {
        {"exsl:document", " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"><xsl:template match=\"/\">"
                          "<exsl:document href=\"" + QFile::encodeName(written) + "\">x</exsl:document><done/></xsl:template>"},
        {"xsl:document", " version=\"1.1\"><xsl:template match=\"/\"><xsl:document href=\"" + QFile::encodeName(written)
                             + "\">x</xsl:document><done/></xsl:template>"},
        {"document() outside", "><xsl:template match=\"/\"><out><xsl:value-of select=\"document('../private.xml')\"/></out>"
                               "</xsl:template>", false},
        {"import outside", "><xsl:import href=\"../outside.xsl\"/><xsl:template match=\"/\"><out/></xsl:template>"},
        {"external entity", "><xsl:template match=\"/\"><out>&ext;</out></xsl:template>", false},
    };
    // A valid stylesheet really stands outside the folder, so the import case is refused for where
    // the file lies and not because there is nothing to load.
    FixtureBuilders::writeFile(folder() + "/outside.xsl", kHeader + "><xsl:template match=\"/\"><out/></xsl:template></xsl:stylesheet>");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray text = kHeader + c.body + "</xsl:stylesheet>";
        // A DOCTYPE has to come before the root element, hence the prepending. The entity names
        // private.xml by its absolute path, while the document() case gets at the same file by a
        // relative one.
        if (text.contains("&ext;"))
            text.prepend("<!DOCTYPE xsl:stylesheet [<!ENTITY ext SYSTEM \"" + QFile::encodeName(folder()) + "/private.xml\">]>");
        const QString sheet = write("bad.xsl", text);
        // Made anew for each case, so an error text cannot be left over from the case before.
        OVError error;
        const auto output = OVXSLT::transformData("<a/>", sheet, {}, &error);
        if (c.fails) {
            EXPECT_FALSE(output.has_value()) << (output ? output->constData() : "");
            EXPECT_FALSE(error.text().isEmpty());
        }
        EXPECT_FALSE(output && output->contains("TOPSECRET"));
        // Checked after each case, since both document-writing bodies aim at this one path.
        EXPECT_FALSE(QFileInfo::exists(written));
    }
}

// The usual layout of a form: its data at the top of the working folder, the stylesheet in
// style/. The stylesheet reads the form's own data next to it; a read outside the working folder
// is an empty node-set and the rest of the page is still made.
TEST_F(XsltTest, AJobReadsAnywhereInsideItsFormsFolderAndARefusedReadIsEmpty)
{
    FixtureBuilders::writeFile(folder() + "/private.xml", "<secret>TOPSECRET</secret>");
    write("form/template.xml", "<form><field>Fuel 4200</field></form>");
    // From forms/form/style, one step up is the form's folder and three steps up is the app home
    // with private.xml. Counting the nodes makes a refused read show as 0, which a blank value
    // would not tell so plainly.
    const QString sheet = write("form/style/page.xsl", kHeader + "><xsl:template match=\"/\"><page>"
                                                                 "<own><xsl:value-of select=\"document('../template.xml')/form/field\"/></own>"
                                                                 "<outside><xsl:value-of select=\"count(document('../../../private.xml')/*)\"/></outside>"
                                                                 "<abs><xsl:value-of select=\"count(document('/etc/passwd')/*)\"/></abs>"
                                                                 "</page></xsl:template></xsl:stylesheet>");
    const QString target = forms() + "/form/template.html";
    OVXSLT job(forms() + "/form/template.xml", sheet, target);
    // Moves the limit from style/ up to the form's folder, which is what lets '../template.xml' be
    // read. It has to be set before transform().
    job.setReadableFolder(forms() + "/form");
    OVError error;
    ASSERT_TRUE(job.transform(&error)) << error.description().toStdString();
    const QByteArray page = FixtureBuilders::readFile(target);
    EXPECT_TRUE(page.contains("<own>Fuel 4200</own>")) << page.constData();
    EXPECT_TRUE(page.contains("<outside>0</outside>")) << page.constData();
    EXPECT_TRUE(page.contains("<abs>0</abs>")) << page.constData();
    EXPECT_FALSE(page.contains("TOPSECRET"));

    // Without a readable folder the wall stands at the stylesheet's folder.
    OVXSLT narrow(forms() + "/form/template.xml", sheet, target);
    // The job's own data file also lies above style/ and is still read; what is refused is the
    // stylesheet's document() call. Its empty value leaves the element without content, written as
    // <own/>. The job writes over the earlier page, so the check reads the new one.
    ASSERT_TRUE(narrow.transform(&error)) << error.description().toStdString();
    EXPECT_TRUE(FixtureBuilders::readFile(target).contains("<own/>"));
}

TEST_F(XsltTest, JobReplacesTheTargetOnlyOnSuccessAndAlwaysTellsTheDelegate)
{
    const QString sheet = write("t.xsl", kHeader + "><xsl:output method=\"xml\" indent=\"no\"/>"
                                                   "<xsl:template match=\"/\"><p><xsl:value-of select=\"/d\"/></p></xsl:template>"
                                                   "</xsl:stylesheet>");
    const QString data = write("d.xml", "<d>hello</d>");
    const QString target = forms() + "/d.html";
    // The folder is given a child so that it is not empty: removing an empty folder would not be
    // enough to make room for the page.
    QDir().mkpath(target + "/inner"); // a folder standing where the page goes is replaced

    CountingDelegate delegate;
    OVXSLT job(data, sheet, target);
    job.setDelegate(&delegate);
    OVError error;
    ASSERT_TRUE(job.transform(&error)) << error.description().toStdString();
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_TRUE(FixtureBuilders::readFile(target).contains("<p>hello</p>"));

    // The same job runs a second time and reads its data file again, now one that does not parse.
    // The delegate is still told, while the page of the first run stays in place.
    write("d.xml", "<d>not closed");
    EXPECT_FALSE(job.transform(&error));
    EXPECT_EQ(delegate.finished, 2);
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_TRUE(FixtureBuilders::readFile(target).contains("<p>hello</p>"));

    // With neither a delegate nor an error to fill in, a failing job just returns false.
    OVXSLT noDelegate(data, forms() + "/missing.xsl", target);
    EXPECT_FALSE(noDelegate.transform());
}

}
