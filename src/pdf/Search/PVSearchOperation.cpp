/*
 * Runs one term over a document page by page and hands each page's matches to the delegate. main()
 * picks the pages, reportPage() searches one and decides whether to stop, searchPage() obtains the
 * text and stores the matches, and matchesInText() finds them and builds the results. Matching may
 * run on a folded copy, but the reported ranges refer to the page text itself. The result list can
 * be read while the search runs, so access to it goes through m_resultsMutex.
 */
#include "pdf/Search/PVSearchOperation.h"

#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Search/PVSearchText.h"
#include "pdf/TextParser/PVTextParser.h"
#include "platform/icu/OVRegularExpression.h"

namespace {

// Parsed page texts are dropped after this many searched pages.
constexpr quint64 kPVSearchOperationPagesPerParserDrop = 5;

} // namespace

PVSearchOperation::PVSearchOperation(PVDocument *document, const QString &searchTerm)
    : m_document(document), m_searchTerm(searchTerm)
{
    PVSearchResult::registerModelClass();
    setName(QStringLiteral("PVSearchOperation"));
}

QList<PVSearchResultRef> PVSearchOperation::searchResults() const
{
    std::lock_guard guard(m_resultsMutex);
    return m_searchResults;
}

void PVSearchOperation::setSearchResults(const QList<PVSearchResultRef> &results)
{
    std::lock_guard guard(m_resultsMutex);
    m_searchResults = results;
}

void PVSearchOperation::main()
{
    if (!m_document)
        return;
    if (delegate)
        delegate->willStartSearchOperation(this, m_searchTerm, shouldSearchAllPages);
    quint64 total = 0;
    // The set yields its pages in ascending order without duplicates. A page number past the end
    // of the document is skipped.
    for (const quint64 page : pageRanges) {
        if (isCancelled())
            return;
        if (page >= m_document->pageCount())
            continue;
        if (reportPage(page, &total))
            return;
    }
    if (!shouldSearchAllPages)
        return;
    for (quint64 page = 0; page < m_document->pageCount(); ++page) {
        if (isCancelled())
            return;
        // Already searched above; a second visit would report its matches twice and count them
        // twice towards the maximum.
        if (pageRanges.count(page))
            continue;
        if (reportPage(page, &total))
            return;
    }
}

// The total runs over both passes of main(), so the maximum applies to the whole run. The test is
// strictly greater: with a maximum of 10, a page that brings the total to 10 lets the search go
// on, and one that brings it to 12 ends it.
bool PVSearchOperation::reportPage(quint64 page, quint64 *total)
{
    // The results lock is released when searchPage() returns, so the delegate may call
    // searchResults() from its callback; the mutex is not recursive.
    const QList<PVSearchResultRef> results = searchPage(page, searchMode > 0);
    if (delegate)
        delegate->didUpdateSearchOperation(this, m_searchTerm, results, page);
    *total += quint64(results.size());
    // The page that passes the maximum still delivers all of its results.
    if (maximumNumberOfSearchResults > 0 && *total > maximumNumberOfSearchResults)
        return true;
    if (++m_finishedPages % kPVSearchOperationPagesPerParserDrop == 0)
        m_document->clearAllTextParsers();
    return false;
}

QList<PVSearchResultRef> PVSearchOperation::searchPage(quint64 page, bool withSelection)
{
    PVLogVerbose(QStringLiteral("%1/%2 Extracting+Searching text from %3, page %4 withSelection:%5")
                     .arg(QString::fromLatin1(__func__))
                     .arg(__LINE__)
                     .arg(m_document ? m_document->title() : QString())
                     .arg(page)
                     .arg(int(withSelection)));
    if (!m_document)
        return {};
    QString pageText;
    std::shared_ptr<PVTextParser> parser;
    // Supplied text is enough when matches carry no glyphs. With searchMode 1 or more the parser's
    // own text is used, because a match's position in it doubles as an index into the parser's
    // glyph list. An empty supplied string still counts as supplied, and the parser is then not
    // asked.
    const std::optional<QString> supplied = m_document->pageContentForPage(page);
    if (supplied && searchMode == 0) {
        pageText = *supplied;
    } else {
        parser = m_document->textParserForPage(page);
        if (parser && parser->hasText())
            pageText = parser->text();
    }
    const QList<PVSearchResultRef> results = matchesInText(page, pageText, parser);
    std::lock_guard guard(m_resultsMutex);
    m_searchResults += results;
    return results;
}

QList<PVSearchResultRef> PVSearchOperation::matchesInText(quint64 page, const QString &pageText,
                                                          const std::shared_ptr<PVTextParser> &parser)
{
    QList<PVSearchResultRef> results;
    if (pageText.isEmpty() || m_searchTerm.isEmpty())
        return results;
    const bool stripMarks = compareOptions & DiacriticInsensitive;
    const bool foldWidth = compareOptions & WidthInsensitive;
    const bool caseInsensitive = compareOptions & CaseInsensitive;
    // Matching runs on the folded text; every range found there is mapped back to the page text,
    // which is what previews and glyph indexes refer to.
    const PVSearchText searched = (stripMarks || foldWidth) ? PVSearchText::folded(pageText, stripMarks, foldWidth)
                                                            : PVSearchText::identity(pageText);
    // The term is folded the same way as the page; otherwise a typed "é" could not match page text
    // whose accents were stripped.
    const QString needle = (stripMarks || foldWidth) ? PVSearchText::folded(m_searchTerm, stripMarks, foldWidth).text()
                                                     : m_searchTerm;
    QList<QPair<qsizetype, qsizetype>> found;
    if (compareOptions & RegularExpression) {
        const OVRegularExpression expression(PVSearchText::patternForTerm(needle),
                                             caseInsensitive ? OVRegularExpression::CaseInsensitive
                                                             : OVRegularExpression::NoOptions);
        if (!expression.isValid())
            return results;
        for (const OVRegularExpression::Match &match : expression.matches(searched.text()).value_or(QList<OVRegularExpression::Match>())) {
            // An empty match ends the collection; the matches found before it are kept.
            if (match.isEmpty() || match.at(0).length <= 0)
                break;
            found << qMakePair(match.at(0).start, match.at(0).length);
        }
    } else {
        const Qt::CaseSensitivity sensitivity = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Steps past each match by its full length, so matches do not overlap: "aa" in "aaaa" is
        // found at 0 and 2. The needle can be empty although the term is not, when folding dropped
        // a term made of combining marks, and such a search would not advance.
        for (qsizetype at = searched.text().indexOf(needle, 0, sensitivity); at >= 0 && !needle.isEmpty();
             at = searched.text().indexOf(needle, at + needle.size(), sensitivity))
            found << qMakePair(at, needle.size());
    }

    const PVGlyphList glyphs = parser && searchMode > 0 && !found.isEmpty() ? parser->glyphs() : PVGlyphList();
    for (const auto &[foldedStart, foldedLength] : std::as_const(found)) {
        qsizetype start = 0;
        qsizetype length = 0;
        searched.mapToSource(foldedStart, foldedLength, &start, &length);
        auto result = std::make_shared<PVSearchResult>();
        result->pageIndex = page;
        result->document = m_document;
        result->range = {quint64(start), quint64(length)};
        result->previewText = previewTextForRange(quint64(start), quint64(length), pageText, &result->rangeInPreviewText);
        bool lastOnPage = false;
        if (parser && searchMode > 0) {
            // The text goes on past the glyph list. This match is still reported, without a
            // selection, and the loop then stops, because later matches start no earlier and would
            // lie beyond the glyphs too.
            if (start >= glyphs.size()) {
                lastOnPage = true;
            } else {
                const PVGlyphList matched = glyphs.mid(start, qMin(length, glyphs.size() - start));
                if (!matched.isEmpty())
                    result->selection = std::make_shared<PVTextBlock>(matched);
            }
        }
        results << result;
        if (lastOnPage)
            break;
    }
    return results;
}

QString PVSearchOperation::previewTextForRange(quint64 location, quint64 length, const QString &pageText,
                                               PVSearchResult::Range *rangeInPreviewText)
{
    qsizetype start = 0;
    qsizetype count = 0;
    const QString preview = PVSearchText::previewText(pageText, qsizetype(location), qsizetype(length), &start, &count);
    if (rangeInPreviewText)
        *rangeInPreviewText = {quint64(start), quint64(count)};
    return preview;
}

QString PVSearchOperation::description() const
{
    QStringList pages;
    for (const quint64 page : pageRanges)
        pages << QString::number(page);
    return QStringLiteral("<PVSearchOperation %1: searchTerm:%2 pageRanges:[%3] shouldSearchAllPages:%4, searchMode:%5 "
                          "compareOptions:%6 isFinished:%7 isCancelled:%8 document:%9>")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)), m_searchTerm, pages.join(QLatin1Char(',')))
        .arg(int(shouldSearchAllPages))
        .arg(searchMode)
        .arg(compareOptions)
        .arg(int(isFinished()))
        .arg(int(isCancelled()))
        .arg(QString::asprintf("%p", static_cast<const void *>(m_document)));
}
