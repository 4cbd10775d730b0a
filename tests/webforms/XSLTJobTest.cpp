// The XSLT job that turns a form's XML into its page.

#include "support/TestAppHome.h"

#include "platform/xml/OVXSLT.h"
#include "platform/xml/OVXSLTDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Counts the end-of-job calls. The tests expect exactly 1 after a success and after a failure
// alike, so the count says that the job ended, not that it worked.
class CountingXSLTDelegate : public OVXSLTDelegate
{
public:
    int finished = 0;
    void transformationDidFinished() override { ++finished; }
};

// Creates the parent folders as needed. True means that the file opened and write() accepted every
// byte.
bool writeXSLTFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that cannot be opened reads as empty, the same as an empty file, so callers check the
// type or the content separately.
QByteArray readXSLTFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The html output method and the ISO-8859-1 encoding are what the first test looks for in the
// bytes: an unclosed br and one byte for each accented letter.
const QByteArray kXSLTHtmlStyleSheet = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="ISO-8859-1"/>
<xsl:template match="/form"><html><body><p><xsl:value-of select="name"/></p><br/></body></html></xsl:template>
</xsl:stylesheet>)";

// Places every input and output below homePath(), so a test names its files by relative paths such
// as out/inner.txt.
class XSLTJobTest : public TestAppHomeFixture
{
protected:
    QString path(const QString &name) const { return QDir(homePath()).filePath(name); }
};

TEST_F(XSLTJobTest, HtmlOutputReplacesAFolderAtTheTarget)
{
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("form.xsl")), kXSLTHtmlStyleSheet));
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("form.xml")), QStringLiteral("<form><name>Zoë</name></form>").toUtf8()));
    // Writing a file inside out makes the target path a folder with content, which the job has to
    // replace with its output file.
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("out/inner.txt")), "x"));
    CountingXSLTDelegate delegate;
    OVXSLT job(path(QStringLiteral("form.xml")), path(QStringLiteral("form.xsl")), path(QStringLiteral("out")));
    job.setDelegate(&delegate);
    ASSERT_TRUE(job.transform());
    EXPECT_EQ(delegate.finished, 1);
    // Asserted before reading, because a folder left in place would read as empty and give a
    // misleading failure below.
    ASSERT_TRUE(QFileInfo(path(QStringLiteral("out"))).isFile());
    const QByteArray html = readXSLTFile(path(QStringLiteral("out")));
    // HTML serialisation in the stylesheet's encoding: no self-closing <br/>, Latin-1 bytes.
    EXPECT_TRUE(html.contains("<br>")) << html.constData();
    // The input holds ë as the two UTF-8 bytes C3 AB. In Latin-1 it is the single byte EB, so
    // finding that byte shows that the output was re-encoded and not copied through.
    EXPECT_TRUE(html.contains("Zo\xeb")) << html.constData();
}

TEST_F(XSLTJobTest, AFailedTransformationKeepsTheOldTargetAndStillTellsTheDelegate)
{
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("form.xsl")), kXSLTHtmlStyleSheet));
    // Both elements are left open, so the XML parser fails before there is anything to transform.
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("broken.xml")), "<form><name>"));
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("page.html")), "old page"));
    CountingXSLTDelegate delegate;
    OVXSLT job(path(QStringLiteral("broken.xml")), path(QStringLiteral("form.xsl")), path(QStringLiteral("page.html")));
    job.setDelegate(&delegate);
    OVError error;
    EXPECT_FALSE(job.transform(&error));
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_EQ(delegate.finished, 1);
    // The target held old page before the job, and the same bytes must still be there: a failed
    // job may neither empty nor remove it.
    EXPECT_EQ(readXSLTFile(path(QStringLiteral("page.html"))), "old page");
    // No delegate: the job ends quietly.
    OVXSLT quiet(path(QStringLiteral("missing.xml")), path(QStringLiteral("form.xsl")), path(QStringLiteral("page.html")));
    // Here the input does not exist at all, and neither a delegate nor an error object is given,
    // so the job must cope without both.
    EXPECT_FALSE(quiet.transform());
}

// The job's output equals xsltproc's on a DocBook article with the DocBook XSL stylesheets.
TEST_F(XSLTJobTest, DocBookArticleEqualsXsltproc)
{
    const QString xsltproc = QStandardPaths::findExecutable(QStringLiteral("xsltproc"));
    const QString docbook = QStringLiteral("/usr/share/xml/docbook/stylesheet/docbook-xsl");
    // Without the tool or the stylesheets there is nothing to compare with, so the test is skipped
    // and not failed.
    if (xsltproc.isEmpty() || !QFileInfo(docbook + QStringLiteral("/html/docbook.xsl")).exists())
        GTEST_SKIP() << "xsltproc and docbook-xsl are installed by scripts/setup.sh";
    // The stylesheets read files only below the stylesheet's folder: a copy under a wrapper.
    QDir().mkpath(homePath());
    // The option -L copies the files behind symbolic links, so the copy does not point back
    // outside the folder. The folder xsl must not exist yet, or cp would place the tree one level
    // deeper and the wrapper's import would miss it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-rL"), docbook, path(QStringLiteral("xsl"))}), 0);
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("wrapper.xsl")), R"(<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="1.0">
  <xsl:import href="xsl/html/docbook.xsl"/>
</xsl:stylesheet>)"));
    // The article brings together nested sections, lists, an escaped ampersand and a
    // cross-reference, whose text the stylesheets have to build from the section it points to.
    ASSERT_TRUE(writeXSLTFile(path(QStringLiteral("article.xml")), R"(<?xml version="1.0" encoding="UTF-8"?>
<article>
  <title>Preflight checks</title>
  <section id="s1"><title>Fuel</title><para>Check the <emphasis>fuel</emphasis> quantity &amp; quality: 10 % reserve.</para>
    <itemizedlist><listitem><para>Left tank</para></listitem><listitem><para>Right tank</para></listitem></itemizedlist>
  </section>
  <section id="s2"><title>Weather</title><para>See <xref linkend="s1"/>.</para></section>
</article>)"));
    QProcess reference;
    // The reference run uses the same wrapper and article as the job below, so a difference in the
    // output comes from the engines and not from the input.
    reference.start(xsltproc, {QStringLiteral("--nonet"), QStringLiteral("-o"), path(QStringLiteral("expected.html")), path(QStringLiteral("wrapper.xsl")),
                               path(QStringLiteral("article.xml"))});
    ASSERT_TRUE(reference.waitForFinished(60000));
    ASSERT_EQ(reference.exitCode(), 0) << reference.readAllStandardError().constData();

    OVXSLT job(path(QStringLiteral("article.xml")), path(QStringLiteral("wrapper.xsl")), path(QStringLiteral("actual.html")));
    OVError error;
    ASSERT_TRUE(job.transform(&error)) << error.text().toStdString();
    // Generated ids are counters of the engine's own; the rest must be byte for byte the same.
    static const QRegularExpression generatedId(QStringLiteral("id\\d+"));
    // Latin-1 maps each byte to one character, so no difference is lost in decoding. Both id12 and
    // id7 become ID, while the article's own s1 and s2 have no such prefix and are still compared
    // as they are.
    const QString expected = QString::fromLatin1(readXSLTFile(path(QStringLiteral("expected.html")))).replace(generatedId, QStringLiteral("ID"));
    const QString actual = QString::fromLatin1(readXSLTFile(path(QStringLiteral("actual.html")))).replace(generatedId, QStringLiteral("ID"));
    // Two unreadable files would both be empty and compare as equal, so the reference must have
    // content.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(actual, expected);
}

} // namespace
