/*
 * Hashes only fields that equality compares, so equal tabs hash alike.
 */
#include "shell/OVTab.h"

#include <QHashFunctions>

size_t qHash(const OVTab &tab, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, tab.id);
    // The flag separates a missing badge from an empty one.
    seed = combine(seed, tab.badgeValue ? 1 : 0);
    if (tab.badgeValue)
        seed = combine(seed, *tab.badgeValue);
    if (tab.badgeColor)
        seed = combine(seed, tab.badgeColor->rgba64().toArgb32());
    return seed;
}
