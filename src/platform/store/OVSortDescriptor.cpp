/*
 * Orders values and objects by one sort key. compareObjects() reads both values through the key
 * path and leaves the ordering to compareValues(), which picks a comparison by the pair's types
 * and returns -1, 0 or 1; only then is the direction applied.
 */
#include "platform/store/OVSortDescriptor.h"

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVStringComparison.h"

#include <QDateTime>

OVSortDescriptor::OVSortDescriptor(QString keyPath, bool ascending, bool caseInsensitive)
    : m_key(std::move(keyPath)), m_ascending(ascending), m_caseInsensitive(caseInsensitive)
{
}

int OVSortDescriptor::compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    // Settles missing values before the typed comparisons: nothing against 5 gives -1, and two
    // missing values are equal.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const int c = OVStringComparison::compare(a.toString(), b.toString(), caseInsensitive ? OVStringComparison::CaseInsensitive : 0);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == qMetaTypeId<OVManagedObject *>() && b.typeId() == qMetaTypeId<OVManagedObject *>()) {
        const OVManagedObject *x = a.value<OVManagedObject *>(), *y = b.value<OVManagedObject *>();
        // Objects order by primary key, with a null pointer counting as 0.
        const qint64 px = x ? x->objectID().primaryKey() : 0, py = y ? y->objectID().primaryKey() : 0;
        return px < py ? -1 : (px > py ? 1 : 0);
    }
    // Other pairs, mixed types included, compare as numbers; text that is no number counts as 0.
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

int OVSortDescriptor::compareObjects(const OVManagedObject *a, const OVManagedObject *b) const
{
    const int c = compareValues(a->valueForKeyPath(m_key), b->valueForKeyPath(m_key), m_caseInsensitive);
    // Negation also moves missing values, which come last in a descending sort.
    return m_ascending ? c : -c;
}

bool OVSortDescriptor::operator==(const OVSortDescriptor &other) const
{
    return m_key == other.m_key && m_ascending == other.m_ascending && m_caseInsensitive == other.m_caseInsensitive;
}
