// The bridge's XML, form-data and text functions on real files in a working folder.

#include "BridgeTestSupport.h"

#include "platform/xml/OVXMLDocument.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The bridge is pinned to a folder "work" under the test home, so relative names given to it
// resolve there without any page being loaded, and data.xml in that folder counts as its loaded
// file.
class BridgeXMLTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because homePath() is used on the next line.
        TestAppHomeFixture::SetUp();
        working = QDir(homePath()).filePath(QStringLiteral("work"));
        QDir().mkpath(working);
        bridge.fixedWorkingPath = working;
    }
    QString file(const QString &name) const { return QDir(working).filePath(name); }
    // ASSERT_TRUE leaves just this helper when the write fails. The test is marked failed but goes
    // on running with the file missing.
    void write(const QString &name, const QByteArray &data) { ASSERT_TRUE(writeTestFile(file(name), data)); }

    RecordingBridge bridge;
    QString working;
};

// The form elements sit in an unprefixed default namespace, while extra uses a declared prefix.
// The stylesheet line and the version attribute are there for the generation test, which checks
// that both are carried over.
const QByteArray kBridgeXMLDefaultNamespace = R"(<?xml version="1.0"?>
<?xml-stylesheet type="text/xsl" href="form.xsl"?>
<form xmlns="urn:form" xmlns:p="urn:p" version="2"><head><title>T</title></head><body><item n="1">one</item><item n="2">two</item><p:extra>e</p:extra></body></form>)";
const QByteArray kBridgeXMLPlain = R"(<form><head><title>T</title></head><body><item n="1">one</item><item n="2">two</item></body></form>)";

TEST_F(BridgeXMLTest, ReadsWithDefaultNamespaceAndPrefixes)
{
    write(QStringLiteral("ns.xml"), kBridgeXMLDefaultNamespace);
    write(QStringLiteral("plain.xml"), kBridgeXMLPlain);
    write(QStringLiteral("dup.xml"), R"(<r><a x="1" x="2"/></r>)");
    write(QStringLiteral("truncated.xml"), R"(<r><a x="1">)");
    // Names in the default namespace are reached through the prefix _def_ns. Without it,
    // /form/body/item means elements in no namespace and matches nothing in ns.xml. A repeated
    // attribute, a truncated document, a missing file and an invalid XPath all give an empty text,
    // so a caller cannot tell these from a node that is not there.
    const struct
    {
        const char *file;
        const char *xpath;
        const char *value;
    } values[] = {
        {"ns.xml", "/_def_ns:form/_def_ns:body/_def_ns:item[2]", "two"},
        {"ns.xml", "/_def_ns:form/_def_ns:body/p:extra", "e"},
        {"ns.xml", "/form/body/item", ""},
        {"plain.xml", "/form/body/item[1]", "one"},
        {"plain.xml", "/form/body/item[@n='2']", "two"},
        {"dup.xml", "/r/a", ""},
        {"truncated.xml", "/r/a", ""},
        {"missing.xml", "/r", ""},
        {"plain.xml", "///", ""},
    };
    for (const auto &v : values)
        EXPECT_EQ(bridge.readXMLValueFromFile(QString::fromLatin1(v.file), QString::fromLatin1(v.xpath)), QString::fromUtf8(v.value)) << v.xpath;
    EXPECT_EQ(bridge.readXMLAttributeFromFile(QStringLiteral("ns.xml"), QStringLiteral("/_def_ns:form/_def_ns:body/_def_ns:item[2]"), QStringLiteral("n")),
              QStringLiteral("2"));
    // The element comes back as markup including its own tags, not just the text inside it.
    EXPECT_EQ(bridge.readXMLElementFromFile(QStringLiteral("plain.xml"), QStringLiteral("/form/head")), QStringLiteral("<head><title>T</title></head>"));
}

TEST_F(BridgeXMLTest, HostileXMLIsRefusedWithoutTouchingAnything)
{
    // The file lies directly in the home folder, one level above "work", so that "../secret.txt"
    // really names something that exists.
    const QString secret = QDir(homePath()).filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(writeTestFile(secret, "secret"));
    // If external entities were loaded, the text of secret.txt would appear as the value of /r/a.
    write(QStringLiteral("xxe.xml"), QStringLiteral(R"(<!DOCTYPE r [<!ENTITY e SYSTEM "file://%1">]><r><a>&e;</a></r>)").arg(secret).toUtf8());
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000 and so on
    // up to g with 10,000,000. A full expansion would therefore go far beyond the 1000 character
    // limit checked below.
    write(QStringLiteral("bomb.xml"), R"(<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">]><r><a>&g;</a></r>)");
    // One hundred thousand nested elements would exhaust the stack of a reader that recurses
    // without a depth limit.
    write(QStringLiteral("deep.xml"), QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000));
    {
        // The inner block closes the file before the bridge opens it. Growing it with resize gives
        // 104,857,600 bytes without building them in memory, and the two elements are never
        // closed.
        QFile big(file(QStringLiteral("big.xml")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("<r><a>");
        big.resize(100 * 1024 * 1024);
    }
    for (const char *name : {"xxe.xml", "bomb.xml", "deep.xml", "big.xml"}) {
        const QString value = bridge.readXMLValueFromFile(QString::fromLatin1(name), QStringLiteral("/r/a"));
        EXPECT_FALSE(value.contains(QStringLiteral("secret"))) << name;
        EXPECT_LT(value.size(), 1000) << name;
    }
    EXPECT_FALSE(bridge.writeDataDictionary({{QStringLiteral("a"), QStringLiteral("x")}}, file(QStringLiteral("big.xml"))));
    EXPECT_EQ(QFileInfo(file(QStringLiteral("big.xml"))).size(), 100 * 1024 * 1024);
    EXPECT_EQ(readTestFile(secret), "secret");
    // Names that leave the folder.
    for (const char *name : {"../secret.txt", "/etc/hostname", "a/../../secret.txt"}) {
        // Reading and saving are both tried. "a/../../secret.txt" starts inside the folder but
        // resolves to the same place as "../secret.txt".
        EXPECT_FALSE(bridge.readStringContentFromFile(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(bridge.saveString(QStringLiteral("x"), QString::fromLatin1(name))) << name;
        // Here the escaping name is the destination, the first argument; the source named second
        // lies within the folder.
        EXPECT_FALSE(bridge.generateXmlFile(QString::fromLatin1(name), QStringLiteral("xxe.xml"), {})) << name;
    }
    EXPECT_EQ(readTestFile(secret), "secret");
}

TEST_F(BridgeXMLTest, GenerateXmlFileRelativeAndAbsolute)
{
    write(QStringLiteral("plain.xml"), kBridgeXMLPlain);
    write(QStringLiteral("ns.xml"), kBridgeXMLDefaultNamespace);

    // No namespace: paths relative to the document, starting with the root's name.
    ASSERT_TRUE(bridge.generateXmlFile(QStringLiteral("out1.xml"), QStringLiteral("plain.xml"),
                                       {QStringLiteral("form/body/item[2]"), QStringLiteral("form/head/title"), QStringLiteral("form/nothing")}));
    // The output follows the order of the requested paths, not that of the source, so body comes
    // before head. Each hit brings its ancestors but not its siblings, which is why item 1 is
    // absent. "form/nothing" matches nothing and is skipped without failing the call.
    EXPECT_EQ(OVXMLDocument(readTestFile(file(QStringLiteral("out1.xml")))).rootElement().XMLString(),
              QStringLiteral(R"(<form><body><item n="2">two</item></body><head><title>T</title></head></form>)"));
    // An absolute path in a document without namespaces finds no anchor: only the root.
    ASSERT_TRUE(bridge.generateXmlFile(QStringLiteral("out2.xml"), QStringLiteral("plain.xml"), {QStringLiteral("/form/body/item")}));
    EXPECT_EQ(OVXMLDocument(readTestFile(file(QStringLiteral("out2.xml")))).rootElement().XMLString(), QStringLiteral("<form/>"));
    // Default namespace: absolute paths with _def_ns; the stylesheet reference is kept.
    ASSERT_TRUE(bridge.generateXmlFile(QStringLiteral("out3.xml"), QStringLiteral("ns.xml"),
                                       {QStringLiteral("/_def_ns:form/_def_ns:body/_def_ns:item[1]"), QStringLiteral("/_def_ns:form/_def_ns:body/p:extra")}));
    const OVXMLDocument generated(readTestFile(file(QStringLiteral("out3.xml"))));
    EXPECT_EQ(generated.xsltHref(), QStringLiteral("form.xsl"));
    EXPECT_EQ(generated.nodesForXPath(QStringLiteral("/_def_ns:form/_def_ns:body/*")).size(), 2);
    // The root's attributes come along although no path asked for them.
    EXPECT_EQ(generated.rootElement().attributeValue(QStringLiteral("version")), QStringLiteral("2"));
    // An existing destination stays as it is.
    write(QStringLiteral("keep.xml"), "<keep/>");
    EXPECT_FALSE(bridge.generateXmlFile(QStringLiteral("keep.xml"), QStringLiteral("plain.xml"), {QStringLiteral("form/head")}));
    EXPECT_EQ(readTestFile(file(QStringLiteral("keep.xml"))), "<keep/>");
}

TEST_F(BridgeXMLTest, XPathValuesWithTemplateInsertionAndUndo)
{
    write(QStringLiteral("data.xml"), R"(<form><a>1</a><group/></form>)");
    write(QStringLiteral("template.xml"), R"(<form><a/><group><b><c/></b></group><other><x/></other></form>)");
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("/form/a"), QStringLiteral("new")},
        {QStringLiteral("/form/group/b/c"), QStringLiteral("from template")},
        {QStringLiteral("/form/group/b/d"), QStringLiteral("undone")},
        {QStringLiteral("/form/missing/x"), QStringLiteral("nowhere")},
    };
    // The call succeeds although two of the four values find no place. /form/a exists and is
    // changed; /form/group/b/c is missing in the data but known to the template, so b and c are
    // inserted. The template has no d under b and no missing element, so nothing remains of those
    // two. Its other element is not copied, as no value needed it.
    ASSERT_TRUE(bridge.saveFormDataDict(values, QStringLiteral("data.xml"), QStringLiteral("template.xml")));
    EXPECT_EQ(OVXMLDocument(readTestFile(file(QStringLiteral("data.xml")))).rootElement().XMLString(),
              QStringLiteral("<form><a>new</a><group><b><c>from template</c></b></group></form>"));
    // Without the data file nothing is written and the call fails.
    EXPECT_FALSE(bridge.saveFormDataDict(values, QStringLiteral("none.xml"), QString()));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("none.xml"))));
}

TEST_F(BridgeXMLTest, FormDataByElementNameAndXsiNil)
{
    write(QStringLiteral("data.xml"),
          R"(<form xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><name xsi:nil="true"/><name>x</name><same xsi:nil="true">v</same><empty>keep</empty></form>)");
    ASSERT_TRUE(OVOrvantaHandlerJS::writeDataDictionary(
        {{QStringLiteral("name"), QStringLiteral("Jane")}, {QStringLiteral("same"), QStringLiteral("v")}, {QStringLiteral("empty"), QString()}},
        file(QStringLiteral("data.xml"))));
    // Values go to elements by name, so both name elements become Jane. Setting a new text turns
    // xsi:nil from true to false, while the same element already holds "v" and keeps its nil mark.
    // An empty value does not clear the text "keep".
    EXPECT_EQ(OVXMLDocument(readTestFile(file(QStringLiteral("data.xml")))).rootElement().XMLString(),
              QStringLiteral(R"(<form xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><name xsi:nil="false">Jane</name><name>Jane</name><same xsi:nil="true">v</same><empty>keep</empty></form>)"));
    // An unparsable file is left alone.
    write(QStringLiteral("broken.xml"), "<form>");
    EXPECT_FALSE(OVOrvantaHandlerJS::writeDataDictionary({{QStringLiteral("form"), QStringLiteral("x")}}, file(QStringLiteral("broken.xml"))));
    EXPECT_EQ(readTestFile(file(QStringLiteral("broken.xml"))), "<form>");
}

TEST_F(BridgeXMLTest, FormFieldParsing)
{
    using Fields = QMap<QString, QString>;
    // Both & and ; separate fields, and empty pieces are skipped. A piece without "=" or with two
    // of them is dropped, but "k=" gives an empty value. A plus becomes a space in values only,
    // while %20 is decoded in names too. The last of several equal names wins; if its value has a
    // bad escape, the name is missing altogether, even though x=1 came before.
    const struct
    {
        const char *text;
        Fields expected;
    } cases[] = {
        {"", {}},
        {"a=1&b=2;c=3&&;d=4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        {"a=1=2&b=2", {{"b", "2"}}},
        {"a+b=c+d", {{"a+b", "c d"}}},
        {"a%20b=c%20d", {{"a b", "c d"}}},
        {"x=1&x=2", {{"x", "2"}}},
        {"x=1&x=%zz", {}},
        {"%zz=1&y=%C3%A4", {{"y", QString::fromUtf8("ä")}}},
        {"novalue&k=", {{"k", ""}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OVOrvantaHandlerJS::dictionaryFromQueryString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(BridgeXMLTest, TextFilesAndDeletion)
{
    write(QStringLiteral("latin1.txt"), QByteArray(100, '\xe9'));
    const QString lines = *bridge.readStringContentFromFile(QStringLiteral("latin1.txt"));
    // The content comes back as Base64 in lines of 64 characters: 100 bytes encode to 136
    // characters, which makes lines of 64, 64 and 8.
    EXPECT_EQ(lines.split(QStringLiteral("\r\n")).first().size(), 64);
    EXPECT_EQ(QByteArray::fromBase64(lines.toLatin1().replace("\r\n", "")), QByteArray(100, '\xe9'));
    EXPECT_TRUE(bridge.saveString(QStringLiteral("x"), QStringLiteral("new/folder/f.txt")));
    EXPECT_EQ(readTestFile(file(QStringLiteral("new/folder/f.txt"))), "x");
    EXPECT_FALSE(bridge.deleteFile(QStringLiteral("none.txt")));
    // An empty name reports success, whereas a name without a file reports failure.
    EXPECT_TRUE(bridge.deleteFile(QString()));
    // Without a working folder every write and delete fails.
    bridge.fixedWorkingPath = QDir(homePath()).filePath(QStringLiteral("gone"));
    // The folder "gone" was never made. Missing subfolders are created below an existing working
    // folder, as shown above, but the working folder itself is not.
    EXPECT_FALSE(bridge.saveString(QStringLiteral("x"), QStringLiteral("f.txt")));
    EXPECT_FALSE(bridge.saveBinaryData("x", QStringLiteral("f.bin")));
    EXPECT_FALSE(bridge.deleteFile(QStringLiteral("f.txt")));
    EXPECT_FALSE(QFileInfo::exists(bridge.fixedWorkingPath));
}

} // namespace
