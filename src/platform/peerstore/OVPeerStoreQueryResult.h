#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One row of a store result: the document's fields as a map from field name to value. Values are
// the document values the store keeps (text, numbers, booleans, null, lists, nested maps and
// attachment tokens, which are maps too).
class OVPeerStoreQueryResultItem
{
public:
    OVPeerStoreQueryResultItem() = default;
    explicit OVPeerStoreQueryResultItem(QVariantMap value) : m_value(std::move(value)) {}

    const QVariantMap &value() const { return m_value; }
    // The row's "_id" text; empty when it has none.
    QString documentID() const { return m_value.value(QStringLiteral("_id")).toString(); }

    bool operator==(const OVPeerStoreQueryResultItem &other) const;

private:
    QVariantMap m_value;
};

// What a statement gives back: the rows a SELECT found, and for the statements that change rows
// the ids of the documents they changed, removed or evicted.
class OVPeerStoreQueryResult
{
public:
    QList<OVPeerStoreQueryResultItem> items;
    QStringList mutatedDocumentIDs;
};

namespace OVPeerStoreValues {
// Equality of document values as the store means it: numbers by numeric value, text by content,
// lists and maps element by element. Nulls inside lists and maps count as values.
bool equal(const QVariant &first, const QVariant &second);
// Ordering for ORDER BY: absent and null first, then booleans, numbers, texts, and the rest by
// their JSON text.
int compare(const QVariant &first, const QVariant &second);
// The map without its top-level null values.
QVariantMap withoutNulls(const QVariantMap &map);
}
