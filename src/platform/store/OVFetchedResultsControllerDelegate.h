#pragma once

#include "platform/store/OVIndexPath.h"

class OVFetchedResultsController;
class OVFetchedResultsSectionInfo;
class OVManagedObject;

// What a list screen hears from its fetched-results controller after a save touched its entity:
// willChange, then section and object changes, then didChange.
class OVFetchedResultsControllerDelegate
{
public:
    enum ChangeType { Insert = 1, Delete = 2, Move = 3, Update = 4 };

    virtual ~OVFetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(OVFetchedResultsController *controller) { Q_UNUSED(controller); }
    virtual void controllerDidChangeSection(OVFetchedResultsController *controller, const OVFetchedResultsSectionInfo &section,
                                            int sectionIndex, ChangeType type)
    {
        Q_UNUSED(controller); Q_UNUSED(section); Q_UNUSED(sectionIndex); Q_UNUSED(type);
    }
    // Insert: newIndexPath only; Delete: indexPath only; Move: both; Update: both (old and new place).
    virtual void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                           const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath)
    {
        Q_UNUSED(controller); Q_UNUSED(object); Q_UNUSED(indexPath); Q_UNUSED(type); Q_UNUSED(newIndexPath);
    }
    virtual void controllerDidChangeContent(OVFetchedResultsController *controller) { Q_UNUSED(controller); }
};
