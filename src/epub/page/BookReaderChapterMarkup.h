#pragma once

#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderFont.h"

#include <QList>
#include <QString>

// How a chapter's markup is prepared before its page shows it: a viewport element before every
// "</head>", the reader's classes (font, media-overlay style, night mode, text size) on the html
// element, and the book's stored highlights of that chapter put back in place. Pure; any thread.
namespace BookReaderChapterMarkup {

// "lato mediaOverlayStyle0 nightMode textSizeThree" for Lato, the default style, night mode and
// the middle size.
QString classList(BookReaderFont font, MediaOverlayStyle overlayStyle, bool nightMode, BookReaderFontSize size);

// The viewport element before every "</head>"; the class list on every "<html " (only that
// spelling: an html element without attributes and a blank keeps its tag).
QString preparedChapter(const QString &html, const QString &classList);

// A page in place of a chapter that cannot be shown (its file is missing, unreadable or outside
// the book): the reason and the chapter's name, escaped, in the reader's classes.
QString unreadableChapter(const QString &classList, const QString &reason, const QString &chapterName);

// The element the page script writes for a stored highlight (its onclick names the handler for
// a highlight with or without a note).
QString highlightTag(const Highlight &highlight);

// Each highlight, in the order given, replaces its text at the first place where its context
// before, text and context after stand together (sentence spans joined, as the highlight was
// built); one that is not found is left out of the page and stays stored.
QString insertingHighlights(const QString &html, const QList<Highlight> &highlights);

}
