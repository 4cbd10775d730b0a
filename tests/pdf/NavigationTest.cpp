/*
 * Checks navigation in PDF documents: destinations, actions, page labels, outlines, bookmarks and
 * titles. Most tests build a small PDF from a list of object bodies, where an object's position in
 * the list fixes its number, and then compare parser results with page indices worked out from
 * those numbers. Page indices start at 0, while the page() call on a document counts from 1. Some
 * tests call the static parsers on an open document; others go through a PVDocumentProvider, which
 * hands out its label and outline parsers. One test compares the results for installed PDF files
 * with the output of qpdf and pdfinfo.
 */
#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVLabelParser.h"
#include "pdf/Model/PVOutlineParser.h"

#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using PDFFixtureBuilder::classicPDF;
// Page index 0 is a real page, so "no page" needs a value of its own.
constexpr qint64 kNone = PVAction::kNotFound;

// A document of leaf pages: object 1 the catalog (with catalogExtra), 2 the page tree root, then
// the pages 3 .. 3 + count - 1 (page i has a content stream of length i + 1 declared inline), then
// extra objects numbered on from 3 + count.
QByteArray navigationPDF(int count, const QByteArray &catalogExtra = {}, const QList<QByteArray> &extra = {})
{
    // The order of this list is the object numbering. With three pages, the pages are objects 3 to
    // 5 and the first extra is object 6; the tests write such numbers straight into their
    // references, so inserting a body here would shift them all.
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"};
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    bodies << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
    for (int i = 0; i < count; ++i)
        bodies << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
    bodies << extra;
    return classicPDF(bodies);
}

// A failure is reported with its error text but does not stop the test, so callers still assert on
// the returned pointer before using it.
std::shared_ptr<OVPDFDocumentRef> navigationOpen(const QByteArray &bytes)
{
    OVError error;
    auto document = OVPDFDocumentRef::createWithData(bytes, &error);
    EXPECT_TRUE(document) << error.description().toStdString();
    return document;
}

// A one-object dictionary made on the document: "<< ... >>" as the catalog's /Test entry.
OVPDFObject navigationTestObject(OVPDFDocumentRef &document)
{
    // The entry can be an array as well as a dictionary; several tests put a list of objects here
    // and pick them out with arrayItem.
    return document.catalog().dictionaryValue("Test");
}

QByteArray navigationQpdfJSON(const QStringList &arguments)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), QStringList{QStringLiteral("--json")} + arguments);
    // Waits at most a minute. If qpdf cannot be started, the output is empty and the caller ends
    // up with an empty JSON object.
    qpdf.waitForFinished(60000);
    return qpdf.readAllStandardOutput();
}

class NavigationTest : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
};

} // namespace

// ---- Destinations --------------------------------------------------------------------------------

TEST_F(NavigationTest, DestinationArraysAndPageTrees)
{
    // Two intermediate nodes: 3 holds 10 pages (5..14), 4 holds 2 (15, 16). Page 17 claims 3 as
    // its parent but is not among its kids and has the contents length of the third page.
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R /Test [17 0 R 18 0 R] >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 12 >>"};
    QByteArray kidsA, kidsB;
    for (int i = 0; i < 10; ++i)
        kidsA += QByteArray::number(5 + i) + " 0 R ";
    kidsB = "15 0 R 16 0 R";
    bodies << "<< /Type /Pages /Parent 2 0 R /Kids [" + kidsA + "] /Count 10 >>";
    bodies << "<< /Type /Pages /Parent 2 0 R /Kids [" + kidsB + "] /Count 2 >>";
    for (int i = 0; i < 12; ++i) {
        const QByteArray parent = i < 10 ? "3 0 R" : "4 0 R";
        // Pages are objects 5 to 16 and their contents objects 19 to 30, in the same order: the
        // third page is object 7 with contents 21.
        bodies << "<< /Type /Page /Parent " + parent + " /MediaBox [0 0 100 100] /Contents " + QByteArray::number(19 + i) + " 0 R >>";
    }
    // Refers to contents object 21, the same stream as the third page.
    bodies << "<< /Type /Page /Parent 3 0 R /Contents 21 0 R >>";  // 17
    bodies << "<< /Type /Page >>";                                  // 18: no parent
    for (int i = 0; i < 12; ++i) {
        // The lengths run from 10 to 21 and no two are equal, so a contents length points to
        // exactly one page.
        const QByteArray data(10 + i, 'x');
        bodies << "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    const auto document = navigationOpen(classicPDF(bodies));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 12);
    // page() counts from 1, so this is object 15, the first kid of the second node. Its index is
    // the 10 pages of the first node plus 0, which makes 10.
    const OVPDFObject pageTen = document->page(11);
    EXPECT_EQ(PVAction::pageIndexForPageTreeNode(pageTen, document.get(), nullptr), 10);

    PVPageCache cache;
    EXPECT_EQ(PVAction::pageIndexForPageTreeNode(document->page(12), document.get(), &cache), 11);
    // The cache is keyed by the identity of the page object and holds the index counted from 0.
    EXPECT_EQ(cache.pageNumbers.value(document->page(12).identity()), 11);
    // Remembered: a second lookup answers from the cache.
    cache.pageNumbers[document->page(12).identity()] = 99;
    EXPECT_EQ(PVAction::pageIndexForPageTreeNode(document->page(12), document.get(), &cache), 99);

    const OVPDFObject pageThree = document->page(3);
    const OVPDFObject strays = navigationTestObject(*document);
    // Object 17 is missing from the kids of the parent it names, so its position cannot be
    // counted. Its contents length of 12 matches the third page, which gives index 2.
    EXPECT_EQ(PVAction::pageIndexForPageTreeNode(strays.arrayItem(0), document.get(), nullptr), 2);
    // With neither a parent nor contents there is nothing to match, and the result is 0, not
    // kNone.
    EXPECT_EQ(PVAction::pageIndexForPageTreeNode(strays.arrayItem(1), document.get(), nullptr), 0);
    OVPDFObject destination = strays;  // [17 0 R 18 0 R]: element 0 a page object
    EXPECT_EQ(PVAction::pageIndexForDestinationArray(destination, document.get(), nullptr), 2);
    // The third page has i = 2, so its stream is 10 + 2 = 12 bytes long.
    EXPECT_EQ(PVAction::lengthForContentStreamsInPageDict(pageThree), 12);
}

TEST_F(NavigationTest, NamedDestinationsInDictionariesAndNameTrees)
{
    // Pages 3, 4, 5. Catalog /Dests names "old" (page 4) and "broken" ([/Fit]). The name tree 9
    // has kids 10 (Limits a..c) and 11 (Limits x..z); 11 also holds "m" outside its limits, and
    // "loop" lives in 12, which lists 9 again as its kid.
    const QByteArray catalog = "/Dests 6 0 R /Names << /Dests 9 0 R >>";
    // The two empty dictionaries only fill objects 7 and 8, so that the name tree lands on object
    // 9 as the catalog says.
    const auto document = navigationOpen(navigationPDF(
        3, catalog,
        {"<< /old [4 0 R /Fit] /broken [/Fit] /viaD << /D [5 0 R /XYZ 0 0 0] >> >>", "<< >>", "<< >>",
         "<< /Kids [10 0 R 11 0 R 12 0 R] >>", "<< /Limits [(a) (c)] /Names [(b) [5 0 R /Fit] (Chapter1) [3 0 R /Fit]] >>",
         "<< /Limits [(x) (z)] /Names [(y) << /D [4 0 R /Fit] >> (m) [3 0 R /Fit] (y) [5 0 R /Fit]] >>",
         "<< /Limits [(zz) (zz)] /Names [(loop) [4 0 R /Fit]] /Kids [9 0 R 12 0 R] >>"}));
    ASSERT_TRUE(document);
    // Only the catalog's /Dests is asked when it exists.
    EXPECT_EQ(PVAction::resolveNamedDestination("old", document.get()), 1);
    // The name exists, but its array has no page in front, so it resolves to no page.
    EXPECT_EQ(PVAction::resolveNamedDestination("broken", document.get()), kNone);
    // A destination may also be a dictionary that carries its array under /D. Object 5 is the
    // third page, index 2.
    EXPECT_EQ(PVAction::resolveNamedDestination("viaD", document.get()), 2);

    // Without /Dests in the catalog the name tree answers.
    const auto treeOnly = navigationOpen(navigationPDF(
        3, "/Names << /Dests 6 0 R >>",
        {"<< /Kids [7 0 R 8 0 R 9 0 R] >>", "<< /Limits [(a) (c)] /Names [(b) [5 0 R /Fit] (chapter1) [3 0 R /Fit]] >>",
         "<< /Limits [(x) (z)] /Names [(y) << /D [4 0 R /Fit] >> (m) [3 0 R /Fit]] >>",
         "<< /Limits [(zz) (zz)] /Names [(loop) [4 0 R /Fit]] /Kids [6 0 R 9 0 R] >>"}));
    ASSERT_TRUE(treeOnly);
    // "m" sits in a node whose limits are x to z and must still be found, so the limits alone
    // cannot rule a node out. "loop" lives in a node whose kids lead back to the root and to
    // itself; the search has to end there, also for names that do not exist. Names are
    // case-sensitive: "chapter1" is found and "Chapter1" is not.
    const struct
    {
        const char *name;
        qint64 page;
    } cases[] = {
        {"b", 2}, {"y", 1}, {"m", 0}, {"loop", 1}, {"Chapter1", kNone}, {"chapter1", 0}, {"nothing", kNone},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(PVAction::resolveNamedDestination(entry.name, treeOnly.get()), entry.page) << entry.name;
    const auto batch = PVAction::resolveDestNames({"b", "nothing"}, treeOnly.get());
    // A name that cannot be resolved keeps its entry with kNone, so the result has one entry for
    // each requested name.
    EXPECT_EQ(batch.size(), 2);
    EXPECT_EQ(batch.value("nothing"), kNone);

    QMap<QString, qint64> all;
    // Collects every name of the tree in one pass. The tree contains a cycle, so the walk must not
    // enter a node again without end.
    PVAction::parseNamedDestinations(treeOnly->catalog().dictionaryValue("Names").dictionaryValue("Dests"), all, {}, treeOnly.get());
    // QMap returns its keys sorted, which is why the order here differs from the order in the
    // tree.
    EXPECT_EQ(all.keys(), QStringList({"b", "chapter1", "loop", "m", "y"}));
}

// ---- Actions -------------------------------------------------------------------------------------

TEST_F(NavigationTest, ActionsFromDictionaries)
{
    const QList<QByteArray> actions = {
        "<< /S /GoTo /D (chapter1) >>",
        "<< /S /GoTo /D [3 /Fit] >>",
        "<< /S /GoTo /D [4 0 R /Fit] >>",
        "<< /S /GoTo /D [/Fit] >>",
        "<< /S /GoToR /F (other.pdf) /D [2 /Fit] >>",
        "<< /S /GoToR /F (other.pdf) /D [/Fit] >>",
        "<< /S /GoToR /F << /F (handbook.pdf) >> >>",
        "<< /S /Launch /F (file.PDF) >>",
        "<< /S /Launch /F (a.pdf?x=1) >>",
        "<< /S /URI /URI () >>",
        "<< /S /URI /URI (https://example.invalid/a b) >>",
        "<< /S /Named /N /nextpage >>",
        "<< /S /Named /N /Foo >>",
        "<< /S /JavaScript /JS (this.pageNum = 4;) >>",
        "<< /S /JavaScript /JS (this.pageNum++) >>",
        "<< /S /SubmitForm >>",
    };
    // Collects all actions in one array. With three pages the 16 actions are objects 6 to 21 and
    // the array itself is object 22, the number that /Test refers to.
    QByteArray array = "[";
    for (int i = 0; i < actions.size(); ++i)
        array += QByteArray::number(6 + i) + " 0 R ";
    const auto document = navigationOpen(navigationPDF(3, "/Test " + QByteArray::number(6 + actions.size()) + " 0 R", actions + QList<QByteArray>{array + "]"}));
    ASSERT_TRUE(document);
    const OVPDFObject list = navigationTestObject(*document);
    // Parses the dictionary anew on each call, so a change to one returned action does not show up
    // in the next one for the same index.
    auto at = [&](int i) { return PVAction::actionWithActionDictionary(list.arrayItem(i), document.get(), nullptr); };

    // The cast gives null for an action of another kind, so asserting on the result also checks
    // the type.
    auto goTo = [](const std::shared_ptr<PVAction> &action) { return std::dynamic_pointer_cast<PVActionGoTo>(action); };
    auto remote = [](const std::shared_ptr<PVAction> &action) { return std::dynamic_pointer_cast<PVActionRemoteGoTo>(action); };
    ASSERT_TRUE(goTo(at(0)));
    EXPECT_EQ(goTo(at(0))->namedDestination(), "chapter1");
    // Until the name is resolved the page index is 0, so it says nothing while namedDestination is
    // still set.
    EXPECT_EQ(goTo(at(0))->pageIndex(), 0);
    // Resolving a name the document does not have: no name, no page, and the call says done.
    const auto named = goTo(at(0));
    // This second document has no destinations at all, so the name is certain to be missing.
    auto provider = PVDocumentProvider::createWithData(navigationPDF(3), nullptr);
    EXPECT_TRUE(named->resolveNamedDestinationWithDocumentProvider(provider.get()));
    EXPECT_EQ(named->pageIndex(), kNone);
    EXPECT_TRUE(named->namedDestination().isEmpty());
    // A number in front of the array is taken as an index counted from 0 and kept as it is,
    // without comparing it with the page count. The reference to object 4 below it is looked up
    // and gives 1.
    EXPECT_EQ(goTo(at(1))->pageIndex(), 3);
    EXPECT_EQ(goTo(at(2))->pageIndex(), 1);
    // Without a page, a link inside the document is dropped altogether, while the remote link with
    // the same array further down falls back to page 0.
    EXPECT_EQ(at(3), nullptr);
    EXPECT_EQ(remote(at(4))->relativePath(), "other.pdf");
    EXPECT_EQ(remote(at(4))->pageIndex(), 2);
    EXPECT_EQ(remote(at(5))->pageIndex(), 0);
    // The file may be given as a dictionary, in which case the path comes from its own /F entry.
    EXPECT_EQ(remote(at(6))->relativePath(), "handbook.pdf");
    // Launching a PDF file is treated as a remote link without a page, and the extension is
    // matched regardless of case.
    EXPECT_EQ(remote(at(7))->relativePath(), "file.PDF");
    EXPECT_EQ(remote(at(7))->pageIndex(), kNone);
    // The query part "?x=1" is cut off before the path is used.
    EXPECT_EQ(remote(at(8))->relativePath(), "a.pdf");
    EXPECT_EQ(at(9), nullptr);
    const auto url = std::dynamic_pointer_cast<PVActionURL>(at(10));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->URL().toEncoded(), "https://example.invalid/a%20b");
    const auto next = std::dynamic_pointer_cast<PVActionNamed>(at(11));
    // The name was written as "/nextpage", so action names are matched regardless of case.
    EXPECT_EQ(next->namedActionType(), PVNamedActionTypeNextPage);
    // Simply one more than the current page: 2 gives 3, although the last index of this document
    // is 2. The result needs a range check before it is used as a page.
    EXPECT_EQ(next->pageIndexWithCurrentPage(2, 3), 3);
    EXPECT_EQ(std::dynamic_pointer_cast<PVActionNamed>(at(12))->namedActionType(), PVNamedActionTypeUnknown);
    // A script is only searched for a plain assignment of a number to pageNum. The increment in
    // the next case is not evaluated and gives no page.
    EXPECT_EQ(std::dynamic_pointer_cast<PVActionJavaScript>(at(13))->pageIndexWithCurrentPage(0), 4);
    EXPECT_EQ(std::dynamic_pointer_cast<PVActionJavaScript>(at(14))->pageIndexWithCurrentPage(0), kNone);
    EXPECT_EQ(at(15), nullptr);
}

TEST_F(NavigationTest, LinkDictionariesAndFrameworkURLs)
{
    const auto document = navigationOpen(navigationPDF(
        2, "/Test 5 0 R", {"[<< /A << /Foo 1 >> /Dest [1 /Fit] >> << /Dest /name >> << /Dest [4 0 R /Fit] >> << /Dest 5 >>]"}));
    ASSERT_TRUE(document);
    const OVPDFObject links = navigationTestObject(*document);
    // When /A is present it decides alone: it does not describe a usable action, and the valid
    // /Dest beside it is not used as a substitute.
    EXPECT_EQ(PVAction::actionWithPDFDictionary(links.arrayItem(0), document.get(), nullptr), nullptr);
    // The destination is a PDF name here, not a string, and both forms end up as a named
    // destination.
    EXPECT_EQ(std::dynamic_pointer_cast<PVActionGoTo>(PVAction::actionWithPDFDictionary(links.arrayItem(1), document.get(), nullptr))->namedDestination(),
              "name");
    EXPECT_EQ(std::dynamic_pointer_cast<PVActionGoTo>(PVAction::actionWithPDFDictionary(links.arrayItem(2), document.get(), nullptr))->pageIndex(), 1);
    // A bare number is neither a name nor an array, so there is no action.
    EXPECT_EQ(PVAction::actionWithPDFDictionary(links.arrayItem(3), document.get(), nullptr), nullptr);

    const QString folder = QDir(appHome().rootPath()).filePath("docs");
    QDir().mkpath(folder + "/Documents");
    const QString path = write("docs/manual.pdf", navigationPDF(1));
    auto provider = PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(path), nullptr);

    PVActionURL example(QStringLiteral("zazuveda://[modal:YES,size:400x300]localhost/help.pdf#page=3"));
    // Splits the text into its parts: the prefix is removed, the bracketed list becomes options,
    // "localhost" is replaced by the folder of the document, and "#page=3" becomes a page option.
    // The provider must come from a file, since its folder is what the path is built on.
    ASSERT_TRUE(example.updateURLWithDocumentProvider(provider.get(), QStringLiteral("zazuveda://")));
    EXPECT_EQ(example.options().value("modal").toString(), "YES");
    EXPECT_EQ(example.size(), QSizeF(400, 300));
    EXPECT_TRUE(example.isModal());
    EXPECT_TRUE(example.isPVPrefixed());
    // Links count pages from 1 and the code from 0, so page=3 gives 2.
    EXPECT_EQ(example.optionPageIndex(), 2);
    EXPECT_EQ(example.URL(), QUrl::fromLocalFile(QDir(folder).filePath("help.pdf"))) << example.URL().toString().toStdString();
    // Processed once.
    EXPECT_FALSE(example.updateURLWithDocumentProvider(provider.get(), QStringLiteral("zazuveda://")));

    PVActionURL zeroPage(QStringLiteral("localhost/help.pdf#page=0"));
    ASSERT_TRUE(zeroPage.updateURLWithDocumentProvider(provider.get(), QStringLiteral("zazuveda://")));
    // There is no page 0 when counting from 1, so both the option and the fragment are removed
    // while the rest of the link is still processed.
    EXPECT_FALSE(zeroPage.options().contains("page"));
    EXPECT_FALSE(zeroPage.URL().toString().contains("#"));

    PVActionURL greedy(QStringLiteral("zazuveda://[a:1]x[b]rest"));
    ASSERT_TRUE(greedy.updateURLWithDocumentProvider(provider.get(), QStringLiteral("zazuveda://")));
    // The option list reaches to the last closing bracket, not the first: the text between is
    // "a:1]x[b", which splits at its colon into the key "a" and the value "1]x[b".
    EXPECT_EQ(greedy.options().value("a").toString(), "1]x[b");

    PVActionURL web(QStringLiteral("www.example.invalid/x"));
    // With neither the prefix nor "localhost" there is nothing to replace, so the call returns
    // false and leaves the text alone.
    EXPECT_FALSE(web.updateURLWithDocumentProvider(provider.get(), QStringLiteral("zazuveda://")));
    EXPECT_EQ(web.text(), QStringLiteral("www.example.invalid/x"));

    // A local link out of the document's folder resolves to nothing.
    PVActionURL escape(QStringLiteral("localhost/../../etc/passwd"));
    ASSERT_TRUE(escape.updateURLWithDocumentProvider(provider.get(), QStringLiteral("zazuveda://")));
    EXPECT_FALSE(escape.URL().toLocalFile().contains("etc/passwd")) << escape.URL().toString().toStdString();

    // Remote paths resolve only inside the document's folder and are never run.
    EXPECT_EQ(PVActionRemoteGoTo(QStringLiteral("manual.pdf"), 0).resolvedPathInFolder(folder), QFileInfo(path).canonicalFilePath());
    // An empty path means "not resolved". Climbing out with ".." and giving an absolute path end
    // the same way.
    EXPECT_TRUE(PVActionRemoteGoTo(QStringLiteral("../../etc/passwd"), 0).resolvedPathInFolder(folder).isEmpty());
    EXPECT_TRUE(PVActionRemoteGoTo(QStringLiteral("/etc/passwd"), 0).resolvedPathInFolder(folder).isEmpty());
}

// ---- Page labels ---------------------------------------------------------------------------------

TEST_F(NavigationTest, PageLabelStylesRangesAndLookups)
{
    // The page count is passed along with the dictionary because the last range has no end of its
    // own and runs to the last page.
    auto labelsOf = [](const QByteArray &nums, int pages) {
        const auto document = navigationOpen(navigationPDF(pages, "/PageLabels << /Nums " + nums + " >>"));
        return PVLabelParser::labelsForPageLabels(document->catalog().dictionaryValue("PageLabels"), quint64(pages));
    };
    const struct
    {
        QByteArray nums;
        int pages;
        QList<std::pair<quint64, QString>> expected;  // only these pages are compared; missing means none
        // The number of pages that get any label, which also catches labels on pages not listed in
        // expected.
        int count;
    } cases[] = {
        {"[0 << /S /r >> 4 << /S /D >>]", 10, {{0, "i"}, {3, "iv"}, {4, "1"}, {9, "6"}}, 10},
        {"[0 << /S /R /P (A-) /St 5 >>]", 2, {{0, "A-V"}, {1, "A-VI"}}, 2},
        {"[0 << /S /a >>]", 28, {{26, "aa"}, {27, "bb"}}, 28},
        {"[0 << /S /A >>]", 28, {{26, "AA"}}, 28},
        {"[0 << /P (Cover) >>]", 2, {{0, "Cover"}, {1, "Cover"}}, 2},
        {"[0 << /S /X >>]", 3, {}, 0},
        // A later range overwrites the pages it shares with an earlier one; one that ends before it
        // starts labels nothing.
        {"[0 << /S /D >> 5 << /S /r >> 3 << /S /D >>]", 6, {{0, "1"}, {4, "2"}, {3, "1"}}, 6},
        {"[0 << /S /D >> 2]", 4, {{0, "1"}, {1, "2"}}, 2},
        // Hostile: a start far beyond the pages, a start number near the top of the range.
        {"[4000000000 << /S /D >>]", 3, {}, 0},
        {"[0 << /S /r /St 1000000000000000000 >>]", 2, {{0, "1000000000000000000"}}, 2},
        {"[0 << /S /a /St 100000 >>]", 1, {{0, "100000"}}, 1},
    };
    // How the numbers arise: in the first case roman numerals cover pages 0 to 3, and page 4
    // restarts at 1, so page 9 is "6". Letters repeat after 26 pages, so page 26 is "aa" and page
    // 27 "bb". In the case with keys 0, 5 and 3, the first range labels pages 0 to 4, the second
    // would end before it starts, and the third overwrites from page 3 with "1", "2" and "3". Very
    // large start numbers are written as plain digits instead of a huge string.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.nums.toStdString());
        const auto labels = labelsOf(entry.nums, entry.pages);
        EXPECT_EQ(labels.count(), entry.count);
        for (const auto &[page, label] : entry.expected)
            EXPECT_EQ(labels.objectForKey(page), label) << page;
    }
    // There is no symbol above m, so 4000 is four of them.
    EXPECT_EQ(PVLabelParser::romanNumerals(4000), "mmmm");
    // 53 is two full alphabets plus one, which gives the first letter three times.
    EXPECT_EQ(PVLabelParser::letters(53), "aaa");

    auto provider = PVDocumentProvider::createWithData(navigationPDF(6, "/PageLabels << /Nums [0 << /S /r >>] >>"), nullptr);
    PVLabelParser *parser = provider->labelParser();
    EXPECT_EQ(parser->pageLabelForPage(2), "iii");
    // "i" is also contained in "iv" and comes first, so a search for equality has to run before
    // the search for containment.
    EXPECT_EQ(parser->pageForPageLabel("iv", false), 3);  // equal beats contained
    EXPECT_EQ(parser->pageForPageLabel("xiv", false), 0); // "i" occurs in it
    // The labels are i to vi, and none of them occurs in this text.
    EXPECT_EQ(parser->pageForPageLabel("page 7", false), kNone);
    auto appendices = PVDocumentProvider::createWithData(
        navigationPDF(3, "/PageLabels << /Nums [0 << /P (Cover) >> 1 << /P (Appendix A) >> 2 << /P (Appendix B) >>] >>"), nullptr);
    parser = appendices->labelParser();
    // With the flag set, the search text may be just a part of a label, and the first such page
    // wins. Without it, only a label contained in the search text counts, as with "xiv" above.
    EXPECT_EQ(parser->pageForPageLabel("appendix", true), 1);
    EXPECT_EQ(parser->pageForPageLabel("appendix", false), kNone);
    // Accents are ignored as well as case.
    EXPECT_EQ(parser->pageForPageLabel(QString::fromUtf8("appéndix b"), true), 2);
}

// ---- Outline -------------------------------------------------------------------------------------

TEST_F(NavigationTest, OutlineTreeTableAndHostileChains)
{
    // Pages 3..12 (10 pages). Outline 13: items 14 (page 0, child 15 page 3, child 16 page 3),
    // 17 without title (its child 18 goes with it), 19 (page 9, /Next back to 14: a loop),
    // 20 (page 4, reached as 19's /First whose /Next is 20 itself).
    const QByteArray catalog = "/Outlines 13 0 R /OpenAction << /S /GoTo /D [5 0 R /Fit] >>";
    const auto bytes = navigationPDF(
        10, catalog,
        {"<< /Type /Outlines /First 14 0 R /Count 4 >>",
         "<< /Title (One) /Dest [3 0 R /Fit] /Next 17 0 R /First 15 0 R >>",
         "<< /Title (One.a) /Dest [6 0 R /Fit] /Next 16 0 R >>",
         "<< /Title (One.b) /Dest [6 0 R /Fit] >>",
         "<< /Dest [4 0 R /Fit] /Next 19 0 R /First 18 0 R >>",
         "<< /Title (Lost) /Dest [4 0 R /Fit] >>",
         "<< /Title (Two) /A << /S /GoTo /D [12 0 R /Fit] >> /Next 14 0 R /First 20 0 R >>",
         "<< /Title (Two.a) /Dest [7 0 R /Fit] /Next 20 0 R >>"});
    auto provider = PVDocumentProvider::createWithData(bytes, nullptr);
    PVOutlineParser *parser = provider->outlineParser();
    const auto root = parser->outline();
    ASSERT_TRUE(root);
    EXPECT_TRUE(parser->isOutlineParsed());
    EXPECT_TRUE(parser->isOutlineAvailable());
    // The untitled item 17 vanishes with its child, but its /Next is still followed, or "Two"
    // would be lost. The chain ends where it returns to item 14, which was already visited.
    ASSERT_EQ(root->children().size(), 2);
    EXPECT_EQ(root->children().at(0)->title(), "One");
    EXPECT_EQ(root->children().at(1)->title(), "Two");
    // This item has no /Dest, so the page comes from its /A action: object 12 is index 9.
    EXPECT_EQ(root->children().at(1)->pageIndex(), 9);
    ASSERT_EQ(root->children().at(1)->children().size(), 1);
    // Levels start at 0 for the children of the root, and the item that names itself as /Next
    // appears only once.
    EXPECT_EQ(root->children().at(1)->children().at(0)->level(), 1u);
    EXPECT_EQ(root->children().at(0)->children().at(1)->pageIndex(), 3);

    // Flattening: a collapsed branch shows only its head.
    EXPECT_EQ(root->flattenedChildren().size(), 2);
    QStringList titles;
    for (const auto &element : root->allFlattenedChildren())
        titles << element->title();
    EXPECT_EQ(titles, QStringList({"One", "One.a", "One.b", "Two", "Two.a"}));
    root->children().at(0)->setExpanded(true);
    // The two heads plus the two children of "One"; "Two" is still collapsed.
    EXPECT_EQ(root->flattenedChildren().size(), 4);

    // Page table: keys 0, 3, 4, 9; page 3 belongs to One.a (first in depth-first order).
    EXPECT_EQ(parser->outlineElementForPage(3, true)->title(), "One.a");
    // Without an exact match the nearest earlier key answers: for page 7 the keys 0, 3 and 4
    // qualify, and 4 belongs to "Two.a". An exact lookup of the same page finds nothing.
    EXPECT_EQ(parser->outlineElementForPage(7, false)->title(), "Two.a");
    EXPECT_EQ(parser->outlineElementForPage(7, true), nullptr);
    EXPECT_EQ(parser->outlineElementForPage(2, false)->title(), "One");
    const auto open = std::dynamic_pointer_cast<PVActionGoTo>(parser->openAction());
    ASSERT_TRUE(open);
    EXPECT_EQ(open->pageIndex(), 2);

    // No outline: parsed, nothing available.
    auto plain = PVDocumentProvider::createWithData(navigationPDF(2), nullptr);
    // The root is not null even without an outline, so it cannot be used to tell whether there is
    // one.
    EXPECT_TRUE(plain->outlineParser()->outline());
    EXPECT_FALSE(plain->outlineParser()->isOutlineAvailable());
}

TEST_F(NavigationTest, NamedDestinationsOfTheOutlineResolveUpToTheThreshold)
{
    // One count on each side of the limit, so moving the limit by a single item makes the test
    // fail.
    for (const int items : {500, 501}) {
        SCOPED_TRACE(items);
        // Pages 3, 4. Names tree 5 maps "n" to page 4; outline 6, items 7.. chained by /Next.
        QList<QByteArray> extra{"<< /Names [(n) [4 0 R /Fit]] >>", "<< /Type /Outlines /First 7 0 R /Count " + QByteArray::number(items) + " >>"};
        for (int i = 0; i < items; ++i) {
            QByteArray item = "<< /Title (Item) /Dest (n)";
            // Item i is object 7 + i and its successor 8 + i. The last one gets no /Next, since
            // that object would not exist.
            if (i + 1 < items)
                item += " /Next " + QByteArray::number(8 + i) + " 0 R";
            extra << item + " >>";
        }
        auto provider = PVDocumentProvider::createWithData(navigationPDF(2, "/Names << /Dests 5 0 R >> /Outlines 6 0 R", extra), nullptr);
        const auto root = provider->outlineParser()->outline();
        ASSERT_TRUE(root);
        ASSERT_EQ(root->children().size(), items);
        const auto first = root->children().first();
        if (items == 500) {
            // Up to the limit, names are resolved while the outline is parsed: object 4 is index
            // 1, and the name is cleared once it has been used.
            EXPECT_EQ(first->pageIndex(), 1);
            EXPECT_TRUE(first->destinationName().isEmpty());
        } else {
            // Above the limit the item keeps its name and its page index is only a placeholder 0.
            // Code that needs the page has to resolve the name first, as the next lines do.
            EXPECT_EQ(first->pageIndex(), 0);
            EXPECT_EQ(first->destinationName(), "n");
            EXPECT_TRUE(provider->outlineParser()->resolveDestinationNameForOutlineElement(first));
            EXPECT_EQ(first->pageIndex(), 1);
        }
    }
}

// ---- Real files ----------------------------------------------------------------------------------

TEST_F(NavigationTest, RealFilesAgreeWithQpdfAndPdfinfo)
{
    for (const QString &path : {QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"),
                               QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf")}) {
        SCOPED_TRACE(path.toStdString());
        // Skipping returns from the test function, so a missing file ends the whole test and not
        // just this turn of the loop.
        if (!QFile::exists(path))
            GTEST_SKIP() << "missing " << path.toStdString();
        const QJsonObject json =
            QJsonDocument::fromJson(navigationQpdfJSON({"--json-key=outlines", "--json-key=pagelabels", "--json-key=pages", path})).object();
        // qpdf names the target of an outline item by its object reference. This map turns such a
        // reference into a page index.
        QHash<QString, qint64> pageOfObject;
        const QJsonArray pages = json.value("pages").toArray();
        for (qsizetype i = 0; i < pages.size(); ++i)
            pageOfObject.insert(pages.at(i).toObject().value("object").toString(), i);

        // Outline: titles and pages in display order.
        QList<std::pair<QString, qint64>> expected;
        // A std::function because the lambda calls itself. Each item is added before its kids, the
        // same depth-first order that allFlattenedChildren uses.
        std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &items) {
            for (const QJsonValue &value : items) {
                const QJsonObject item = value.toObject();
                const QJsonValue dest = item.value("dest");
                // A destination is either the array itself or a dictionary with the array under
                // /D.
                const QJsonArray array = dest.isArray() ? dest.toArray() : dest.toObject().value("/D").toArray();
                QString title = item.value("title").toString();
                // Text strings may carry a "u:" marker in the JSON, which is not part of the
                // title. An item without a destination array looks up an empty string, finds
                // nothing and gets kNone.
                expected.append({title.startsWith("u:") ? title.mid(2) : title, pageOfObject.value(array.at(0).toString(), kNone)});
                walk(item.value("kids").toArray());
            }
        };
        walk(json.value("outlines").toArray());
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        const auto provider = document->documentProviders().value(0);
        const auto root = provider->outlineParser()->outline();
        ASSERT_TRUE(root);
        QList<std::pair<QString, qint64>> actual;
        for (const auto &element : root->allFlattenedChildren())
            actual.append({element->title(), element->pageIndex()});
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_EQ(actual, expected);

        // Labels: each range's first page.
        const auto labels = provider->labelParser()->labels();
        EXPECT_EQ(quint64(labels.count()), provider->pageCount());
        for (const QJsonValue &value : json.value("pagelabels").toArray()) {
            const QJsonObject range = value.toObject();
            const QJsonObject label = range.value("label").toObject();
            QString prefix = label.value("/P").toString();
            if (prefix.startsWith("u:"))
                prefix = prefix.mid(2);
            // A range without /St starts at 1.
            const qint64 first = label.value("/St").toInteger(1);
            const QString style = label.value("/S").toString();
            // Both roman and both letter styles are produced in lower case first and raised below
            // for /R and /A. A range without a style has no number, so its label is just the
            // prefix.
            QString numeric = style == "/D" ? QString::number(first)
                              : style.compare("/r", Qt::CaseInsensitive) == 0 ? PVLabelParser::romanNumerals(first)
                              : style.compare("/a", Qt::CaseInsensitive) == 0 ? PVLabelParser::letters(first)
                                                                                : QString();
            if (style == "/R" || style == "/A")
                numeric = numeric.toUpper();
            EXPECT_EQ(labels.objectForKey(quint64(range.value("index").toInteger())), prefix + numeric);
        }

        // Named destinations: the pages pdfinfo reports.
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {QStringLiteral("-dests"), path});
        pdfinfo.waitForFinished(60000);
        // Matches rows made of a page number, a bracketed view and a quoted name. The name reaches
        // to the last quote of the row, so quotes inside a name are kept. Rows of another shape,
        // such as a heading, do not match and are skipped.
        static const QRegularExpression line(QStringLiteral("^\\s*(\\d+) \\[.*\\] \"(.*)\"$"));
        QMap<QString, qint64> destinations;
        for (const QString &row : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n')) {
            const auto match = line.match(row);
            // pdfinfo counts pages from 1, hence the 1 taken off.
            if (match.hasMatch())
                destinations.insert(match.captured(2), match.captured(1).toLongLong() - 1);
        }
        // If pdfinfo gave no output, both maps below would be empty and equal, and the comparison
        // would prove nothing.
        ASSERT_FALSE(destinations.isEmpty());
        // The open document is only handed out inside the block, so the lookup has to happen
        // there.
        provider->performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *documentRef) {
            const auto resolved = PVAction::resolveDestNames(destinations.keys(), documentRef);
            EXPECT_EQ(resolved, destinations);
        });
    }
}

// ---- Bookmarks -----------------------------------------------------------------------------------

TEST_F(NavigationTest, BookmarksReadOlderFilesAndTellTheirChanges)
{
    const QString folder = QDir(appHome().rootPath()).filePath("bookmarks");
    QDir().mkpath(folder);
    // Only the older list of page numbers: read, and kept after the new file is written.
    ASSERT_TRUE(OVPropertyList::writeFile(QVariantList{3, 5}, QDir(folder).filePath("bookmarks.plist"), OVPropertyList::Format::XML));
    PVBookmarkParser legacy(folder);
    // The old format holds bare page numbers, so these bookmarks have no names.
    EXPECT_EQ(legacy.bookmarks(), QList<PVBookmark>({PVBookmark(3), PVBookmark(5)}));
    int changes = 0;
    QObject owner;
    // Registered after the first read, so loading is not counted. The lambda refers to the local
    // counter, so it must not be called after this test has ended.
    OVNotificationCenter::defaultCenter()->addObserver(&owner, PVBookmarkParser::changedNotification(), [&](const OVNotification &) { ++changes; });
    EXPECT_TRUE(legacy.addBookmarkForPage(7, 10));
    EXPECT_FALSE(legacy.addBookmarkForPage(7, 10));
    // Valid pages for a count of 10 are 0 to 9.
    EXPECT_FALSE(legacy.addBookmarkForPage(10, 10));
    EXPECT_TRUE(legacy.removeBookmarkForPage(3));
    EXPECT_FALSE(legacy.removeBookmarkForPage(3));
    // Five calls give five notifications: the three that return false announce a change too, so an
    // observer cannot assume that the list is different.
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("bookmarks.plist")));
    // A new parser starts from disk: 3 and 5, plus 7, minus 3. The old list still says 3 and 5, so
    // the newer file must take precedence over it.
    EXPECT_EQ(PVBookmarkParser(folder).bookmarks(), QList<PVBookmark>({PVBookmark(5), PVBookmark(7)}));

    // A version-0 archive keeps the page itself.
    const QVariantMap old{{"root", QVariantList{QVariantMap{{"externalRepresentation", QVariantMap{{"page", 4}, {"name", "Limits"}}},
                                                            {"PVModelVersion", 0}}}}};
    // Both files are now in the folder, and the result below comes from this one alone.
    ASSERT_TRUE(OVPropertyList::writeFile(old, QDir(folder).filePath("bookmarks.zazuveda"), OVPropertyList::Format::Binary));
    EXPECT_EQ(PVBookmarkParser(folder).bookmarks(), QList<PVBookmark>({PVBookmark(4, "Limits")}));

    // A save that cannot write reports it.
    const QString blocked = QDir(appHome().rootPath()).filePath("blocked");
    // A plain file takes the place of the parent folder, so the folder "inner" can neither exist
    // nor be created.
    QFile(blocked).open(QIODevice::WriteOnly);
    PVBookmarkParser failing(blocked + "/inner");
    failing.setBookmarks({PVBookmark(1)});
    OVError error;
    EXPECT_FALSE(failing.saveBookmarksWithError(&error));
    // The caller can recognise the failure by this code, not only by the false result.
    EXPECT_EQ(error.code(), PVBookmarkParser::kErrorBookmarks);
}

// ---- Metadata and title --------------------------------------------------------------------------

TEST_F(NavigationTest, TitlesComeFromTheInfoDictionaryOrTheFileName)
{
    // With one page, the info dictionary is object 4. The /Info entry is added by replacing text,
    // which depends on classicPDF writing "/Root 1 0 R" in exactly this form. An empty file name
    // means that the document is created from memory and has no name to fall back on.
    auto titled = [&](const QByteArray &info, const QString &fileName) {
        QByteArray bytes = navigationPDF(1, {}, {info});
        bytes.replace("/Root 1 0 R", "/Root 1 0 R /Info 4 0 R");
        if (fileName.isEmpty())
            return PVDocumentProvider::createWithData(bytes, nullptr)->title();
        return PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(write(fileName, bytes)), nullptr)->title();
    };
    // Spaces around the title are removed.
    EXPECT_EQ(titled("<< /Title (  Flight Manual  ) /Author (Ops) >>", "a.pdf"), "Flight Manual");
    // A title like "Untitled-1" is treated as no title, so the file name is used, without its
    // extension in whatever case.
    EXPECT_EQ(titled("<< /Title (Untitled-1) >>", "Quick Reference.PDF"), "Quick Reference");
    // With neither a title nor a file name, a fixed text remains.
    EXPECT_EQ(titled("<< >>", {}), "Unnamed PDF");
    auto provider = PVDocumentProvider::createWithData(navigationPDF(1), nullptr);
    // Has to be asked before metadata(), because that call is what loads the metadata.
    EXPECT_FALSE(provider->isMetadataLoaded());
    ASSERT_TRUE(provider->metadata());
    EXPECT_TRUE(provider->isMetadataLoaded());
}
