// Reading XML element by element and writing it piece by piece.
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLStreamReader.h"
#include "platform/xml/OVXMLStreamWriter.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// "<name depth" for start tags, "/name depth" for end tags, in the order the reader gives them.
QStringList xmlStreamTags(OVXMLStreamReader &reader)
{
    // Start and end tags are collected until some other token comes, which is then already
    // consumed. A caller that wants to know how the reading ended calls readNext() once more and
    // relies on the reader repeating its last state.
    QStringList tags;
    for (;;) {
        const OVXMLStreamReader::Token token = reader.readNext();
        if (token == OVXMLStreamReader::StartElement)
            tags << QStringLiteral("<%1 %2").arg(reader.localName()).arg(reader.depth());
        else if (token == OVXMLStreamReader::EndElement)
            tags << QStringLiteral("/%1 %2").arg(reader.localName()).arg(reader.depth());
        else
            return tags;
    }
}

} // namespace

TEST(XmlStreamReader, GivesTagsInOrderAndWholeElementsOnRequest)
{
    // Six elements, so twelve tags: the empty a and e give a start and an end like the others. The
    // comment, the text and the instruction must not surface as tokens, since xmlStreamTags would
    // stop at the first of them.
    const QByteArray xml = "<?xml version=\"1.0\"?><!-- c --><r xmlns=\"urn:d\" xmlns:p=\"urn:p\">text<a/>"
                           "<p:b k=\"v\"><c>deep</c></p:b><d><e/></d><?pi x?></r>";
    {
        OVXMLStreamReader reader(xml);
        EXPECT_EQ(xmlStreamTags(reader), (QStringList{"<r 0", "<a 1", "/a 1", "<b 1", "<c 2", "/c 2", "/b 1", "<d 1", "<e 2",
                                                      "/e 2", "/d 1", "/r 0"}));
        // The helper has already taken the first EndOfDocument, so this checks that a finished
        // reader repeats it.
        EXPECT_EQ(reader.readNext(), OVXMLStreamReader::EndOfDocument);
        EXPECT_TRUE(reader.error().text().isEmpty());
    }
    {
        // From a device, a piece at a time: the same tags, and whole elements as from memory.
        QBuffer device;
        device.setData(xml);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        OVXMLStreamReader reader(&device);
        // These four reads pass the start of r, the start and end of a, and the start of p:b,
        // leaving the reader on the element to expand.
        ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement);
        ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement);
        ASSERT_EQ(reader.readNext(), OVXMLStreamReader::EndElement);
        ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement);
        EXPECT_EQ(reader.expandElement().stringValue(), QStringLiteral("deep"));
        // Expanding p:b also used up the tags inside it and its own end tag, so the next one is
        // the start of d, not "/c 2" or "/b 1".
        EXPECT_EQ(xmlStreamTags(reader), (QStringList{"<d 1", "<e 2", "/e 2", "/d 1", "/r 0"}));
        EXPECT_TRUE(reader.error().text().isEmpty());
    }
    {
        // A device that is not open is refused as empty data is.
        QBuffer closed;
        // The buffer was never opened, so the very first read has to give Invalid, together with
        // an error text.
        OVXMLStreamReader reader(&closed);
        EXPECT_EQ(reader.readNext(), OVXMLStreamReader::Invalid);
        EXPECT_FALSE(reader.error().text().isEmpty());
    }
    QStringList scanned;
    ASSERT_TRUE(OVXMLStreamReader::scan(xml, [&](const OVXMLStreamReader::ScanTag &tag) {
        // The fields are turned into strings inside the callback, so nothing here depends on the
        // tag's data outliving the call.
        scanned << QStringLiteral("%1%2 %3 %4 %5")
                       .arg(tag.start ? QStringLiteral("<") : QStringLiteral("/"))
                       .arg(QString::fromUtf8(tag.localName))
                       .arg(tag.depth)
                       .arg(QString::fromUtf8(tag.namespaceURI))
                       .arg(QString::fromUtf8(tag.declaredDefaultNamespace));
    }));
    // The last field is filled only where the tag itself declares a default namespace. r does,
    // hence "urn:d" twice; a merely inherits it, so its entry ends in a space after the URI.
    EXPECT_EQ(scanned.mid(0, 5), (QStringList{"<r 0 urn:d urn:d", "<a 1 urn:d ", "/a 1 urn:d ", "<b 1 urn:p ", "<c 2 urn:d "}));
    EXPECT_EQ(scanned.size(), 12);

    OVXMLStreamReader reader(xml);
    ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement);
    // A null prefix asks for the default namespace.
    EXPECT_EQ(reader.namespaceURIForPrefix(QString()), QStringLiteral("urn:d"));
    ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement); // a
    EXPECT_TRUE(reader.isUnprefixed("a"));
    // Expanding an empty element moves past its end as well: the next read gives the start of p:b,
    // with no EndElement for a in between.
    const OVXMLElement empty = reader.expandElement();
    EXPECT_EQ(empty.name(), QStringLiteral("a"));
    ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement); // p:b, whole
    EXPECT_FALSE(reader.isUnprefixed("b"));
    EXPECT_EQ(reader.prefix(), QStringLiteral("p"));
    EXPECT_EQ(reader.namespaceURI(), QStringLiteral("urn:p"));
    // Attributes can be read from the current element before it is expanded.
    EXPECT_EQ(reader.element().attributeValue(QStringLiteral("k")), QStringLiteral("v"));
    const OVXMLElement b = reader.expandElement();
    EXPECT_EQ(b.stringValue(), QStringLiteral("deep"));
    // The declarations of the elements around it are in scope, so a copy keeps its names.
    EXPECT_EQ(b.namespaceForPrefix(QString()).URI(), QStringLiteral("urn:d"));
    EXPECT_EQ(b.copy().XMLString(), QStringLiteral("<p:b xmlns:p=\"urn:p\" xmlns=\"urn:d\" k=\"v\"><c>deep</c></p:b>"));
    ASSERT_EQ(reader.readNext(), OVXMLStreamReader::StartElement); // d, passed over
    EXPECT_EQ(reader.localName(), QStringLiteral("d"));
    // Skipping covers d, the e inside it and both end tags, so the following token is the end of
    // r.
    reader.skipElement();
    EXPECT_EQ(reader.readNext(), OVXMLStreamReader::EndElement);
    EXPECT_EQ(reader.localName(), QStringLiteral("r"));
    EXPECT_EQ(reader.readNext(), OVXMLStreamReader::EndOfDocument);
    EXPECT_EQ(reader.readNext(), OVXMLStreamReader::EndOfDocument);
}

TEST(XmlStreamReader, RefusesWhatDocumentsRefuseAndStopsAtADocumentType)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        bool documentType;
    } cases[] = {
        {"empty", "", false},
        {"not XML", "this is not <xml", false},
        {"cut short", "<r><a/><b>", false},
        {"two roots", "<r/><s/>", false},
        {"undeclared entity", "<r>&e;</r>", false},
        {"internal entities", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", true},
        {"external subset", "<!DOCTYPE r SYSTEM \"http://example.invalid/r.dtd\"><r/>", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OVXMLStreamReader reader(c.xml);
        // The tags that come before the fault are of no interest, so the result is dropped. The
        // call drains the reader, and the read after it shows that Invalid persists.
        xmlStreamTags(reader);
        EXPECT_EQ(reader.readNext(), OVXMLStreamReader::Invalid);
        EXPECT_FALSE(reader.error().text().isEmpty());
        EXPECT_EQ(reader.hasDocumentType(), c.documentType);
        // Read from a device, the same bytes are refused the same way.
        QBuffer device;
        device.setData(c.xml);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        OVXMLStreamReader fromDevice(&device);
        xmlStreamTags(fromDevice);
        EXPECT_EQ(fromDevice.readNext(), OVXMLStreamReader::Invalid);
        EXPECT_FALSE(fromDevice.error().text().isEmpty());
        EXPECT_EQ(fromDevice.hasDocumentType(), c.documentType);
        // The scan without nodes judges the bytes the same.
        bool documentType = !c.documentType;
        OVError scanError;
        EXPECT_FALSE(OVXMLStreamReader::scan(c.xml, [](const OVXMLStreamReader::ScanTag &) {}, &documentType, &scanError));
        EXPECT_EQ(documentType, c.documentType);
        EXPECT_FALSE(scanError.text().isEmpty());
        // The document reads the same bytes as not well-formed, or expands what is declared.
        EXPECT_EQ(OVXMLDocument(c.xml).isNull(), !c.documentType);
    }
}

TEST(XmlStreamWriter, WritesTheBytesOfTheWholeTreeAndReportsARefusedWrite)
{
    // Covers escapes in an attribute and in text, two- and three-byte UTF-8 characters, a prefixed
    // attribute and both spellings of an empty element.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"1 &amp; &lt;2&gt; &quot;\xc3\xa9\">"
                           "<p:x p:k=\"v\"><y>t &amp; \xe2\x82\xac</y></p:x><z/><w></w></r>";
    const OVXMLDocument document(xml);
    ASSERT_FALSE(document.isNull());
    const OVXMLElement root = document.rootElement();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    OVXMLStreamWriter writer(&buffer);
    writer.writeDeclaration();
    // r and p:x are written as separate start and end calls around their content, while y, z and w
    // are written whole. The calls must nest as the elements do, or the bytes would differ from
    // the tree's.
    writer.writeStartElement(root);
    const QList<OVXMLNode> children = root.children();
    // The source has no whitespace between the children of r, so indexes 0, 1 and 2 are p:x, z and
    // w.
    writer.writeStartElement(children.at(0).toElement());
    for (const OVXMLNode &child : children.at(0).children())
        writer.writeElement(child.toElement());
    writer.writeEndElement(children.at(0).toElement());
    writer.writeElement(children.at(1).toElement());
    writer.writeElement(children.at(2).toElement());
    writer.writeEndElement(root);
    ASSERT_TRUE(writer.finish());
    // The expected bytes are the document's own serialization, not the source text, so the
    // spelling of <w></w> in the source does not matter.
    EXPECT_EQ(buffer.data().toStdString(), document.XMLData().toStdString());

    // On Linux this device opens normally but fails every write for lack of space. QFile buffers
    // small writes, so the failure may show only on flushing, and finish() has to report it.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "no /dev/full";
    OVXMLStreamWriter refused(&full);
    refused.writeDeclaration();
    refused.writeElement(root);
    OVError error;
    EXPECT_FALSE(refused.finish(&error));
    EXPECT_FALSE(error.text().isEmpty());
}
