#pragma once

#include <QString>

// The order a file browser shows names in: letters compared ignoring case, runs of digits by
// their value ("charts9" before "charts10"); names equal so are then compared as spelled.
namespace OVTransferNameOrder {

int compare(const QString &left, const QString &right);
inline bool less(const QString &left, const QString &right) { return compare(left, right) < 0; }

}
