#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/foundation/OVError.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class OVEntityDescription;
class OVManagedObject;
class OVManagedObjectContext;
class OVManagedObjectID;
class OVPersistentStoreCoordinator;
struct OVStoreRow;

// The reads of one context: fetch requests as objects, as dictionaries and as counts, and the
// reading ahead of faults and to-many relationships. Rows come from the context's source (its
// parent, which hands on the objects it holds with their values, or the store) and become the
// context's objects as they come, with its unsaved changes merged in where the request asks.
// A value made for one call, on the context's queue, with the context's lock held.
class OVContextFetcher
{
public:
    explicit OVContextFetcher(OVManagedObjectContext &context) : m_context(context) {}

    QList<OVManagedObject *> objects(const OVFetchRequest &request, OVError *error);
    QList<QVariantMap> dictionaries(const OVFetchRequest &request, OVError *error);
    qint64 count(const OVFetchRequest &request, OVError *error);
    void prefetchRelationship(const QList<OVManagedObject *> &sources, const QString &key);
    void fulfillObjects(const QList<OVManagedObject *> &faults);

private:
    using RowSink = std::function<void(OVStoreRow &)>;

    // Whether the context holds unsaved changes of the entity's hierarchy.
    static bool hasPendingChanges(const OVManagedObjectContext &context, const OVEntityDescription *entity);
    const OVEntityDescription *checkedEntity(const OVFetchRequest &request, const QString &unknown, OVError *error) const;
    // applyWindow: the source applies the request's limit and offset (no unsaved changes here).
    bool rowsFromSource(const OVFetchRequest &request, bool applyWindow, const RowSink &sink, OVError *error);
    // The rows a child context of this one fetches: this context's objects where it holds them.
    bool rowsForChild(const OVFetchRequest &request, bool applyWindow, const RowSink &sink, OVError *error);
    // The store to read dictionary results from in one query, or null when the objects must be
    // asked (no store, or unsaved changes the store doesn't hold).
    OVPersistentStoreCoordinator *storeHoldingValues(const OVFetchRequest &request, const OVEntityDescription *entity) const;
    QList<QVariantMap> dictionaryRowsFromObjects(const OVFetchRequest &request, OVError *error);
    // Whether a context this one reads from holds the object's values, so that filling its fault
    // reads no row of the store.
    bool sourceHoldsValues(const OVManagedObjectID &id) const;

    OVManagedObjectContext &m_context;
};
