/*
 * Searches documents whose page text is known and checks the hits, the page order, the preview
 * windows and the delegate callbacks. Tests that drive a search operation directly read its
 * results as soon as start() returns, while tests that go through PVTextSearch wait for its
 * delegate, because that search goes on after the call. Fixed page strings serve for the exact
 * matching rules. Parsed PDFs serve for selections and for a comparison with pdftotext, and the
 * tests on installed manuals are skipped when a file is absent.
 */
#include "pdf/Cache/PVCache.h"
#include "pdf/PVDocument.h"
#include "pdf/Search/PVSearchOperation.h"
#include "pdf/Search/PVSearchText.h"
#include "pdf/Search/PVTextSearch.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

namespace {

// A document whose pages answer a given text without being parsed, so the matching rules can be
// tried on exact page texts.
class TextSearchTestDocument : public PVDocument
{
public:
    // The pages are kept as strings beside a real PDF built in memory, so page count and document
    // state come from a loaded file while the text comes from the list. A delay above zero slows
    // each page down.
    TextSearchTestDocument(const QStringList &pages, int delayMs = 0) : m_pages(pages), m_delayMs(delayMs)
    {
        // One default page per string keeps the PDF's page count equal to the number of texts.
        QList<PDFFixtureBuilder::HandPage> hand(pages.size());
        setDataArray({PDFFixtureBuilder::handMadePDF(hand)});
    }
    // Answers from the list and gives nullopt past its end. The sleep blocks the calling thread,
    // which keeps a search busy long enough for a test to replace it.
    std::optional<QString> pageContentForPage(quint64 page) override
    {
        if (m_delayMs > 0)
            QThread::msleep(m_delayMs);
        return page < quint64(m_pages.size()) ? std::optional<QString>(m_pages.at(page)) : std::nullopt;
    }

private:
    QStringList m_pages;
    int m_delayMs = 0;
};

// Keeps the pages in the order of the callbacks, so a page visited twice or out of turn shows up
// as a different list.
class TextSearchTestRecorder : public PVSearchOperationDelegate
{
public:
    void didUpdateSearchOperation(PVSearchOperation *, const QString &, const QList<PVSearchResultRef> &results,
                                  quint64 page) override
    {
        pages << page;
        counts << results.size();
    }
    QList<quint64> pages;
    QList<qsizetype> counts;
};

// What a screen hears, as one line per call.
class TextSearchTestDelegate : public PVTextSearchDelegate
{
public:
    void willStartSearch(PVTextSearch *, const QString &term, bool) override { events << "start " + term; }
    void didUpdateSearch(PVTextSearch *, const QString &term, const QList<PVSearchResultRef> &, quint64 page) override
    {
        // The number here is the zero-based page index, while in the finish line it is the result
        // count. So "update beta 1" and "finish beta 1" mean that page 1 was searched and that one
        // hit was found.
        events << QStringLiteral("update %1 %2").arg(term).arg(page);
    }
    void didFinishSearch(PVTextSearch *, const QString &term, const QList<PVSearchResultRef> &results, bool) override
    {
        events << QStringLiteral("finish %1 %2").arg(term).arg(results.size());
    }
    void didCancelSearch(PVTextSearch *, const QString &term, bool) override { events << "cancel " + term; }
    QStringList events;
};

// Case, accents and character width are ignored. The regular expression flag is set too, yet a
// term's own special characters still match literally: "a.b" finds one hit in "a.b axb".
constexpr quint64 kTextSearchTestDefaultOptions = PVSearchOperation::CaseInsensitive | PVSearchOperation::DiacriticInsensitive
    | PVSearchOperation::WidthInsensitive | PVSearchOperation::RegularExpression;

// Runs one search to its end on the calling thread and hands back the hits. Mode 0 goes with the
// documents that answer fixed strings; the tests on parsed PDF text pass 1.
QList<PVSearchResultRef> textSearchTestRun(PVDocument *document, const QString &term, qint64 mode = 0)
{
    auto operation = std::make_shared<PVSearchOperation>(document, term);
    operation->compareOptions = kTextSearchTestDefaultOptions;
    operation->shouldSearchAllPages = true;
    operation->searchMode = mode;
    operation->start();
    return operation->searchResults();
}

class TextSearchTest : public TestAppHomeFixture
{
};

struct TextSearchTestCase
{
    // UTF-8 bytes, decoded with fromUtf8 before the search, so accented terms arrive as real
    // letters.
    const char *term;
    QString pageText;
    int expected;
};

TEST_F(TextSearchTest, TolerantPatternsFindWhatReadersMean)
{
    // Each row pins one tolerance or its limit. A straight apostrophe in the term also finds the
    // curly one, but a term without it does not find "don't". A hyphen or dash at a line end is
    // skipped inside a word. One space in the term may stand for a plain space, a no-break space,
    // a hyphenated line break or nothing at all, but not for two spaces.
    const QList<TextSearchTestCase> cases = {
        {"dont", QStringLiteral("don't don\u2019t"), 0},
        {"don't", QStringLiteral("don't don\u2019t"), 2},
        {"network", QStringLiteral("network net-\nwork net\u2013\nwork"), 3},
        {"net work", QStringLiteral("net work"), 1},
        {"net work", QStringLiteral("net\u00A0work"), 1},
        {"net work", QStringLiteral("network"), 1},
        {"net work", QStringLiteral("net-\nwork"), 1},
        {"net work", QStringLiteral("net  work"), 0},
        {"a.b", QStringLiteral("a.b axb"), 1},
        // Every character of a term is taken as it stands.
        {"a|b", QStringLiteral("a b a|b"), 1},
        {"x]y", QStringLiteral("x]y xy"), 1},
        {"(1+1)*2", QStringLiteral("is (1+1)*2"), 1},
        {"\"quoted\"", QStringLiteral("\u201Cquoted\u201D and \"quoted\""), 2},
        {"ÉCOLE", QStringLiteral("ecole, \u00E9cole and e\u0301cole"), 3},
        {"abc", QStringLiteral("\uFF21\uFF22\uFF23"), 1},
        {"", QStringLiteral("anything"), 0},
    };
    for (const TextSearchTestCase &test : cases) {
        // A document of one page per row, so the size of the result list is the hit count for that
        // text.
        TextSearchTestDocument document({test.pageText});
        EXPECT_EQ(textSearchTestRun(&document, QString::fromUtf8(test.term)).size(), test.expected)
            << test.term << " in " << test.pageText.toStdString();
    }
}

TEST_F(TextSearchTest, RangesFoundInStrippedTextPointIntoThePageText)
{
    // Decomposed marks before and inside the match would shift a range taken from the stripped text.
    const QString page = QStringLiteral("e\u0301cole cafe\u0301 au lait");
    TextSearchTestDocument document({page});
    // In the page text the match starts at 7 and is 5 units long, counting both combining accents.
    // In the stripped text "ecole cafe" it would start at 6 with length 4, which would cut out the
    // wrong piece.
    const QList<PVSearchResultRef> results = textSearchTestRun(&document, QStringLiteral("café"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(page.mid(qsizetype(results.at(0)->range.location), qsizetype(results.at(0)->range.length)),
              QStringLiteral("cafe\u0301"));
    // This range counts from the start of the preview text, not of the page, so it must be applied
    // to previewText only.
    const PVSearchResult::Range inPreview = results.at(0)->rangeInPreviewText;
    EXPECT_EQ(results.at(0)->previewText.mid(qsizetype(inPreview.location), qsizetype(inPreview.length)),
              QStringLiteral("cafe\u0301"));
}

TEST_F(TextSearchTest, SearchEndsAfterThePageThatPassesTheMaximum)
{
    // 250 hits on each of six pages. The total is 250 after page 0, 500 after page 1 and 750 after
    // page 2, which passes the maximum of 600, so pages 3 to 5 are not visited. The hits of the
    // last page are kept in full rather than cut to 600.
    const QString page = QStringLiteral("x ").repeated(250);
    TextSearchTestDocument document(QStringList(6, page));
    TextSearchTestRecorder recorder;
    auto operation = std::make_shared<PVSearchOperation>(&document, QStringLiteral("x"));
    operation->compareOptions = kTextSearchTestDefaultOptions;
    operation->shouldSearchAllPages = true;
    operation->searchMode = 0;
    operation->maximumNumberOfSearchResults = 600;
    operation->delegate = &recorder;
    operation->start();
    EXPECT_EQ(operation->searchResults().size(), 750);
    EXPECT_EQ(recorder.pages, (QList<quint64>{0, 1, 2}));
}

TEST_F(TextSearchTest, ChosenPagesComeFirstAndEveryPageOnce)
{
    TextSearchTestDocument document(QStringList(9, QStringLiteral("find me")));
    for (const bool rangesOnly : {false, true}) {
        TextSearchTestRecorder recorder;
        auto operation = std::make_shared<PVSearchOperation>(&document, QStringLiteral("find"));
        operation->compareOptions = kTextSearchTestDefaultOptions;
        operation->pageRanges = {5, 6};
        operation->shouldSearchAllPages = !rangesOnly;
        operation->searchMode = 0;
        operation->delegate = &recorder;
        operation->start();
        // With all pages allowed, the chosen 5 and 6 lead, then the rest follow in document order
        // without coming back to those two. With ranges only, the search ends after them.
        const QList<quint64> expected = rangesOnly ? QList<quint64>{5, 6} : QList<quint64>{5, 6, 0, 1, 2, 3, 4, 7, 8};
        EXPECT_EQ(recorder.pages, expected) << rangesOnly;
    }
}

TEST_F(TextSearchTest, PreviewWindowsAroundTheMatch)
{
    // Each word with its space takes 8 characters, so words begin at multiples of 8 and the loop
    // stops after 50 of them, at 400 characters. The expected windows below rest on this.
    QString words;
    for (int i = 0; words.size() < 400; ++i)
        words += QStringLiteral("word%1 ").arg(i, 3, 10, QLatin1Char('0'));
    PVSearchResult::Range range;
    // Near the start: the first M + 70 characters.
    EXPECT_EQ(PVSearchOperation::previewTextForRange(5, 3, words, &range), words.left(73));
    // The preview starts where the page does, so the range stays as it was on the page.
    EXPECT_EQ(range, (PVSearchResult::Range{5, 3}));
    // Further in: from 20 before the match, moved on to the next word start, ending 50 after it.
    EXPECT_EQ(PVSearchOperation::previewTextForRange(100, 4, words, &range), words.mid(80, 74)); // 80 starts a word
    // 20 before the match is 82, inside a word, so the start moves on to 88. The end is 102 + 4 +
    // 50 = 156, which gives 68 characters with the match at 14 in them.
    const QString preview = PVSearchOperation::previewTextForRange(102, 4, words, &range);
    EXPECT_EQ(preview, words.mid(88, 68));
    EXPECT_EQ(preview.mid(qsizetype(range.location), 4), words.mid(102, 4));
    // Line breaks read as spaces, and a double space before the match moves it left by one.
    const QString doubled = QStringLiteral("one\ntwo  three match after  end");
    // "match" stands at 15 in the page text and at 14 in the preview, because one of the two
    // spaces before it is dropped. The double space after it shortens the text but does not move
    // the range.
    const QString shown = PVSearchOperation::previewTextForRange(quint64(doubled.indexOf("match")), 5, doubled, &range);
    EXPECT_EQ(shown, QStringLiteral("one two three match after end"));
    EXPECT_EQ(shown.mid(qsizetype(range.location), qsizetype(range.length)), QStringLiteral("match"));
}

TEST_F(TextSearchTest, NewSearchCancelsTheRunningOneAndCacheWaitsMeanwhile)
{
    // 200 pages at 3 ms each take at least 600 ms, so the first search is still running when the
    // second one is asked for.
    TextSearchTestDocument document(QStringList(200, QStringLiteral("alpha beta")), 3);
    // Declared outside the inner block so that it outlives the search, which is destroyed with a
    // run still in progress.
    TextSearchTestDelegate delegate;
    {
        PVTextSearch search(&document);
        search.searchMode = 0;
        search.delegate = &delegate;
        search.searchForString(QStringLiteral("alpha"));
        // The pause is in force as soon as searchForString returns.
        EXPECT_TRUE(PVCache::sharedCache()->isPaused());
        // With the last argument true only the chosen page is searched, hence a single update
        // among 200 pages.
        search.searchForString(QStringLiteral("beta"), std::set<quint64>{1}, true);
        ASSERT_TRUE(TestWait::until([&] { return delegate.events.size() >= 4; }, 20000));
        // There is no "start alpha": the second call follows at once, before the test waits for
        // anything, so the first thing heard is the cancel.
        EXPECT_EQ(delegate.events, (QStringList{"cancel alpha", "start beta", "update beta 1", "finish beta 1"}));
        // Waited for separately, since the finish callback does not promise that the cache already
        // runs again.
        ASSERT_TRUE(TestWait::until([&] { return !PVCache::sharedCache()->isPaused(); }));

        // Teardown during a run waits for it and lets the cache go on.
        search.searchForString(QStringLiteral("alpha"));
    }
    // Read without waiting, so the destructor itself must have let the cache go on before it
    // returned.
    EXPECT_FALSE(PVCache::sharedCache()->isPaused());
}

TEST_F(TextSearchTest, DocumentMakesItsSearchOnceAndDropsItWithItsCache)
{
    TextSearchTestDocument document(QStringList(3, QStringLiteral("alpha beta")));
    const std::shared_ptr<PVTextSearch> search = document.textSearch();
    ASSERT_TRUE(search);
    // Made on the first request and shared afterwards: a second request gives the same object.
    EXPECT_EQ(document.textSearch(), search);
    EXPECT_EQ(search->document(), &document);
    EXPECT_EQ(search->maximumNumberOfSearchResults, 600u);

    TextSearchTestDelegate delegate;
    search->searchMode = 0;
    search->delegate = &delegate;
    search->searchForString(QStringLiteral("beta"), std::set<quint64>{2}, true);
    // One chosen page gives three lines: start, update and finish.
    ASSERT_TRUE(TestWait::until([&] { return delegate.events.size() >= 3; }, 20000));
    EXPECT_EQ(delegate.events.last(), QStringLiteral("finish beta 1"));

    // Another box clears the document's caches and drops its search; a screen that holds it keeps
    // a working one.
    document.setPDFBox(0);
    const std::shared_ptr<PVTextSearch> next = document.textSearch();
    ASSERT_TRUE(next);
    EXPECT_NE(next, search);
    EXPECT_EQ(search->document(), &document);
    // The delegate is declared after the search and so is destroyed before it; clearing the
    // pointer keeps the search from holding a dead one.
    search->delegate = nullptr;
}

TEST_F(TextSearchTest, ParsedPdfTextGivesSelectionsAcrossLineBreaks)
{
    PDFFixtureBuilder::HandPage page;
    page.content = "BT /F1 12 Tf 72 712 Td (The net-) Tj 0 -14 Td (work is up) Tj ET";
    // The two pages are identical, so the two hits differ by page alone, and the last check shows
    // that the page counts in the comparison.
    std::unique_ptr<PVDocument> document = PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF({page, page}));
    const QList<PVSearchResultRef> results = textSearchTestRun(document.get(), QStringLiteral("network"), 1);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.at(1)->pageIndex, 1u);
    ASSERT_TRUE(results.at(0)->selection);
    // Only the two ends are checked, which leaves open how the selection writes the line break
    // between them.
    EXPECT_TRUE(results.at(0)->selection->content().startsWith(QStringLiteral("net")));
    EXPECT_TRUE(results.at(0)->selection->content().endsWith(QStringLiteral("work")));
    EXPECT_TRUE(results.at(0)->isEqualToSearchResult(*results.at(0)));
    EXPECT_FALSE(results.at(0)->isEqualToSearchResult(*results.at(1)));
}

TEST_F(TextSearchTest, SystemPdfPagesMatchPdftotext)
{
    const QString path = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no system PDF";
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    // pdftotext ends each page with a form feed, so the index in the split list is the page index.
    // The empty piece after the last one holds no term and adds nothing.
    const QStringList pageTexts = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    for (const QString &term : {QStringLiteral("magic"), QStringLiteral("glob")}) {
        std::set<quint64> expected;
        for (qsizetype i = 0; i < pageTexts.size(); ++i) {
            if (pageTexts.at(i).contains(term, Qt::CaseInsensitive))
                expected.insert(quint64(i));
        }
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        std::set<quint64> found;
        for (const PVSearchResultRef &result : textSearchTestRun(document.get(), term, 1))
            found.insert(result->pageIndex);
        // Without this, two empty sets would compare equal and the test would pass having checked
        // nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected) << term.toStdString();
    }
}

// Mathematical letters beyond the Basic Multilingual Plane and Arabic typeset from left to right
// (texlive-latex-recommended-doc and texlive-lang-arabic, installed by scripts/setup.sh): a search
// finds each occurrence that pdftotext's text holds, page by page.
TEST_F(TextSearchTest, MathematicalAndArabicManualsFindWhatPdftotextHolds)
{
    struct Manual
    {
        QString path;
        QString term;
    };
    // The first term lies above U+FFFF and takes two UTF-16 units, so it checks that such a pair
    // is matched as a whole. The other two are Arabic words, stored in reading order.
    const QList<Manual> manuals = {
        {QStringLiteral("/usr/share/doc/texlive-doc/latex/unicode-math/unimath-symbols.pdf"), QStringLiteral("\U0001D465")},
        {QStringLiteral("/usr/share/doc/texlive-doc/xelatex/sexam/sexam_wexam_doc_ar.pdf"),
         QStringLiteral("\u0627\u0644\u0633\u0624\u0627\u0644")},
        {QStringLiteral("/usr/share/doc/texlive-doc/xelatex/arabic-book/arabic-book.pdf"),
         QStringLiteral("\u0627\u0644\u0639\u0631\u0628\u064A\u0629")},
    };
    for (const Manual &manual : manuals) {
        // A skip leaves the whole test, so the manuals after a missing one are not tried either.
        if (!QFile::exists(manual.path))
            GTEST_SKIP() << "missing " << manual.path.toStdString();
        QProcess pdftotext;
        // -raw keeps the text in the order of the page's content stream instead of rebuilding the
        // layout.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), manual.path, QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(60000));
        const QStringList pageTexts = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
        std::map<quint64, qsizetype> expected;
        // Pages without a hit get no entry, since the map built from the results holds only pages
        // with hits and the two are compared as wholes.
        for (qsizetype i = 0; i < pageTexts.size(); ++i)
            if (const qsizetype count = pageTexts.at(i).count(manual.term))
                expected[quint64(i)] = count;
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(manual.path));
        std::map<quint64, qsizetype> found;
        for (const PVSearchResultRef &result : textSearchTestRun(document.get(), manual.term, 1))
            ++found[result->pageIndex];
        EXPECT_FALSE(expected.empty()) << manual.path.toStdString();
        EXPECT_EQ(found, expected) << manual.path.toStdString();
    }
}

} // namespace
