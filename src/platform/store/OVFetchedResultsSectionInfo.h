#pragma once

#include <QList>
#include <QString>

class OVManagedObject;

// One section of a fetched-results controller: the objects sharing one value of the section key.
class OVFetchedResultsSectionInfo
{
public:
    OVFetchedResultsSectionInfo() = default;
    OVFetchedResultsSectionInfo(QString name, QList<OVManagedObject *> objects) : m_name(std::move(name)), m_objects(std::move(objects)) {}

    const QString &name() const { return m_name; }
    // The first letter of the name, upper case, as a section index shows it.
    QString indexTitle() const { return m_name.left(1).toUpper(); }
    int numberOfObjects() const { return int(m_objects.size()); }
    const QList<OVManagedObject *> &objects() const { return m_objects; }

private:
    QString m_name;
    QList<OVManagedObject *> m_objects;
};
