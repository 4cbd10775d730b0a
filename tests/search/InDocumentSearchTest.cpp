/*
 * Checks the text searches from the inside out: first the matcher that counts text nodes, then the
 * table of contents that supplies file names, then the HTML, briefing and PDF searches, and last
 * the removal and stopping of index work. The searches run apart from the test's own flow, so a
 * test starts one, waits for its end and only then compares what was found. For the HTML and
 * briefing searches, recording delegates keep the callbacks as plain strings, which makes order
 * and repetition easy to compare.
 */
#include "FullTextSearchFixture.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/search/OVBriefingFullTextSearch.h"
#include "documentation/search/OVDocumentationFullTextSearch.h"
#include "documentation/search/OVFileReader.h"
#include "documentation/search/OVFullTextSearchResult.h"
#include "documentation/search/OVHTMLFullTextSearch.h"
#include "documentation/search/OVIndexer.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/search/OVIndexerWebLinks.h"
#include "documentation/search/OVPDFTextSearchOperation.h"
#include "documentation/search/OVTextNodeMatcher.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "viewers/HTMLZip/OVHTMLZipManager.h"
#include "viewers/HTMLZip/OVXMLTOCManager.h"

#include <QMutex>
#include <QThread>

namespace {
// Creates missing parent folders and replaces an existing file. The QFile closes when it goes out
// of scope, so the bytes are written out before a search can open the path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Start, find and finish go into one list, so a single comparison proves both their content and
// their order. The lock allows callbacks on another thread than the one that reads events().
class RecordingHTMLSearchDelegate : public OVHTMLFullTextSearchDelegate
{
public:
    void didStartSearchForTerm(const QString &term) override { record(QStringLiteral("start ") + term); }
    void didFindText(const OVFullTextSearchResult &result) override
    {
        // Two matching nodes in b.html for FUEL are logged as "found b.html 2 FUEL".
        record(QStringLiteral("found %1 %2 %3").arg(result.fileName).arg(result.matchescount).arg(result.searchText));
    }
    void didFinishSearchForTerm(const QString &term) override { record(QStringLiteral("finish ") + term); }
    QStringList events() const
    {
        QMutexLocker locker(&lock);
        return log;
    }

private:
    void record(const QString &event)
    {
        QMutexLocker locker(&lock);
        log.append(event);
    }
    // Mutable because the const events() has to lock it.
    mutable QMutex lock;
    QStringList log;
};

class RecordingBriefingSearchDelegate : public OVBriefingFullTextSearchDelegate
{
public:
    void didStartSearchForTerm(const QString &) override {}
    void didFindText(const QString &searchString, BriefingDocument *document) override
    {
        QMutexLocker locker(&lock);
        EXPECT_EQ(QThread::currentThread(), qApp->thread()) << "finds are reported where the store's documents live";
        // The id is copied out as text here, so the log stays readable after the document has been
        // deleted.
        found.append(searchString + QLatin1Char(' ') + document->ovUIID());
    }
    void didFinishSearchForTerm(const QString &term) override
    {
        // The finished list is used without the lock, which holds only as long as this callback
        // runs on the GUI thread, where the tests read the list.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        finished.append(term);
    }
    QStringList foundSoFar()
    {
        QMutexLocker locker(&lock);
        return found;
    }
    QMutex lock;
    QStringList found;
    QStringList finished;
};
} // namespace

TEST(InDocumentMatch, CountsTextNodesThatHoldTheLowercasedString)
{
    const struct
    {
        const char *html;
        const char *search;
        // Counts nodes, not occurrences: "flight and flight again" is one node and gives 1. A word
        // split by markup, as in "<b>fl</b>ight", lies in two nodes that each hold a part, and
        // gives 0.
        int count;
    } cases[] = {
        {"<p>FLIGHT PLAN</p>", "flight", 1},
        {"<p>flight and flight again</p>", "flight", 1},
        {"<p>Flight</p><div>in flight</div><p>none</p>", "FLIGHT", 2},
        {"<p><b>fl</b>ight</p>", "flight", 0},
        {"<p>\xc3\x89T\xc3\x89</p>", "\xc3\xa9t\xc3\xa9", 0},       // only A to Z are folded in the document
        {"<p>\xc3\xa9t\xc3\xa9</p>", "\xc3\x89T\xc3\x89", 1},       // the search string is lowercased fully
        {"<p>the captain's seat</p>", "captain's", 1},             // an apostrophe is a plain character
        {"<p>say \"hi\"</p>", "\"hi\"", 1},
        {"<p>a</p><p>b</p>", "') or contains(.,'", 0},
        {"not even html \x01\x02", "even", 1},
        {"", "x", 0},
    };
    // The document goes in as raw UTF-8 bytes while the search text is decoded first, so the
    // accented cases also cover the decoding of the document.
    for (const auto &c : cases)
        EXPECT_EQ(OVTextNodeMatcher::matchCount(QByteArray(c.html), QString::fromUtf8(c.search)), c.count) << c.html;
}

TEST(InDocumentMatch, ResultDescriptionNamesTextCountAndFile)
{
    // The factory takes only name and count; the search text is set separately. The "i" after the
    // 3 is a literal part of the expected description.
    OVFullTextSearchResult result = OVFullTextSearchResult::searchResultWithFileName(QStringLiteral("a.html"), 3);
    result.searchText = QStringLiteral("Fuel");
    EXPECT_EQ(result.description(), QStringLiteral("Search text:Fuel \n matches:3i \n fileName:a.html"));
}

TEST_F(FullTextSearchFixture, HTMLZipTableOfContentsNamesEachFileOnceAndStaysInItsFolder)
{
    const QString folder = appHome().path(QStringLiteral("expanded"));
    writeFile(folder + QStringLiteral("/manifest.xml"), "<manifest toc=\"toc.xml\" displayName=\"Ops\"/>");
    // The first two chapters lead to the same page: "pages/Intro.HTML#top" loses its fragment and
    // takes the case of the file on disk, which makes it equal to "pages/intro.html". The "Two"
    // chapter names its page with href instead of file.
    writeFile(folder + QStringLiteral("/toc.xml"),
              "<contents><chapter title=\"One\" file=\"pages/Intro.HTML#top\">"
              "<chapter title=\"Again\" file=\"pages/intro.html\"/><chapter title=\"Two\" href=\"pages/b.htm\"/></chapter>"
              "<chapter title=\"Heading\"/><chapter title=\"Out\" file=\"../secret.html\"/></contents>");
    writeFile(folder + QStringLiteral("/pages/intro.html"), "<p>Intro</p>");
    writeFile(folder + QStringLiteral("/pages/b.htm"), "<p>B</p>");
    OVHTMLZipManager zip(appHome().path(QStringLiteral("none.zip")), folder);
    ASSERT_TRUE(zip.prepareHTMLZipSynchronously()) << "a folder that holds files is not expanded again";
    EXPECT_EQ(zip.displayName(), QStringLiteral("Ops"));
    OVXMLTOCManager toc(zip.tocPath(), zip.htmlFileMap());
    ASSERT_TRUE(toc.parseOVTOC());
    // The top level holds One, Heading and Out. Heading has no file, so it counts as a node but
    // adds nothing to the file list. "../secret.html" is listed as written, since this list does
    // not filter by folder.
    ASSERT_EQ(toc.nodes().size(), 3);
    EXPECT_EQ(toc.nodes().first().children.size(), 2);
    EXPECT_EQ(toc.allHTMLFiles(), (QStringList{QStringLiteral("pages/intro.html"), QStringLiteral("pages/b.htm"), QStringLiteral("../secret.html")}))
        << "the case of a name is mended through the file map, each file once";

    // Without a table-of-contents document the listed pages, or else every HTML file, are chapters.
    const QString plain = appHome().path(QStringLiteral("plain"));
    // b.html is written first but expected second, after a/c.xhtml, and the image must not become
    // a chapter.
    writeFile(plain + QStringLiteral("/b.html"), "<p>b</p>");
    writeFile(plain + QStringLiteral("/a/c.xhtml"), "<p>c</p>");
    writeFile(plain + QStringLiteral("/image.png"), "png");
    OVHTMLZipManager plainZip(QString(), plain);
    ASSERT_TRUE(plainZip.prepareHTMLZipSynchronously());
    OVXMLTOCManager plainToc(plainZip.tocPath(), plainZip.htmlFileMap());
    plainToc.parseOVTOC();
    EXPECT_EQ(plainToc.allHTMLFiles(), (QStringList{QStringLiteral("a/c.xhtml"), QStringLiteral("b.html")}));

    // Neither the archive nor the folder exists, so there is nothing to expand and nothing to
    // reuse.
    OVHTMLZipManager missing(appHome().path(QStringLiteral("missing.zip")), appHome().path(QStringLiteral("empty")));
    EXPECT_FALSE(missing.prepareHTMLZipSynchronously());
}

TEST_F(FullTextSearchFixture, HTMLSearchReportsFilesInNameOrderBetweenStartAndFinish)
{
    const QString folder = appHome().path(QStringLiteral("doc"));
    writeFile(folder + QStringLiteral("/b.html"), "<p>Fuel check</p><p>fuel</p>");
    writeFile(folder + QStringLiteral("/a.html"), "<p>Refuel</p>");
    writeFile(folder + QStringLiteral("/c.html"), "<p>nothing</p>");
    writeFile(folder + QStringLiteral("/notes.txt"), "<p>fuel</p>");
    writeFile(appHome().path(QStringLiteral("outside.html")), "<p>fuel</p>");
    // The chapters are deliberately out of name order and include a text file, a file that does
    // not exist and one outside the folder that does contain the word.
    writeFile(folder + QStringLiteral("/toc.xml"),
              "<toc><chapter file=\"c.html\"/><chapter file=\"b.html\"/><chapter file=\"notes.txt\"/>"
              "<chapter file=\"a.html\"/><chapter file=\"gone.html\"/><chapter file=\"../outside.html\"/></toc>");
    OVXMLTOCManager toc(folder + QStringLiteral("/toc.xml"), {});
    ASSERT_TRUE(toc.parseOVTOC());

    OVHTMLFullTextSearch search;
    RecordingHTMLSearchDelegate delegate;
    search.setDelegate(&delegate);
    search.setTocManager(&toc);
    search.setInputStreamPath(folder);
    // Called for its effect on the file list, not for its return value. The table of contents and
    // the folder are set before it, and files() is read after it.
    search.documentsPath();
    // Six chapters less notes.txt. The missing and the outside file still count here and drop out
    // only during the search.
    EXPECT_EQ(search.files().size(), 5) << "only .html, .htm and .xhtml names";
    search.setSearchString(QStringLiteral("FUEL"));
    search.startSearchOperation();
    // The delegate is declared after the search and so destroyed before it. The run must be over
    // before the events are compared and the scope ends.
    search.waitUntilFinished();
    // "Refuel" matches because the text may stand inside a word. b.html counts 2 for its two
    // paragraphs, and the term is reported in the case it was typed.
    EXPECT_EQ(delegate.events(), (QStringList{QStringLiteral("start FUEL"), QStringLiteral("found a.html 1 FUEL"),
                                              QStringLiteral("found b.html 2 FUEL"), QStringLiteral("finish FUEL")}));

    // A document without HTML files still hears the finish after the start.
    OVXMLTOCManager none(appHome().path(QStringLiteral("no-toc.xml")), {});
    none.parseOVTOC();
    OVHTMLFullTextSearch empty;
    RecordingHTMLSearchDelegate quiet;
    empty.setDelegate(&quiet);
    empty.setTocManager(&none);
    empty.documentsPath();
    empty.setSearchString(QStringLiteral("x"));
    empty.startSearchOperation();
    empty.waitUntilFinished();
    EXPECT_EQ(quiet.events(), (QStringList{QStringLiteral("start x"), QStringLiteral("finish x")}));
}

TEST_F(FullTextSearchFixture, BriefingSearchReportsMatchingDocumentsAndOneFinish)
{
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    briefing->setPackageHash(QStringLiteral("abc123"));
    const QString folder = BriefingPackage::effWorkingFolderPath(briefing);
    // With an empty folder path the files below would be written to the root of the file system.
    ASSERT_FALSE(folder.isEmpty());
    writeFile(folder + QStringLiteral("/weather.html"), "<p>Icing expected</p>");
    writeFile(folder + QStringLiteral("/notam.xml"), "<notam>Runway closed</notam>");
    writeFile(appHome().path(QStringLiteral("outside.html")), "<p>icing</p>");
    BriefingSection *section = BriefingSection::insertNewObjectInContext(context);
    briefing->insertObjectInSectionsAtIndex(section, 0);
    QList<BriefingDocument *> documents;
    // One document for each outcome: a match, a file without the word, a file that does not exist
    // and a path that leaves the working folder. The file name is also used as the id, so the find
    // reads "ICING weather.html".
    for (const char *file : {"weather.html", "notam.xml", "missing.html", "../outside.html"}) {
        ArincDocument *arinc = ArincDocument::insertNewObjectInContext(context);
        arinc->setFile(QString::fromLatin1(file));
        BriefingDocument *document = BriefingDocument::insertNewObjectInContext(context);
        document->setOvUIID(QString::fromLatin1(file));
        document->setArincDocument(arinc);
        documents.append(document);
    }
    section->setDocuments(documents);

    RecordingBriefingSearchDelegate delegate;
    OVBriefingFullTextSearch search(briefing, QStringLiteral("ICING"));
    search.setDelegate(&delegate);
    search.startSearch();
    // The wait has to process events, because the callbacks are expected on this same thread.
    ASSERT_TRUE(TestWait::until([&] { return !delegate.finished.isEmpty(); }));
    // Keeps going a little after the finish, so that a late find or a second finish would show up
    // in the lists below.
    TestWait::processEventsFor(20);
    EXPECT_EQ(delegate.foundSoFar(), QStringList{QStringLiteral("ICING weather.html")});
    EXPECT_EQ(delegate.finished, QStringList{QStringLiteral("ICING")});

    // A document deleted while the search reads its file is not reported: the report looks it up
    // again on the GUI thread.
    RecordingBriefingSearchDelegate later;
    OVBriefingFullTextSearch again(briefing, QStringLiteral("ICING"));
    again.setDelegate(&later);
    again.startSearch();
    // The first document is weather.html, the only one that matches, so an empty result can come
    // only from the deletion. The test starts waiting for the finish only after the delete is
    // saved.
    context->deleteObject(documents.first());
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(TestWait::until([&] { return !later.finished.isEmpty(); }));
    TestWait::processEventsFor(20);
    EXPECT_TRUE(later.foundSoFar().isEmpty());

    // A briefing without documents finishes once, on the GUI thread, and finds nothing.
    Briefing *empty = Briefing::insertNewObjectInContext(context);
    RecordingBriefingSearchDelegate quiet;
    // This briefing has neither sections nor a package hash, so the finish must not depend on any
    // file being read.
    OVBriefingFullTextSearch none(empty, QStringLiteral("x"));
    none.setDelegate(&quiet);
    none.startSearch();
    ASSERT_TRUE(TestWait::until([&] { return !quiet.finished.isEmpty(); }));
    TestWait::processEventsFor(20);
    EXPECT_EQ(quiet.finished.size(), 1);
    EXPECT_TRUE(quiet.found.isEmpty());
}

TEST_F(FullTextSearchFixture, PdfTextSearchFindsWordsOfARealPdf)
{
    // A PDF from an installed package is used, so the test needs that package on the machine and
    // stops here without it.
    const QString debianPdf = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");
    ASSERT_TRUE(QFileInfo::exists(debianPdf)) << "scripts/setup.sh installs libtasn1-doc";
    DocumentVersion *version = addDocument(QStringLiteral("Asn"), QStringLiteral("libtasn1.pdf"), debianPdf);
    // The upper-case entry shows that case is ignored, the second that a name with underscores is
    // found whole, and the last that a text absent from the file gives false.
    const struct
    {
        const char *text;
        bool found;
    } cases[] = {{"LIBTASN1", true}, {"asn1_create_element", true}, {"zzqxw nowhere", false}};
    for (const auto &c : cases) {
        // Held by a shared pointer because the result is read from the operation after the queue
        // has finished with it.
        auto search = std::make_shared<OVPDFTextSearchOperation>(version, QString::fromLatin1(c.text));
        OVOperationQueue queue;
        queue.addOperation(search);
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(search->found(), c.found) << c.text;
    }
    auto cancelled = std::make_shared<OVPDFTextSearchOperation>(version, QStringLiteral("libtasn1"));
    // Cancelled before it is queued, so the outcome does not depend on timing. The word is one
    // that the first case does find, so false here comes from the cancellation and not from a
    // missing text.
    cancelled->cancelPdfSearch();
    OVOperationQueue queue;
    queue.addOperation(cancelled);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(cancelled->found());
}

TEST_F(FullTextSearchFixture, RemoveOperationDeletesTheVersionRowAndMemoryWarningsStopIndexing)
{
    // A bare header is enough, because the index rows are written directly below and no text has
    // to be extracted from the file.
    writeFile(appHome().path(QStringLiteral("doc.pdf")), "%PDF-1.4");
    DocumentVersion *version = addDocument(QStringLiteral("Doc"), QStringLiteral("doc.pdf"), appHome().path(QStringLiteral("doc.pdf")));
    save();
    ASSERT_TRUE(database()->writeEntry(version->ovUIID(), QStringLiteral("Version"), QStringLiteral("m"), QStringLiteral("text")));
    // A second row under another id, which must survive. It shows that the removal is limited to
    // the given version.
    ASSERT_TRUE(database()->writeEntry(QStringLiteral("other"), QStringLiteral("Version"), QStringLiteral("m"), QStringLiteral("text")));
    OVIndexerDocumentation documentation;
    documentation.executeRemoveIndexOperation(documentation.removeIndexOperationForVersion(version));
    // The removal is only handed over above. Without this wait the row could still be there when
    // it is checked.
    documentation.waitUntilIdle();
    EXPECT_EQ(database()->entryExists(version->ovUIID()), false);
    EXPECT_EQ(database()->entriesCount(), 1);

    // Thirty links give the run enough work that the warning can arrive before it is through.
    for (int i = 0; i < 30; ++i)
        addLink(QStringLiteral("Link %1").arg(i));
    save();
    OVIndexerWebLinks links;
    links.startIndexing();
    OVNotificationCenter::defaultCenter()->postNotification(QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification));
    // Read straight after the post with no event processing between, so the indexer must react
    // while the notification is being delivered. Finished therefore also describes a run that was
    // cut short, not only one that indexed everything.
    EXPECT_EQ(links.indexState(), OVModuleIndexer::Finished);
    // Lets work already under way come to rest, so that the count cannot change after it is read.
    // The one remaining row is "other" from the first half.
    links.waitUntilIdle();
    EXPECT_EQ(database()->entriesCount(), 1) << "the run stopped before it wrote any link";
}
