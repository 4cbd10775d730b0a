// mapping.xml: groups, sections, files and topic masks; stylesheet preparation.
#include "ArincStoreFixture.h"
#include "support/TestPaths.h"

#include "model/BriefingDefinition.h"
#include "model/arinc/ArincMapping.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincMappingSectionFile.h"
#include "model/arinc/ArincMappingTopic.h"
#include "model/arinc/ArincTopic.h"
#include "platform/xml/OVXMLDocument.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace {

// Each test reads the mapping or writes a stylesheet for itself, so changes to sections, files or
// names don't reach another test.
class ArincMappingTest : public ArincStoreFixture
{
protected:
    // On failure the list is empty, so callers check its size before they index into it. The
    // groups are used after the local mapping has gone out of scope and therefore must not depend
    // on it.
    QList<ArincMappingGroup *> readFixture()
    {
        OVError error;
        auto mapping = ArincMapping::arincMappingWithContentsOfURL(
            QUrl::fromLocalFile(TestPaths::dataFile(QStringLiteral("arinc/mapping.xml"))), context.get(), &error);
        EXPECT_TRUE(mapping) << error.description().toStdString();
        return mapping ? mapping->mappingGroups() : QList<ArincMappingGroup *>();
    }

    ArincTopic *topicNamed(const QString &name)
    {
        ArincTopic *topic = ArincTopic::insertNewObjectInContext(context.get());
        topic->setName(name);
        return topic;
    }

    // The file object closes and flushes at the end of the method, so the returned path refers to
    // complete content. Opening for writing empties an existing file of that name.
    QString writeStylesheet(const QByteArray &text)
    {
        const QString file = path(QStringLiteral("section.xsl"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }

    // Reads the file from disk again, so the result shows what was really saved. Repeated names
    // are kept, since an include added twice must be visible. A file without a head gives an empty
    // list, which can't equal the expected one.
    static QStringList headChildren(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const OVXMLDocument document(f.readAll());
        QStringList names;
        // Matching by local name finds the head with or without a namespace; a plain //head would
        // miss a namespaced one.
        const QList<OVXMLNode> heads = document.nodesForXPath(QStringLiteral("//*[local-name()='head']"));
        if (heads.isEmpty())
            return names;
        for (const OVXMLNode &child : heads.first().children()) {
            if (child.isElement())
                names << child.localName();
        }
        return names;
    }
};

// The head already has a child and the body already has a class, so the tests see where includes
// go relative to existing content and what happens to an existing class.
const QByteArray kStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/\"><html><head><title>OFP</title></head><body class=\"night\"><xsl:apply-templates/></body></html>"
    "</xsl:template></xsl:stylesheet>";

} // namespace

TEST_F(ArincMappingTest, FixtureGivesGroupsSectionsFilesAndTopicsInDocumentOrder)
{
    const QList<ArincMappingGroup *> groups = readFixture();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->groupID().toInt(), 1);
    EXPECT_EQ(groups[0]->name(), QStringLiteral("Flight"));
    EXPECT_EQ(groups[1]->name(), QStringLiteral("Crew"));
    EXPECT_TRUE(groups[1]->sections().isEmpty());

    // The Section directly under Group is not read.
    const QList<ArincMappingSection *> sections = groups[0]->sections();
    ASSERT_EQ(sections.size(), 2);
    ArincMappingSection *ofp = sections[0];
    EXPECT_EQ(ofp->sectionID().toInt(), 10);
    EXPECT_EQ(ofp->filename(), QStringLiteral("ofp.html"));
    EXPECT_EQ(ofp->ovViewer(), QStringLiteral("pdf"));
    // The link back to the group is set as well; a file's url depends on the definition set at the
    // group.
    EXPECT_EQ(ofp->group(), groups[0]);
    ASSERT_EQ(ofp->files().size(), 2);
    ASSERT_NE(ofp->xslFile(), nullptr);
    EXPECT_EQ(ofp->xslFile()->name(), QStringLiteral("ofp.xsl"));
    // One of the two files has this type, so the lookup filters and doesn't just return the list.
    EXPECT_EQ(ofp->mappingSectionFilesForMineType(QStringLiteral("text/xml")).size(), 1);
    ASSERT_EQ(ofp->topics().size(), 2);
    // Topic names in the mapping are regular expressions, not plain names.
    EXPECT_EQ(ofp->topics()[1]->name(), QStringLiteral("^FUEL"));
}

TEST_F(ArincMappingTest, MimeTypeIndexAndTopicMasks)
{
    const QList<ArincMappingGroup *> groups = readFixture();
    ASSERT_FALSE(groups.isEmpty());
    ArincMappingSection *ofp = groups[0]->sections()[0];
    ArincMappingSection *notices = groups[0]->sections()[1];
    EXPECT_EQ(ofp->mimeTypeIndex(), 4);
    EXPECT_EQ(notices->mimeTypeIndex(), 7);
    // The index follows the current type without a new read. An unknown type gives the largest
    // value, so an ascending sort puts such sections behind those with a known type.
    notices->setType(QStringLiteral("application/json"));
    EXPECT_EQ(notices->mimeTypeIndex(), std::numeric_limits<qint64>::max());

    EXPECT_TRUE(notices->containsTopic(topicNamed(QStringLiteral("NOTAM_DEP"))));
    EXPECT_FALSE(notices->containsTopic(topicNamed(QStringLiteral("WX"))));
    // A topic without a name fits no mask of this section.
    EXPECT_FALSE(notices->containsTopic(topicNamed(QString())));

    // Masks are searched for anywhere in the name unless they are anchored, so "FP" finds "OFP"
    // but "^OFP" doesn't find "XOFP". A broken mask counts as no match. In the last row the nested
    // repeats allow an exponential number of ways to split the a's before the final b rules each
    // one out, so the call must give up and still answer false.
    const struct
    {
        const char *mask;
        const char *name;
        bool matches;
    } cases[] = {
        {"^OFP", "OFP_2", true},
        {"^OFP", "XOFP", false},
        {"ofp", "OFP", false},          // case-sensitive
        {"FP", "OFP", true},            // anywhere
        {"([", "OFP", false},           // invalid mask
        {"^(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false}, // runs too long
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(topicNamed(QString::fromLatin1(c.name))->matchesTopicMask(QString::fromLatin1(c.mask)), c.matches);
    }
}

TEST_F(ArincMappingTest, FileURLsResolveInsideTheirOwnDefinitionsFolder)
{
    const QList<ArincMappingGroup *> groups = readFixture();
    ASSERT_FALSE(groups.isEmpty());
    ArincMappingSectionFile *file = groups[0]->sections()[0]->files()[0];
    // The folder comes from the definition set at the file's group. Without one there is nothing
    // to resolve against and the url is empty.
    EXPECT_TRUE(file->url().isEmpty()); // no definition yet

    // A second definition exists in the same context, so the url must follow the group's own
    // definition and not just any that can be found.
    BriefingDefinition *other = BriefingDefinition::insertNewObjectInContext(context.get());
    other->setPackageHash(QStringLiteral("otherhash"));
    BriefingDefinition *own = BriefingDefinition::insertNewObjectInContext(context.get());
    own->setPackageHash(QStringLiteral("ownhash"));
    groups[0]->setBriefingDefinition_(own);
    ASSERT_FALSE(own->workingFolderPath().isEmpty());
    // Only the folder is created. The url is given although ofp.xml itself doesn't exist, so a
    // filled url says nothing about the file being there.
    QDir().mkpath(own->workingFolderPath());
    EXPECT_EQ(file->url(), QUrl::fromLocalFile(QDir(own->workingFolderPath()).filePath(QStringLiteral("ofp.xml"))));

    // Climbs out of the definition's folder and must give no url, even though it names a folder of
    // another definition.
    file->setName(QStringLiteral("../otherhash/secret.xml"));
    EXPECT_TRUE(file->url().isEmpty());
    // QDir::filePath returns an absolute name unchanged, so joining the paths alone would not keep
    // this one inside the folder.
    file->setName(QStringLiteral("/etc/passwd"));
    EXPECT_TRUE(file->url().isEmpty());
}

TEST_F(ArincMappingTest, MissingOrMalformedMappingGivesNoReader)
{
    OVError error;
    EXPECT_FALSE(ArincMapping::arincMappingWithContentsOfURL(QUrl::fromLocalFile(path(QStringLiteral("none.xml"))),
                                                             context.get(), &error));
    EXPECT_FALSE(error.text().isEmpty());
    // Unclosed elements and empty input both fail, and the error argument may be left out.
    EXPECT_FALSE(ArincMapping::initWithData("<Groups><Group>", context.get()));
    EXPECT_FALSE(ArincMapping::initWithData(QByteArray(), context.get()));
    // A failed read must leave nothing behind in the context, or the next save would store half a
    // mapping.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(ArincMappingTest, StylesheetGetsTheIncludesOnceAndTheThemeAsBodyClass)
{
    const QString file = writeStylesheet(kStylesheet);
    OVError error;
    ASSERT_TRUE(ArincMappingSection::injectOrvantaIncludesIntoXSLFileURL(QUrl::fromLocalFile(file), QStringLiteral("day"), &error))
        << error.description().toStdString();
    // The includes go in front of the existing title. A second run that added them again would
    // give seven children instead of these four.
    const QStringList expected = {QStringLiteral("link"), QStringLiteral("script"), QStringLiteral("script"), QStringLiteral("title")};
    EXPECT_EQ(headChildren(file), expected);
    ASSERT_TRUE(ArincMappingSection::injectOrvantaIncludesIntoXSLFileURL(QUrl::fromLocalFile(file), QStringLiteral("night")));
    EXPECT_EQ(headChildren(file), expected);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const OVXMLDocument document(f.readAll());
    const QList<OVXMLNode> bodies = document.nodesForXPath(QStringLiteral("//*[local-name()='body']"));
    ASSERT_EQ(bodies.size(), 1);
    // The class is that of the latest call, "night", and no second body or link has appeared.
    EXPECT_EQ(bodies.first().toElement().attributeValue(QStringLiteral("class")), QStringLiteral("night"));
    const QList<OVXMLNode> link = document.nodesForXPath(QStringLiteral("//*[local-name()='link']"));
    ASSERT_EQ(link.size(), 1);
    EXPECT_EQ(link.first().toElement().attributeValue(QStringLiteral("href")), QStringLiteral("orvanta.css"));
}

TEST_F(ArincMappingTest, StylesheetThatIsNotXMLIsLeftAsItWas)
{
    const QString file = writeStylesheet("<xsl:stylesheet");
    OVError error;
    EXPECT_FALSE(ArincMappingSection::injectOrvantaIncludesIntoXSLFileURL(QUrl::fromLocalFile(file), QStringLiteral("day"), &error));
    EXPECT_FALSE(error.text().isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are compared, so the file must not be opened for writing before its content has
    // been parsed; opening alone would empty it.
    EXPECT_EQ(f.readAll(), QByteArray("<xsl:stylesheet"));
}
