#pragma once

#include "OVPeerStoreQueryResult.h"

#include <QList>
#include <QtGlobal>
#include <set>

// A move of one row between two successive results of a live query.
struct OVPeerStoreQueryIndexMove
{
    qint64 from = 0; // position in the previous result
    qint64 to = 0;   // position in the new result
    bool operator==(const OVPeerStoreQueryIndexMove &other) const = default;
};

// The change between two successive complete results of a live query. Index sets are ascending
// sets of zero-based positions.
struct OVPeerStoreQueryItemsDiff
{
    std::set<qint64> insertions; // positions in the new result whose rows are new
    std::set<qint64> updates;    // positions in the new result whose rows existed and changed
    QList<OVPeerStoreQueryIndexMove> moves; // in ascending order of the new position
    std::set<qint64> deletions;  // positions in the previous result whose rows are gone

    bool isEmpty() const { return insertions.empty() && updates.empty() && moves.isEmpty() && deletions.empty(); }
    // Positions in the new result whose rows are to be applied (new, changed or moved), ascending.
    QList<qint64> changedIndices() const
    {
        std::set<qint64> changed(insertions.begin(), insertions.end());
        changed.insert(updates.begin(), updates.end());
        for (const OVPeerStoreQueryIndexMove &move : moves)
            changed.insert(move.to);
        return QList<qint64>(changed.begin(), changed.end());
    }
    QList<qint64> deletedIndices() const { return QList<qint64>(deletions.begin(), deletions.end()); }
};

// Turns the complete results that a live query delivers into the change between them. Rows are
// matched by their "_id" text; rows without a usable id always count as new and are never
// reported gone. A plain value: its owner calls it from the queue its live query delivers on and
// resets it by assigning an empty differ.
class OVPeerStoreDiffer
{
public:
    const QList<OVPeerStoreQueryResultItem> &previousItems() const { return m_previousItems; }

    // Compares the new result with the previous one and keeps the new one for the next call.
    OVPeerStoreQueryItemsDiff diff(const QList<OVPeerStoreQueryResultItem> &items);

private:
    QList<OVPeerStoreQueryResultItem> m_previousItems;
};
