// Words set in Latin Modern italic, where TeX parts two narrow letters ("ll") by a small kern:
// the kern is no word gap, so "really" and "especially" stay whole in the page text and search.
#include "PDFTextFixture.h"

#include "pdf/PVDocument.h"
#include "pdf/PVPageTextSource.h"
#include "pdf/Search/PVSearchOperation.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kItalicManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/beamer/beameruserguide.pdf");

QStringList italicPdftotextPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(120000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
}

class ItalicWords : public TestAppHomeFixture
{
};

}

// Every page where pdftotext reads "really" or "especially": our text of the page holds each as
// often; on the acknowledgements page (page 9, "really, really deserve" in italic) search finds
// every hit pdftotext finds.
TEST_F(ItalicWords, NarrowItalicLettersWithAKernStayOneWord)
{
    if (!QFile::exists(kItalicManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is missing";
    const QStringList theirs = italicPdftotextPages(kItalicManual);
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(kItalicManual);
    ASSERT_TRUE(source);
    int pagesCompared = 0;
    for (qsizetype page = 0; page < theirs.size() && page < source->pageCount(); ++page) {
        for (const QString &word : {QStringLiteral("really"), QStringLiteral("especially")}) {
            const qsizetype expected = theirs.at(page).count(word);
            if (expected == 0)
                continue;
            ++pagesCompared;
            EXPECT_EQ(source->textForPage(int(page)).count(word), expected) << word.toStdString() << " on page " << page + 1;
        }
    }
    EXPECT_GT(pagesCompared, 30);

    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(kItalicManual));
    ASSERT_TRUE(document && document->isValid());
    auto operation = std::make_shared<PVSearchOperation>(document.get(), QStringLiteral("really"));
    operation->compareOptions = PVSearchOperation::CaseInsensitive;
    operation->pageRanges = {8};
    operation->start();
    EXPECT_EQ(operation->searchResults().size(), theirs.value(8).count(QStringLiteral("really"), Qt::CaseInsensitive));
    EXPECT_EQ(theirs.value(8).count(QStringLiteral("really")), 2);
}
