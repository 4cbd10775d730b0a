// Books whose XML carries one element of 150,000 attributes: each is refused at once with the
// XML reader's error (libxml2 alone needs minutes for one), and a real book opens after them.
#include "epub/model/BREpubParser.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using FixtureBuilders::ZipEntry;

// The names run from x0 to x149999 without a repeat, because XML forbids duplicate attributes and
// a reader could refuse the element for that instead. Each begins with a space, so the run fits
// directly behind an element name or another attribute.
QByteArray hostileEpubAttributes()
{
    QByteArray attributes;
    for (int i = 0; i < 150000; ++i)
        attributes += " x" + QByteArray::number(i) + "=\"1\"";
    return attributes;
}

// Fills the marker WIDE in the file that wideFile names and removes it from the other two, so
// those stay ordinary XML and the chosen file alone carries the wide element.
QList<ZipEntry> hostileEpubBook(const char *wideFile)
{
    QByteArray container = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile WIDE full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";
    QByteArray package = R"(<?xml version="1.0"?>
<package WIDE xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>T</dc:title></metadata><manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>
<spine><itemref idref="c1"/></spine></package>)";
    QByteArray nav = R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body>
<nav epub:type="toc" WIDE><ol><li><a href="c1.xhtml">One</a></li></ol></nav></body></html>)";
    const QByteArray wide = hostileEpubAttributes();
    const auto fill = [&](QByteArray &file, const char *name) { file.replace("WIDE", qstrcmp(wideFile, name) == 0 ? wide : QByteArray()); };
    fill(container, "container");
    fill(package, "package");
    fill(nav, "nav");
    return {ZipEntry::file("mimetype", "application/epub+zip"), ZipEntry::file("META-INF/container.xml", container),
            ZipEntry::file("OEBPS/content.opf", package), ZipEntry::file("OEBPS/nav.xhtml", nav),
            ZipEntry::file("OEBPS/c1.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>1</body></html>")};
}

class EpubHostileXml : public TestAppHomeFixture
{
};

TEST_F(EpubHostileXml, AWideElementIsRefusedAndARealBookStillOpens)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString unzip = work.filePath(QStringLiteral("unzip"));
    // Follows the order of reading: the container names the package, and the package lists the nav
    // document. Each book has its own file name, so their unpacked folders do not mix.
    for (const char *wideFile : {"container", "package", "nav"}) {
        SCOPED_TRACE(wideFile);
        const QString path = work.filePath(QLatin1String(wideFile) + QStringLiteral(".epub"));
        ASSERT_TRUE(FixtureBuilders::writeZip(path, hostileEpubBook(wideFile)));
        OVError error;
        BREpubParser parser;
        const BRBookRef book = parser.readEpub(path, false, unzip, &error);
        if (qstrcmp(wideFile, "nav") == 0) {
            // The contents are optional: the book opens without them.
            ASSERT_TRUE(book) << error.description().toStdString();
            // Either no table of contents or an empty one is accepted.
            EXPECT_FALSE(book->tableOfContents && !book->tableOfContents->isEmpty());
        } else {
            EXPECT_FALSE(book);
            // Asks for the message of the attribute budget, so a book that failed for another
            // reason, such as a mistake in the templates above, does not pass.
            EXPECT_TRUE(error.description().contains(OVXMLAttributeBudget::exceededMessage())) << error.description().toStdString();
        }
    }
    // Opened last and in the same process, so a budget that stayed used up after the refusals
    // would show here.
    const QString manual = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
    ASSERT_TRUE(QFileInfo::exists(manual)) << "scripts/setup.sh installs it";
    OVError error;
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(manual, false, unzip, &error);
    ASSERT_TRUE(book) << error.description().toStdString();
    EXPECT_EQ(book->title().value_or(QString()), QStringLiteral("Live Systems Manual"));
}

} // namespace
