/*
 * Counts the text nodes of a file that hold a search string, folding each node just before it is
 * compared.
 */
#include "documentation/search/OVTextNodeMatcher.h"

#include "platform/xml/OVHTMLText.h"

#include <QLocale>

QString OVTextNodeMatcher::foldASCIICapitals(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

int OVTextNodeMatcher::matchCount(const QByteArray &file, const QString &searchString, const std::function<bool()> &cancelled)
{
    // QString::toLower is the locale-independent Unicode mapping.
    const QString needle = searchString.toLower();
    bool wasCancelled = false;
    const QStringList nodes = OVHTMLText::textNodes(file, cancelled, &wasCancelled);
    if (wasCancelled)
        return 0;
    // The two sides are folded differently: a search for "É" becomes "é", which finds "é" in a
    // node but not "É". An empty search string is contained in every node.
    int count = 0;
    for (const QString &node : nodes)
        if (foldASCIICapitals(node).contains(needle, Qt::CaseSensitive))
            ++count;
    return count;
}
