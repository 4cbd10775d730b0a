#pragma once

#include "platform/store/OVFetchRequest.h"

#include <QString>

#include <functional>
#include <memory>

class OVFetchedResultsController;
class OVFetchedResultsControllerDelegate;
struct OVIndexPath;
class OVManagedObject;
class OVManagedObjectContext;

// The rows a list screen shows from the object store: a fetched results controller over the
// app's main context, made on first use from the screen's query and read again after a reset.
// The screen is its delegate; a read that fails is logged under the screen's text. Main thread.
class OVFetchedList
{
public:
    struct Query
    {
        OVFetchRequest request;
        // The key the rows are put in sections by; empty for one section.
        QString sectionKey;
    };

    OVFetchedList(OVFetchedResultsControllerDelegate *delegate, std::function<Query()> query, QString readFailure);
    ~OVFetchedList();
    OVFetchedList(const OVFetchedList &) = delete;
    OVFetchedList &operator=(const OVFetchedList &) = delete;

    // The context the list reads, null until the list or the screen took the main one.
    OVManagedObjectContext *context() const { return m_context; }
    void takeMainContext();
    // Null while there is no main context.
    OVFetchedResultsController *controller();
    // The controller goes once the change report it may be sending is over; the next use makes
    // a new one.
    void reset();

    int sectionCount();
    int rowCount(int section);
    // The stored name of the section; empty outside the sections.
    QString sectionName(int section);
    OVManagedObject *objectAt(const OVIndexPath &indexPath);

private:
    OVFetchedResultsControllerDelegate *m_delegate;
    std::function<Query()> m_query;
    QString m_readFailure;
    OVManagedObjectContext *m_context = nullptr;
    std::unique_ptr<OVFetchedResultsController> m_controller;
};
