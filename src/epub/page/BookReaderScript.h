#pragma once

#include <QList>
#include <QString>

// A script a chapter page runs: the reader's style sheet, its page script ("Bridge.js") and the
// rule that sets the html element's overflow for the scroll direction. Scripts are only ever
// added to a page's list, never twice (same source, time and frames). Main thread for the shared
// ones (made once on first use).
struct BookReaderScript
{
    enum class InjectionTime { atDocumentStart, atDocumentEnd };

    QString source;
    InjectionTime injectionTime = InjectionTime::atDocumentEnd;
    bool forMainFrameOnly = true;

    bool operator==(const BookReaderScript &other) const = default;

    // "Bridge.js" and "Style.css" of the reader's bundle, at document end, main frame only.
    static const BookReaderScript &bridgeScript();
    static const BookReaderScript &styleScript();
    // A script that adds the style sheet to the document's head; the sheet goes in as one line
    // and as a string literal of its own, so nothing in it can end the script's text.
    static QString styleInjectionSource(const QString &css);
    // "html{overflow:<value>}" as a style script.
    static BookReaderScript overflowScript(const QString &value);

    // Adds the script to the list unless an equal one is there; true when added.
    bool install(QList<BookReaderScript> &scripts) const;
};
