#pragma once

#include <QString>

// The document grid's search, told what happens in its recent-search list.
class OVDocumentRecentSearchTableViewDelegate
{
public:
    virtual ~OVDocumentRecentSearchTableViewDelegate() = default;
    // The user chose the row with this text (the empty text for a row without one).
    virtual void didSelectRecentSearch(const QString &text) = 0;
    // The list is about to appear.
    virtual void recentSearchTableViewWillAppear() = 0;
};
