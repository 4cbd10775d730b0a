/*
 * Checks how values, notes and favourite marks pass from one briefing to another. SetUp builds a
 * source and a target over the same definition and document list, so that the two differ in the
 * content of their data files. A test puts a transfer table into the target's temporary folder or
 * leaves it out, runs the transfer, and then reads the target's files from disk again together
 * with the error. The notes live in the records instead of the files and are checked there.
 */
#include "BriefingSectionFixture.h"

#include "briefings/model/BriefingDataTransfer.h"
#include "model/CoreDataHelper.h"

namespace {

// Two versions of one flight over the standard folder plus flight-plan data files, with their
// sections built and temporary folders prepared.
class BriefingDataTransferTest : public BriefingSectionFixture
{
protected:
    // The order matters: the base class sets up the context, and both briefings need the expanded
    // definition to build their sections.
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        definition = expandedDefinition();
        source = briefingWithSections(QStringLiteral("OLD1"), definition, withData(sourceData()));
        target = briefingWithSections(QStringLiteral("NEW1"), definition, withData(targetData()));
        ASSERT_TRUE(context->save());
    }

    static QList<Doc> dataDocs()
    {
        // Only ofpdata.xml is added to the document list, under the topic OFPDATA. The tables
        // reach values.xml and ns.xml by file name instead.
        QList<Doc> docs = standardDocs();
        docs << Doc{QStringLiteral("D7"), QStringLiteral("application/xml"), QStringLiteral("ofpdata.xml"), QStringLiteral("Data"),
                    QStringLiteral("OFPDATA")};
        return docs;
    }
    static QMap<QString, QByteArray> withData(const QMap<QString, QByteArray> &data)
    {
        // Inserting a map replaces the values of equal keys, so the extended eff.xml and the data
        // files win over standard files of the same name.
        QMap<QString, QByteArray> files = standardFiles();
        files.insert(QStringLiteral("eff.xml"), effXml(dataDocs()));
        files.insert(data);
        return files;
    }
    static QMap<QString, QByteArray> sourceData()
    {
        // The filled-in side: each value here has a gap or another value in targetData, so a
        // copied value can be told from one that was there before.
        return {{QStringLiteral("ofpdata.xml"), R"(<ofp><fuel><block>12000</block><extra>500</extra></fuel><crew name="Alice"/></ofp>)"},
                {QStringLiteral("values.xml"), R"(<v><a>entered</a></v>)"},
                {QStringLiteral("ns.xml"), R"(<ofp xmlns="urn:ofp"><remark>checked</remark></ofp>)"}};
    }
    static QMap<QString, QByteArray> targetData()
    {
        // The gaps differ on purpose: block has the value 0, extra is absent, crew lacks its
        // attribute, and a and remark are empty elements.
        return {{QStringLiteral("ofpdata.xml"), R"(<ofp><fuel><block>0</block></fuel><crew/></ofp>)"},
                {QStringLiteral("values.xml"), R"(<v><a/></v>)"},
                {QStringLiteral("ns.xml"), R"(<ofp xmlns="urn:ofp"><remark/></ofp>)"}};
    }

    QString targetFile(const QString &name) const { return QDir(BriefingPackage::temporaryFolderPath(target)).filePath(name); }
    // ASSERT_TRUE leaves only this helper. After a failed write the test is marked as failed but
    // the calling code runs on.
    void writeTable(const QByteArray &xml) const { ASSERT_TRUE(FixtureBuilders::writeFile(targetFile(QStringLiteral("dataTransferTable.xml")), xml)); }
    // Parses the file at each call, so the checks see what the transfer wrote to disk.
    OVXMLDocument targetDocument(const QString &name) const { return OVXMLDocument::xmlDocumentWithContentsOfFile(targetFile(name)); }
    static QString valueAt(const OVXMLDocument &document, const QString &xpath)
    {
        const QList<OVXMLNode> nodes = document.nodesForXPath(xpath);
        return nodes.isEmpty() ? QStringLiteral("<none>") : nodes.first().stringValue();
    }

    BriefingDefinition *definition = nullptr;
    Briefing *source = nullptr;
    Briefing *target = nullptr;
};

TEST_F(BriefingDataTransferTest, ValuesAreCopiedByTopicAndFileAndMissingFilesAreListed)
{
    // missing.xml stands before two good files, which shows that a missing file does not end the
    // run. The prefix _def_ns addresses the default namespace of ns.xml, since an XPath name
    // without a prefix matches only elements in no namespace.
    writeTable(R"(<DataTransfer>
        <Document topic="OFPDATA"><V>/ofp/fuel/block</V><V>/ofp/fuel/extra</V><V>/ofp/crew/@name</V><V>/ofp/nothing/here</V></Document>
        <Document file="missing.xml"><V>/x</V></Document>
        <Document file="values.xml"><V>/v/a</V></Document>
        <Document file="ns.xml"><V>/_def_ns:ofp/_def_ns:remark</V></Document>
    </DataTransfer>)");
    OVError error;
    BriefingDataTransfer::transferOFPDataFromBriefing(source, target, &error);

    const OVXMLDocument data = targetDocument(QStringLiteral("ofpdata.xml"));
    EXPECT_EQ(valueAt(data, QStringLiteral("/ofp/fuel/block")), QStringLiteral("12000"));
    EXPECT_EQ(valueAt(data, QStringLiteral("/ofp/fuel/extra")), QStringLiteral("500")) << "copied under its existing parent";
    EXPECT_EQ(valueAt(data, QStringLiteral("/ofp/crew/@name")), QStringLiteral("Alice"));
    // The source has no such path, so nothing is created in the target, not even the parent
    // element.
    EXPECT_EQ(valueAt(data, QStringLiteral("/ofp/nothing")), QStringLiteral("<none>"));
    EXPECT_EQ(valueAt(targetDocument(QStringLiteral("values.xml")), QStringLiteral("/v/a")), QStringLiteral("entered"))
        << "a file after the missing one is still written";
    EXPECT_EQ(valueAt(targetDocument(QStringLiteral("ns.xml")), QStringLiteral("/_def_ns:ofp/_def_ns:remark")), QStringLiteral("checked"));
    EXPECT_EQ(error.title(), QStringLiteral("Transfer data error"));
    // The general message comes first, then the file that failed on a line of its own, named as in
    // the table.
    EXPECT_EQ(error.text(), QStringLiteral("Could not transfer all the data\nmissing.xml"));
}

TEST_F(BriefingDataTransferTest, TableErrors)
{
    struct Case
    {
        const char *table; // nullptr: no table
        const char *text;
    };
    const Case cases[] = {
        {nullptr, "Mapping table not found"},
        {"not xml <", "Mapping table not found"},
        {R"(<T><Document><V>/v/a</V></Document></T>)", "Wrong format of transfer table"},
        // Missing in both versions: the target's error is set last and wins.
        {R"(<T><Document topic="NO_SUCH_TOPIC"><V>/v/a</V></Document></T>)", "Target OFP file not found"},
        {R"(<T><Document file="../../../outside.xml"><V>/v/a</V></Document></T>)", "Could not transfer all the data\n../../../outside.xml"},
    };
    for (const Case &c : cases) {
        // Clears the table of the previous round, without which the nullptr case would still find
        // one. In the first round there may be nothing to remove, so the result is ignored.
        QFile::remove(targetFile(QStringLiteral("dataTransferTable.xml")));
        if (c.table)
            writeTable(c.table);
        // A fresh error for each round, so that a text left by an earlier case cannot satisfy the
        // next check.
        OVError error;
        BriefingDataTransfer::transferOFPDataFromBriefing(source, target, &error);
        EXPECT_EQ(error.text(), QString::fromUtf8(c.text)) << (c.table ? c.table : "no table");
    }
    // Once an error is set, later documents are not written.
    writeTable(R"(<T><Document/><Document file="values.xml"><V>/v/a</V></Document></T>)");
    // The first entry has neither topic nor file and sets the error; the second one would be valid
    // by itself. The empty string expected below means that the element is there but was not
    // filled.
    OVError error;
    BriefingDataTransfer::transferOFPDataFromBriefing(source, target, &error);
    EXPECT_EQ(error.text(), QStringLiteral("Wrong format of transfer table"));
    EXPECT_EQ(valueAt(targetDocument(QStringLiteral("values.xml")), QStringLiteral("/v/a")), QString());
}

TEST_F(BriefingDataTransferTest, NotesFollowTheirSectionAndFailureOfTheDataKeepsThem)
{
    // b-perf.pdf (topic OFP_PERF) sits in two sections: Plans and Performance.
    const auto documentIn = [](Briefing *briefing, const QString &sectionName, const QString &file) -> BriefingDocument * {
        // File and section name are compared together, because the file alone would return
        // whichever of the two b-perf.pdf entries comes first.
        for (BriefingDocument *document : briefing->allBriefingDocuments())
            if (document->arincDocument()->file() == file && document->section()->mappingSection()->name() == sectionName)
                return document;
        return nullptr;
    };
    for (const char *section : {"Plans", "Performance"})
        ASSERT_NE(documentIn(source, QString::fromLatin1(section), QStringLiteral("b-perf.pdf")), nullptr) << section;
    // The two entries of one file get different notes, and only the one in Plans becomes a
    // favourite, so a transfer that matched by file alone would show.
    documentIn(source, QStringLiteral("Plans"), QStringLiteral("b-perf.pdf"))->documentFavorite()->setNote(QStringLiteral("plans note"));
    documentIn(source, QStringLiteral("Plans"), QStringLiteral("b-perf.pdf"))->documentFavorite()->setIsFavorite(true);
    documentIn(source, QStringLiteral("Performance"), QStringLiteral("b-perf.pdf"))->documentFavorite()->setNote(QStringLiteral("perf note"));
    // Here the target has a note and the source has none, to see which side wins.
    documentIn(target, QStringLiteral("Charts"), QStringLiteral("chart.png"))->documentFavorite()->setNote(QStringLiteral("own note"));
    documentIn(source, QStringLiteral("Charts"), QStringLiteral("chart.png"))->documentFavorite()->setNote(QString());

    OVError error;
    BriefingDataTransfer::transferDataFromBriefing(source, target, &error);
    // No table was written, so the data part fails, and the checks below show that the notes were
    // transferred all the same.
    EXPECT_EQ(error.text(), QStringLiteral("Mapping table not found"));
    BriefingDocumentFavorite *plans = documentIn(target, QStringLiteral("Plans"), QStringLiteral("b-perf.pdf"))->documentFavorite();
    BriefingDocumentFavorite *perf = documentIn(target, QStringLiteral("Performance"), QStringLiteral("b-perf.pdf"))->documentFavorite();
    EXPECT_EQ(plans->note(), QStringLiteral("plans note"));
    EXPECT_TRUE(plans->isFavorite().toBool());
    EXPECT_EQ(perf->note(), QStringLiteral("perf note"));
    EXPECT_FALSE(perf->isFavorite().toBool());
    // The source wins even when it is empty: the target's own note is cleared.
    EXPECT_TRUE(documentIn(target, QStringLiteral("Charts"), QStringLiteral("chart.png"))->documentFavorite()->note().isEmpty());
}

} // namespace
