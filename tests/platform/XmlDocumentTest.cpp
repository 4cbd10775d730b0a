/*
 * Exercises OVXMLDocument through its public calls: parsing bytes, reading and changing the
 * processing instructions ahead of the root, writing the document back, running XPath and
 * expanding entities. Most tests go through parse(), which records a failure if the input is
 * refused, while inputs meant to fail go straight to the constructor with an OVError. Expected
 * output is often compared byte for byte, so attribute order, dropped blanks and line breaks in
 * the written form are part of what is pinned down. The tests share no state, and those that need
 * files write them to their own temporary folder.
 */
#include "platform/xml/OVXMLDocument.h"
#include "support/FixtureBuilders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
// function returning a document. After a failed parse the caller therefore goes on with a null
// document, and its later failures follow from the first one recorded here.
OVXMLDocument parse(const QByteArray &data, unsigned options = 0)
{
    OVError error;
    OVXMLDocument doc(data, options, &error);
    EXPECT_FALSE(doc.isNull()) << error.description().toStdString();
    return doc;
}

TEST(XmlDocument, DeclarationAndStylesheetGiveTwoEntriesAndAreWrittenBack)
{
    const OVXMLDocument doc = parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<?xml-stylesheet type=\"text/xsl\" href=\"form.xsl\"?>\n"
                                    "<form>\n  <field a=\"1\">x &amp; y</field>\n</form>\n");
    ASSERT_EQ(doc.headerEntries().size(), 2);
    EXPECT_EQ(doc.headerEntries().value("xml"),
              (OVXMLHeaderAttributes{{"version", "1.0"}, {"encoding", "UTF-8"}}));
    EXPECT_EQ(doc.xsltHref(), "form.xsl");
    EXPECT_TRUE(doc.hasXMLStyleSheet());
    // The written form differs from the input: href comes before type, no line break follows the
    // stylesheet instruction, and the blanks between elements are gone. The space in "x &amp; y"
    // stays because it belongs to a text with content.
    EXPECT_EQ(doc.XMLData(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<?xml-stylesheet href=\"form.xsl\" type=\"text/xsl\"?>"
                                        "<form><field a=\"1\">x &amp; y</field></form>"));
    // What is written reads back to the same document.
    const OVXMLDocument again = parse(doc.XMLData());
    EXPECT_EQ(again.XMLData(), doc.XMLData());
}

TEST(XmlDocument, HeaderEntryScanningQuirks)
{
    struct Case
    {
        const char *label;
        QByteArray data;
        OVXMLHeaderEntries expected;
    };
    // Only double quotes delimit a value. With single quotes nothing ends the first one, so type
    // takes the whole rest, 'text/xsl' href='a.xsl', and no href entry appears. An instruction
    // that spans two lines or holds a non-ASCII byte gives no entry at all. For a repeated target
    // the later attributes replace the earlier ones instead of merging, so x is lost and y stays.
    // A target starting with a digit is skipped, while a bare target such as b gives an entry with
    // no attributes.
    const QList<Case> cases = {
        {"single quotes, type first",
         "<?xml-stylesheet type='text/xsl' href='a.xsl'?><r/>",
         {{"xml-stylesheet", {{"type", "'text/xsl' href='a.xsl'"}}}}},
        {"instruction across lines is not read",
         "<?xml-stylesheet type=\"text/xsl\"\n href=\"a.xsl\"?><r/>", {}},
        {"later instruction with the same target wins",
         "<?a x=\"1\"?><?a y=\"2\"?><r/>", {{"a", {{"y", "2"}}}}},
        {"no markers", "<r/>", {}},
        {"non-ASCII in the span", "<?a x=\"\xc3\xa9\"?><r/>", {}},
        {"no target", "<?123 x=\"1\"?><?b?><r/>", {{"b", {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OVXMLDocument::headerEntriesFromXMLData(c.data), c.expected);
    }
    const OVXMLDocument quoted = parse("<?xml-stylesheet type='text/xsl' href='a.xsl'?><r/>");
    // The single-quoted form is well-formed XML and parses, but since href was swallowed into the
    // value of type, the document counts as having no stylesheet.
    EXPECT_TRUE(quoted.xsltHref().isNull());
    EXPECT_FALSE(quoted.hasXMLStyleSheet());
}

TEST(XmlDocument, SetXsltHrefAddsOrReplacesAndKeepsOtherAttributes)
{
    OVXMLDocument fresh(OVXMLElement::elementWithName("root"));
    EXPECT_TRUE(fresh.headerEntries().isEmpty());
    fresh.setXsltHref("new.xsl");
    EXPECT_EQ(fresh.attributesForHeaderEntry("xml-stylesheet"),
              (OVXMLHeaderAttributes{{"href", "new.xsl"}, {"type", "text/xsl"}}));
    // A document built from an element has no header entries, yet writing it still puts a version
    // and encoding declaration first.
    EXPECT_EQ(fresh.XMLData(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<?xml-stylesheet href=\"new.xsl\" type=\"text/xsl\"?><root/>"));

    OVXMLDocument existing = parse("<?xml-stylesheet type=\"text/css\" href=\"old.css\" media=\"screen\"?><r/>");
    // Both href and type are replaced, and media, which the call does not mention, survives.
    existing.setXsltHref("b.xsl", "application/xslt+xml");
    EXPECT_EQ(existing.attributesForHeaderEntry("xml-stylesheet"),
              (OVXMLHeaderAttributes{{"href", "b.xsl"}, {"type", "application/xslt+xml"}, {"media", "screen"}}));
    // Passing nullopt removes the whole entry, not just its attributes.
    existing.setAttributes(std::nullopt, "xml-stylesheet");
    EXPECT_FALSE(existing.hasXMLStyleSheet());

    // A reference from outside text cannot end the instruction early.
    fresh.setXsltHref("x\"?><evil/><?y \"");
    // Written raw, the quote and ?> in this href would close the instruction, and evil would
    // become the root element. Reading the output back shows that root is still the first element.
    const OVXMLDocument reread = parse(fresh.XMLData());
    EXPECT_EQ(reread.rootElement().name(), "root");
}

TEST(XmlDocument, VersionAndEncodingOfTheDeclaration)
{
    OVXMLDocument doc(OVXMLElement::elementWithName("Envelope", "d\xc3\xa9j\xc3\xa0"));
    EXPECT_EQ(doc.version(), "1.0");
    EXPECT_TRUE(doc.characterEncoding().isNull());
    doc.setCharacterEncoding("utf-8");
    EXPECT_EQ(doc.XMLData(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Envelope>d\xc3\xa9j\xc3\xa0</Envelope>"));

    // Bytes follow the declared encoding, so they read back as the same text.
    doc.setCharacterEncoding("ISO-8859-1");
    // In UTF-8 the letters é and à take two bytes each, C3 A9 and C3 A0. In ISO-8859-1 they are
    // the single bytes E9 and E0, which is what the output must hold once that encoding is
    // declared.
    const QByteArray latin = doc.XMLData();
    EXPECT_TRUE(latin.contains("d\xe9j\xe0"));
    EXPECT_EQ(parse(latin).rootElement().stringValue(), QString::fromUtf8("d\xc3\xa9j\xc3\xa0"));
    EXPECT_EQ(doc.XMLString(), QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Envelope>d\xc3\xa9j\xc3\xa0</Envelope>"));
}

TEST(XmlDocument, InjectOrvantaIncludes)
{
    OVXMLDocument page = parse("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title>"
                               "<meta charset=\"utf-8\"/></head><body/></html>");
    page.injectOrvantaIncludes();
    const QByteArray once = page.XMLData();
    EXPECT_TRUE(once.contains("<head><link rel=\"stylesheet\" href=\"orvanta.css\" type=\"text/css\" media=\"screen\"/>"
                              "<script type=\"text/javascript\" src=\"orvanta_Handler.js\"/>"
                              "<script type=\"text/javascript\" src=\"orvanta.js\"/>"
                              "<title>T</title><meta charset=\"utf-8\"/></head>"))
        << once.constData();
    // A second call must find the includes already there and add nothing, so injecting is
    // repeatable.
    page.injectOrvantaIncludes();
    EXPECT_EQ(page.XMLData(), once);
    // Read back, the new elements are in the page's namespace like the rest of the head.
    const auto links = parse(once).nodesForXPath("//_def_ns:head/_def_ns:link");
    // The _def_ns prefix stands for the page's default namespace, so a link outside that namespace
    // would make this count 0.
    EXPECT_EQ(links.size(), 1);

    // The first page has no head to insert into. The second is a stylesheet whose head sits inside
    // a template and already links orvanta.css.
    for (const QByteArray &unchanged : {QByteArray("<html><body><p>no head</p></body></html>"),
                                        QByteArray("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\">"
                                                   "<xsl:template match=\"/\"><html><head><link href=\"orvanta.css\"/></head>"
                                                   "</html></xsl:template></xsl:stylesheet>")}) {
        OVXMLDocument doc = parse(unchanged);
        // The comparison is with the document's own output, because writing does not always give
        // back the input's bytes.
        const QByteArray before = doc.XMLData();
        doc.injectOrvantaIncludes();
        EXPECT_EQ(doc.XMLData(), before);
    }
}

TEST(XmlDocument, NamespacesOfTheDocument)
{
    const OVXMLDocument doc = parse("<r:root xmlns:r=\"urn:r\" xmlns=\"urn:default\">"
                                    "<r:a/><inner xmlns=\"urn:inner\" xmlns:x=\"urn:x\"/></r:root>");
    const OVXMLNode ns = doc.defaultNamespaceNode();
    ASSERT_FALSE(ns.isNull());
    EXPECT_EQ(ns.kind(), OVXMLNode::NamespaceKind);
    EXPECT_EQ(ns.name(), "");
    EXPECT_EQ(ns.stringValue(), "urn:default");
    // The map is flat over the whole tree, with the default namespace under "xmlns". The inner
    // element declares its own default, so urn:inner replaces the root's urn:default here, while
    // defaultNamespaceNode() still answers for the root.
    EXPECT_EQ(doc.allNamespaces(),
              (QMap<QString, QString>{{"r", "urn:r"}, {"xmlns", "urn:inner"}, {"x", "urn:x"}}));
    EXPECT_TRUE(parse("<a xmlns:p=\"urn:p\"/>").defaultNamespaceNode().isNull());

    // XPath: the default namespace under "_def_ns", or an explicit table.
    EXPECT_EQ(doc.nodesForXPath("/r:root/r:a").size(), 1);
    const OVXMLDocument form = parse("<Form xmlns=\"urn:f\"><Field>1</Field><Field>2</Field></Form>");
    const auto fields = form.nodesForXPath("/_def_ns:Form/_def_ns:Field");
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[1].stringValue(), "2");
    // Prefixes in the table need not occur in the document; only the URI has to match.
    EXPECT_EQ(form.nodesForXPath("//f:Field", {{"f", "urn:f"}}).size(), 2);
    OVError error;
    EXPECT_TRUE(form.nodesForXPath("//Field[", &error).isEmpty());
    EXPECT_FALSE(error.text().isEmpty());
    // This expression is valid but yields a number, not nodes, so it too gives an empty list and
    // an error.
    EXPECT_TRUE(form.nodesForXPath("count(//*)", &error).isEmpty());
    EXPECT_EQ(error.title(), "XPath error");
}

TEST(XmlDocument, ParsingDropsBlanksMergesCDATAAndReportsErrors)
{
    const OVXMLDocument doc = parse("<r>\n  <a><![CDATA[<b>]]></a>\n</r>");
    const OVXMLElement root = doc.rootElement();
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_EQ(root.childAtIndex(0).childAtIndex(0).kind(), OVXMLNode::TextKind);
    EXPECT_EQ(root.stringValue(), "<b>");
    const OVXMLDocument kept = parse("<r>\n  <a><![CDATA[<b>]]></a>\n</r>",
                                     OVXMLDocument::PreserveWhitespace | OVXMLDocument::PreserveCDATA);
    // The three children are the blank text before a, a itself and the blank text after it.
    EXPECT_EQ(kept.rootElement().childCount(), 3);

    for (const QByteArray &bad : {QByteArray(), QByteArray("<a><b></a>"), QByteArray("not xml")}) {
        OVError error;
        EXPECT_TRUE(OVXMLDocument(bad, 0, &error).isNull());
        EXPECT_FALSE(error.text().isEmpty());
    }
    QTemporaryDir temp;
    FixtureBuilders::writeFile(temp.path() + "/d.xml", "<?xml-stylesheet href=\"s.xsl\"?><d/>");
    EXPECT_EQ(OVXMLDocument::xmlDocumentWithContentsOfFile(temp.path() + "/d.xml").xsltHref(), "s.xsl");
    EXPECT_FALSE(OVXMLDocument::xmlDocumentWithContentsOfURL(QUrl::fromLocalFile(temp.path() + "/d.xml")).isNull());
    EXPECT_TRUE(OVXMLDocument::xmlDocumentWithContentsOfFile(temp.path() + "/missing.xml").isNull());
    EXPECT_TRUE(OVXMLDocument::xmlDocumentWithContentsOfURL(QUrl("http://127.0.0.1:1/d.xml")).isNull());
}

// References to internal entities are expanded while parsing: text, markup in the namespace of
// where the reference stands, attribute values with nested and character references; one budget
// for the whole document, past which it does not parse.
TEST(XmlDocument, InternalEntitiesAreExpandedOnceWithinOneBudget)
{
    // Traced through: in the declaration &#38; becomes &, so co holds "Orvanta &#38; Air", and
    // using it gives "Orvanta & Air". Then nm adds " Ltd", and leg wraps that in a Leg element.
    // Without the double escape a bare & would be left in the replacement text.
    const OVXMLDocument doc = parse("<!DOCTYPE r [<!ENTITY co \"Orvanta &#38;#38; Air\"><!ENTITY nm \"&co; Ltd\">"
                                    "<!ENTITY leg \"<Leg n='1'>&nm;</Leg>\">]>"
                                    "<r xmlns=\"urn:r\" a=\"[&nm;]\"><t>x&co;y</t>&leg;</r>");
    const OVXMLElement root = doc.rootElement();
    EXPECT_EQ(root.attributeValue("a"), "[Orvanta & Air Ltd]");
    EXPECT_EQ(root.elementsForName("t").value(0).stringValue(), "xOrvanta & Airy");
    // The x, the expanded entity and the y end up as one text node, not three.
    EXPECT_EQ(root.elementsForName("t").value(0).childCount(), 1);
    EXPECT_EQ(doc.nodesForXPath("/_def_ns:r/_def_ns:Leg[@n='1']").size(), 1);
    EXPECT_EQ(root.XMLString(), "<r xmlns=\"urn:r\" a=\"[Orvanta &amp; Air Ltd]\"><t>xOrvanta &amp; Airy</t>"
                                "<Leg n=\"1\">Orvanta &amp; Air Ltd</Leg></r>");

    // A megabyte of entity in a thousand attributes, and one in a thousand texts.
    for (const QByteArray &use : {QByteArray("<d t=\"&big;\"/>"), QByteArray("<d>&big;</d>")}) {
        // The input is little more than a megabyte, but a thousand references would expand to
        // 1,048,576,000 characters.
        const QByteArray data = "<!DOCTYPE r [<!ENTITY big \"" + QByteArray(1024 * 1024, 'x') + "\">]><r>" + use.repeated(1000) + "</r>";
        OVError error;
        EXPECT_TRUE(OVXMLDocument(data, 0, &error).isNull()) << use.toStdString();
        EXPECT_TRUE(error.text().contains("entity references")) << error.text().toStdString();
    }
    // Within the budget: the document's size plus a few megabytes.
    const QByteArray fits = "<!DOCTYPE r [<!ENTITY big \"" + QByteArray(1024 * 1024, 'x') + "\">]><r><d t=\"&big;\"/><d>&big;</d></r>";
    // Two references expand to two megabytes here. The string value counts only the one in the
    // text, since attribute values are not part of it.
    EXPECT_EQ(parse(fits).rootElement().stringValue().size(), 1024 * 1024);
}

TEST(XmlDocument, ExternalEntitiesAndEntityBombsAreNotExpanded)
{
    QTemporaryDir temp;
    FixtureBuilders::writeFile(temp.path() + "/secret.txt", "TOPSECRET");
    const QByteArray xxe = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://"
        + QFile::encodeName(temp.path()) + "/secret.txt\">]>\n<r>&x;</r>";
    OVError error;
    const OVXMLDocument doc(xxe, 0, &error);
    ASSERT_FALSE(doc.isNull()) << error.description().toStdString();
    EXPECT_FALSE(doc.rootElement().stringValue().contains("TOPSECRET"));
    // The document still parses; the external entity stays an unexpanded reference and is written
    // back as one.
    EXPECT_EQ(doc.rootElement().XMLString(), "<r>&x;</r>");

    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each level refers to the one below ten times. lol1 is 10 copies of "lol", so lol9 would be
    // 10^9 copies, or 3 billion characters, from a very short input.
    for (int i = 2; i <= 9; ++i) {
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            bomb += "&lol" + QByteArray::number(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]>\n<lolz>&lol9;</lolz>";
    // The error is cleared so that the text checked below can only come from this parse.
    error = OVError();
    const OVXMLDocument bombDoc(bomb, 0, &error);
    EXPECT_TRUE(bombDoc.isNull());
    EXPECT_FALSE(error.text().isEmpty());
}

}
