#pragma once

#include <QByteArray>
#include <QStringList>
#include <functional>

class OVError;

// The visible text of an HTML (or XML-ish) file as libxml2's lenient HTML parser reads it: every
// text node that holds more than white space, in document order, each unchanged. Parser warnings
// and errors are suppressed, nothing is loaded from the network, and a file that can't be parsed
// gives no nodes, as does one with an element past OVXMLAttributeBudget. Any thread.
class OVHTMLText
{
public:
    OVHTMLText() = delete;

    // cancelled, when given, is asked before each node; a cancel returns what was read so far and
    // sets *wasCancelled. A page refused by the attribute budget sets *refusal (with the budget's
    // error code), so that its reader can say which page it left out.
    static QStringList textNodes(const QByteArray &html, const std::function<bool()> &cancelled = {},
                                 bool *wasCancelled = nullptr, OVError *refusal = nullptr);
};
