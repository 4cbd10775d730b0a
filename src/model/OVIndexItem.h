#pragma once

#include <QString>

// What the full-text index holds of an item: its id, whether it is indexed, the last search
// result text, the text stored beside it and the name of its kind. Document versions, link list
// entries and eReports adopt it; the index takes any object that does.
class OVIndexItem
{
public:
    virtual ~OVIndexItem() = default;
    virtual QString ovUIID() const = 0;
    virtual bool isIndexed() const = 0;
    virtual void setIsIndexed(bool value) = 0;
    virtual QString searchResult() const = 0;
    virtual void setSearchResult(const QString &value) = 0;
    virtual QString indexMetadata() const = 0;
    virtual QString indexType() const = 0;
};
