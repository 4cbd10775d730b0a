#include "platform/xml/OVXMLDocument.h"

#include <libxml/tree.h>

#include <gtest/gtest.h>

namespace {

TEST(XmlNode, FactoriesMakeTheNodeKindsTheyName)
{
    struct Case
    {
        OVXMLNode node;
        OVXMLNode::Kind kind;
        QString xml;
    };
    const QList<Case> cases = {
        {OVXMLNode::cDataSectionWithStringValue("a<b"), OVXMLNode::CDATASectionKind, "<![CDATA[a<b]]>"},
        {OVXMLNode::commentWithStringValue(" c "), OVXMLNode::CommentKind, "<!-- c -->"},
        {OVXMLNode::processingInstructionWithTarget("pi", "data"), OVXMLNode::ProcessingInstructionKind, "<?pi data?>"},
        {OVXMLNode::dtdWithQualifiedName("html", "-//W3C//DTD XHTML 1.0 Strict//EN", "x.dtd"), OVXMLNode::DTDKind,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\">"},
        {OVXMLNode::createNewDocFragment(), OVXMLNode::DocumentFragmentKind, ""},
        {OVXMLNode::textWithStringValue("a & b"), OVXMLNode::TextKind, "a &amp; b"},
        {OVXMLNode::attributeWithName("k", "v\""), OVXMLNode::AttributeKind, "k=\"v&quot;\""},
        {OVXMLNode::namespaceWithName("p", "urn:p"), OVXMLNode::NamespaceKind, "xmlns:p=\"urn:p\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        ASSERT_FALSE(c.node.isNull());
        EXPECT_EQ(c.node.kind(), c.kind);
        EXPECT_EQ(c.node.XMLString(), c.xml);
    }
    // A consumed libxml2 node is wrapped as an element when it is one, and freed with it.
    const OVXMLNode consumed = OVXMLNode::nodeConsumingXMLNode(xmlNewNode(nullptr, BAD_CAST "made"));
    EXPECT_TRUE(consumed.isElement());
    EXPECT_EQ(consumed.toElement().XMLString(), "<made/>");
    EXPECT_EQ(OVXMLNode::nodeConsumingXMLNode(xmlNewText(BAD_CAST "t")).kind(), OVXMLNode::TextKind);
    EXPECT_EQ(OVXMLElement::elementWithName("e", QString::fromUtf8("\xc3\xa9<")).XMLString(), QString::fromUtf8("<e>\xc3\xa9&lt;</e>"));
}

TEST(XmlNode, ElementEditingAddsCopiesAndKeepsHandlesValid)
{
    OVXMLDocument doc(QByteArray("<root xmlns:p=\"urn:p\"><a id=\"1\">one</a><p:b>two</p:b></root>"));
    OVXMLElement root = doc.rootElement();
    OVXMLElement a = root.elementsForName("a").value(0);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(root.elementsForName("p:b").value(0).URI(), "urn:p");
    EXPECT_EQ(root.elementsForLocalName("b", "urn:p").size(), 1);

    // Adding adds a copy: the original stays where it was.
    const OVXMLNode added = root.addChild(a);
    EXPECT_EQ(root.childCount(), 3);
    EXPECT_NE(added, a);
    EXPECT_EQ(a.index(), 0);

    // A removed child, and its descendants, stay usable while the document lives.
    const OVXMLNode text = a.childAtIndex(0);
    EXPECT_TRUE(root.removeChild(a));
    EXPECT_FALSE(root.removeChild(a));
    EXPECT_TRUE(a.parent().isNull());
    EXPECT_EQ(text.stringValue(), "one");
    EXPECT_EQ(a.XMLString(), "<a id=\"1\">one</a>");

    // setStringValue replaces the children but old handles stay readable.
    OVXMLElement b = root.elementsForName("p:b").value(0);
    const OVXMLNode oldText = b.childAtIndex(0);
    b.setStringValue("<new> & \"x\"");
    EXPECT_EQ(oldText.stringValue(), "two");
    EXPECT_EQ(b.XMLString(), "<p:b>&lt;new&gt; &amp; \"x\"</p:b>");

    // Attributes: set, replace, remove, and the xmlns names become declarations.
    b.setAttribute("k", "1");
    b.setAttribute("k", "2");
    b.setAttribute("p:q", "3");
    EXPECT_EQ(b.attributes().size(), 2);
    EXPECT_EQ(b.attributeValue("k"), "2");
    EXPECT_EQ(b.attributeForName("p:q").URI(), "urn:p");
    b.removeAttributeForName("k");
    EXPECT_TRUE(b.attributeValue("k").isNull());
    b.setAttribute("xmlns:z", "urn:z");
    EXPECT_EQ(b.namespaces().size(), 1);
    EXPECT_EQ(b.namespaceForPrefix("p").stringValue(), "urn:p");

    // A prefixed element made by name is bound where its prefix is declared.
    const OVXMLNode c = root.addChild(OVXMLElement::elementWithName("p:c", "3"));
    EXPECT_EQ(c.URI(), "urn:p");
    EXPECT_EQ(c.localName(), "c");
    EXPECT_EQ(doc.nodesForXPath("//p:c").size(), 1);

    // Text added next to text merges; a deep copy is independent of its source.
    OVXMLElement d = OVXMLElement::elementWithName("d", "x");
    EXPECT_TRUE(d.addChild(OVXMLNode::textWithStringValue("y")).isNull());
    EXPECT_EQ(d.stringValue(), "xy");
    OVXMLElement copy = root.copy().toElement();
    copy.setChildren({});
    EXPECT_EQ(copy.childCount(), 0);
    EXPECT_EQ(root.childCount(), 3);
    EXPECT_EQ(copy.namespaces().size(), 1);
}

TEST(XmlNode, HandlesOutliveTheirDocument)
{
    OVXMLElement kept;
    QList<OVXMLNode> found;
    {
        OVXMLDocument doc(QByteArray("<r><x>1</x><x>2</x></r>"));
        kept = doc.rootElement();
        found = doc.nodesForXPath("//x/text()");
    }
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].stringValue(), "2");
    EXPECT_EQ(kept.XMLString(), "<r><x>1</x><x>2</x></r>");
    // Relative XPath from an element, and an element parsed from text.
    EXPECT_EQ(kept.nodesForXPath("x[2]").value(0).stringValue(), "2");
    OVError error;
    EXPECT_EQ(OVXMLElement::elementWithXMLString("<e a=\"1\"><f/></e>", &error).childCount(), 1);
    EXPECT_TRUE(OVXMLElement::elementWithXMLString("<e>", &error).isNull());
    EXPECT_FALSE(error.text().isEmpty());
}

}
