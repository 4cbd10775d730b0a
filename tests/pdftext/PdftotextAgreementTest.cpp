/*
 * Measures how far the page texts of PVPageTextSource agree with the words the pdftotext program
 * prints for the same PDF. agreement() fetches both texts, splits them into words and compares
 * them page by page; the tests then set floors for the share of words found, and for the TeX
 * manuals a ceiling on words run together. Manuals installed on the system are skipped when
 * missing, while the last test paints its own PDFs with Qt. No output from pdftotext counts as
 * full agreement, so the tests also require a minimum number of words.
 */
#include "PDFTextFixture.h"

#include "pdf/PVPageTextSource.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// The words of a text (split at white space), its bidirectional embedding marks removed.
QStringList agreementWordsOf(const QString &text)
{
    QString cleaned = text;
    // A mark left in place would stick to its neighbour and make two words that look the same
    // compare unequal.
    cleaned.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    return cleaned.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// pdftotext's pages, in the order of the content stream (-raw) or in reading order.
QStringList agreementPdftotextPages(const QString &path, bool raw)
{
    QStringList arguments;
    if (raw)
        arguments << QStringLiteral("-raw");
    // The encoding is fixed so that the output does not depend on the locale, and the final "-"
    // sends the text to standard output.
    arguments << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    // This waits up to two minutes and is also false when the program cannot be started; the empty
    // list then means no words for any page.
    if (!process.waitForFinished(120000))
        return {};
    // pdftotext ends each page with a form feed, so index 0 is the first page and an empty piece
    // follows the last one.
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
}

// Totals for one document, added up over the compared pages. Words that only our text has do not
// lower the ratio.
struct Agreement
{
    qint64 theirs = 0;
    qint64 shared = 0;
    // Our words that are two of pdftotext's words of the page run together ("Contentsix").
    QStringList joined;
    QString firstPage;
    // With no words to compare the ratio is 1.0, which avoids a division by zero but says nothing
    // about the text; look at theirs along with it.
    double ratio() const { return theirs ? double(shared) / double(theirs) : 1.0; }
};

// The share of pdftotext's words (as a multiset, over every page) that our page texts hold as
// well, letter for letter in the same order.
Agreement agreement(const QString &path, int maxPages = 0, bool raw = true)
{
    Agreement result;
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(path);
    // A document that does not open leaves all counts at zero.
    if (!source)
        return result;
    // A maxPages of 0 means the whole document; a larger limit than the document has pages is cut
    // down to the page count.
    const int pages = maxPages > 0 ? std::min(maxPages, source->pageCount()) : source->pageCount();
    const QStringList theirPages = agreementPdftotextPages(path, raw);
    for (int page = 0; page < pages; ++page) {
        // The counts start afresh on each page, so a word that turns up on the wrong page is not a
        // match.
        QHash<QString, int> ours;
        const QString text = source->textForPage(page);
        if (page == 0)
            result.firstPage = text;
        const QStringList ourWords = agreementWordsOf(text);
        for (const QString &word : ourWords)
            ++ours[word];
        // value() gives an empty text when pdftotext returned fewer pages than we have.
        const QStringList theirWords = agreementWordsOf(theirPages.value(page));
        const QSet<QString> theirSet(theirWords.cbegin(), theirWords.cend());
        for (const QString &word : ourWords) {
            // A word that pdftotext has as well is not a joined one, even if it could be cut into
            // two others.
            if (theirSet.contains(word))
                continue;
            // Both parts need at least two characters, otherwise ordinary words would count as
            // joined wherever a single letter stands alone on the page: "along" as "a" and "long".
            // "Contentsix" is found at cut 8, as "Contents" and "ix".
            for (qsizetype cut = 2; cut + 2 <= word.size(); ++cut) {
                if (theirSet.contains(word.left(cut)) && theirSet.contains(word.mid(cut))) {
                    result.joined << QStringLiteral("%1 (page %2)").arg(word).arg(page + 1);
                    // One fitting cut is enough; each occurrence is recorded once.
                    break;
                }
            }
        }
        for (const QString &word : theirWords) {
            ++result.theirs;
            if (ours.value(word) > 0) {
                // Each match uses up one of our copies. If pdftotext has a word three times and we
                // have it twice, theirs grows by 3 and shared by 2.
                --ours[word];
                ++result.shared;
            }
        }
    }
    return result;
}

// The fixture provides appHome(), the directory into which the painted PDFs are written.
class PdftotextAgreement : public TestAppHomeFixture
{
};

TEST_F(PdftotextAgreement, DebianManuals)
{
    for (const QString &path : {QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf"),
                                QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf")}) {
        // The skip leaves the whole test, so manuals later in the list are not compared either.
        if (!QFile::exists(path))
            GTEST_SKIP() << "missing " << path.toStdString();
        const Agreement result = agreement(path, 40);
        EXPECT_GT(result.theirs, 1000) << path.toStdString();
        EXPECT_GE(result.ratio(), 0.95) << path.toStdString() << " " << result.shared << "/" << result.theirs;
    }
}

// Manuals set by TeX, where words are parted by positions rather than spaces: a page number set
// off to the right, a table filled column by column, justified lines next to wide letters.
TEST_F(PdftotextAgreement, TexManualsKeepWordsApartWherePositionsPartThem)
{
    struct Manual
    {
        // For each manual: how many pages from the start are compared, and the lowest ratio
        // accepted.
        QString path;
        int pages;
        double floor;
        qsizetype joined;  // at most, of pdftotext's words run together ("LaTeX" logos count)
    };
    const QString texDocs = QStringLiteral("/usr/share/doc/texlive-doc/latex/");
    const QList<Manual> manuals = {
        {texDocs + QStringLiteral("memoir/memman.pdf"), 60, 0.99, 3},
        {texDocs + QStringLiteral("beamer/beameruserguide.pdf"), 60, 0.99, 3},
        {texDocs + QStringLiteral("lwarp/lwarp.pdf"), 60, 0.99, 15},
    };
    for (const Manual &manual : manuals) {
        if (!QFile::exists(manual.path))
            GTEST_SKIP() << "missing " << manual.path.toStdString();
        const Agreement result = agreement(manual.path, manual.pages);
        // The figures are printed on passing runs too, which shows how much room is left above the
        // floor.
        std::cout << manual.path.toStdString() << ": " << result.shared << " of " << result.theirs << " words agree ("
                  << result.ratio() * 100 << " %), " << result.joined.size() << " run together" << std::endl;
        EXPECT_GT(result.theirs, 5000) << manual.path.toStdString();
        EXPECT_GE(result.ratio(), manual.floor) << manual.path.toStdString();
        // On failure the message lists the first twenty joined words with their pages.
        EXPECT_LE(result.joined.size(), manual.joined) << result.joined.mid(0, 20).join(", ").toStdString();
    }
}

// Right-to-left and mathematical text typeset by XeTeX (texlive-lang-arabic and
// texlive-latex-recommended-doc, installed by scripts/setup.sh).
TEST_F(PdftotextAgreement, DebianRightToLeftAndMathematicalManuals)
{
    struct Manual
    {
        QString path;
        // The number of pdftotext's words that must be exceeded, so that an empty or cut-off
        // output cannot pass as agreement.
        qint64 words;
        double floor;
    };
    const QString texDocs = QStringLiteral("/usr/share/doc/texlive-doc/");
    const QList<Manual> manuals = {
        {texDocs + QStringLiteral("xelatex/arabic-book/arabic-book.pdf"), 300, 0.9},
        {texDocs + QStringLiteral("xelatex/sexam/sexam_wexam_doc_ar.pdf"), 700, 0.65},
        {texDocs + QStringLiteral("latex/unicode-math/unimath-symbols.pdf"), 25000, 0.95},
    };
    for (const Manual &manual : manuals) {
        if (!QFile::exists(manual.path))
            GTEST_SKIP() << "missing " << manual.path.toStdString();
        // No page limit is given here, so the manuals are compared in full.
        const Agreement result = agreement(manual.path);
        std::cout << manual.path.toStdString() << ": " << result.shared << " of " << result.theirs << " words agree ("
                  << result.ratio() * 100 << " %)" << std::endl;
        EXPECT_GT(result.theirs, manual.words) << manual.path.toStdString();
        EXPECT_GE(result.ratio(), manual.floor) << manual.path.toStdString();
    }
}

TEST_F(PdftotextAgreement, ScriptsPaintedWithNotoFonts)
{
    struct Script
    {
        QString family;
        QString file;
        QStringList lines;
    };
    const QList<Script> scripts = {
        {QStringLiteral("Noto Sans"), QStringLiteral("latin.pdf"),
         {QStringLiteral("Runway conditions report for the departure airport"),
          QStringLiteral("Crosswind component within limits, braking action good"),
          QStringLiteral("Café, naïve façade: accented letters stay whole")}},
        {QStringLiteral("Noto Sans"), QStringLiteral("greek.pdf"),
         {QStringLiteral("Αναφορά καταστάσεως διαδρόμου για το αεροδρόμιο"),
          QStringLiteral("Πλευρικός άνεμος εντός ορίων και καλή πέδηση")}},
        {QStringLiteral("Noto Sans"), QStringLiteral("cyrillic.pdf"),
         {QStringLiteral("Состояние взлётно-посадочной полосы аэродрома"),
          QStringLiteral("Боковой ветер в пределах нормы торможение хорошее")}},
        {QStringLiteral("Noto Sans Arabic"), QStringLiteral("arabic.pdf"),
         {QStringLiteral("تقرير حالة المدرج في المطار"), QStringLiteral("الرياح الجانبية ضمن الحدود")}},
    };
    for (const Script &script : scripts) {
        const QString path = appHome().path(script.file);
        {
            // Writer and painter live in a block of their own: the painter is destroyed first,
            // then the writer, and the PDF is complete before agreement() opens it.
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(72);
            QPainter painter(&writer);
            QFont font(script.family);
            font.setPixelSize(14);
            painter.setFont(font);
            int y = 80;
            for (const QString &line : script.lines) {
                painter.drawText(QPointF(60, y), line);
                y += 28;
            }
        }
        // All pages are compared, with pdftotext in reading order instead of content stream order.
        const Agreement result = agreement(path, 0, false);
        // Words stay apart in either direction of writing.
        qsizetype spaces = 0;
        // Only spaces within the lines are expected, as line breaks are not spaces. The three
        // Latin lines have 6 each, so the page must hold exactly 18; a split word or a lost gap
        // changes the count.
        for (const QString &line : script.lines)
            spaces += line.count(u' ');
        EXPECT_EQ(result.firstPage.count(u' '), spaces) << script.file.toStdString() << " " << result.firstPage.toStdString();
        EXPECT_GT(result.theirs, 5) << script.file.toStdString();
        EXPECT_GE(result.ratio(), 0.95) << script.file.toStdString() << " " << result.shared << "/" << result.theirs;
    }
}

} // namespace
