#pragma once

#include <QMetaType>

// A place in a sectioned list: section and row.
struct OVIndexPath
{
    int section = -1;
    int row = -1;

    OVIndexPath() = default;
    OVIndexPath(int s, int r) : section(s), row(r) {}
    bool isValid() const { return section >= 0 && row >= 0; }
    bool operator==(const OVIndexPath &o) const { return section == o.section && row == o.row; }
    bool operator!=(const OVIndexPath &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(OVIndexPath)
