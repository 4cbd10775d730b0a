// Hostile texts that passed the attribute budget because it read other bytes than the parser:
// each is refused by every reader of outside XML (or HTML), and real documents still read.
#include "epub/model/BREpubParser.h"
#include "model/OVDatastoreModel.h"
#include "model/arinc/ArincEFF.h"
#include "network/OVResponse.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/xml/OVHTMLText.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLStreamReader.h"
#include "platform/xml/OVXSLT.h"
#include "support/FixtureBuilders.h"
#include "support/HostileTexts.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each text also carries a server's error code, so that a reader that read it would say so.
constexpr const char *kHostileErrorCode = "<ErrorCode>906</ErrorCode>";

class XmlHostileInput : public TestAppHomeFixture
{
protected:
    std::unique_ptr<OVManagedObjectContext> storeContext()
    {
        if (!m_coordinator) {
            m_coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
            EXPECT_TRUE(m_coordinator->addSQLiteStore(m_work.filePath(QStringLiteral("store.sqlite")),
                                                      OVPersistentStoreCoordinator::JournalMode::WAL, true));
        }
        auto context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(m_coordinator);
        return context;
    }

    QTemporaryDir m_work;
    std::shared_ptr<OVPersistentStoreCoordinator> m_coordinator;
};

// Through every reader of outside XML: the document, the stream reader from memory and from a
// device, the tag scan, a transformation's input, a server's answer, an eff.xml file and an
// ePub's container; and the HTML text of the full-text index.
TEST_F(XmlHostileInput, EveryReaderRefusesEachText)
{
    ASSERT_TRUE(m_work.isValid());
    const QByteArray identity = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                "<xsl:template match='/'><out><xsl:value-of select='count(//@*)'/></out></xsl:template>"
                                "</xsl:stylesheet>";
    for (const HostileTexts::Text &text : HostileTexts::all(kHostileErrorCode)) {
        SCOPED_TRACE(text.name);
        {
            // The HTML reader says why it gave nothing, so that the index can name the page.
            OVError refusal;
            EXPECT_EQ(OVHTMLText::textNodes(text.bytes, {}, nullptr, &refusal).isEmpty(), text.html || !text.htmlGivesText);
            EXPECT_EQ(refusal.code() == OVXMLAttributeBudget::errorCode, text.html);
        }
        if (!text.xml)
            continue;
        EXPECT_FALSE(OVXMLAttributeBudget::allows(text.bytes));
        {
            OVError error;
            EXPECT_TRUE(OVXMLDocument(text.bytes, 0, &error).isNull());
            EXPECT_EQ(error.code(), OVXMLAttributeBudget::errorCode) << error.text().toStdString();
        }
        {
            OVXMLStreamReader reader(text.bytes);
            OVXMLStreamReader::Token token = reader.readNext();
            while (token != OVXMLStreamReader::Invalid && token != OVXMLStreamReader::EndOfDocument)
                token = reader.readNext();
            EXPECT_EQ(token, OVXMLStreamReader::Invalid);
            EXPECT_EQ(reader.error().code(), OVXMLAttributeBudget::errorCode);
        }
        {
            QByteArray copy = text.bytes;
            QBuffer device(&copy);
            device.open(QIODevice::ReadOnly);
            OVXMLStreamReader reader(&device);
            OVXMLStreamReader::Token token = reader.readNext();
            while (token != OVXMLStreamReader::Invalid && token != OVXMLStreamReader::EndOfDocument)
                token = reader.readNext();
            EXPECT_EQ(token, OVXMLStreamReader::Invalid);
            EXPECT_EQ(reader.error().code(), OVXMLAttributeBudget::errorCode);
        }
        {
            OVError error;
            EXPECT_FALSE(OVXMLStreamReader::scan(text.bytes, [](const OVXMLStreamReader::ScanTag &) {}, nullptr, &error));
            EXPECT_EQ(error.code(), OVXMLAttributeBudget::errorCode);
            EXPECT_FALSE(OVXSLT::transformDataWithStyleSheetData(text.bytes, identity, m_work.path(), {}, &error));
        }
        // A server's answer: the error code in it is not read.
        EXPECT_FALSE(OVResponse::errorCodeInXML(text.bytes).has_value());
        {
            // A book whose container is the text.
            const QString book = m_work.filePath(QStringLiteral("each.epub"));
            ASSERT_TRUE(FixtureBuilders::writeZip(
                book, {FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"), FixtureBuilders::ZipEntry::file("META-INF/container.xml", text.bytes),
                       FixtureBuilders::ZipEntry::file("OEBPS/content.opf", "<package xmlns='http://www.idpf.org/2007/opf' version='3.0'/>")}));
            OVError error;
            BREpubParser parser;
            EXPECT_FALSE(parser.readEpub(book, false, m_work.filePath(QStringLiteral("each-book")), &error));
            EXPECT_TRUE(error.description().contains(OVXMLAttributeBudget::exceededMessage())) << error.description().toStdString();
        }
        {
            const QString eff = m_work.filePath(QStringLiteral("eff.xml"));
            ASSERT_TRUE(FixtureBuilders::writeFile(eff, text.bytes));
            const auto context = storeContext();
            OVError error;
            EXPECT_EQ(ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(eff), context.get(), &error), nullptr);
        }
    }
    // A book whose container is the UTF-16 text, with the package's path on its wide element.
    const QByteArray container = HostileTexts::utf16("<?xml version='1.0' encoding='UTF-16'?><container version='1.0' "
                             "xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles><rootfile"
                             + HostileTexts::attributes(200000)
                             + " full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/></rootfiles></container>");
    const QString book = m_work.filePath(QStringLiteral("wide.epub"));
    ASSERT_TRUE(FixtureBuilders::writeZip(
        book, {FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"), FixtureBuilders::ZipEntry::file("META-INF/container.xml", container),
               FixtureBuilders::ZipEntry::file("OEBPS/content.opf", "<package xmlns='http://www.idpf.org/2007/opf' version='3.0'/>")}));
    OVError error;
    BREpubParser parser;
    EXPECT_FALSE(parser.readEpub(book, false, m_work.filePath(QStringLiteral("books")), &error));
    EXPECT_TRUE(error.description().contains(OVXMLAttributeBudget::exceededMessage())) << error.description().toStdString();
}

// What the parser reads is what is counted: the same element in UTF-16 big-endian, UCS-4 or a
// declared single-byte encoding is refused as in UTF-8; a character reference makes an entity's
// markup; HTML's "<!" other than a comment ends at ">", its instructions too, and its element
// names may start with "."; the budget per document adds the elements up.
TEST(XmlHostileInputBudget, CountsWhatTheParserReads)
{
    const QByteArray wide = "<r><a" + HostileTexts::attributes(20) + "/></r>";
    const auto utf16be = [](const QByteArray &ascii) {
        QByteArray out("\xFE\xFF", 2);
        for (char c : ascii)
            out.append('\0').append(c);
        return out;
    };
    const auto ucs4be = [](const QByteArray &ascii) {
        // No byte order mark: libxml2 tells UCS-4 by the first character ("<" in four bytes).
        QByteArray out;
        for (char c : ascii)
            out.append('\0').append('\0').append('\0').append(c);
        return out;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        OVXMLAttributeBudget::Syntax syntax;
        bool allowed; // at most ten attributes an element
    };
    const Case cases[] = {
        {"UTF-8", wide, OVXMLAttributeBudget::Syntax::Xml, false},
        {"UTF-16LE", HostileTexts::utf16(wide), OVXMLAttributeBudget::Syntax::Xml, false},
        {"UTF-16BE", utf16be(wide), OVXMLAttributeBudget::Syntax::Xml, false},
        {"UCS-4", ucs4be(wide), OVXMLAttributeBudget::Syntax::Xml, false},
        {"Latin-1 declared", "<?xml version='1.0' encoding='ISO-8859-1'?>" + wide, OVXMLAttributeBudget::Syntax::Xml, false},
        {"UTF-16 declared on UTF-8 bytes", "<?xml version='1.0' encoding='UTF-16'?>" + wide, OVXMLAttributeBudget::Syntax::Xml, false},
        {"a few attributes in UTF-16", HostileTexts::utf16("<r><a" + HostileTexts::attributes(10) + "/></r>"), OVXMLAttributeBudget::Syntax::Xml, true},
        {"entity by character reference", "<!DOCTYPE r [<!ENTITY e '&#60;a" + HostileTexts::attributes(20, "&#34;") + "/>'>]><r>&e;</r>",
         OVXMLAttributeBudget::Syntax::Xml, false},
        {"entity of few attributes", "<!DOCTYPE r [<!ENTITY e '<a b=\"1\"/>'>]><r>&e;</r>", OVXMLAttributeBudget::Syntax::Xml, true},
        {"HTML bogus CDATA", "<html><![CDATA[><p" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
        {"HTML instruction", "<?php x ?><?x><p" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
        {"HTML name with a dot", "<.p" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
        {"HTML comment", "<!-- <p" + HostileTexts::attributes(20, "") + "> --><p a=1>", OVXMLAttributeBudget::Syntax::Html, true},
        {"XML CDATA without its end", "<r><![CDATA[><p" + HostileTexts::attributes(20) + ">", OVXMLAttributeBudget::Syntax::Xml, true},
        // What the document type adds or hides: refused whatever the count.
        {"an attribute's default", "<!DOCTYPE r [<!ATTLIST a b CDATA 'v'>]><r><a/></r>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"a parameter entity", "<!DOCTYPE r [<!ENTITY % p ''> %p;]><r/>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"an element and a notation declared", "<!DOCTYPE r [<!ELEMENT r ANY><!NOTATION n SYSTEM 'n'><!-- % --><?p %?>]><r a='1'/>",
         OVXMLAttributeBudget::Syntax::Xml, true},
        {"entity by a reference with leading zeros",
         "<!DOCTYPE r [<!ENTITY e '&#000000000000060;a" + HostileTexts::attributes(20, "&#34;") + "/>'>]><r>&e;</r>",
         OVXMLAttributeBudget::Syntax::Xml, false},
        {"entity by a hexadecimal reference", "<!DOCTYPE r [<!ENTITY e '&#x3C;a" + HostileTexts::attributes(20, "&#x22;") + "/>'>]><r>&e;</r>",
         OVXMLAttributeBudget::Syntax::Xml, false},
        // Where libxml2 reads on after an error, the count does too.
        {"a tag in an attribute's value", "<r a=\"<b" + HostileTexts::attributes(20) + ">\"/>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"a quote where a name belongs", "<r><a \"x <b" + HostileTexts::attributes(20) + "> \"/></r>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"an instruction without a target", "<r><? <b" + HostileTexts::attributes(20) + "> ?></r>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"<! of no known kind", "<r><!X <b" + HostileTexts::attributes(20) + "> ></r>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"a tag in an end tag", "<r></r <b" + HostileTexts::attributes(20) + ">", OVXMLAttributeBudget::Syntax::Xml, false},
        {"an element in the internal subset", "<!DOCTYPE r [<b" + HostileTexts::attributes(20) + ">]><r/>", OVXMLAttributeBudget::Syntax::Xml, false},
        {"a control character in a comment", "<r><!-- \x01 <b" + HostileTexts::attributes(2) + "> --></r>", OVXMLAttributeBudget::Syntax::Xml, false},
        // HTML by its parser's rules.
        {"HTML quote in a script", "<script>x <y a='</script><p" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
        {"HTML raw text of a style", "<STYLE>p { } <p" + HostileTexts::attributes(20, "") + "></style><p a=1>", OVXMLAttributeBudget::Syntax::Html, true},
        {"HTML empty script", "<script/><p" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
        {"HTML comment ended by --!>", "<!-- x --!><p" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
        {"HTML comment not ended by <!-->", "<!--><p" + HostileTexts::attributes(20, "") + "> -->", OVXMLAttributeBudget::Syntax::Html, true},
        {"HTML quote where a name belongs", "<p \"x" + HostileTexts::attributes(20, "") + ">", OVXMLAttributeBudget::Syntax::Html, false},
    };
    // An ASCII declaration of a wide encoding, the rest in it: libxml2 switches after the name.
    QList<Case> all(std::begin(cases), std::end(cases));
    for (const char *encoding : HostileTexts::wideEncodingNames)
        all.append({encoding, HostileTexts::declaredWide(encoding, wide), OVXMLAttributeBudget::Syntax::Xml, false});
    all.append({"few attributes in declared UCS-4", HostileTexts::declaredWide("UCS-4", "<r a='1'/>"), OVXMLAttributeBudget::Syntax::Xml, true});
    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        OVXMLAttributeBudget whole(10, c.syntax);
        EXPECT_EQ(whole.feed(c.bytes) && whole.finish(), c.allowed);
        // Fed a byte at a time and in pieces of seven, the answer is the same.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7)}) {
            OVXMLAttributeBudget pieces(10, c.syntax);
            for (qsizetype at = 0; at < c.bytes.size(); at += piece)
                pieces.feed(c.bytes.constData() + at, qMin(piece, c.bytes.size() - at));
            EXPECT_EQ(pieces.finish(), c.allowed) << piece;
        }
    }
    // Per document: two elements at the limit read, forty do not; nor do too many attributes in all.
    QByteArray two = "<r>";
    for (int i = 0; i < 2; ++i)
        two += "<a" + HostileTexts::attributes(OVXMLAttributeBudget::maximumAttributesPerElement) + "/>";
    EXPECT_TRUE(OVXMLAttributeBudget::allows(two + "</r>"));
    // Ordinary elements add up only to the budget of attributes in all, fed as a stream.
    const QByteArray ordinary = "<a b='1' c='1' d='1' e='1' f='1' g='1' h='1' i='1'/>";
    const qint64 elements = OVXMLAttributeBudget::maximumAttributesPerDocument / 8;
    OVXMLAttributeBudget within;
    within.feed("<r>");
    for (qint64 i = 0; i < elements; ++i)
        within.feed(ordinary);
    EXPECT_TRUE(within.finish());
    EXPECT_FALSE(within.feed(ordinary) && within.finish());
}

// A real eff.xml and a real book from a Debian package read as before.
TEST_F(XmlHostileInput, RealDocumentsStillRead)
{
    ASSERT_TRUE(m_work.isValid());
    const QString eff = TestPaths::dataDir() + QStringLiteral("/arinc/eff.xml");
    ASSERT_TRUE(QFileInfo::exists(eff));
    const auto context = storeContext();
    OVError error;
    ArincEFF *read = ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(eff), context.get(), &error);
    ASSERT_NE(read, nullptr) << error.description().toStdString();
    EXPECT_FALSE(read->allArincDocuments().isEmpty());
    const QByteArray effBytes = FixtureBuilders::readFile(eff);
    EXPECT_TRUE(OVXMLAttributeBudget::allows(effBytes));
    EXPECT_FALSE(OVXMLDocument(HostileTexts::utf16(QByteArray("<?xml version='1.0' encoding='UTF-16'?><r a='1'>x</r>")), 0, &error).isNull())
        << error.text().toStdString();

    const QString manual = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
    ASSERT_TRUE(QFileInfo::exists(manual)) << "scripts/setup.sh installs it";
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(manual, false, m_work.filePath(QStringLiteral("manual")), &error);
    ASSERT_TRUE(book) << error.description().toStdString();
    EXPECT_EQ(book->title().value_or(QString()), QStringLiteral("Live Systems Manual"));
    // A page in another charset than UTF-8 still gives its text.
    EXPECT_EQ(OVHTMLText::textNodes("<html><head><meta charset='ISO-8859-1'></head><body><p>caf\xE9</p></body></html>"),
              QStringList{QStringLiteral("caf\u00E9")});
    EXPECT_EQ(OVHTMLText::textNodes(HostileTexts::utf16("<html><body><p a=1>words</p></body></html>")), QStringList{QStringLiteral("words")});
}

} // namespace
