#pragma once

#include <QString>
#include <QVariant>

class OVManagedObject;

// One sort key of a fetch: a key path (through to-one relationships), the direction and whether
// text compares without regard to case. No value sorts before every value.
class OVSortDescriptor
{
public:
    OVSortDescriptor() = default;
    OVSortDescriptor(QString keyPath, bool ascending = true, bool caseInsensitive = false);

    const QString &key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    bool caseInsensitive() const { return m_caseInsensitive; }

    int compareObjects(const OVManagedObject *a, const OVManagedObject *b) const;
    // Values in ascending order, whatever the descriptor's direction.
    static int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive);

    bool operator==(const OVSortDescriptor &other) const;

private:
    QString m_key;
    bool m_ascending = true;
    bool m_caseInsensitive = false;
};
