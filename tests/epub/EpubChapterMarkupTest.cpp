/*
 * Checks the plain string work that prepares a chapter before it is shown: the class list for the
 * reader's settings, the changes to the html and head tags, and the stored highlights put back
 * into the text. No page or web engine is involved. The results are compared as whole strings, so
 * the order of classes and attributes and each line break count as part of the behaviour.
 */
#include "epub/page/BookReaderChapterMarkup.h"

#include <gtest/gtest.h>

namespace {

// The text before and after the content is what places a highlight, as no offset is stored with it
// here. The note stays empty unless the caller sets it.
Highlight chapterMarkupHighlight(const QString &id, const QString &pre, const QString &content, const QString &post, qint64 type = 0)
{
    Highlight highlight;
    highlight.highlightId = id;
    highlight.contentPre = pre;
    highlight.content = content;
    highlight.contentPost = post;
    highlight.type = type;
    return highlight;
}

TEST(EpubChapterMarkup, ClassesAndViewportOnTheChapter)
{
    using F = BookReaderFont;
    using S = BookReaderFontSize;
    // The order is font, overlay style, night mode and text size, and by day the night class is
    // left out without a gap. Sizes are spelled as words, m giving textSizeThree, while the
    // overlay style ends in its number, 2 for textColor.
    EXPECT_EQ(BookReaderChapterMarkup::classList(F::lato, MediaOverlayStyle::defaultStyle, true, S::m),
              QStringLiteral("lato mediaOverlayStyle0 nightMode textSizeThree"));
    EXPECT_EQ(BookReaderChapterMarkup::classList(F::andada, MediaOverlayStyle::defaultStyle, false, S::m),
              QStringLiteral("andada mediaOverlayStyle0 textSizeThree"));
    EXPECT_EQ(BookReaderChapterMarkup::classList(F::raleway, MediaOverlayStyle::textColor, false, S::xl),
              QStringLiteral("raleway mediaOverlayStyle2 textSizeFive"));

    // The text ends in the closing head tag because it takes the place of that tag, which puts the
    // viewport last in the head.
    const QString viewport =
        QStringLiteral("\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, shrink-to-fit=no\">\n</head>");
    const struct
    {
        const char *name;
        QString html;
        QString expected;
    } cases[] = {
        {"attributes on html", QStringLiteral("<html xmlns=\"x\"><head></head><body/></html>"),
         QStringLiteral("<html class=\"andada mediaOverlayStyle0 textSizeThree\"xmlns=\"x\"><head>") + viewport + QStringLiteral("<body/></html>")},
        {"html without a blank keeps its tag", QStringLiteral("<html><head></head></html>"), QStringLiteral("<html><head>") + viewport + QStringLiteral("</html>")},
        {"two heads get two viewports", QStringLiteral("</head>x</head>"), viewport + QStringLiteral("x") + viewport},
    };
    for (const auto &c : cases) {
        // The class list is passed in ready made, so these cases depend on the markup alone and
        // not on the font or size settings.
        EXPECT_EQ(BookReaderChapterMarkup::preparedChapter(c.html, QStringLiteral("andada mediaOverlayStyle0 textSizeThree")), c.expected)
            << c.name;
    }
}

TEST(EpubChapterMarkup, StoredHighlightsGoBackInPlace)
{
    // The same sentence stands here twice, so the word oxygen alone would be ambiguous. The
    // context of h1 begins with the paragraph tag, which fits only the first of them.
    const QString chapter = QStringLiteral("<p>Check the oxygen mask. Check the oxygen mask. Then the vest.</p>");
    Highlight noted = chapterMarkupHighlight(QStringLiteral("n1"), QStringLiteral("Then the "), QStringLiteral("vest"), QStringLiteral("."), 4);
    // The note decides the click handler: n1 calls callHighlightWithNoteURL, while h1 without a
    // note calls callHighlightURL. The class comes from the type, 1 giving green and 4 the
    // underline.
    noted.noteForHighlight = QStringLiteral("two sizes");
    const QList<Highlight> highlights = {
        chapterMarkupHighlight(QStringLiteral("h1"), QStringLiteral("<p>Check the "), QStringLiteral("oxygen"), QStringLiteral(" mask."), 1),
        noted,
        chapterMarkupHighlight(QStringLiteral("gone"), QStringLiteral("no such "), QStringLiteral("text"), QString()),
    };
    // The entry named gone has a context that the chapter does not contain, so it leaves no trace
    // and does not disturb the other two.
    EXPECT_EQ(BookReaderChapterMarkup::insertingHighlights(chapter, highlights),
              QStringLiteral("<p>Check the <highlight id=\"h1\" onclick=\"callHighlightURL(this);\" class=\"highlight-green\">oxygen</highlight>"
                             " mask. Check the oxygen mask. Then the <highlight id=\"n1\" onclick=\"callHighlightWithNoteURL(this);\" "
                             "class=\"highlight-underline\">vest</highlight>.</p>"));
    EXPECT_EQ(BookReaderChapterMarkup::insertingHighlights(chapter, {}), chapter);

    // A highlight made while sentences were wrapped for reading aloud, in the chapter as written:
    // its joined locator is shorter than its context, so it is left out rather than put elsewhere.
    const Highlight spoken = chapterMarkupHighlight(QStringLiteral("s1"), QStringLiteral("<span class=\"sentence\">Then the </span>"),
                                                    QStringLiteral("vest"), QString());
    // With its span tags the stored context is 39 characters long, while this whole chapter has
    // 13. A position counted from the length of that context would lie past the end, so the
    // chapter has to come back unchanged.
    EXPECT_EQ(BookReaderChapterMarkup::insertingHighlights(QStringLiteral("Then the vest"), {spoken}), QStringLiteral("Then the vest"));
}

} // namespace
