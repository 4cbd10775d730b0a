/*
 * Puts documents, e-forms and web links into a store, runs their indexers and checks the rows of
 * the index and what searches find in it. The usual path is add, save(), run the indexer, then
 * query. idsFor and kindIdsFor return the ids of matching rows, while documentationSearch and
 * kindSearch run the real search objects, which leave the search text as a mark on the items they
 * find. Indexing and searching finish later on the event loop, hence the waits. The remaining
 * tests cover the index manager and the database: reset, deletion, cancelling and the moment of
 * opening.
 */
#include "FullTextSearchFixture.h"

#include "documentation/search/OVCreateEFormIndexOperation.h"
#include "documentation/search/OVDocumentationFullTextSearch.h"
#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVFullTextSearch.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/search/OVIndexerEForms.h"
#include "documentation/search/OVIndexerWebLinks.h"
#include "model/CoreDataHelper.h"
#include "pdf/PVPageTextSource.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/FixtureBuilders.h"
#include "support/TestLogCapture.h"
#include "viewers/HTMLZip/OVHTMLZipManager.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sqlite3.h>

namespace {
// A PDF that Debian's documentation packages ship (libtasn1-doc, installed by scripts/setup.sh).
const QString debianPdf = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Counts the calls and does not just note them, so a test can tell a missing call from a repeated
// one.
class RecordingSearchDelegate : public OVDocumentationFullTextSearchDelegate
{
public:
    void didStartFullTextSearch() override { ++started; }
    void didFinishFullTextSearch() override { ++finished; }
    int started = 0;
    int finished = 0;
};
} // namespace

class FullTextIndex : public FullTextSearchFixture
{
protected:
    // Marks the versions whose index rows hold the text, as the documentation screens search.
    void documentationSearch(const QString &text)
    {
        OVDocumentationFullTextSearch search;
        RecordingSearchDelegate delegate;
        search.setDelegate(&delegate);
        search.setSearchText(text);
        search.start();
        // The search and its delegate are locals, and this wait keeps them alive until the finish
        // is reported. On a timeout the ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(TestWait::until([&] { return delegate.finished > 0; }));
    }
    void kindSearch(const QString &text, const QString &kind)
    {
        OVFullTextSearch search(text, kind);
        // Empty until the handler has run, which keeps "not called yet" apart from "called with
        // false".
        std::optional<bool> cancelled;
        search.searchWithCompletionHandler([&](bool value) { cancelled = value; });
        ASSERT_TRUE(TestWait::until([&] { return cancelled.has_value(); }));
        EXPECT_FALSE(*cancelled);
    }
    QString markOf(OVIndexItem *item) { return item->searchResult(); }
};

TEST_F(FullTextIndex, DebianPdfHtmlZipEFormAndLinkAreIndexedAndFoundByPrefix)
{
    ASSERT_TRUE(QFileInfo::exists(debianPdf)) << "scripts/setup.sh installs libtasn1-doc";
    DocumentVersion *pdf = addDocument(QStringLiteral("Asn"), QStringLiteral("libtasn1.pdf"), debianPdf);
    // The type is in capitals here and in small letters in other tests; both must be taken as a
    // zipped manual.
    DocumentVersion *html = addDocument(QStringLiteral("Manual"), QStringLiteral("manual.zip"),
                                        TestPaths::dataFile(QStringLiteral("search/crew-manual-htmlzip.zip")),
                                        QStringLiteral("HTMLZIP"));
    EReport *form = addEForm(QStringLiteral("Bird"), TestPaths::dataFile(QStringLiteral("search/eform-birdstrike.zip")));
    LinkListItem *link = addLink(QStringLiteral("Weather briefing"));
    save();

    OVIndexerDocumentation documentation;
    OVIndexerEForms eForms;
    OVIndexerWebLinks links;
    runIndexer(documentation);
    runIndexer(eForms);
    runIndexer(links);

    // One row for each of the four items, whatever the number of pages or files behind it.
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 4u);
    for (OVIndexItem *item : std::initializer_list<OVIndexItem *>{pdf, html, form, link}) {
        EXPECT_TRUE(item->isIndexed()) << item->indexType().toStdString();
    }
    // The second asterisk also catches names that go on after the extension, such as a leftover
    // temporary file.
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaIndexFolderPath()).entryList({QStringLiteral("*.indx*")}, QDir::Files).isEmpty())
        << "index files are deleted once read";

    // Prefixes of words of the page text, of an HTML file in a sub-folder, of the metadata.
    EXPECT_EQ(idsFor(OVFullTextQuery::documentationExpression(QStringLiteral("libtas"))), QStringList{pdf->ovUIID()});
    // Three rules in one query: case does not matter, the words must follow each other in this
    // order, and the last may be the beginning of a word.
    EXPECT_EQ(idsFor(OVFullTextQuery::documentationExpression(QStringLiteral("holdover TIMES fo"))), QStringList{html->ovUIID()});
    EXPECT_EQ(idsFor(OVFullTextQuery::documentationExpression(QStringLiteral("pressuri"))), QStringList{html->ovUIID()});
    EXPECT_TRUE(idsFor(OVFullTextQuery::documentationExpression(QStringLiteral("times holdover"))).isEmpty())
        << "two words match only next to each other in that order";
    // The link was added with a title alone, so a missing field written as the word "null" would
    // be found here.
    EXPECT_TRUE(kindIdsFor(QStringLiteral("LinkListItem"), QStringLiteral("null")).isEmpty())
        << "an absent value is indexed as the empty text";

    documentationSearch(QStringLiteral("Pressuri"));
    // The mark is the search text as typed, with its capital P, and not the word that matched.
    EXPECT_EQ(markOf(html), QStringLiteral("Pressuri"));
    EXPECT_TRUE(markOf(pdf).isEmpty());
    EXPECT_TRUE(markOf(form).isEmpty()) << "the documentation search marks only versions";

    kindSearch(QStringLiteral("windsh"), QStringLiteral("EReport"));
    EXPECT_EQ(markOf(form), QStringLiteral("windsh"));
    // A search that does not find the form leaves its mark alone. A mark therefore tells of the
    // last search that matched the item, not of the last one that ran.
    kindSearch(QStringLiteral("holdover"), QStringLiteral("EReport"));
    EXPECT_EQ(markOf(form), QStringLiteral("windsh")) << "a word of another kind's rows finds no eForm";
    kindSearch(QStringLiteral("weath"), QStringLiteral("LinkListItem"));
    EXPECT_EQ(markOf(link), QStringLiteral("weath"));
}

TEST_F(FullTextIndex, AnHtmlZipIsIndexedFromTheArchiveAsFromTheViewersExpandedFolder)
{
    using FixtureBuilders::ZipEntry;
    // One zip whose manifest names its table of contents (a name in another case, a page named
    // twice, a heading, a name that leads out), one whose manifest only lists pages, and one with
    // neither, whose HTML files in path order are the pages; files below "_..." stay out of the
    // file map.
    struct Case
    {
        const char *label;
        QList<ZipEntry> entries;
        QString expected;
    };
    // In the first case "pages/Intro.HTML#top" loses its fragment and matches pages/intro.html
    // whatever the case. The second mention of that page adds nothing, and neither do the heading
    // without a file and the path that leads out. Page texts join without a gap, but paragraphs
    // within a page are separated by a space, so "Bravo" and " page " have two spaces between
    // them. In the second case the manifest's order puts Zulu before Alpha, and the picture is
    // skipped. In the third, a/c.xhtml sorts before b.html.
    const QList<Case> cases = {
        {"toc document",
         {ZipEntry::file("manifest.xml", "<manifest toc=\"toc.xml\"/>"),
          ZipEntry::file("toc.xml", "<contents><chapter title=\"One\" file=\"pages/Intro.HTML#top\">"
                                    "<chapter file=\"pages/b.htm\"/><chapter file=\"pages/intro.html\"/></chapter>"
                                    "<chapter title=\"Heading\"/><chapter file=\"../secret.html\"/></contents>"),
          ZipEntry::file("./pages/intro.html", "<p>Holdover intro</p>"), ZipEntry::file("pages/b.htm", "<p>Bravo</p><p> page </p>")},
         QStringLiteral("Holdover introBravo  page ")},
        {"listed items",
         {ZipEntry::file("manifest.xml", "<manifest><item href=\"z.html\"/><item href=\"a.html#x\"/><item href=\"pic.png\"/></manifest>"),
          ZipEntry::file("a.html", "<p>Alpha</p>"), ZipEntry::file("z.html", "<p>Zulu</p>"), ZipEntry::file("b.html", "<p>Not listed</p>")},
         QStringLiteral("ZuluAlpha")},
        {"every page",
         {ZipEntry::file("b.html", "<p>Bravo</p>"), ZipEntry::directory("a/"), ZipEntry::file("a/c.xhtml", "<p>Charlie</p>"),
          ZipEntry::file("notes.txt", "Notes")},
         QStringLiteral("CharlieBravo")},
    };
    // Reads the stored text over a separate read-only connection, since the query helpers return
    // ids and not content. "(no row)" keeps a missing row apart from a row with empty text.
    auto rowContent = [this](const QString &id) {
        sqlite3 *db = nullptr;
        QString content = QStringLiteral("(no row)");
        sqlite3_open_v2(database()->path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        const QByteArray key = id.toUtf8();
        // The conditions run from left to right, so the column is read only once a row has been
        // reached. SQLITE_TRANSIENT makes SQLite take its own copy of the key.
        if (sqlite3_prepare_v2(db, "SELECT content FROM orvantaIndex WHERE indexId = ?1", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            content = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // sqlite3_finalize accepts null, so a failed prepare needs no extra branch. It has to come
        // before the close, because sqlite3_close refuses a connection that still has open
        // statements.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return content;
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString zip = appHome().path(QStringLiteral("doc%1.zip").arg(++n));
        ASSERT_TRUE(FixtureBuilders::writeZip(zip, c.entries));
        DocumentVersion *version = addDocument(QStringLiteral("Zip%1").arg(n), QStringLiteral("doc.zip"), zip, QStringLiteral("htmlzip"));
        save();
        // A new capture for each case, so a refusal logged for one zip is not blamed on the next.
        TestLogCapture log;
        OVIndexerDocumentation indexer;
        runIndexer(indexer);
        EXPECT_EQ(rowContent(version->ovUIID()), c.expected);
        EXPECT_FALSE(log.contains(QStringLiteral("is left out of the index"))) << "no page was refused";
        const QString folder = version->workingFolder().toLocalFile();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "indexing writes no expanded copy";

        // Once the viewer has expanded the zip, its folder is read, with the same text.
        ASSERT_TRUE(OVHTMLZipManager(version->filePath(), folder).prepareHTMLZipSynchronously());
        // Both traces of the first run have to go. With the row removed, the check below can
        // succeed only on a newly written one, and the cleared flag makes the indexer take the
        // version again.
        ASSERT_TRUE(database()->removeEntry(version->ovUIID()));
        version->setIsIndexed(false);
        save();
        runIndexer(indexer);
        EXPECT_EQ(rowContent(version->ovUIID()), c.expected);
    }
}

TEST_F(FullTextIndex, HostileSearchTextsAreHarmlessAndNeverWiden)
{
    DocumentVersion *html = addDocument(QStringLiteral("Manual"), QStringLiteral("manual.zip"),
                                        TestPaths::dataFile(QStringLiteral("search/crew-manual-htmlzip.zip")),
                                        QStringLiteral("htmlzip"));
    // The link shares "holdover" and "cabin" with the manual, so a search that becomes wider than
    // intended has a second row to hit.
    LinkListItem *link = addLink(QStringLiteral("Cabin log"), QStringLiteral("holdover notes"));
    save();
    OVIndexerDocumentation documentation;
    OVIndexerWebLinks links;
    runIndexer(documentation);
    runIndexer(links);
    ASSERT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 2u);

    const QString manual = html->ovUIID();
    const QString cabin = link->ovUIID();
    // The two lists differ because the documentation expression does not limit the kind:
    // "(holdover" also finds the row of the link. The kind search returns links only. Operators
    // count as plain words or separators: "holdover OR cabin" looks for these three words in a row
    // and finds nothing, while "cabin -pressurisation" means the two words next to each other,
    // which the manual has and the link has not.
    const struct
    {
        const char *text;
        QStringList documentation; // rows the documentation search finds
        QStringList cabinLinks;    // web links the kind search finds
    } cases[] = {
        {"\"", {}, {}},
        {"*", {}, {}},
        {"\"holdover\" OR \"pressurisation", {}, {}},
        {"holdover OR cabin", {}, {}},
        {"(holdover", {manual, cabin}, {cabin}},
        {"holdover) OR (indexType:Version", {}, {}},
        {"cabin NEAR checklist", {}, {}},
        {"cabin NEAR/3 pressurisation", {}, {}},
        {"-cabin", {manual, cabin}, {cabin}},
        {"cabin -pressurisation", {manual}, {}},
        {"content:holdover", {}, {}},
        {"indexType:Version", {}, {}},
        {"metadata:*", {}, {}},
        {"version*", {manual}, {}},
        {"'; DROP TABLE orvantaIndex; --", {}, {}},
        {"\"\"\"\"", {}, {}},
        {"cabin\"pressurisation", {manual}, {}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList found = idsFor(OVFullTextQuery::documentationExpression(text));
        // Both lists are sorted because the order of the rows is not part of the expectation.
        found.sort();
        QStringList expected = c.documentation;
        expected.sort();
        EXPECT_EQ(found, expected) << c.text;
        EXPECT_EQ(kindIdsFor(QStringLiteral("LinkListItem"), text), c.cabinLinks) << c.text;
        // Runs the same text through the real search object too; the helper checks that it ends
        // and does not report itself cancelled.
        kindSearch(text, QStringLiteral("LinkListItem"));
    }
    // Both rows are still there after every text, including the one that spells out a DROP TABLE
    // statement.
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 2u) << "the table is untouched";
}

TEST_F(FullTextIndex, DamagedAndEncryptedPdfsFailTheirItemAndIndexingGoesOn)
{
    const QString plain = appHome().path(QStringLiteral("plain.pdf"));
    // Three pages with known words, so that the joining of page texts can be checked below. This
    // file is also the source of the encrypted one.
    writePdf(plain, {QStringLiteral("Runway alpha"), QStringLiteral("Taxiway bravo"), QStringLiteral("Apron charlie")});
    const QString encrypted = appHome().path(QStringLiteral("encrypted.pdf"));
    {
        QPDF source;
        source.processFile(QFile::encodeName(plain).constData());
        // The writer keeps the name until it writes: the bytes must outlive the statement.
        const QByteArray encryptedName = QFile::encodeName(encrypted);
        QPDFWriter writer(source, encryptedName.constData());
        // The user password is not empty, so the file cannot be opened without one. With an empty
        // user password PDF readers would open it without asking.
        writer.setR6EncryptionParameters("crew", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
        writer.write();
    }
    const QString damaged = appHome().path(QStringLiteral("damaged.pdf"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header is right, but the catalog points to object 2, which does not follow, and
        // there is no cross-reference table or trailer.
        file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ngarbage runway");
    }
    DocumentVersion *good = addDocument(QStringLiteral("Good"), QStringLiteral("good.pdf"), plain);
    DocumentVersion *locked = addDocument(QStringLiteral("Locked"), QStringLiteral("locked.pdf"), encrypted);
    DocumentVersion *broken = addDocument(QStringLiteral("Broken"), QStringLiteral("broken.pdf"), damaged);
    // A stale index file from an interrupted run must not stand in for the good document's text.
    QFile stale(OVIndexerDocumentation::indexFilePathForVersion(good));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stalewords");
    // Closing flushes the words to disk, so the indexer really finds a leftover file in the place
    // where its own would go.
    stale.close();
    save();

    TestLogCapture log;
    OVIndexerDocumentation documentation;
    runIndexer(documentation);

    // Page one ends in "alpha" and page two starts with "Taxiway", which the index sees as the
    // single word "alphataxiway".
    EXPECT_EQ(idsFor(OVFullTextQuery::documentationExpression(QStringLiteral("runway alphataxiway"))), QStringList{good->ovUIID()})
        << "page texts follow each other directly";
    EXPECT_TRUE(idsFor(OVFullTextQuery::documentationExpression(QStringLiteral("stalewords"))).isEmpty());
    // One row, for the good document: a failed item leaves no empty row behind.
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 1u);
    for (DocumentVersion *version : {locked, broken}) {
        EXPECT_FALSE(version->isIndexed());
        EXPECT_EQ(version->indexingStarted().toInt(), 1) << "counted, so a file that always fails is given up";
    }
    EXPECT_TRUE(good->isIndexed());
    EXPECT_TRUE(log.contains(QStringLiteral("Error on indexing document: Locked")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error on indexing document: Broken")));

    // Failed items come back in later runs until they have failed three times.
    for (int run = 2; run <= 4; ++run)
        runIndexer(documentation);
    // The first run counted 1, and the second and third bring it to 3. The fourth run leaves the
    // item alone, so the number stays there.
    EXPECT_EQ(locked->indexingStarted().toInt(), 3);
}

TEST_F(FullTextIndex, ResetEmptiesTheTableAndMarksEveryItemNotIndexed)
{
    DocumentVersion *html = addDocument(QStringLiteral("Manual"), QStringLiteral("manual.zip"),
                                        TestPaths::dataFile(QStringLiteral("search/crew-manual-htmlzip.zip")),
                                        QStringLiteral("htmlzip"));
    LinkListItem *link = addLink(QStringLiteral("Cabin log"));
    save();
    auto *documentation = new OVIndexerDocumentation;
    auto *links = new OVIndexerWebLinks;
    // Takes both indexers as children and deletes them when the test ends.
    QObject owner;
    documentation->setParent(&owner);
    links->setParent(&owner);
    OVIndexManager *manager = OVIndexManager::sharedIndexManager();
    manager->registerModuleIndexer(documentation);
    manager->registerModuleIndexer(links);
    manager->startAll();
    // State 2 is the one reached when indexing has finished. The row count is checked along with
    // it, so that the wait ends on a complete index.
    ASSERT_TRUE(TestWait::until([&] { return manager->indexState() == 2 && manager->indexEntriesCount() == 2; }, 60000));
    EXPECT_EQ(manager->indexProgress(), 1.0);

    manager->resetIndex();
    EXPECT_EQ(manager->indexEntriesCount(), 0u);
    EXPECT_TRUE(manager->indexDatabase()->entriesCount().has_value()) << "the table exists again";
    // The rows are gone as soon as resetIndex() returns, but the flags on the items are read after
    // the event loop has had a turn.
    TestWait::processEventsFor(20);
    EXPECT_FALSE(html->isIndexed());
    EXPECT_FALSE(link->isIndexed());

    // A logout, which names the leaving user as the session posts it, resets too; a bare
    // notification of that name does not.
    manager->startAll();
    // Fills the index again, so that the logout below has something to remove.
    ASSERT_TRUE(TestWait::until([&] { return manager->indexState() == 2 && manager->indexEntriesCount() == 2; }, 60000));
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserWillLogoutNotification"));
    EXPECT_EQ(manager->indexEntriesCount(), 2u);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(QStringLiteral("OVUserWillLogoutNotification"),
                                                                     QStringLiteral("crew1"));
    EXPECT_EQ(manager->indexEntriesCount(), 0u);
}

TEST(FullTextText, EFormTemplateLeavesOutEmbeddedImagesOnly)
{
    const QString longImage = QStringLiteral("data:image/png;base64,") + QString(98, QLatin1Char('A')); // 120 characters
    const QString shortImage = QStringLiteral("data:image/png;base64,") + QString(68, QLatin1Char('B')); // 90 characters
    const QString xml = QStringLiteral("<form><a>Bird strike</a><b>%1</b><c>%2</c><d>  </d><e> tail </e></form>").arg(longImage, shortImage);
    // The pieces are joined by one space. The long image and the element holding nothing but
    // blanks are dropped without leaving a gap, while " tail " keeps its own blanks, so two spaces
    // stand before it. The image of 90 characters stays and the one of 120 goes.
    EXPECT_EQ(OVCreateEFormIndexOperation::eFormTextOfTemplate(xml.toUtf8()),
              QStringLiteral("Bird strike ") + shortImage + QStringLiteral("  tail "));
    // Input that is not markup still yields its readable words, and empty input yields an empty
    // text and no failure.
    EXPECT_TRUE(OVCreateEFormIndexOperation::eFormTextOfTemplate("\x01\x02 not html <<<").contains(QStringLiteral("not html")));
    EXPECT_TRUE(OVCreateEFormIndexOperation::eFormTextOfTemplate(QByteArray()).isEmpty());
}

TEST(FullTextPdf, PageTextSourceReadsPagesAndReportsAMissingFile)
{
    TestAppHome home;
    OVError error;
    // A failed open returns null and gives the reason through the error argument.
    EXPECT_EQ(PVPageTextSource::open(home.path(QStringLiteral("missing.pdf")), &error), nullptr);
    EXPECT_EQ(error.code(), PVPageTextSource::ErrorCannotOpen);
    const QString path = home.path(QStringLiteral("two.pdf"));
    FullTextSearchFixture::writePdf(path, {QStringLiteral("First page"), QStringLiteral("Second page")});
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(path, &error);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->pageCount(), 2);
    // Pages count from 0, so 1 is the second page. An index equal to the page count gives an empty
    // text and not a failure.
    EXPECT_TRUE(source->textForPage(1).contains(QStringLiteral("Second page")));
    EXPECT_TRUE(source->textForPage(2).isEmpty());
}

TEST_F(FullTextSearchFixture, WritingAnItemAgainReplacesItsOneRow)
{
    const QString id = QStringLiteral("0B6F1C2E-5A4D-4E8F-9C3B-1D2E3F405162");
    // Cut at the hyphens, an id becomes five terms, and these two differ in the last one alone.
    // The key "--" has no term at all. A lookup by matching words would confuse the first two and
    // miss the third, so the rows have to be found by the exact id.
    const QString other = QStringLiteral("0B6F1C2E-5A4D-4E8F-9C3B-1D2E3F405163"); // shares four of five terms
    for (const QString &key : {id, other, QStringLiteral("--")}) {
        ASSERT_TRUE(database()->writeEntry(key, QStringLiteral("EReport"), QStringLiteral("first"), QString()));
        ASSERT_TRUE(database()->writeEntry(key, QStringLiteral("EReport"), QStringLiteral("second"), QStringLiteral("text")));
    }
    // Three keys were written twice each, so three rows and not six show that the second write
    // replaced the first.
    EXPECT_EQ(database()->entriesCount(), 3);
    EXPECT_TRUE(idsFor(QStringLiteral("first")).isEmpty());
    EXPECT_EQ(database()->entryExists(id), true);
    ASSERT_TRUE(database()->removeEntry(id));
    EXPECT_EQ(database()->entryExists(id), false);
    EXPECT_EQ(database()->entryExists(other), true) << "a similar id keeps its row";
    ASSERT_TRUE(database()->removeEntry(QStringLiteral("--")));
    // Of the three rows two were removed by id, which leaves the one of the similar id.
    EXPECT_EQ(database()->entriesCount(), 1);
}

namespace {
// An indexer that stays in the state a test puts it in.
class ManualIndexer : public OVModuleIndexer
{
public:
    // Does no work and posts no finish, so the indexer stays in Indexing until it is stopped or a
    // test moves it on.
    void startIndexing() override
    {
        ++starts;
        setIndexState(Indexing);
    }
    void stopIndexing() override
    {
        ++stops;
        setIndexState(Finished);
    }
    void reset() override { ++resets; }
    // Changes the state from outside without counting as a start or a stop.
    void setState(int state) { setIndexState(state); }
    int starts = 0;
    int stops = 0;
    int resets = 0;
};
} // namespace

TEST_F(FullTextSearchFixture, ManagerStartsStopsAndResetsIndexersTogether)
{
    OVIndexManager *manager = OVIndexManager::sharedIndexManager();
    manager->startAll();
    EXPECT_EQ(manager->indexState(), 0) << "no indexer, nothing to start";

    ManualIndexer first, second;
    manager->registerModuleIndexer(&first);
    // Registered twice on purpose: the list must hold it once, or it would be started and stopped
    // twice.
    manager->registerModuleIndexer(&first);
    manager->registerModuleIndexer(&second);
    EXPECT_EQ(manager->moduleIndexers().size(), 2);

    manager->stopAll();
    EXPECT_EQ(first.stops, 0) << "nothing runs, nothing to stop";
    // Only the first indexer is made to run, to see how the manager treats a mixed group.
    first.setState(OVModuleIndexer::Indexing);
    manager->startAll();
    EXPECT_EQ(second.starts, 0) << "one indexer still runs: no new start";
    // One running indexer is enough for stopAll() to reach both, so the second counts a stop
    // although it was never started.
    manager->stopAll();
    EXPECT_EQ(first.stops, 1);
    EXPECT_EQ(second.stops, 1);
    EXPECT_EQ(manager->indexState(), 2);
    EXPECT_EQ(manager->indexProgress(), 1.0);

    manager->startAll();
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 1);
    // Lets pending events run before the manager's state is read.
    TestWait::processEventsFor(10);
    // State 1 while the indexers run, against 0 before the first start and 2 once they have
    // finished.
    EXPECT_EQ(manager->indexState(), 1);
    manager->resetIndex();
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(second.resets, 1);
    EXPECT_EQ(manager->state(), 0) << "a reset stops indexing first";
}

TEST_F(FullTextSearchFixture, CancelledSearchesReportAtOnce)
{
    OVFullTextSearch search(QStringLiteral("cabin"), QStringLiteral("LinkListItem"));
    QList<bool> calls;
    search.searchWithCompletionHandler([&](bool cancelled) { calls << cancelled; });
    search.cancel();
    // Read before the event loop runs, so the completion must have been called within cancel()
    // itself. value() with a default turns a missing call into a failed check and not into an
    // access past the end.
    EXPECT_EQ(calls.value(0, false), true);
    TestWait::processEventsFor(50);
    search.cancel();
    EXPECT_EQ(calls.count(true), 2) << "every cancel calls the completion with true";

    OVDocumentationFullTextSearch documentation;
    RecordingSearchDelegate delegate;
    documentation.setDelegate(&delegate);
    documentation.cancel();
    // cancel() before start() must not report a finish, because no start was reported either.
    EXPECT_EQ(delegate.finished, 0) << "nothing to cancel";
    documentation.setSearchText(QStringLiteral("cabin"));
    documentation.start();
    // The start is reported within start() itself, while the finish arrives later and has to be
    // waited for.
    EXPECT_EQ(delegate.started, 1);
    ASSERT_TRUE(TestWait::until([&] { return delegate.finished == 1; }));
}

TEST_F(FullTextSearchFixture, DeletingAnIndexedItemRemovesItsRowOnly)
{
    LinkListItem *kept = addLink(QStringLiteral("Cabin log"));
    LinkListItem *gone = addLink(QStringLiteral("Crew roster"));
    // A document has no row of its own here; it serves as the deletion that must leave the index
    // alone.
    Document *document = Document::insertNewObjectInContext(context);
    document->setFileID(QStringLiteral("unrelated"));
    save();
    OVIndexerWebLinks links;
    OVIndexManager::sharedIndexManager()->registerModuleIndexer(&links);
    runIndexer(links);
    ASSERT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 2u);
    const QString keptId = kept->ovUIID();

    ASSERT_TRUE(context->deleteObject(document));
    save();
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 2u) << "other entities touch no row";
    ASSERT_TRUE(context->deleteObject(gone));
    // The count is checked after the save, once the deletion has been committed to the store.
    save();
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 1u);
    EXPECT_EQ(database()->entryExists(keptId), true);
}

namespace {
// Uses the plain app home and not the search fixture, so that the test decides by itself when the
// index is first asked for.
class FullTextIndexOpening : public TestAppHomeFixture
{
};
} // namespace

// The index file is no business of the first screen: it opens once that has painted, or earlier
// when someone asks for it; after a removal it stays closed until it is set up again.
TEST_F(FullTextIndexOpening, TheIndexOpensAfterTheFirstPaintOrOnFirstUse)
{
    const QString path = OVIndexManager::indexDatabasePath();
    // The gate has to be closed before the manager is created; otherwise the manager would find
    // nothing to wait for.
    OVFirstPaintGate::awaitFirstPaint();
    OVIndexManager *manager = OVIndexManager::sharedIndexManager();
    // Gives queued work a chance to run, so that the next check would catch an opening that was
    // merely postponed to the event loop.
    TestWait::processEventsFor(10);
    EXPECT_FALSE(QFileInfo::exists(path)) << "opened before the first paint";
    OVFirstPaintGate::firstPaintDone();
    // Checked without waiting: the file must exist by the time firstPaintDone() returns.
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_NE(manager->indexDatabase(), nullptr);

    manager->removeIndexDB();
    EXPECT_EQ(manager->indexDatabase(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a removed index is not made again by a reader";
    manager->setupIndexDB();
    ASSERT_NE(manager->indexDatabase(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(path));

    // Puts things back to a first launch: the manager is dropped before its file is removed, and
    // the gate is closed again before a new manager is created.
    OVIndexManager::resetSharedIndexManager();
    QFile::remove(path);
    OVFirstPaintGate::awaitFirstPaint();
    std::shared_ptr<OVIndexDatabase> early = OVIndexManager::sharedIndexManager()->indexDatabase();
    ASSERT_NE(early, nullptr) << "a reader before the first paint opens it";
    EXPECT_TRUE(early->writeEntry(QStringLiteral("id"), QStringLiteral("EReport"), QStringLiteral("t"), QStringLiteral("body")));
    OVFirstPaintGate::firstPaintDone();
    // Compares the pointers: the first paint must find the database that the early reader opened
    // and not open a second one. The count of 1 below shows that the row written before the paint
    // is still there.
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexDatabase(), early) << "opened once";
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 1u);
}
