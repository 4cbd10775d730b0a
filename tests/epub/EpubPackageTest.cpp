/*
 * Builds small EPUB archives, writes them to a temporary folder and checks what the parser makes
 * of them: metadata, reading order, contents, overlays, covers and errors. One base set of entries
 * forms a complete book, and tests change single entries of it by path, so a failure has a known
 * cause. The fixture keeps one unzip folder for a whole test while its parse helper takes a new
 * parser per call, so anything that carries over between calls does so through the disk. The last
 * two tests read ready-made books instead.
 */
#include "epub/model/BREpubParser.h"
#include "epub/model/BookReaderError.h"
#include "platform/files/OVZipArchive.h"
#include "support/FixtureBuilders.h"
#include "support/TestPaths.h"
#include "support/TestAppHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using FixtureBuilders::ZipEntry;

// Puts the package into OEBPS, so that folder becomes the base for the paths in the package.
const QByteArray kContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// An EPUB 3 package written the way books in the wild write it: the package vocabulary under a
// prefix, Dublin Core under another one than "dc", a nav document buried in the body.
const QByteArray kPackage = R"(<?xml version="1.0" encoding="utf-8"?>
<opf:package xmlns:opf="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
  <opf:metadata xmlns:d="http://purl.org/dc/elements/1.1/">
    <d:title> Flight Crew Manual </d:title>
    <d:title>Second title</d:title>
    <d:creator opf:role="aut" opf:file-as="Ops, Flight">Flight Ops</d:creator>
    <d:language>en</d:language>
    <d:identifier id="uid">urn:uuid:1234</d:identifier>
    <d:identifier opf:scheme="ISBN">978</d:identifier>
    <d:date opf:event="published">2026-01-01</d:date>
    <opf:meta name="cover" content="cover-jpg"/>
    <opf:meta property="media:duration" refines="#ch1-overlay">0:01:15.400</opf:meta>
    <opf:meta property="dcterms:modified" id="mod">2026-01-02</opf:meta>
  </opf:metadata>
  <opf:manifest>
    <opf:item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <opf:item id="ch1" href="text/ch1.xhtml" media-type="application/xhtml+xml" media-overlay="ch1-overlay"/>
    <opf:item id="ch1-o8" href="text/ch1.xhtml#o8" media-type="application/xhtml+xml"/>
    <opf:item id="ch2" href="text/ch%202.xhtml" media-type="application/xhtml+xml"/>
    <opf:item id="ch3" href="text/ch3.xhtml" media-type="application/xhtml+xml"/>
    <opf:item id="ch1-overlay" href="smil/ch1.smil" media-type="application/smil+xml"/>
    <opf:item id="empty-overlay" href="smil/empty.smil" media-type="application/smil+xml"/>
    <opf:item id="cover-jpg" href="images/cover.png" media-type="image/png"/>
    <opf:item id="escape" href="../../../etc/passwd" media-type="text/plain"/>
    <opf:item id="absolute" href="/etc/passwd" media-type="text/plain"/>
    <opf:item id="bad-escape" href="text/ch%zz.xhtml" media-type="application/xhtml+xml"/>
  </opf:manifest>
  <opf:spine page-progression-direction="rtl">
    <opf:itemref idref="ch1"/>
    <opf:itemref idref="ch1-o8" linear="yes"/>
    <opf:itemref idref="ch2" linear="no"/>
    <opf:itemref idref="ch3" linear="YES"/>
    <opf:itemref idref="missing"/>
  </opf:spine>
</opf:package>)";

// The link to the second chapter begins with ../ although this file already lies beside the
// package, and it still has to lead to ch2. Other entries point to # alone, to a file the manifest
// does not list, and down to a third level.
const QByteArray kNav = R"(<?xml version="1.0" encoding="utf-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body>
<div><section><nav epub:type="toc"><ol>
  <li><a href="text/ch1.xhtml">One</a><ol>
    <li><a href="text/ch1.xhtml#o8">One point eight</a><ol><li><a href="text/ch3.xhtml#deep">Deep</a></li></ol></li>
  </ol></li>
  <li><a href="../text/ch%202.xhtml">Two</a></li>
  <li><a href="#">Nowhere</a></li>
  <li><a href="text/unknown.xhtml#x">Unknown</a></li>
</ol></nav></section></div>
</body></html>)";

// p1 and p2 stand inside a seq and p3 after it, so finding the element that follows p2 means
// climbing out of the seq. The text paths are relative to the smil folder, hence the ../ in them.
const QByteArray kOverlay = R"(<?xml version="1.0" encoding="utf-8"?>
<smil xmlns="http://www.w3.org/ns/SMIL" version="3.0"><body>
  <seq id="s1"><par id="p1"><text src="../text/ch1.xhtml#f1"/><audio src="a.mp3" clipBegin="0s" clipEnd="1s"/></par>
  <par id="p2"><text src="../text/ch1.xhtml#f2"/></par></seq>
  <par id="p3"><text src="../text/ch1.xhtml#f3"/></par>
</body></smil>)";

// Makes a real PNG of 4 by 4 pixels, the size the cover test expects back.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Changes the base book by path. A null QByteArray, written QByteArray(), removes the entry;
// another value replaces it, or adds it if the path is new. Empty is not the same as null: an
// empty literal would be stored as an empty file.
QList<ZipEntry> bookEntries(const QMap<QByteArray, QByteArray> &replaced = {})
{
    QMap<QByteArray, QByteArray> files{
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf", kPackage},
        {"OEBPS/nav.xhtml", kNav},
        {"OEBPS/text/ch1.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>1</body></html>"},
        {"OEBPS/text/ch 2.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>2</body></html>"},
        {"OEBPS/text/ch3.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>3</body></html>"},
        {"OEBPS/smil/ch1.smil", kOverlay},
        {"OEBPS/smil/empty.smil", "<smil xmlns=\"http://www.w3.org/ns/SMIL\"><body/></smil>"},
        {"OEBPS/images/cover.png", pngBytes()},
    };
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        if (it.value().isNull())
            files.remove(it.key());
        else
            files.insert(it.key(), it.value());
    }
    // The EPUB container format wants mimetype as the first entry, so it is kept out of the map,
    // whose entries follow in key order.
    QList<ZipEntry> entries{ZipEntry::file("mimetype", "application/epub+zip")};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        entries.append(ZipEntry::file(it.key(), it.value()));
    return entries;
}

class EpubPackage : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(work.isValid());
        // Only a path: the folder is not created here, so the parser has to make it.
        unzip = work.filePath(QStringLiteral("unzip"));
    }

    QString writeBook(const QString &name, const QList<ZipEntry> &entries)
    {
        const QString path = work.filePath(name);
        // A test may write the same name twice; the second archive then starts from nothing.
        QFile::remove(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
        return path;
    }

    // A new parser for each call, so only the files on disk connect one call with the next. The
    // remove flag asks for the archive to be deleted once it has been unpacked.
    BRBookRef parse(const QString &path, OVError *error = nullptr, bool remove = false)
    {
        BREpubParser parser;
        return parser.readEpub(path, remove, unzip, error);
    }

    // Holds the archives as well as the unpacked books, and deletes them all along with the
    // fixture.
    QTemporaryDir work;
    QString unzip;
};

TEST_F(EpubPackage, ReadsThePackageWhateverPrefixesItUses)
{
    OVError error;
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(writeBook(QStringLiteral("manual.epub"), bookEntries()), false, unzip, &error);
    ASSERT_TRUE(book) << error.description().toStdString();
    // The folder takes the full archive name, including .epub. The resource base is the folder of
    // the package file inside it.
    EXPECT_EQ(parser.bookBasePath(), QDir(unzip).filePath(QStringLiteral("manual.epub")));
    EXPECT_EQ(parser.resourcesBasePath(), parser.bookBasePath() + QStringLiteral("/OEBPS"));
    EXPECT_EQ(book->name, QStringLiteral("manual.epub"));
    EXPECT_EQ(book->version, 3.0);
    // Of the two titles the first one counts, without the blanks around it.
    EXPECT_EQ(book->title(), QStringLiteral("Flight Crew Manual"));
    EXPECT_EQ(book->authorName(), QStringLiteral("Flight Ops"));
    ASSERT_EQ(book->metadata.creators.size(), 1);
    // The role and file-as attributes carry the package prefix in the source and are found all the
    // same, as are scheme and event below.
    EXPECT_EQ(book->metadata.creators.first().role, QStringLiteral("aut"));
    EXPECT_EQ(book->metadata.creators.first().fileAs, QStringLiteral("Ops, Flight"));
    EXPECT_EQ(book->metadata.language, QStringLiteral("en-US")); // "en" keeps the default
    // The package says that its unique identifier is the one with the id uid, which leads to this
    // value and not to the ISBN.
    EXPECT_EQ(book->uniqueIdentifier, QStringLiteral("urn:uuid:1234"));
    EXPECT_EQ(book->metadata.identifiers.at(1).scheme, QStringLiteral("ISBN"));
    EXPECT_EQ(book->metadata.dates.first().event, QStringLiteral("published"));
    EXPECT_EQ(book->metadata.format, QStringLiteral("application/epub+zip"));
    // A meta with property and id gives two entries.
    EXPECT_EQ(book->metadata.metaAttributes.size(), 4);
    // Found through the meta called cover, whose content is the id of a manifest item. The image
    // item itself has no properties.
    ASSERT_TRUE(book->coverImage);
    EXPECT_EQ(book->coverImage->id, QStringLiteral("cover-jpg"));
    EXPECT_EQ(book->tocResource->id, QStringLiteral("nav"));
    EXPECT_EQ(book->spine.pageProgressionDirection, QStringLiteral("rtl"));
    EXPECT_EQ(book->smils.basePath, parser.resourcesBasePath());

    // Reading order: the missing idref is left out; only "yes" or no attribute is linear; an
    // href with a fragment names its file without it.
    ASSERT_EQ(book->spine.spineReferences.size(), 4);
    // ch1 has no linear attribute, ch1-o8 says yes and ch2 says no. ch3 says YES in capitals,
    // which does not count as yes.
    const QList<bool> linear{true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        const Spine &item = book->spine.spineReferences.at(i);
        EXPECT_EQ(item.linear, linear.at(i)) << i;
        ASSERT_TRUE(item.resource->fullHref) << i;
        // Looks on the disk, so the escapes must have been decoded: ch%202.xhtml is stored in the
        // archive as "ch 2.xhtml".
        EXPECT_TRUE(QFileInfo(*item.resource->fullHref).isFile()) << item.resource->fullHref->toStdString();
    }
    // Two manifest items, one of them with the fragment #o8, share one file.
    EXPECT_EQ(book->spine.spineReferences.at(1).resource->fullHref, book->spine.spineReferences.at(0).resource->fullHref);
    EXPECT_TRUE(book->spine.spineReferences.at(2).resource->fullHref->endsWith(QStringLiteral("text/ch 2.xhtml")));
}

TEST_F(EpubPackage, PathsThatLeaveTheBookOrCannotBeDecodedNameNoFile)
{
    const BRBookRef book = parse(writeBook(QStringLiteral("manual.epub"), bookEntries()));
    ASSERT_TRUE(book);
    // The first path climbs out of the book, the second is absolute and the third holds %zz, which
    // is no valid escape. The items stay in the book and only their path has no value, so code
    // that uses fullHref has to check it first.
    for (const char *id : {"escape", "absolute", "bad-escape"}) {
        const BRResourceRef resource = book->resources.resourceWithId(QLatin1String(id));
        ASSERT_TRUE(resource) << id;
        EXPECT_FALSE(resource->fullHref) << id;
        EXPECT_FALSE(resource->basePath()) << id;
    }
}

TEST_F(EpubPackage, TableOfContentsFromABuriedNavDocument)
{
    const BRBookRef book = parse(writeBook(QStringLiteral("manual.epub"), bookEntries()));
    ASSERT_TRUE(book && book->tableOfContents);
    const QList<BRTocReferenceRef> &top = *book->tableOfContents;
    // "#" alone points nowhere and is left out; an unknown file keeps its entry without resource.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top.at(0)->title, QStringLiteral("One"));
    EXPECT_EQ(top.at(0)->fragmentID, QString());
    EXPECT_EQ(top.at(0)->resource->id, QStringLiteral("ch1"));
    // Points into the same file as its parent. The fragment is kept apart from the file, and the
    // resource is ch1, not the separate item ch1-o8 whose href carries the same fragment.
    const BRTocReferenceRef eight = top.at(0)->children->first();
    EXPECT_EQ(eight->fragmentID, QStringLiteral("o8"));
    EXPECT_EQ(eight->resource->id, QStringLiteral("ch1"));
    ASSERT_TRUE(top.at(1)->resource);
    EXPECT_EQ(top.at(1)->resource->id, QStringLiteral("ch2")); // "../" removed, escapes kept on both sides
    EXPECT_FALSE(top.at(2)->resource);
    // Levels one and two, each parent directly before its children.
    ASSERT_EQ(book->flatTableOfContents->size(), 4);
    // The four entries are One, One point eight, Two and Unknown; Deep stands on the third level
    // and is left out. The flat list refers to the same entry as the tree.
    EXPECT_EQ(book->flatTableOfContents->at(1), eight);
}

TEST_F(EpubPackage, MediaOverlaysAndTheirSearches)
{
    const BRBookRef book = parse(writeBook(QStringLiteral("manual.epub"), bookEntries()));
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->hasAudio());
    // The package names no class for playing text, so this is the default.
    EXPECT_EQ(book->playbackActiveClass(), QStringLiteral("epub-media-overlay-playing"));
    const BRResourceRef chapter = book->resources.resourceWithId(QStringLiteral("ch1"));
    // Takes two steps: ch1 names ch1-overlay as its media overlay, and the duration meta refines
    // #ch1-overlay. ch2 names no overlay and so has no duration.
    EXPECT_EQ(book->duration(*chapter), QStringLiteral("0:01:15.400"));
    EXPECT_FALSE(book->duration(*book->resources.resourceWithId(QStringLiteral("ch2"))));
    const std::optional<BRSmilFile> overlay = book->smilFile(chapter);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(book->resources.resourceWithId(QStringLiteral("ch1-overlay"))->basePath()->endsWith(QStringLiteral("/OEBPS/smil")));
    // An overlay with an empty body is still listed under its href, just without elements.
    EXPECT_TRUE(book->smils.smils.value(QStringLiteral("smil/empty.smil")).data.isEmpty());
    EXPECT_FALSE(book->smilFile(book->resources.resourceWithId(QStringLiteral("ch2"))));

    struct Case
    {
        // Without a value the search takes the first par, so p1 is found and p2 follows it.
        std::optional<QString> fragment;
        const char *containing;
        // nullptr means that no element is expected: nothing follows p3, and an unknown fragment
        // finds nothing at all.
        const char *after;
    };
    // The element after the last "par" of a "seq" is the one after the "seq".
    const Case cases[] = {
        {std::nullopt, "p1", "p2"},
        {QStringLiteral("#f1"), "p1", "p2"},
        {QStringLiteral("#f2"), "p2", "p3"},
        {QStringLiteral("#f3"), "p3", nullptr},
        {QStringLiteral("#none"), nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const BRSmilElementRef containing = overlay->parContainingFragment(c.fragment);
        const BRSmilElementRef after = overlay->parAfterFragment(c.fragment);
        // Turns a missing element into an empty string, so it can be compared with an expected
        // nullptr without being dereferenced.
        const auto idOf = [](const BRSmilElementRef &e) { return e ? e->attribute(QStringLiteral("id")).value_or(QString()) : QString(); };
        EXPECT_EQ(idOf(containing), QLatin1String(c.containing ? c.containing : "")) << c.fragment.value_or(QStringLiteral("-")).toStdString();
        EXPECT_EQ(idOf(after), QLatin1String(c.after ? c.after : "")) << c.fragment.value_or(QStringLiteral("-")).toStdString();
    }
    const BRSmilElementRef first = overlay->parContainingFragment(QStringLiteral("#f1"));
    // Children keep the order of the source: the text element is 0 and the audio element 1.
    const BRSmilElementRef audio = first->children.at(1);
    EXPECT_EQ(audio->name, QStringLiteral("audio"));
    EXPECT_EQ(audio->attribute(QStringLiteral("clipEnd"), QString()), QStringLiteral("1s"));
    EXPECT_EQ(audio->attribute(QStringLiteral("missing"), QString()), QString());
}

TEST_F(EpubPackage, CoverLookups)
{
    BREpubParser parser;
    OVError error;
    // Needs no readEpub beforehand: it takes the archive and the unzip folder itself.
    const QImage cover = parser.readCover(writeBook(QStringLiteral("manual.epub"), bookEntries()), unzip, &error);
    EXPECT_EQ(cover.size(), QSize(4, 4));

    BREpubParser notAnImage;
    // The package names a cover here but its bytes are no image, which gives invalidImage. A book
    // that names no cover gives coverNotAvailable, so a caller can tell the two apart.
    EXPECT_TRUE(notAnImage.readCover(writeBook(QStringLiteral("bad-cover.epub"), bookEntries({{"OEBPS/images/cover.png", "not a png"}})), unzip, &error).isNull());
    EXPECT_TRUE(BookReaderError::is(error, BookReaderError::invalidImage)) << error.description().toStdString();

    // Without the meta, only properties of exactly "cover-image" count.
    QByteArray package = kPackage;
    package.replace(R"(<opf:meta name="cover" content="cover-jpg"/>)", "");
    package.replace(R"(href="images/cover.png" media-type="image/png")", R"(href="images/cover.png" media-type="image/png" properties="cover-image svg")");
    BREpubParser noCover;
    EXPECT_TRUE(noCover.readCover(writeBook(QStringLiteral("no-cover.epub"), bookEntries({{"OEBPS/content.opf", package}})), unzip, &error).isNull());
    EXPECT_TRUE(BookReaderError::is(error, BookReaderError::coverNotAvailable));
    package.replace("cover-image svg", "cover-image");
    // Written under a new name because an unpacked folder is found again by the name of its
    // archive, and the earlier package could otherwise be read from there.
    const BRBookRef book = parse(writeBook(QStringLiteral("cover-image.epub"), bookEntries({{"OEBPS/content.opf", package}})));
    ASSERT_TRUE(book && book->coverImage);
    EXPECT_EQ(book->coverImage->id, QStringLiteral("cover-jpg"));
}

TEST_F(EpubPackage, BrokenBooksFailClearlyAndKeepTheirFile)
{
    QByteArray deep = "<package xmlns=\"http://www.idpf.org/2007/opf\">";
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // Well-formed XML with 17 MiB of blanks inside, so a syntax error cannot be what refuses it.
    QByteArray huge = "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata>";
    huge += QByteArray(17 * 1024 * 1024, ' ');
    huge += "</metadata></package>";
    // The first rootfile has no path and the second has a good one. The parser does not move on to
    // the second but reports fullPathEmpty.
    const QByteArray twoRootfiles = R"(<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>
        <rootfile media-type="application/oebps-package+xml"/><rootfile full-path="OEBPS/content.opf"/></rootfiles></container>)";
    struct Case
    {
        const char *name;
        QList<ZipEntry> entries;
        // Without a value any error will do, as long as it has a description.
        std::optional<BookReaderError::Code> code;
    };
    const Case cases[] = {
        {"no-container", bookEntries({{"META-INF/container.xml", QByteArray()}}), std::nullopt},
        {"first-rootfile-without-path", bookEntries({{"META-INF/container.xml", twoRootfiles}}), BookReaderError::fullPathEmpty},
        {"no-package", bookEntries({{"OEBPS/content.opf", QByteArray()}}), std::nullopt},
        {"package-not-xml", bookEntries({{"OEBPS/content.opf", "<package"}}), std::nullopt},
        {"package-too-deep", bookEntries({{"OEBPS/content.opf", deep}}), std::nullopt},
        {"package-too-large", bookEntries({{"OEBPS/content.opf", huge}}), std::nullopt},
        {"entry-leaves-the-folder", bookEntries() << ZipEntry::file("../../evil.txt", "x"), std::nullopt},
        {"link-out", bookEntries() << ZipEntry::link("OEBPS/out", "/etc"), std::nullopt},
    };
    for (const Case &c : cases) {
        // The case name becomes the archive name, so each case unpacks into a folder of its own
        // and cannot meet the remains of another.
        const QString path = writeBook(QLatin1String(c.name) + QStringLiteral(".epub"), c.entries);
        OVError error;
        // Passes the remove flag, without which the check below that the archive survives a failed
        // unpack would prove nothing.
        EXPECT_FALSE(parse(path, &error, true)) << c.name;
        EXPECT_FALSE(error.description().isEmpty()) << c.name;
        if (c.code) {
            EXPECT_TRUE(BookReaderError::is(error, *c.code)) << c.name << ": " << error.description().toStdString();
        }
        // A failed unpack keeps the ePub and leaves nothing of it behind.
        if (QByteArray(c.name) == "entry-leaves-the-folder" || QByteArray(c.name) == "link-out") {
            EXPECT_TRUE(QFileInfo::exists(path)) << c.name;
            EXPECT_FALSE(QFileInfo::exists(QDir(unzip).filePath(QLatin1String(c.name) + QStringLiteral(".epub")))) << c.name;
            // Filters by part of the name and includes hidden entries, so a half-filled folder
            // under a longer working name would be found too.
            EXPECT_EQ(QDir(unzip).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QLatin1String(c.name)).size(), 0) << c.name;
        }
    }
    // Books unpack into a folder inside the unzip folder, and two levels up from there is the work
    // folder, where ../../evil.txt would have landed.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(unzip).filePath(QStringLiteral("../evil.txt"))));

    // Truncated: the archive ends halfway.
    QByteArray whole = FixtureBuilders::readFile(writeBook(QStringLiteral("whole.epub"), bookEntries()));
    const QString cut = work.filePath(QStringLiteral("cut.epub"));
    // A ZIP archive keeps its central directory at the end, so the first half of the file has lost
    // it.
    ASSERT_TRUE(FixtureBuilders::writeFile(cut, whole.left(whole.size() / 2)));
    OVError error;
    EXPECT_FALSE(parse(cut, &error, true));
    EXPECT_TRUE(QFileInfo::exists(cut));

    EXPECT_FALSE(parse(work.filePath(QStringLiteral("missing.epub")), &error));
    // A path without a file gets a code of its own, so callers can tell an absent book from a
    // damaged one.
    EXPECT_TRUE(BookReaderError::is(error, BookReaderError::bookNotAvailable));
}

TEST_F(EpubPackage, TooManyEntriesAreRefused)
{
    QList<ZipEntry> entries = bookEntries();
    // The base book already has entries, so adding the full limit goes past it without the test
    // having to know how many there are.
    for (int i = 0; i < int(BREpubParser::maxEntries); ++i)
        entries.append(ZipEntry::file("OEBPS/filler/" + QByteArray::number(i), QByteArray()));
    OVError error;
    const QString path = writeBook(QStringLiteral("many.epub"), entries);
    EXPECT_FALSE(parse(path, &error, true));
    // Refused despite the remove flag, and the archive is still there.
    EXPECT_TRUE(QFileInfo::exists(path));
}

// An entry that says it unpacks to almost 4 GiB (its headers rewritten after the archive was
// made): refused before anything is written, the ePub kept.
TEST_F(EpubPackage, ABookThatWouldUnpackToGigabytesIsRefused)
{
    // The entry really holds 1 MiB of zeros; only the sizes stated for it are changed below.
    const QString path = writeBook(QStringLiteral("bomb.epub"), bookEntries({{"OEBPS/zeros", QByteArray(1 << 20, '\0')}}));
    QByteArray bytes = FixtureBuilders::readFile(path);
    const QByteArray name = "OEBPS/zeros";
    int patched = 0;
    // Writes 0xF0000000, which is 3.75 GiB, lowest byte first as ZIP stores its numbers, so the
    // four bytes become 00 00 00 F0. The value stays below 0xFFFFFFFF, which would mark a ZIP64
    // entry.
    const auto setSize = [&](qsizetype at) {
        const quint32 size = 0xF0000000u;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((size >> (8 * i)) & 0xFF);
        ++patched;
    };
    // Each entry is described twice, in the central directory and in a local header, and both
    // copies are patched so that they agree. A central record has its name at byte 46 and a local
    // header at byte 30. Comparing the name passes over other entries and chance matches of the
    // signature in packed data.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
        if (bytes.mid(at + 46, name.size()) == name)
            setSize(at + 24); // the central directory's uncompressed size
    }
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4)) {
        if (bytes.mid(at + 30, name.size()) == name)
            setSize(at + 22); // the local header's
    }
    // One central record and one local header. Another count would mean that the patch missed its
    // target, and a refusal would then say nothing about the size.
    ASSERT_EQ(patched, 2);
    ASSERT_TRUE(FixtureBuilders::writeFile(path, bytes));
    OVError error;
    EXPECT_FALSE(parse(path, &error, true));
    // The code is the archive reader's own, so the parser hands that error on without replacing
    // it.
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge) << error.description().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QDir(unzip).filePath(QStringLiteral("bomb.epub"))));
}

TEST_F(EpubPackage, AnUnpackedBookIsReusedUntilItsFileIsReplaced)
{
    const QString path = writeBook(QStringLiteral("manual.epub"), bookEntries());
    ASSERT_TRUE(parse(path));
    const QString folder = QDir(unzip).filePath(QStringLiteral("manual.epub"));
    // A file the archive does not contain. If it is still there after a reopen, the folder was
    // reused; if it is gone, the book was unpacked anew.
    const QString sentinel = QDir(folder).filePath(QStringLiteral("sentinel"));
    ASSERT_TRUE(FixtureBuilders::writeFile(sentinel, "kept"));
    // Reopened, with the remove flag: the folder is reused and the file stays.
    ASSERT_TRUE(parse(path, nullptr, true));
    EXPECT_TRUE(QFileInfo::exists(sentinel));
    // Nothing was unpacked on this call, so the remove flag had no effect.
    EXPECT_TRUE(QFileInfo::exists(path));

    // Replaced under the same name: unpacked anew, nothing of the old book left.
    QByteArray package = kPackage;
    package.replace("Flight Crew Manual", "Revised Manual");
    writeBook(QStringLiteral("manual.epub"), bookEntries({{"OEBPS/content.opf", package}}));
    // Both archives are written within moments of each other, and with coarse file times they
    // could look equally old. A minute ahead makes the second one clearly different.
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    const BRBookRef revised = parse(path, nullptr, true);
    ASSERT_TRUE(revised);
    EXPECT_EQ(revised->title(), QStringLiteral("Revised Manual"));
    EXPECT_FALSE(QFileInfo::exists(sentinel));
    // Removed once unpacked completely; then the book is gone as far as the parser knows.
    EXPECT_FALSE(QFileInfo::exists(path));
    OVError error;
    // The unpacked folder is still there, yet without its archive the book counts as not
    // available.
    EXPECT_FALSE(parse(path, &error));
    EXPECT_TRUE(BookReaderError::is(error, BookReaderError::bookNotAvailable));
    // The book's folder is the only entry, hidden ones included, so replacing it left no working
    // folder behind.
    EXPECT_EQ(QDir(unzip).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("manual.epub")});
}

TEST_F(EpubPackage, AnUnzipFolderThatCannotBeMadeIsAnError)
{
    const QString path = writeBook(QStringLiteral("manual.epub"), bookEntries());
    // A regular file stands where the parent folder would have to be, so the unzip folder below it
    // cannot be created.
    ASSERT_TRUE(FixtureBuilders::writeFile(work.filePath(QStringLiteral("file")), "x"));
    BREpubParser parser;
    OVError error;
    EXPECT_FALSE(parser.readEpub(path, false, work.filePath(QStringLiteral("file/unzip")), &error));
    EXPECT_FALSE(error.description().isEmpty());
}

// Books a common converter made, as EPUB 2 and EPUB 3, checked when they were made.
TEST_F(EpubPackage, ConvertedBooksOfBothVersions)
{
    for (const char *name : {"handbook-epub2.epub", "handbook-epub3.epub"}) {
        OVError error;
        BREpubParser parser;
        // The remove flag has to stay false: these archives are test data used in place, and the
        // cover check below opens them again.
        const BRBookRef book = parser.readEpub(TestPaths::dataFile(QStringLiteral("epub/") + QLatin1String(name)), false, unzip, &error);
        ASSERT_TRUE(book) << name << ": " << error.description().toStdString();
        EXPECT_EQ(book->title(), QStringLiteral("Cabin Crew Handbook")) << name;
        EXPECT_EQ(book->authorName(), QStringLiteral("Flight Operations")) << name;
        EXPECT_EQ(book->metadata.language, QStringLiteral("de-DE")) << name;
        EXPECT_TRUE(book->uniqueIdentifier.value_or(QString()).startsWith(QStringLiteral("urn:uuid:"))) << name;
        ASSERT_TRUE(book->coverImage) << name;
        BREpubParser cover;
        EXPECT_EQ(cover.readCover(TestPaths::dataFile(QStringLiteral("epub/") + QLatin1String(name)), unzip, &error).size(), QSize(60, 80)) << name;
        // Three levels of headings: the flat list holds the first two.
        ASSERT_TRUE(book->tableOfContents && book->flatTableOfContents) << name;
        ASSERT_EQ(book->tableOfContents->size(), 3) << name;
        QStringList flat;
        for (const BRTocReferenceRef &entry : *book->flatTableOfContents)
            flat.append(entry->title.value_or(QString()));
        EXPECT_EQ(flat, QStringList({"Cabin Crew Handbook", "Safety", "Doors", "Service", "Drinks"})) << name;
        // Slides stands on the third level, so it is reached through the tree and does not appear
        // in the flat list above.
        const BRTocReferenceRef slides = book->tableOfContents->at(1)->children->first()->children->first();
        EXPECT_EQ(slides->title, QStringLiteral("Slides"));
        EXPECT_EQ(slides->fragmentID, QStringLiteral("slides"));
        ASSERT_TRUE(slides->resource) << name;
        EXPECT_TRUE(slides->resource->fullHref->endsWith(QStringLiteral("text/ch001.xhtml"))) << name;
        for (const Spine &item : book->spine.spineReferences)
            EXPECT_TRUE(item.resource->fullHref && QFileInfo(*item.resource->fullHref).isFile()) << name;
        EXPECT_GE(book->spine.spineReferences.size(), 3) << name;
    }
}

// Books Debian ships: their packages write the package vocabulary under a prefix and name
// chapters with fragments.
TEST_F(EpubPackage, DebianManuals)
{
    struct Case
    {
        const char *path;
        // nullptr for the title or the language means that the exact value is not checked. A title
        // still has to exist, and so does an author.
        const char *title;
        const char *language;
        // Exact counts that belong to the installed edition of each manual, so another edition may
        // need other numbers.
        int spine;
    };
    const Case cases[] = {
        {"/usr/share/doc/live-manual/epub/live-manual.en.epub", "Live Systems Manual", "en-US", 190},
        {"/usr/share/doc/live-manual/epub/live-manual.ja.epub", nullptr, "ja", 190},
        {"/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub", nullptr, nullptr, 125},
    };
    for (const Case &c : cases) {
        // An absent manual fails the test and does not skip it, so a machine that was not set up
        // is noticed.
        ASSERT_TRUE(QFileInfo::exists(QLatin1String(c.path))) << c.path << " (scripts/setup.sh installs it)";
        OVError error;
        BREpubParser parser;
        const BRBookRef book = parser.readEpub(QLatin1String(c.path), false, unzip, &error);
        ASSERT_TRUE(book) << c.path << ": " << error.description().toStdString();
        ASSERT_TRUE(book->title()) << c.path;
        if (c.title) {
            EXPECT_EQ(*book->title(), QLatin1String(c.title));
        }
        EXPECT_FALSE(book->authorName().value_or(QString()).isEmpty()) << c.path;
        if (c.language) {
            EXPECT_EQ(book->metadata.language, QLatin1String(c.language)) << c.path;
        }
        EXPECT_EQ(book->spine.spineReferences.size(), c.spine) << c.path;
        // Covers the items whose href has a fragment too: each has to lead to a real file, or the
        // chapter could not be shown.
        for (const Spine &item : book->spine.spineReferences)
            ASSERT_TRUE(item.resource->fullHref && QFileInfo(*item.resource->fullHref).isFile()) << c.path << " " << item.resource->href->toStdString();
        // Fatal, because the next lines dereference the contents.
        ASSERT_TRUE(book->tableOfContents) << c.path;
        EXPECT_GT(book->flatTableOfContents->size(), 10) << c.path;
        EXPECT_TRUE(book->tableOfContents->first()->resource) << c.path;
    }
}

} // namespace
