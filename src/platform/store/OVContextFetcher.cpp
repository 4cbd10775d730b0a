#include "platform/store/OVContextFetcher_p.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVStoreRow_p.h"
#include "platform/logging/OVLog.h"

#include <QSet>
#include <algorithm>

namespace {
OVError fetchError(const QString &title, const QString &text, int code)
{
    return OVError(OVError::appDomain(), code, title, text);
}
}

// The entity a read names, once its predicate is known to fit it; null (and the error set) when
// the entity is unknown or the predicate names what it does not have.
const OVEntityDescription *OVContextFetcher::checkedEntity(const OVFetchRequest &request, const QString &unknown, OVError *error) const
{
    const OVEntityDescription *entity = m_context.entityNamed(request.entityName());
    if (!entity) {
        OVError::fail(error, fetchError(unknown, request.entityName(), 134001));
        return nullptr;
    }
    return request.predicate().validateForEntity(entity, error) ? entity : nullptr;
}

bool OVContextFetcher::hasPendingChanges(const OVManagedObjectContext &context, const OVEntityDescription *entity)
{
    const OVEntityDescription *root = entity->rootEntity();
    for (const QList<OVManagedObject *> *list : {&context.m_inserted, &context.m_updated, &context.m_deleted})
        for (const OVManagedObject *o : *list)
            if (o->m_entity->rootEntity() == root)
                return true;
    return false;
}

bool OVContextFetcher::rowsFromSource(const OVFetchRequest &request, bool applyWindow, const RowSink &sink, OVError *error)
{
    if (OVManagedObjectContext *parent = m_context.m_parent) {
        OVFetchRequest r = request;
        if (!applyWindow) {
            r.setFetchLimit(0);
            r.setFetchOffset(0);
        }
        return OVContextFetcher(*parent).rowsForChild(r, applyWindow, sink, error);
    }
    if (!m_context.m_coordinator)
        return OVError::fail(error, fetchError(QStringLiteral("There is no store."), QString(), 134032));
    // Objects this context holds unchanged at the row's version keep their values: those rows are
    // not read again.
    auto known = [this](const OVEntityDescription *entity, qint64 pk, qint64 version) {
        const OVManagedObject *o = m_context.registeredObject(OVManagedObjectID(const_cast<OVEntityDescription *>(entity), pk));
        return o && o->m_entity == entity && o->m_loaded && !o->m_inaccessible && !o->hasChanges() && o->m_version == version;
    };
    return m_context.m_coordinator->fetchRows(request, applyWindow, sink, error, known);
}

bool OVContextFetcher::rowsForChild(const OVFetchRequest &request, bool applyWindow, const RowSink &sink, OVError *error)
{
    const OVEntityDescription *entity = m_context.entityNamed(request.entityName());
    if (entity && request.includesPendingChanges() && hasPendingChanges(m_context, entity)) {
        // The child sees this context's unsaved changes: its objects are fetched and merged here.
        OVError e;
        const QList<OVManagedObject *> found = objects(request, &e);
        if (!e.title().isEmpty())
            return OVError::fail(error, e);
        for (OVManagedObject *o : found) {
            OVStoreRow row = m_context.rowFromObject(o);
            sink(row);
        }
        return true;
    }
    // Rows of objects this context holds come with its values (brought up to date as a fetch of
    // its own would); the others pass on as read, without registering here on the child's behalf.
    if (!entity)
        return OVError::fail(error, fetchError(QStringLiteral("The fetch names an unknown entity."), request.entityName(), 134001));
    if (!request.predicate().validateForEntity(entity, error))
        return false;
    return rowsFromSource(request, applyWindow, [&](OVStoreRow &row) {
        if (!m_context.registeredObject(OVManagedObjectID(row.entity, row.pk))) {
            sink(row);
            return;
        }
        OVManagedObject *o = m_context.objectForRow(row);
        if (o && !o->m_deleted) {
            m_context.fulfill(o);
            OVStoreRow held;
            held.entity = o->m_entity;
            held.pk = o->m_pk;
            held.version = o->m_stamp;
            held.held = o;
            sink(held);
        }
    }, error);
}

QList<OVManagedObject *> OVContextFetcher::objects(const OVFetchRequest &request, OVError *error)
{
    const OVEntityDescription *entity = checkedEntity(request, QStringLiteral("The fetch names an unknown entity."), error);
    if (!entity)
        return {};
    const bool pending = request.includesPendingChanges() && hasPendingChanges(m_context, entity);
    // Objects are made as the rows come: the rows of a large fetch are never all held at once.
    QList<OVManagedObject *> result;
    const bool read = rowsFromSource(request, !pending, [&](OVStoreRow &row) {
        OVManagedObject *o = m_context.objectForRow(row);
        if (o && !o->m_deleted)
            result.append(o);
    }, error);
    if (!read)
        return {};
    if (!pending)
        return result;
    // Unsaved changes of this context: re-check changed objects, add matching new ones.
    const OVPredicate &predicate = request.predicate();
    auto matches = [&](OVManagedObject *o) {
        if (request.includesSubentities() ? !o->m_entity->isKindOfEntity(entity) : o->m_entity != entity)
            return false;
        return predicate.evaluateWithObject(o);
    };
    QSet<OVManagedObject *> present;
    QList<OVManagedObject *> merged;
    for (OVManagedObject *o : std::as_const(result)) {
        if (o->m_updated && !matches(o))
            continue;
        merged.append(o);
        present.insert(o);
    }
    for (const QList<OVManagedObject *> *list : {&m_context.m_inserted, &m_context.m_updated})
        for (OVManagedObject *o : *list)
            if (!o->m_deleted && !present.contains(o) && matches(o)) {
                merged.append(o);
                present.insert(o);
            }
    const QList<OVSortDescriptor> &sort = request.sortDescriptors();
    std::stable_sort(merged.begin(), merged.end(), [&sort](const OVManagedObject *a, const OVManagedObject *b) {
        for (const OVSortDescriptor &d : sort) {
            const int c = d.compareObjects(a, b);
            if (c != 0)
                return c < 0;
        }
        return sort.isEmpty() ? false : a->objectID().primaryKey() < b->objectID().primaryKey();
    });
    if (request.fetchOffset() > 0)
        merged = merged.mid(request.fetchOffset());
    if (request.fetchLimit() > 0 && merged.size() > request.fetchLimit())
        merged = merged.mid(0, request.fetchLimit());
    return merged;
}

OVPersistentStoreCoordinator *OVContextFetcher::storeHoldingValues(const OVFetchRequest &request, const OVEntityDescription *entity) const
{
    const OVManagedObjectContext *root = &m_context;
    while (root->m_parent)
        root = root->m_parent;
    if (!root->m_coordinator || !root->m_coordinator->hasStore())
        return nullptr;
    // Every entity a result goes through: an unsaved change to any of them (in this context or
    // one it reads from) is seen only by the objects, so those are asked instead.
    QList<const OVEntityDescription *> entities{entity};
    for (const QString &path : request.propertiesToFetch()) {
        const OVEntityDescription *e = entity;
        for (const QString &name : path.split(QLatin1Char('.'))) {
            const OVRelationshipDescription *r = e->relationshipNamed(name);
            if (!r)
                break;
            e = r->destinationEntity();
            entities << e;
        }
    }
    for (const OVManagedObjectContext *c = &m_context; c; c = c->m_parent)
        for (const OVEntityDescription *e : std::as_const(entities))
            if (hasPendingChanges(*c, e))
                return nullptr;
    return root->m_coordinator.get();
}

QList<QVariantMap> OVContextFetcher::dictionaryRowsFromObjects(const OVFetchRequest &request, OVError *error)
{
    OVFetchRequest all = request;
    all.setFetchLimit(0);
    all.setFetchOffset(0);
    OVError e;
    const QList<OVManagedObject *> found = objects(all, &e);
    if (!e.title().isEmpty()) {
        OVError::fail(error, e);
        return {};
    }
    QList<QVariantMap> rows;
    rows.reserve(found.size());
    for (const OVManagedObject *o : found) {
        QVariantMap row;
        for (const QString &path : request.propertiesToFetch()) {
            QVariant v = o->valueForKeyPath(path);
            if (v.typeId() == qMetaTypeId<OVManagedObject *>())
                v = QVariant::fromValue(v.value<OVManagedObject *>()->objectID());
            if (v.isValid())
                row.insert(path, v);
        }
        rows.append(row);
    }
    return rows;
}

QList<QVariantMap> OVContextFetcher::dictionaries(const OVFetchRequest &request, OVError *error)
{
    const OVEntityDescription *entity = checkedEntity(request, QStringLiteral("The fetch names an unknown entity."), error);
    if (!entity)
        return {};
    for (const QString &path : request.propertiesToFetch()) {
        if (!OVPredicate::comparison(OVExpression::keyPath(path), OVPredicate::Operator::Equal, OVExpression::constant({})).validateForEntity(entity, error))
            return {};
    }
    // Read in one query when the store holds what the objects would say; reading every object and
    // then each related object on its own costs a statement per object.
    QList<QVariantMap> rows;
    bool read = false;
    if (OVPersistentStoreCoordinator *store = storeHoldingValues(request, entity)) {
        OVError e;
        if (!store->fetchValues(request, &rows, &read, &e)) {
            OVError::fail(error, e);
            return {};
        }
    }
    if (!read) {
        OVError e;
        rows = dictionaryRowsFromObjects(request, &e);
        if (!e.title().isEmpty()) {
            OVError::fail(error, e);
            return {};
        }
    }
    if (request.returnsDistinctResults()) {
        QList<QVariantMap> unique;
        QSet<QString> seen;
        for (const QVariantMap &row : std::as_const(rows)) {
            QString key;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                key += it.key() + QChar(0x1f) + QString::number(it.value().typeId()) + QChar(0x1f)
                       + (it.value().typeId() == qMetaTypeId<OVManagedObjectID>() ? it.value().value<OVManagedObjectID>().uriRepresentation() : it.value().toString())
                       + QChar(0x1e);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            unique.append(row);
        }
        rows = unique;
    }
    if (request.fetchOffset() > 0)
        rows = rows.mid(request.fetchOffset());
    if (request.fetchLimit() > 0 && rows.size() > request.fetchLimit())
        rows = rows.mid(0, request.fetchLimit());
    return rows;
}

qint64 OVContextFetcher::count(const OVFetchRequest &request, OVError *error)
{
    const OVEntityDescription *entity = checkedEntity(request, QStringLiteral("The count names an unknown entity."), error);
    if (!entity)
        return 0;
    bool pending = request.includesPendingChanges() && hasPendingChanges(m_context, entity);
    const OVManagedObjectContext *root = &m_context;
    for (const OVManagedObjectContext *p = m_context.m_parent; p; p = p->m_parent) {
        pending = pending || (request.includesPendingChanges() && hasPendingChanges(*p, entity));
        root = p;
    }
    // Without unsaved changes on the way, the store counts (a child context too): no object is made.
    OVPersistentStoreCoordinator *store = root->m_coordinator && root->m_coordinator->hasStore() ? root->m_coordinator.get() : nullptr;
    if (pending || !store) {
        OVError e;
        const QList<OVManagedObject *> found = objects(request, &e);
        if (!e.title().isEmpty()) {
            OVError::fail(error, e);
            return 0;
        }
        return found.size();
    }
    qint64 n = 0;
    if (!store->countRows(request, &n, error))
        return 0;
    return n;
}

void OVContextFetcher::prefetchRelationship(const QList<OVManagedObject *> &sources, const QString &key)
{
    if (sources.isEmpty())
        return;
    const OVEntityDescription *entity = sources.first()->m_entity;
    const int relIndex = entity->relationshipIndex(key);
    const OVRelationshipDescription *rel = relIndex < 0 ? nullptr : entity->relationships()[size_t(relIndex)];
    const OVRelationshipDescription *inverse = rel ? rel->inverseRelationship() : nullptr;
    const std::shared_ptr<OVPersistentStoreCoordinator> &store = m_context.m_coordinator;
    const bool joined = rel && !inverse && !m_context.m_parent && store && store->hasStore();
    if (!rel || !rel->isToMany() || rel->isOrdered() || (!joined && (!inverse || inverse->isToMany())))
        return;
    for (const OVManagedObjectContext *c = &m_context; c; c = c->m_parent)
        if (hasPendingChanges(*c, entity) || hasPendingChanges(*c, rel->destinationEntity()))
            return;
    auto settle = [relIndex](OVManagedObject *owner, const QList<OVManagedObject *> &list) {
        OVManagedObject::Relation &slot = owner->m_relations[relIndex];
        slot.loaded = true;
        if (slot.members || !list.isEmpty()) {
            slot.many() = list;
            slot.settleBaseline();
        }
    };
    QList<OVManagedObject *> candidates;
    for (OVManagedObject *o : sources) {
        if (o->m_context != &m_context || o->m_entity != entity || o->m_inserted || o->m_deleted || o->m_relations[relIndex].loaded)
            continue;
        m_context.fulfill(o);
        if (!o->m_inaccessible)
            candidates.append(o);
    }
    // Most owners of a large set have no members at all (a folder's documents without comments or
    // signatures): the owners the file names are read from the index first, and the others are
    // settled empty without a query of their own. When most owners have members the list is
    // cut short and every owner is read as before.
    QSet<qint64> holding;
    bool complete = false;
    if (candidates.size() > 1 && store && store->hasStore()) {
        OVError error;
        if (!store->ownersHoldingRelated(rel, candidates.size() / 2, &holding, &complete, &error))
            complete = false;
    }
    QHash<OVManagedObject *, QList<OVManagedObject *>> members;
    QVariantList owners;
    for (OVManagedObject *o : std::as_const(candidates)) {
        if (complete && !holding.contains(o->m_pk)) {
            settle(o, {});
            continue;
        }
        members.insert(o, {});
        owners.append(QVariant::fromValue(o));
    }
    if (owners.isEmpty())
        return;
    if (joined) {
        // The join table read for all the owners at once, each member made as its row comes.
        QHash<qint64, OVManagedObject *> ownerByKey;
        QList<qint64> keys;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            ownerByKey.insert(it.key()->m_pk, it.key());
            keys.append(it.key()->m_pk);
        }
        OVError error;
        const bool read = store->relatedRowsOfOwners(rel, keys, [&](qint64 ownerPk, OVStoreRow &row) {
            const auto owner = members.find(ownerByKey.value(ownerPk));
            OVManagedObject *m = owner == members.end() ? nullptr : m_context.objectForRow(row);
            if (m && !m->m_deleted)
                owner->append(m);
        }, &error);
        if (!read) {
            OVLog::warning(QStringLiteral("Relationship %1 can't be read in one go: %2").arg(rel->name(), error.description()));
            return;
        }
    } else {
        OVFetchRequest request(rel->destinationEntity()->name());
        request.setPredicate(OVPredicate::comparison(OVExpression::keyPath(inverse->name()), OVPredicate::Operator::In,
                                                     OVExpression::constant(QVariant(owners))));
        request.setIncludesPendingChanges(false);
        OVError error;
        const QList<OVManagedObject *> related = objects(request, &error);
        if (!error.title().isEmpty()) {
            OVLog::warning(QStringLiteral("Relationship %1 can't be read in one go: %2").arg(rel->name(), error.description()));
            return;
        }
        const int inverseIndex = rel->destinationEntity()->relationshipIndex(inverse->name());
        for (OVManagedObject *m : related) {
            OVManagedObject *owner = inverseIndex < 0 ? nullptr : m_context.toOneObject(m, inverseIndex);
            auto it = members.find(owner);
            if (it != members.end())
                it->append(m);
        }
    }
    for (auto it = members.begin(); it != members.end(); ++it)
        settle(it.key(), it.value());
}

bool OVContextFetcher::sourceHoldsValues(const OVManagedObjectID &id) const
{
    // The nearest context that holds the object is the one a fault is filled from; one that holds
    // it as a fault itself fills it from further up.
    for (const OVManagedObjectContext *c = m_context.m_parent; c; c = c->m_parent) {
        const OVManagedObject *o = c->registeredObject(id);
        if (o && (o->m_loaded || o->m_deleted))
            return true;
    }
    return false;
}

void OVContextFetcher::fulfillObjects(const QList<OVManagedObject *> &faults)
{
    QHash<OVEntityDescription *, QVariantList> unread;
    for (OVManagedObject *o : faults) {
        if (!o || o->m_context != &m_context || o->m_loaded)
            continue;
        if (sourceHoldsValues(o->objectID()))
            m_context.fulfill(o);
        else
            unread[o->m_entity].append(QVariant::fromValue(o));
    }
    for (auto it = unread.cbegin(); it != unread.cend(); ++it) {
        // The fetch fills the faults as their rows come; an object whose row is gone stays a
        // fault and finds that out on first use, as it would have without this.
        OVFetchRequest request(it.key()->name());
        request.setPredicate(OVPredicate::comparison(OVExpression::evaluatedObject(), OVPredicate::Operator::In, OVExpression::constant(QVariant(it.value()))));
        request.setIncludesPendingChanges(false);
        OVError error;
        objects(request, &error);
        if (!error.title().isEmpty())
            OVLog::warning(QStringLiteral("Objects of %1 can't be read in one go: %2").arg(it.key()->name(), error.description()));
    }
}
