/*
 * Keeps an ordered list of identifiers and a hash from identifier to position, which must always
 * agree, and computes the difference between two such lists. The hash makes each membership and
 * position lookup cheap, so finding the moves costs n log n at most.
 */
#include "ui/OVCollectionViewSnapshot.h"

#include <algorithm>
#include <vector>

void OVCollectionViewSnapshot::appendItems(const QList<QString> &items)
{
    m_items.reserve(m_items.size() + items.size());
    m_index.reserve(m_items.size() + items.size());
    for (const QString &item : items) {
        if (m_index.contains(item))
            continue;
        // Indexed before the append, while the size still equals the new item's position; this
        // also catches repeats within the same call.
        m_index.insert(item, int(m_items.size()));
        m_items.append(item);
    }
}

void OVCollectionViewSnapshot::deleteAllItems()
{
    m_items.clear();
    m_index.clear();
    m_reloaded.clear();
}

void OVCollectionViewSnapshot::moveItem(int from, int to)
{
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size() || from == to)
        return;
    m_items.move(from, to);
    // Every item between the two places shifts by one, so the positions are rebuilt.
    reindex();
}

// Identifiers not in the snapshot are ignored, so items must be appended before they are marked.
void OVCollectionViewSnapshot::reloadItems(const QList<QString> &identifiers)
{
    for (const QString &identifier : identifiers)
        if (m_index.contains(identifier))
            m_reloaded.insert(identifier);
}

void OVCollectionViewSnapshot::reindex()
{
    m_index.clear();
    m_index.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i)
        m_index.insert(m_items.at(i), i);
}

OVCollectionViewSnapshot::Difference OVCollectionViewSnapshot::differenceTo(const OVCollectionViewSnapshot &next) const
{
    Difference difference;
    for (const QString &item : m_items)
        if (!next.containsItem(item))
            difference.deleted.append(item);
    // The old places of the items that stay, in their new order: the longest increasing run of
    // them stays put, every other one moved.
    QList<QString> kept;
    // For a, b, c, d becoming d, a, b, c this holds 3, 0, 1, 2; the run 0, 1, 2 stays and only d
    // is moved.
    QList<int> oldPlaces;
    for (const QString &item : next.m_items) {
        const int old = indexOfItem(item);
        if (old < 0) {
            difference.inserted.append(item);
            continue;
        }
        kept.append(item);
        oldPlaces.append(old);
    }
    // Patience sorting: tails[k] is the index (into oldPlaces) ending the best run of length k+1.
    QList<int> tails;
    QList<int> previous(oldPlaces.size(), -1);
    for (int i = 0; i < oldPlaces.size(); ++i) {
        // The old places at the tails rise from left to right, which the binary search relies on.
        const auto at = std::lower_bound(tails.begin(), tails.end(), i,
                                         [&](int tail, int value) { return oldPlaces.at(tail) < oldPlaces.at(value); });
        const int length = int(at - tails.begin());
        // Links to the end of the run one shorter; a run's first element keeps -1, which stops the
        // walk back below.
        if (length > 0)
            previous[i] = tails.at(length - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    std::vector<bool> inRun(std::size_t(oldPlaces.size()), false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        inRun[i] = true;
    for (int i = 0; i < kept.size(); ++i)
        if (!inRun.at(i))
            difference.moved.append(kept.at(i));
    // Only items in both snapshots count as reloaded, since a new one is already listed as
    // inserted; the set gives them in no fixed order.
    for (const QString &item : next.m_reloaded)
        if (containsItem(item))
            difference.reloaded.append(item);
    return difference;
}
