#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The matching rule of the in-document searches: a file is read with the lenient HTML parser
// (whatever its type), and its match count is the number of text nodes whose text, with only the
// ASCII capitals folded to small letters, holds the search string lowercased. A node counts once
// however often it holds the string; a string split by inline markup is not found.
//
// The search string is compared in code, never placed in a query, so quotes and apostrophes in
// it are plain characters. Any thread.
class OVTextNodeMatcher
{
public:
    OVTextNodeMatcher() = delete;

    // cancelled, when given, is asked between nodes; a cancelled count is 0.
    static int matchCount(const QByteArray &file, const QString &searchString, const std::function<bool()> &cancelled = {});
    static QString foldASCIICapitals(const QString &text);
};
