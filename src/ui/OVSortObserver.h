#pragma once

#include <QString>

// The list screen told of a changed sort choice; it copies the values into its sort controller's
// state and rebuilds its list.
class OVSortObserver
{
public:
    virtual ~OVSortObserver() = default;
    virtual void sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn) = 0;
};
