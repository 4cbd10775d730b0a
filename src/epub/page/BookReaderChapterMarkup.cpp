/*
 * Turns a chapter's HTML into the text a page shows, by plain string search and replacement rather
 * than by parsing. The class list is built first and preparedChapter writes it into the markup;
 * the substitute page for an unreadable chapter goes through the same step, so it gets the same
 * classes and viewport. Highlights are put in separately, by searching for their remembered
 * context and swapping the text for a tagged element.
 */
#include "epub/page/BookReaderChapterMarkup.h"

QString BookReaderChapterMarkup::classList(BookReaderFont font, MediaOverlayStyle overlayStyle, bool nightMode,
                                           BookReaderFontSize size)
{
    QString list = BookReaderFonts::cssClass(font) + QLatin1Char(' ') + MediaOverlayStyles::pageClassName(overlayStyle);
    if (nightMode)
        list += QStringLiteral(" nightMode");
    return list + QLatin1Char(' ') + BookReaderFonts::cssClass(size);
}

QString BookReaderChapterMarkup::preparedChapter(const QString &html, const QString &classList)
{
    QString text = html;
    text.replace(QStringLiteral("</head>"),
                 QStringLiteral("\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, shrink-to-fit=no\">\n</head>"));
    text.replace(QStringLiteral("<html "), QStringLiteral("<html class=\"") + classList + QStringLiteral("\""));
    return text;
}

QString BookReaderChapterMarkup::highlightTag(const Highlight &highlight)
{
    const QString handler = highlight.noteForHighlight ? QStringLiteral("callHighlightWithNoteURL") : QStringLiteral("callHighlightURL");
    return QStringLiteral("<highlight id=\"") + highlight.highlightId.value_or(QString()) + QStringLiteral("\" onclick=\"") + handler
        + QStringLiteral("(this);\" class=\"") + HighlightStyle::cssClass(highlight.type) + QStringLiteral("\">")
        + highlight.content.value_or(QString()) + QStringLiteral("</highlight>");
}

QString BookReaderChapterMarkup::insertingHighlights(const QString &html, const QList<Highlight> &highlights)
{
    QString text = html;
    for (const Highlight &highlight : highlights) {
        if (!highlight.highlightId || !highlight.content)
            continue;
        const QString pre = highlight.contentPre.value_or(QString());
        const QString content = *highlight.content;
        const QString locator = Highlight::joinSentenceSpans(pre + content + highlight.contentPost.value_or(QString()));
        const qsizetype at = text.indexOf(locator);
        // indexOf finds an empty locator at 0, so the empty case has to be ruled out as well.
        if (at < 0 || locator.isEmpty())
            continue;
        const qsizetype start = at + pre.size();
        // A locator narrowed by the sentence join may be shorter than the context it was made of.
        if (start + content.size() > text.size())
            continue;
        // Only the content is swapped: a locator found at 100 with 8 characters before the content
        // starts the change at 108. Later highlights search the changed text, so one whose context
        // spans this new tag is not matched there.
        text.replace(start, content.size(), highlightTag(highlight));
    }
    return text;
}

QString BookReaderChapterMarkup::unreadableChapter(const QString &classList, const QString &reason, const QString &chapterName)
{
    // The blank in "<html >" is needed, as preparedChapter puts the classes only where it finds
    // "<html ". Both values are filled in by one arg call, so a "%2" inside the reason stays plain
    // text.
    const QString page = QStringLiteral("<html ><head><title></title></head><body style=\"-webkit-user-select: none; user-select: none;\">"
                                        "<div id=\"orvantaUnreadableChapter\" style=\"margin-top: 30%; text-align: center;\">"
                                        "<h2>%1</h2><p>%2</p></div></body></html>")
                             .arg(reason.toHtmlEscaped(), chapterName.toHtmlEscaped());
    return preparedChapter(page, classList);
}
