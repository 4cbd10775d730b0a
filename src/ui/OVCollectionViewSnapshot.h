#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// What a collection view shows: its items in order, by identifiers unique within the snapshot,
// and the items whose content changed in place and must be configured anew. Applying a snapshot
// to a collection view computes the difference from the one it shows.
class OVCollectionViewSnapshot
{
public:
    OVCollectionViewSnapshot() = default;
    explicit OVCollectionViewSnapshot(const QList<QString> &items) { appendItems(items); }

    // A repeated identifier is dropped (the first place holds).
    void appendItems(const QList<QString> &items);
    void deleteAllItems();
    const QList<QString> &itemIdentifiers() const { return m_items; }
    int numberOfItems() const { return int(m_items.size()); }
    int indexOfItem(const QString &identifier) const { return m_index.value(identifier, -1); }
    bool containsItem(const QString &identifier) const { return m_index.contains(identifier); }
    // Moves the item at from to index to (both in the snapshot's order before the move).
    void moveItem(int from, int to);

    void reloadItems(const QList<QString> &identifiers);
    const QSet<QString> &reloadedItemIdentifiers() const { return m_reloaded; }
    void clearReloadedItems() { m_reloaded.clear(); }

    // From this snapshot to the next one: the identifiers that go, those that come, those that
    // stay but change their order relative to the others (the fewest moves: the items outside
    // the longest run kept in order), and those to configure anew.
    struct Difference
    {
        QList<QString> deleted;
        QList<QString> inserted;
        QList<QString> moved;
        QList<QString> reloaded;
        bool isEmpty() const { return deleted.isEmpty() && inserted.isEmpty() && moved.isEmpty() && reloaded.isEmpty(); }
    };
    Difference differenceTo(const OVCollectionViewSnapshot &next) const;

private:
    void reindex();

    QList<QString> m_items;
    QHash<QString, int> m_index;
    QSet<QString> m_reloaded;
};
