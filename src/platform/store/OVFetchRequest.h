#pragma once

#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

// What to fetch: an entity (with its derived entities unless told otherwise), an optional
// condition, the order, and a window (offset, limit). Dictionary results carry only the
// properties named (key paths), optionally without repeats.
class OVFetchRequest
{
public:
    enum class ResultType { ManagedObject, Dictionary };

    OVFetchRequest() = default;
    explicit OVFetchRequest(const QString &entityName) : m_entityName(entityName) {}
    static OVFetchRequest fetchRequestWithEntityName(const QString &entityName) { return OVFetchRequest(entityName); }

    const QString &entityName() const { return m_entityName; }
    void setEntityName(const QString &name) { m_entityName = name; }
    const OVPredicate &predicate() const { return m_predicate; }
    void setPredicate(const OVPredicate &predicate) { m_predicate = predicate; }
    const QList<OVSortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<OVSortDescriptor> &sort) { m_sortDescriptors = sort; }
    // 0: no limit.
    int fetchLimit() const { return m_fetchLimit; }
    void setFetchLimit(int limit) { m_fetchLimit = qMax(0, limit); }
    int fetchOffset() const { return m_fetchOffset; }
    void setFetchOffset(int offset) { m_fetchOffset = qMax(0, offset); }
    bool includesSubentities() const { return m_includesSubentities; }
    void setIncludesSubentities(bool v) { m_includesSubentities = v; }
    // Unsaved changes of the context (and its parents) count unless switched off.
    bool includesPendingChanges() const { return m_includesPendingChanges; }
    void setIncludesPendingChanges(bool v) { m_includesPendingChanges = v; }

    ResultType resultType() const { return m_resultType; }
    void setResultType(ResultType type) { m_resultType = type; }
    const QStringList &propertiesToFetch() const { return m_propertiesToFetch; }
    void setPropertiesToFetch(const QStringList &keyPaths) { m_propertiesToFetch = keyPaths; }
    bool returnsDistinctResults() const { return m_distinct; }
    void setReturnsDistinctResults(bool v) { m_distinct = v; }

    // Hints kept for callers that set them; rows are always read whole.
    int fetchBatchSize() const { return m_batchSize; }
    void setFetchBatchSize(int size) { m_batchSize = size; }
    bool returnsObjectsAsFaults() const { return m_asFaults; }
    void setReturnsObjectsAsFaults(bool v) { m_asFaults = v; }
    bool includesPropertyValues() const { return m_includesPropertyValues; }
    void setIncludesPropertyValues(bool v) { m_includesPropertyValues = v; }

private:
    QString m_entityName;
    OVPredicate m_predicate;
    QList<OVSortDescriptor> m_sortDescriptors;
    int m_fetchLimit = 0;
    int m_fetchOffset = 0;
    bool m_includesSubentities = true;
    bool m_includesPendingChanges = true;
    ResultType m_resultType = ResultType::ManagedObject;
    QStringList m_propertiesToFetch;
    bool m_distinct = false;
    int m_batchSize = 0;
    bool m_asFaults = true;
    bool m_includesPropertyValues = true;
};
