/*
 * Compares document values in two ways: equal() decides whether two values are the same, and
 * compare() puts values of different kinds into one order. Both rely on the same tests for null
 * and for numbers, so an absent value and a null one are treated alike. Result rows use equal() on
 * their whole maps.
 */
#include "OVPeerStoreQueryResult.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

bool OVPeerStoreValues_isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool OVPeerStoreValues_isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// The rank settles the order between kinds before any value is looked at: true (1) sorts before -5
// (2), which sorts before the text "1" (3). Lists, maps and whatever else remains share rank 4.
int OVPeerStoreValues_rank(const QVariant &value)
{
    if (OVPeerStoreValues_isNull(value))
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return 1;
    if (OVPeerStoreValues_isNumber(value))
        return 2;
    if (value.typeId() == QMetaType::QString)
        return 3;
    return 4;
}

}

bool OVPeerStoreQueryResultItem::operator==(const OVPeerStoreQueryResultItem &other) const
{
    return OVPeerStoreValues::equal(m_value, other.m_value);
}

bool OVPeerStoreValues::equal(const QVariant &first, const QVariant &second)
{
    const bool firstNull = OVPeerStoreValues_isNull(first);
    const bool secondNull = OVPeerStoreValues_isNull(second);
    // A null equals only another null, never 0, false or a list. Past this point both values are
    // present.
    if (firstNull || secondNull)
        return firstNull == secondNull;
    if (OVPeerStoreValues_isNumber(first) && OVPeerStoreValues_isNumber(second)) {
        // Whole numbers compare exactly, so that large integers are not rounded through doubles.
        const bool firstWhole = first.typeId() != QMetaType::Double && first.typeId() != QMetaType::Float;
        const bool secondWhole = second.typeId() != QMetaType::Double && second.typeId() != QMetaType::Float;
        if (firstWhole && secondWhole)
            return first.toLongLong() == second.toLongLong();
        // With a floating-point type on either side both are compared as doubles, so the integer 1
        // equals 1.0.
        return first.toDouble() == second.toDouble();
    }
    if (first.typeId() == QMetaType::QVariantMap && second.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = first.toMap();
        const QVariantMap b = second.toMap();
        if (a.size() != b.size())
            return false;
        for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
            const auto other = b.constFind(it.key());
            // Because the sizes already match, finding each key of one map in the other is enough.
            // A key holding null still has to be there: {x: null} and {} differ by size, {x: null}
            // and {y: null} by key.
            if (other == b.constEnd() || !equal(it.value(), other.value()))
                return false;
        }
        return true;
    }
    if (first.typeId() == QMetaType::QVariantList && second.typeId() == QMetaType::QVariantList) {
        const QVariantList a = first.toList();
        const QVariantList b = second.toList();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!equal(a.at(i), b.at(i)))
                return false;
        }
        return true;
    }
    // Stops QVariant's own comparison from converting between types, so the text "1" does not
    // equal the number 1.
    if (first.typeId() != second.typeId())
        return false;
    return first == second;
}

int OVPeerStoreValues::compare(const QVariant &first, const QVariant &second)
{
    const int firstRank = OVPeerStoreValues_rank(first);
    const int secondRank = OVPeerStoreValues_rank(second);
    if (firstRank != secondRank)
        return firstRank < secondRank ? -1 : 1;
    switch (firstRank) {
    case 0:
        return 0;
    case 1:
        return int(first.toBool()) - int(second.toBool());
    case 2: {
        const double a = first.toDouble();
        const double b = second.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case 3:
        // Compares by character code, not by locale, so "Z" comes before "a".
        return first.toString().compare(second.toString());
    default: {
        // Maps keep their keys sorted, so the order of insertion does not affect the text. Numbers
        // inside are ordered as characters: [10] comes before [9], because '1' is less than '9'.
        const QByteArray a = QJsonDocument::fromVariant(first).toJson(QJsonDocument::Compact);
        const QByteArray b = QJsonDocument::fromVariant(second).toJson(QJsonDocument::Compact);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    }
}

QVariantMap OVPeerStoreValues::withoutNulls(const QVariantMap &map)
{
    QVariantMap result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Nested values are copied as they are: {a: null, b: {c: null}} becomes {b: {c: null}}.
        if (!OVPeerStoreValues_isNull(it.value()))
            result.insert(it.key(), it.value());
    }
    return result;
}
