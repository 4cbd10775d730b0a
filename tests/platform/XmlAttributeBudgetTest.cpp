// The attributes-per-element budget that every reader of outside XML checks before libxml2 runs.
#include "platform/xml/OVHTMLText.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLStreamReader.h"
#include "platform/xml/OVXSLT.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray xmlBudgetAttributes(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"x\"";
    return attributes;
}

// One element with count distinct attributes, inside an otherwise plain document.
QByteArray xmlBudgetWide(int count)
{
    return "<?xml version=\"1.0\"?>\n<root><item" + xmlBudgetAttributes(count) + "/></root>";
}

bool xmlBudgetFedInPieces(const QByteArray &data, qsizetype piece)
{
    OVXMLAttributeBudget budget(3);
    for (qsizetype at = 0; at < data.size(); at += piece)
        budget.feed(data.constData() + at, qMin(piece, data.size() - at));
    return budget.finish();
}

} // namespace

// What counts: attributes of start tags, also without a value (HTML); what does not: anything
// inside comments, CDATA, instructions, the document type's declarations, values and end tags.
// Each text is also fed byte by byte and in pieces of five, with the same answer.
TEST(XmlAttributeBudget, CountsOnlyTheAttributesOfStartTags)
{
    struct Case
    {
        const char *xml;
        bool allowed; // at most three attributes an element
    };
    const Case cases[] = {
        {"<r a='1' b=\"2\" c=3/>", true},
        {"<r a='1' b=\"2\" c=3 d=4/>", false},
        {"<r a='1'b='2'c='3'd='4'/>", false},
        {"<input checked disabled readonly required>", false},
        {"<r a = '1' b = '2' c = '3'/><s a='1' b='2' c='3'></s>", true},
        {"<r a='x y z w v'/><!-- <x a=1 b=2 c=3 d=4> --><r/>", true},
        {"<r><![CDATA[<x a=1 b=2 c=3 d=4>]]></r>", true},
        {"<?pi <x a=1 b=2 c=3 d=4>?><r/>", true},
        {"<r a='> b=1 c=2 d=3'/>", true},
        {"</x a b c d e><r/>", true},
        // An entity's text is content where it is referenced: its attributes count.
        {"<!DOCTYPE r [<!-- it's --><!ENTITY e '<x a=1 b=2 c=3 d=4>'>]><r/>", false},
        {"<!DOCTYPE r [<!-- it's --><!ENTITY e '<x a=1 b=2 c=3>'>]><r/>", true},
        {"<!DOCTYPE r [<!-- it's -->]><r a='1' b='2' c='3' d='4'/>", false},
        {"<!DOCTYPE r SYSTEM 'a>b'><r a b c d/>", false},
        {"<!-- a -- b --><r a b c d/>", false},
        {"a < b and c > d e f g", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        const QByteArray data(c.xml);
        OVXMLAttributeBudget whole(3);
        EXPECT_EQ(whole.feed(data), c.allowed);
        EXPECT_EQ(whole.finish(), c.allowed);
        EXPECT_EQ(xmlBudgetFedInPieces(data, 1), c.allowed);
        EXPECT_EQ(xmlBudgetFedInPieces(data, 5), c.allowed);
    }
}

// Each reader of outside XML refuses an element of 150,000 attributes with its own error, at
// once, and still reads one of 10,000 (far more than any real answer carries).
TEST(XmlAttributeBudget, EveryReaderRefusesAWideElementAndReadsTheLimit)
{
    const QByteArray hostile = xmlBudgetWide(150000);
    const QByteArray atLimit = xmlBudgetWide(OVXMLAttributeBudget::maximumAttributesPerElement);
    const QString message = OVXMLAttributeBudget::exceededMessage();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray identity = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                "<xsl:template match='/'><out><xsl:value-of select='count(//@*)'/></out></xsl:template>"
                                "</xsl:stylesheet>";
    QByteArray hostileStyle = identity;
    hostileStyle.replace("<out>", "<out" + xmlBudgetAttributes(150000) + ">");

    // Without the budget libxml2 alone needs minutes for the hostile text.
    {
        OVError error;
        EXPECT_TRUE(OVXMLDocument(hostile, 0, &error).isNull());
        EXPECT_EQ(error.code(), OVXMLAttributeBudget::errorCode);
        EXPECT_EQ(error.text(), message);
        EXPECT_FALSE(OVXMLDocument(atLimit, 0, &error).isNull()) << error.text().toStdString();
    }
    {
        OVXMLStreamReader reader(hostile);
        EXPECT_EQ(reader.readNext(), OVXMLStreamReader::Invalid);
        EXPECT_EQ(reader.error().code(), OVXMLAttributeBudget::errorCode);
        OVXMLStreamReader fine(atLimit);
        EXPECT_EQ(fine.readNext(), OVXMLStreamReader::StartElement);
        EXPECT_EQ(fine.readNext(), OVXMLStreamReader::StartElement);
        EXPECT_EQ(fine.element().attributes().size(), OVXMLAttributeBudget::maximumAttributesPerElement);
    }
    {
        // From a device the bytes are counted as they come, the start of the document read.
        QByteArray copy = hostile;
        QBuffer device(&copy);
        device.open(QIODevice::ReadOnly);
        OVXMLStreamReader reader(&device);
        OVXMLStreamReader::Token token = OVXMLStreamReader::StartElement;
        while (token == OVXMLStreamReader::StartElement || token == OVXMLStreamReader::EndElement)
            token = reader.readNext();
        EXPECT_EQ(token, OVXMLStreamReader::Invalid);
        EXPECT_EQ(reader.error().code(), OVXMLAttributeBudget::errorCode);
        EXPECT_EQ(reader.error().text(), message);
    }
    {
        OVError error;
        EXPECT_FALSE(OVXMLStreamReader::scan(hostile, [](const OVXMLStreamReader::ScanTag &) {}, nullptr, &error));
        EXPECT_EQ(error.code(), OVXMLAttributeBudget::errorCode);
    }
    EXPECT_TRUE(OVHTMLText::textNodes("<html><body><p" + xmlBudgetAttributes(150000) + ">words</p></body></html>").isEmpty());
    EXPECT_EQ(OVHTMLText::textNodes("<html><body><p a=1>words</p></body></html>"), QStringList{"words"});
    {
        OVError error;
        EXPECT_FALSE(OVXSLT::transformDataWithStyleSheetData("<r/>", hostileStyle, folder.path(), {}, &error));
        EXPECT_EQ(error.text(), message);
        EXPECT_FALSE(OVXSLT::transformDataWithStyleSheetData(hostile, identity, folder.path(), {}, &error));
        EXPECT_EQ(error.text(), message);
        const auto counted = OVXSLT::transformDataWithStyleSheetData(atLimit, identity, folder.path(), {}, &error);
        ASSERT_TRUE(counted) << error.text().toStdString();
        EXPECT_TRUE(counted->contains("<out>10000</out>"));
    }
}
