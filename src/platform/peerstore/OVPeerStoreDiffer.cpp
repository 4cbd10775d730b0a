/*
 * Compares each result with the one kept from the call before and stores the new one for the next
 * call. Both lists are first indexed from id to position, so rows are matched by lookup; the new
 * list is then walked in order to sort its rows into insertions, moves and updates.
 */
#include "OVPeerStoreDiffer.h"

#include <QHash>

namespace {

// The row's identifier: its "_id" when that is a non-empty text.
QString OVPeerStoreDiffer_identifier(const OVPeerStoreQueryResultItem &item)
{
    const auto it = item.value().constFind(QStringLiteral("_id"));
    if (it == item.value().constEnd() || it->typeId() != QMetaType::QString)
        return {};
    return it->toString();
}

QHash<QString, qint64> OVPeerStoreDiffer_positions(const QList<OVPeerStoreQueryResultItem> &items)
{
    QHash<QString, qint64> positions;
    positions.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString id = OVPeerStoreDiffer_identifier(items.at(i));
        if (!id.isEmpty())
            positions.insert(id, i); // a repeated id keeps its last position
    }
    return positions;
}

}

OVPeerStoreQueryItemsDiff OVPeerStoreDiffer::diff(const QList<OVPeerStoreQueryResultItem> &items)
{
    OVPeerStoreQueryItemsDiff result;
    // With nothing to match against, each row is an insertion, with or without an id. This also
    // holds after a result that was empty.
    if (m_previousItems.isEmpty()) {
        for (qsizetype j = 0; j < items.size(); ++j)
            result.insertions.insert(j);
        m_previousItems = items;
        return result;
    }

    const QHash<QString, qint64> previous = OVPeerStoreDiffer_positions(m_previousItems);
    const QHash<QString, qint64> current = OVPeerStoreDiffer_positions(items);
    for (auto it = previous.constBegin(); it != previous.constEnd(); ++it) {
        if (!current.contains(it.key()))
            result.deletions.insert(it.value());
    }

    for (qsizetype j = 0; j < items.size(); ++j) {
        const QString id = OVPeerStoreDiffer_identifier(items.at(j));
        const auto match = id.isEmpty() ? previous.constEnd() : previous.constFind(id);
        if (match == previous.constEnd()) {
            result.insertions.insert(j);
            continue;
        }
        const qint64 i = match.value();
        // Positions are compared as they stand, so a row that only shifts also counts as moved.
        // From a, b, c to c, a, d the result is deletion 1, moves 2 to 0 and 0 to 1, and insertion
        // 2.
        if (i != j)
            result.moves.append({i, j});
        const QVariantMap before = OVPeerStoreValues::withoutNulls(m_previousItems.at(i).value());
        const QVariantMap after = OVPeerStoreValues::withoutNulls(items.at(j).value());
        if (!OVPeerStoreValues::equal(before, after))
            result.updates.insert(j);
    }

    m_previousItems = items;
    return result;
}
