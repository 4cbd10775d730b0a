/*
 * Keeps the sectioned results of a fetch and turns later changes of the context into insert,
 * delete, move and update messages. Changes are ignored until performFetch has succeeded once,
 * since that fills m_sections and sets m_fetched. After that, contextChanged runs the request
 * again, compares the old sections with the new, swaps the new ones in and then calls the
 * delegate. The lookups by index path, section or object read m_sections alone and don't fetch.
 */
#include "platform/store/OVFetchedResultsController.h"

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QHash>
#include <QSet>

OVFetchedResultsController::OVFetchedResultsController(const OVFetchRequest &request, OVManagedObjectContext *context,
                                                       const QString &sectionNameKeyPath, QObject *parent)
    : QObject(parent), m_request(request), m_context(context), m_sectionKeyPath(sectionNameKeyPath)
{
    // Both signals lead to the same handler, so either one causes a new fetch. Without a context
    // nothing is connected, and performFetch reports an error.
    if (context) {
        connect(context, &OVManagedObjectContext::didSave, this, &OVFetchedResultsController::contextChanged);
        connect(context, &OVManagedObjectContext::objectsDidChange, this, &OVFetchedResultsController::contextChanged);
    }
}

// Sections appear in the order their names are first met; the hash finds a group and the name list
// keeps the order. Objects with section values B, A, B give section B with two objects and then A
// with one, so the flattened order can differ from the fetched one when the request isn't sorted
// by section.
QList<OVFetchedResultsSectionInfo> OVFetchedResultsController::sectionsFor(const QList<OVManagedObject *> &objects) const
{
    QList<OVFetchedResultsSectionInfo> sections;
    // Without a key path there is one unnamed section even when nothing was fetched. With a key
    // path, an empty result has no sections at all.
    if (m_sectionKeyPath.isEmpty()) {
        sections.append(OVFetchedResultsSectionInfo(QString(), objects));
        return sections;
    }
    QList<QString> names;
    QHash<QString, QList<OVManagedObject *>> groups;
    for (OVManagedObject *o : objects) {
        const QVariant v = o->valueForKeyPath(m_sectionKeyPath);
        // A missing value becomes a null string, which compares equal to an empty one, so objects
        // with no value and with empty text share a section.
        const QString name = v.isValid() ? v.toString() : QString();
        if (!groups.contains(name))
            names.append(name);
        groups[name].append(o);
    }
    for (const QString &n : names)
        sections.append(OVFetchedResultsSectionInfo(n, groups.value(n)));
    return sections;
}

bool OVFetchedResultsController::performFetch(OVError *error)
{
    if (!m_context)
        return OVError::fail(error, OVError(OVError::appDomain(), 134060, QStringLiteral("The list can't be fetched."), QStringLiteral("There is no context.")));
    // Failure is told by a non-empty error title, not by an empty list, which is a valid result.
    // On failure the earlier sections and m_fetched stay as they were.
    OVError e;
    const QList<OVManagedObject *> objects = m_context->executeFetchRequest(m_request, &e);
    if (!e.title().isEmpty())
        return OVError::fail(error, e);
    m_sections = sectionsFor(objects);
    m_fetched = true;
    return true;
}

QList<OVManagedObject *> OVFetchedResultsController::fetchedObjects() const
{
    QList<OVManagedObject *> all;
    for (const OVFetchedResultsSectionInfo &s : m_sections)
        all += s.objects();
    return all;
}

OVManagedObject *OVFetchedResultsController::objectAtIndexPath(const OVIndexPath &ip) const
{
    if (ip.section < 0 || ip.section >= m_sections.size())
        return nullptr;
    const auto &objects = m_sections[ip.section].objects();
    return ip.row >= 0 && ip.row < objects.size() ? objects[ip.row] : nullptr;
}

int OVFetchedResultsController::numberOfObjectsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].numberOfObjects()) : 0;
}

QString OVFetchedResultsController::nameOfSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].name() : QString();
}

OVIndexPath OVFetchedResultsController::indexPathForObject(const OVManagedObject *object) const
{
    // A linear search by pointer. An object that isn't listed gives the default path of -1, -1,
    // for which isValid is false. The cast only matches the element type of the list; the object
    // isn't changed.
    for (int s = 0; s < m_sections.size(); ++s) {
        const qsizetype r = m_sections[s].objects().indexOf(const_cast<OVManagedObject *>(object));
        if (r >= 0)
            return OVIndexPath(s, int(r));
    }
    return {};
}

void OVFetchedResultsController::contextChanged(const OVContextSaveInfo &info)
{
    if (!m_fetched || !m_context || !info.touchesEntityNamed(m_request.entityName()))
        return;
    // The old sections are kept because Delete, Move and Update report old index paths after
    // m_sections has been replaced.
    const QList<OVFetchedResultsSectionInfo> oldSections = m_sections;
    OVError e;
    const QList<OVManagedObject *> objects = m_context->executeFetchRequest(m_request, &e);
    if (!e.title().isEmpty())
        return;
    const QList<OVFetchedResultsSectionInfo> newSections = sectionsFor(objects);

    // The flat position counts rows across all sections, which gives one order in which moves can
    // be found.
    struct Place
    {
        OVIndexPath path;
        int flat = 0;
        QString section;
    };
    auto places = [](const QList<OVFetchedResultsSectionInfo> &sections) {
        QHash<OVManagedObject *, Place> out;
        int flat = 0;
        for (int s = 0; s < sections.size(); ++s)
            for (int r = 0; r < sections[s].objects().size(); ++r)
                out.insert(sections[s].objects()[r], Place{OVIndexPath(s, r), flat++, sections[s].name()});
        return out;
    };
    const QHash<OVManagedObject *, Place> before = places(oldSections);
    const QHash<OVManagedObject *, Place> after = places(newSections);
    QSet<OVManagedObjectID> updated(info.updatedObjects.begin(), info.updatedObjects.end());

    // Objects kept in both lists: those outside the longest run that kept its relative order moved.
    QList<OVManagedObject *> kept;
    for (const OVFetchedResultsSectionInfo &s : oldSections)
        for (OVManagedObject *o : s.objects())
            if (after.contains(o))
                kept.append(o);
    // The new positions of the kept objects, listed in their old order. If A B C D becomes D A B
    // C, this is 1 2 3 0; the longest increasing run is 1 2 3, so D alone is reported as moved.
    QList<int> seq;
    for (OVManagedObject *o : kept)
        seq.append(after.value(o).flat);
    // tailIndex[k] is the index of the smallest value that ends an increasing run of k + 1 items,
    // and prev links an item to the one before it in its run. For 1 2 3 0, tailIndex grows to 0 1
    // 2 and then becomes 3 1 2. Walking back from its last entry gives 2, 1, 0, which are A, B and
    // C.
    QList<int> tailIndex, prev(seq.size(), -1);
    for (int i = 0; i < seq.size(); ++i) {
        int lo = 0, hi = int(tailIndex.size());
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (seq[tailIndex[mid]] < seq[i]) lo = mid + 1; else hi = mid;
        }
        if (lo > 0)
            prev[i] = tailIndex[lo - 1];
        if (lo == tailIndex.size()) tailIndex.append(i); else tailIndex[lo] = i;
    }
    QSet<OVManagedObject *> stable;
    for (int i = tailIndex.isEmpty() ? -1 : tailIndex.last(); i >= 0; i = prev[i])
        stable.insert(kept[i]);

    // Sections are matched by name, not by index, to find those that appeared or vanished.
    QSet<QString> oldNames, newNames;
    for (const auto &s : oldSections) oldNames.insert(s.name());
    for (const auto &s : newSections) newNames.insert(s.name());

    // The new sections are in place before the first delegate call, so a delegate that asks the
    // controller already gets the new content, even in controllerWillChangeContent.
    m_sections = newSections;
    bool any = false;
    // Called before a change is reported, so the opening message goes out once and only if
    // something changed. The flag is set without a delegate too, because contentChanged depends on
    // it.
    auto begin = [&] {
        if (!any && m_delegate)
            m_delegate->controllerWillChangeContent(this);
        any = true;
    };
    using D = OVFetchedResultsControllerDelegate;
    for (int s = 0; s < oldSections.size(); ++s)
        if (!newNames.contains(oldSections[s].name())) {
            begin();
            if (m_delegate) m_delegate->controllerDidChangeSection(this, oldSections[s], s, D::Delete);
        }
    for (int s = 0; s < newSections.size(); ++s)
        if (!oldNames.contains(newSections[s].name())) {
            begin();
            if (m_delegate) m_delegate->controllerDidChangeSection(this, newSections[s], s, D::Insert);
        }
    for (const OVFetchedResultsSectionInfo &s : oldSections)
        for (OVManagedObject *o : s.objects())
            if (!after.contains(o)) {
                begin();
                if (m_delegate) m_delegate->controllerDidChangeObject(this, o, before.value(o).path, D::Delete, {});
            }
    for (const OVFetchedResultsSectionInfo &s : newSections)
        for (OVManagedObject *o : s.objects()) {
            const Place now = after.value(o);
            if (!before.contains(o)) {
                begin();
                if (m_delegate) m_delegate->controllerDidChangeObject(this, o, {}, D::Insert, now.path);
                continue;
            }
            const Place then = before.value(o);
            // A new section counts as a move even when the order held. If sections X: a and Y: b
            // become X: a, b, then b moves from (1, 0) to (0, 1), though it still follows a. An
            // object that moved and was also updated is reported as Move alone.
            if (!stable.contains(o) || then.section != now.section) {
                begin();
                if (m_delegate) m_delegate->controllerDidChangeObject(this, o, then.path, D::Move, now.path);
            } else if (updated.contains(o->objectID())) {
                begin();
                if (m_delegate) m_delegate->controllerDidChangeObject(this, o, then.path, D::Update, now.path);
            }
        }
    if (any) {
        if (m_delegate)
            m_delegate->controllerDidChangeContent(this);
        Q_EMIT contentChanged();
    }
}
