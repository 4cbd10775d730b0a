/*
 * Builds a fetched results controller on first use and answers section, row and object questions
 * from it. Each question goes through controller(), so the first one runs the query and the fetch;
 * reset() drops the result, and the next question fetches anew in the context already held.
 * Without a context the answers are zero, an empty string or null.
 */
#include "ui/OVFetchedList.h"

#include "model/OVPersistency.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"

OVFetchedList::OVFetchedList(OVFetchedResultsControllerDelegate *delegate, std::function<Query()> query, QString readFailure)
    : m_delegate(delegate), m_query(std::move(query)), m_readFailure(std::move(readFailure))
{
}

OVFetchedList::~OVFetchedList()
{
    if (m_controller)
        m_controller->setDelegate(nullptr);
}

void OVFetchedList::takeMainContext()
{
    m_context = OVPersistency::sharedPersistency()->managedObjectContext();
}

OVFetchedResultsController *OVFetchedList::controller()
{
    if (m_controller)
        return m_controller.get();
    if (!m_context)
        takeMainContext();
    if (!m_context)
        return nullptr;
    const Query query = m_query();
    m_controller = std::make_unique<OVFetchedResultsController>(query.request, m_context, query.sectionKey);
    m_controller->setDelegate(m_delegate);
    OVError error;
    // A failed fetch is logged and the controller kept, so later calls do not fetch again until
    // reset().
    if (!m_controller->performFetch(&error))
        OVLog::error(QStringLiteral("%1: %2").arg(m_readFailure, error.description()));
    return m_controller.get();
}

void OVFetchedList::reset()
{
    if (m_controller) {
        // deleteLater leaves the old controller alive until the event loop runs, so it is cut off
        // from the delegate first.
        m_controller->setDelegate(nullptr);
        m_controller.release()->deleteLater();
    }
}

int OVFetchedList::sectionCount()
{
    OVFetchedResultsController *results = controller();
    return results ? int(results->sections().size()) : 0;
}

int OVFetchedList::rowCount(int section)
{
    OVFetchedResultsController *results = controller();
    return results ? results->numberOfObjectsInSection(section) : 0;
}

QString OVFetchedList::sectionName(int section)
{
    OVFetchedResultsController *results = controller();
    // With two sections, 2 or -1 gives an empty string.
    return results && section >= 0 && section < results->sections().size() ? results->nameOfSection(section) : QString();
}

OVManagedObject *OVFetchedList::objectAt(const OVIndexPath &indexPath)
{
    OVFetchedResultsController *results = controller();
    return results ? results->objectAtIndexPath(indexPath) : nullptr;
}
